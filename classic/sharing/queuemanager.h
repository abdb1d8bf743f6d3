#pragma once

// The download and upload queue: owns every queue entry, decides when a
// download or an upload may start (one slot per active entry, one active
// transfer per user and direction), keeps the serving order of waiting
// uploads (users in the user list first, then privileged users, then the
// rest, each in order of arrival), numbers their places in line, follows the
// entries' users coming and going, and keeps its settings and unfinished
// entries under "queue2".

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/network/loginmanager.h"
#include "classic/sharing/queueentry.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

class InformUserOfPrivilegesProcess;
class Transfer;

class QueueManager : public Persistent, public Weakable {
public:
    static constexpr int PM_PLACEHOLD_UPLOAD = 42;
    static constexpr int PM_QUEUE_UPLOAD = 43;
    static constexpr int PM_UPLOAD_PLACE_IN_LINE = 44;
    static constexpr int PM_UPLOAD_FAILED = 46;
    static constexpr int PM_UPLOAD_DENIED = 50;
    static constexpr int PM_UPLOAD_PLACE_IN_LINE_REQUEST = 51;
    static constexpr uint32_t kCheckMs = 60000;
    static constexpr uint32_t kPlaceUpdateMs = 3000;
    static constexpr uint32_t kSaveDelayMs = 60000;
    static constexpr uint32_t kPlaceholderLifetimeMs = 300000;
    // The uploads one user may have waiting or running here at once. A
    // person queues a folder or an album collection at a time, a few
    // hundred files, which stay whole; a peer asking for every file we
    // share would make a queue and a saved queue file of any size. A queue
    // request past it is refused as the share rules refuse one, with this
    // reason; a place-hold request is dropped.
    static constexpr int32_t kMaxUploadsPerUser = 1000;
    static constexpr const char *kTooManyQueued = "Too many files queued";

    using EntryKey = std::tuple<int32_t, std::string, std::string>;
    // Starts a transfer for an entry; by default the transfer engine's
    // CreateTransfer (direction, user, file name, save folder).
    using TransferStarter = std::function<void(QueueEntry *)>;
    // How a private message goes to a user (the messaging manager's send;
    // the sharing layer does not reach the messaging layer by itself).
    using PrivateMessageSender = std::function<bool(const std::string &, const std::string &)>;

    // What the queue needs of the social side; every member is required.
    struct Services {
        // Whether a user is in the local user list.
        std::function<bool(const std::string &)> isInUserList;
        PrivateMessageSender sendPrivateMessage;
    };

    // Listens to the users' comings and goings, registers under "queue2"
    // and starts the 60000 ms check; becomes the instance.
    explicit QueueManager(Services services);
    // Deletes the entries still queued.
    ~QueueManager() override;
    QueueManager(const QueueManager &) = delete;
    QueueManager &operator=(const QueueManager &) = delete;

    static QueueManager *GetInstance();

    void SetTransferStarter(TransferStarter starter) { m_starter = std::move(starter); }
    // Sends the text once to every user (in name order) who has an upload
    // entry that is neither awaiting the user nor finished.
    void MessageDownloadingUsers(const std::string &text);

    // ---- settings
    int32_t GetMaxDownloads() const { return m_maxDownloads; }
    void SetMaxDownloads(int32_t value);
    int32_t GetMaxUploads() const { return m_maxUploads; }
    void SetMaxUploads(int32_t value);
    int32_t GetExtraListUserUploads() const { return m_extraListUserUploads; }
    void SetExtraListUserUploads(int32_t value);
    bool GetListUsersFirst() const { return m_listUsersFirst; }
    void SetListUsersFirst(bool value);
    int32_t GetAcceptUploadsFrom() const { return m_acceptUploadsFrom; }
    void SetAcceptUploadsFrom(int32_t value);
    void AddUploadPermittedUser(const std::string &user);
    void RemoveUploadPermittedUser(const std::string &user);
    const std::set<std::string> &GetUploadPermittedUsers() const { return m_uploadPermittedUsers; }
    bool IsUploadPermitted(const std::string &user) const { return m_uploadPermittedUsers.count(user) != 0; }
    int32_t GetMaxRetries() const { return m_maxRetries; }
    void SetProcessingEnabled(bool enabled) { m_processingEnabled = enabled; }

