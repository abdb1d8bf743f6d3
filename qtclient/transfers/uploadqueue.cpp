// The upload half of the transfer queue: other users' queue requests and the
// user's pushes become upload_entry items, ranked into one serving order,
// started within the upload slots with a transfer request each, and carried
// through the peer's answer up to the file connection.
#include "qtclient/transfers/uploadqueue.h"

#include "qtclient/transfers/transferqueuemanager.h"

#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/uploadqueueindex.h"
#include "qtclient/transfers/uploadtask.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {

// The log area for every message of this queue except the empty-share warning, which goes to
// "Shared".
const char* const kUploadQueueArea = "Transfer Queue";
// The refusal reason sent whenever a file is not, or is no longer, visible to the asking user.
const char* const kFileNotShared = "File not shared.";
const qint64 kMebibyte = 1048576;
// Written first in the notice that SendUploadFailedNotice sends when an upload is aborted.
const quint32 kUploadFailedCode = 46;

DataStore& UploadStore()
{
    return DataStore::Instance();
}

// The attribute, or null also when the component that owns its type never
// registered it (then nobody has the attribute).
Item Attribute(const Item& item, const char* typeName)
{
    return item && UploadStore().FindType(typeName) ? item.Get(typeName) : Item();
}

bool HasAttribute(const Item& item, const char* typeName)
{
    return !Attribute(item, typeName).IsNull();
}

Item FindUser(const QString& name)
{
    return UploadStore()["user"].FindItem(ItemKey(name));
}

bool IsActiveUpload(const Item& upload)
{
    return TransferQueueManager::IsActiveStatus(upload.Get("upload_entry_status"));
}

ItemSet QueuedUploads(const ItemSet& uploads)
{
    return ItemSet::HavingValue(uploads, "upload_entry_status", "queued");
}

QString RequestedName(const Item& upload)
{
    return upload.Get("filename_as_requested").toQString();
}

// A path as peers write it ("\" separators) in the form the share index
// looks up.
Item LookUpSharedFile(const QString& path)
{
    SharedFoldersManager* shares = SharedFoldersManager::Instance();
    if (!shares)
        return Item();
    // A copy is converted, so the caller keeps the path exactly as the peer sent it, the form
    // quoted back in denials and kept as filename_as_requested.
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return shares->FindSharedFile(local);
}

bool IsVisibleTo(const Item& file, const QString& user)
{
    SharedFoldersManager* shares = SharedFoldersManager::Instance();
    // A null file, which a failed lookup yields, or no share manager at all, counts as not
    // visible, so every caller refuses the upload.
    return file && shares && shares->IsFileVisibleToUser(file, user);
}

} // namespace

// --- output -------------------------------------------------------------------

quint32 TransferQueueManager::UploadOutput::SendTransferRequest(const QString& user, const QString& file, qint64 size)
{
    // With no peer layer no request goes out and the token is 0, which StartUpload still records
    // as the entry's transfer_req.
    PeerMessenger* peer = PeerMessenger::Instance();
    return peer ? peer->SendTransferRequest(user, file, size) : 0;
}

void TransferQueueManager::UploadOutput::OpenFileConnection(const QString& user)
{
    if (PeerMessenger* peer = PeerMessenger::Instance())
        peer->OpenFileConnection(user);
}

void TransferQueueManager::UploadOutput::SendUploadDenied(const QString& user, const QString& file,
                                                          const QString& reason)
{
    if (PeerMessenger* peer = PeerMessenger::Instance())
        peer->SendUploadDenied(user, file, reason);
}

void TransferQueueManager::UploadOutput::SendUploadPlaceInLine(const QString& user, const QString& file, quint32 place)
{
    if (PeerMessenger* peer = PeerMessenger::Instance())
        peer->SendUploadPlaceInLine(user, file, place);
}

void TransferQueueManager::UploadOutput::SendUploadNotice(const QString& user, const QString& file, qint64 size)
{
    if (PeerMessenger* peer = PeerMessenger::Instance())
        peer->SendUploadNotice(user, file, size);
}

