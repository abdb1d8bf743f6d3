#include "qtclient/forms/chat/chatlogform.h"

#include "qtclient/app/chatlogger.h"
#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/widgetchain.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

QColor SettingColour(const char* name)
{
    QColor colour;
    colour.setNamedColor(ChatRenderer::Colour(name));
    return colour;
}

} // namespace

ChatLogForm::ChatLogForm(const QString& logPath, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChatLogForm"));
    resize(463, 354);
    setWindowTitle(tr("Form"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchEdit"));
    row->addWidget(m_search);
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setIcon(QIcon(QStringLiteral(":/icons/back_icon")));
    m_back->setIconSize(QSize(16, 16));
    m_back->setEnabled(false);
    row->addWidget(m_back);
    m_forward = new QPushButton(this);
    m_forward->setObjectName(QStringLiteral("forward"));
    m_forward->setIcon(QIcon(QStringLiteral(":/icons/forward_icon")));
    m_forward->setIconSize(QSize(16, 16));
    m_forward->setEnabled(false);
    row->addWidget(m_forward);
    column->addLayout(row);
    // Plain text, laid out only where it is seen: what peers wrote is shown
    // as written, never as markup, and a log of many MiB opens and scrolls
    // at once.
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("logView"));
    m_view->setReadOnly(true);
    column->addWidget(m_view);
    SetFocusPriority(m_search, 1);

    connect(m_search, &QLineEdit::textChanged, this, &ChatLogForm::OnSearchTextChanged);
    connect(m_back, &QPushButton::clicked, this, &ChatLogForm::OnSearchBack);
    connect(m_forward, &QPushButton::clicked, this, &ChatLogForm::OnSearchForward);
    Load(logPath);
}

// What the window thread asks the worker to find.
struct ChatLogForm::Request {
    unsigned serial = 0;
    Direction direction = Direction::First;
    QString text;
    // The text cursor's position.
    int from = 0;
};

// A search's outcome: the match's start and length, and whether the log
// holds another match before it and after it.
struct ChatLogForm::Found {
    unsigned serial = 0;
    Direction direction = Direction::First;
    // -1: no match.
    int start = -1;
    int length = 0;
    bool previous = false;
    bool next = false;
};

// What the window thread and the worker share, under the mutex (std::mutex
// and std::thread: ThreadSanitizer sees them synchronise). The window thread
// only hands requests over and takes outcomes: reading and searching a log
// of tens of MiB takes seconds, and every key typed into the search line
// starts a new search.
struct ChatLogForm::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    // The viewer goes or its log was erased: the worker ends, and what it
    // has not handed over never reaches the view.
    std::atomic<bool> stopping{false};
    // The newest request's serial: a search overtaken by another stops.
    std::atomic<unsigned> newest{0};
    // The read log, until the window thread takes it.
    std::unique_ptr<QTextDocument> document;
    std::optional<Request> request;
    std::optional<Found> found;
    std::thread thread;
};

ChatLogForm::~ChatLogForm()
{
    StopWorker();
    // The worker stops at its next piece of reading or searching, a few
    // milliseconds away, and touches nothing of this viewer's but its own
    // state and the queued news it posts.
    if (m_worker && m_worker->thread.joinable())
        m_worker->thread.join();
    if (Type* forms = DataStore::Instance().FindType("chat_log_form"))
        forms->FindItem(ItemKey::FromPointer(this)).Remove();
}

