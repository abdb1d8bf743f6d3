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
#include <QMutex>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kMaxReadBytes = 65535;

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

ChatLogForm::~ChatLogForm()
{
    CancelLoading();
    if (Type* forms = DataStore::Instance().FindType("chat_log_form"))
        forms->FindItem(ItemKey::FromPointer(this)).Remove();
}

// What the window thread and the reader share. The reader hands its document
// over only while a viewer wants it (under the lock), so a viewer that goes
// never receives it and the document is freed where it was made.
struct ChatLogForm::Loading {
    QMutex mutex;
    ChatLogForm* viewer = nullptr;
    std::unique_ptr<QTextDocument> document;
    std::atomic<bool> cancelled{false};
};

namespace {

// The paragraphs go into the document in pieces of about this many
// characters: a viewer closed meanwhile stops the reader between two.
constexpr int kLogChunkCharacters = 1 << 20;

} // namespace

void ChatLogForm::ReadLogTail(const std::shared_ptr<Loading>& loading, const QString& path, const QString& notice,
                              const QFont& font, QThread* windowThread)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    // Laid out as the view lays out plain text, in its font: the view only
    // takes the document over.
    document->setDefaultFont(font);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    // A cursor is known to its document: none outlives the hand-over.
    const auto append = [&document](const QString& paragraphs) {
        QTextCursor end(document.get());
        end.movePosition(QTextCursor::End);
        end.insertText(paragraphs);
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
        if (file.seek(from))
            pending = file.read(ChatLogForm::kMaxShownBytes + 1);
    }
    QString text;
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
        text = notice;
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
            text += QLatin1Char('\n');
        first = false;
        text += QString::fromUtf8(piece).trimmed();
    };
    int at = 0;
    while (at < pending.size()) {
        const int newline = pending.indexOf('\n', at);
        const int size = newline >= 0 && newline - at < kMaxReadBytes ? newline - at + 1
                                                                      : std::min(pending.size() - at, kMaxReadBytes);
        addPiece(pending.constData() + at, size);
        at += size;
        if (text.size() >= kLogChunkCharacters) {
            if (loading->cancelled)
                return;
            append(text);
            text.clear();
        }
    }
    append(text);
    QMutexLocker lock(&loading->mutex);
    if (!loading->viewer)
        return;
    document->moveToThread(windowThread);
    loading->document = std::move(document);
    ChatLogForm* viewer = loading->viewer;
    QMetaObject::invokeMethod(
        viewer, [viewer] { viewer->ShowLoadedLog(); }, Qt::QueuedConnection);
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
    auto loading = std::make_shared<Loading>();
    loading->viewer = this;
    m_loading = loading;
    const QString notice =
        tr("The start of this log is not shown: only its newest %1 MiB are.").arg(kMaxShownBytes >> 20);
    QThread* windowThread = thread();
    const QFont font = m_view->font();
    QThreadPool::globalInstance()->start(
        [loading, path, notice, font, windowThread] { ReadLogTail(loading, path, notice, font, windowThread); });
}

void ChatLogForm::CancelLoading()
{
    if (!m_loading)
        return;
    m_loading->cancelled = true;
    std::unique_ptr<QTextDocument> unwanted;
    {
        QMutexLocker lock(&m_loading->mutex);
        m_loading->viewer = nullptr;
        unwanted = std::move(m_loading->document);
    }
    m_loading.reset();
}

void ChatLogForm::ShowLoadedLog()
{
    if (!m_loading)
        return;
    std::unique_ptr<QTextDocument> document;
    {
        QMutexLocker lock(&m_loading->mutex);
        document = std::move(m_loading->document);
    }
    m_loading.reset();
    if (!document)
        return;
    document->setParent(m_view);
    m_view->setDocument(document.release());
    // What was typed into the search line while the log was read.
    if (!m_search->text().isEmpty())
        OnSearchTextChanged(m_search->text());
}

// --- search -------------------------------------------------------------------

void ChatLogForm::RemoveHighlight()
{
    m_view->setExtraSelections({});
}

void ChatLogForm::OnSearchTextChanged(QString i_text)
{
    m_view->setUpdatesEnabled(false);
    m_view->moveCursor(QTextCursor::Start);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    if (i_text.isEmpty() || !m_view->find(i_text))
        RemoveHighlight();
    else
        ShowMatch();
    m_view->setUpdatesEnabled(true);
}

void ChatLogForm::OnSearchForward()
{
    m_view->setUpdatesEnabled(false);
    QTextCursor cursor = m_view->textCursor();
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::NextCharacter);
    m_view->setTextCursor(cursor);
    if (m_view->find(m_search->text()))
        ShowMatch();
    m_view->setUpdatesEnabled(true);
}

void ChatLogForm::OnSearchBack()
{
    m_view->setUpdatesEnabled(false);
    QTextCursor cursor = m_view->textCursor();
    cursor.clearSelection();
    m_view->setTextCursor(cursor);
    if (m_view->find(m_search->text(), QTextDocument::FindBackward))
        ShowMatch();
    m_view->setUpdatesEnabled(true);
}

void ChatLogForm::ShowMatch()
{
    const QString text = m_search->text();
    const int start = m_view->textCursor().selectionEnd() - text.size();
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = QTextCursor(m_view->document());
    highlight.cursor.setPosition(start);
    highlight.cursor.setPosition(start + text.size(), QTextCursor::KeepAnchor);
    highlight.format.setForeground(SettingColour("input_background"));
    highlight.format.setBackground(SettingColour("input_text"));
    m_view->setExtraSelections({highlight});

    QTextCursor probe(m_view->document());
    probe.setPosition(start + 1);
    m_view->setTextCursor(probe);
    m_forward->setEnabled(m_view->find(text));
    probe.setPosition(start);
    m_view->setTextCursor(probe);
    m_back->setEnabled(m_view->find(text, QTextDocument::FindBackward));

    m_view->moveCursor(QTextCursor::End);
    QTextCursor rest(m_view->document());
    rest.setPosition(start);
    m_view->setTextCursor(rest);
    m_view->ensureCursorVisible();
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
    // The lines a read still under way would bring are erased too.
    CancelLoading();
    m_view->clear();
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
