/*
 * Holds every download and upload entry, decides which may start, and answers peers' queue
 * messages. Entries join through AddEntry and leave through RemoveEntry. In between,
 * QueueEntry::SetState calls OnEntryStateChanged, OnEntryActivated and OnEntryDeactivated, which
 * keep the per-user tallies, the serving order of waiting uploads and the slot holders in step;
 * freeing a slot runs ProcessQueue. OnTransferReady matches each transfer the engine reports to an
 * entry and then attaches, queues or denies it. The settings and unfinished entries are saved
 * under "queue2", with the save delayed so that a burst of changes writes once.
 */
#include "classic/sharing/queuemanager.h"

#include "classic/core/functor.h"
#include "classic/core/paths.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/required.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerproxy.h"
#include "classic/network/userprivilegesinformer.h"
#include "classic/platform/tick.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/transfer.h"

#include <algorithm>
#include <vector>

namespace {
// Set by the constructor and cleared by the destructor only while it still points to that manager;
// GetInstance returns null outside that span.
QueueManager *g_theQueueManager = nullptr;

// One saved entry: user, file name, save folder.
struct DownloadSaveInfo {
    std::string user;
    std::string file;
    std::string saveFolder;

    bool ReadFrom(InputStream &in) { return (in >> user) && (in >> file) && (in >> saveFolder); }
    bool WriteTo(OutputStream &out) const { return (out << user) && (out << file) && (out << saveFolder); }
};

// The states the totals count.
bool IsCountedState(QueueEntryState s)
{
    // Failed, refused and finished entries count neither in the totals nor against a user's bound
    // of queued uploads.
    return s != QES_FAILED && s != QES_LOCAL_REASON && s != QES_REMOTE_REASON && s != QES_FINISHED;
}

// An upload's serving key: its group first, then its arrival.
constexpr int kGroupShift = 56;
} // namespace

QueueManager::QueueManager(Services services) : m_services(std::move(services))
{
    RequireCollaborator(bool(m_services.isInUserList), "QueueManager", "user-list test");
    RequireCollaborator(bool(m_services.sendPrivateMessage), "QueueManager", "private message sender");
    g_theQueueManager = this;
    if (FileTransferManager *engine = FileTransferManager::GetInstance())
        engine->TransferReadyEvent.Connect(this, &QueueManager::OnTransferReady);
    if (PeerProxy *proxy = PeerProxy::GetInstance()) {
        // Each handler is connected under one message code.
        proxy->MessageReceived.Connect(this, &QueueManager::OnPlaceholdUpload, PM_PLACEHOLD_UPLOAD);
        proxy->MessageReceived.Connect(this, &QueueManager::OnQueueUpload, PM_QUEUE_UPLOAD);
        proxy->MessageReceived.Connect(this, &QueueManager::OnUploadFailed, PM_UPLOAD_FAILED);
        proxy->MessageReceived.Connect(this, &QueueManager::OnUploadDenied, PM_UPLOAD_DENIED);
        proxy->MessageReceived.Connect(this, &QueueManager::OnPlaceInLineRequest, PM_UPLOAD_PLACE_IN_LINE_REQUEST);
        proxy->MessageReceived.Connect(this, &QueueManager::OnPlaceInLine, PM_UPLOAD_PLACE_IN_LINE);
    }
    if (UserStatusManager *statuses = UserStatusManager::GetInstance()) {
        statuses->UserCameOnline.Connect(this, &QueueManager::OnUserOnline);
        statuses->UserWentOffline.Connect(this, &QueueManager::OnUserOffline);
    }
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &QueueManager::OnLoggedIn, LS_JUST_LOGGED_IN);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register("queue2", this);
    // OnTimer, scheduled here at kCheckMs, removes upload placeholders whose users have stayed
    // away.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<QueueManager>(this, &QueueManager::OnTimer), kCheckMs, true);
}

QueueManager::~QueueManager()
{
    // Turned off first, so nothing reached during teardown starts transfers through ProcessQueue.
    m_processingEnabled = false;
    std::set<QueueEntry *> entries;
    // The set is swapped out and each entry's queue is cleared before delete, so entry destructors
    // neither free slots nor call RemoveEntry on a manager being torn down.
    entries.swap(m_entries);
    for (QueueEntry *entry : entries) {
        entry->SetQueue(nullptr);
        delete entry;
    }
    if (g_theQueueManager == this)
        g_theQueueManager = nullptr;
}

QueueManager *QueueManager::GetInstance()
{
    return g_theQueueManager;
}

// ---- settings

void QueueManager::SetMaxDownloads(int32_t value)
{
    // A raised limit starts waiting downloads at once; a lowered one stops nothing already
    // running.
    m_maxDownloads = value;
    ProcessQueue(TD_DOWNLOAD);
}

void QueueManager::SetMaxUploads(int32_t value)
{
    // The free-slot test runs over all users (empty name). With 2 uploads running, raising the
    // limit from 2 to 3 turns false into true and the server hears of a free slot, unless
    // ProcessQueue fills it at once.
    const bool before = HasFreeSlot(TD_UPLOAD, std::string());
    m_maxUploads = value;
    ProcessQueue(TD_UPLOAD);
    const bool after = HasFreeSlot(TD_UPLOAD, std::string());
    if (before != after)
        ReportOwnFreeSlot(after);
}