namespace {

constexpr int kMaxReadBytes = 65535;
// The paragraphs go into the document in pieces of about this many
// characters, and the file is read this many bytes at a time: a viewer
// closed meanwhile stops the worker between two, within milliseconds.
constexpr int kLogChunkCharacters = 1 << 18;
constexpr qint64 kReadPieceBytes = 1 << 20;
// The log is searched this many characters (whole paragraphs) at a time: a
// search overtaken by the next key stops between two.
constexpr int kSearchPieceCharacters = 1 << 18;
constexpr int kOvertaken = -2;

// Characters the text edit makes paragraph ends of: its find looks within
// each paragraph, so no match holds one.
bool EndsParagraph(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
           c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1;
}

int ParagraphStart(const QString& text, int position)
{
    return position <= 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1;
}

int ParagraphEnd(const QString& text, int position)
{
    const int end = text.indexOf(QLatin1Char('\n'), position);
    return end < 0 ? text.size() : end;
}

// Reads the newest kMaxShownBytes of the log as the paragraphs the viewer
// shows, into a document and into all (the same text); null when told to
// stop meanwhile.
std::unique_ptr<QTextDocument> ReadLogTail(const std::atomic<bool>& stopping, const QString& path,
                                           const QString& notice, const QFont& font, QString& all)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    // Laid out as the view lays out plain text, in its font: the view only
    // takes the document over.
    document->setDefaultFont(font);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    // A cursor is known to its document: none outlives the hand-over. In an
    // edit block, where a cursor that moves lays no text out: the window
    // thread lays out what it shows.
    const auto append = [&document](const QString& paragraphs) {
        QTextCursor end(document.get());
        end.beginEditBlock();
        end.setPosition(document->characterCount() - 1);
        end.insertText(paragraphs);
        end.endEditBlock();
    };
    QFile file(path);
    QByteArray pending;
    qint64 from = 0;
    if (file.open(QIODevice::ReadOnly)) {
        // Everyone in a room lengthens its log, without a limit: only the
        // newest kMaxShownBytes are read, from the end. Read with the byte
        // before them, so that a line they start inside of is left out and
        // one they start with is kept.
        from = std::max<qint64>(0, file.size() - ChatLogForm::kMaxShownBytes - 1);
        if (file.seek(from)) {
            const qint64 wanted = ChatLogForm::kMaxShownBytes + 1;
            pending.reserve(int(std::min(wanted, file.size() - from)));
            while (pending.size() < wanted) {
                if (stopping)
                    return nullptr;
                const QByteArray piece = file.read(std::min(kReadPieceBytes, wanted - pending.size()));
                if (piece.isEmpty())
                    break;
                pending += piece;
            }
        }
    }
    // UTF-8 never takes fewer bytes than UTF-16 characters; a line cut into
    // reads gets a paragraph end per read.
    all.reserve(pending.size() + notice.size() + pending.size() / kMaxReadBytes + 2);
    if (from > 0) {
        const int newline = pending.indexOf('\n');
        int skip = newline + 1;
        // All of it is one line: it shows from its first whole character.
        if (newline < 0) {
            skip = 1;
            while (skip < pending.size() && (uchar(pending.at(skip)) & 0xc0) == 0x80)
                ++skip;
        }
        pending.remove(0, skip);
        all += notice;
    }
    // Each line is a paragraph; a line longer than kMaxReadBytes shows as
    // several, one per that many bytes.
    bool first = from == 0;
    const auto addPiece = [&](const char* bytes, int size) {
        QByteArray piece(bytes, size);
        const int nul = piece.indexOf('\0');
        if (nul >= 0)
            piece.truncate(nul);
        if (!first)
            all += QLatin1Char('\n');
        first = false;
        all += QString::fromUtf8(piece).trimmed();
    };
    int appended = 0;
    int at = 0;
    while (at < pending.size()) {
        const int newline = pending.indexOf('\n', at);
        const int size = newline >= 0 && newline - at < kMaxReadBytes ? newline - at + 1
                                                                      : std::min(pending.size() - at, kMaxReadBytes);
        addPiece(pending.constData() + at, size);
        at += size;
        if (all.size() - appended >= kLogChunkCharacters) {
            if (stopping)
                return nullptr;
            append(all.mid(appended));
            appended = all.size();
        }
    }
    append(all.mid(appended));
    // The view lays every paragraph out anew, on the window thread, when it
    // takes the document: each paragraph's layout is made here.
    int made = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (++made % 4096 == 0 && stopping)
            return nullptr;
        block.layout();
    }
    return document;
}

} // namespace

