// ChatLogForm: one chat log file (a user's or a room's) as read-only plain
// text, searchable forwards and backwards, with the tool-bar actions to erase
// the log and open its folder. It shows the file as it was when opened: the
// whole of it, or of a longer log its newest lines under a first line that
// says the start is not shown. The file is read, its text laid out and
// searched on a thread of the viewer's own; the view fills when the read is
// done, and shows each match when it is found.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QFont;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextDocument;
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
    bool IsLoaded() const { return !m_reading; }
    // Whether a search or a step to another match is under way: the view
    // shows its outcome when it is done.
    bool IsSearching() const { return m_searchSerial != 0; }
    // Erases the file and the view (the answered form of "Clear Log"); a
    // file that could not be erased is reported, and the view kept.
    void ClearLog();

public slots:
    void OnSearchTextChanged(QString i_text);
    void OnSearchBack();
    void OnSearchForward();
    void onActionTriggered(QWidget* ip_widget, QString i_actionId);

private slots:
    // The worker has handed over the read log or a search's outcome.
    void TakeWorkersNews();

private:
    struct Worker;
    struct Request;
    struct Found;
    class LogText;
    enum class Direction { First, Forward, Back };

    void Load(const QString& path);
    // On the worker's thread: reads the newest kMaxShownBytes of the log, as
    // the paragraphs the viewer shows, into a document for the window thread,
    // then searches that text as the viewer asks until the viewer goes.
    static void Work(Worker& worker, ChatLogForm* viewer, const QString& path, const QString& notice, const QFont& font,
                     QThread* windowThread);
    // On the worker's thread: the match a request asks for, with the
    // probes that set the buttons.
    static Found SearchLog(const LogText& log, const Request& request);
    void ShowLoadedLog(std::unique_ptr<QTextDocument> document);
    // Ends the worker's reading and searching: nothing it has not yet
    // handed over reaches the view.
    void StopWorker();
    // Asks the worker for a match of the search text, from the text
    // cursor's position.
    void Search(Direction direction);
    void ShowFound(const Found& found);
    void ShowNoMatch();

    QString m_logPath;
    QLineEdit* m_search = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QPlainTextEdit* m_view = nullptr;
    std::unique_ptr<Worker> m_worker;
    // The worker reads the log; the view is not filled yet.
    bool m_reading = false;
    // The search whose outcome the view waits for (0: none); each new one
    // overtakes those before it.
    unsigned m_searchSerial = 0;
    unsigned m_lastSerial = 0;
};
