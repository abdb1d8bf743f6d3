// A transfer queue with the server connection and the peer layer around it,
// on a clock the tests set. Nothing is connected: the peer layer keeps every
// message it is given as an unsent message, which the tests read back.
#pragma once

#include "qtclient/transfers/transferqueuemanager.h"

#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/downloadtask.h"
#include "qtclient/transfers/tests/transfertestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

namespace downloadtest {

using transfertest::SocketPair;
using transfertest::WaitUntil;

// Becomes the log sink when the fixture is built and clears the sink when it is destroyed. The
// fixture resets the server, the peer layer and the manager in TearDown, before this member goes,
// so their log lines are still collected.
class LogLines : public LogSink {
public:
    LogLines() { SetLogSink(this); }
    ~LogLines() override { SetLogSink(nullptr); }
    // The transfer queue's lines only, without the time stamp and the
    // indentation.
    void ShowLogLine(const QString& area, const QString& line) override
    {
        if (area != QLatin1String("Transfer Queue"))
            return;
        // Only the first "] " counts. For a line such as "[x]   Accepted", the stored text is
        // "Transfer Queue: Accepted". A line with no "] " is kept whole, trimmed of outer white
        // space.
        const int at = line.indexOf(QStringLiteral("] "));
        lines.append(area + ": " + (at >= 0 ? line.mid(at + 2) : line).trimmed());
    }
    // Matches a whole stored line exactly, not a part of one.
    bool Has(const QString& line) const { return lines.contains(line); }
    QStringList lines;
};

// One peer message, in words: "43 Music\a.mp3", "41 7 denied Cancelled",
// "41 7 allowed", "51 Music\a.mp3", "50 Music\a.mp3 File not shared.".
inline QString Describe(const QByteArray& message)
{
    // A read cursor into the message, moved forward by the readers below.
    int at = 0;
    auto u32 = [&] {
        // A read past the end gives all ones and leaves the cursor where it is.
        if (at + 4 > message.size())
            return quint32(0xffffffff);
        const quint32 v = qFromLittleEndian<quint32>(message.constData() + at);
        at += 4;
        return v;
    };
    auto str = [&] {
        // A string is a 4-byte length followed by that many bytes of UTF-8.
        const quint32 n = u32();
        const QString text = QString::fromUtf8(message.mid(at, int(n)));
        at += int(n);
        return text;
    };
    const quint32 code = u32();
    QString text = QString::number(code);
    switch (code) {
    // The layout is a 4-byte token and then a one-byte flag. A nonzero flag reads as allowed. A
    // zero flag is followed by a reason string. So code 41, token 7, flag 0 and "Cancelled" give
    // "41 7 denied Cancelled". The flag is skipped even when the message ends before it.
    case 41: {
        text += QLatin1Char(' ') + QString::number(u32());
        const bool allowed = at < message.size() && message.at(at) != 0;
        ++at;
        text += allowed ? QStringLiteral(" allowed") : QStringLiteral(" denied ") + str();
        break;
    }
    case 43:
    case 46:
    case 51: text += QLatin1Char(' ') + str(); break;
    case 50:
        text += QLatin1Char(' ') + str();
        text += QLatin1Char(' ') + str();
        break;
    // Any other code is shown as a hex dump of the whole message, code included.
    default: return text + QStringLiteral(" (") + QString::fromLatin1(message.toHex(' ')) + QLatin1Char(')');
    }
    // Bytes left after the known fields are counted in the text, so a message with extra fields
    // never equals the plain form the tests expect.
    if (at != message.size())
        text += QStringLiteral(" +%1 bytes").arg(message.size() - at);
    return text;
}

class DownloadQueueFixture : public ::testing::Test {
protected:
    // The setting types are declared before any SetGlobalSetting call. The shared periodic timers
    // are stopped, so none of them fires while a test waits in an event loop. Periodic work then
    // happens only when a test calls it, as EveryFiveMinutes is called below.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DeclareSettingTypes(store);
        PeriodicTimers* timers = PeriodicTimers::Instance();
        for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                          timers->TenMinuteTimer(), timers->HourTimer()})
            t->stop();
        // The server registers its item types before the share types and the manager are created.
        server = std::make_unique<Server>();
        server->RegisterItemTypes();
        // Types of the shares that the queue relates to.
        store.CreateType("file_size", TypeKind::Value, true);
        // A shared file is linked to its folder, its name and its size.
        Type& file = store.CreateType("shared_file", TypeKind::Link, true);
        file.Relate(store.CreateType("shared_file_folder", TypeKind::Link, true), 1, 0);
        file.Relate(store.CreateType("shared_file_name", TypeKind::Link, true), 1, 0);
        file.Relate(store.CreateType("shared_file_size", TypeKind::Value, true), 1, 0);
        SetGlobalSetting("show_diagnostics", "yes");
        SetGlobalSetting("username", "me");
        peer = std::make_unique<PeerMessenger>(admission, frameBudget);
        peer->SetListenAddress(QHostAddress::LocalHost);
        // Every file a test checks therefore lies under dir.path(): complete files under
        // "complete/<user>/…" and partial ones under "downloading/…".
        SetGlobalSetting("download_folder", dir.path());
        manager = std::make_unique<TransferQueueManager>();
        // The manager reads the time through this lambda. A test moves time by assigning to now,
        // as in "now = now.addSecs(10)". The lambda captures this, so the manager must be gone
        // before the fixture is.
        manager->SetClock([this] { return now; });
    }

    // Deferred deletes are flushed before and after the manager is reset. This way, objects it
    // handed to deleteLater are destroyed while the peer layer and the server still exist.
    // Teardown runs in the reverse order of creation.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        peer.reset();
        server.reset();
    }

    Item User(const QString& name) { return store["user"][name]; }
    void SetOnline(const QString& name) { User(name).Ensure("is_online"); }
    // A user who may send us files unasked.
    void AcceptUploadsFrom(const QString& name)
    {
        SetGlobalSetting("accept_userlist_uploads", "yes");
        User(name).Ensure("in_user_list");
    }

    // The messages handed to the peer layer for the user, oldest first; the
    // list is emptied.
    QStringList TakeSent(const QString& name)
    {
        QStringList sent;
        const Item user = store["user"].FindItem(name);
        if (!user)
            return sent;
        const ItemSet queued = user.Related("unsent_message");
        // The unsent messages are sorted by send_order, ascending. They are removed afterwards, so
        // the next call returns only messages sent later.
        for (const Item& item : ItemSet::SortedByNumber(queued, "send_order", true)) {
            const MemStream* message = item.toPointer<const MemStream>();
            sent << Describe(QByteArray(message->data(), message->size()));
        }
        ItemSet::RemoveItems(queued);
        return sent;
    }

    static QString Status(const Item& download) { return download.Get("download_entry_status").toQString(); }
    static QString Text(const Item& item, const char* attribute) { return item.Get(attribute).toQString(); }
    // Uses the text-date format, the same one the tests compare stored times against.
    QString NowPlus(int seconds) const { return now.addSecs(seconds).toString(Qt::TextDate); }

    // Takes the folder before the name, while AddDownload takes the name first. The download is
    // not single, with save level 0 and no local subfolder.
    Item Add(const QString& user, const std::string& folder, const std::string& name, qint64 size = 1000,
             bool paused = false)
    {
        return manager->AddDownload(user, name, folder, size, false, 0, std::string(), paused);
    }

    // Starts the entry's transfer on a loopback connection, as when the
    // uploader's file connection arrives for an accepted request; returns the
    // uploader's end.
    QTcpSocket* Run(const Item& download, uint token)
    {
        // The entry is tied to the token first, so OnFileConnection can find the download by user
        // and token. The manager gets the far end. The near end is kept in uploaders and lives
        // until the fixture ends. Returns nullptr when the loopback pair cannot be opened.
        download.Relate(store["remote_transfer_req"][ItemKey::FromUInt(token)]);
        auto pair = std::make_unique<SocketPair>();
        if (!pair->Open())
            return nullptr;
        manager->OnFileConnection(download.Get("user").toQString(), pair->far, token);
        uploaders.emplace_back(pair->near);
        return pair->near;
    }

    static DownloadTask* TaskOf(const Item& download)
    {
        // Null when the entry has no running task.
        return download.Get("download_task").toPointer<DownloadTask>();
    }

    ScopedDataStore store;
    QTemporaryDir dir;
    LogLines log;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 30, 0));
    std::unique_ptr<Server> server;
    PeerAdmission admission{PeerAdmission::LimitsFor(PeerAdmission::kWantedOpenFiles)};
    FrameBudget frameBudget;
    std::unique_ptr<PeerMessenger> peer;
    std::unique_ptr<TransferQueueManager> manager;
    // Holds the uploader ends that Run returns, so they outlive each test body.
    std::vector<std::unique_ptr<QTcpSocket>> uploaders;
};

} // namespace downloadtest
