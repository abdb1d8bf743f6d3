// The upload queue: queue requests and pushes, the serving order, slots and
// speed shares, starting uploads and the peer's answer to a transfer request.
// The manager's messages go to a recorder; the shares are built straight into
// the store of the shares fixture.
#include "qtclient/transfers/tests/sharestestsupport.h"

#include "qtclient/store/type.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/transfers/uploadqueue.h"
#include "qtclient/transfers/uploadtask.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>

using namespace sharestest;

namespace {

// Every message of the upload queue as one line "what|user|fields...".
class RecordingOutput : public TransferQueueManager::UploadOutput {
public:
    explicit RecordingOutput(QStringList* lines) : m_lines(lines) {}

    quint32 SendTransferRequest(const QString& user, const QString& file, qint64 size) override
    {
        const quint32 token = m_nextToken++;
        Add({"request", user, file, QString::number(size), QString::number(token)});
        return token;
    }
    void OpenFileConnection(const QString& user) override { Add({"connect", user}); }
    void SendUploadDenied(const QString& user, const QString& file, const QString& reason) override
    {
        Add({"denied", user, file, reason});
    }
    void SendUploadPlaceInLine(const QString& user, const QString& file, quint32 place) override
    {
        Add({"place", user, file, QString::number(place)});
    }
    void SendUploadNotice(const QString& user, const QString& file, qint64 size) override
    {
        Add({"notice", user, file, QString::number(size)});
    }
    void SendGetSharedFileList(const QString& user) override { Add({"list?", user}); }
    void SendMessageToUser(const QString& user, const MemStream& message) override
    {
        Add({"message", user, QString::fromLatin1(Hex(QByteArray(message.data(), message.size())).c_str())});
    }
    void TrackUser(const QString& user) override { Add({"track", user}); }
    void SendMessageUser(const QString& user, const QString& text) override { Add({"pm", user, text}); }

private:
    void Add(const QStringList& fields) { m_lines->append(fields.join(QLatin1Char('|'))); }

    QStringList* m_lines;
    quint32 m_nextToken = 7;
};

class UploadQueueTest : public SharesFixture {
protected:
    void SetUp() override
    {
        SharesFixture::SetUp();
        m_log = std::make_unique<LogCapture>();
        ASSERT_TRUE(m_dir.isValid());
        m_manager = std::make_unique<TransferQueueManager>();
        m_manager->SetUploadOutput(std::make_unique<RecordingOutput>(&out));
        m_root = Root(m_dir.path());
        Flag(m_root, "shared_public");
        m_folder = Folder(m_dir.path(), m_root);
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_log.reset();
        SharesFixture::TearDown();
    }

    // A shared file of the public root; with content it exists on disk.
    QString Share(const QString& name, qint64 size, const QByteArray& content = QByteArray())
    {
        File(m_folder, name, size);
        const QString path = m_dir.path() + "/" + name;
        if (!content.isNull()) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        return path;
    }

    Item User(const QString& name) { return m_store["user"][name]; }
    // The user's status as the server connection keeps it: online, offline
    // as the server said, or not known (not answered yet, or the connection
    // was lost since).
    void Online(const QString& name)
    {
        User(name).ClearRelated("is_offline");
        User(name).Ensure("is_online");
    }
    void Offline(const QString& name)
    {
        User(name).ClearRelated("is_online");
        User(name).Ensure("is_offline");
    }
    void Unknown(const QString& name)
    {
        User(name).ClearRelated("is_online");
        User(name).ClearRelated("is_offline");
    }

    // The user's entry for the file, or null.
    Item Entry(const QString& user, const QString& path)
    {
        const Item file = m_shares->FindSharedFile(path);
        if (!file)
            return Item();
        return m_store.FirstCommonRelatedOfPair(User(user), file, "upload_entry");
    }
    static QString Status(const Item& upload) { return upload.Get("upload_entry_status").toQString(); }
    static int Place(const Item& upload)
    {
        return upload.Has("effective_upload_order") ? upload.Get("effective_upload_order").toInt() : -1;
    }

    // The recorded lines of one kind ("denied", "request" ...), then cleared.
    QStringList Take(const QString& what)
    {
        QStringList taken;
        for (const QString& line : out) {
            if (line.section('|', 0, 0) == what)
                taken << line;
        }
        out.clear();
        return taken;
    }

    bool Logged(const QString& text) const
    {
        for (const QString& line : m_log->lines) {
            if (line.section(": ", 1).trimmed() == text)
                return true;
        }
        return false;
    }

