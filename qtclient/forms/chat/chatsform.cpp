/*
 * Keeps a tab widget of private chat tabs and marks each tab online or offline. A user's open tab
 * is found through the store: the user item is related to a "user_chat_widget" item keyed by the
 * tab's pointer, and that relation is what later calls look up. Incoming messages go through the
 * same lookup, so a message from a user with no tab opens one. Store subscriptions made in
 * RegisterItemTypes switch the tab icons when a user's is_online changes. Closing a tab deletes
 * its page, except for the message list.
 */
#include "qtclient/forms/chat/chatsform.h"

#include "qtclient/forms/chat/chatform.h"
#include "qtclient/forms/chat/messagelistform.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/widgetchain.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QTabBar>

// Each constructor overwrites this, so it names the form made last.
ChatsForm* ChatsForm::s_instance = nullptr;

RoomTabWidget::RoomTabWidget(QWidget* parent) : TabWidget(parent) {}

ChatsForm::ChatsForm(QWidget* parent) : QWidget(parent)
{
    s_instance = this;
    setObjectName(QStringLiteral("ChatsForm"));
    resize(550, 339);
    setWindowTitle(tr("Form"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new RoomTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("chatTabControl"));
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    layout->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &ChatsForm::OnChatTabClosed);
}

ChatsForm::~ChatsForm()
{
    // Cleared only while it still names this form, so a newer form stays reachable after an older
    // one goes.
    if (s_instance == this)
        s_instance = nullptr;
}

void ChatsForm::RegisterItemTypes()
{
    DataStore& store = DataStore::Instance();
    // With no "is_online" type in the store nothing is subscribed, and tabs keep the icon they
    // were given when made.
    if (!store.FindType("is_online"))
        return;
    // Two paths run from user through is_online, one with MaskRelatedOnly and one with
    // MaskUnrelated, and they lead to the online and offline handlers.
    EventPath* online = EventPath::FromType(store, "user");
    EventPath::Step(online, "is_online", MaskRelatedOnly);
    store.Subscribe(online, new EventHandler<ChatsForm, Item>(this, &ChatsForm::OnUserOnline));
    EventPath* offline = EventPath::FromType(store, "user");
    EventPath::Step(offline, "is_online", MaskUnrelated);
    store.Subscribe(offline, new EventHandler<ChatsForm, Item>(this, &ChatsForm::OnUserOffline));
}

void ChatsForm::AddMessageListTab(PrivateMessageStore& messages)
{
    m_messageList = new MessageListForm(messages, this);
    m_tabs->insertTab(0, m_messageList, tr("Message List"));
    // Both side buttons are cleared so the message list tab shows no close control;
    // OnChatTabClosed also refuses to delete it.
    m_tabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    m_tabs->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
}

ChatForm* ChatsForm::FindOrCreateChat(const QString& user)
{
    DataStore& store = DataStore::Instance();
    const Item userItem = store["user"][user];
    const Item open = userItem.Get("user_chat_widget");
    // A relation that already exists is the open tab, returned as it is; a second call for the
    // same user never makes a second tab.
    if (open)
        return open.toPointer<ChatForm>();
    auto* tab = new ChatForm(user, m_tabs, this);
    // The first icon reflects whether the user item has is_online at this moment; later changes
    // come through OnUserOnline and OnUserOffline.
    m_tabs->addTab(tab,
                   QIcon(userItem.Has("is_online") ? QStringLiteral(":/icons/online_icon")
                                                   : QStringLiteral(":/icons/offline_icon")),
                   user);
    userItem.Relate(store["user_chat_widget"][ItemKey::FromPointer(tab)]);
    // The server may be absent, and then the user is not tracked.
    if (Server* server = Server::Instance())
        server->TrackUser(user);
    emit chatTabCreated(tab);
    return tab;
}

void ChatsForm::OpenChat(const QString& user)
{
    BringWidgetToFront(FindOrCreateChat(user));
}

void ChatsForm::ShowIncoming(const QString& user, const QString& text, const QDateTime& time)
{
    ChatForm* tab = FindOrCreateChat(user);
    // The message is shown in the tab whatever the notify setting says; the setting only decides
    // the event.
    tab->AppendMessage(user, text, time);
    const QString notify = GlobalSetting("notify_for_messages_from");
    // "no_one" gives no event and "user_list" gives one only for users marked in_user_list; any
    // other value gives an event for every sender.
    if (notify == QLatin1String("no_one"))
        return;
    if (notify == QLatin1String("user_list")) {
        const Item userItem = DataStore::Instance()["user"].FindItem(user);
        if (!userItem || !userItem.Has("in_user_list"))
            return;
    }
    // A 150-character text becomes its first 100 characters plus " ..."; a text of exactly 100
    // characters is kept whole.
    const QString shortened = text.size() > 100 ? text.left(100) + QStringLiteral(" ...") : text;
    if (EventToolBar* events = EventToolBar::Instance())
        events->AddEvent(user, QStringLiteral(":/icons/chat_icon"), tab->ChatWidget(),
                         QStringLiteral("[%1] %2").arg(user, shortened), QStringLiteral("private_chat"), false);
}

void ChatsForm::SetTabIcon(const Item& user, const char* icon)
{
    const Item open = user.Get("user_chat_widget");
    if (!open)
        return;
    // indexOf gives -1 when the page is not in this tab widget, and then the icon is left alone.
    const int index = m_tabs->indexOf(open.toPointer<QWidget>());
    if (index >= 0)
        m_tabs->setTabIcon(index, QIcon(QString::fromLatin1(icon)));
}

void ChatsForm::OnUserOnline(const Item& user)
{
    SetTabIcon(user, ":/icons/online_icon");
}

void ChatsForm::OnUserOffline(const Item& user)
{
    SetTabIcon(user, ":/icons/offline_icon");
}

void ChatsForm::OnChatTabClosed(int i_index)
{
    // widget() returns null for an index out of range. Deleting a page also removes its tab,
    // because a QTabWidget drops a page when that page is destroyed.
    QWidget* page = m_tabs->widget(i_index);
    if (page && page != m_messageList)
        delete page;
}