void QueueManager::SetExtraListUserUploads(int32_t value)
{
    m_extraListUserUploads = value;
    ProcessQueue(TD_UPLOAD);
}

void QueueManager::SetListUsersFirst(bool value)
{
    // Only entries added afterwards are grouped by this setting, because AddEntry picks an
    // upload's group once and keeps it.
    m_listUsersFirst = value;
    SavePersistent(this);
}

void QueueManager::SetAcceptUploadsFrom(int32_t value)
{
    m_acceptUploadsFrom = value;
    SavePersistent(this);
}

void QueueManager::AddUploadPermittedUser(const std::string &user)
{
    // Adding a user already present fires no event and saves nothing; removing an absent user
    // below behaves the same way.
    if (!m_uploadPermittedUsers.insert(user).second)
        return;
    UploadPermittedUserAddedEvent.Fire(user);
    SavePersistent(this);
}

void QueueManager::RemoveUploadPermittedUser(const std::string &user)
{
    if (m_uploadPermittedUsers.erase(user) == 0)
        return;
    UploadPermittedUserRemovedEvent.Fire(user);
    SavePersistent(this);
}

// ---- slots and order

bool QueueManager::IsPrivileged(const std::string &user)
{
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    // Without a UserStatusManager, every user counts as unprivileged, and IsOnline below counts
    // every user as offline.
    return statuses && statuses->IsPrivileged(user);
}

bool QueueManager::IsOnline(const std::string &user)
{
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    return statuses && statuses->GetUserStatus(user) != US_OFFLINE;
}

bool QueueManager::HasFreeSlot(TransferDirection direction, const std::string &user) const
{
    const bool upload = direction == TD_UPLOAD;
    const auto &active = upload ? m_activeUploadUsers : m_activeDownloadUsers;
    int64_t limit = upload ? m_maxUploads : m_maxDownloads;
    // A user who holds a slot in this direction gets no second one.
    if (!user.empty() && active.count(user) != 0)
        return false;
    int64_t count = static_cast<int64_t>(active.size());
    // List users use the extra slots first. A list user's limit grows by m_extraListUserUploads,
    // and anyone else's count leaves out the list users who fill extra slots. With 2 slots, 1
    // extra, and A (listed), B and E active, a list user sees 3 < 3 and a non-list user sees 3 - 1
    // = 2 < 2, both false. With only A and B active, both see a free slot.
    if (upload && !user.empty()) {
        if (IsInUserList(user)) {
            limit += m_extraListUserUploads;
        } else {
            int64_t listUsers = 0;
            for (const auto &pair : active)
                listUsers += IsInUserList(pair.first) ? 1 : 0;
            count -= std::min<int64_t>(m_extraListUserUploads, listUsers);
        }
    }
    return count < limit;
}

void QueueManager::AddEntry(QueueEntry *entry)
{
    // An entry already held is ignored, so a second AddEntry adds no second place and no second
    // tally.
    if (!m_entries.insert(entry).second)
        return;
    entry->SetQueue(this);
    // The index keeps one entry per direction, user and file. A newer entry with the same key
    // replaces the older one, and RemoveEntry erases the key only while it still names the entry
    // being removed.
    m_entryIndex[EntryKey(entry->GetDirection(), entry->GetUser(), entry->GetFileName())] = entry;
    m_userEntries[entry->GetUser()].insert(entry);
    Place place;
    if (entry->GetDirection() == TD_UPLOAD) {
        const std::string &user = entry->GetUser();
        // Group 0 holds list users when m_listUsersFirst is set, group 1 privileged users, and
        // group 2 everyone else.
        int group = 2;
        if (m_listUsersFirst && IsInUserList(user))
            group = 0;
        else if (IsPrivileged(user))
            group = 1;
        std::list<QueueEntry *> &list = m_uploadGroups[group];
        place.at = list.insert(list.end(), entry);
        // The key orders uploads by group first, then by arrival. An upload arriving third overall
        // into group 1 gets (1 << 56) | 3, which is ahead of every group-2 key. Downloads share
        // the arrival counter.
        place.key = (uint64_t(group) << kGroupShift) | ++m_arrivals;
    } else {
        place.at = m_downloadQueue.insert(m_downloadQueue.end(), entry);
        place.key = ++m_arrivals;
        ScheduleSave();
    }
    // The place keeps the list iterator, so RemoveEntry unlinks the entry without a search.
    m_places[entry] = place;
    // Counted under the state the entry already has, because creators may set a state before
    // adding.
    Track(entry, entry->GetState(), 1);
    EntryAddedEvent.Fire(entry);
}

