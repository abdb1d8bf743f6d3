/*
 * Builds a private-chat tab with one user: a read-only text view above a line edit. The form
 * registers itself in the data store as a "user_chat_widget" related to that user, replays the
 * stored private messages, and then follows the user's away state through two store subscriptions.
 * Every message and status line passes through AppendMessage or AppendStatusLine, which render
 * HTML through ChatRenderer and then trim the view with KeepHistoryBound. A thirty-second timer
 * reports inactivity, and the toolbar's "user_chat_log" action opens or raises a log viewer.
 */
#include "qtclient/forms/chat/chatform.h"

#include "qtclient/app/chatlogger.h"
#include "qtclient/forms/chat/chatlogform.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/textbrowser.h"
#include "qtclient/uikit/widgetchain.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

ChatForm::ChatForm(const QString& user, QTabWidget* chatTabs, QWidget* parent)
    : QWidget(parent), m_user(user), m_chatTabs(chatTabs), m_activity(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("ChatForm"));
    resize(567, 364);
    setWindowTitle(tr("Form"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    auto* column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout"));
    outer->addLayout(column);
    m_chatView = new TextBrowser(this);
    m_chatView->setObjectName(QStringLiteral("chatView"));
    m_chatView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Clicked links are not followed by the browser itself. OnURLClicked opens them through
    // QDesktopServices instead.
    m_chatView->setOpenLinks(false);
    m_chatView->setOpenExternalLinks(false);
    // Lines that go must not stay behind for an undo.
    m_chatView->document()->setUndoRedoEnabled(false);
    // Caps the number of lines. KeepHistoryBound adds a cap on characters.
    m_chatView->document()->setMaximumBlockCount(kMaxHistoryLines);
    column->addWidget(m_chatView);
    m_chatEdit = new QLineEdit(this);
    m_chatEdit->setObjectName(QStringLiteral("chatEdit"));
    column->addWidget(m_chatEdit);
    connect(m_chatEdit, &QLineEdit::returnPressed, this, &ChatForm::OnEnter);
    connect(m_chatView, &QWidget::customContextMenuRequested, this, &ChatForm::OnContextMenuRequested);
    connect(m_chatView, &QTextBrowser::anchorClicked, this, &ChatForm::OnURLClicked);

    DataStore& store = DataStore::Instance();
    const Item userItem = store["user"][user];
    // The relation is keyed by this form's pointer, and the destructor removes it.
    userItem.Relate(store["user_chat_widget"][ItemKey::FromPointer(this)]);

    SetFocusPriority(m_chatEdit, 1);
    // Every thirty seconds CheckChatInactivity may append a line closing the idle period.
    connect(PeriodicTimers::Instance()->ThirtySecondTimer(), &QTimer::timeout, this, &ChatForm::CheckChatInactivity);
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &ChatForm::onActionTriggered);
        toolBar->AttachActionSet(this, QStringLiteral("user_chat"));
    }

    // The warning is read only when the store defines its type. It is shown as sent by the local
    // user.
    const Item warning =
        store.FindType("sent_empty_share_warning_message") ? userItem.Get("sent_empty_share_warning_message") : Item();
    if (warning)
        AppendMessage(GlobalSetting("username"), warning.toQString(), QDateTime::currentDateTime());

    // Relating "is_away" reports the user as away and unrelating reports them available. The
    // current state is shown once at open.
    if (store.FindType("is_away")) {
        EventPath* away = EventPath::FromItem(userItem);
        EventPath::Step(away, "is_away", MaskRelatedOnly);
        store.Subscribe(away, new EventHandler<ChatForm, Item>(this, &ChatForm::OnUserAway));
        EventPath* back = EventPath::FromItem(userItem);
        EventPath::Step(back, "is_away", MaskUnrelatedOnly);
        store.Subscribe(back, new EventHandler<ChatForm, Item>(this, &ChatForm::OnUserAvailable));
        if (userItem.Has("is_away"))
            AppendStatusLine(user + QStringLiteral(" is away."));
    }
    // Stored messages follow any warning and away lines.
    ReplayHistory(userItem);
}

ChatForm::~ChatForm()
{
    // Undoes the constructor's registration, if the type still exists.
    if (Type* widgets = DataStore::Instance().FindType("user_chat_widget"))
        widgets->FindItem(ItemKey::FromPointer(this)).Remove();
}

void ChatForm::ReplayHistory(const Item& user)
{
    if (!DataStore::Instance().FindType("private_message"))
        return;
    const QString own = GlobalSetting("username");
    // Records are ordered by their stored time field.
    const ItemList records = ItemSet::SortedByNumber(user.Related("private_message"), "private_message_time", true);
    // Updates are off during the bulk append. The view is then scrolled to the newest line.
    m_chatView->setUpdatesEnabled(false);
    for (const Item& record : records) {
        // Only "from" counts as received from m_user. Any other direction is shown as the local
        // user's own.
        const bool received = record.Get("private_message_direction").toQString() == QLatin1String("from");
        // The stored time is in seconds since the epoch.
        const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(record.Get("private_message_time").toULongLong()));
        AppendMessage(received ? m_user : own, record.Get("private_message_text").toQString(), time);
    }
    m_chatView->moveCursor(QTextCursor::End);
    m_chatView->ensureCursorVisible();
    m_chatView->setUpdatesEnabled(true);
}

