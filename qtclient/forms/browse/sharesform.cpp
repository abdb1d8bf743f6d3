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

SharesForm* g_sharesForm = nullptr;

// The audio attributes the shares manager gives a shared file, which a file
// of an upload picker carries too (the filter and the attributes column
// read them).
const char* const kAudioAttributes[] = {"bitrate", "bitrate_mode", "sample_rate", "bits_per_sample", "length_seconds"};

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
    for (const char* name : {"user_share_tab", "upload_share_tab"}) {
        Type& type = store.CreateType(name, TypeKind::Entity, true);
        type.RelateByName("user", 0, 0);
    }
    DeclareUploadShareTypes();
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &SharesForm::OnTabCloseRequested);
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
    if (messenger)
        connect(messenger, &PeerMessenger::UserShare, this, &SharesForm::onUserShare);
}

ShareForm* SharesForm::FindShareForm(const QString& user) const
{
    // A look-up that creates nothing: peers name users we never met.
    Type* users = DataStore::Instance().FindType("user");
    const Item item = users ? users->FindItem(user) : Item();
    const Item tab = item.Get("user_share_tab");
    return tab ? tab.toPointer<ShareForm>() : nullptr;
}

ShareForm* SharesForm::OpenShareForm(const QString& user)
{
    auto* view = new ShareForm(user, m_queue);
    connect(
        view, &ShareForm::RebrowseRequested, this, [this](const QString& name) { RebrowseUser(name); },
        Qt::QueuedConnection);
    m_tabs->addTab(view, user);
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
    return FindShareForm(user) ? RebrowseUser(user) : ShareFormForUser(user);
}

void SharesForm::DeclareUploadShareTypes()
{
    // What an upload picker shows: a share of folders (full paths, separated
    // by backslashes), each with its files and their sizes and audio
    // attributes, which are the very value items of the shared files they
    // stand for.
    DataStore& store = DataStore::Instance();
    auto declare = [&store](const char* name, TypeKind kind) -> Type& {
        Type* type = store.FindType(name);
        return type ? *type : store.CreateType(name, kind, true);
    };
    Type& share = declare("user_share", TypeKind::Entity);
    Type& folder = declare("user_share_folder", TypeKind::Entity);
    Type& file = declare("user_share_file", TypeKind::Entity);
    Type& folderName = declare("user_share_folder_name", TypeKind::Value);
    Type& fileName = declare("user_share_file_name", TypeKind::Value);
    if (share.HasRelation(folder))
        return;
    share.Relate(folder, 1, 1);
    folder.Relate(folderName, 1, 0);
    file.Relate(folder, 1, 0);
    file.Relate(fileName, 1, 0);
    file.Relate(declare("file_size", TypeKind::Value), 1, 0);
    for (const char* attribute : kAudioAttributes)
        file.Relate(declare(attribute, TypeKind::Value), 1, 0);
}

Item SharesForm::BuildUploadShare(const QString& user)
{
    DataStore& store = DataStore::Instance();
    const Item share = store["user_share"].NewItem();
    SharedFoldersManager* manager = SharedFoldersManager::Instance();
    if (!manager)
        return share;
    Type& folders = store["user_share_folder"];
    Type& files = store["user_share_file"];
    Type& folderNames = store["user_share_folder_name"];
    Type& fileNames = store["user_share_file_name"];
    Type& sizes = store["file_size"];
    for (const Item& root : manager->VisibleSharedFolders(user)) {
        for (const Item& sharedFolder : root.Related("shared_file_folder")) {
            // The path other users see (the folder code, then the rest of
            // the local path), which the transfer queue takes back to the
            // local file.
            QString path = manager->VirtualFolderPath(sharedFolder);
            if (path.isEmpty())
                continue;
            path.replace(QLatin1Char('/'), QLatin1Char('\\'));
            const Item folder = folders.NewItem();
            folder.Relate(folderNames.GetItem(path));
            share.Relate(folder);
            for (const Item& sharedFile : sharedFolder.Related("shared_file")) {
                const Item file = files.NewItem();
                file.Relate(fileNames.GetItem(sharedFile.Get("shared_file_name").toByteArray()));
                file.Relate(sizes.GetItem(ItemKey::FromInt64(sharedFile.Get("shared_file_size").toLongLong())));
                for (const char* attribute : kAudioAttributes)
                    if (const Item value = sharedFile.Get(attribute))
                        file.Relate(value);
                file.Relate(folder);
            }
        }
    }
    return share;
}

UploadForm* SharesForm::UploadToUser(const QString& user)
{
    if (user.isEmpty())
        return nullptr;
    // One picker per user: the open one comes forward.
    Type* users = DataStore::Instance().FindType("user");
    const Item userItem = users ? users->FindItem(user) : Item();
    for (const Item& tab : userItem.Related("upload_share_tab")) {
        if (auto* open = tab.toPointer<UploadForm>()) {
            BringWidgetToFront(open);
            return open;
        }
    }
    auto* picker = new UploadForm(user, m_queue);
    m_tabs->addTab(picker, QIcon(QStringLiteral(":/icons/transfer_icon")), tr("Upload to %1").arg(user));
    picker->ShowShare(BuildUploadShare(user));
    BringWidgetToFront(picker);
    return picker;
}

void SharesForm::OnTabCloseRequested(int i_tabIndex)
{
    QWidget* widget = m_tabs->widget(i_tabIndex);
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
    auto share = std::make_shared<BrowsedShare>();
    if (ip_share)
        MergeShare(*ip_share, *share, false);
    if (ip_privateShare && GlobalSettingIs("show_privately_shared_files_in_shares", "yes"))
        MergeShare(*ip_privateShare, *share, true);
    view->SetShare(share);
}
