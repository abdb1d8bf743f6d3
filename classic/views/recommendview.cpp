/*
 * Shows this user's liked and disliked terms, the ranked recommendations and un-recommendations
 * the recommend manager returns, and similar users with their scores. Buttons and the term line
 * only ask the manager to add terms or request results. The manager's events then change the
 * lists, so the view mirrors the manager instead of editing its own lists. Empty results open one
 * notice box at a time, and later notices replace its text. The context menu remembers the term
 * under the cursor and posts the chosen manager call to the application pump, so the call runs
 * after the menu has returned.
 */
#include "classic/views/recommendview.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/views/userlistctrl.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {
// The most recently constructed view; it is cleared only when that same view is destroyed.
CRecommendView *s_current = nullptr;
// Items keep their integer score under this role, so sorting compares numbers rather than the text
// in column 1.
constexpr int kRankRole = Qt::UserRole;
// The score column of the similar-users list; InitView widens the list to kSameColumn + 1 columns
// to make room for it.
constexpr int kSameColumn = 4;
// The object name given to the notice box through MsgOk, which ShowNoticeText uses to find the box
// among direct children.
const QString kRecommendNotice = QStringLiteral("recommendNotice");

// Makes a named list with its headings and applies one width per entry in widths.
CListCtrlBase *MakeList(QWidget *parent, const char *name, const QStringList &columns, const QList<int> &widths)
{
    auto *list = new CListCtrlBase(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The term shown in an item's first column, converted back to its wire form.
std::string Term(const QTreeWidgetItem *item)
{
    return ui::Wire(item->text(0));
}

void InsertSorted(CListCtrlBase *list, const std::string &term)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, ui::Ui(term));
    int row = 0;
    // Inserting before the first row whose text is greater keeps the list sorted and places a
    // duplicate after the existing copies; for example, inserting "b" among "a", "b", "c" stops at
    // row 2.
    while (row < list->topLevelItemCount() && list->topLevelItem(row)->text(0) <= item->text(0))
        ++row;
    list->insertTopLevelItem(row, item);
}

// Deletes only the first row whose term matches; if no row matches, nothing happens.
void RemoveFirst(CListCtrlBase *list, const std::string &term)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (Term(list->topLevelItem(i)) == term) {
            delete list->takeTopLevelItem(i);
            return;
        }
    }
}

// The width a button needs to show its whole label.
int LabelWidth(const QPushButton *button)
{
    QString text = button->text();
    // Ampersands mark mnemonics and are not drawn, so "I &Like" is measured as "I Like".
    text.remove(QLatin1Char('&'));
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    // The text width plus margin and frame on both sides.
    return button->fontMetrics().horizontalAdvance(text) + 2 * (margin + frame);
}

// Posting hands the call to the pump; without a pump the call is deleted and never runs.
void Post(func_call *call)
{
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(call);
    else
        delete call;
}
} // namespace

CRecommendView *CRecommendView::GetCurrent()
{
    return s_current;
}

