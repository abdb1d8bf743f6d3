// Shared helpers of the shares tests: a fresh item store with the schema of
// the server connection and the shares manager, share trees built straight
// into the store, a capture of the peer messages the manager sends, and
// expected message bodies written field by field.
#pragma once

#include "qtclient/transfers/sharedfoldersmanager.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/periodictimers.h"

#include "tests/support/qttestsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sharestest {

using qttest::WaitUntil;

inline std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// A message body written field by field, as the receiving peer reads it.
class Body {
public:
    Body& u8(quint8 v)
    {
        m_bytes.append(char(v));
        return *this;
    }
    Body& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        m_bytes.append(b, 4);
        return *this;
    }
    Body& u64(quint64 v)
    {
        char b[8];
        qToLittleEndian<quint64>(v, b);
        m_bytes.append(b, 8);
        return *this;
    }
    Body& str(const QByteArray& bytes)
    {
        u32(quint32(bytes.size()));
        m_bytes.append(bytes);
        return *this;
    }
    // One file record: code 1, name, size, empty extension, attribute pairs.
    Body& record(const QByteArray& name, quint64 size, const std::vector<std::pair<quint32, quint32>>& pairs = {})
    {
        u8(1).str(name).u64(size).str("").u32(quint32(pairs.size()));
        for (const auto& p : pairs)
            u32(p.first).u32(p.second);
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A sent message taken apart: its code and its decompressed body.
struct SentMessage {
    QString user;
    quint32 code = 0;
    QByteArray body;
};

inline SentMessage Unpack(const QString& user, const MemStream& message)
{
    SentMessage sent;
    sent.user = user;
    const QByteArray bytes(message.data(), message.size());
    if (bytes.size() < 4)
        return sent;
    sent.code = qFromLittleEndian<quint32>(bytes.constData());
    QByteArray out;
    int rc = Z_BUF_ERROR;
    uLongf length = 0;
    for (int capacity = 4096; rc == Z_BUF_ERROR && capacity <= (1 << 28); capacity *= 4) {
        out.resize(capacity);
        length = uLongf(capacity);
        rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                        reinterpret_cast<const Bytef*>(bytes.constData() + 4), uLong(bytes.size() - 4));
    }
    EXPECT_EQ(rc, Z_OK);
    out.truncate(int(length));
    sent.body = out;
    return sent;
}

// Records each emission of a signal as the list of its arguments.
class Spy {
public:
    template <typename Sender, typename... Args>
    Spy(Sender* sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(sender, signal, &m_context,
                         [this](Args... args) { m_calls.push_back(QVariantList{QVariant::fromValue(args)...}); });
    }
    int size() const { return int(m_calls.size()); }
    void clear() { m_calls.clear(); }
    const QVariantList& operator[](int i) const { return m_calls.at(size_t(i)); }
    const QVariantList& last() const { return m_calls.back(); }

private:
    QObject m_context;
    std::vector<QVariantList> m_calls;
};

// Captures the program log.
class LogCapture : public LogSink {
public:
    LogCapture()
    {
        SetGlobalSetting("show_diagnostics", "yes");
        SetLogSink(this);
    }
    ~LogCapture() override { SetLogSink(nullptr); }
    void ShowLogLine(const QString& area, const QString& line) override
    {
        // Without the time stamp: "[time] text".
        lines.append(area + ": " + line.mid(line.indexOf(QStringLiteral("] ")) + 2));
    }
    bool Has(const QString& line) const { return lines.contains(line); }
    QStringList lines;
};

// A store with the setting types, the server connection's schema, the peer
// layer's user addresses and the shares manager, whose messages are kept.
class SharesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("MARLPINE_NO_PORT_MAPPING", "1");
        DeclareSettingTypes(m_store);
        m_saver = std::make_unique<DataSaver>(1);
        PeriodicTimers* timers = PeriodicTimers::Instance();
        for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                          timers->TenMinuteTimer(), timers->HourTimer()})
            t->stop();
        m_server = std::make_unique<Server>();
        m_server->RegisterItemTypes();
        m_store.CreateType("user_address", TypeKind::Value, true);
        m_store["user"].Relate(m_store["user_address"], 1, 0);
        m_shares = std::make_unique<SharedFoldersManager>();
        m_shares->SetServices(Services());
        SetGlobalSetting("username", "me");
    }

    // What a test's shares answer with: the messages recorded in sent, no
    // free slot and an empty queue, a barred user only marked unshared.
    SharedFoldersManager::Services Services()
    {
        SharedFoldersManager::Services services;
        services.sendMessage = [this](const QString& user, const MemStream& message) {
            sent.push_back(Unpack(user, message));
        };
        services.hasFreeUploadSlot = [] { return false; };
        services.queuedUploadCount = [] { return 0; };
        services.unshareUser = [this](const QString& user) { m_store["user"][user].Ensure("unshared"); };
        return services;
    }

    void TearDown() override
    {
        m_shares.reset();
        m_server.reset();
        m_saver.reset();
    }

    Item Root(const QString& path) { return m_store["shared_folder"][path]; }
    Item Folder(const QString& path, const Item& root)
    {
        const Item folder = m_store["shared_file_folder"][path];
        folder.Relate(root);
        return folder;
    }
    // A file of the index, with its words indexed and optional attributes
    // (attribute type name, value).
    Item File(const Item& folder, const QString& name, qint64 size,
              const std::vector<std::pair<const char*, const char*>>& attributes = {})
    {
        const Item file = m_store["shared_file"].NewItem();
        file.Relate(folder);
        file.Relate(m_store["shared_file_name"][name]);
        file.Relate(m_store["shared_file_size"][ItemKey(static_cast<long long>(size))]);
        for (const auto& a : attributes)
            file.Relate(m_store[a.first][a.second]);
        m_shares->IndexSharedFileTokens(file);
        return file;
    }
    // A fixed folder code, so expected bytes can name it.
    void Code(const QString& folder, const QString& code)
    {
        m_store["folder_name"][folder].Relate(m_store["folder_code"][code]);
    }
    void Flag(const Item& item, const char* flag) { item.Ensure(flag); }
    // A user on the user list, in the given groups.
    Item Member(const QString& name, const QStringList& groups = {})
    {
        const Item user = m_store["user"][name];
        const Item member = user.Ensure("in_user_list");
        for (const QString& group : groups)
            member.Relate(m_store["user_list_group"][group]);
        return user;
    }

    std::vector<SentMessage> sent;
    ScopedDataStore m_store;
    std::unique_ptr<DataSaver> m_saver;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<SharedFoldersManager> m_shares;
};

} // namespace sharestest
