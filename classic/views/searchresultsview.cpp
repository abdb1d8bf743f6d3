/*
 * Hosts a result list in two kinds of window that only show answers: one fed by the search manager
 * under a single token, the other fed by its owner with the answers a wish term found. Each window
 * keeps the list filling its area less a 5-pixel margin, and fires its attention event when an
 * answer brings files. The results window also records itself as the newest one made, for
 * GetNewest.
 */
#include "classic/views/searchresultsview.h"

#include "classic/sharing/searchmanager.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/searchresultslist.h"

namespace {
// Set by each results window's constructor and cleared only by the destructor of the window it
// names, so an older window closing leaves a newer one in place.
CSearchResultsView *g_newestSearchResultsView = nullptr;
}

CSearchResultsView::CSearchResultsView() : CFormViewBase(kKind), m_list(new CSearchResultsListCtrl(this))
{
    setObjectName(QStringLiteral("searchResultsView"));
    g_newestSearchResultsView = this;
    resize(640, 300);
}

CSearchResultsView::~CSearchResultsView()
{
    if (g_newestSearchResultsView == this)
        g_newestSearchResultsView = nullptr;
}

CSearchResultsView *CSearchResultsView::GetNewest()
{
    return g_newestSearchResultsView;
}

void CSearchResultsView::Initialize(const std::string &title, uint32_t token)
{
    m_token = token;
    if (SearchManager *searches = SearchManager::GetInstance())
        searches->SearchResults.Connect(this, &CSearchResultsView::OnSearchResults, token);
    m_list->InsertColumns();
    SetTitle(title);
    m_list->setGeometry(5, 5, width() - 10, height() - 10);
}

void CSearchResultsView::OnSearchResults(uint32_t, std::string user, std::list<FileInfo> &files, bool freeSlot,
                                         int speed, int queue)
{
    // An answer without files still counts its user as answered.
    m_list->AddResults(user, files, freeSlot, speed, queue);
    if (!files.empty())
        m_attentionEvent.Fire(this);
}

void CSearchResultsView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    // E.g. a 640 by 300 window gives the list 630 by 290 at (5, 5).
    m_list->setGeometry(5, 5, width() - 10, height() - 10);
}

CWishResultsView::CWishResultsView() : CFormViewBase(kKind), m_list(new CSearchResultsListCtrl(this))
{
    setObjectName(QStringLiteral("wishResultsView"));
    m_list->InsertColumns();
    resize(640, 300);
}

CWishResultsView::~CWishResultsView()
{
    if (FileSharingUIManager *manager = FileSharingUIManager::GetInstance())
        manager->ForgetWishView(m_term, this);
}

void CWishResultsView::SetSearchTerm(const std::string &term)
{
    m_term = term;
    // Clearing also forgets who has answered, so users who answered an earlier term are taken
    // again.
    m_list->Clear();
    SetTitle(term);
}

void CWishResultsView::AddResults(const std::string &user, std::list<FileInfo> &files, bool freeSlot, int speed,
                                  int queue)
{
    // A reply without files still counts its user as answered, but shows
    // nothing worth the user's attention.
    if (m_list->AddResults(user, files, freeSlot, speed, queue) && !files.empty())
        m_attentionEvent.Fire(this);
}

void CWishResultsView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    m_list->setGeometry(5, 5, width() - 10, height() - 10);
}
