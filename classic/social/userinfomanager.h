#pragma once

// The own description and picture (saved as "userinfo"), the answer to
// every other user's user-info request (peer code 15, answered with 16),
// and the requests for other users' information on behalf of a window.
// Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/request.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One user's answer to a user-info request; a null RCPtr stands for a
// request that failed. Texts are kept as the bytes that came.
class UserInfo : public object {
public:
    std::string user;
    std::string description;
    bool hasPicture = false;
    std::vector<unsigned char> picture;
    uint32_t totalUploads = UINT32_MAX;
    uint32_t queuedUploads = UINT32_MAX;
    bool slotAvailable = false;
    uint32_t uploadPermission = 0; // 0 no one, 1 everyone, 2 user list, 3 permitted list
};

// What the answer tells of the upload queue; the application's adapter of
// the queue implements it and hands it to the manager when it is made.
class UploadQueueInfo {
public:
    virtual ~UploadQueueInfo() = default;
    virtual uint32_t GetMaxUploads() = 0;
    virtual uint32_t GetQueuedUploadCount() = 0;
    virtual bool HasFreeUploadSlot(const std::string &user) = 0;
    // 0 no one, 1 the upload-permitted list, 2 the user list, 3 everyone.
    virtual int GetAcceptUploadsFrom() = 0;
};

class UserInfoManager : public Persistent, public Weakable {
public:
    static constexpr int PM_USER_INFO_REQUEST = 15;
    static constexpr int PM_USER_INFO_REPLY = 16;
    static constexpr uint32_t kRequestTimeoutMs = 60000;
    // The largest picture: an answer must fit in one peer message.
    static constexpr uint32_t kMaxPictureBytes = 0xA00000 - 0x20000 - 64;
    static constexpr const char *kPersistenceKey = "userinfo";

    enum PictureResult { PictureSet, PictureCannotOpen, PictureTooLarge, PictureReadFailed };

    // Subscribes to peer codes 15 and 16, provides InfoRequests, registers
    // "userinfo". Needs the peer message layer and the persistence manager;
    // the queue's figures, which every answer carries, outlive it.
    explicit UserInfoManager(UploadQueueInfo &queue);
    ~UserInfoManager() override;
    UserInfoManager(const UserInfoManager &) = delete;
    UserInfoManager &operator=(const UserInfoManager &) = delete;

    // (user) -> the answer, or null on failure; completes exactly once.
    Request1<std::string, RCPtr<UserInfo>> InfoRequests;

    void SetDescription(const std::string &text);
    std::string GetDescription() const { return m_description; }
    // Reads a whole image file as the own picture; a file above
    // kMaxPictureBytes is refused before it is read.
    bool SetPicture(const std::string &path);
    PictureResult GetLastPictureResult() const { return m_lastPictureResult; }
    bool HasPicture() const { return m_hasPicture; }
    const std::vector<unsigned char> &GetPicture() const { return m_picture; }

    // The answer this client gives the user, without its code.
    MemStream BuildReply(const std::string &user);
    // Reads an answer; null when it cannot be read.
    static RCPtr<UserInfo> ParseReply(const std::string &user, MemStream &body);

    void OnUserInfoRequest(std::string user, MemStream &body);
    void OnUserInfoReply(std::string user, MemStream &body);
    void SendUserInfoRequest(uint32_t id, std::string user);
    void OnRequestSent(uint32_t sendId, bool sent);
    void OnRequestTimeout(uint32_t id);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static UserInfoManager *GetInstance();

private:
    std::string m_description;
    bool m_hasPicture = false;
    std::vector<unsigned char> m_picture;
    PictureResult m_lastPictureResult = PictureSet;
    UploadQueueInfo &m_queue;
    std::map<uint32_t, uint32_t> m_requestBySend;
    uint32_t m_startingRequest = 0;
};