void TransferQueueManager::UploadOutput::SendGetSharedFileList(const QString& user)
{
    if (PeerMessenger* peer = PeerMessenger::Instance())
        peer->SendGetSharedFileList(user);
}

void TransferQueueManager::UploadOutput::SendMessageToUser(const QString& user, const MemStream& message)
{
    if (PeerMessenger* peer = PeerMessenger::Instance())
        peer->SendMessageToUser(user, message);
}

void TransferQueueManager::UploadOutput::TrackUser(const QString& user)
{
    if (Server* server = Server::Instance())
        server->TrackUser(user);
}

void TransferQueueManager::UploadOutput::SendMessageUser(const QString& user, const QString& text)
{
    if (Server* server = Server::Instance()) {
        QString line = text;
        server->SendMessageUser(user, line);
    }
}

UploadQueue::UploadQueue(std::function<QDateTime()> now) : m_now(std::move(now)) {}

UploadQueue::~UploadQueue() = default;

void UploadQueue::FollowStore()
{
    // Builds the index once, and later calls keep it. Index() asserts that it exists, so counting
    // and starting must wait for this call.
    if (!m_index)
        m_index = std::make_unique<UploadQueueIndex>();
}

const UploadQueueIndex& UploadQueue::Index() const
{
    // The manager follows the store once its types exist.
    Q_ASSERT(m_index);
    return *m_index;
}

void UploadQueue::SetUploadOutput(std::unique_ptr<TransferQueueManager::UploadOutput> output)
{
    m_output = std::move(output);
}

TransferQueueManager::UploadOutput& UploadQueue::Uploads()
{
    if (!m_output)
        m_output = std::make_unique<TransferQueueManager::UploadOutput>();
    return *m_output;
}

void UploadQueue::OnUploadEntryRemoved(const Item& upload)
{
    // However an entry goes, the order must not append behind a dead one.
    if (upload == m_lastPlaced)
        m_lastPlaced = Item();
}

// --- queue requests -------------------------------------------------------------

void UploadQueue::OnQueueUploadRequested(QString i_user, QString i_file)
{
    // The checks run in this order: visibility, pending shutdown, an existing entry, the per-user
    // file and size limits, then the shared bound for users off the user list. Each refusal sends
    // a denial and makes no entry.
    const Item user = UploadStore()["user"][ItemKey(i_user)];
    Log(kUploadQueueArea, 1, QStringLiteral("Queue upload requested by %1 for file %2").arg(i_user, i_file), user);

    const Item file = LookUpSharedFile(i_file);
    if (!IsVisibleTo(file, i_user)) {
        Log(kUploadQueueArea, 2, QStringLiteral("Denied, file not shared"), user);
        Uploads().SendUploadDenied(i_user, i_file, QString::fromLatin1(kFileNotShared));
        return;
    }
    if (VolatileSetting("finish_uploads_and_quit") == QLatin1String("yes")) {
        Log(kUploadQueueArea, 2, QStringLiteral("Denied, pending shutdown."), user);
        Uploads().SendUploadDenied(i_user, i_file, QStringLiteral("Pending shutdown."));
        return;
    }
    // An entry already linking this user and this file is reused, never duplicated. The limits
    // below are not checked for it.
    if (const Item existing = UploadStore().FirstCommonRelatedOfPair(user, file, "upload_entry")) {
        RequeueOrKeep(existing, user);
        return;
    }

    const ItemSet queued = QueuedUploads(user.Related("upload_entry"));
    // Only entries in status queued count, not running ones. Example: with a limit of 10 and 10
    // already queued, the request is denied.
    if (GlobalSettingIs("max_queued_uploads_per_user_enabled", "yes") &&
        queued.Size() >= GlobalSetting("max_queued_uploads_per_user").toInt()) {
        Log(kUploadQueueArea, 2, QStringLiteral("Denied, too many files already queued by user"), user);
        Uploads().SendUploadDenied(i_user, i_file, QStringLiteral("Too many files"));
        return;
    }
    // The queued sizes are summed without the new file and compared in whole MiB by integer
    // division. Example: 10.9 MiB queued counts as 10, which a limit of 10 still lets through.
    qint64 queuedBytes = 0;
    for (const Item& upload : queued)
        queuedBytes += upload.Get("shared_file").Get("shared_file_size").toLongLong();
    if (GlobalSettingIs("max_queued_mb_per_user_enabled", "yes") &&
        queuedBytes / kMebibyte > GlobalSetting("max_queued_mb_per_user").toLongLong()) {
        Log(kUploadQueueArea, 2, QStringLiteral("Denied, too many megabytes already queued by user"), user);
        Uploads().SendUploadDenied(i_user, i_file, QStringLiteral("Too many megabytes"));
        return;
    }
    // The limits above hold for each name; names cost nothing, so those who
    // are not on the user list share one bound. They are told to ask again
    // later, as when their own queue is full.
    if (!HasAttribute(user, "in_user_list") && !MakeRoomForStranger(user)) {
        Log(kUploadQueueArea, 2, QStringLiteral("Denied, too many files already queued by users not on the user list"),
            user);
        Uploads().SendUploadDenied(i_user, i_file, QStringLiteral("Too many files"));
        return;
    }

    // The entry exists, queued and placed, before the extras below, so the StartNewUploads call at
    // the end may start it at once.
    const Item upload = CreateUploadEntry(user, file, i_file);

    // This happens at most once per user, because the status set here makes user.Has true for
    // later requests; onUserShare turns requested into empty or not_empty. Users on the user list
    // are never checked.
    if (GlobalSettingIs("check_for_empty_shares", "yes") && !user.Has("empty_share_check_status") &&
        !HasAttribute(user, "in_user_list")) {
        Uploads().SendGetSharedFileList(i_user);
        user.Relate(UploadStore()["empty_share_check_status"]["requested"]);
    }
    // Example: with the setting at 64, a file of 65535 bytes is marked immediate_upload and a file
    // of 65536 bytes is not.
    if (GlobalSettingIs("immediately_upload_small_files_enabled", "yes") &&
        file.Get("shared_file_size").toLongLong() <
            GlobalSetting("immediately_upload_small_files_kb").toLongLong() * 1024)
        upload.Ensure("immediate_upload");

    StartNewUploads();
}