void ChatForm::AppendMessage(const QString& name, const QString& fullText, const QDateTime& time)
{
    // A text longer than a whole conversation may hold shows its beginning,
    // as it is stored.
    const QString text = fullText.size() > PrivateMessageStore::kMaxBytesPerUser
                             ? fullText.left(int(PrivateMessageStore::kMaxBytesPerUser))
                             : fullText;
    // A non-null action becomes a status line "name action" and skips the timestamp logic.
    const QString action = ChatRenderer::Action(text);
    if (!action.isNull()) {
        AppendStatusLine(QStringLiteral("%1 %2").arg(name, action));
        return;
    }
    const QString mode = GlobalSetting("chat_timestamps");
    // A non-null result is a line to show before this message, chosen by the timestamp mode and
    // the time since earlier activity.
    const QString started = m_activity.LineShown(mode, time, QDateTime::currentDateTime());
    if (!started.isNull())
        AppendStatusLine(started);
    m_chatView->append(ChatRenderer::ChatLineHtml(mode, name, text, time, GlobalSetting("username")));
    KeepHistoryBound();
}

void ChatForm::AppendStatusLine(const QString& text)
{
    m_chatView->append(ChatRenderer::StatusLineHtml(text));
    KeepHistoryBound();
}

void ChatForm::KeepHistoryBound()
{
    QTextDocument* document = m_chatView->document();
    // The excess is counted in characters over the whole document.
    const int excess = document->characterCount() - kMaxHistoryCharacters;
    if (excess <= 0)
        return;
    const QTextBlock newest = document->lastBlock();
    QTextBlock block = document->firstBlock();
    int cut = 0;
    // Whole blocks are counted from the oldest until they cover the excess. The newest block is
    // never cut. For example, with an excess of 50 and blocks of 30 and 40, both go, because 30
    // falls short.
    while (cut < excess && block.isValid() && block != newest) {
        cut += block.length();
        block = block.next();
    }
    // Nothing is cut when the newest line alone is over the limit.
    if (cut == 0)
        return;
    // In one edit: the cursor then lays out no line to place itself.
    QTextCursor lines(document);
    lines.beginEditBlock();
    // The cursor starts at position 0, so this selects everything before the first kept block.
    lines.setPosition(block.position(), QTextCursor::KeepAnchor);
    lines.removeSelectedText();
    lines.endEditBlock();
}

QWidget* ChatForm::ChatWidget() const
{
    return m_chatEdit;
}

void ChatForm::Activate()
{
    BringWidgetToFront(m_chatEdit);
}

void ChatForm::OnEnter()
{
    QString text = m_chatEdit->text();
    if (text.isEmpty())
        return;
    Server* server = Server::Instance();
    // Sending fails when no server exists or the send is refused.
    if (!server || !server->SendMessageUser(m_user, text)) {
        // Nothing reached the server: the text stays to be sent again.
        AppendStatusLine(tr("Not connected: message not sent."));
        return;
    }
    // Echoed with the local name only after a successful send, then the edit is cleared.
    AppendMessage(GlobalSetting("username"), text, QDateTime::currentDateTime());
    m_chatEdit->clear();
}

void ChatForm::CheckChatInactivity()
{
    // A non-null result closes an idle period and is shown as a status line.
    const QString ended = m_activity.Tick(GlobalSetting("chat_timestamps"), QDateTime::currentDateTime());
    if (!ended.isNull())
        AppendStatusLine(ended);
}

void ChatForm::OnUserAway(const Item&)
{
    AppendStatusLine(m_user + QStringLiteral(" is away."));
}

void ChatForm::OnUserAvailable(const Item&)
{
    AppendStatusLine(m_user + QStringLiteral(" is available."));
}

void ChatForm::OnContextMenuRequested(QPoint i_point)
{
    // The point is mapped from view coordinates to screen coordinates for whoever shows the menu.
    emit userMenuRequested(m_user, m_chatView->viewport()->mapToGlobal(i_point));
}

void ChatForm::OnURLClicked(QUrl i_url)
{
    QDesktopServices::openUrl(i_url);
    // Focus returns to the edit after opening the link.
    m_chatEdit->setFocus(Qt::OtherFocusReason);
}

void ChatForm::onActionTriggered(QWidget* ip_widget, QString i_actionId)
{
    // Reacts only to this form's own log action.
    if (ip_widget != this || i_actionId != QLatin1String("user_chat_log"))
        return;
    DataStore& store = DataStore::Instance();
    const Item userItem = store["user"][m_user];
    const Item open = userItem.Get("chat_log_form");
    // A viewer already related to the user is reused rather than opened twice.
    QWidget* viewer = open ? open.toPointer<QWidget>() : nullptr;
    if (!viewer) {
        // A new viewer gets a tab when a tab widget was given, and its relation lets later
        // triggers find it.
        viewer = new ChatLogForm(ChatLogger::LogFilePath(ChatLogger::Users, m_user), this);
        if (m_chatTabs)
            m_chatTabs->addTab(viewer, QIcon(QStringLiteral(":/icons/note_icon")), m_user);
        userItem.Relate(store["chat_log_form"][ItemKey::FromPointer(viewer)]);
    }
    BringWidgetToFront(viewer);
}

void ChatForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the tab clears the toolbar's pending events for this chat.
    if (EventToolBar* events = EventToolBar::Instance())
        events->ClearEvents(m_chatEdit);
}