CRecommendView::CRecommendView()
    : CFormViewBase(kKind), m_dislikeButton(MakeButton(this, "iDislike", QStringLiteral("I &Dislike"))),
      m_unrecommendations(MakeList(this, "unrecommendations",
                                   {QStringLiteral("Other un-recommendations"), QStringLiteral("Ranking")}, {200, 50})),
      m_dislikes(MakeList(this, "dislikes", {QStringLiteral("Things I Dislike")}, {270})),
      m_recommendButton(MakeButton(this, "getRecommendations", QStringLiteral("&Get recommendations"))),
      m_globalButton(MakeButton(this, "getGlobalRankings", QStringLiteral("G&et global rankings"))),
      m_recommendations(MakeList(this, "recommendations",
                                 {QStringLiteral("Other recommendations"), QStringLiteral("Ranking")}, {200, 50})),
      m_likes(MakeList(this, "likes", {QStringLiteral("Things I Like")}, {270})), m_term(new QLineEdit(this)),
      m_likeButton(MakeButton(this, "iLike", QStringLiteral("I &Like"))),
      m_similarButton(MakeButton(this, "getSimilarUsers", QStringLiteral("Get &similar users"))),
      m_similar(new CUserListCtrl(this))
{
    m_similar->setObjectName(QStringLiteral("similarUsers"));
    setObjectName(QStringLiteral("recommendView"));
    m_term->setObjectName(QStringLiteral("term"));
    // The like button is the default, and Enter in the term line also adds a like.
    m_likeButton->setDefault(true);
    // Each new view becomes the current one.
    s_current = this;
    QObject::connect(m_likeButton, &QPushButton::clicked, [this] { OnILike(); });
    QObject::connect(m_term, &QLineEdit::returnPressed, [this] { OnILike(); });
    QObject::connect(m_dislikeButton, &QPushButton::clicked, [this] { OnIDislike(); });
    // The request buttons only ask the manager; results arrive later through its events, connected
    // below and in InitView.
    QObject::connect(m_recommendButton, &QPushButton::clicked, [] {
        if (RecommendManager *manager = RecommendManager::GetInstance())
            manager->RequestRecommendations();
    });
    QObject::connect(m_globalButton, &QPushButton::clicked, [] {
        if (RecommendManager *manager = RecommendManager::GetInstance())
            manager->RequestGlobalRecommendations();
    });
    QObject::connect(m_similarButton, &QPushButton::clicked, [] {
        if (RecommendManager *manager = RecommendManager::GetInstance())
            manager->RequestSimilarUsers();
    });
    // The four term lists send right-clicks to ShowContextMenu in screen coordinates, and
    // ShowContextMenu maps the point back into each list.
    for (CListCtrlBase *list : {m_likes, m_recommendations, m_unrecommendations, m_dislikes}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(list, &QWidget::customContextMenuRequested,
                         [this, list](const QPoint &point) { ShowContextMenu(list->viewport()->mapToGlobal(point)); });
    }
    // Similar users are connected here, while the term and ranking events wait for InitView.
    if (RecommendManager *manager = RecommendManager::GetInstance())
        manager->SimilarUsersReceived.Connect(this, &CRecommendView::OnSimilarUsers);
    resize(900, 500);
}

CRecommendView::~CRecommendView()
{
    // Only a view that is still current clears the pointer, so a newer view stays current.
    if (s_current == this)
        s_current = nullptr;
}

// Connects the manager's term and ranking events and fills the like and dislike lists from its
// current terms; with no manager, both lists stay empty.
void CRecommendView::InitView()
{
    SetTitle("Things I Like");
    RecommendManager *manager = RecommendManager::GetInstance();
    if (manager) {
        manager->LikeAdded.Connect(this, &CRecommendView::OnLikeAdded);
        manager->LikeRemoved.Connect(this, &CRecommendView::OnLikeRemoved);
        manager->RecommendationsReceived.Connect(this, &CRecommendView::OnRecommendations);
        manager->GlobalRecommendationsReceived.Connect(this, &CRecommendView::OnGlobalRankings);
        manager->DislikeAdded.Connect(this, &CRecommendView::OnDislikeAdded);
        manager->DislikeRemoved.Connect(this, &CRecommendView::OnDislikeRemoved);
        for (const std::string &term : manager->GetLikes())
            InsertSorted(m_likes, term);
        for (const std::string &term : manager->GetDislikes())
            InsertSorted(m_dislikes, term);
    }
    // The users stay in the order they come; the score goes beside them.
    m_similar->SetSortColumn(-1);
    // Widening to kSameColumn + 1 columns gives the score its own last column.
    m_similar->setColumnCount(kSameColumn + 1);
    m_similar->headerItem()->setText(kSameColumn, QStringLiteral("Same"));
    m_similar->setColumnWidth(kSameColumn, 40);
    Layout();
}