void UploadQueue::UploadFileToUser(const QString& userName, const QString& path)
{
    const Item user = UploadStore()["user"][ItemKey(userName)];
    Log(kUploadQueueArea, 1, QStringLiteral("Initiating upload to %1 of file %2").arg(userName, path), user);

    const Item file = LookUpSharedFile(path);
    if (!IsVisibleTo(file, userName)) {
        Log(kUploadQueueArea, 2,
            QStringLiteral("Can't upload, file is either not shared or not shared with that particular user."), user);
        return;
    }
    // The notice goes out before the existing-entry check, so pushing a file that is already
    // queued for the user notifies the peer again.
    Uploads().SendUploadNotice(userName, path, file.Get("shared_file_size").toLongLong());

    if (const Item existing = UploadStore().FirstCommonRelatedOfPair(user, file, "upload_entry")) {
        RequeueOrKeep(existing, user);
        return;
    }
    CreateUploadEntry(user, file, path);
    StartNewUploads();
}

void UploadQueue::RequeueOrKeep(const Item& upload, const Item& user)
{
    // A queued or active entry is left as it is. Any other status, such as denied, aborted or
    // local error, goes back to queued; the upload_order and the place are untouched, so the entry
    // keeps its old rank.
    const Item status = upload.Get("upload_entry_status");
    if (status.toQString() == QLatin1String("queued") || TransferQueueManager::IsActiveStatus(status)) {
        Log(kUploadQueueArea, 2, QStringLiteral("Already queued"), user);
        return;
    }
    Log(kUploadQueueArea, 2, QStringLiteral("%1, re-queueing").arg(status.toQString()), user);
    SetUploadStatus(upload, QStringLiteral("queued"));
    StartNewUploads();
}

