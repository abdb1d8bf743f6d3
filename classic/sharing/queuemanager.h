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
    const std::list<QueueEntry *> &GetUploadQueue() const { return m_uploadQueue; }
    const std::list<QueueEntry *> &GetDownloadQueue() const { return m_downloadQueue; }
    int32_t GetQueuedUploadCount() const;
    int32_t GetDownloadCount() const;
    int32_t GetDownloadUserCount() const;
    int32_t GetUploadCount();
    int32_t GetUploadUserCount() const;
    void ScheduleSave();
    bool IsSavePending() const { return m_savePending; }
    void SaveNow();

    // ---- the entries' callbacks
    void OnEntryActivated(QueueEntry *entry);
    void OnEntryDeactivated(QueueEntry *entry);
    void MarkUploadCountStale() { m_uploadCountStale = true; }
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
    // The engine's veto for an upload a peer asks for; the reason when refused.
    static bool MayUpload(const std::string &user, const std::string &file, std::string &reason);

    std::set<QueueEntry *> m_entries;
    std::map<EntryKey, QueueEntry *> m_entryIndex;
    std::list<QueueEntry *> m_uploadQueue;
    std::list<QueueEntry *> m_downloadQueue;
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
    int32_t m_uploadCount = 0;
    bool m_uploadCountStale = true;
    bool m_savePending = false;
    // Users whose privileges are being told to the server: one process per
    // user however many of their downloads wait.
    std::set<std::string> m_informing;
    TransferStarter m_starter;
    Services m_services;
};
