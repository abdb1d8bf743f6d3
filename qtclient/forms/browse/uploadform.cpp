/*
 * Shows one other user a picker of the local user's shared folders: a folder tree on the left and
 * the files of the selected folder on the right, with a filter line below. ShowShare must run
 * first. It stores the folders, builds one tree row per folder, records each row's index in
 * m_folderOfRow and then shows the widgets, which stay hidden until then. Files are never kept.
 * ListFiles, FilterFolder and UploadFolderFiles read them from the share index through
 * IndexFolderOf each time. Uploads hand full paths to the transfer queue, and the toolbar's action
 * set drives expanding and collapsing.
 */
#include "qtclient/forms/browse/uploadform.h"

#include "qtclient/forms/search/filterhelpdialog.h"

#include "qtclient/store/attributemap.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/columnfit.h"
#include "qtclient/uikit/sizemanager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <vector>

namespace {

// A file of the share index through the filter: its name, its size and the
// audio attributes the filter asks about (bitrate, variable or constant).
FilterOutcome MatchSharedFile(const ResultFilter& filter, const QString& name, qint64 size, const Item& file,
                              ResultFilter* remainder)
{
    // Slot 0 carries the file's bitrate, added only when the index has one. Slot 2 is 1 for "vbr"
    // and 0 for "cbr"; any other or missing mode adds no entry at all.
    AttributeMap attributes;
    if (const Item bitrate = file.Get("bitrate"))
        attributes.m_attributes.emplace_back(0, bitrate.toUInt());
    const QByteArray mode = file.Get("bitrate_mode").toByteArray();
    if (mode == "vbr" || mode == "cbr")
        attributes.m_attributes.emplace_back(2, mode == "vbr" ? 1 : 0);
    // The caller's remainder pointer is passed through unchanged, so callers that give nullptr ask
    // only for the outcome.
    return filter.MatchFile(name, size, remainder, &attributes);
}

} // namespace

UploadForm::UploadForm(const QString& targetUser, TransferQueueManager* queue, QWidget* parent)
    : QWidget(parent), m_target(targetUser), m_queue(queue)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("UploadForm"));
    resize(559, 316);
    setWindowTitle(tr("Form"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_folderTree = new QTreeWidget(m_splitter);
    m_folderTree->setObjectName(QStringLiteral("folderTree"));
    m_fileList = new QTreeWidget(m_splitter);
    m_fileList->setObjectName(QStringLiteral("fileList"));
    column->addWidget(m_splitter);
    auto* bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSizeConstraint(QLayout::SetMinimumSize);
    m_spacer = new QLabel(this);
    m_spacer->setObjectName(QStringLiteral("SearchFilterSpacer"));
    m_spacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bottom->addWidget(m_spacer);
    m_filterHelpButton = new QPushButton(tr("Filter Help"), this);
    m_filterHelpButton->setObjectName(QStringLiteral("filterHelpButton"));
    m_filterHelpButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bottom->addWidget(m_filterHelpButton);
    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("filterEdit"));
    m_filterEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_filterEdit->setMinimumWidth(200);
    bottom->addWidget(m_filterEdit);
    column->addLayout(bottom);
    outer->addLayout(column);
    connect(m_folderTree, &QTreeWidget::currentItemChanged, this, &UploadForm::OnCurrentItemChanged);
    connect(m_filterEdit, &QLineEdit::textChanged, this, &UploadForm::OnFilterTextChanged);
    connect(m_filterHelpButton, &QPushButton::clicked, this, &UploadForm::OnFilterHelpClicked);

    // All four controls stay hidden until ShowShare has filled the tree, which shows them again.
    for (QWidget* widget : {static_cast<QWidget*>(m_folderTree), static_cast<QWidget*>(m_fileList),
                            static_cast<QWidget*>(m_filterEdit), static_cast<QWidget*>(m_filterHelpButton)})
        widget->hide();
    m_fileList->setSortingEnabled(true);
    m_fileList->sortByColumn(0, Qt::AscendingOrder);
    m_folderTree->setHeaderLabels({tr("Folder")});
    m_folderTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Attaches the "upload_folders" action set. Its triggers arrive through OnActionBarTriggered
    // once ShowShare has connected that slot.
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->AttachActionSet(this, QStringLiteral("upload_folders"));
    m_fileList->setHeaderLabels({tr("File"), tr("Size"), tr("Attributes")});
    m_fileList->setColumnWidth(0, 200);
    m_fileList->setColumnWidth(1, 70);
    m_fileList->header()->setStretchLastSection(true);
    // Column indexes for the helper, which ListFiles invokes after each listing.
    m_fileColumnFit = new ColumnFit(m_fileList, {1, 0});

    DataStore& store = DataStore::Instance();
    // The tab item exists only when the store defines the type. It is keyed by this form's pointer
    // and related to the target user. CloseTab removes it.
    if (store.FindType("upload_share_tab")) {
        m_tabItem = store["upload_share_tab"].GetItem(ItemKey::FromPointer(this));
        m_tabItem.Relate(store["user"].GetItem(targetUser));
    }
    m_folderTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_folderTree, &QWidget::customContextMenuRequested, this, &UploadForm::OnFolderContextMenuRequested);
    connect(m_fileList, &QWidget::customContextMenuRequested, this, &UploadForm::OnFileContextMenuRequested);
    // Columns 1 and 2 sort by number rather than text. The size column shows FormatThousands text,
    // so plain text order would misplace sizes. Each file row receives these settings in
    // ListFiles.
    m_sortSettings.SetNumeric(1);
    m_sortSettings.SetNumeric(2);
    // The form is 559 wide at this point, so 559 - 400 = 159 and the max raises the right pane to
    // 400, giving {400, 400}.
    const QList<int> sizes = {400, std::max(400, width() - 400)};
    m_splitter->setSizes(sizes);
    if (SizeManager* manager = SizeManager::Instance()) {
        manager->ManageSplitter(QStringLiteral("upload_form_splitter"), m_splitter, sizes);
        manager->ManageTree(QStringLiteral("upload_form_file_list"), m_fileList);
    }
}