Item UploadQueue::CreateUploadEntry(const Item& user, const Item& file, const QString& asRequested)
{
    // The entry ties together the user, the shared file and the name as the peer wrote it. That
    // name is what denials, transfer requests and place-in-line answers quote back.
    const Item upload = UploadStore()["upload_entry"].NewItem();
    upload.Relate(user);
    upload.Relate(file);
    upload.Relate(UploadStore()["filename_as_requested"][ItemKey(asRequested)]);
    SetUploadStatus(upload, QStringLiteral("queued"));

    // Arrival numbers come from transfer_order_counter. Example: with the counter at 41, the entry
    // gets 41 and the setting becomes 42.
    const qint64 order = GlobalSetting("transfer_order_counter").toLongLong();
    upload.Relate(UploadStore()["upload_order"][ItemKey::FromInt64(order)]);
    SetGlobalSetting("transfer_order_counter", ItemKey::FromInt64(order + 1));
    InsertIntoUploadOrder(upload);

    Log(kUploadQueueArea, 2, QStringLiteral("Queued"), user);
    Uploads().TrackUser(user.toQString());
    return upload;
}

void UploadQueue::RemoveUpload(const Item& upload)
{
    // DiscardUpload starts nothing. RemoveUpload adds the StartNewUploads call, so the slot of a
    // removed running upload goes to the next entry at once.
    DiscardUpload(upload);
    StartNewUploads();
}

void UploadQueue::DiscardUpload(const Item& upload)
{
    if (!upload)
        return;
    // The task is stopped while the entry still leads to it through upload_task.
    StopUploadTask(upload);
    if (upload == m_lastPlaced)
        m_lastPlaced = Item();
    upload.Remove();
}

void UploadQueue::StopUploadTask(const Item& upload)
{
    UploadTask* task = upload.Get("upload_task").toPointer<UploadTask>();
    if (task && !task->IsStopped())
        task->Stop();
}

void UploadQueue::OnUploadPlaceInLineRequested(QString i_user, QString i_fileName)
{
    const Item user = FindUser(i_user);
    // The peer asks by its own name for the file, so the lookup goes through filename_as_requested
    // rather than the local path. An unknown user or name gets no answer.
    const Item name = UploadStore()["filename_as_requested"].FindItem(ItemKey(i_fileName));
    if (!user || !name)
        return;
    const Item upload = UploadStore().FirstCommonRelatedOfPair(user, name, "upload_entry");
    // The place sent is effective_upload_order as it stands, counted over every user's entries,
    // active ones included. An entry with no place gets no answer.
    const Item place = upload.Get("effective_upload_order");
    if (!place)
        return;
    Uploads().SendUploadPlaceInLine(i_user, i_fileName, quint32(place.toInt()));
}

void UploadQueue::onUserShare(QString i_user, FileInfoMapPtr i_share, FileInfoMapPtr, const AttributeTranslationTable&)
{
    const Item user = FindUser(i_user);
    // Only a check this queue asked for counts. A share list received at any other time, or a
    // second answer, finds the status no longer requested and changes nothing.
    if (user.Get("empty_share_check_status").toQString() != QLatin1String("requested"))
        return;
    if (i_share && !i_share->empty()) {
        user.Relate(UploadStore()["empty_share_check_status"]["not_empty"]);
        return;
    }
    user.Relate(UploadStore()["empty_share_check_status"]["empty"]);

    const QString message = GlobalSetting("empty_share_message");
    // The warning needs the check still enabled, the user still off the user list and a non-empty
    // message. The message sent is recorded on the user.
    if (GlobalSettingIs("check_for_empty_shares", "yes") && !HasAttribute(user, "in_user_list") && !message.isEmpty()) {
        Uploads().SendMessageUser(i_user, message);
        Log(QStringLiteral("Shared"), 1, QStringLiteral("Sent empty share warning message to user %1").arg(i_user));
        user.Relate(UploadStore()["sent_empty_share_warning_message"][ItemKey(message)]);
    }
}

void UploadQueue::UnshareFilesFromUser(const QString& userName)
{
    const Item user = UploadStore()["user"][ItemKey(userName)];
    // The bar is set only when the unshared type is registered; otherwise only the entries are
    // removed.
    if (UploadStore().FindType("unshared"))
        user.Ensure("unshared");
    // Each removal may start (or, the user now being barred, refuse and
    // remove) other entries of the user: take the first one left each time.
    while (const Item upload = user.Related("upload_entry").First()) {
        Uploads().SendUploadDenied(userName, RequestedName(upload), QString::fromLatin1(kFileNotShared));
        RemoveUpload(upload);
    }
}