// The text as the view's document holds it, each character at its position
// there (paragraphs end with '\n', which no match holds), searched as the
// text edit's find searches a paragraph: case-insensitive, a no-break space
// taken for a blank. Each returns a match's start, -1 for none, or
// kOvertaken.
class ChatLogForm::LogText {
public:
    LogText(QString text, const std::atomic<unsigned>& newest) : m_text(std::move(text)), m_newest(newest)
    {
        m_text.replace(QChar::Nbsp, QLatin1Char(' '));
    }

    // The first match that starts at or after from.
    int Forward(const QString& needle, int from, unsigned serial) const
    {
        int start = ParagraphStart(m_text, from);
        while (from <= m_text.size() - needle.size()) {
            if (m_newest != serial)
                return kOvertaken;
            const int end = ParagraphEnd(m_text, std::min(m_text.size(), start + kSearchPieceCharacters));
            const qsizetype at =
                QStringView(m_text).mid(start, end - start).indexOf(needle, from - start, Qt::CaseInsensitive);
            if (at >= 0)
                return start + int(at);
            start = end + 1;
            from = start;
        }
        return -1;
    }

    // The last match that starts before before.
    int Back(const QString& needle, int before, unsigned serial) const
    {
        int last = std::min(before, m_text.size()) - 1;
        while (last >= 0) {
            if (m_newest != serial)
                return kOvertaken;
            const int end = ParagraphEnd(m_text, last);
            const int start = ParagraphStart(m_text, std::max(0, std::min(last, end - kSearchPieceCharacters)));
            // A match may start at the piece's last character at most.
            const int within = std::min(last, end - 1) - start;
            if (within >= 0) {
                const qsizetype at =
                    QStringView(m_text).mid(start, end - start).lastIndexOf(needle, within, Qt::CaseInsensitive);
                if (at >= 0)
                    return start + int(at);
            }
            last = start - 1;
        }
        return -1;
    }

private:
    QString m_text;
    const std::atomic<unsigned>& m_newest;
};

// The search a request asks for, with the probes for the buttons: the text
// edit's find from the same places. An outcome with serial 0 was overtaken.
ChatLogForm::Found ChatLogForm::SearchLog(const LogText& log, const Request& request)
{
    Found found;
    found.direction = request.direction;
    found.length = request.text.size();
    const QString& needle = request.text;
    const unsigned serial = request.serial;
    if (needle.isEmpty() || std::any_of(needle.begin(), needle.end(), EndsParagraph)) {
        found.serial = serial;
        return found;
    }
    int start = -1;
    switch (request.direction) {
    case Direction::First: start = log.Forward(needle, 0, serial); break;
    case Direction::Forward: start = log.Forward(needle, request.from + 1, serial); break;
    case Direction::Back: start = log.Back(needle, request.from, serial); break;
    }
    if (start == kOvertaken)
        return found;
    if (start >= 0) {
        const int next = log.Forward(needle, start + 1, serial);
        // Nothing comes before the first match.
        const int previous = request.direction == Direction::First ? -1 : log.Back(needle, start, serial);
        if (next == kOvertaken || previous == kOvertaken)
            return found;
        found.start = start;
        found.next = next >= 0;
        found.previous = previous >= 0;
    }
    found.serial = serial;
    return found;
}

