// SearchResultsForm: one search tab of the search window. It turns the
// replies of one search into rows, grouped user > folder > file or, when
// use_old_style_search_results is "yes", as a flat list; filters them with
// the filter row below; shows the related searches the server suggests;
// raises the wish-list alert; queues downloads on double-click and opens the
// result and user menus.
//
// Every row is mirrored by a node item named by the row's address, so that
// rows and store items find each other without a scan.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QHash>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class ColumnFit;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class ResultFilter;
class Ui_SearchResultsForm;

class SearchResultsForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    // The search_request named by the token exists already.
    SearchResultsForm(unsigned int token, QWidget* parent);
    ~SearchResultsForm() override;

    QTreeWidget* ResultsTree() const;
    QLineEdit* FilterEdit() const;
    QTreeWidget* CorrelationsTree() const;
    Ui_SearchResultsForm* form() const { return ui; }

    void SetSortOrder(int column, Qt::SortOrder order);
    // Focus priority, saved filters.
    void Initialize();
    // One peer's reply (a search_results item) of this search.
    void AddResults(const Item& reply);

    unsigned int Token() const { return m_token; }
    QString SearchText() const { return m_searchText; }
    bool IsWishList() const { return m_isWishList; }
    bool IsFlatList() const { return m_isFlatList; }
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    // The search_results_widget item named by this form's address.
    Item WidgetItem() const;

    // The remote folder as a tab shows it: without the shared root's token,
    // innermost folder first, components joined by "/".
    static QString FolderDisplayText(const QString& folder);

    // Adds the user context menu's entries for a user to a menu (the users
    // windows' menu); without it a result's menu holds the result entries
    // only, and a user row asks for the user menu by userMenuRequested.
    using UserMenuFiller = std::function<void(QMenu*, const QString&)>;
    void SetUserMenuFiller(UserMenuFiller filler) { m_userMenuFiller = std::move(filler); }
    // The menu a right-click on the row shows (tests look at it without
    // running it); the caller owns the menu, which owns the option objects.
    QMenu* BuildContextMenu(QTreeWidgetItem* row);

public slots:
    void Sort();
    void OnFilterHelpClicked();
    void OnSearchCorrelations(QString i_search);
    void OnFilterTextChanged(QString i_text);
    void OnSaveFilterClicked();
    void OnSavedFiltersBoxIndexChanged(int i_index);
    void OnClearFilterClicked();
    void OnDefaultFilterBoxToggled(bool i_checked);
    void OnContextMenuRequested(QPoint i_pos);
    void OnSectionClicked(int i_column);
    void OnResultDoubleClicked(QTreeWidgetItem* ip_item, int i_column);
    void OnDiscardRepeatedResultsToggled(bool i_on);

signals:
    // A right-click on a user row: the user context menu belongs there.
    void userMenuRequested(QString user, QPoint globalPos);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The user row the result went under (tree style), else null.
    QTreeWidgetItem* AddResult(const Item& result, const Item& reply, const ResultFilter& filter,
                               QHash<Item, QString>& folderTexts);
    static bool FlatRowPasses(QTreeWidgetItem* row, const ResultFilter& filter);
    // The user a row's menu is for: a file's result's, else its user row's.
    static QString UserOfRow(QTreeWidgetItem* row);
    void FilterUserRow(QTreeWidgetItem* userRow, const ResultFilter& filter);
    void ShowCorrelations();
    Item WishListItem() const;

    // Store handlers.
    void OnDiscardRepeatedResultsSet(const Item& wish);
    void OnDiscardRepeatedResultsCleared(const Item& wish);
    void OnDoubleClickSettingChanged(const Item& setting);
    void OnSavedFilterAdded(const Item& filter);
    void OnSavedFilterRemoved(const Item& filter);

    Ui_SearchResultsForm* ui = nullptr;
    int m_sortColumn = 1;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    unsigned int m_token = 0;
    QString m_searchText;
    bool m_isWishList = false;
    bool m_isFlatList = false;
    UserMenuFiller m_userMenuFiller;
    ColumnFit* m_columnFit = nullptr;
};