void UploadQueue::ReshareFilesWithUser(const QString& userName)
{
    if (UploadStore().FindType("unshared"))
        UploadStore()["user"][ItemKey(userName)].ClearRelated("unshared");
}

// --- order, slots and speed limits ------------------------------------------------

int UploadQueue::GroupDownloadPriority(const QString& userName)
{
    const Item member = Attribute(FindUser(userName), "in_user_list");
    if (!member)
        return 0;
    int priority = 0;
    // Example: groups with priorities 2 and 5 give 5. No groups at all, or only negative
    // priorities, give 0, since the maximum starts from 0.
    for (const Item& group : member.Related("user_list_group"))
        priority = std::max(priority, group.Get("group_download_priority").toInt());
    return priority;
}

bool UploadQueue::UploadEntryPrecedes(const Item& a, const Item& b)
{
    const Item userA = a.Get("user");
    const Item userB = b.Get("user");
    if (userA != userB) {
        const int priorityA = GroupDownloadPriority(userA.toQString());
        const int priorityB = GroupDownloadPriority(userB.toQString());
        // Example: a user whose best group has priority 3 goes before a privileged user at
        // priority 0, even one who arrived earlier. Privilege only decides between equal
        // priorities, and entries of the same user go by arrival alone.
        if (priorityA != priorityB)
            return priorityA > priorityB;
        const bool privilegedA = HasAttribute(userA, "is_privileged");
        const bool privilegedB = HasAttribute(userB, "is_privileged");
        if (privilegedA != privilegedB)
            return privilegedA;
    }
    // Arrival numbers are 64-bit: read them whole, never cut to an int.
    return a.Get("upload_order").toLongLong() < b.Get("upload_order").toLongLong();
}

void UploadQueue::InsertIntoUploadOrder(const Item& upload)
{
    Type& places = UploadStore()["effective_upload_order"];
    // The common case, a newcomer behind everyone: no renumbering.
    if (m_lastPlaced && UploadEntryPrecedes(m_lastPlaced, upload)) {
        upload.Relate(places[ItemKey(m_lastPlaced.Get("effective_upload_order").toInt() + 1)]);
        m_lastPlaced = upload;
        return;
    }
    // The newcomer is taken out of the list so that it appears only once, whatever place it may
    // already carry.
    ItemList order = ItemSet::SortedByNumber(UploadStore()["upload_entry"].AllItems(), "effective_upload_order", true);
    order.erase(std::remove(order.begin(), order.end(), upload), order.end());
    // Once m_lastPlaced has been cleared, only an empty queue sets it again.
    if (order.empty()) {
        upload.Relate(places[ItemKey(1)]);
        m_lastPlaced = upload;
        return;
    }
    // The newcomer goes before the first entry it precedes, or at the end, and then all entries
    // are renumbered from 1 in list order. Example: A1, B2, C3 with a newcomer N that precedes B
    // give A1, N2, B3, C4.
    const auto before = std::find_if(order.begin(), order.end(),
                                     [&](const Item& placed) { return UploadEntryPrecedes(upload, placed); });
    order.insert(before, upload);
    int place = 1;
    for (const Item& entry : order)
        entry.Relate(places[ItemKey(place++)]);
}

void UploadQueue::DetermineUploadsEffectiveOrder()
{
    // A full stable re-sort, so entries that neither precedes keep the store's order, numbered
    // from 0. DropUnsharedUploads calls it to close the gaps its removals leave in the places.
    std::vector<Item> order = UploadStore()["upload_entry"].AllItems().ToVector();
    std::stable_sort(order.begin(), order.end(), &TransferQueueManager::UploadEntryPrecedes);
    Type& places = UploadStore()["effective_upload_order"];
    int place = 0;
    for (const Item& entry : order)
        entry.Relate(places[ItemKey(place++)]);
}

