/*
 * Runs one search at a time from a window whose kind, set at initialisation, picks a
 * whole-network, user-list or room search. OnSearch sends the term and connects the window to the
 * search manager under the returned token, and answers then flow through OnSearchResults into the
 * result list. Stopping drops every connection of the window and editing the term drops the
 * current token's, each re-enabling Search, so a new search only starts once the previous one is
 * no longer heard. Reposition lays the row of controls out from the right edge.
 */
#include "classic/views/searchview.h"

#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/wishlistmanager.h"
#include "classic/uikit/framehost.h"
#include "classic/views/searchresultslist.h"
#include "classic/views/viewhost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
// Set by each constructor and cleared only by the destructor of the window it names.
CSearchView *g_newestSearchView = nullptr;

const char *TitleOf(int kind)
{
    switch (kind) {
    case CSearchView::kFileSearch: return "File Search";
    case CSearchView::kUserListSearch: return "User List File Search";
    case CSearchView::kRoomSearch: return "Room File Search";
    default: return "";
    }
}
} // namespace

CSearchView::CSearchView()
    : CFormViewBase(kKind),
      m_help(new QLabel(QStringLiteral("   term = Match complete term      -term = Exclude term      \"term\" = Match "
                                       "phrase      *term = Match incomplete term"),
                        this)),
      m_term(new CComboBoxBase(this)), m_search(new QPushButton(QStringLiteral("&Search"), this)),
      m_list(new CSearchResultsListCtrl(this)), m_stop(new QPushButton(QStringLiteral("S&top Search"), this)),
      m_wish(new QPushButton(QStringLiteral("&Add to Wishlist"), this))
{
    setObjectName(QStringLiteral("searchView"));
    m_help->setObjectName(QStringLiteral("searchHelp"));
    m_help->setTextFormat(Qt::PlainText);
    m_term->setObjectName(QStringLiteral("searchTerm"));
    m_term->setEditable(true);
    m_term->setInsertPolicy(QComboBox::NoInsert);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setDefault(true);
    m_stop->setObjectName(QStringLiteral("stopSearch"));
    m_wish->setObjectName(QStringLiteral("addToWishlist"));
    connect(m_search, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { OnStopSearch(); });
    connect(m_wish, &QPushButton::clicked, this, [this] { OnAddToWishlist(); });
    connect(m_term->lineEdit(), &QLineEdit::textEdited, this, [this] { OnSearchTextEdited(); });
    // Enter searches only while Search is enabled, so it cannot restart a running search; editing
    // the term first re-enables it.
    connect(m_term->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_search->isEnabled())
            OnSearch();
    });
    g_newestSearchView = this;
    resize(940, 420);
}

CSearchView::~CSearchView()
{
    if (g_newestSearchView == this)
        g_newestSearchView = nullptr;
}

CSearchView *CSearchView::GetNewest()
{
    return g_newestSearchView;
}

CSearchView *CSearchView::Open(int kind, const std::string &target)
{
    auto *view = new CSearchView;
    ViewHost::Open(view);
    view->Initialize(kind, target);
    return view;
}

void CSearchView::Initialize(int kind, const std::string &target)
{
    m_list->InsertColumns();
    m_searchKind = kind;
    m_target = target;
    SetTitle(TitleOf(kind));
    Reposition();
    if (SearchManager *searches = SearchManager::GetInstance()) {
        std::list<std::string> history;
        searches->GetSearchHistory(history);
        for (const std::string &term : history)
            m_term->addItem(ui::Ui(term));
        // The history is offered in the drop-down, but the edit starts empty rather than on the
        // first history item.
        m_term->setEditText(QString());
    }
    if (FrameHost *frame = FrameHost::GetInstance())
        frame->ShowSearchNotice();
    // Stop stays disabled until a search is sent.
    m_stop->setEnabled(false);
}