void QueueManager::RemoveEntry(QueueEntry *entry)
{
    if (m_entries.erase(entry) == 0)
        return;
    // Tallied out while the entry's place still exists, because Track needs the place to drop a
    // waiting upload from the serving order.
    Track(entry, entry->GetState(), -1);
    entry->SetQueue(nullptr);
    auto indexed = m_entryIndex.find(EntryKey(entry->GetDirection(), entry->GetUser(), entry->GetFileName()));
    if (indexed != m_entryIndex.end() && indexed->second == entry)
        m_entryIndex.erase(indexed);
    auto mine = m_userEntries.find(entry->GetUser());
    if (mine != m_userEntries.end()) {
        mine->second.erase(entry);
        if (mine->second.empty())
            m_userEntries.erase(mine);
    }
    auto &active = entry->GetDirection() == TD_UPLOAD ? m_activeUploadUsers : m_activeDownloadUsers;
    auto held = active.find(entry->GetUser());
    // The slot is released only if this entry holds it; another entry of the same user may hold it
    // instead.
    if (held != active.end() && held->second == entry)
        active.erase(held);
    auto place = m_places.find(entry);
    if (place != m_places.end()) {
        // An upload's group comes back from the top bits of its key.
        if (entry->GetDirection() == TD_UPLOAD)
            m_uploadGroups[place->second.key >> kGroupShift].erase(place->second.at);
        else
            m_downloadQueue.erase(place->second.at);
        m_places.erase(place);
    }
    if (entry->GetDirection() == TD_DOWNLOAD)
        ScheduleSave();
}

void QueueManager::OnEntryStateChanged(QueueEntry *entry, QueueEntryState old, QueueEntryState state)
{
    // Entries not yet added, or already removed, change state without touching the tallies.
    if (m_entries.count(entry) == 0)
        return;
    Track(entry, old, -1);
    Track(entry, state, 1);
}

void QueueManager::Track(QueueEntry *entry, QueueEntryState state, int delta)
{
    const std::string &user = entry->GetUser();
    const bool upload = entry->GetDirection() == TD_UPLOAD;
    // Kept per direction: the number of counted entries and each user's count, with a user dropped
    // once the count reaches zero.
    if (IsCountedState(state)) {
        Tally &tally = m_counted[upload ? TD_UPLOAD : TD_DOWNLOAD];
        tally.entries += delta;
        auto counted = tally.users.emplace(user, 0).first;
        counted->second += delta;
        if (counted->second <= 0)
            tally.users.erase(counted);
    }
    // Only locally queued uploads wait for a slot, and only those that have a place.
    if (!upload || state != QES_LOCALLY_QUEUED)
        return;
    auto place = m_places.find(entry);
    if (place == m_places.end())
        return;
    std::map<uint64_t, QueueEntry *> &waiting = m_waitingUploads[user];
    // m_waitingUsers holds each user's earliest waiting key. The old earliest key is removed
    // before the change and the new one is entered after it, so ProcessUploads meets each user
    // once, in serving order. A user waiting with keys 5 and 9 is listed under 5, and moves to 9
    // when 5 leaves.
    if (!waiting.empty())
        m_waitingUsers.erase(waiting.begin()->first);
    if (delta > 0) {
        if (waiting.emplace(place->second.key, entry).second)
            ++m_waitingUploadCount;
    } else if (waiting.erase(place->second.key) != 0) {
        --m_waitingUploadCount;
    }
    if (waiting.empty())
        m_waitingUploads.erase(user);
    else
        m_waitingUsers[waiting.begin()->first] = user;
}

std::list<QueueEntry *> QueueManager::GetUploadQueue() const
{
    std::list<QueueEntry *> order;
    ForEachUpload([&order](QueueEntry *entry) { order.push_back(entry); });
    return order;
}

int32_t QueueManager::GetUploadCountOf(const std::string &user) const
{
    const auto &users = m_counted[TD_UPLOAD].users;
    auto found = users.find(user);
    return found == users.end() ? 0 : found->second;
}

QueueEntry *QueueManager::FindEntry(TransferDirection direction, const std::string &user, const std::string &file) const
{
    auto found = m_entryIndex.find(EntryKey(direction, user, file));
    return found == m_entryIndex.end() ? nullptr : found->second;
}

bool QueueManager::IsSameFileDownloading(const QueueEntry *entry) const
{
    // Only the file name taken from the remote name and the save folder are compared, so two
    // users' files of the same name going to the same folder count as one. Only active downloads
    // are looked at.
    const std::string name = NormalizePath(GetFileName(entry->GetFileName()));
    const std::string folder = NormalizePath(entry->GetSaveFolder());
    for (const auto &pair : m_activeDownloadUsers) {
        const QueueEntry *other = pair.second;
        if (other != entry && NormalizePath(GetFileName(other->GetFileName())) == name &&
            NormalizePath(other->GetSaveFolder()) == folder)
            return true;
    }
    return false;
}

void QueueManager::ProcessQueue(TransferDirection direction)
{
    // Turned off while OnTransferReady re-queues a user's downloads, and during destruction.
    if (!m_processingEnabled)
        return;
    if (direction == TD_UPLOAD) {
        ProcessUploads();
        return;
    }
    const int64_t limit = int64_t(m_maxDownloads);
    const auto &active = m_activeDownloadUsers;
    // Starting an entry may add or remove entries: walk a copy and skip the
    // ones that left meanwhile.
    const std::list<QueueEntry *> order = m_downloadQueue;
    for (QueueEntry *entry : order) {
        // The walk stops once the download slots are full. An entry whose user already downloads,
        // or whose file is already coming into the same folder, stays queued for a later pass.
        if (static_cast<int64_t>(active.size()) >= limit)
            break;
        if (m_entries.count(entry) == 0 || entry->GetState() != QES_LOCALLY_QUEUED)
            continue;
        if (!HasFreeSlot(direction, entry->GetUser()))
            continue;
        if (IsSameFileDownloading(entry))
            continue;
        RequestTransfer(entry);
    }
}