UploadForm::~UploadForm()
{
    // The file rows point at the sort settings.
    m_fileList->clear();
}

void UploadForm::ShowShare(std::vector<UploadFolder> folders)
{
    // Replaces the folder list; rows from an earlier call are not removed here.
    m_folders = std::move(folders);
    // Byte order of the paths puts a folder after its parent; rows are found
    // by path in the picker's own map.
    std::map<QByteArray, int> byPath;
    // Sorted by path bytes, so a parent is inserted before its children. A duplicate virtual path
    // keeps the first folder's index, because emplace does not overwrite an existing key.
    for (size_t i = 0; i < m_folders.size(); ++i)
        byPath.emplace(m_folders[i].virtualPath.toUtf8(), int(i));
    m_deepest = 0;
    m_folderTree->setUpdatesEnabled(false);
    // Path of each row built so far, with the row and its depth, so later children can find their
    // parent.
    std::map<QByteArray, std::pair<QTreeWidgetItem*, int>> rows;
    for (const auto& each : byPath) {
        const std::string path = each.first.toStdString();
        const std::string parent = ParentFolder(path);
        QTreeWidgetItem* row = nullptr;
        int depth = 0;
        // A parent that is the path itself, or one not shared, makes the folder a top-level row at
        // depth 0. For example, "a\b\c" shared without "a\b" becomes a root.
        const auto found = parent != path ? rows.find(QByteArray::fromStdString(parent)) : rows.end();
        if (found != rows.end()) {
            row = new QTreeWidgetItem(found->second.first);
            depth = found->second.second + 1;
            // m_deepest is the greatest depth seen. Shares "a", "a\b" and "a\b\c" give depths 0, 1
            // and 2, so m_deepest is 2, which bounds the expand-level action.
            m_deepest = std::max(m_deepest, depth);
        } else {
            row = new QTreeWidgetItem(m_folderTree);
        }
        row->setText(0, DecodeText(NamePart(path)));
        rows[each.first] = {row, depth};
        // Maps the row to its index in m_folders. Every folder lookup goes through this map.
        m_folderOfRow.insert(row, each.second);
    }
    // Updates stay disabled through the inserts and the optional expand-all, so the tree repaints
    // once.
    if (GlobalSettingIs("expand_new_shares", "yes"))
        m_folderTree->expandAll();
    m_folderTree->setUpdatesEnabled(true);
    // UniqueConnection keeps a repeated ShowShare from connecting the slot twice and running each
    // action twice.
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &UploadForm::OnActionBarTriggered,
                Qt::UniqueConnection);
    // A fresh tree starts the expand-level counter at the top again.
    m_expandLevel = 0;
    for (QWidget* widget : {static_cast<QWidget*>(m_folderTree), static_cast<QWidget*>(m_fileList),
                            static_cast<QWidget*>(m_filterEdit), static_cast<QWidget*>(m_filterHelpButton)})
        widget->show();
    // The panes were hidden when the splitter got its sizes; a splitter
    // does not keep them for hidden panes.
    SizeManager* manager = SizeManager::Instance();
    // Stored sizes win. Otherwise the same 400 / max(400, width - 400) split as the constructor is
    // applied, now with the real width.
    if (!manager || !manager->RestoreSplitter(QStringLiteral("upload_form_splitter"), m_splitter))
        m_splitter->setSizes({400, std::max(400, width() - 400)});
    // Double-click uploads are wired only once rows exist. UniqueConnection again guards repeated
    // calls.
    connect(m_folderTree, &QTreeWidget::itemDoubleClicked, this, &UploadForm::OnFolderDoubleClicked,
            Qt::UniqueConnection);
    connect(m_fileList, &QTreeWidget::itemDoubleClicked, this, &UploadForm::OnFileDoubleClicked, Qt::UniqueConnection);
}

