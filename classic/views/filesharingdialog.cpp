/*
 * Provides two dialogs. The access dialog maps level 0 to "accessible to all" and any other level
 * to the userlist option, and on OK it writes back 0 or 1. The settings dialog loads the shared
 * folders into two maps keyed by NormalizePath: m_atOpening as loaded and m_edited as the working
 * copy. Later edits touch only m_edited and, for new folders, m_picked. accept diffs the two maps
 * against the share manager. Changing the save folder and dismissing the window with OK or Cancel
 * are handled differently, as noted at each step. The window deletes itself when closed.
 */
#include "classic/views/filesharingdialog.h"

#include "classic/core/paths.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/queuemanager.h"
#include "classic/uikit/formviewbase.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/uploadbrowseview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CAccessLevelDialog::CAccessLevelDialog(const std::string &folder, int level, QWidget *parent)
    : QDialog(parent), m_level(level), m_all(new QRadioButton(QStringLiteral("Folder is accessible to all"), this)),
      m_userList(new QRadioButton(QStringLiteral("Folder is accessible only to people in my user's list"), this))
{
    setObjectName(QStringLiteral("accessLevelDialog"));
    setWindowTitle(QStringLiteral("Select Access Level"));
    // Plain-text format makes the folder name show literally, even when it contains markup
    // characters.
    auto *prompt = new QLabel(QStringLiteral("Access level for folder %1:").arg(ui::Ui(folder)), this);
    prompt->setObjectName(QStringLiteral("accessPrompt"));
    prompt->setTextFormat(Qt::PlainText);
    m_all->setObjectName(QStringLiteral("accessAll"));
    m_userList->setObjectName(QStringLiteral("accessUserList"));
    (level == 0 ? m_all : m_userList)->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_all);
    layout->addWidget(m_userList);
    layout->addWidget(buttons);
}

void CAccessLevelDialog::accept()
{
    // Cancel skips this, so Level() keeps the value the caller passed in, and a caller comparing
    // against it sees no change.
    m_level = m_all->isChecked() ? 0 : 1;
    QDialog::accept();
}

