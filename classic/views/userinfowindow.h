#pragma once

// A window with what another user publishes about himself: description,
// picture on request, the state of his uploads, and his likes and
// dislikes (one of which can be copied into the own likes). Every use
// opens another window; answers that arrive after it closed reach no one.

#include "classic/core/referencecounted.h"
#include "classic/core/weakref.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/userinfomanager.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CUserInfoDialog : public QDialog, public Weakable {
public:
    static constexpr int ID_ADD_TO_LIKES = 32863;
    // Pictures larger than this on either side are not decoded.
    static constexpr int kMaxPictureSide = 4096;

    // Shows itself as a window of the parent, and deletes itself on close.
    CUserInfoDialog(const std::string &user, QWidget *parent = nullptr);
    ~CUserInfoDialog() override;

    void OnUserInfo(uint32_t id, RCPtr<UserInfo> info);
    void OnUserInterests(const RecommendManager::Items &likes, const RecommendManager::Items &dislikes);
    void OnSeePicture();
    // A right click at a screen point: the likes list's menu for its row.
    void OnContextMenu(const QPoint &screenPoint);
    void OnAddToLikes();

    // The queue text of an info.
    static QString QueueInfoText(const UserInfo &info);

    std::string GetUser() const { return m_user; }
    uint32_t GetRequestId() const { return m_requestId; }

private:
    void OnInitDialog();

    std::string m_user;
    uint32_t m_requestId = 0;
    bool m_pictureAvailable = false;
    RCPtr<UserInfo> m_info;
    std::string m_chosenLike;
    QTreeWidget *m_dislikes;
    QTreeWidget *m_likes;
    QPlainTextEdit *m_queueInfo;
    QPushButton *m_pictureButton;
    QPlainTextEdit *m_description;
};