void QueueManager::ProcessUploads()
{
    // List users may fill the extra slots, so the loop runs up to both counts added together;
    // HasFreeSlot decides for each user whether a slot is free to them.
    const int64_t limit = int64_t(m_maxUploads) + m_extraListUserUploads;
    // The users in the serving order of their first waiting upload. Starting
    // one changes the waiting uploads (and may add or remove entries): the
    // walk goes on after the key it has reached, where a user whose start
    // did not take is met again with their next upload.
    uint64_t reached = 0;
    bool begun = false;
    while (static_cast<int64_t>(m_activeUploadUsers.size()) < limit) {
        auto next = begun ? m_waitingUsers.upper_bound(reached) : m_waitingUsers.begin();
        if (next == m_waitingUsers.end())
            break;
        begun = true;
        reached = next->first;
        const std::string user = next->second;
        if (!HasFreeSlot(TD_UPLOAD, user))
            continue;
        // A user is listed in m_waitingUsers only while their waiting map is non-empty, so begin()
        // is that user's earliest waiting upload.
        RequestTransfer(m_waitingUploads[user].begin()->second);
    }
}

void QueueManager::RequestTransfer(QueueEntry *entry)
{
    if (m_starter) {
        // A set starter takes the place of the transfer engine; with neither, nothing is
        // requested.
        m_starter(entry);
        return;
    }
    if (FileTransferManager *engine = FileTransferManager::GetInstance())
        engine->CreateTransfer(entry->GetDirection(), entry->GetUser(), entry->GetFileName(), entry->GetSaveFolder());
}

void QueueManager::OnTransferReady(Transfer *transfer)
{
    const TransferDirection direction = transfer->GetDirection();
    const std::string &user = transfer->GetUser();
    // An upload is looked up by the transfer's local path, a download by its remote path.
    const std::string name = direction == TD_UPLOAD ? transfer->GetLocalPath() : transfer->GetRemotePath();
    QueueEntry *entry = FindEntry(direction, user, name);
    // A transfer with no entry gets one, except that an upload the peer asked for past
    // kMaxUploadsPerUser is denied with kTooManyQueued.
    if (!entry) {
        // A peer's request for an upload it has not queued adds one too.
        if (direction == TD_UPLOAD && !transfer->IsInitiatedLocally() && GetUploadCountOf(user) >= kMaxUploadsPerUser) {
            transfer->Deny(kTooManyQueued);
            return;
        }
        std::string folder = transfer->GetRelativePath();
        // For pushed files, mode 3 accepts any user, 2 only list users and 1 only users added by
        // AddUploadPermittedUser; any other value accepts no one.
        if (direction == TD_DOWNLOAD && !transfer->IsInitiatedLocally()) {
            // A file pushed to us without our asking.
            bool accepted = m_acceptUploadsFrom == 3 || (m_acceptUploadsFrom == 2 && IsInUserList(user)) ||
                            (m_acceptUploadsFrom == 1 && IsUploadPermitted(user));
            if (!accepted) {
                transfer->Deny("Cancelled");
                return;
            }
            folder = "upload\\" + user + "\\" + transfer->GetRelativePath();
            transfer->SetRelativePath(folder);
        }
        entry = new QueueEntry(direction, user, name);
        if (direction == TD_DOWNLOAD)
            entry->SetSaveFolder(folder);
        AddEntry(entry);
    }
    // A download we asked for whose user is offline waits for the user without taking the
    // transfer. IsOnline is false when there is no UserStatusManager, hence the extra check.
    if (direction == TD_DOWNLOAD && transfer->IsInitiatedLocally() && !IsOnline(user) &&
        UserStatusManager::GetInstance()) {
        entry->SetState(QES_AWAITING_USER);
        return;
    }
    // Attaching maps the transfer's state at once, which may already activate the entry.
    entry->SetTransfer(transfer);
    if (direction == TD_DOWNLOAD && !transfer->IsInitiatedLocally()) {
        // The uploader starts a queued download now: the newest transfer
        // from a user wins over the others from that user.
        std::vector<QueueEntry *> others;
        for (QueueEntry *other : m_downloadQueue)
            if (other != entry && other->GetUser() == user && other->IsActive())
                others.push_back(other);
        // Processing stays off so the slots freed by these aborts are not given to other queued
        // downloads while the newest transfer is being settled. Each re-queued file is asked for
        // again with PM_QUEUE_UPLOAD.
        m_processingEnabled = false;
        for (QueueEntry *other : others) {
            other->Abort();
            other->SetTransfer(nullptr);
            other->SetState(QES_REMOTELY_QUEUED);
            SendFileMessage(user, PM_QUEUE_UPLOAD, other->GetFileName());
        }
        m_processingEnabled = true;
    }
    // A second download of a file already coming into the same folder is turned back and waits
    // locally.
    if (direction == TD_DOWNLOAD && IsSameFileDownloading(entry)) {
        transfer->Deny("Queued");
        entry->SetTransfer(nullptr);
        entry->SetState(QES_LOCALLY_QUEUED);
        return;
    }
    // With no free slot, the transfer is denied as queued. A download we asked for then keeps a
    // place with the uploader: a placeholder is sent if no download from that user is running;
    // otherwise the file is queued with the user and the entry waits remotely.
    if (!HasFreeSlot(direction, user)) {
        const bool downloadActive = m_activeDownloadUsers.count(user) != 0;
        transfer->Deny("Queued");
        if (direction == TD_DOWNLOAD && transfer->IsInitiatedLocally()) {
            if (!downloadActive) {
                SendFileMessage(user, PM_PLACEHOLD_UPLOAD, transfer->GetRemotePath());
            } else {
                SendFileMessage(user, PM_QUEUE_UPLOAD, transfer->GetRemotePath());
                entry->SetTransfer(nullptr);
                entry->SetState(QES_REMOTELY_QUEUED);
            }
        }
        return;
    }
    if (transfer->IsDenied())
        return;
    // Once accepted, a pushed download is written to the entry's folder, and a download we asked
    // for still sends a placeholder to the uploader.
    if (direction == TD_DOWNLOAD && !transfer->IsInitiatedLocally())
        transfer->SetRelativePath(entry->GetSaveFolder());
    else if (direction == TD_DOWNLOAD)
        SendFileMessage(user, PM_PLACEHOLD_UPLOAD, transfer->GetRemotePath());
}