void ChatLogForm::Work(Worker& worker, ChatLogForm* viewer, const QString& path, const QString& notice,
                       const QFont& font, QThread* windowThread)
{
    // Queued, by name, while the worker holds the lock: the window thread
    // takes what the worker left there under the lock, and so after the
    // event that tells it was made (Qt's own queue of events is made safe
    // by locks ThreadSanitizer cannot see).
    const auto tell = [viewer] { QMetaObject::invokeMethod(viewer, "TakeWorkersNews", Qt::QueuedConnection); };
    QString text;
    {
        std::unique_ptr<QTextDocument> document = ReadLogTail(worker.stopping, path, notice, font, text);
        if (!document)
            return;
        std::lock_guard<std::mutex> lock(worker.mutex);
        if (worker.stopping)
            return;
        document->moveToThread(windowThread);
        worker.document = std::move(document);
        tell();
    }
    const LogText log(std::move(text), worker.newest);
    std::unique_lock<std::mutex> lock(worker.mutex);
    for (;;) {
        worker.wake.wait(lock, [&worker] { return worker.stopping || worker.request; });
        if (worker.stopping)
            return;
        const Request request = std::move(*worker.request);
        worker.request.reset();
        lock.unlock();
        const Found found = SearchLog(log, request);
        lock.lock();
        if (found.serial != 0 && found.serial == worker.newest && !worker.stopping) {
            worker.found = found;
            tell();
        }
    }
}

void ChatLogForm::Load(const QString& path)
{
    // A path built from a hostile name could point anywhere; only the log
    // folders' own files are shown (and so can be erased).
    if (!ChatLogger::IsLogFilePath(path))
        return;
    if (!QFile(path).open(QIODevice::ReadOnly))
        return;
    m_logPath = path;
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        toolBar->AttachActionSet(this, QStringLiteral("chat_log"));
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &ChatLogForm::onActionTriggered);
    }
    // A long log takes seconds to read and lay out: the window goes on
    // meanwhile.
    const QString notice =
        tr("The start of this log is not shown: only its newest %1 MiB are.").arg(kMaxShownBytes >> 20);
    m_worker = std::make_unique<Worker>();
    m_reading = true;
    // Copies of their own for the worker, as for the search texts.
    m_worker->thread =
        std::thread(&ChatLogForm::Work, std::ref(*m_worker), this, QString(path.constData(), path.size()),
                    QString(notice.constData(), notice.size()), m_view->font(), thread());
}

void ChatLogForm::StopWorker()
{
    m_reading = false;
    m_searchSerial = 0;
    if (!m_worker)
        return;
    std::unique_ptr<QTextDocument> unwanted;
    {
        std::lock_guard<std::mutex> lock(m_worker->mutex);
        m_worker->stopping = true;
        // A search under way stops too.
        m_worker->newest = 0;
        unwanted = std::move(m_worker->document);
        m_worker->request.reset();
        m_worker->found.reset();
    }
    m_worker->wake.notify_one();
}

void ChatLogForm::TakeWorkersNews()
{
    if (!m_worker)
        return;
    std::unique_ptr<QTextDocument> document;
    std::optional<Found> found;
    {
        std::lock_guard<std::mutex> lock(m_worker->mutex);
        document = std::move(m_worker->document);
        found.swap(m_worker->found);
    }
    if (document)
        ShowLoadedLog(std::move(document));
    if (!found || found->serial != m_searchSerial)
        return;
    m_searchSerial = 0;
    if (found->start >= 0)
        ShowFound(*found);
    // A step from where the user put the text cursor may find nothing: the
    // view stays as it is.
    else if (found->direction == Direction::First)
        ShowNoMatch();
}

void ChatLogForm::ShowLoadedLog(std::unique_ptr<QTextDocument> document)
{
    m_reading = false;
    document->setParent(m_view);
    m_view->setDocument(document.release());
    // What was typed into the search line while the log was read.
    if (!m_search->text().isEmpty())
        OnSearchTextChanged(m_search->text());
}

// --- search -------------------------------------------------------------------

