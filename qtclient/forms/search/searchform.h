// SearchForm: the search page of the main window. Starts searches (everyone,
// the user list, or a room), opens one results tab per search, routes every
// reply to the tab of its search, keeps the search history, edits the wish
// list, answers the search action bar and marks rows whose file was queued.
// There is exactly one; SearchForm::Instance names it.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QTreeWidgetItem;
class SearchResultsForm;
class Ui_SearchForm;

class SearchForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    enum SearchKind { FileSearch = 0, WishListSearch = 1, UserListSearch = 2, RoomSearch = 3 };
    static constexpr int kHistorySize = 20;

    static SearchForm* Instance;

    explicit SearchForm(QWidget* parent = nullptr);
    ~SearchForm() override;

    // Second stage, once the transfer queue exists and before the client
    // data is loaded.
    void Initialize();
    // The item types and relations of the search window (part of Initialize).
    static void DeclareTypes();

    SearchResultsForm* AddResultsTab(unsigned int token, const QString& text, SearchKind kind);
    void AddSearchRecord(const QString& text);
    SearchResultsForm* CurrentResultsForm() const;
    void AddWishListNode(const Item& wish);
    // Starts a file search for the text again (a download's "Re-run Search")
    // and opens and shows its results tab.
    SearchResultsForm* RerunSearch(const QString& text);
    // What the search box says when a search holds only one-letter words.
    static QString RefusedSearchText();

    Ui_SearchForm* form() const { return ui; }

    // Adds the user context menu's entries to a results tab's menu; every
    // tab, open or opened later, gets it.
    using UserMenuFiller = std::function<void(QMenu*, const QString&)>;
    void SetUserMenuFiller(UserMenuFiller filler);

public slots:
    void onSearchEntered();
    void onTabCloseRequested(int i_tabIndex);
    void onWishTabCloseRequested(int i_tabIndex);
    void onActionBarTriggered(QWidget* ip_widget, QString i_action);
    void onUserSearchResults(Item i_searchResults);
    void onWishListItemCheckStateChanged(int i_state);
    void onCorrelationClicked(QTreeWidgetItem* ip_item, int i_column);
    void onCorrelationDoubleClicked(QTreeWidgetItem* ip_item, int i_column);
    void onWishListItemChanged(QTreeWidgetItem* ip_item, int i_column);
    void deleteNode(QTreeWidgetItem* ip_row);
    void onWishListContextMenuRequested(QPoint i_point);
    void onManualSearch();
    void onDiscardRepeatedResultsClicked();
    void onRemoveWishListItemRequested();
    void onDownloadAdded(Item i_download);
    void onDataLoaded();

signals:
    // A right-click on a user row of any results tab.
    void userMenuRequested(QString user, QPoint globalPos);

private:
    // Store handlers.
    void OnWishListItemRemoved(const Item& wish);
    void OnRoomJoined(const Item& room);
    void OnRoomLeft(const Item& room);
    void OnSearchRecordRemoved(const Item& record);

    void DeclareActionSets();
    void SetUpWishList();
    void CloseResultsTab(bool wishPage, int index);
    void ToggleExpand(QWidget* widget, const char* key);
    // The wish of a wish-list row (through its node), or null.
    Item WishOfRow(QTreeWidgetItem* row) const;
    // The wish named by the row's text, made when absent.
    Item WishNamedByRow(QTreeWidgetItem* row) const;

    Ui_SearchForm* ui = nullptr;
    bool addingWishListNode = false;
    UserMenuFiller m_userMenuFiller;
};