    // ---- the queue
    // An empty user asks for the general state: active uploads < maximum.
    bool HasFreeSlot(TransferDirection direction, const std::string &user) const;
    // Takes the entry over.
    void AddEntry(QueueEntry *entry);
    // Only the entry's destructor calls this.
    void RemoveEntry(QueueEntry *entry);
    void ProcessQueue(TransferDirection direction);
    // Another active download writes a file of the same base name into the
    // same save folder (case-insensitive).
    bool IsSameFileDownloading(const QueueEntry *entry) const;
    QueueEntry *FindEntry(TransferDirection direction, const std::string &user, const std::string &file) const;
    void GetQueueEntries(std::set<QueueEntry *> &out) const { out = m_entries; }
    // The uploads in serving order.
    std::list<QueueEntry *> GetUploadQueue() const;
    const std::list<QueueEntry *> &GetDownloadQueue() const { return m_downloadQueue; }
    // The counts are kept as entries come, change state and go: asking costs
    // nothing, however long the queue.
    int32_t GetQueuedUploadCount() const { return m_waitingUploadCount; }
    int32_t GetDownloadCount() const { return m_counted[TD_DOWNLOAD].entries; }
    int32_t GetDownloadUserCount() const { return static_cast<int32_t>(m_counted[TD_DOWNLOAD].users.size()); }
    int32_t GetUploadCount() const { return m_counted[TD_UPLOAD].entries; }
    int32_t GetUploadUserCount() const { return static_cast<int32_t>(m_counted[TD_UPLOAD].users.size()); }
    // The user's uploads that the totals count (waiting or running).
    int32_t GetUploadCountOf(const std::string &user) const;
    void ScheduleSave();
    bool IsSavePending() const { return m_savePending; }
    void SaveNow();

    // ---- the entries' callbacks
    void OnEntryActivated(QueueEntry *entry);
    void OnEntryDeactivated(QueueEntry *entry);
    // An entry of the queue changes state (before its own event fires).
    void OnEntryStateChanged(QueueEntry *entry, QueueEntryState old, QueueEntryState state);
    void RequestTransfer(QueueEntry *entry);
    // Sends {string file} (and the reason when given) to the user.
    void SendFileMessage(const std::string &user, int code, const std::string &file,
                         const std::string *reason = nullptr);
    // Debounced renumbering of the waiting uploads (at most every 3000 ms).
    void UpdatePlacesInLine();