void CRecommendView::Layout()
{
    const int W = width();
    const int H = height();
    // h is the height left below the 40-pixel top row, less a 5-pixel bottom margin, and b is the
    // width of each of the two term columns once the 260-pixel user list and margins are taken
    // off.
    const int h = H - 45;
    const int b = (W - 270) / 2;
    const int half = h / 2;
    // The buttons keep the widths of the original layout unless the font
    // needs more for a label; the rows then keep their 5-pixel gaps.
    const int small = std::max({50, LabelWidth(m_likeButton), LabelWidth(m_dislikeButton)});
    const int large =
        std::max({120, LabelWidth(m_similarButton), LabelWidth(m_recommendButton), LabelWidth(m_globalButton)});
    // For a 900x500 view with minimum button widths, b is 315, so Dislike sits at x 260, Like at x
    // 205, and the term line is 190 wide; the large buttons sit at x 775, 650 and 525, and the
    // user list spans x 635 to 895.
    const int dislikeX = b - 5 - small;
    const int likeX = dislikeX - 5 - small;
    m_term->setGeometry(5, 10, likeX - 15, 20);
    m_likeButton->setGeometry(likeX, 10, small, 20);
    m_dislikeButton->setGeometry(dislikeX, 10, small, 20);
    m_similarButton->setGeometry(W - 5 - large, 10, large, 20);
    m_recommendButton->setGeometry(W - 10 - 2 * large, 10, large, 20);
    m_globalButton->setGeometry(W - 15 - 3 * large, 10, large, 20);
    m_likes->setGeometry(5, 40, b - 10, half - 5);
    m_dislikes->setGeometry(5, half + 45, b - 10, half - 5);
    m_recommendations->setGeometry(b + 5, 40, b - 10, half - 5);
    m_unrecommendations->setGeometry(b + 5, half + 45, b - 10, half - 5);
    m_similar->setGeometry(2 * b + 5, 40, 260, h);
}

void CRecommendView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    Layout();
}

// Adding is refused while logged off or when the term is empty, each case showing a message box.
// Otherwise the manager adds the term, and the list changes only when it reports LikeAdded or
// DislikeAdded.
void CRecommendView::AddTerm(bool like)
{
    LoginManager *login = LoginManager::GetInstance();
    if (!login || !login->IsLoggedIn()) {
        ui::MsgOk(QStringLiteral("Can't add while logged off. Please log-in first!"), this);
        return;
    }
    std::string term = ui::Wire(m_term->text());
    if (term.empty()) {
        ui::MsgOk(like ? QStringLiteral("Please specify \"Thing I Like\" entry!")
                       : QStringLiteral("Please specify \"Thing I Dislike\" entry!"),
                  this);
        return;
    }
    if (RecommendManager *manager = RecommendManager::GetInstance()) {
        if (like)
            manager->AddLike(term);
        else
            manager->AddDislike(term);
    }
    // The line is cleared even when no manager exists.
    m_term->clear();
}

void CRecommendView::OnILike()
{
    AddTerm(true);
}

void CRecommendView::OnIDislike()
{
    AddTerm(false);
}

void CRecommendView::OnLikeAdded(std::string term)
{
    InsertSorted(m_likes, term);
}

void CRecommendView::OnLikeRemoved(std::string term)
{
    RemoveFirst(m_likes, term);
}

void CRecommendView::OnDislikeAdded(std::string term)
{
    InsertSorted(m_dislikes, term);
}

void CRecommendView::OnDislikeRemoved(std::string term)
{
    RemoveFirst(m_dislikes, term);
}

// Rebuilds the list from scores, dropping zero scores unless keepZero is set. The stable sort
// keeps equal scores in the order the Scores are iterated; for example, a=3, b=0, c=5 sorted
// descending without keepZero gives c, then a.
void CRecommendView::FillRanks(CListCtrlBase *list, const RecommendManager::Scores &scores, bool keepZero,
                               bool descending)
{
    list->clear();
    std::vector<QTreeWidgetItem *> items;
    for (const auto &entry : scores) {
        if (entry.second == 0 && !keepZero)
            continue;
        auto *item = new QTreeWidgetItem;
        item->setText(0, ui::Ui(entry.first));
        item->setText(1, QString::number(entry.second));
        item->setData(0, kRankRole, entry.second);
        items.push_back(item);
    }
    std::stable_sort(items.begin(), items.end(), [descending](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        int x = a->data(0, kRankRole).toInt();
        int y = b->data(0, kRankRole).toInt();
        return descending ? x > y : x < y;
    });
    for (QTreeWidgetItem *item : items)
        list->addTopLevelItem(item);
}