void QueueManager::OnEntryActivated(QueueEntry *entry)
{
    // Comparing before and after over all users tells the server only when the last free upload
    // slot is taken or the first one is freed.
    if (entry->GetDirection() == TD_UPLOAD) {
        const bool before = HasFreeSlot(TD_UPLOAD, std::string());
        m_activeUploadUsers[entry->GetUser()] = entry;
        const bool after = HasFreeSlot(TD_UPLOAD, std::string());
        if (before != after)
            ReportOwnFreeSlot(after);
        UpdatePlacesInLine();
    } else {
        m_activeDownloadUsers[entry->GetUser()] = entry;
    }
}

void QueueManager::OnEntryDeactivated(QueueEntry *entry)
{
    if (entry->GetDirection() == TD_UPLOAD) {
        const bool before = HasFreeSlot(TD_UPLOAD, std::string());
        auto held = m_activeUploadUsers.find(entry->GetUser());
        if (held != m_activeUploadUsers.end() && held->second == entry)
            m_activeUploadUsers.erase(held);
        const bool after = HasFreeSlot(TD_UPLOAD, std::string());
        if (before != after)
            ReportOwnFreeSlot(after);
        UpdatePlacesInLine();
    } else {
        auto held = m_activeDownloadUsers.find(entry->GetUser());
        if (held != m_activeDownloadUsers.end() && held->second == entry)
            m_activeDownloadUsers.erase(held);
    }
    // A freed slot starts the next waiting entry in that direction, unless processing is off.
    ProcessQueue(entry->GetDirection());
}

void QueueManager::OnLoggedIn(LoginState)
{
    // The server forgets what it knew of us between sessions.
    ReportOwnFreeSlot(HasFreeSlot(TD_UPLOAD, std::string()));
}

void QueueManager::ReportOwnFreeSlot(bool free)
{
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    LoginManager *login = LoginManager::GetInstance();
    // The server is told 0 queued downloads for a free slot and 1 otherwise, under our own user
    // name; without either manager nothing is sent.
    if (statuses && login)
        statuses->SetQueuedDownloads(login->GetUserName(), free ? 0 : 1);
}

// ---- places in line

void QueueManager::UpdatePlacesInLine()
{
    const uint32_t now = plat::TickCount();
    // Throttled: the first call schedules itself after kPlaceUpdateMs and returns, calls before
    // that much time has passed do nothing, and the first call after it renumbers. The unsigned
    // subtraction stays right when the tick counter wraps around.
    if (!m_placeUpdatePending) {
        m_placeUpdatePending = true;
        m_placeUpdateTick = now;
        if (ThreadPump *pump = GetApplicationPump())
            pump->Schedule(new member_call0<QueueManager>(this, &QueueManager::UpdatePlacesInLine), kPlaceUpdateMs,
                           false);
        return;
    }
    if (static_cast<uint32_t>(now - m_placeUpdateTick) < kPlaceUpdateMs)
        return;
    m_placeUpdatePending = false;
    m_placeUpdateTick = 0;
    // Places count from 1 over locally queued uploads of online users. With A (online), B
    // (offline) and C (online) waiting, A gets 1, C gets 2, and B keeps whatever place it had.
    int32_t place = 1;
    ForEachUpload([this, &place](QueueEntry *entry) {
        if (entry->GetState() == QES_LOCALLY_QUEUED && IsOnline(entry->GetUser()))
            SetUploadPlaceInLine(entry, place++);
    });
}

void QueueManager::SetUploadPlaceInLine(QueueEntry *entry, int32_t place)
{
    // An unchanged place fires nothing, so listeners hear only moves.
    if (entry->GetPlaceInLine() == place)
        return;
    entry->SetPlaceInLine(place);
    UploadPlaceChangedEvent.Fire(entry, place);
}

// ---- peers and users