void UploadForm::CloseTab()
{
    // Drops the store item first and resets the member to a null Item, so nothing later touches
    // the removed item.
    m_tabItem.Remove();
    m_tabItem = Item();
    // Rows and both maps are emptied together, so no map key outlives its row before deleteLater
    // destroys the form.
    m_fileList->clear();
    m_folderTree->clear();
    m_pathOfFileRow.clear();
    m_folderOfRow.clear();
    m_folders.clear();
    deleteLater();
}

QString UploadForm::FullPathOf(QTreeWidgetItem* fileRow) const
{
    // Rows without an entry yield an empty string, and UploadFile treats that as "not a file row".
    return m_pathOfFileRow.value(fileRow);
}

Item UploadForm::IndexFolderOf(QTreeWidgetItem* folderRow) const
{
    // Unknown rows, including file-list rows and null, give a null Item.
    const auto found = m_folderOfRow.constFind(folderRow);
    if (found == m_folderOfRow.constEnd())
        return Item();
    const Type* folders = DataStore::Instance().FindType("shared_file_folder");
    // Looked up by index name on every call. A missing type or a folder no longer in the index
    // gives a null Item.
    return folders ? folders->FindItem(ItemKey(m_folders[size_t(*found)].indexName)) : Item();
}

QString UploadForm::VirtualPathOf(QTreeWidgetItem* folderRow) const
{
    const auto found = m_folderOfRow.constFind(folderRow);
    // An empty path for unmapped rows.
    return found == m_folderOfRow.constEnd() ? QString() : m_folders[size_t(*found)].virtualPath;
}

// --- listing and filtering -----------------------------------------------------------

void UploadForm::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    // current can be null when the tree is cleared. ListFiles then only empties the list, because
    // IndexFolderOf finds nothing.
    ListFiles(current);
}

void UploadForm::ListFiles(QTreeWidgetItem* folderRow)
{
    // The old rows and their paths go first, so a folder that has vanished from the index leaves
    // an empty list.
    m_fileList->clear();
    m_pathOfFileRow.clear();
    const Item folder = IndexFolderOf(folderRow);
    if (!folder)
        return;
    // Files are uploaded as the folder's virtual path, a backslash, and the file name.
    const QString base = VirtualPathOf(folderRow) + QLatin1Char('\\');
    ResultFilter filter;
    filter.Parse(m_filterEdit->text());
    // The names of the selected folder and of each ancestor up to the top are matched in turn.
    // Whatever part of the filter they leave unmatched becomes the filter that the files must
    // pass.
    for (QTreeWidgetItem* chain = folderRow; chain; chain = chain->parent()) {
        ResultFilter remainder;
        filter.MatchItem(chain->text(0), &remainder, Item());
        filter = remainder;
    }
    // Sorting is off while rows are added, so inserts are not re-sorted one by one. Turning it
    // back on sorts once.
    m_fileList->setSortingEnabled(false);
    for (const Item& file : folder.Related("shared_file")) {
        const QString name = file.Get("shared_file_name").toQString();
        const qint64 size = file.Get("shared_file_size").toLongLong();
        // Only files whose outcome is exactly FilterPass are listed.
        if (MatchSharedFile(filter, name, size, file, nullptr) != FilterPass)
            continue;
        auto* row = new TreeWidgetItem(m_fileList);
        row->setText(0, name);
        row->setText(1, FormatThousands(size));
        row->setText(2, SharedFoldersManager::FileAttributesText(file));
        // Rows keep a pointer to m_sortSettings, which is why the destructor clears the list
        // before that member goes.
        row->SetSortSettings(&m_sortSettings);
        // UploadFile and UploadFolderFiles find the row's path here.
        m_pathOfFileRow.insert(row, base + name);
    }
    m_fileList->setSortingEnabled(true);
    // Refits the columns to the new contents after sorting.
    m_fileColumnFit->Fit();
}

