#pragma once

// A search window: a term, "&Search" for the window's kind of search (the
// whole network, the user list or one room), "S&top Search", "&Add to
// Wishlist", and the answers of its latest search in a result list.

#include "classic/sharing/fileinfo.h"
#include "classic/uikit/formviewbase.h"

#include <cstdint>
#include <list>
#include <string>

class CSearchResultsListCtrl;
class QLabel;
class QPushButton;

class CSearchView : public CFormViewBase {
public:
    static constexpr int kKind = 113;
    enum SearchKind { kFileSearch = 1, kUserListSearch = 2, kRoomSearch = 3 };

    CSearchView();
    ~CSearchView() override;

    static CSearchView *GetNewest();
    // Opens a new search window of the kind (in the main frame when there
    // is one) and initialises it.
    static CSearchView *Open(int kind, const std::string &target);

    void Initialize(int kind, const std::string &target);
    void OnSearch();
    void OnStopSearch();
    void OnAddToWishlist();
    void OnSearchTextEdited();
    void OnSearchResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool freeSlot, int speed,
                         int queue);
    void Reposition();

    CComboBoxBase *Term() const { return m_term; }
    QPushButton *SearchButton() const { return m_search; }
    QPushButton *StopButton() const { return m_stop; }
    CSearchResultsListCtrl *List() const { return m_list; }
    uint32_t Token() const { return m_token; }
    int SearchKindOf() const { return m_searchKind; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_help;
    CComboBoxBase *m_term;
    QPushButton *m_search;
    CSearchResultsListCtrl *m_list;
    QPushButton *m_stop;
    QPushButton *m_wish;
    int m_searchKind = 0;
    std::string m_target;
    uint32_t m_token = 0;
};
