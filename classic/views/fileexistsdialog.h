#pragma once

// "Downloaded file already exists...": resume, always resume, overwrite or
// abort a download whose file is already in the download folder. Without
// an answer it resumes by itself after 15 seconds, counted down once a
// second by a timer.

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;

class CFileExistsDialog : public QDialog {
public:
    enum Choice { kResume = 0, kOverwrite = 1, kAbort = 2, kAlwaysResume = 3 };
    static constexpr int kSeconds = 15;

    explicit CFileExistsDialog(QWidget *parent = nullptr);

    int Choice() const { return m_choice; }
    // Compares the time passed with the countdown: resumes when it is
    // over, else shows the seconds left. Called by the timer.
    void OnTick();
    // The millisecond clock the countdown reads (replaceable in tests).
    static void SetClock(std::function<uint32_t()> clock);

    QLineEdit *Countdown() const { return m_countdown; }
    QTimer *Timer() { return &m_timer; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Choose(int choice);

    QLineEdit *m_countdown;
    QTimer m_timer;
    int m_choice = kAbort;
    uint32_t m_start = 0;
};
