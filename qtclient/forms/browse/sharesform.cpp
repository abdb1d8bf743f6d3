/*
 * Keeps one tab page holding browsed users' share views and upload pickers, reached through a
 * single registered instance. Initialize sets up the two store types that tie a user item to its
 * open view or picker, adds the tool bar actions and subscribes to the messenger's share lists; it
 * must run before any view opens. Opening a share view adds a tab and sends one list request.
 * onUserShare later fills only a view that exists and has no share yet, so a view shows only the
 * first list that arrives after it opened. Closing a tab removes it before the view or picker is
 * closed.
 */
#include "qtclient/forms/browse/sharesform.h"

#include "qtclient/forms/browse/shareform.h"
#include "qtclient/forms/browse/uploadform.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/widgetchain.h"

#include <QIcon>

#include <QVBoxLayout>

namespace {

// The last constructed form. The destructor clears it only while it still points to that form, so
// destroying an older form leaves a newer registration in place.
SharesForm* g_sharesForm = nullptr;

} // namespace

SharesForm::SharesForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sharesForm"));
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new TabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabControl"));
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    m_tabs->setCurrentIndex(-1);
    m_layout->addWidget(m_tabs);
    g_sharesForm = this;
}

SharesForm::~SharesForm()
{
    if (g_sharesForm == this)
        g_sharesForm = nullptr;
}

SharesForm* SharesForm::Instance()
{
    return g_sharesForm;
}

void SharesForm::Initialize(PeerMessenger* messenger, TransferQueueManager* queue)
{
    m_messenger = messenger;
    m_queue = queue;
    DataStore& store = DataStore::Instance();
    // Both tab types are entity types related by name to "user", so a user item can lead to its
    // share view or upload picker. FindShareForm and UploadToUser read these links.
    for (const char* name : {"user_share_tab", "upload_share_tab"}) {
        Type& type = store.CreateType(name, TypeKind::Entity, true);
        type.RelateByName("user", 0, 0);
    }
    // Closing a tab goes through OnTabCloseRequested, which removes the tab before closing the
    // widget.
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &SharesForm::OnTabCloseRequested);
    // With no tool bar no actions are added. Both sets share the expand and collapse ids, but only
    // share views get save and re-browse.
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        const QString browse = QStringLiteral(":/icons/browse_icon");
        toolBar->AddAction("share_folders", "expand_level", tr("Expand Level"), browse);
        toolBar->AddAction("share_folders", "collapse_all", tr("Collapse All"), browse);
        toolBar->AddAction("share_folders", "expand_all", tr("Expand All"), browse);
        toolBar->AddAction("share_folders", "save_to_file", tr("Save To File"), QStringLiteral(":/icons/save_icon"));
        toolBar->AddAction("share_folders", "rebrowse_user", tr("Re-Browse User"),
                           QStringLiteral(":/icons/circular_arrow_icon"));
        toolBar->AddAction("upload_folders", "expand_level", tr("Expand Level"), browse);
        toolBar->AddAction("upload_folders", "collapse_all", tr("Collapse All"), browse);
        toolBar->AddAction("upload_folders", "expand_all", tr("Expand All"), browse);
    }
    // With no messenger, no lists are delivered and OpenShareForm sends no request; the upload
    // picker does not depend on it.
    if (messenger)
        connect(messenger, &PeerMessenger::UserShare, this, &SharesForm::onUserShare);
}

ShareForm* SharesForm::FindShareForm(const QString& user) const
{
    // A look-up that creates nothing: peers name users we never met.
    Type* users = DataStore::Instance().FindType("user");
    // An unknown user falls back to an empty Item, and the chain below is expected to give null
    // for it. onUserShare relies on this to ignore lists nobody asked for.
    const Item item = users ? users->FindItem(user) : Item();
    const Item tab = item.Get("user_share_tab");
    return tab ? tab.toPointer<ShareForm>() : nullptr;
}

ShareForm* SharesForm::OpenShareForm(const QString& user)
{
    auto* view = new ShareForm(user, m_queue);
    // Queued, so the re-browse, which closes the emitting view, runs after that view's signal
    // emission has returned rather than inside it.
    connect(
        view, &ShareForm::RebrowseRequested, this, [this](const QString& name) { RebrowseUser(name); },
        Qt::QueuedConnection);
    m_tabs->addTab(view, user);
    // One request per opened view. ShareFormForUser reuses a found view and sends nothing the
    // second time; the tests count exactly one.
    if (m_messenger)
        m_messenger->SendGetSharedFileList(user);
    return view;
}

