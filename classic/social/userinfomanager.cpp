/*
 * Keeps the own description and picture, answers other users' info requests with them and the
 * upload queue's figures, and runs the requests this client makes. A request started in
 * InfoRequests goes out through SendUserInfoRequest. It ends with the parsed answer in
 * OnUserInfoReply, with null when OnRequestSent reports a failed send, or with null from
 * OnRequestTimeout. m_requestBySend links the peer layer's send id to the request id while a send
 * is outstanding.
 */
#include "classic/social/userinfomanager.h"

#include "classic/social/serverlink.h"

#include "classic/core/file.h"
#include "classic/core/functor.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"
#include "classic/network/peerproxy.h"

namespace {

// Set by the latest constructor; only that same object's destructor clears it.
UserInfoManager *g_theUserInfoManager = nullptr;

// The description of an answer or of the file.
bool ReadDescription(InputStream &in, std::string &text)
{
    return static_cast<bool>(in >> text);
}

// A picture: its u32 size, then the bytes; never more than the stream
// still holds, nor more than the limit.
bool ReadPicture(InputStream &in, std::vector<unsigned char> &picture)
{
    // Size is checked against the limit and the bytes left before the buffer is made, so a size
    // field larger than the stream allocates nothing. picture changes only on success.
    uint32_t size = 0;
    if (!ReadValue(in, size) || size > UserInfoManager::kMaxPictureBytes)
        return false;
    const int64_t available = in.Available();
    if (available < 0 || available < size)
        return false;
    std::vector<unsigned char> bytes(size);
    if (size && !in.Read(bytes.data(), size))
        return false;
    picture.swap(bytes);
    return true;
}

} // namespace

UserInfoManager::UserInfoManager(UploadQueueInfo &queue) : m_queue(queue)
{
    if (PeerProxy *proxy = PeerProxy::GetInstance()) {
        proxy->MessageReceived.Connect(this, &UserInfoManager::OnUserInfoRequest, PM_USER_INFO_REQUEST);
        proxy->MessageReceived.Connect(this, &UserInfoManager::OnUserInfoReply, PM_USER_INFO_REPLY);
    }
    g_theUserInfoManager = this;
    // Every request started through InfoRequests reaches SendUserInfoRequest with its id and user.
    InfoRequests.Started().Connect(this, &UserInfoManager::SendUserInfoRequest);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
}

UserInfoManager::~UserInfoManager()
{
    if (g_theUserInfoManager == this)
        g_theUserInfoManager = nullptr;
}

UserInfoManager *UserInfoManager::GetInstance()
{
    return g_theUserInfoManager;
}

void UserInfoManager::SetDescription(const std::string &text)
{
    m_description = text.substr(0, social::kMaxWireLength);
    SavePersistent(this);
}

