#pragma once

// The transfer engine: the one object through which every upload and
// download is created, vetoed, announced and negotiated with the peer. It
// owns the save folder and the speed limits (saved under "save"), numbers
// the transfers and routes the peer's transfer requests and responses.
// Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/sharing/queueentry.h"
#include "classic/sharing/transferdataphase.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

class RequestInitializer;
class Transfer;

class FileTransferManager : public Persistent, public Weakable {
public:
    static constexpr int PM_TRANSFER_REQUEST = 40;
    static constexpr int PM_TRANSFER_RESPONSE = 41;
    // Connections whose token is still being read; more are closed at once,
    // so that peers cannot tie up threads without end.
    static constexpr size_t kMaxPendingFileConnections = 64;
    using Key = std::pair<std::string, uint32_t>;

    // Subscribes to the peer messages 40 and 41 and registers under "save".
    FileTransferManager();
    // Fires ShutdownEvent: every live transfer goes.
    ~FileTransferManager() override;
    FileTransferManager(const FileTransferManager &) = delete;
    FileTransferManager &operator=(const FileTransferManager &) = delete;

    static FileTransferManager *GetInstance();

    // Creates, vetoes, announces and starts a transfer of this client.
    Transfer *CreateTransfer(TransferDirection direction, const std::string &user, const std::string &file,
                             const std::string &relativePath);
    // The veto alone: true when nobody objects, else the reason.
    bool CheckRequest(TransferDirection direction, const std::string &user, const std::string &file,
                      std::string *reason);

    const std::string &GetSaveFolder() const { return m_saveFolder; }
    void SetSaveFolder(const std::string &folder);
    double GetMaxDownloadSpeed() const { return m_maxDownloadSpeed; }
    double GetMaxUploadSpeed() const { return m_maxUploadSpeed; }
    void SetMaxDownloadSpeed(double kilobytesPerSecond);
    void SetMaxUploadSpeed(double kilobytesPerSecond);
    // The shared limit of a direction, used by every data phase of it.
    TransferThrottle *GetThrottle(TransferDirection direction)
    {
        return direction == TD_UPLOAD ? &m_uploadThrottle : &m_downloadThrottle;
    }
    uint32_t GetNextRequestNumber() const { return m_nextRequestNumber; }
    const std::set<Transfer *> &GetTransfers() const { return m_transfers; }
    // The live transfer a peer started under (user, token), or null.
    Transfer *FindRemoteTransfer(const std::string &user, uint32_t token) const;

    // The real file behind an upload's shared path, as the share index
    // resolves it for the user (FileSharingManager::ResolveUpload). Empty
    // when it may not be served.
    std::string ResolveUploadSource(const std::string &user, const std::string &localPath) const;

    // Peer messages.
    void OnTransferRequest(std::string user, MemStream &body);
    void OnTransferResponse(std::string user, MemStream &body);
    void SendToUser(const std::string &user, int code, const MemStream &body);

    // File connections: every accepted "F" connection has its token read
    // (bounded in time), then goes to the one transfer that answered the
    // peer's request under (user, token); any other is closed.
    void OnFileConnection(std::string user, RCPtr<Socket> socket);
    void OnFileConnectionIdentified(const std::string &user, uint32_t token, RCPtr<Socket> socket);
    void ForgetInitializer(RequestInitializer *initializer);
    size_t GetPendingFileConnectionCount() const { return m_initializers.size(); }
    const std::set<RequestInitializer *> &GetPendingFileConnections() const { return m_initializers; }

    // Opens the file connection of a transfer whose request the peer
    // accepted; by default a peer connection of type "F". A replacement
    // (tests) later calls Transfer::OnFileConnectionAccepted, or
    // Transfer::OnFileConnectionOpened with a failure.
    using FileConnectionOpener = std::function<void(Transfer *)>;
    void SetFileConnectionOpener(FileConnectionOpener opener) { m_opener = std::move(opener); }
    // How long a finished upload waits before it reports its end (tests: 0).
    uint32_t GetUploadSettleMs() const { return m_uploadSettleMs; }
    void SetUploadSettleMs(uint32_t ms) { m_uploadSettleMs = ms; }
    // True when the replacement took the transfer.
    bool OpenFileConnection(Transfer *transfer);

    // The diagnostics text: the limits, and every transfer.
    std::string Dump() const;

    // Called by the transfers themselves.
    void AddTransfer(Transfer *transfer);
    void RemoveTransfer(Transfer *transfer);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    // (direction, user, file, reason): a subscriber that writes a reason
    // denies the transfer.
    event4<int, std::string, std::string, std::string &> RequestVetoEvent;
    // A download is about to start while no save folder is set: the user
    // may be asked for one now, before the transfer is announced, and the
    // question may stay open for minutes. No transfer goes with it: one
    // that ends meanwhile (its own time limit runs on) is announced to
    // nobody; a download of the user's own is then made again.
    event0 NoSaveFolderEvent;
    event1<Transfer *> NewTransferEvent;
    event1<Transfer *> TransferReadyEvent;
    event1<FileTransferManager *> ShutdownEvent;
    event1<std::string> SaveFolderChangingEvent;
    event1<std::string> SaveFolderChangedEvent;
    keyed_event1<Key, MemStream &> ResponseEvent;
    // Every message to a peer, (user, code, body), as it goes out.
    event3<std::string, int, MemStream> PeerMessageSent;

private:
    uint32_t TakeToken();
    // Vetoes, announces and starts the transfer; the one that goes on (a
    // download of the user's made again when the save-folder question
    // outlasted its time limit), or null when none does.
    Transfer *Start(Transfer *transfer);

    uint32_t m_nextRequestNumber = 1;
    std::string m_saveFolder;
    double m_maxUploadSpeed = 0;
    double m_maxDownloadSpeed = 0;
    std::set<Transfer *> m_transfers;
    std::set<RequestInitializer *> m_initializers;
    FileConnectionOpener m_opener;
    uint32_t m_uploadSettleMs = 3000;
    TransferThrottle m_uploadThrottle{5000};
    TransferThrottle m_downloadThrottle{2000};
};