void CRecommendView::OnRecommendations(const RecommendManager::Scores &recommendations,
                                       const RecommendManager::Scores &against)
{
    // Personal results drop zero scores from both lists; recommendations are shown highest first
    // and un-recommendations lowest first.
    FillRanks(m_recommendations, recommendations, false, true);
    FillRanks(m_unrecommendations, against, false, false);
    // A notice opens only when both lists end up empty.
    if (m_recommendations->topLevelItemCount() == 0 && m_unrecommendations->topLevelItemCount() == 0)
        ShowNotice(QStringLiteral("No recommendations were returned. This is normal if you haven't entered any "
                                  "personal recommendations, or if you've only entered personal recommendations "
                                  "that aren't shared with any other Marlpine user. Please enter more personal "
                                  "recommendations."));
}

void CRecommendView::OnGlobalRankings(const RecommendManager::Scores &recommendations,
                                      const RecommendManager::Scores &against)
{
    // Global rankings keep zero-scored recommendations, unlike personal results.
    FillRanks(m_recommendations, recommendations, true, true);
    FillRanks(m_unrecommendations, against, false, false);
    if (m_recommendations->topLevelItemCount() == 0 && m_unrecommendations->topLevelItemCount() == 0)
        ShowNotice(QStringLiteral("No recommendations were returned."));
}

void CRecommendView::OnItemRecommendations(const RecommendManager::Scores &counts)
{
    RecommendManager::Scores kept;
    for (const auto &entry : counts) {
        // Only items counted more than once are shown, so counts x=1 and y=2 show just y; the
        // un-recommendation list keeps its old contents.
        if (entry.second > 1)
            kept.insert(entry);
    }
    FillRanks(m_recommendations, kept, true, true);
    if (m_recommendations->topLevelItemCount() == 0)
        ShowNotice(QStringLiteral("No recommendations were returned for the item you've selected. Sooorry!"));
}

void CRecommendView::ShowNotice(const QString &text)
{
    // One notice at a time, whatever the server sends: an empty result that
    // comes while it is open shows its text in it. A box for each would open
    // inside the last one, as many deep as the server sends replies.
    if (m_noticeOpen) {
        // Laying the box out again for its text takes a while: a burst of
        // results changes it once, when the loop next has a turn.
        const bool pending = !m_noticeText.isNull();
        // A null text means no update is queued yet; later texts in the same burst just replace
        // the queued one.
        m_noticeText = text;
        if (!pending)
            QTimer::singleShot(0, this, [this] { ShowNoticeText(); });
        return;
    }
    // While MsgOk is showing the box, further calls take the branch above; once it returns, the
    // flag is cleared and any queued text is discarded.
    m_noticeOpen = true;
    ui::MsgOk(text, this, kRecommendNotice);
    m_noticeOpen = false;
    // A timer that fires after this finds a null text and the box gone, so it changes nothing.
    m_noticeText = QString();
}

// Takes the queued text and puts it in the open box only when it differs; with no box or no text,
// nothing changes.
void CRecommendView::ShowNoticeText()
{
    const QString text = m_noticeText;
    m_noticeText = QString();
    auto *box = findChild<QMessageBox *>(kRecommendNotice, Qt::FindDirectChildrenOnly);
    if (box && !text.isNull() && box->text() != text)
        box->setText(text);
}

void CRecommendView::ClearUsers()
{
    // Drops the status tracking of the listed users together with their rows.
    m_trackedUsers.clear();
    m_similar->RemoveAllUsers();
}

void CRecommendView::AddUser(const std::string &user, const QString &same)
{
    // The user's status stays tracked while the row is listed, until the next ClearUsers.
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        m_trackedUsers.push_back(statuses->TrackUser(user));
    m_similar->AddUser(user);
    // Beside the user, wherever the list put the row: at the top while it
    // has no sort column, in its place once a heading has been clicked.
    if (QTreeWidgetItem *row = m_similar->RowItem(user))
        row->setText(kSameColumn, same);
}