    QStringList out;
    std::unique_ptr<LogCapture> m_log;
    QTemporaryDir m_dir;
    std::unique_ptr<TransferQueueManager> m_manager;
    Item m_root;
    Item m_folder;
};

// --- order --------------------------------------------------------------------

TEST_F(UploadQueueTest, UploadEntryPrecedesRanksGroupsThenPrivilegeThenArrival)
{
    // Two entries, a (arrived second) and b (arrived first), of users set up
    // as described; a user's groups carry the priorities listed.
    struct Side {
        const char* user;
        std::vector<int> groupPriorities; // empty: not in the user list
        bool privileged;
    };
    const struct {
        const char* name;
        Side a;
        Side b;
        bool aFirst;
    } cases[] = {
        {"two strangers: arrival", {"ann", {}, false}, {"bob", {}, false}, false},
        {"privileged stranger first", {"ann", {}, true}, {"bob", {}, false}, true},
        {"group priority beats privilege", {"ann", {5}, false}, {"bob", {}, true}, true},
        {"largest group counts", {"ann", {1, 4}, false}, {"bob", {3}, false}, true},
        {"negative priority counts as 0", {"ann", {-3}, true}, {"bob", {}, false}, true},
        {"negative priority does not lose to 0", {"ann", {-3}, false}, {"bob", {0}, false}, false},
        {"same user: arrival only", {"ann", {9}, true}, {"ann", {9}, true}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        Item made[2];
        const Side* sides[2] = {&c.b, &c.a};
        for (int i = 0; i < 2; ++i) {
            const Item user = User(QString("%1-%2").arg(sides[i]->user).arg(n));
            if (!sides[i]->groupPriorities.empty() && !user.Has("in_user_list")) {
                const Item member = user.Ensure("in_user_list");
                for (int priority : sides[i]->groupPriorities) {
                    const Item group = m_store["user_list_group"][QString("g%1-%2").arg(n).arg(priority)];
                    group.Relate(m_store["group_download_priority"][ItemKey(priority)]);
                    member.Relate(group);
                }
            }
            if (sides[i]->privileged)
                Flag(user, "is_privileged");
            made[i] = m_store["upload_entry"].NewItem();
            made[i].Relate(user);
            made[i].Relate(m_store["upload_order"][ItemKey(100 * n + i)]);
        }
        EXPECT_EQ(TransferQueueManager::UploadEntryPrecedes(made[1], made[0]), c.aFirst);
        EXPECT_EQ(TransferQueueManager::UploadEntryPrecedes(made[0], made[1]), !c.aFirst);
    }
}

TEST_F(UploadQueueTest, InsertIntoUploadOrderAppendsOrRenumbers)
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << Share(QString("f%1.bin").arg(i), 5000000);
    SetGlobalSetting("transfer_order_counter", "2147483650"); // beyond an int

    m_manager->OnQueueUploadRequested("ann", files[0]);
    m_manager->OnQueueUploadRequested("bob", files[1]);
    m_manager->OnQueueUploadRequested("ann", files[2]);
    const Item a0 = Entry("ann", files[0]), b1 = Entry("bob", files[1]), a2 = Entry("ann", files[2]);
    EXPECT_EQ(a0.Get("upload_order").toLongLong(), 2147483650LL);
    EXPECT_EQ(GlobalSetting("transfer_order_counter"), "2147483653");
    EXPECT_EQ((std::vector<int>{Place(a0), Place(b1), Place(a2)}), (std::vector<int>{1, 2, 3}));

    // A finished upload keeps its place; a privileged newcomer goes before
    // the first entry of a non-privileged stranger and everyone is renumbered.
    m_manager->SetUploadStatus(a0, "complete");
    m_manager->RemoveUpload(b1); // leaves a gap
    Flag(User("pat"), "is_privileged");
    m_manager->OnQueueUploadRequested("pat", files[3]);
    const Item p3 = Entry("pat", files[3]);
    EXPECT_EQ((std::vector<int>{Place(p3), Place(a0), Place(a2)}), (std::vector<int>{1, 2, 3}));

    // The last placed entry was removed: the next newcomer is placed by a
    // walk over the list, at its end.
    m_manager->OnQueueUploadRequested("cat", files[4]);
    EXPECT_EQ(Place(Entry("cat", files[4])), 4);

    m_manager->DetermineUploadsEffectiveOrder();
    EXPECT_EQ((std::vector<int>{Place(p3), Place(a0), Place(a2), Place(Entry("cat", files[4]))}),
              (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(UploadQueueTest, PlaceInLineAnswersOnlyPlacedEntries)
{
    const QString a = Share("a.bin", 5000000), b = Share("b.bin", 5000000);
    m_manager->OnQueueUploadRequested("ann", a);
    m_manager->OnQueueUploadRequested("bob", b);
    out.clear();
    m_manager->OnUploadPlaceInLineRequested("bob", b);
    m_manager->OnUploadPlaceInLineRequested("bob", a); // not his
    m_manager->OnUploadPlaceInLineRequested("zed", b); // unknown user
    Entry("ann", a).ClearRelated("effective_upload_order");
    m_manager->OnUploadPlaceInLineRequested("ann", a); // no place
    EXPECT_EQ(Take("place"), QStringList({"place|bob|" + b + "|2"}));
}

// --- queue requests -----------------------------------------------------------

TEST_F(UploadQueueTest, PerUserLimitsCountOnlyQueuedUploads)
{
    const qint64 MiB = 1048576;
    const struct {
        const char* name;
        bool countLimit;            // limit 3 files
        bool sizeLimit;             // limit 50 MiB
        std::vector<qint64> queued; // the user's queued files
        const char* refusal;        // null: accepted
    } cases[] = {
        {"one below the file limit", true, false, {1, 1}, nullptr},
        {"at the file limit", true, false, {1, 1, 1}, "Too many files"},
        {"file limit off", false, false, {1, 1, 1, 1}, nullptr},
        {"50 MiB and a few bytes", false, true, {50 * MiB + 5}, nullptr},
        {"51 MiB", false, true, {30 * MiB, 21 * MiB}, "Too many megabytes"},
        {"size limit off", false, false, {60 * MiB}, nullptr},
        {"count checked before size", true, true, {20 * MiB, 20 * MiB, 20 * MiB}, "Too many files"},
    };
    const QString asked = Share("asked.bin", 1);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString user = QString("user%1").arg(++n);
        SetGlobalSetting("max_queued_uploads_per_user_enabled", c.countLimit ? "yes" : "no");
        SetGlobalSetting("max_queued_uploads_per_user", "3");
        SetGlobalSetting("max_queued_mb_per_user_enabled", c.sizeLimit ? "yes" : "no");
        SetGlobalSetting("max_queued_mb_per_user", "50");
        // Another user's queue and this user's finished upload never count.
        const QString big = Share(QString("big%1.bin").arg(n), 900 * MiB);
        m_manager->OnQueueUploadRequested("someone", big);
        m_manager->OnQueueUploadRequested(user, big);
        m_manager->SetUploadStatus(Entry(user, big), "complete");
        for (size_t i = 0; i < c.queued.size(); ++i)
            m_manager->OnQueueUploadRequested(user, Share(QString("q%1-%2.bin").arg(n).arg(i), c.queued[i]));
        out.clear();

        m_manager->OnQueueUploadRequested(user, asked);
        if (c.refusal) {
            EXPECT_EQ(Take("denied"), QStringList({"denied|" + user + "|" + asked + "|" + c.refusal}));
            EXPECT_FALSE(Entry(user, asked));
        } else {
            EXPECT_TRUE(Take("denied").isEmpty());
            EXPECT_EQ(Status(Entry(user, asked)), "queued");
        }
    }
    EXPECT_TRUE(Logged("Denied, too many files already queued by user"));
    EXPECT_TRUE(Logged("Denied, too many megabytes already queued by user"));
}

// A peer can ask under any number of names, each with a user's limits: the
// users who are not on the user list share one bound on what they have
// queued. While it is full of the uploads of users who are online, the next
// name is told to ask again later, as when its own queue is full; what waits
// for users the server has said are offline (gone, or names nobody ever
// used) makes room instead, the oldest first, without a word to its absent
// user. A user on the list is held to his own limits alone, online or not.
TEST_F(UploadQueueTest, UsersNotOnTheUserListShareOneBoundOnTheirQueuedUploads)
{
    const int kPerUser = 10;
    const int kNames = UploadQueue::kMaxQueuedUploadsOfStrangers / kPerUser;
    SetGlobalSetting("max_queued_uploads_per_user", QString::number(kPerUser));
    // No upload starts: every entry stays queued.
    SetGlobalSetting("upload_slots", "1");
    SetGlobalSetting("immediately_upload_small_files_enabled", "no");
    QStringList files;
    for (int i = 0; i <= kPerUser; ++i)
        files << Share(QString("f%1.bin").arg(i), 1000);
    Member("friend");
    Online("busy");
    m_manager->OnQueueUploadRequested("busy", files[kPerUser]);
    ASSERT_EQ(Status(Entry("busy", files[kPerUser])), "requesting");
    const auto name = [](int n) { return QString("name%1").arg(n); };
    // Thousands of requests: without their log lines.
    SetGlobalSetting("show_diagnostics", "no");
    for (int n = 0; n < kNames; ++n) {
        Online(name(n));
        for (int i = 0; i < kPerUser; ++i)
            m_manager->OnQueueUploadRequested(name(n), files[i]);
    }
    ASSERT_TRUE(Take("denied").isEmpty());
    ASSERT_EQ(m_manager->QueuedUploadCount(), UploadQueue::kMaxQueuedUploadsOfStrangers);
    SetGlobalSetting("show_diagnostics", "yes");

    // Full of the uploads of users who are online.
    const QString next = name(kNames);
    Online(next);
    m_manager->OnQueueUploadRequested(next, files[0]);
    EXPECT_EQ(Take("denied"), QStringList({"denied|" + next + "|" + files[0] + "|Too many files"}));
    EXPECT_FALSE(Entry(next, files[0]));
    EXPECT_TRUE(Logged("Denied, too many files already queued by users not on the user list"));

    // The friend's own limit, and only that, holds for him; his uploads
    // never make room, online or not.
    for (int i = 0; i <= kPerUser; ++i)
        m_manager->OnQueueUploadRequested("friend", files[i]);
    EXPECT_EQ(Take("denied"), QStringList({"denied|friend|" + files[kPerUser] + "|Too many files"}));
    EXPECT_EQ(Status(Entry("friend", files[0])), "queued");
    EXPECT_TRUE(Logged("Denied, too many files already queued by user"));
    m_manager->OnQueueUploadRequested(next, files[0]);
    EXPECT_EQ(Take("denied").size(), 1);

    // A stranger's upload that is no longer queued makes room for another.
    m_manager->SetUploadStatus(Entry(name(0), files[0]), "complete");
    m_manager->OnQueueUploadRequested(next, files[0]);
    EXPECT_TRUE(Take("denied").isEmpty());
    EXPECT_EQ(Status(Entry(next, files[0])), "queued");

    // Two names leave; a name that never came online asks, then an online
    // one: the oldest uploads of those who left go, one for each, and
    // nobody is told. The server knows nobody by the ghost's name.
    Offline(name(7));
    Offline(name(3));
    m_manager->OnQueueUploadRequested("ghost", files[0]);
    Offline("ghost");
    m_manager->OnQueueUploadRequested(next, files[1]);
    for (const QString& line : out)
        EXPECT_NE(line.section('|', 0, 0), "denied") << line.toStdString();
    out.clear();
    EXPECT_FALSE(Entry(name(3), files[0]));
    EXPECT_FALSE(Entry(name(3), files[1]));
    EXPECT_EQ(Status(Entry(name(3), files[2])), "queued");
    EXPECT_EQ(Status(Entry(name(7), files[0])), "queued");
    EXPECT_EQ(Status(Entry("ghost", files[0])), "queued");
    EXPECT_EQ(Status(Entry(next, files[1])), "queued");
    // The friend's beside the strangers'.
    EXPECT_EQ(m_manager->QueuedUploadCount(), UploadQueue::kMaxQueuedUploadsOfStrangers + kPerUser);
    EXPECT_TRUE(
        Logged("Removed the oldest queued upload of " + name(3) + ", who is offline, to make room for a new one"));

    // Those who left go oldest first, name3 before name7, then the ghost.
    for (int i = 2; i < kPerUser; ++i)
        m_manager->OnQueueUploadRequested(next, files[i]);
    EXPECT_FALSE(Entry(name(3), files[kPerUser - 1]));
    EXPECT_EQ(Status(Entry(name(7), files[0])), "queued");
    Online("other");
    for (int i = 0; i < kPerUser; ++i)
        m_manager->OnQueueUploadRequested("other", files[i]);
    EXPECT_FALSE(Entry(name(7), files[kPerUser - 1]));
    EXPECT_EQ(Status(Entry("ghost", files[0])), "queued");
    Online("third");
    m_manager->OnQueueUploadRequested("third", files[0]);
    EXPECT_FALSE(Entry("ghost", files[0]));
    EXPECT_EQ(Status(Entry("third", files[0])), "queued");
    EXPECT_TRUE(Take("denied").isEmpty());

    // With no stranger left whom the server has said is offline the share is
    // closed again; the friend offline keeps his uploads.
    Offline("friend");
    const QString late = name(kNames + 1);
    m_manager->OnQueueUploadRequested(late, files[0]);
    EXPECT_EQ(Take("denied"), QStringList({"denied|" + late + "|" + files[0] + "|Too many files"}));
    EXPECT_EQ(Status(Entry("friend", files[0])), "queued");
    EXPECT_EQ(m_manager->QueuedUploadCount(), UploadQueue::kMaxQueuedUploadsOfStrangers + kPerUser);
}

// At the strangers' bound, room is made only from the uploads of strangers
// the server has said are offline, the oldest first: never from those of a
// user whose status is not known (a new downloader whose first requests are
// still coming in, before the server answers for him; everyone while the
// server connection is down), of one online or away, nor the asker's own.
// Each request is then either queued or refused with its reason.
TEST_F(UploadQueueTest, RoomInTheStrangersShareIsMadeOnlyFromStrangersTheServerSaidAreOffline)
{
    enum Said { kOnline, kAway, kOffline, kUnknown };
    // Two strangers hold two queued uploads each, a's older than b's, and
    // fill the share; then one asks for a file.
    const struct {
        const char* what;
        Said a, b;
        const char* asker;     // "a", "b", or a new name
        const char* makesRoom; // whose oldest upload goes; "" when refused
    } cases[] = {
        {"offline, as the server said", kOffline, kOnline, "new", "a"},
        {"not answered for yet", kUnknown, kOnline, "new", ""},
        {"online", kOnline, kOnline, "new", ""},
        {"away", kAway, kUnknown, "new", ""},
        {"the oldest not known, the next offline", kUnknown, kOffline, "new", "b"},
        {"the asker himself, not answered for yet", kOnline, kUnknown, "b", ""},
        {"the asker himself, offline as the server said", kOffline, kOnline, "a", ""},
        {"the asker offline first, another offline next", kOffline, kOffline, "a", "b"},
        {"another offline before the asker", kOffline, kOffline, "b", "a"},
    };
    const int kPerUser = 10;
    SetGlobalSetting("max_queued_uploads_per_user", QString::number(kPerUser));
    // One upload of the crowd takes the one slot; the rest stays queued.
    SetGlobalSetting("upload_slots", "1");
    SetGlobalSetting("immediately_upload_small_files_enabled", "no");
    QStringList files;
    for (int i = 0; i < kPerUser; ++i)
        files << Share(QString("r%1.bin").arg(i), 1000);
    // Strangers online hold all but four places.
    const int kCrowd = UploadQueue::kMaxQueuedUploadsOfStrangers - 4;
    SetGlobalSetting("show_diagnostics", "no");
    for (int n = 0; m_manager->QueuedUploadCount() < kCrowd; ++n) {
        const QString name = QString("crowd%1").arg(n);
        Online(name);
        for (int i = 0; i < kPerUser && m_manager->QueuedUploadCount() < kCrowd; ++i)
            m_manager->OnQueueUploadRequested(name, files[i]);
    }
    ASSERT_EQ(m_manager->CountActiveUploads(), 1);
    ASSERT_TRUE(Take("denied").isEmpty());
    SetGlobalSetting("show_diagnostics", "yes");

    int round = 0;
    for (const auto& c : cases) {
        ++round;
        const auto name = [&](const QString& who) { return QString("%1%2").arg(who).arg(round); };
        const QString a = name("a"), b = name("b"), asker = name(c.asker);
        // Each asks before the server answers for him, as a new downloader does.
        for (const QString& holder : {a, b}) {
            m_manager->OnQueueUploadRequested(holder, files[0]);
            m_manager->OnQueueUploadRequested(holder, files[1]);
        }
        ASSERT_EQ(m_manager->QueuedUploadCount(), UploadQueue::kMaxQueuedUploadsOfStrangers) << c.what;
        const auto set = [&](const QString& user, Said status) {
            if (status == kOffline)
                Offline(user);
            else if (status == kUnknown)
                Unknown(user);
            else
                Online(user);
            if (status == kAway)
                User(user).Ensure("is_away");
        };
        set(a, c.a);
        set(b, c.b);
        out.clear();

        m_manager->OnQueueUploadRequested(asker, files[2]);
        const QString makesRoom = *c.makesRoom ? name(c.makesRoom) : QString();
        if (makesRoom.isEmpty()) {
            EXPECT_EQ(Take("denied"), QStringList({"denied|" + asker + "|" + files[2] + "|Too many files"})) << c.what;
            EXPECT_FALSE(Entry(asker, files[2])) << c.what;
        } else {
            EXPECT_EQ(Take("denied"), QStringList()) << c.what;
            EXPECT_EQ(Status(Entry(asker, files[2])), "queued") << c.what;
            EXPECT_TRUE(Logged("Removed the oldest queued upload of " + makesRoom +
                               ", who is offline, to make room for a new one"))
                << c.what;
        }
        // Nothing else went: only the oldest upload of the one who made room.
        for (const QString& holder : {a, b}) {
            EXPECT_EQ(Entry(holder, files[0]).IsNull(), holder == makesRoom) << c.what << " " << holder.toStdString();
            EXPECT_EQ(Status(Entry(holder, files[1])), "queued") << c.what << " " << holder.toStdString();
        }
        EXPECT_EQ(m_manager->QueuedUploadCount(), UploadQueue::kMaxQueuedUploadsOfStrangers) << c.what;

        // The crowd alone in the share again for the next case (ended, not
        // removed: the next request then goes behind the last one placed).
        for (const QString& user : {a, b, asker}) {
            for (const Item& upload : User(user).Related("upload_entry").ToVector())
                m_manager->SetUploadStatus(upload, "complete");
        }
        ASSERT_EQ(m_manager->QueuedUploadCount(), kCrowd) << c.what;
    }
}

TEST_F(UploadQueueTest, ExistingEntryIsKeptOrRequeuedWithItsOrder)
{
    SetGlobalSetting("max_queued_uploads_per_user", "1");
    const QString a = Share("a.bin", 5000000), b = Share("b.bin", 5000000);
    m_manager->OnQueueUploadRequested("ann", a);
    const Item entry = Entry("ann", a);
    const QString order = entry.Get("upload_order").toQString();
    const int place = Place(entry);

    for (const char* status : {"queued", "uploading"}) {
        SCOPED_TRACE(status);
        m_manager->SetUploadStatus(entry, status);
        out.clear();
        m_manager->OnQueueUploadRequested("ann", a);
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(Status(entry), status);
    }
    EXPECT_TRUE(Logged("Already queued"));

    // The user is at his limit (b queued) and the file was asked for under
    // another name: the finished entry comes back as it was.
    m_manager->SetUploadStatus(entry, "aborted");
    m_manager->OnQueueUploadRequested("ann", b);
    for (const char* status : {"complete", "aborted", "denied", "local error"}) {
        SCOPED_TRACE(status);
        m_manager->SetUploadStatus(entry, status);
        out.clear();
        m_manager->OnQueueUploadRequested("ann", QString(a).replace('/', '\\'));
        EXPECT_TRUE(Take("denied").isEmpty());
        EXPECT_EQ(Status(entry), "queued");
        EXPECT_EQ(entry.Get("upload_order").toQString(), order);
        EXPECT_EQ(Place(entry), place);
        EXPECT_EQ(entry.Get("filename_as_requested").toQString(), a);
        EXPECT_TRUE(Logged(QString("%1, re-queueing").arg(status)));
    }
}

TEST_F(UploadQueueTest, RefusalsComeInOrderNotSharedThenPendingShutdown)
{
    const QString a = Share("a.bin", 5000000);
    m_manager->OnQueueUploadRequested("ann", a);
    m_manager->SetUploadStatus(Entry("ann", a), "complete");
    SetVolatileSetting("finish_uploads_and_quit", "yes");
    out.clear();

    m_manager->OnQueueUploadRequested("ann", m_dir.path() + "/missing.bin");
    m_manager->OnQueueUploadRequested("ann", a); // a re-queue is refused too
    m_manager->OnQueueUploadRequested("bob", a);
    Flag(User("eve"), "unshared");
    m_manager->OnQueueUploadRequested("eve", a);
    EXPECT_EQ(Take("denied"),
              QStringList({"denied|ann|" + m_dir.path() + "/missing.bin|File not shared.",
                           "denied|ann|" + a + "|Pending shutdown.", "denied|bob|" + a + "|Pending shutdown.",
                           "denied|eve|" + a + "|File not shared."}));
    EXPECT_EQ(Status(Entry("ann", a)), "complete");
    EXPECT_FALSE(Entry("bob", a));
    EXPECT_TRUE(Logged("Denied, pending shutdown."));
    EXPECT_TRUE(Logged("Denied, file not shared"));
}

TEST_F(UploadQueueTest, BackslashedVirtualPathFindsTheFileAndKeepsThePeersText)
{
    Code(QFileInfo(m_dir.path()).path(), "@@qwert");
    const QString local = Share("Song.mp3", 5000000);
    const QString virtualPath = "@@qwert\\" + QFileInfo(m_dir.path()).fileName() + "\\Song.mp3";
    m_manager->OnQueueUploadRequested("ann", virtualPath);
    const Item entry = Entry("ann", local);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry.Get("filename_as_requested").toQString(), virtualPath);
    EXPECT_EQ(Take("track"), QStringList({"track|ann"}));

    QString slashed = virtualPath;
    slashed.replace('\\', '/');
    m_manager->OnQueueUploadRequested("ann", slashed);
    EXPECT_TRUE(Logged("Already queued"));
    EXPECT_EQ(m_store["upload_entry"].ItemCount(), 1);

    m_manager->OnQueueUploadRequested("ann", virtualPath + "x");
    EXPECT_EQ(Take("denied"), QStringList({"denied|ann|" + virtualPath + "x|File not shared."}));
}

TEST_F(UploadQueueTest, SmallFileFlagBoundary)
{
    SetGlobalSetting("immediately_upload_small_files_kb", "2");
    const struct {
        qint64 size;
        const char* enabled;
        bool small;
    } cases[] = {{2047, "yes", true}, {2048, "yes", false}, {0, "yes", true}, {5, "no", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SetGlobalSetting("immediately_upload_small_files_enabled", c.enabled);
        const QString path = Share(QString("s%1.bin").arg(++n), c.size);
        m_manager->OnQueueUploadRequested("ann", path);
        EXPECT_EQ(Entry("ann", path).Has("immediate_upload"), c.small);
    }
    // A push never gets the flag.
    SetGlobalSetting("immediately_upload_small_files_enabled", "yes");
    const QString pushed = Share("pushed.bin", 1);
    m_manager->UploadFileToUser("bob", pushed);
    EXPECT_FALSE(Entry("bob", pushed).Has("immediate_upload"));
}

TEST_F(UploadQueueTest, PushAnnouncesTheFileAndSkipsTheRequestRules)
{
    SetGlobalSetting("max_queued_uploads_per_user", "0");
    SetVolatileSetting("finish_uploads_and_quit", "yes");
    const QString a = Share("a.bin", 6000000000LL);
    m_manager->UploadFileToUser("bob", a);
    EXPECT_EQ(out, QStringList({"notice|bob|" + a + "|6000000000", "track|bob"}));
    EXPECT_EQ(Status(Entry("bob", a)), "queued");
    out.clear();

    m_manager->UploadFileToUser("bob", a); // exists: announced again, kept
    EXPECT_EQ(out, QStringList({"notice|bob|" + a + "|6000000000"}));
    out.clear();

    Flag(User("eve"), "unshared");
    m_manager->UploadFileToUser("eve", a);
    m_manager->UploadFileToUser("bob", m_dir.path() + "/missing.bin");
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(Logged("Can't upload, file is either not shared or not shared with that particular user."));
}

TEST_F(UploadQueueTest, EmptyShareCheck)
{
    SetGlobalSetting("check_for_empty_shares", "yes");
    auto listOf = [](int folders) {
        auto map = std::make_shared<FileInfoMap>();
        for (int i = 0; i < folders; ++i)
            (*map)["@@abcde\\f" + std::to_string(i)];
        return map;
    };
    const QString message = GlobalSetting("empty_share_message");
    const struct {
        const char* name;
        bool inUserList;
        int publicFolders;
        int privateFolders;
        const char* text;  // the warning text setting
        const char* check; // check status after the list
        bool warned;
    } cases[] = {
        {"stranger, empty share", false, 0, 0, nullptr, "empty", true},
        {"stranger, only a private share", false, 0, 2, nullptr, "empty", true},
        {"stranger, shares something", false, 1, 0, nullptr, "not_empty", false},
        {"empty warning text", false, 0, 0, "", "empty", false},
        {"user in the list is never checked", true, 0, 0, nullptr, "", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString user = QString("u%1").arg(++n);
        SetGlobalSetting("empty_share_message", c.text ? c.text : message);
        if (c.inUserList)
            Member(user);
        const QString path = Share(QString("e%1.bin").arg(n), 5000000);
        m_manager->OnQueueUploadRequested(user, path);
        EXPECT_EQ(Take("list?").size(), c.inUserList ? 0 : 1);
        m_manager->onUserShare(user, listOf(c.publicFolders), listOf(c.privateFolders), {});
        EXPECT_EQ(User(user).Get("empty_share_check_status").toQString(), c.check);
        EXPECT_EQ(Take("pm"), c.warned ? QStringList({"pm|" + user + "|" + message}) : QStringList());
        EXPECT_EQ(User(user).Has("sent_empty_share_warning_message"), c.warned);
        EXPECT_EQ(Status(Entry(user, path)), "queued");

        // Asked once per run; later lists (browsing) are not looked at.
        m_manager->OnQueueUploadRequested(user, Share(QString("e%1b.bin").arg(n), 5000000));
        m_manager->onUserShare(user, listOf(0), listOf(0), {});
        EXPECT_TRUE(Take("list?").isEmpty());
        EXPECT_EQ(User(user).Get("empty_share_check_status").toQString(), c.check);
    }
    EXPECT_TRUE(Logged("Sent empty share warning message to user u1"));
}

TEST_F(UploadQueueTest, UnshareRefusesAndRemovesEveryEntryReshareSendsNothing)
{
    const QString a = Share("a.bin", 5000000), b = Share("b.bin", 5000000), c = Share("c.bin", 5000000);
    Online("ann");
    for (const QString& path : {a, b, c})
        m_manager->OnQueueUploadRequested("ann", path);
    m_manager->OnQueueUploadRequested("bob", a);
    m_manager->SetUploadStatus(Entry("ann", c), "complete");
    ASSERT_EQ(Status(Entry("ann", a)), "requesting");
    out.clear();

    m_manager->UnshareFilesFromUser("ann");
    QStringList denied = Take("denied");
    denied.sort();
    EXPECT_EQ(denied, QStringList({"denied|ann|" + a + "|File not shared.", "denied|ann|" + b + "|File not shared.",
                                   "denied|ann|" + c + "|File not shared."}));
    EXPECT_TRUE(User("ann").Related("upload_entry").IsEmpty());
    EXPECT_TRUE(User("ann").Has("unshared"));
    EXPECT_TRUE(Entry("bob", a));

    m_manager->ReshareFilesWithUser("ann");
    EXPECT_FALSE(User("ann").Has("unshared"));
    EXPECT_TRUE(out.isEmpty());
    m_manager->OnQueueUploadRequested("ann", a);
    EXPECT_TRUE(Entry("ann", a));
}

// --- slots, speed shares, starting ----------------------------------------------

TEST_F(UploadQueueTest, StartNewUploadsServesOnlineUsersOneAtATimeWithinTheSlots)
{
    SetGlobalSetting("immediately_upload_small_files_kb", "1");
    const QString a1 = Share("a1.bin", 6000000000LL), a2 = Share("a2.bin", 5000);
    const QString b1 = Share("b1.bin", 5000), c1 = Share("c1.bin", 5000), d1 = Share("d1.bin", 10);
    m_manager->OnQueueUploadRequested("ann", a1);
    m_manager->OnQueueUploadRequested("ann", a2);
    m_manager->OnQueueUploadRequested("off", b1);
    m_manager->OnQueueUploadRequested("cat", c1);
    m_manager->OnQueueUploadRequested("dan", d1); // small
    EXPECT_TRUE(Take("request").isEmpty());       // nobody online yet

    // The offline user's entry is passed over and keeps its place; ann gets
    // one upload (her first, announced with its full size).
    for (const char* user : {"dan", "ann", "cat"})
        Online(user);
    m_manager->StartNewUploads();
    EXPECT_EQ(Take("request"), QStringList({"request|dan|" + d1 + "|10|7", "request|ann|" + a1 + "|6000000000|8"}));
    EXPECT_EQ(Status(Entry("ann", a1)), "requesting");
    EXPECT_EQ(Entry("ann", a1).Get("transfer_req").toUInt(), 8u);
    EXPECT_EQ(Status(Entry("ann", a2)), "queued");
    EXPECT_EQ(Place(Entry("off", b1)), 3);

    // The small upload does not take the slot, but HasFreeUploadSlot counts it.
    EXPECT_EQ(m_manager->CountActiveUploads(), 2);
    EXPECT_EQ(m_manager->QueuedUploadCount(), 3);
    EXPECT_FALSE(m_manager->HasFreeUploadSlot());
    for (int bad : {0, 100, -1}) {
        m_manager->SetUploadSlots(bad);
        EXPECT_EQ(GlobalSetting("upload_slots"), "1");
    }
    SetGlobalSetting("upload_slots", "2");
    EXPECT_FALSE(m_manager->HasFreeUploadSlot());
    m_manager->StartNewUploads();
    EXPECT_EQ(Take("request"), QStringList({"request|cat|" + c1 + "|5000|9"}));

    // Lowering stops nothing; the next ordinary upload waits for a slot.
    m_manager->SetUploadSlots(1);
    m_manager->SetUploadStatus(Entry("ann", a1), "complete");
    m_manager->StartNewUploads();
    EXPECT_TRUE(Take("request").isEmpty());
    m_manager->SetUploadStatus(Entry("cat", c1), "aborted");
    m_manager->StartNewUploads();
    EXPECT_EQ(Take("request"), QStringList({"request|ann|" + a2 + "|5000|10"}));

    Online("off");
    m_manager->SetUploadSlots(3);
    EXPECT_EQ(Take("request"), QStringList({"request|off|" + b1 + "|5000|11"}));
}

// The queue keeps its counts and the uploads that may start as the store
// changes, instead of walking the queue and the users online each time:
// after every kind of change, made by the queue or by anyone else (the
// server's online flags, the user list, the transfers window removing an
// entry, privileges and a new serving order), they agree with a walk of the
// whole store, and a start serves exactly the uploads a walk in serving
// order picks.
TEST_F(UploadQueueTest, CountsAndStartsFollowEveryChangeOfTheStoreAsAWalkFindsIt)
{
    SetGlobalSetting("upload_slots", "2");
    SetGlobalSetting("max_queued_uploads_per_user", "6");
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files << Share(QString("g%1.bin").arg(i), i % 3 == 0 ? 10 : 1000000);
    const QStringList users = {"u0", "u1", "u2", "u3"};
    const auto entries = [&] { return m_store["upload_entry"].AllItems().ToVector(); };
    const auto queued = [](const Item& upload) { return Status(upload) == "queued"; };
    const auto active = [](const Item& upload) { return upload.Get("upload_entry_status").Has("is_active"); };
    const auto check = [&](int step) {
        int all = 0, running = 0;
        for (const Item& upload : entries()) {
            all += queued(upload) ? 1 : 0;
            running += active(upload) ? 1 : 0;
        }
        EXPECT_EQ(m_manager->QueuedUploadCount(), all) << step;
        EXPECT_EQ(m_manager->CountActiveUploads(), running) << step;
    };
    // The requests a start sends, found by walking the store in serving order.
    const auto walk = [&] {
        std::multimap<int, Item> small, ordinary;
        std::set<Item> busy;
        int ordinaryActive = 0;
        for (const Item& upload : entries()) {
            if (active(upload)) {
                busy.insert(upload.Get("user"));
                ordinaryActive += upload.Has("immediate_upload") ? 0 : 1;
            } else if (queued(upload) && upload.Get("user").Has("is_online") && upload.Has("effective_upload_order")) {
                (upload.Has("immediate_upload") ? small : ordinary).emplace(Place(upload), upload);
            }
        }
        QStringList requests;
        const auto start = [&](const Item& upload) {
            busy.insert(upload.Get("user"));
            requests << upload.Get("user").toQString() + "|" + upload.Get("filename_as_requested").toQString();
        };
        for (const auto& upload : small) {
            if (!busy.count(upload.second.Get("user")))
                start(upload.second);
        }
        int free = GlobalSetting("upload_slots").toInt() - ordinaryActive;
        for (const auto& upload : ordinary) {
            if (free > 0 && !busy.count(upload.second.Get("user"))) {
                start(upload.second);
                --free;
            }
        }
        return requests;
    };
    const auto requested = [&] {
        QStringList requests;
        for (const QString& line : Take("request"))
            requests << line.section('|', 1, 2);
        return requests;
    };

    int starts = 0;
    std::mt19937 random(5);
    const auto any = [&](const QStringList& list) { return list[int(random() % unsigned(list.size()))]; };
    SetGlobalSetting("show_diagnostics", "no");
    for (int step = 0; step < 3000; ++step) {
        const QString user = any(users);
        bool started = false; // the change starts what may start by itself
        switch (random() % 10) {
        case 0:
        case 1:
            m_manager->OnQueueUploadRequested(user, any(files));
            started = true;
            break;
        case 2:
            started = !User(user).Has("is_online");
            if (started)
                Online(user);
            else
                Offline(user);
            break;
        case 3:
            if (User(user).Has("in_user_list"))
                User(user).ClearRelated("in_user_list");
            else
                Member(user);
            break;
        case 4: {
            // Mostly an upload that ends, which frees its user and maybe a slot.
            std::vector<Item> running, all = entries();
            std::copy_if(all.begin(), all.end(), std::back_inserter(running), active);
            const char* ends[] = {"complete", "aborted", "denied"};
            const char* others[] = {"queued", "uploading"};
            if (!running.empty() && random() % 4 != 0)
                m_manager->SetUploadStatus(running[random() % running.size()], ends[random() % 3]);
            else if (!all.empty())
                m_manager->SetUploadStatus(all[random() % all.size()], others[random() % 2]);
            break;
        }
        case 5: {
            const std::vector<Item> all = entries();
            if (!all.empty())
                all[random() % all.size()].Remove();
            break;
        }
        case 6:
            if (User(user).Has("is_privileged"))
                User(user).ClearRelated("is_privileged");
            else
                Flag(User(user), "is_privileged");
            m_manager->DetermineUploadsEffectiveOrder();
            break;
        case 7: {
            const int count = int(1 + random() % 3);
            started = count > GlobalSetting("upload_slots").toInt();
            m_manager->SetUploadSlots(count);
            break;
        }
        default:
            m_manager->StartNewUploads();
            started = true;
            break;
        }
        check(step);
        // What the change started went to users online, and left nothing
        // that may start.
        for (const QString& request : requested()) {
            EXPECT_TRUE(started) << step;
            EXPECT_TRUE(User(request.section('|', 0, 0)).Has("is_online")) << step << request.toStdString();
            ++starts;
        }
        if (started)
            EXPECT_EQ(walk(), QStringList()) << step;
        const QStringList expected = walk();
        m_manager->StartNewUploads();
        const QStringList made = requested();
        EXPECT_EQ(made, expected) << step;
        starts += made.size();
        check(step);
    }
    // The walk found uploads to start often enough to say something.
    EXPECT_GT(starts, 100);
}

TEST_F(UploadQueueTest, SpeedShareDividesTheLimitAmongActiveUploads)
{
    const struct {
        int limit;
        bool enabled;
        int active;
        int share;
    } cases[] = {{100, true, 3, 33}, {2, true, 3, 1}, {100, true, 0, 100},
                 {100, false, 3, 0}, {0, true, 3, 0}, {-5, true, 1, 0}};
    std::vector<Item> uploads;
    for (int i = 0; i < 3; ++i) {
        const QString path = Share(QString("s%1.bin").arg(i), 5000000);
        m_manager->OnQueueUploadRequested(QString("u%1").arg(i), path);
        uploads.push_back(Entry(QString("u%1").arg(i), path));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " " << c.enabled << " " << c.active);
        for (int i = 0; i < 3; ++i)
            m_manager->SetUploadStatus(uploads[size_t(i)], i < c.active ? "uploading" : "queued");
        m_manager->SetUploadSpeedLimitEnabled(c.enabled);
        m_manager->SetUploadSpeedLimit(c.limit);
        m_manager->UploadPacing().carry = 77;
        m_manager->UpdateUploadSpeedShares();
        EXPECT_EQ(m_manager->UploadSpeedShare(), c.share);
        EXPECT_EQ(m_manager->EffectiveUploadLimit(), c.share ? c.limit : 0);
        EXPECT_EQ(m_manager->UploadPacing().carry, c.share ? 0 : 77);
    }
    // A load recomputes the shares from the stored settings.
    SetGlobalSetting("upload_speed_limit", "90");
    SetGlobalSetting("upload_speed_limit_enabled", "yes");
    m_manager->OnDataLoaded();
    EXPECT_EQ(m_manager->UploadSpeedShare(), 90);
}

TEST_F(UploadQueueTest, AcceptsUploadsFromListedUsersOrGroups)
{
    Member("listed");
    Member("grouped", {"friends"});
    m_store["user_list_group"]["friends"].Ensure("accept_uploads");
    const struct {
        const char* user;
        const char* listSetting;
        bool accepted;
    } cases[] = {{"stranger", "yes", false}, {"listed", "yes", true}, {"listed", "no", false}, {"grouped", "no", true}};
    for (const auto& c : cases) {
        SetGlobalSetting("accept_userlist_uploads", c.listSetting);
        EXPECT_EQ(m_manager->AcceptsUploadsFrom(c.user), c.accepted) << c.user << " " << c.listSetting;
    }
}

// --- status changes and negotiation ------------------------------------------------

TEST_F(UploadQueueTest, AbortingARunningUploadTellsTheDownloader)
{
    const QString a = Share("a.bin", 5000000);
    m_manager->OnQueueUploadRequested("ann", QString(a).replace('/', '\\'));
    const Item entry = Entry("ann", a);
    const QDateTime at(QDate(2024, 2, 29), QTime(23, 59, 58));
    m_manager->SetClock([&] { return at; });

    m_manager->SetUploadStatus(entry, "aborted"); // from queued: no notice
    EXPECT_TRUE(Take("message").isEmpty());
    // Every change, active or not, is stamped with the queue's clock.
    EXPECT_EQ(VolatileSetting("last_upload_state_change"), at.toString(Qt::TextDate));
    EXPECT_EQ(entry.Get("last_status_change_time").toQString(), at.toString(Qt::TextDate));

    m_manager->SetUploadStatus(entry, "uploading");
    m_manager->SetUploadStatus(entry, "aborted");
    const QByteArray asked = QString(a).replace('/', '\\').toUtf8();
    EXPECT_EQ(Take("message"),
              QStringList({"message|ann|" + QString::fromLatin1(Hex(Body().u32(46).str(asked).bytes()).c_str())}));
    EXPECT_TRUE(Logged("Upload of a.bin to ann aborted, sending upload failed notification."));

    m_manager->SetUploadStatus(entry, "uploading");
    m_manager->SetUploadStatus(entry, "complete");
    EXPECT_TRUE(Take("message").isEmpty());
}

TEST_F(UploadQueueTest, TransferResponses)
{
    const QString readable = Share("ok.bin", 3, "abc");
    const QString vanished = Share("gone.bin", 3); // indexed, not on disk
    Online("ann");
    Online("bob");
    m_manager->OnQueueUploadRequested("ann", readable);
    m_manager->OnQueueUploadRequested("bob", vanished);
    const Item ok = Entry("ann", readable), gone = Entry("bob", vanished);
    const uint okToken = ok.Get("transfer_req").toUInt(), goneToken = gone.Get("transfer_req").toUInt();
    const Item download = m_store["download_entry"].NewItem();
    download.Relate(m_store["transfer_req"]["500"]);
    m_store["transfer_req"]["501"];
    out.clear();

    const struct {
        const char* name;
        const char* user;
        uint token;
        bool accepted;
        const char* log;
    } ignored[] = {
        {"unknown token", "ann", 999, true, "req not found"},
        {"a download's token", "ann", 500, true, "Found download, not processing"},
        {"a token of no entry", "ann", 501, true, "Neither upload or download attached to req, weird"},
        {"another user's upload", "bob", okToken, false,
         "Upload user ann not the same as user who opened the connection, not doing anything"},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.name);
        m_manager->OnFileTransferResponse(c.user, c.token, c.accepted, false, 0, "Cancelled");
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(Logged(c.log));
        EXPECT_EQ(Status(ok), "requesting");
    }

    m_manager->OnFileTransferResponse("ann", okToken, true, true, 3, "");
    EXPECT_EQ(out, QStringList({"connect|ann"}));
    EXPECT_EQ(Status(ok), "connecting");
    out.clear();
    m_manager->OnFileTransferResponse("ann", okToken, true, true, 3, "");
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(Logged("Upload no longer in requesting phase, instead status is connecting. Not processing."));

    m_manager->OnFileTransferResponse("bob", goneToken, true, false, 0, "");
    EXPECT_EQ(Take("denied"), QStringList({"denied|bob|" + vanished + "|File read error."}));
    EXPECT_EQ(Status(gone), "local error");

    // A late refusal ends even a connecting upload, keeps the peer's text and
    // lets the next one start.
    const QString next = Share("next.bin", 3, "xyz");
    m_manager->OnQueueUploadRequested("ann", next);
    EXPECT_EQ(Status(Entry("ann", next)), "queued");
    m_manager->OnFileTransferResponse("ann", okToken, false, false, 0, "Cancelled, really");
    EXPECT_EQ(Status(ok), "denied");
    EXPECT_EQ(ok.Get("denial_reason").toQString(), "Cancelled, really");
    EXPECT_EQ(Status(Entry("ann", next)), "requesting");
    EXPECT_TRUE(Logged("Upload was not accepted, marking denied. Reason: Cancelled, really"));
}

// Withdrawing a folder, or narrowing who may see it, stops the uploads that
// were queued from it before they send anything.
TEST_F(UploadQueueTest, UploadsOfAWithdrawnFolderAreRefusedBeforeTheyStart)
{
    for (const bool removeRoot : {true, false}) {
        SCOPED_TRACE(removeRoot ? "folder unshared" : "folder narrowed to the user list");
        out.clear();
        const QString a = Share(QString("a%1.bin").arg(removeRoot), 3, "abc");
        const QString b = Share(QString("b%1.bin").arg(removeRoot), 3, "def");
        Offline("ann");
        m_manager->OnQueueUploadRequested("ann", a);
        m_manager->OnQueueUploadRequested("ann", b);
        Online("ann");
        m_manager->StartNewUploads();
        const Item requesting = Entry("ann", a);
        ASSERT_EQ(Status(requesting), "requesting");
        const uint token = requesting.Get("transfer_req").toUInt();
        out.clear();

        // Before the acceptance is acted on, and before b's request is sent.
        if (removeRoot)
            m_root.Remove();
        else
            m_root.ClearRelated("shared_public");
        m_manager->OnFileTransferResponse("ann", token, true, true, 3, "");
        EXPECT_EQ(out, QStringList({"denied|ann|" + a + "|File not shared.", "denied|ann|" + b + "|File not shared."}));
        EXPECT_TRUE(User("ann").Related("upload_entry").IsEmpty());

        // Shared again for the next case.
        if (removeRoot) {
            m_root = Root(m_dir.path());
            m_folder.Relate(m_root);
        }
        Flag(m_root, "shared_public");
    }
}

TEST_F(UploadQueueTest, RemovingARunningUploadStopsItsTask)
{
    const QString a = Share("a.bin", 3, "abc"), b = Share("b.bin", 3, "def");
    Online("ann");
    m_manager->OnQueueUploadRequested("ann", a);
    m_manager->OnQueueUploadRequested("ann", b);
    const Item running = Entry("ann", a);
    m_manager->SetUploadStatus(running, "uploading");
    auto* task = new UploadTask(nullptr, a, 1);
    running.Relate(m_store["upload_task"][ItemKey::FromPointer(task)]);
    QPointer<UploadTask> watch(task);
    out.clear();

    m_manager->RemoveUpload(running);
    EXPECT_TRUE(task->IsStopped());
    EXPECT_EQ(Take("request"), QStringList({"request|ann|" + b + "|3|8"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

} // namespace
