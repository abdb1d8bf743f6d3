/*
 * Builds a dialog with a message box on the left and, on the right, a target chooser with the
 * matching users listed below it. The chooser's index selects whose names GetTargetUsers reads
 * from the store: 0 for every user-list member, 1 for online users with an upload entry, and each
 * later entry for the group whose name is stored as that entry's data. Changing the target refills
 * the list, and sending asks the store again at that moment and passes all the names to the server
 * in one call. A file-level pointer lets others find the open dialog.
 */
#include "qtclient/forms/users/messageusersdialog.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/item.h"
#include "qtclient/store/type.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// Points at the dialog built most recently, or is null once that dialog is gone.
MessageUsersDialog* g_theMessageUsersDialog = nullptr;
} // namespace

MessageUsersDialog::MessageUsersDialog(QWidget* parent) : QDialog(parent)
{
    // A newer dialog takes the pointer over from an older one.
    g_theMessageUsersDialog = this;
    setObjectName(QStringLiteral("MessageUsersDialog"));
    setWindowTitle(tr("Message Multiple Users"));
    resize(594, 368);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("messageEdit"));
    left->addWidget(m_message);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_send = new QPushButton(tr("Send Message"), this);
    m_send->setObjectName(QStringLiteral("sendMessageButton"));
    buttonRow->addWidget(m_send);
    left->addLayout(buttonRow);
    columns->addLayout(left);
    auto* right = new QVBoxLayout();
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("targetBox"));
    m_target->setFixedWidth(250);
    // Indexes 0 and 1 are fixed and GetTargetUsers relies on them; group entries start at index 2.
    m_target->addItem(tr("All User List Users"));
    m_target->addItem(tr("Downloading Users"));
    right->addWidget(m_target);
    m_users = new QListWidget(this);
    m_users->setObjectName(QStringLiteral("targetUserList"));
    m_users->setFixedWidth(250);
    right->addWidget(m_users);
    columns->addLayout(right);

    // Filled before the signal is connected; adding the group entries below leaves the current
    // index at 0, so no refill fires.
    RefreshUserList();
    connect(m_target, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MessageUsersDialog::OnTargetIndexChanged);
    connect(m_send, &QPushButton::clicked, this, &MessageUsersDialog::OnSendMessageClicked);
    if (Type* groups = DataStore::Instance().FindType("user_list_group"))
        for (const Item& group : ItemSet::SortedByName(groups->AllItems(), true, false))
            m_target->addItem(tr("group: ") + group.toQString(), group.toQString());
}

MessageUsersDialog::~MessageUsersDialog()
{
    // Only clears the pointer if it still refers to this dialog, so closing an older dialog does
    // not unregister a newer one.
    if (g_theMessageUsersDialog == this)
        g_theMessageUsersDialog = nullptr;
}

MessageUsersDialog* MessageUsersDialog::Instance()
{
    return g_theMessageUsersDialog;
}

ItemSet MessageUsersDialog::GetTargetUsers() const
{
    DataStore& store = DataStore::Instance();
    const int index = m_target->currentIndex();
    if (index == 0) {
        Type* entries = store.FindType("in_user_list");
        // A missing in_user_list type means nobody is listed, so the result is an empty set.
        return entries ? ItemSet::Related(entries->AllItems(), "user") : ItemSet();
    }
    if (index == 1) {
        Type* uploads = store.FindType("upload_entry");
        if (!uploads)
            return ItemSet();
        // Users of every upload entry that are online; for uploads to sam and tess with only tess
        // online, just tess is returned.
        return ItemSet::HavingRelated(ItemSet::Related(uploads->AllItems(), "user"), "is_online");
    }
    Type* groups = store.FindType("user_list_group");
    const Item group = groups ? groups->FindItem(m_target->currentData().toString()) : Item();
    // A group deleted after the chooser was filled is no longer found, and the target then yields
    // no users.
    if (!group)
        return ItemSet();
    return ItemSet::Related(group.Related("in_user_list"), "user");
}

void MessageUsersDialog::RefreshUserList()
{
    // Rebuilt from scratch each time, so stale names never linger.
    m_users->clear();
    for (const Item& user : ItemSet::SortedByName(GetTargetUsers(), true, false))
        m_users->addItem(user.toQString());
}

void MessageUsersDialog::OnTargetIndexChanged(int)
{
    RefreshUserList();
}

void MessageUsersDialog::OnSendMessageClicked()
{
    QString text = m_message->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    // Offline the server connection drops the message without a word;
    // closing would tell the user it went out. The text stays for later.
    Server* server = Server::Instance();
    if (!server || !server->IsLoggedIn()) {
        QMessageBox::information(this, windowTitle(), tr("Must be online to message users."), QMessageBox::Ok);
        return;
    }
    // Line breaks become spaces before sending, so "a\nb" goes out as "a b".
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList names;
    // Recipients come from the store at send time, not from the names shown in the list.
    for (const Item& user : GetTargetUsers())
        names.append(user.toQString());
    server->SendMessageUsers(names, text);
    // With WA_DeleteOnClose set, closing also deletes the dialog.
    close();
}
