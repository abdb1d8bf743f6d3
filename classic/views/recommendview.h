#pragma once

// The interests window: the user's "Things I Like" and "Things I Dislike",
// the recommendations and global rankings the server returns, the
// recommendations and users of one term, and similar users. Every change
// and request goes through the recommendation manager.

#include "classic/network/userstatusmanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/uikit/formviewbase.h"

#include <QString>

#include <list>
#include <string>

class CUserListCtrl;
class QLineEdit;
class QPushButton;

class CRecommendView : public CFormViewBase {
public:
    static constexpr int kKind = 262;
    enum Command {
        ID_ADD_LIKE = 32835,
        ID_REMOVE_LIKE = 32833,
        ID_ADD_DISLIKE = 32836,
        ID_REMOVE_DISLIKE = 32837,
        ID_ITEM_RECOMMENDATIONS = 32862
    };

    CRecommendView();
    ~CRecommendView() override;

    static CRecommendView *GetCurrent();
    void InitView();
    void Layout();

    void OnILike();
    void OnIDislike();
    void OnLikeAdded(std::string term);
    void OnLikeRemoved(std::string term);
    void OnDislikeAdded(std::string term);
    void OnDislikeRemoved(std::string term);
    void OnRecommendations(const RecommendManager::Scores &recommendations, const RecommendManager::Scores &against);
    void OnGlobalRankings(const RecommendManager::Scores &recommendations, const RecommendManager::Scores &against);
    void OnItemRecommendations(const RecommendManager::Scores &counts);
    void OnItemRecommendationUsers(const RecommendManager::Items &users);
    void OnSimilarUsers(const RecommendManager::Scores &scores);

    // The menu at a screen point; the chosen command acts on the term
    // under the point.
    void ShowContextMenu(const QPoint &screenPoint);
    void RunCommand(int id);

    CListCtrlBase *Likes() const { return m_likes; }
    CListCtrlBase *Dislikes() const { return m_dislikes; }
    CListCtrlBase *Recommendations() const { return m_recommendations; }
    CListCtrlBase *Unrecommendations() const { return m_unrecommendations; }
    CUserListCtrl *SimilarUsers() const { return m_similar; }
    QLineEdit *TermEdit() const { return m_term; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void AddTerm(bool like);
    void FillRanks(CListCtrlBase *list, const RecommendManager::Scores &scores, bool keepZero, bool descending);
    void ClearUsers();
    void AddUser(const std::string &user, const QString &same);
    void ShowNotice(const QString &text);
    void ShowNoticeText();

    std::string m_contextItem;
    std::list<TrackedUserRef> m_trackedUsers;
    QPushButton *m_dislikeButton;
    CListCtrlBase *m_unrecommendations;
    CListCtrlBase *m_dislikes;
    QPushButton *m_recommendButton;
    QPushButton *m_globalButton;
    CListCtrlBase *m_recommendations;
    CListCtrlBase *m_likes;
    QLineEdit *m_term;
    QPushButton *m_likeButton;
    QPushButton *m_similarButton;
    CUserListCtrl *m_similar;
    // The notice of an empty result is open.
    bool m_noticeOpen = false;
    // The text it is to show next; null when it shows the latest.
    QString m_noticeText;
};