ShareForm* SharesForm::ShareFormForUser(const QString& user)
{
    ShareForm* view = FindShareForm(user);
    if (!view)
        view = OpenShareForm(user);
    BringWidgetToFront(view);
    return view;
}

ShareForm* SharesForm::RebrowseUser(const QString& user)
{
    // The old tab is removed before the new one is added. For ann with one tab, the count goes 1 →
    // 0 → 1, so re-browsing never leaves two tabs.
    if (ShareForm* old = FindShareForm(user)) {
        const int index = m_tabs->indexOf(old);
        if (index >= 0)
            m_tabs->removeTab(index);
        old->Close();
    }
    ShareForm* view = OpenShareForm(user);
    BringWidgetToFront(view);
    return view;
}

ShareForm* SharesForm::ShareFormWithFreshList(const QString& user)
{
    // With no open view, ShareFormForUser opens one and sends a request. With one open,
    // RebrowseUser replaces it and sends a new request. Either way the caller gets a view still
    // waiting for its list, given a messenger.
    return FindShareForm(user) ? RebrowseUser(user) : ShareFormForUser(user);
}

std::vector<UploadFolder> SharesForm::UploadFolders(const QString& user)
{
    std::vector<UploadFolder> folders;
    SharedFoldersManager* manager = SharedFoldersManager::Instance();
    // Without the shared-folders manager there is nothing to offer, and the list comes back empty.
    if (!manager)
        return folders;
    // Which roots a user sees is decided by the manager; the upload tests show a user-list root
    // only for members.
    const ItemSet shown = manager->FoldersUnder(manager->VisibleSharedFolders(user));
    folders.reserve(size_t(shown.Size()));
    for (const Item& folder : shown) {
        // The path other users see (the folder code, then the rest of the
        // local path), which the transfer queue takes back to the local file.
        QString path = manager->VirtualFolderPath(folder);
        // A folder with no path that peers could name is left out.
        if (path.isEmpty())
            continue;
        // Peers see backslash-separated paths, such as "@@aaaaa\Music\a.mp3" in the upload tests.
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Each entry keeps the folder item's bytes next to its path. No files are copied here; the
        // picker reads them from the share index when needed.
        folders.push_back({path, folder.toByteArray()});
    }
    return folders;
}

UploadForm* SharesForm::UploadToUser(const QString& user)
{
    // An empty user name opens nothing and returns null.
    if (user.isEmpty())
        return nullptr;
    // One picker per user: the open one comes forward.
    Type* users = DataStore::Instance().FindType("user");
    const Item userItem = users ? users->FindItem(user) : Item();
    // The first linked tab that is an UploadForm is brought forward and returned, so a second call
    // for the same user gives the same picker.
    for (const Item& tab : userItem.Related("upload_share_tab")) {
        if (auto* open = tab.toPointer<UploadForm>()) {
            BringWidgetToFront(open);
            return open;
        }
    }
    auto* picker = new UploadForm(user, m_queue);
    // The folder list is computed once, when the picker opens.
    m_tabs->addTab(picker, QIcon(QStringLiteral(":/icons/transfer_icon")), tr("Upload to %1").arg(user));
    picker->ShowShare(UploadFolders(user));
    BringWidgetToFront(picker);
    return picker;
}

void SharesForm::OnTabCloseRequested(int i_tabIndex)
{
    QWidget* widget = m_tabs->widget(i_tabIndex);
    // Only share views and upload pickers are handled; a tab holding any other widget stays open.
    if (auto* view = qobject_cast<ShareForm*>(widget)) {
        m_tabs->removeTab(i_tabIndex);
        view->Close();
    } else if (auto* picker = qobject_cast<UploadForm*>(widget)) {
        m_tabs->removeTab(i_tabIndex);
        picker->CloseTab();
    }
}

void SharesForm::onUserShare(QString i_user, FileInfoMapPtr ip_share, FileInfoMapPtr ip_privateShare,
                             const AttributeTranslationTable&)
{
    ShareForm* view = FindShareForm(i_user);
    // Nobody is waiting for this list (or the view shows one already).
    if (!view || view->HasShare())
        return;
    // The public list is merged first, then the private one with the private flag. A folder in
    // both, such as "Zeta" in the tests, keeps both files, the public one first, and is marked
    // private.
    auto share = std::make_shared<BrowsedShare>();
    if (ip_share)
        MergeShare(*ip_share, *share, false);
    // The tests set "Yes" and get only the public folder, so the setting must read exactly "yes".
    if (ip_privateShare && GlobalSettingIs("show_privately_shared_files_in_shares", "yes"))
        MergeShare(*ip_privateShare, *share, true);
    // From here on HasShare is true, so later lists for this user are dropped by the check above.
    view->SetShare(share);
}
