// ChatLogForm: one chat log file (a user's or a room's) as read-only plain
// text, searchable forwards and backwards, with the tool-bar actions to erase
// the log and open its folder. It shows the file as it was when opened: the
// whole of it, or of a longer log its newest lines under a first line that
// says the start is not shown. The file is read and its text laid out off the
// window thread; the view fills when that is done.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QFont;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QThread;

class ChatLogForm : public QWidget {
    Q_OBJECT
public:
    // The most of a log's end that is read and shown: months of a busy room.
    static constexpr qint64 kMaxShownBytes = qint64(32) << 20;

    // Opens only files that lie directly in a chat log folder.
    ChatLogForm(const QString& logPath, QWidget* parent = nullptr);
    // Removes its chat_log_form record.
    ~ChatLogForm() override;

    // The path of the shown file; empty when it could not be opened.
    const QString& LogPath() const { return m_logPath; }
    QLineEdit* SearchEdit() const { return m_search; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* ForwardButton() const { return m_forward; }
    QPlainTextEdit* LogView() const { return m_view; }
    // Whether the view holds the log (or there is none to show).
    bool IsLoaded() const { return !m_loading; }
    // Erases the file and the view (the answered form of "Clear Log"); a
    // file that could not be erased is reported, and the view kept.
    void ClearLog();

public slots:
    void OnSearchTextChanged(QString i_text);
    void OnSearchBack();
    void OnSearchForward();
    void onActionTriggered(QWidget* ip_widget, QString i_actionId);

private:
    struct Loading;

    void Load(const QString& path);
    // On a worker thread: reads the newest kMaxShownBytes of the log, as the
    // paragraphs the viewer shows, into a document for the window thread;
    // notice is the first paragraph where the start of the log is left out.
    static void ReadLogTail(const std::shared_ptr<Loading>& loading, const QString& path, const QString& notice,
                            const QFont& font, QThread* windowThread);
    void ShowLoadedLog();
    // Drops a read still under way: its lines never reach the view.
    void CancelLoading();
    void ShowMatch();
    void RemoveHighlight();

    QString m_logPath;
    QLineEdit* m_search = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QPlainTextEdit* m_view = nullptr;
    // Shared with the reader while it runs; null once the view is filled.
    std::shared_ptr<Loading> m_loading;
};
