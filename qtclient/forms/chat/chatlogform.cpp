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
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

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
    m_view = new QTextEdit(this);
    m_view->setObjectName(QStringLiteral("logView"));
    m_view->setReadOnly(true);
    // What peers wrote is shown as written, never as markup.
    m_view->setAcceptRichText(false);
    column->addWidget(m_view);
    SetFocusPriority(m_search, 1);

    connect(m_search, &QLineEdit::textChanged, this, &ChatLogForm::OnSearchTextChanged);
    connect(m_back, &QPushButton::clicked, this, &ChatLogForm::OnSearchBack);
    connect(m_forward, &QPushButton::clicked, this, &ChatLogForm::OnSearchForward);
    Load(logPath);
}

ChatLogForm::~ChatLogForm()
{
    if (Type* forms = DataStore::Instance().FindType("chat_log_form"))
        forms->FindItem(ItemKey::FromPointer(this)).Remove();
}

void ChatLogForm::Load(const QString& path)
{
    // A path built from a hostile name could point anywhere; only the log
    // folders' own files are shown (and so can be erased).
    if (!ChatLogger::IsLogFilePath(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Everyone in a room lengthens its log, without a limit: only the newest
    // kMaxShownBytes are read, from the end, so a log of any size opens at
    // once. Read with the byte before them, so that a line they start inside
    // of is left out and one they start with is kept.
    const qint64 from = std::max<qint64>(0, file.size() - kMaxShownBytes - 1);
    QByteArray pending;
    if (file.seek(from))
        pending = file.read(kMaxShownBytes + 1);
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
    }
    m_view->setUpdatesEnabled(false);
    // Each line is a paragraph; a line longer than kMaxReadBytes shows as
    // several, one per that many bytes.
    QString text;
    bool first = true;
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
    }
    m_view->setPlainText(text);
    m_view->setUpdatesEnabled(true);
    m_logPath = path;
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        toolBar->AttachActionSet(this, QStringLiteral("chat_log"));
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &ChatLogForm::onActionTriggered);
    }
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