void UploadQueue::UpdateUploadSpeedShares()
{
    const int limit = GlobalSetting("upload_speed_limit").toInt();
    // Example: a limit of 100 KiB/s with 3 active uploads gives each 33; with 250 active, each
    // gets the floor of 1; with none active, the share is the whole limit. A limit that is
    // disabled, or is 0 or less, gives share 0.
    if (limit > 0 && GlobalSettingIs("upload_speed_limit_enabled", "yes")) {
        m_limit = limit;
        const int active = CountActiveUploads();
        m_pacing.share = active > 0 ? std::max(limit / active, 1) : limit;
        // Each recount resets the carry, so no task carries time owed under the old share into the
        // new one.
        m_pacing.carry = 0;
    } else {
        m_limit = 0;
        m_pacing.share = 0;
    }
}

void UploadQueue::SetUploadSpeedLimit(int value)
{
    SetGlobalSetting("upload_speed_limit", ItemKey(value));
    UpdateUploadSpeedShares();
}

void UploadQueue::SetUploadSpeedLimitEnabled(bool enabled)
{
    SetGlobalSetting("upload_speed_limit_enabled", enabled ? "yes" : "no");
    UpdateUploadSpeedShares();
}

void UploadQueue::SetUploadSlots(int value)
{
    if (value < 1 || value > 99)
        return;
    const int old = GlobalSetting("upload_slots").toInt();
    SetGlobalSetting("upload_slots", ItemKey(value));
    // Only a rise starts uploads. Lowering the slots stops nothing, and new ordinary uploads wait
    // until the active count falls below the new value.
    if (value > old)
        StartNewUploads();
}

bool UploadQueue::HasFreeUploadSlot() const
{
    return CountActiveUploads() < GlobalSetting("upload_slots").toInt();
}

int UploadQueue::QueuedUploadCount() const
{
    return Index().QueuedCount();
}

int UploadQueue::QueuedUploadsOfStrangers() const
{
    return Index().QueuedOfStrangers();
}

bool UploadQueue::MakeRoomForStranger(const Item& asker)
{
    // Below kMaxQueuedUploadsOfStrangers there is room. At or above it, room comes only from
    // discarding the entry of one offline stranger, one for one.
    if (QueuedUploadsOfStrangers() < kMaxQueuedUploadsOfStrangers)
        return true;
    // What waits for users who are offline must not keep out those who are
    // not; a user who returns is asked again by his own client. Only the
    // server's word makes a user offline: the asker's own earlier requests,
    // and those of users whose status is not known yet (or no longer, with
    // the server connection down), are never taken without a word, nor for
    // his later ones.
    const Item absent = Index().OldestOfOfflineStranger(asker);
    if (!absent)
        return false;
    Log(kUploadQueueArea, 2,
        QStringLiteral("Removed the oldest queued upload of %1, who is offline, to make room for a new one")
            .arg(absent.Get("user").toQString()),
        absent.Get("user"));
    // The entry is discarded without a denial to the absent user and without starting anything;
    // the caller goes on to make the new entry.
    DiscardUpload(absent);
    return true;
}

int UploadQueue::CountActiveUploads() const
{
    return Index().ActiveCount();
}

bool UploadQueue::AcceptsUploadsFrom(const QString& userName) const
{
    const Item member = Attribute(FindUser(userName), "in_user_list");
    if (!member)
        return false;
    // Only user-list members may send. Then either the global setting admits all of them, or at
    // least one of the member's groups must carry accept_uploads.
    if (GlobalSettingIs("accept_userlist_uploads", "yes"))
        return true;
    return !ItemSet::HavingRelated(member.Related("user_list_group"), "accept_uploads").IsEmpty();
}

// --- starting uploads ---------------------------------------------------------------