void CRecommendView::OnSimilarUsers(const RecommendManager::Scores &scores)
{
    ClearUsers();
    for (const auto &entry : scores) {
        // Only users scoring above 2 are listed, so scores 2 and 3 list only the second; the
        // notice opens when no user qualifies.
        if (entry.second > 2)
            AddUser(entry.first, QString::number(entry.second));
    }
    if (m_similar->topLevelItemCount() == 0)
        ShowNotice(QStringLiteral("No similar users!"));
}

void CRecommendView::OnItemRecommendationUsers(const RecommendManager::Items &users)
{
    ClearUsers();
    // Users found for an item carry no score, so their Same column stays empty.
    for (const std::string &user : users)
        AddUser(user, QString());
}

void CRecommendView::ShowContextMenu(const QPoint &screenPoint)
{
    // Each list that contains the point sets or clears the term, and the list whose item was hit
    // is remembered to decide which menu entries are enabled.
    m_contextItem.clear();
    CListCtrlBase *hit = nullptr;
    for (CListCtrlBase *list : {m_likes, m_recommendations, m_unrecommendations, m_dislikes}) {
        QPoint local = list->viewport()->mapFromGlobal(screenPoint);
        // Containment is tested against the whole list widget, while the item lookup uses the
        // viewport coordinates computed above.
        if (!list->rect().contains(list->mapFromGlobal(screenPoint)))
            continue;
        QTreeWidgetItem *item = list->itemAt(local);
        if (item) {
            m_contextItem = Term(item);
            hit = list;
        } else {
            m_contextItem.clear();
        }
    }
    QMenu menu(QStringLiteral("Recommend List"), this);
    auto add = [&menu](const QString &text, int id, bool enabled) {
        QAction *action = menu.addAction(text);
        action->setData(id);
        action->setEnabled(enabled);
    };
    // Adding is offered from the two ranking lists, removing only from the matching own list, and
    // item recommendations whenever a term was found.
    bool ranking = hit == m_recommendations || hit == m_unrecommendations;
    add(QStringLiteral("&Add to Things I Like"), ID_ADD_LIKE, ranking);
    add(QStringLiteral("&Remove from Things I Like"), ID_REMOVE_LIKE, hit == m_likes);
    add(QStringLiteral("Add to Things I &Dislike"), ID_ADD_DISLIKE, ranking);
    add(QStringLiteral("Remove from Things I Di&slike"), ID_REMOVE_DISLIKE, hit == m_dislikes);
    add(QStringLiteral("Get Recommendations for Item"), ID_ITEM_RECOMMENDATIONS, !m_contextItem.empty());
    int id = ui::TrackMenu(&menu, screenPoint);
    // An id of 0 from TrackMenu leaves everything as it was.
    if (id != 0)
        RunCommand(id);
}

void CRecommendView::RunCommand(int id)
{
    RecommendManager *manager = RecommendManager::GetInstance();
    if (!manager)
        return;
    // The manager's list updates run after the menu command has returned.
    const std::string item = m_contextItem;
    switch (id) {
    case ID_ADD_LIKE:
        Post(new member_call<RecommendManager, const std::string &>(manager, &RecommendManager::AddLike, item));
        break;
    case ID_REMOVE_LIKE:
        Post(new member_call<RecommendManager, const std::string &>(manager, &RecommendManager::RemoveLike, item));
        break;
    case ID_ADD_DISLIKE:
        Post(new member_call<RecommendManager, const std::string &>(manager, &RecommendManager::AddDislike, item));
        break;
    case ID_REMOVE_DISLIKE:
        Post(new member_call<RecommendManager, const std::string &>(manager, &RecommendManager::RemoveDislike, item));
        break;
    case ID_ITEM_RECOMMENDATIONS:
        // Both result events are connected with this term before the requests are posted, so the
        // replies reach OnItemRecommendations and OnItemRecommendationUsers.
        manager->TermRecommendationsReceived.Connect(this, &CRecommendView::OnItemRecommendations, item);
        manager->TermUsersReceived.Connect(this, &CRecommendView::OnItemRecommendationUsers, item);
        Post(new member_call<RecommendManager, const std::string &>(
            manager, &RecommendManager::RequestTermRecommendations, item));
        Post(
            new member_call<RecommendManager, const std::string &>(manager, &RecommendManager::RequestTermUsers, item));
        break;
    default: break;
    }
}