void UploadForm::OnFilterTextChanged(QString text)
{
    ResultFilter filter;
    filter.Parse(text);
    // Each top-level subtree is re-filtered from the full parsed filter, hiding or showing rows.
    for (int i = 0; i < m_folderTree->topLevelItemCount(); ++i)
        FilterFolder(m_folderTree->topLevelItem(i), filter);
    QTreeWidgetItem* current = m_folderTree->currentItem();
    if (!current)
        return;
    // If the selected folder or any ancestor is now hidden, the list is emptied rather than
    // showing files of a folder the user cannot see.
    for (QTreeWidgetItem* chain = current; chain; chain = chain->parent()) {
        if (chain->isHidden()) {
            m_fileList->clear();
            m_pathOfFileRow.clear();
            return;
        }
    }
    // Otherwise the file list is rebuilt under the new text.
    ListFiles(current);
}

bool UploadForm::FilterFolder(QTreeWidgetItem* root, const ResultFilter& filter)
{
    // Post-order with an explicit stack: a folder is visible by its name
    // (when the filter asks nothing of its files), by enough files of its
    // own that pass, or by a visible subfolder.
    struct Frame {
        // Each frame holds the folder row, the filter left after its own name, whether it is
        // visible so far, and which child to visit next.
        QTreeWidgetItem* row;
        ResultFilter remainder;
        bool visible;
        int nextChild;
    };
    std::vector<Frame> stack;
    // Matches one row's name against its parent's remainder. A rejected row is hidden and not
    // pushed, so its subtree is skipped and the function returns false.
    auto enter = [&](QTreeWidgetItem* row, const ResultFilter& parentFilter) {
        ResultFilter remainder;
        const FilterOutcome outcome = parentFilter.MatchItem(row->text(0), &remainder, Item());
        if (outcome == FilterRejected) {
            row->setHidden(true);
            return false;
        }
        // A name match alone is enough only when the remainder has no attribute conditions and no
        // minimum file count.
        bool visible =
            outcome == FilterPass && !remainder.HasAttributeConditions() && remainder.MinFilesInFolder() == 0;
        // With MinFilesInFolder 3, the scan stops at the third passing file. With 0, a single
        // passing file is needed.
        const int needed = std::max(1, remainder.MinFilesInFolder());
        int passing = 0;
        if (!visible) {
            for (const Item& file : IndexFolderOf(row).Related("shared_file")) {
                if (MatchSharedFile(remainder, file.Get("shared_file_name").toQString(),
                                    file.Get("shared_file_size").toLongLong(), file, nullptr) == FilterPass &&
                    ++passing >= needed) {
                    visible = true;
                    break;
                }
            }
        }
        // The frame starts at child 0 with the remainder its children are matched against.
        stack.push_back({row, remainder, visible, 0});
        return true;
    };
    if (!enter(root, filter))
        return false;
    bool rootVisible = false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextChild < frame.row->childCount()) {
            QTreeWidgetItem* child = frame.row->child(frame.nextChild++);
            // Copied before enter, because enter pushes onto the stack. The push can reallocate
            // the vector and leave frame dangling.
            const ResultFilter remainder = frame.remainder;
            // A rejected child hides itself and pushes nothing, so the loop simply moves on to the
            // next sibling.
            enter(child, remainder);
            continue;
        }
        // Read before pop_back, which destroys the frame.
        const bool visible = frame.visible;
        frame.row->setHidden(!visible);
        stack.pop_back();
        // After popping, a visible folder makes its parent visible. The last frame popped gives
        // the root's result.
        if (stack.empty())
            rootVisible = visible;
        else if (visible)
            stack.back().visible = true;
    }
    return rootVisible;
}

void UploadForm::OnFilterHelpClicked()
{
    FilterHelpDialog::ShowFor(this);
}

// --- uploading -------------------------------------------------------------------------

void UploadForm::UploadFile(QTreeWidgetItem* fileRow)
{
    // An empty path means the row is not a listed file, so nothing is queued.
    const QString path = FullPathOf(fileRow);
    if (path.isEmpty())
        return;
    if (m_queue)
        m_queue->UploadFileToUser(m_target, path);
    // The row is marked with the upload icon.
    fileRow->setIcon(0, QIcon(QStringLiteral(":/icons/upload_icon")));
}

