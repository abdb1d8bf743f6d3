#pragma once

// Windows that only show answers: the results of a "same file" search
// started from the transfers popup, and the results a wish term found.

#include "classic/sharing/fileinfo.h"
#include "classic/uikit/formviewbase.h"

#include <cstdint>
#include <list>
#include <string>

class CSearchResultsListCtrl;

class CSearchResultsView : public CFormViewBase {
public:
    static constexpr int kKind = 113;

    CSearchResultsView();
    ~CSearchResultsView() override;

    static CSearchResultsView *GetNewest();

    void Initialize(const std::string &title, uint32_t token);
    void OnSearchResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool freeSlot, int speed,
                         int queue);

    CSearchResultsListCtrl *List() const { return m_list; }
    uint32_t Token() const { return m_token; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CSearchResultsListCtrl *m_list;
    uint32_t m_token = 0;
};

class CWishResultsView : public CFormViewBase {
public:
    static constexpr int kKind = 259;

    CWishResultsView();
    // Leaves the file-sharing UI manager's wish windows.
    ~CWishResultsView() override;

    void SetSearchTerm(const std::string &term);
    void AddResults(const std::string &user, std::list<FileInfo> &files, bool freeSlot, int speed, int queue);

    const std::string &Term() const { return m_term; }
    CSearchResultsListCtrl *List() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CSearchResultsListCtrl *m_list;
    std::string m_term;
};