void QueueManager::MessageDownloadingUsers(const std::string &text)
{
    std::set<std::string> users;
    // A set, so each user with an upload neither awaiting them nor finished gets the text once.
    for (const QueueEntry *entry : m_entries) {
        if (entry->GetDirection() == TD_UPLOAD && entry->GetState() != QES_AWAITING_USER &&
            entry->GetState() != QES_FINISHED)
            users.insert(entry->GetUser());
    }
    if (!m_services.sendPrivateMessage)
        return;
    for (const std::string &user : users)
        m_services.sendPrivateMessage(user, text);
}

void QueueManager::SendFileMessage(const std::string &user, int code, const std::string &file,
                                   const std::string *reason)
{
    // The body is the file name, followed by the reason when one is given.
    MemStream body;
    body << file;
    if (reason)
        body << *reason;
    // Observers hear every outgoing message, whether or not a PeerProxy exists to send it.
    PeerMessageSent.Fire(user, code, body);
    if (PeerProxy *proxy = PeerProxy::GetInstance())
        proxy->SendToUser.Start(user, code, body);
}

void QueueManager::OnUserOnline(std::string user)
{
    // Entries are collected first, because SetState can add, delete or move the user's entries.
    std::vector<QueueEntry *> uploads;
    bool downloadsWait = false;
    auto mine = m_userEntries.find(user);
    const std::set<QueueEntry *> none;
    for (QueueEntry *entry : mine == m_userEntries.end() ? none : mine->second) {
        const QueueEntryState s = entry->GetState();
        if (entry->GetDirection() == TD_UPLOAD && (s == QES_AWAITING_USER || s == QES_FAILED))
            uploads.push_back(entry);
        if (entry->GetDirection() == TD_DOWNLOAD &&
            (s == QES_REMOTELY_QUEUED || s == QES_AWAITING_USER || s == QES_FAILED))
            downloadsWait = true;
    }
    // A handler reached through SetState may destroy the manager. Each entry is checked again
    // because an earlier entry's handlers may have deleted it.
    WeakRef self(this);
    for (QueueEntry *entry : uploads) {
        if (!self.IsAlive())
            return;
        if (m_entries.count(entry) != 0)
            entry->SetState(QES_LOCALLY_QUEUED);
    }
    // These waited for their user, not for a slot, and nothing else starts
    // them while slots stay free: after a restart the downloader's queue
    // request usually comes before the user's status and finds the entry
    // still awaiting the user, so the upload would wait for the
    // downloader's next request, ten minutes later.
    if (!uploads.empty())
        ProcessQueue(TD_UPLOAD);
    if (!self.IsAlive())
        return;
    // One privileges notice per user: its success asks again for all of the
    // user's waiting downloads at once.
    if (!downloadsWait || m_informing.count(user) != 0)
        return;
    UserPrivilegesInformer *informer = UserPrivilegesInformer::GetInstance();
    if (!informer)
        return;
    InformUserOfPrivilegesProcess *process = informer->CreateProcess(user);
    // Marked and connected before Start, so a notice that ends at once is still heard and clears
    // the mark.
    m_informing.insert(user);
    process->Finished.Connect(this, &QueueManager::OnPrivilegesInformed);
    process->Start();
}

void QueueManager::OnPrivilegesInformed(InformUserOfPrivilegesProcess *process, bool success)
{
    const std::string user = process->GetUserName();
    // Cleared even on failure, so the user's next online event may try again.
    m_informing.erase(user);
    if (!success)
        return;
    // Collected first because RequestTransfer may change the queue; each entry is checked again
    // before it is requested.
    std::vector<QueueEntry *> again;
    for (QueueEntry *entry : m_downloadQueue) {
        const QueueEntryState s = entry->GetState();
        if (entry->GetUser() != user)
            continue;
        // Only this user's downloads get their retries back: a notice for
        // one user says nothing of the others.
        entry->ResetRetryCount();
        if (s == QES_REMOTELY_QUEUED || s == QES_AWAITING_USER || s == QES_FAILED)
            again.push_back(entry);
    }
    for (QueueEntry *entry : again)
        if (m_entries.count(entry) != 0)
            RequestTransfer(entry);
}

void QueueManager::OnUserOffline(std::string user)
{
    // Copied because SetState can change the user's set while it is walked.
    std::vector<QueueEntry *> matching;
    auto mine = m_userEntries.find(user);
    if (mine != m_userEntries.end())
        matching.assign(mine->second.begin(), mine->second.end());
    for (QueueEntry *entry : matching) {
        if (m_entries.count(entry) == 0)
            continue;
        const QueueEntryState s = entry->GetState();
        if (s != QES_LOCALLY_QUEUED && s != QES_REMOTELY_QUEUED)
            continue;
        // A waiting upload becomes a placeholder, which leaves the serving order and can later be
        // removed by OnTimer. A queued download waits for its user again. Active and ended entries
        // are left alone.
        entry->SetState(entry->GetDirection() == TD_UPLOAD ? QES_REMOTELY_QUEUED : QES_AWAITING_USER);
    }
}

