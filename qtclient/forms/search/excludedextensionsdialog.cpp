/*
 * Shows and edits the store's excluded_download_extension items in a sorted list. The constructor
 * registers an item-added handler on that store entry and then fills the list from the items
 * already there; both paths go through AddExtensionRow, which is the only place rows are added.
 * The add button puts no row in the list itself: it only calls GetItem on the store entry, so a
 * row appears only if the store then reports an added item. Removing works the other way: each
 * selected row's item is removed from the store, and then the row is deleted. A file-scope pointer
 * tracks the open dialog, so Open reuses it instead of making a second one.
 */
#include "qtclient/forms/search/excludedextensionsdialog.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/type.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The dialog that Open reuses. The constructor sets it, and the destructor clears it only if it
// still points to that dialog.
ExcludedExtensionsDialog* g_open = nullptr;

Type& Extensions()
{
    return DataStore::Instance()["excluded_download_extension"];
}

} // namespace

ExcludedExtensionsDialog::ExcludedExtensionsDialog(QWidget* parent) : QDialog(parent)
{
    g_open = this;
    setObjectName(QStringLiteral("ExcludedExtensionsDialog"));
    resize(259, 271);
    setWindowTitle(tr("Excluded Download Extensions"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("extensionList"));
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_list);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("extensionEdit"));
    layout->addWidget(m_edit);
    auto* row = new QHBoxLayout();
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_add = new QPushButton(tr("New Excluded Extension"), this);
    m_add->setObjectName(QStringLiteral("newExtensionButton"));
    row->addWidget(m_add);
    layout->addLayout(row);

    connect(m_add, &QPushButton::clicked, this, &ExcludedExtensionsDialog::OnNewExtensionButtonClicked);
    // Closing deletes the dialog, and its destructor clears g_open, so the next Open builds a
    // fresh dialog from the store.
    setAttribute(Qt::WA_DeleteOnClose);
    // From here on, every item the store reports as added becomes a row through AddExtensionRow;
    // the loop below covers the items that already exist.
    Extensions().itemAddedHandlers.Insert(
        new EventHandler<ExcludedExtensionsDialog, Item>(this, &ExcludedExtensionsDialog::AddExtensionRow));
    for (const Item& extension : Extensions().AllItems())
        AddExtensionRow(extension);
    connect(m_list, &QListWidget::customContextMenuRequested, this,
            &ExcludedExtensionsDialog::OnExtensionListContextMenuRequested);
}

ExcludedExtensionsDialog::~ExcludedExtensionsDialog()
{
    // A second dialog made directly with the constructor replaces g_open. When the older dialog is
    // then destroyed, this check leaves the newer pointer alone.
    if (g_open == this)
        g_open = nullptr;
}

ExcludedExtensionsDialog* ExcludedExtensionsDialog::Instance()
{
    return g_open;
}

ExcludedExtensionsDialog* ExcludedExtensionsDialog::Open(QWidget* parent)
{
    ExcludedExtensionsDialog* dialog = g_open ? g_open : new ExcludedExtensionsDialog(parent);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->setFocus();
    return dialog;
}

void ExcludedExtensionsDialog::AddExtensionRow(const Item& extension)
{
    // Plain text: the item's decoded name.
    m_list->addItem(extension.toQString());
}

void ExcludedExtensionsDialog::OnNewExtensionButtonClicked()
{
    // Trimmed so that surrounding spaces are not stored. The edit is cleared even when the text
    // turns out empty.
    const QString text = m_edit->text().trimmed();
    m_edit->clear();
    if (text.isEmpty())
        return;
    Extensions().GetItem(text);
}

void ExcludedExtensionsDialog::OnExtensionListContextMenuRequested(QPoint i_pos)
{
    // No menu opens over empty space. Remove then acts on the whole selection, not only on the row
    // under the cursor.
    if (!m_list->itemAt(i_pos))
        return;
    QMenu menu;
    connect(menu.addAction(tr("Remove")), &QAction::triggered, this,
            &ExcludedExtensionsDialog::OnRemoveExcludedExtension);
    menu.exec(m_list->viewport()->mapToGlobal(i_pos));
}

void ExcludedExtensionsDialog::OnRemoveExcludedExtension()
{
    // The list is copied before the loop, so deleting rows does not disturb the iteration.
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    for (QListWidgetItem* row : selected) {
        // The item is found by the row's text, which AddExtensionRow took from the item's name.
        Extensions().FindItem(row->text()).Remove();
        delete row;
    }
}