bool UserInfoManager::SetPicture(const std::string &path)
{
    File file;
    // A file that cannot be opened or is too large leaves the current picture as it was; only a
    // failed read drops it.
    if (path.empty() || !file.Open(path, true, false)) {
        m_lastPictureResult = PictureCannotOpen;
        return false;
    }
    const uint64_t size = file.GetSize();
    if (size > kMaxPictureBytes) {
        m_lastPictureResult = PictureTooLarge;
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    if (size && !file.Read(bytes.data(), static_cast<unsigned>(size))) {
        m_hasPicture = false;
        m_picture.clear();
        m_lastPictureResult = PictureReadFailed;
        return false;
    }
    m_picture.swap(bytes);
    m_hasPicture = true;
    m_lastPictureResult = PictureSet;
    SavePersistent(this);
    return true;
}

MemStream UserInfoManager::BuildReply(const std::string &user)
{
    // Layout: description, u8 picture flag, then if set u32 size and bytes, then u32 slots, u32
    // queued, u8 free slot, u32 permission.
    MemStream body;
    body << m_description;
    WriteValue(body, static_cast<uint8_t>(m_hasPicture ? 1 : 0));
    if (m_hasPicture) {
        WriteValue(body, static_cast<uint32_t>(m_picture.size()));
        if (!m_picture.empty())
            body.Write(m_picture.data(), static_cast<unsigned>(m_picture.size()));
    }
    const uint32_t slots = m_queue.GetMaxUploads();
    const uint32_t queued = m_queue.GetQueuedUploadCount();
    const bool free = m_queue.HasFreeUploadSlot(user);
    // The queue's "accept from" order differs from the answer's.
    uint32_t permission = 0;
    // For example 1, the upload-permitted list, becomes 3 and 3, everyone, becomes 1; any value
    // outside 1 to 3 becomes 0, no one.
    switch (m_queue.GetAcceptUploadsFrom()) {
    case 1: permission = 3; break;
    case 2: permission = 2; break;
    case 3: permission = 1; break;
    default: permission = 0; break;
    }
    WriteValue(body, slots);
    WriteValue(body, queued);
    WriteValue(body, static_cast<uint8_t>(free ? 1 : 0));
    WriteValue(body, permission);
    return body;
}

RCPtr<UserInfo> UserInfoManager::ParseReply(const std::string &user, MemStream &body)
{
    RCPtr<UserInfo> info(new UserInfo);
    info->user = user;
    uint8_t hasPicture = 0;
    // Description and flag are required; a flagged picture over the limit or past the stream's end
    // makes the whole answer null.
    if (!ReadDescription(body, info->description) || !ReadValue(body, hasPicture))
        return nullptr;
    if (hasPicture) {
        if (!ReadPicture(body, info->picture))
            return nullptr;
        // An empty picture is none at all.
        info->hasPicture = !info->picture.empty();
    }
    uint8_t free = 0;
    // The queue figures are optional: an answer that stops early keeps UserInfo's defaults,
    // UINT32_MAX for the counts, no free slot, permission 0.
    if (!ReadValue(body, info->totalUploads))
        return info;
    if (!ReadValue(body, info->queuedUploads))
        return info;
    if (!ReadValue(body, free))
        return info;
    info->slotAvailable = free != 0;
    ReadValue(body, info->uploadPermission);
    return info;
}

void UserInfoManager::OnUserInfoRequest(std::string user, MemStream &)
{
    if (PeerProxy *proxy = PeerProxy::GetInstance())
        proxy->SendToUser.Start(user, PM_USER_INFO_REPLY, BuildReply(user));
}

void UserInfoManager::OnUserInfoReply(std::string user, MemStream &body)
{
    RCPtr<UserInfo> info = ParseReply(user, body);
    // An unreadable answer completes the requests matched to this user with null instead of
    // leaving them to the timeout.
    InfoRequests.CompleteMatching(user, info);
}

void UserInfoManager::SendUserInfoRequest(uint32_t id, std::string user)
{
    PeerProxy *proxy = PeerProxy::GetInstance();
    // Without the peer layer the request fails at once and no timeout is set.
    if (!proxy) {
        InfoRequests.Complete(id, nullptr);
        return;
    }
    // The send may complete before Start returns.
    m_startingRequest = id;
    // If OnRequestSent runs inside Start it finds no map entry and falls back to
    // m_startingRequest, so a send that fails at once still completes the request.
    const uint32_t sendId =
        proxy->SendToUser.Start(user, PM_USER_INFO_REQUEST, MemStream(), this, &UserInfoManager::OnRequestSent);
    m_startingRequest = 0;
    // The link is made only while the request is still open, so a request already failed inside
    // Start leaves none.
    if (InfoRequests.IsPending(id))
        m_requestBySend[sendId] = id;
    if (ThreadPump *pump = GetApplicationPump()) {
        // Every request sent gets a 60-second timeout that completes it with null.
        pump->Schedule(new member_call1<UserInfoManager, uint32_t>(this, &UserInfoManager::OnRequestTimeout, id),
                       kRequestTimeoutMs, false);
    }
}

void UserInfoManager::OnRequestSent(uint32_t sendId, bool sent)
{
    // m_startingRequest is zero outside Start, so an unknown send id then completes nothing; a
    // successful send only clears the link and the request waits for the reply or the timeout.
    uint32_t id = m_startingRequest;
    auto found = m_requestBySend.find(sendId);
    if (found != m_requestBySend.end()) {
        id = found->second;
        m_requestBySend.erase(found);
    }
    if (!sent && id)
        InfoRequests.Complete(id, nullptr);
}

void UserInfoManager::OnRequestTimeout(uint32_t id)
{
    // Dropping the link first means a send result arriving later finds nothing to complete.
    for (auto it = m_requestBySend.begin(); it != m_requestBySend.end(); ++it) {
        if (it->second == id) {
            m_requestBySend.erase(it);
            break;
        }
    }
    InfoRequests.Complete(id, nullptr);
}

bool UserInfoManager::ReadFrom(InputStream &in)
{
    if (!ReadDescription(in, m_description))
        return false;
    uint8_t hasPicture = 0;
    if (!ReadValue(in, hasPicture))
        return false;
    // Cleared before reading so a flag of 0 leaves no earlier picture; unlike ParseReply, a
    // flagged empty picture still counts as set.
    m_hasPicture = false;
    m_picture.clear();
    if (hasPicture) {
        if (!ReadPicture(in, m_picture))
            return false;
        m_hasPicture = true;
    }
    return true;
}

bool UserInfoManager::WriteTo(OutputStream &out) const
{
    if (!(out << m_description) || !WriteValue(out, static_cast<uint8_t>(m_hasPicture ? 1 : 0)))
        return false;
    if (!m_hasPicture)
        return true;
    return WriteValue(out, static_cast<uint32_t>(m_picture.size())) &&
           (m_picture.empty() || out.Write(m_picture.data(), static_cast<unsigned>(m_picture.size())));
}