void QueueManager::OnTimer()
{
    const uint32_t now = plat::TickCount();
    ThreadPump *pump = GetApplicationPump();
    // Placeholders whose users have been offline longer than kPlaceholderLifetimeMs since their
    // last state change are deleted. The deletion is posted rather than done here because it
    // removes entries from the lists being walked.
    ForEachUpload([now, pump](QueueEntry *entry) {
        if (entry->GetState() == QES_REMOTELY_QUEUED && !IsOnline(entry->GetUser()) &&
            static_cast<uint32_t>(now - entry->GetLastStateChange()) > kPlaceholderLifetimeMs && pump)
            pump->Post(new delete_call<QueueEntry>(entry));
    });
}

// ---- saving

void QueueManager::ScheduleSave()
{
    // Coalesced: changes within kSaveDelayMs of the first one are written by a single save.
    if (m_savePending)
        return;
    m_savePending = true;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<QueueManager>(this, &QueueManager::SaveNow), kSaveDelayMs, false);
}

void QueueManager::SaveNow()
{
    // Cleared before saving, so a change made from here on schedules a fresh save.
    m_savePending = false;
    SavePersistent(this);
}

bool QueueManager::WriteTo(OutputStream &out) const
{
    // Finished entries are left out, and uploads are written with an empty folder.
    auto writeList = [&out](const auto &queue, bool withFolder) {
        std::list<DownloadSaveInfo> records;
        for (const QueueEntry *entry : queue)
            if (entry->GetState() != QES_FINISHED)
                records.push_back(
                    {entry->GetUser(), entry->GetFileName(), withFolder ? entry->GetSaveFolder() : std::string()});
        return out.WriteList(records);
    };
    // The layout, in order: download limit, upload limit, downloads, the list-users-first byte,
    // extra list-user uploads, uploads, permitted users and accept mode. Writing stops at the
    // first failure.
    return WriteValue(out, static_cast<uint32_t>(m_maxDownloads)) &&
           WriteValue(out, static_cast<uint32_t>(m_maxUploads)) && writeList(m_downloadQueue, true) &&
           WriteValue(out, static_cast<uint8_t>(m_listUsersFirst ? 1 : 0)) &&
           WriteValue(out, static_cast<uint32_t>(m_extraListUserUploads)) && writeList(GetUploadQueue(), false) &&
           (out << m_uploadPermittedUsers) && WriteValue(out, static_cast<uint32_t>(m_acceptUploadsFrom));
}

bool QueueManager::ReadEntries(InputStream &in, TransferDirection direction)
{
    uint32_t count = 0;
    // Only a missing count returns false. An over-long count or a broken record drops the whole
    // list but returns true, and no entry is made from a list that broke partway.
    if (!ReadValue(in, count))
        return false;
    if (count > kMaxStreamLength)
        return true; // the list is lost; the read goes on from here
    std::vector<DownloadSaveInfo> records;
    for (uint32_t i = 0; i < count; ++i) {
        DownloadSaveInfo record;
        if (!record.ReadFrom(in))
            return true;
        records.push_back(record);
    }
    for (const DownloadSaveInfo &record : records) {
        // A record repeated in a damaged file, or one already queued, would
        // be a second entry of the same transfer, which the index (one entry
        // per user and file) cannot find.
        if (FindEntry(direction, record.user, record.file))
            continue;
        QueueEntry *entry = new QueueEntry(direction, record.user, record.file);
        if (direction == TD_DOWNLOAD)
            entry->SetSaveFolder(record.saveFolder);
        // Restored entries wait for their users. On OnUserOnline, an upload becomes locally
        // queued, and a download is requested again after the privileges notice succeeds.
        entry->SetState(QES_AWAITING_USER);
        AddEntry(entry);
    }
    return true;
}

bool QueueManager::ReadFrom(InputStream &in)
{
    // Fields are read in WriteTo's order and applied as they are read, so a stream that ends early
    // keeps the values before the break.
    uint32_t value = 0;
    if (!ReadValue(in, value))
        return false;
    m_maxDownloads = static_cast<int32_t>(value);
    if (!ReadValue(in, value))
        return false;
    m_maxUploads = static_cast<int32_t>(value);
    ReadEntries(in, TD_DOWNLOAD);
    uint8_t listFirst = 0;
    if (!ReadValue(in, listFirst))
        return false;
    m_listUsersFirst = listFirst != 0;
    if (!ReadValue(in, value))
        return false;
    m_extraListUserUploads = static_cast<int32_t>(value);
    ReadEntries(in, TD_UPLOAD);
    if (!(in >> m_uploadPermittedUsers))
        return false;
    // Limits below 1 become 1: a saved 0, or 0xFFFFFFFF read as -1, gives 1.
    m_maxDownloads = std::max(m_maxDownloads, 1);
    m_maxUploads = std::max(m_maxUploads, 1);
    if (!ReadValue(in, value))
        return false;
    m_acceptUploadsFrom = static_cast<int32_t>(value);
    return true;
}

// ---- queue messages

bool QueueManager::MayUpload(const std::string &user, const std::string &file, std::string &reason)
{
    // Without the transfer engine, every upload is refused as not shared; otherwise the engine
    // decides and fills in the reason.
    FileTransferManager *engine = FileTransferManager::GetInstance();
    if (!engine) {
        reason = "File not shared.";
        return false;
    }
    return engine->CheckRequest(TD_UPLOAD, user, file, &reason);
}

