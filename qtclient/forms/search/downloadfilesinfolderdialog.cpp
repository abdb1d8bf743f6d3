/*
 * Lists the files of one user's remote folder and queues the ticked ones as downloads. The
 * constructor asks the peer messenger for the folder's contents, registers the reply token, and
 * fills in the files already known from that user's search results, shown in bold. When the reply
 * arrives, OnReceivedFilesInFolder adds the names not yet listed, up to kMaxRows. m_rowFiles maps
 * each row to its file record, and m_listedNames keeps names unique across both sources. The check
 * box in column 0 of each row drives the three selection buttons and OnDownloadClicked; the
 * destructor forgets the token registered at construction.
 */
#include "qtclient/forms/search/downloadfilesinfolderdialog.h"

#include "qtclient/peer/folderrequests.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Only the download button is made auto-default, so it alone takes Enter while focus is on a
// button.
QPushButton* Button(QWidget* parent, const QString& text, const char* name, bool autoDefault)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(autoDefault);
    return button;
}

} // namespace

DownloadFilesInFolderDialog::DownloadFilesInFolderDialog(const QString& user, const std::string& folder,
                                                         const QString& searchText, QWidget* parent)
    : QDialog(parent), m_user(user), m_folder(folder), m_searchText(searchText)
{
    setObjectName(QStringLiteral("DownloadFilesInFolderDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(489, 436);
    setWindowTitle(tr("Download Files in Folder"));

    auto* layout = new QVBoxLayout(this);
    m_status = new QLineEdit(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    layout->addWidget(m_status);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setColumnCount(2);
    // Column 0 has no title because it holds only the check box widget placed by ShowRows; with
    // the header hidden, nothing shows it anyway.
    m_list->setHeaderLabels({QString(), tr("Filename")});
    m_list->header()->hide();
    m_list->setRootIsDecorated(false);
    layout->addWidget(m_list);
    auto* subfolderRow = new QHBoxLayout();
    subfolderRow->addWidget(new QLabel(tr("Save to subfolder:"), this));
    m_subfolder = new QLineEdit(this);
    m_subfolder->setObjectName(QStringLiteral("subfolderEdit"));
    subfolderRow->addWidget(m_subfolder);
    layout->addLayout(subfolderRow);
    auto* selectRow = new QHBoxLayout();
    selectRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QPushButton* all = Button(this, tr("Select All"), "selectAllButton", false);
    QPushButton* none = Button(this, tr("Select None"), "selectNoneButton", false);
    QPushButton* visible = Button(this, tr("Select Visible in Search Results"), "selectVisibleButton", false);
    selectRow->addWidget(all);
    selectRow->addWidget(none);
    selectRow->addWidget(visible);
    layout->addLayout(selectRow);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* bottomRow = new QHBoxLayout();
    m_paused = new QCheckBox(tr("Queue paused"), this);
    m_paused->setObjectName(QStringLiteral("queuePausedBox"));
    bottomRow->addWidget(m_paused);
    bottomRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_download = Button(this, tr("Download Selected"), "downloadButton", true);
    bottomRow->addWidget(m_download);
    QPushButton* cancel = Button(this, tr("Cancel"), "cancelButton", false);
    bottomRow->addWidget(cancel);
    layout->addLayout(bottomRow);

    // The width is set before section resizing is fixed, so the check box column stays at 60
    // pixels.
    m_list->setColumnWidth(0, 60);
    m_list->header()->setSectionResizeMode(QHeaderView::Fixed);
    connect(all, &QPushButton::clicked, this, &DownloadFilesInFolderDialog::OnSelectAllClicked);
    connect(none, &QPushButton::clicked, this, &DownloadFilesInFolderDialog::OnSelectNoneClicked);
    connect(visible, &QPushButton::clicked, this, &DownloadFilesInFolderDialog::OnSelectVisibleClicked);
    connect(m_download, &QPushButton::clicked, this, &DownloadFilesInFolderDialog::OnDownloadClicked);
    connect(cancel, &QPushButton::clicked, this, &DownloadFilesInFolderDialog::OnCancelClicked);

    PeerMessenger* messenger = PeerMessenger::Instance();
    if (messenger) {
        connect(messenger, &PeerMessenger::FilesInFolder, this, &DownloadFilesInFolderDialog::OnReceivedFilesInFolder);
        // The request carries the decoded folder text, while m_folder keeps the raw string that
        // OnReceivedFilesInFolder compares replies against.
        m_requestToken = messenger->SendGetSharedFilesInFolder(m_user, DecodeText(m_folder));
        // Only the answer with this token is read, and only once.
        FolderRequests::Expect(m_user, m_requestToken);
        // The flag records that a token was registered, so the destructor forgets only a token it
        // actually expected.
        m_requested = true;
    }
    m_status->setReadOnly(true);
    m_status->setText(tr("Requesting list of files in folder..."));

    DataStore& store = DataStore::Instance();
    Type* folders = store.FindType("search_result_file_folder");
    Type* users = store.FindType("user");
    // If either type or item is missing, nothing is prefilled; the list then waits for the reply
    // alone.
    const Item folderItem = folders ? folders->FindItem(m_folder) : Item();
    const Item userItem = users ? users->FindItem(m_user) : Item();
    if (folderItem && userItem) {
        // A folder item can hold results from several users, so only results that belong to this
        // user's replies are kept.
        const ItemSet replies = userItem.Related("search_results");
        QList<QTreeWidgetItem*> rows;
        for (const Item& result : folderItem.Related("search_result")) {
            if (!replies.Contains(result.Get("search_results")))
                continue;
            // NewRow returns null for a repeated name or once the list is full; those results are
            // simply skipped.
            if (QTreeWidgetItem* row = NewRow(result.Get("search_result_file_name").toStdString(),
                                              result.Get("file_size").toLongLong(), true))
                rows.append(row);
        }
        ShowRows(rows);
    }
    // Rows are sorted by file name, here and after every reply.
    m_list->sortByColumn(1, Qt::AscendingOrder);

    // The title reads as the folder's last name part followed by the user in brackets, and that
    // same name part is the default subfolder.
    setWindowTitle(QStringLiteral("%1 [%2]").arg(DecodeText(NamePart(m_folder)), m_user));
    m_subfolder->setText(DecodeText(NamePart(m_folder)));
    m_download->setFocus();
}

DownloadFilesInFolderDialog::~DownloadFilesInFolderDialog()
{
    if (m_requested)
        FolderRequests::Forget(m_user, m_requestToken);
}

// Builds a row but does not add it to the list; ShowRows does that. Returns null if the name is
// already listed or kMaxRows rows already exist. For example, a name prefilled from search results
// and later sent again in the reply keeps its bold prefilled row with inSearchResults true, and
// the second copy is dropped.
QTreeWidgetItem* DownloadFilesInFolderDialog::NewRow(const std::string& name, qint64 size, bool inSearchResults)
{
    if (m_listedNames.count(name) || IsFull())
        return nullptr;
    auto* row = new QTreeWidgetItem();
    row->setText(1, DecodeText(name));
    if (inSearchResults) {
        QFont font = row->font(1);
        font.setBold(true);
        row->setFont(1, font);
    }
    row->setTextAlignment(0, Qt::AlignLeft);
    m_rowFiles[row] = FolderFileRecord{name, size, inSearchResults};
    m_listedNames.insert(name);
    return row;
}

// The rows join the list all at once, and only then get their check boxes:
// a check box put on a row lays out the whole list first, so rows added one
// by one with theirs would cost the square of their number. Files with an
// excluded extension start unchecked, whichever list they came from: a
// folder download leaves them out unless the user picks them.
void DownloadFilesInFolderDialog::ShowRows(const QList<QTreeWidgetItem*>& rows)
{
    m_list->addTopLevelItems(rows);
    for (QTreeWidgetItem* row : rows) {
        auto* box = new QCheckBox();
        box->setChecked(!TransferQueueManager::IsExcludedDownloadExtension(row->text(1)));
        m_list->setItemWidget(row, 0, box);
    }
}

// Rows are counted through m_rowFiles, which holds every row built so far, whether or not it has
// been shown yet.
bool DownloadFilesInFolderDialog::IsFull() const
{
    return int(m_rowFiles.size()) >= kMaxRows;
}

QCheckBox* DownloadFilesInFolderDialog::CheckBoxOf(QTreeWidgetItem* row) const
{
    return qobject_cast<QCheckBox*>(m_list->itemWidget(row, 0));
}

void DownloadFilesInFolderDialog::OnReceivedFilesInFolder(QString i_user, std::string i_folder,
                                                          const FileInfoSet& i_files)
{
    // Every open dialog receives every FilesInFolder signal, so replies for another user or folder
    // are ignored here.
    if (i_user != m_user || i_folder != m_folder)
        return;
    // A listing cut at the bound says so: some of the folder's files are
    // not there to pick.
    bool cut = false;
    QList<QTreeWidgetItem*> rows;
    for (const FileInfo& file : i_files) {
        // Only the last name part of each reply path is used, so it matches the names prefilled
        // from search results.
        const std::string name = NamePart(file.m_name);
        if (m_listedNames.count(name))
            continue;
        // cut is set only when an unlisted file is met at the bound; if every remaining file was
        // already listed, the status still says all files are shown.
        if (IsFull()) {
            cut = true;
            break;
        }
        // NewRow cannot return null here, because both of its refusals were checked just above.
        rows.append(NewRow(name, file.m_size, false));
    }
    ShowRows(rows);
    m_status->setText(cut ? tr("Only the first %1 files shown.").arg(kMaxRows) : tr("All files shown."));
    m_list->sortByColumn(1, Qt::AscendingOrder);
}

void DownloadFilesInFolderDialog::OnSelectAllClicked()
{
    for (const auto& entry : m_rowFiles)
        if (QCheckBox* box = CheckBoxOf(entry.first))
            box->setChecked(true);
}

void DownloadFilesInFolderDialog::OnSelectNoneClicked()
{
    for (const auto& entry : m_rowFiles)
        if (QCheckBox* box = CheckBoxOf(entry.first))
            box->setChecked(false);
}

// Ticks exactly the rows prefilled from search results and unticks all the rest, including any the
// user ticked.
void DownloadFilesInFolderDialog::OnSelectVisibleClicked()
{
    for (const auto& entry : m_rowFiles)
        if (QCheckBox* box = CheckBoxOf(entry.first))
            box->setChecked(entry.second.inSearchResults);
}

void DownloadFilesInFolderDialog::OnDownloadClicked()
{
    std::string subfolder = m_subfolder->text().trimmed().toUtf8().toStdString();
    // A subfolder left at its default, the folder's own name, is passed on empty.
    if (subfolder == NamePart(m_folder))
        subfolder.clear();
    const bool paused = m_paused->isChecked();
    TransferQueueManager* queue = TransferQueueManager::Instance();
    Type* texts = DataStore::Instance().FindType("search_request_text");
    // With no search text or no text type, the downloads are queued but linked to no query.
    const Item query = texts && !m_searchText.isEmpty() ? texts->GetItem(m_searchText) : Item();
    // A missing queue manager skips the loop, and the dialog still accepts. Otherwise rows are
    // walked in their sorted display order, and each ticked row is queued.
    for (int i = 0; queue && i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        QCheckBox* box = CheckBoxOf(row);
        const auto found = m_rowFiles.find(row);
        if (!box || !box->isChecked() || found == m_rowFiles.end())
            continue;
        const FolderFileRecord& record = found->second;
        const Item download =
            queue->AddDownload(m_user, record.fileName, m_folder, record.size, false, 0, subfolder, paused);
        // The query is linked only to downloads that AddDownload actually returned.
        if (download && query)
            query.Relate(download);
    }
    // Because of WA_DeleteOnClose, accepting closes the dialog and deletes it; the destructor then
    // forgets the request token.
    accept();
}

void DownloadFilesInFolderDialog::OnCancelClicked()
{
    reject();
}