void UploadForm::UploadFolderFiles(QTreeWidgetItem* folderRow)
{
    // Depth first with a stack of its own; the filter plays no part.
    std::vector<QTreeWidgetItem*> stack{folderRow};
    // Paths queued in this call, used afterwards to mark rows in the file list.
    QSet<QString> sent;
    while (!stack.empty()) {
        QTreeWidgetItem* row = stack.back();
        stack.pop_back();
        // The same base-path rule as ListFiles, so queued paths and m_pathOfFileRow values compare
        // equal.
        const QString base = VirtualPathOf(row) + QLatin1Char('\\');
        for (const Item& file : IndexFolderOf(row).Related("shared_file")) {
            const QString path = base + file.Get("shared_file_name").toQString();
            if (m_queue)
                m_queue->UploadFileToUser(m_target, path);
            sent.insert(path);
        }
        // Children are pushed in reverse, so the first child is popped first and folders are sent
        // in tree order.
        for (int i = row->childCount() - 1; i >= 0; --i)
            stack.push_back(row->child(i));
    }
    const QIcon icon(QStringLiteral(":/icons/upload_icon"));
    // Only rows currently listed whose path was just queued get the icon, for example files of the
    // selected folder when it lies inside the uploaded subtree.
    for (auto listed = m_pathOfFileRow.cbegin(); listed != m_pathOfFileRow.cend(); ++listed)
        if (sent.contains(listed.value()))
            listed.key()->setIcon(0, icon);
}

void UploadForm::OnFileDoubleClicked(QTreeWidgetItem* row, int)
{
    UploadFile(row);
}

void UploadForm::OnUploadFile()
{
    for (QTreeWidgetItem* row : m_fileList->selectedItems())
        UploadFile(row);
}

void UploadForm::OnFolderDoubleClicked(QTreeWidgetItem* row, int)
{
    // Only folder rows known to m_folderOfRow are uploaded.
    if (m_folderOfRow.contains(row))
        UploadFolderFiles(row);
}

void UploadForm::OnUploadFolder()
{
    // The tree is single-selection, so at most one folder is uploaded here.
    for (QTreeWidgetItem* row : m_folderTree->selectedItems())
        if (m_folderOfRow.contains(row))
            UploadFolderFiles(row);
}

void UploadForm::OnFolderContextMenuRequested(QPoint point)
{
    // The menu appears only over a row. Its action uploads the selected rows, not the row under
    // the point.
    if (!m_folderTree->itemAt(point))
        return;
    QMenu menu;
    menu.addAction(QIcon(QStringLiteral(":/icons/transfer_icon")), tr("Upload Folder"), this,
                   &UploadForm::OnUploadFolder);
    menu.exec(m_folderTree->viewport()->mapToGlobal(point));
}

void UploadForm::OnFileContextMenuRequested(QPoint point)
{
    QMenu menu;
    // The menu appears anywhere in the list. With nothing selected, the action queues nothing.
    menu.addAction(QIcon(QStringLiteral(":/icons/transfer_icon")), tr("Upload File(s)"), this,
                   &UploadForm::OnUploadFile);
    menu.exec(m_fileList->viewport()->mapToGlobal(point));
}

// --- expanding -------------------------------------------------------------------------

void UploadForm::SetExpandCaption(const QString& caption)
{
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(this, QStringLiteral("expand_level"), caption);
}

void UploadForm::OnActionBarTriggered(QWidget* widget, QString actionId)
{
    // The toolbar's signal reaches every connected form, so actions meant for other widgets are
    // ignored.
    if (widget != this)
        return;
    if (actionId == QLatin1String("expand_level")) {
        // Stops once the counter reaches m_deepest. With m_deepest 2, two presses call
        // expandToDepth(0) and then (1), setting the captions "[1]" and "[2]", and the third press
        // does nothing.
        if (m_expandLevel == m_deepest)
            return;
        m_folderTree->expandToDepth(m_expandLevel);
        ++m_expandLevel;
        SetExpandCaption(tr("Expand Level [%1]").arg(m_expandLevel));
    } else if (actionId == QLatin1String("collapse_all")) {
        m_folderTree->collapseAll();
        // Both collapse-all and expand-all restart the level counter at 0 and restore the plain
        // caption.
        m_expandLevel = 0;
        SetExpandCaption(tr("Expand Level"));
    } else if (actionId == QLatin1String("expand_all")) {
        m_folderTree->expandAll();
        m_expandLevel = 0;
        SetExpandCaption(tr("Expand Level"));
    }
}