void UploadQueue::StartNewUploads()
{
    if (!UploadStore().FindType("is_online"))
        return; // no server connection: nobody is online
    // The index offers, in serving order, the first queued upload of each
    // user who is online and has none active: each start makes its user
    // active, each refusal removes its entry, so the next one offered is
    // always new. A long queue waiting for users who are not online, and
    // the users online with nothing to start, cost nothing here.
    const UploadQueueIndex& index = Index();
    // Read once, before any start, so small files started by the first loop don't use up the
    // ordinary slots computed below.
    const int ordinaryActive = index.ActiveOrdinaryCount();

    // Small files go outside the slots; still one active upload per user.
    for (Item upload = index.FirstStartable(true); upload;) {
        StartUpload(upload);
        const Item next = index.FirstStartable(true);
        // If the index offers the entry just handled a second time, the loop stops, so one entry
        // cannot keep it turning.
        if (next == upload)
            break;
        upload = next;
    }

    // Example: 4 slots with 3 ordinary uploads running leave 1. A refused start (StartUpload
    // returns false) drops its entry and uses no slot. With more uploads running than slots,
    // nothing starts.
    int freeSlots = GlobalSetting("upload_slots").toInt() - ordinaryActive;
    for (Item upload = index.FirstStartable(false); upload && freeSlots > 0;) {
        if (StartUpload(upload))
            --freeSlots;
        const Item next = index.FirstStartable(false);
        if (next == upload)
            break;
        upload = next;
    }
}

bool UploadQueue::IsStillSharedWithUser(const Item& upload) const
{
    return IsVisibleTo(upload.Get("shared_file"), upload.Get("user").toQString());
}

void UploadQueue::DropUnsharedUpload(const Item& upload)
{
    const Item user = upload.Get("user");
    Log(kUploadQueueArea, 2, QStringLiteral("Denied, file not shared"), user);
    Uploads().SendUploadDenied(user.toQString(), RequestedName(upload), QString::fromLatin1(kFileNotShared));
    DiscardUpload(upload);
}

int UploadQueue::DropUnsharedUploads()
{
    int dropped = 0;
    for (const Item& upload : UploadStore()["upload_entry"].AllItems()) {
        // Running uploads are left alone, and IsAlive skips entries removed while this pass runs.
        if (!upload.IsAlive() || IsActiveUpload(upload) || IsStillSharedWithUser(upload))
            continue;
        DropUnsharedUpload(upload);
        ++dropped;
    }
    if (dropped > 0)
        DetermineUploadsEffectiveOrder();
    return dropped;
}

bool UploadQueue::StartUpload(const Item& upload)
{
    // The folder may have been unshared, or narrowed, since the request.
    if (!IsStillSharedWithUser(upload)) {
        DropUnsharedUpload(upload);
        return false;
    }
    // The returned token is stored as transfer_req. OnFileTransferResponse finds this entry
    // through it when the peer answers.
    const quint32 token = Uploads().SendTransferRequest(upload.Get("user").toQString(), RequestedName(upload),
                                                        upload.Get("shared_file").Get("shared_file_size").toLongLong());
    SetUploadStatus(upload, QStringLiteral("requesting"));
    upload.Relate(UploadStore()["transfer_req"][ItemKey::FromUInt(token)]);
    // The shares are recounted so that each running upload's share follows any change the new
    // status makes to CountActiveUploads.
    UpdateUploadSpeedShares();
    return true;
}

void UploadQueue::SetUploadStatus(const Item& upload, const QString& status)
{
    // Read before the relation changes; compared with the new status, it finds the moment an
    // upload leaves the active statuses.
    const bool wasActive = IsActiveUpload(upload);
    const Item statusItem = UploadStore()["upload_entry_status"][ItemKey(status)];
    upload.Relate(statusItem);
    // The queue's own clock, which the time-outs of the housekeeping read.
    const QString now = m_now().toString(Qt::TextDate);
    // Stamped as Qt::TextDate text on every call, even when the status stays the same.
    upload.Relate(UploadStore()["last_status_change_time"][ItemKey(now)]);
    // This runs only when an upload leaves the active statuses. The task is stopped, an abort also
    // sends the upload-failed notice, and the shares are recounted. Entering an active status
    // recounts nothing here, because StartUpload does that itself.
    if (wasActive && !TransferQueueManager::IsActiveStatus(statusItem)) {
        StopUploadTask(upload);
        if (status == QLatin1String("aborted"))
            SendUploadFailedNotice(upload);
        UpdateUploadSpeedShares();
    }
    SetVolatileSetting("last_upload_state_change", ItemKey(now));
}