void ChatLogForm::Search(Direction direction)
{
    // 0 stands for no search.
    if (++m_lastSerial == 0)
        ++m_lastSerial;
    m_searchSerial = m_lastSerial;
    {
        std::lock_guard<std::mutex> lock(m_worker->mutex);
        // A copy of its own: the line edit's text is shared with Qt's
        // own objects, whose reference counts ThreadSanitizer cannot see.
        const QString text = m_search->text();
        m_worker->request =
            Request{m_searchSerial, direction, QString(text.constData(), text.size()), m_view->textCursor().position()};
        m_worker->newest = m_searchSerial;
    }
    m_worker->wake.notify_one();
}

void ChatLogForm::OnSearchTextChanged(QString i_text)
{
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    // The search before this one, if any, is overtaken.
    m_searchSerial = 0;
    if (m_worker && !m_worker->stopping) {
        std::lock_guard<std::mutex> lock(m_worker->mutex);
        m_worker->request.reset();
        m_worker->newest = 0;
    }
    // The log's search starts when the view holds it.
    if (m_reading)
        return;
    if (i_text.isEmpty() || !m_worker || m_worker->stopping)
        ShowNoMatch();
    else
        Search(Direction::First);
}

void ChatLogForm::OnSearchForward()
{
    if (!IsSearching() && !m_reading && m_worker && !m_worker->stopping && !m_search->text().isEmpty())
        Search(Direction::Forward);
}

void ChatLogForm::OnSearchBack()
{
    if (!IsSearching() && !m_reading && m_worker && !m_worker->stopping && !m_search->text().isEmpty())
        Search(Direction::Back);
}

void ChatLogForm::ShowNoMatch()
{
    m_view->setUpdatesEnabled(false);
    m_view->setExtraSelections({});
    m_view->moveCursor(QTextCursor::Start);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_view->setUpdatesEnabled(true);
}

void ChatLogForm::ShowFound(const Found& found)
{
    // The text the worker searched is the view's.
    if (found.start + found.length >= m_view->document()->characterCount())
        return;
    m_view->setUpdatesEnabled(false);
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = QTextCursor(m_view->document());
    highlight.cursor.setPosition(found.start);
    highlight.cursor.setPosition(found.start + found.length, QTextCursor::KeepAnchor);
    highlight.format.setForeground(SettingColour("input_background"));
    highlight.format.setBackground(SettingColour("input_text"));
    m_view->setExtraSelections({highlight});
    m_forward->setEnabled(found.next);
    m_back->setEnabled(found.previous);
    // From the end back to the match: the view scrolls it into sight near
    // its top, and the next step starts from it.
    m_view->moveCursor(QTextCursor::End);
    QTextCursor rest(m_view->document());
    rest.setPosition(found.start);
    m_view->setTextCursor(rest);
    m_view->ensureCursorVisible();
    m_view->setUpdatesEnabled(true);
}

// --- the tool bar -------------------------------------------------------------

void ChatLogForm::ClearLog()
{
    if (!m_logPath.isEmpty()) {
        QFile file(m_logPath);
        // A log already gone is as erased as one removed now.
        if (!file.remove() && QFileInfo::exists(m_logPath)) {
            // Without a parent: the box outlives this viewer should its tab
            // close under it, and nothing here is touched after it.
            QMessageBox::warning(nullptr, tr("Clear Log"),
                                 tr("The log could not be erased: %1").arg(file.errorString()), QMessageBox::Ok);
            return;
        }
    }
    // The lines a read still under way would bring are erased too, and
    // nothing is left to search.
    StopWorker();
    m_view->clear();
    ShowNoMatch();
}

void ChatLogForm::onActionTriggered(QWidget* ip_widget, QString i_actionId)
{
    if (ip_widget != this)
        return;
    if (i_actionId == QLatin1String("clear_chat_log")) {
        // The viewer's tab may close while the question waits.
        const QPointer<ChatLogForm> viewer(this);
        if (QMessageBox::question(nullptr, tr("Clear log?"),
                                  tr("Are you sure you want to erase the contents of this log?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes &&
            viewer)
            viewer->ClearLog();
    } else if (i_actionId == QLatin1String("open_log_folder")) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_logPath).absolutePath()));
    }
}
