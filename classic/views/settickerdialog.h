#pragma once

// "Set Ticker": the text of the user's own ticker and where it applies:
// just this once, always in this room, or in all rooms by default. OK
// refuses a text too long or with square brackets, and asks before an
// empty text resets the ticker.

#include <QDialog>

#include <string>

class QButtonGroup;
class QLineEdit;

class CSetTickerDialog : public QDialog {
public:
    enum TickerMode { kJustOnce = 0, kThisRoom = 1, kAllRooms = 2 };

    explicit CSetTickerDialog(QWidget *parent = nullptr);
    void accept() override;

    std::string m_text;
    int m_mode = kJustOnce;

private:
    QLineEdit *m_edit;
    QButtonGroup *m_modes;
};