void CSearchView::OnSearch()
{
    // Search is disabled first; the empty-term path below turns it back on, while a sent search
    // leaves it off until a stop or an edit. The list is emptied even when the term turns out
    // empty.
    m_search->setEnabled(false);
    m_list->Clear();
    const QString text = m_term->currentText();
    if (text.isEmpty()) {
        ui::MsgOk(QStringLiteral("Please enter a search term before running the search."), this);
        m_search->setEnabled(true);
        return;
    }
    const std::string term = ui::Wire(text);
    m_stop->setEnabled(true);
    SetTitle(term);
    m_term->addItem(text);
    m_term->setEditText(text);
    SearchManager *searches = SearchManager::GetInstance();
    if (!searches)
        return;
    switch (m_searchKind) {
    case kFileSearch: m_token = searches->Search(term, 0); break;
    case kUserListSearch: m_token = searches->SearchUserList(term); break;
    case kRoomSearch: m_token = searches->SearchRooms(m_target, term); break;
    default: m_token = 0; break;
    }
    // Token 0 means nothing was sent; a peer's stray answer carrying 0 is
    // no answer to this window.
    if (m_token != 0)
        searches->SearchResults.Connect(this, &CSearchView::OnSearchResults, m_token);
}

void CSearchView::OnSearchResults(uint32_t, std::string user, std::list<FileInfo> &files, bool freeSlot, int speed,
                                  int queue)
{
    // An answer without files is dropped here before the list sees it, so its user is not counted
    // as answered and can still answer later with files.
    if (files.empty())
        return;
    // Attention fires only when the list took the answer, not for a repeated user or a full list.
    if (m_list->AddResults(user, files, freeSlot, speed, queue))
        m_attentionEvent.Fire(this);
}

void CSearchView::OnStopSearch()
{
    // Disconnects every token this window listens to, not only the current one; m_token itself is
    // left unchanged.
    if (SearchManager *searches = SearchManager::GetInstance())
        searches->SearchResults.DisconnectAll(WeakRef(this));
    m_search->setEnabled(true);
    m_stop->setEnabled(false);
}

void CSearchView::OnSearchTextEdited()
{
    // Only a search still heard has anything to drop; resetting the token below makes later edits
    // return here.
    if (m_token == 0)
        return;
    if (SearchManager *searches = SearchManager::GetInstance())
        searches->SearchResults.Disconnect(WeakRef(this), m_token);
    m_search->setEnabled(true);
    m_token = 0;
}

void CSearchView::OnAddToWishlist()
{
    const QString text = m_term->currentText();
    if (text.isEmpty()) {
        ui::MsgOk(QStringLiteral("Please enter a search term to add to the wish list."), this);
        return;
    }
    if (WishListManager *wishes = WishListManager::GetInstance())
        wishes->AddWish(ui::Wire(text));
}

void CSearchView::Reposition()
{
    // With a 940 by 420 window and buttons no wider than their minimums (90, 90, 45, row 20):
    // wishX = 940-50-90 = 800, stopX = 800-10-90 = 700, searchX = 700-5-45 = 650, so the term box
    // is 635 wide and the list starts at y 50, 927 by 362.
    const int w = width();
    const int h = height();
    m_help->setGeometry(15, 5, w - 30, 16);
    // The buttons keep their places from the right, wide enough for their
    // texts in the font in use.
    const int wish = std::max(90, m_wish->sizeHint().width());
    const int stop = std::max(90, m_stop->sizeHint().width());
    const int search = std::max(45, m_search->sizeHint().width());
    const int row = std::max(20, m_search->sizeHint().height());
    const int wishX = w - 50 - wish;
    const int stopX = wishX - 10 - stop;
    const int searchX = stopX - 5 - search;
    m_help->setGeometry(15, 5, w - 30, 16);
    m_term->setGeometry(5, 25, searchX - 15, row);
    m_search->setGeometry(searchX, 25, search, row);
    m_stop->setGeometry(stopX, 25, stop, row);
    m_wish->setGeometry(wishX, 25, wish, row);
    m_list->setGeometry(5, 30 + row, w - 13, h - 38 - row);
}

void CSearchView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    Reposition();
}