    // ---- handlers
    // Every new transfer of the engine, before it is requested or answered:
    // attached to its entry, or denied with "Queued" or "Cancelled".
    void OnTransferReady(Transfer *transfer);
    void OnUserOnline(std::string user);
    void OnUserOffline(std::string user);
    void OnPrivilegesInformed(InformUserOfPrivilegesProcess *process, bool success);
    void OnTimer();
    // A login has just succeeded: reports the own free-slot state.
    void OnLoggedIn(LoginState state);
    // Peer messages 42, 43, 44, 46, 50 and 51 (user, body).
    void OnPlaceholdUpload(std::string user, MemStream &body);
    void OnQueueUpload(std::string user, MemStream &body);
    void OnPlaceInLine(std::string user, MemStream &body);
    void OnUploadFailed(std::string user, MemStream &body);
    void OnUploadDenied(std::string user, MemStream &body);
    void OnPlaceInLineRequest(std::string user, MemStream &body);
    // Asks the uploader of a download for its place in line.
    void RequestPlaceInLine(QueueEntry *entry);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    event1<QueueEntry *> EntryAddedEvent;
    event2<QueueEntry *, int> DownloadPlaceChangedEvent;
    event2<QueueEntry *, int> UploadPlaceChangedEvent;
    event1<std::string> UploadPermittedUserAddedEvent;
    event1<std::string> UploadPermittedUserRemovedEvent;
    // Every queue message, (user, code, body), as it goes to the peer layer.
    event3<std::string, int, MemStream> PeerMessageSent;

private:
    bool IsInUserList(const std::string &user) const
    {
        return m_services.isInUserList && m_services.isInUserList(user);
    }
    static bool IsPrivileged(const std::string &user);
    static bool IsOnline(const std::string &user);
    void ReportOwnFreeSlot(bool free);
    void SetUploadPlaceInLine(QueueEntry *entry, int32_t place);
    bool ReadEntries(InputStream &in, TransferDirection direction);
    // Keeps the counts and the waiting uploads as an entry enters (delta 1)
    // or leaves (delta -1) a state.
    void Track(QueueEntry *entry, QueueEntryState state, int delta);
    // Starts the first waiting upload of each user who may have one, in
    // serving order, while slots are free.
    void ProcessUploads();
    // The uploads in serving order, each given to f.
    template <class F>
    void ForEachUpload(F f) const
    {
        for (const std::list<QueueEntry *> &group : m_uploadGroups)
            for (QueueEntry *entry : group)
                f(entry);
    }
    // The engine's veto for an upload a peer asks for; the reason when refused.
    static bool MayUpload(const std::string &user, const std::string &file, std::string &reason);

    std::set<QueueEntry *> m_entries;
    std::map<EntryKey, QueueEntry *> m_entryIndex;
    // The uploads in serving order, one list per group, each in order of
    // arrival: the users in the user list (while they come first), the
    // privileged users, the others. An entry's group is taken as it arrives.
    static constexpr int kUploadGroups = 3;
    std::list<QueueEntry *> m_uploadGroups[kUploadGroups];
    std::list<QueueEntry *> m_downloadQueue;
    // Where each entry stands in its list, and its serving key (its group,
    // then its arrival): found and left without walking the list.
    struct Place {
        std::list<QueueEntry *>::iterator at;
        uint64_t key = 0;
    };
    std::unordered_map<const QueueEntry *, Place> m_places;
    uint64_t m_arrivals = 0;
    // Every entry by user (pointer order, as in m_entries).
    std::map<std::string, std::set<QueueEntry *>> m_userEntries;
    // By direction: the entries the totals count (none of states 5, 6, 7
    // and 9) and how many of them each user has.
    struct Tally {
        int32_t entries = 0;
        std::map<std::string, int32_t> users;
    };
    Tally m_counted[2];
    // The uploads waiting in state 1: each user's by serving key, and each
    // such user under the key of their first. One upload per user runs at a
    // time, so only a user's first can start: a start looks at users, not
    // at every waiting upload.
    std::map<std::string, std::map<uint64_t, QueueEntry *>> m_waitingUploads;
    std::map<uint64_t, std::string> m_waitingUsers;
    int32_t m_waitingUploadCount = 0;
    std::map<std::string, QueueEntry *> m_activeUploadUsers;
    std::map<std::string, QueueEntry *> m_activeDownloadUsers;
    int32_t m_maxDownloads = 5;
    int32_t m_maxUploads = 2;
    int32_t m_extraListUserUploads = 0;
    bool m_listUsersFirst = true;
    int32_t m_acceptUploadsFrom = 1;
    std::set<std::string> m_uploadPermittedUsers;
    int32_t m_maxRetries = 3;
    bool m_processingEnabled = true;
    uint32_t m_placeUpdateTick = 0;
    bool m_placeUpdatePending = false;
    bool m_savePending = false;
    // Users whose privileges are being told to the server: one process per
    // user however many of their downloads wait.
    std::set<std::string> m_informing;
    TransferStarter m_starter;
    Services m_services;
};