CFileSharingDialog::CFileSharingDialog(QWidget *parent)
    : QDialog(parent), m_folders(new CListCtrlBase(this)), m_saveFolder(new QLineEdit(this)),
      m_acceptFrom(new QComboBox(this))
{
    setObjectName(QStringLiteral("fileSharingDialog"));
    setWindowTitle(QStringLiteral("File Sharing Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_saveFolder->setObjectName(QStringLiteral("saveFolder"));
    m_saveFolder->setReadOnly(true);
    m_folders->setObjectName(QStringLiteral("sharedFolders"));
    m_folders->setRootIsDecorated(false);
    m_folders->setSelectionMode(QAbstractItemView::SingleSelection);
    m_folders->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Access")});
    m_folders->setColumnWidth(0, 300);
    m_folders->setColumnWidth(1, 100);
    m_folders->setSortingEnabled(true);
    m_folders->sortByColumn(0, Qt::AscendingOrder);
    m_folders->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_folders, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_folders->viewport()->mapToGlobal(point)); });
    m_acceptFrom->setObjectName(QStringLiteral("acceptUploadsFrom"));
    // The item index is the value exchanged with QueueManager: 0 is "No one" and 3 is "Everyone".
    m_acceptFrom->addItems({QStringLiteral("No one"), QStringLiteral("Users in my \"Upload Permitted\" list"),
                            QStringLiteral("People in my userlist"), QStringLiteral("Everyone")});

    auto *selectSave = new QPushButton(QStringLiteral("Select save folder"), this);
    selectSave->setObjectName(QStringLiteral("selectSaveFolder"));
    auto *add = new QPushButton(QStringLiteral("Add shared folder"), this);
    add->setObjectName(QStringLiteral("addSharedFolder"));
    auto *permitted = new QPushButton(QStringLiteral("Uploads Permitted List"), this);
    permitted->setObjectName(QStringLiteral("uploadsPermittedList"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(selectSave, &QPushButton::clicked, this, [this] { OnSelectSaveFolder(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAddSharedFolder(); });
    connect(permitted, &QPushButton::clicked, this, [this] { OnUploadsPermittedList(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Save folder for downloaded files:"), this), 0, 0, 1, 2);
    grid->addWidget(m_saveFolder, 1, 0);
    grid->addWidget(selectSave, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Shared folders:"), this), 2, 0, 1, 2);
    grid->addWidget(m_folders, 3, 0, 2, 1);
    grid->addWidget(add, 3, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("Accept uploads from:"), this), 5, 0, 1, 2);
    grid->addWidget(m_acceptFrom, 6, 0);
    grid->addWidget(permitted, 6, 1);
    grid->addWidget(buttons, 7, 0, 1, 2);
    resize(620, 420);

    if (FileTransferManager *transfers = FileTransferManager::GetInstance())
        m_saveFolder->setText(ui::Ui(transfers->GetSaveFolder()));
    if (FileSharingManager *shares = FileSharingManager::GetInstance()) {
        std::map<std::string, int32_t> folders;
        shares->GetSharedFolders(folders);
        for (const auto &folder : folders) {
            // Both maps are keyed by the normalized path, while the row is built from the
            // manager's own spelling of the folder.
            const std::string key = NormalizePath(folder.first);
            m_atOpening[key] = folder.second;
            m_edited[key] = folder.second;
            InsertRow(folder.first, folder.second);
        }
    }
    if (QueueManager *queue = QueueManager::GetInstance())
        m_acceptFrom->setCurrentIndex(queue->GetAcceptUploadsFrom());
}

// Level 0 reads "Everyone"; any other level reads "Userlist".
QString CFileSharingDialog::AccessText(int32_t level)
{
    return level == 0 ? QStringLiteral("Everyone") : QStringLiteral("Userlist");
}

void CFileSharingDialog::InsertRow(const std::string &folder, int32_t level)
{
    auto *row = new QTreeWidgetItem;
    row->setText(0, ui::Ui(folder));
    // The stored string is what SetClickedRow and the row lookups in OnAddSharedFolder read back.
    row->setData(0, Qt::UserRole, QByteArray::fromStdString(folder));
    row->setText(1, AccessText(level));
    m_folders->addTopLevelItem(row);
}

void CFileSharingDialog::OnSelectSaveFolder()
{
    FileTransferManager *transfers = FileTransferManager::GetInstance();
    // The picker starts at the current save folder, or at an empty path when there is no transfer
    // manager.
    const std::string folder = FileSharingUIManager::PickFolder(transfers ? transfers->GetSaveFolder() : "", this);
    // An empty result means the picker was cancelled.
    if (folder.empty())
        return;
    // Any path of three characters or fewer counts as a root, for example "/" or "C:\".
    if (folder.size() <= 3) {
        ui::MsgOk(QStringLiteral("To avoid potential security problems, a root folder may not be used to save "
                                 "files, please select a different folder."),
                  this);
        return;
    }
    if (transfers)
        transfers->SetSaveFolder(folder);
    m_saveFolder->setText(ui::Ui(folder));
}

void CFileSharingDialog::OnAddSharedFolder()
{
    // After each refusal the picker opens again. The loop ends when a folder is accepted or the
    // picker is cancelled.
    for (;;) {
        const std::string picked = FileSharingUIManager::PickFolder("/", this);
        if (picked.empty())
            return;
        // This key is what the root, duplicate and nesting checks compare, and it is also the key
        // accept uses.
        const std::string key = NormalizePath(FromNativePath(picked));
        if (key.size() <= 3) {
            ui::MsgOk(QStringLiteral("To avoid potential security problems, a root folder may not be sharedfiles, "
                                     "please select a different folder."),
                      this);
            continue;
        }
        if (m_edited.count(key)) {
            ui::MsgOk(QStringLiteral("The folder you've selected is already shared, please select a different folder."),
                      this);
            continue;
        }
        // The share index keeps one level for a folder and everything under
        // it: a folder inside a shared one could not have a level of its own.
        std::string outer;
        // Every shared folder is checked. If several of them contain the pick, the last one in key
        // order is named in the message.
        for (const auto &shared : m_edited) {
            if (IsFolderWithin(shared.first, key))
                outer = shared.first;
        }
        if (!outer.empty()) {
            ui::MsgOk(QStringLiteral("The folder you've selected is inside the shared folder %1, whose access level "
                                     "it has. Please select a different folder, or change the access of %1.")
                          .arg(ui::Ui(outer)),
                      this);
            continue;
        }
        // The folder enters the working copy at level 0 before the access dialog opens, so
        // cancelling that dialog keeps it at level 0 ("Everyone").
        m_edited[key] = 0;
        // The key is lower-cased: the folder is indexed through its real name.
        m_picked[key] = picked;
        // The row shows and stores the key, not the path as picked.
        InsertRow(key, 0);
        CAccessLevelDialog access(key, 0, this);
        ui::ExecDialog(&access);
        m_edited[key] = access.Level();
        // Sorting is on, so the new row may not be last; it is found again by its stored key.
        for (int row = 0; row < m_folders->topLevelItemCount(); ++row) {
            QTreeWidgetItem *item = m_folders->topLevelItem(row);
            if (item->data(0, Qt::UserRole).toByteArray().toStdString() == key)
                item->setText(1, AccessText(access.Level()));
        }
        return;
    }
}

void CFileSharingDialog::SetClickedRow(int row)
{
    QTreeWidgetItem *item = m_folders->topLevelItem(row);
    // A row outside the list gives -1 and an empty folder, which the unshare and access handlers
    // treat as no row.
    m_clickedRow = item ? row : -1;
    m_clickedFolder = item ? item->data(0, Qt::UserRole).toByteArray().toStdString() : std::string();
}

void CFileSharingDialog::ShowContextMenu(const QPoint &screenPoint)
{
    QTreeWidgetItem *item = m_folders->itemAt(m_folders->viewport()->mapFromGlobal(screenPoint));
    if (!item)
        return;
    // The row and folder are stored before the menu opens, because the chosen action runs after
    // TrackMenu returns.
    SetClickedRow(m_folders->indexOfTopLevelItem(item));
    QMenu menu(QStringLiteral("Folder"), this);
    menu.addAction(QStringLiteral("&Unshare folder"))->setData(static_cast<int>(ID_UNSHARE));
    menu.addAction(QStringLiteral("Set folder &access"))->setData(static_cast<int>(ID_SET_ACCESS));
    switch (ui::TrackMenu(&menu, screenPoint)) {
    case ID_UNSHARE: OnUnshareFolder(); break;
    case ID_SET_ACCESS: OnSetFolderAccess(); break;
    default: break;
    }
}

void CFileSharingDialog::OnUnshareFolder()
{
    if (m_clickedRow < 0)
        return;
    // Only the working copy changes here. accept removes the folder from the manager if it was
    // shared at opening.
    m_edited.erase(NormalizePath(m_clickedFolder));
    delete m_folders->takeTopLevelItem(m_clickedRow);
    m_clickedRow = -1;
}

void CFileSharingDialog::OnSetFolderAccess()
{
    if (m_clickedRow < 0)
        return;
    const std::string key = NormalizePath(m_clickedFolder);
    const int32_t level = m_edited[key];
    CAccessLevelDialog access(m_clickedFolder, level, this);
    ui::ExecDialog(&access);
    // A cancelled dialog or an unchanged level leaves both the working copy and the row as they
    // were.
    if (access.Level() == level)
        return;
    m_edited[key] = access.Level();
    if (QTreeWidgetItem *item = m_folders->topLevelItem(m_clickedRow))
        item->setText(1, AccessText(access.Level()));
}

void CFileSharingDialog::OnUploadsPermittedList()
{
    // Only an existing list window is brought forward; when there is none, the button does
    // nothing.
    if (CUploadAllowedListDialog *list = CUploadAllowedListDialog::GetInstance()) {
        list->show();
        list->raise();
        list->activateWindow();
    }
}

void CFileSharingDialog::accept()
{
    if (FileSharingManager *shares = FileSharingManager::GetInstance()) {
        // For example, suppose A was at 0 and B at 1 on opening. If B is unshared, A is set to 1
        // and C is added at 0, this calls SetFolderAccess(A, 1), then ScanFolder(C's picked path,
        // 0, true), then RemoveSharedFolder(B).
        for (const auto &folder : m_edited) {
            auto opened = m_atOpening.find(folder.first);
            if (opened == m_atOpening.end()) {
                auto picked = m_picked.find(folder.first);
                // A new folder is scanned through the path as it was picked; the key is used only
                // if there is no picked entry.
                shares->ScanFolder(picked != m_picked.end() ? picked->second : folder.first, folder.second, true);
            } else if (opened->second != folder.second) {
                shares->SetFolderAccess(folder.first, folder.second);
            }
        }
        for (const auto &folder : m_atOpening) {
            if (!m_edited.count(folder.first))
                shares->RemoveSharedFolder(folder.first);
        }
    }
    if (QueueManager *queue = QueueManager::GetInstance()) {
        // A negative index, meaning no current item, leaves the setting as it was.
        if (m_acceptFrom->currentIndex() >= 0)
            queue->SetAcceptUploadsFrom(m_acceptFrom->currentIndex());
    }
    QDialog::accept();
}

void CFileSharingDialog::reject()
{
    // Nothing is reverted here: the shared folders were never written, but a save folder chosen in
    // this session stays set.
    QDialog::reject();
}