void QueueManager::OnPlaceholdUpload(std::string user, MemStream &body)
{
    std::string file, reason;
    // A placeholder is made silently or not at all: a malformed body, an existing entry, a full
    // bound or a refused file gets no answer.
    if (!(body >> file) || FindEntry(TD_UPLOAD, user, file) || GetUploadCountOf(user) >= kMaxUploadsPerUser ||
        !MayUpload(user, file, reason))
        return;
    QueueEntry *entry = new QueueEntry(TD_UPLOAD, user, file);
    // Remotely queued, the entry counts toward the user's bound but waits for no slot until a
    // queue request makes it locally queued.
    entry->SetState(QES_REMOTELY_QUEUED);
    AddEntry(entry);
}

void QueueManager::OnQueueUpload(std::string user, MemStream &body)
{
    std::string file, reason;
    if (!(body >> file))
        return;
    QueueEntry *entry = FindEntry(TD_UPLOAD, user, file);
    // Past the user's bound, nothing more is taken on; what is queued
    // already may still be asked for.
    const bool adds = !entry || entry->GetState() == QES_FAILED || entry->GetState() == QES_FINISHED;
    // Failed and finished entries are not counted, so reviving one counts as an addition. A user
    // at kMaxUploadsPerUser counted uploads may still ask for a placeholder or a queued file, but
    // cannot renew a failed one.
    if (adds && GetUploadCountOf(user) >= kMaxUploadsPerUser) {
        reason = kTooManyQueued;
        SendFileMessage(user, PM_UPLOAD_DENIED, file, &reason);
        return;
    }
    if (!MayUpload(user, file, reason)) {
        SendFileMessage(user, PM_UPLOAD_DENIED, file, &reason);
        return;
    }
    if (!entry) {
        entry = new QueueEntry(TD_UPLOAD, user, file);
        // Added before the state is set, because OnEntryStateChanged ignores entries not yet held
        // and Track needs the place that AddEntry makes.
        AddEntry(entry);
        entry->SetState(QES_LOCALLY_QUEUED);
    } else if (entry->GetState() == QES_REMOTELY_QUEUED || entry->GetState() == QES_FAILED ||
               entry->GetState() == QES_FINISHED) {
        entry->SetState(QES_LOCALLY_QUEUED);
    }
    // Runs for every accepted request, so a request for a file already queued also gives a free
    // slot a chance.
    ProcessQueue(TD_UPLOAD);
}

void QueueManager::OnPlaceInLine(std::string user, MemStream &body)
{
    std::string file;
    uint32_t place = 0;
    if (!(body >> file) || !ReadValue(body, place))
        return;
    QueueEntry *entry = FindEntry(TD_DOWNLOAD, user, file);
    if (!entry)
        return;
    // The place is taken as sent, whatever the entry's state.
    entry->SetPlaceInLine(static_cast<int32_t>(place));
    DownloadPlaceChangedEvent.Fire(entry, static_cast<int>(place));
}

void QueueManager::OnUploadFailed(std::string user, MemStream &body)
{
    std::string file;
    if (!(body >> file))
        return;
    QueueEntry *entry = FindEntry(TD_DOWNLOAD, user, file);
    // The peer can fail only a download waiting remotely; SetState may then retry it within the
    // queue's retry limit.
    if (entry && entry->GetState() == QES_REMOTELY_QUEUED)
        entry->SetState(QES_FAILED);
}

void QueueManager::OnUploadDenied(std::string user, MemStream &body)
{
    std::string file, reason;
    if (!(body >> file) || !(body >> reason))
        return;
    QueueEntry *entry = FindEntry(TD_DOWNLOAD, user, file);
    if (entry && entry->GetState() == QES_REMOTELY_QUEUED) {
        // A stated reason ends in QES_REMOTE_REASON, which SetState never retries.
        entry->SetReason(reason);
        entry->SetState(QES_REMOTE_REASON);
    }
}

void QueueManager::OnPlaceInLineRequest(std::string user, MemStream &body)
{
    std::string file;
    if (!(body >> file))
        return;
    QueueEntry *entry = FindEntry(TD_UPLOAD, user, file);
    // Answered only for a locally queued upload with an assigned place, where -1 means none yet;
    // any other request gets no answer.
    if (!entry || entry->GetState() != QES_LOCALLY_QUEUED || entry->GetPlaceInLine() == -1)
        return;
    // Built here rather than through SendFileMessage because the body carries a number, not a
    // reason text.
    MemStream answer;
    answer << file;
    WriteValue(answer, static_cast<uint32_t>(entry->GetPlaceInLine()));
    PeerMessageSent.Fire(user, PM_UPLOAD_PLACE_IN_LINE, answer);
    if (PeerProxy *proxy = PeerProxy::GetInstance())
        proxy->SendToUser.Start(user, PM_UPLOAD_PLACE_IN_LINE, answer);
}

void QueueManager::RequestPlaceInLine(QueueEntry *entry)
{
    // Only downloads ask; for an upload entry nothing is sent.
    if (entry->GetDirection() == TD_DOWNLOAD)
        SendFileMessage(entry->GetUser(), PM_UPLOAD_PLACE_IN_LINE_REQUEST, entry->GetFileName());
}