void UploadQueue::SendUploadFailedNotice(const Item& upload)
{
    const Item user = upload.Get("user");
    Log(kUploadQueueArea, 1,
        QStringLiteral("Upload of %1 to %2 aborted, sending upload failed notification.")
            .arg(upload.Get("shared_file").Get("shared_file_name").toQString(), user.toQString()),
        user);
    // The notice is the failure code as a 32-bit number followed by the requested file name, sent
    // to the user through the output.
    MemStream notice;
    notice.writeNumber<quint32>(kUploadFailedCode);
    notice.writeQString(RequestedName(upload));
    Uploads().SendMessageToUser(user.toQString(), notice);
}

// --- negotiation ----------------------------------------------------------------------

void UploadQueue::OnFileTransferResponse(QString i_user, uint i_req, bool i_accepted, bool, qlonglong,
                                         QString i_denialReason)
{
    const Item user = UploadStore()["user"][ItemKey(i_user)];
    Log(kUploadQueueArea, 1,
        QStringLiteral("Received file transfer response from user %1 for req %2, transfer %3")
            .arg(i_user)
            .arg(i_req)
            .arg(i_accepted ? QStringLiteral("accepted") : QStringLiteral("not accepted")),
        user);

    // The token alone leads to the entry. An unknown token, one of a download, or one with no
    // entry ends here with only a log line.
    const Item token = UploadStore()["transfer_req"].FindItem(ItemKey::FromUInt(i_req));
    if (!token) {
        Log(kUploadQueueArea, 2, QStringLiteral("req not found"), user);
        return;
    }
    if (token.Get("download_entry")) {
        Log(kUploadQueueArea, 2, QStringLiteral("Found download, not processing"), user);
        return;
    }
    const Item upload = token.Get("upload_entry");
    if (!upload) {
        Log(kUploadQueueArea, 2, QStringLiteral("Neither upload or download attached to req, weird"), user);
        return;
    }
    Log(kUploadQueueArea, 2, QStringLiteral("Found upload"), user);
    const Item owner = upload.Get("user");
    if (owner.toQString() != i_user) {
        Log(kUploadQueueArea, 2,
            QStringLiteral("Upload user %1 not the same as user who opened the connection, not doing anything")
                .arg(owner.toQString()),
            user);
        return;
    }

    if (!i_accepted) {
        Log(kUploadQueueArea, 2,
            QStringLiteral("Upload was not accepted, marking denied. Reason: %1").arg(i_denialReason), user);
        // A refusal keeps the peer's reason on the entry, marks it denied and lets the next
        // entries start.
        upload.Relate(UploadStore()["denial_reason"][ItemKey(i_denialReason)]);
        SetUploadStatus(upload, QStringLiteral("denied"));
        StartNewUploads();
        return;
    }

    const QString status = upload.Get("upload_entry_status").toQString();
    // Only an entry still requesting goes on; an acceptance that arrives after the entry moved to
    // another status does nothing.
    if (status != QLatin1String("requesting")) {
        Log(kUploadQueueArea, 2,
            QStringLiteral("Upload no longer in requesting phase, instead status is %1. Not processing.").arg(status),
            user);
        return;
    }
    if (!IsStillSharedWithUser(upload)) {
        DropUnsharedUpload(upload);
        StartNewUploads();
        return;
    }
    QFile file(TransferQueueManager::SharedFilePath(upload));
    // Opening and closing the file only tests that it can be read. The connection request goes out
    // before the status turns to connecting.
    if (file.open(QIODevice::ReadOnly)) {
        file.close();
        Log(kUploadQueueArea, 2, QStringLiteral("Requesting file connection to user"), user);
        Uploads().OpenFileConnection(i_user);
        SetUploadStatus(upload, QStringLiteral("connecting"));
        return;
    }
    Log(kUploadQueueArea, 2,
        QStringLiteral("File could not be opened, marking local error and sending denial message. Shouldn't we "
                       "have done this before we requested the transfer?"),
        user);
    // An unreadable file is refused to the peer as a read error and marked local error, and then
    // StartNewUploads runs again.
    Uploads().SendUploadDenied(i_user, RequestedName(upload), QStringLiteral("File read error."));
    SetUploadStatus(upload, QStringLiteral("local error"));
    StartNewUploads();
}
