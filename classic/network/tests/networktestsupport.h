#pragma once

// Support for the network layer's tests: pumping the window thread until a
// condition holds (whatever the possibly fake tick clock says), a scripted
// central server on a loopback socket, the local central server program,
// and the managers a client needs. Waits are for real socket traffic and
// bounded in real time; nothing waits for a timer.

#include "classic/core/tests/sockettestsupport.h"

#include "classic/core/connector.h"
#include "classic/core/messagesocket.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/network/loginmanager.h"

#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <set>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nettest {

using sockettest::Frame;
using sockettest::ToU32;
using sockettest::U32;

// Tests the condition at every pass and ends the run once it holds.
class PassChecker : public Weakable {
public:
    PassChecker(ThreadPump &pump, std::function<bool()> done) : m_pump(pump), m_done(std::move(done)) {}
    void Check()
    {
        if (m_done())
            m_pump.RequestStop();
        else
            std::this_thread::yield(); // the I/O and connect threads work meanwhile
    }

private:
    ThreadPump &m_pump;
    std::function<bool()> m_done;
};

// Runs the application pump until done() holds; false when it still does
// not after limitMs of real time.
inline bool PumpUntil(sockettest::PumpEnv &env, const std::function<bool()> &done, uint32_t limitMs = 20000)
{
    if (done())
        return true;
    PassChecker checker(env.pump, done);
    env.pump.AddLoopCall(new member_call0<PassChecker>(&checker, &PassChecker::Check));
    {
        sockettest::Watchdog watchdog(env.pump, limitMs);
        env.pump.Run(false);
    }
    return done();
}

inline std::string Str(const std::string &text)
{
    return U32(static_cast<uint32_t>(text.size())) + text;
}

inline std::string U8(uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}

// Reads a wire string from raw bytes at pos; false when cut short.
inline bool TakeStr(const std::string &bytes, size_t &pos, std::string &out)
{
    if (bytes.size() < pos + 4)
        return false;
    const uint32_t length = ToU32(bytes.substr(pos, 4));
    if (bytes.size() < pos + 4 + length)
        return false;
    out = bytes.substr(pos + 4, length);
    pos += 4 + length;
    return true;
}

// Sets an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : m_name(name)
    {
        const char *old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_had = false;
    std::string m_old;
};

// A central server played by the test: it listens on 127.0.0.1, accepts the
// client's connection, and reads and writes raw frames.
class FakeServer {
public:
    FakeServer() { m_listen = testnet::ListenAny(m_port); }
    ~FakeServer()
    {
        CloseConnection();
        plat::net::CloseSocket(m_listen);
    }
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    uint16_t Port() const { return m_port; }

    // Takes the next connection waiting (it is already in the backlog once
    // the client's connect succeeded).
    bool Accept()
    {
        CloseConnection();
        if (!sockettest::WaitReadable(m_listen))
            return false;
        m_conn = plat::net::Accept(m_listen);
        return m_conn >= 0;
    }
    int Connection() const { return m_conn; }

    // The next message: its code and the payload after it. Code 0 and an
    // empty payload when none came.
    uint32_t Read(std::string *payload = nullptr)
    {
        const std::string body = sockettest::ReadFrame(m_conn);
        if (body.size() < 4) {
            if (payload)
                payload->clear();
            return 0;
        }
        if (payload)
            *payload = body.substr(4);
        return ToU32(body.substr(0, 4));
    }
    // Reads messages until one with the code; its payload, or "<none>".
    std::string ReadUntil(uint32_t code, std::vector<uint32_t> *skipped = nullptr)
    {
        for (int i = 0; i < 1000; ++i) {
            std::string payload;
            const uint32_t got = Read(&payload);
            if (got == code)
                return payload;
            if (got == 0)
                break;
            if (skipped)
                skipped->push_back(got);
        }
        return "<none>";
    }
    void Send(uint32_t code, const std::string &payload) { sockettest::WriteAll(m_conn, Frame(U32(code) + payload)); }
    void SendRaw(const std::string &bytes) { sockettest::WriteAll(m_conn, bytes); }
    void CloseConnection()
    {
        if (m_conn >= 0)
            plat::net::CloseSocket(m_conn);
        m_conn = -1;
    }
    bool AtEndOfStream() { return sockettest::AtEndOfStream(m_conn); }
    // Without waiting: true once the client's end of the stream has arrived.
    // Any byte read meanwhile is lost, so only for a connection that has
    // nothing more to say.
    bool EndOfStreamArrived()
    {
        if (!sockettest::WaitReadable(m_conn, 0))
            return false;
        char byte;
        return plat::net::Recv(m_conn, &byte, 1) <= 0;
    }

private:
    plat::net::SOCKET m_listen = -1;
    plat::net::SOCKET m_conn = -1;
    uint16_t m_port = 0;
};

// A temporary folder removed with its files at the end of the scope.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/marlpine-network-test-XXXXXX";
        const char *made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = made ? made : "/tmp";
    }
    ~TempFolder()
    {
        const std::string command = "rm -rf '" + m_path + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", m_path.c_str());
    }
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
};

// Closes every message socket still open and pumps until all of them have
// deleted themselves.
inline void CloseAllMessageSockets(sockettest::PumpEnv &env)
{
    for (MessageSocket *socket : std::set<MessageSocket *>(MessageSocket::GetRegistry()))
        if (socket->IsOpen())
            socket->Close();
    EXPECT_TRUE(PumpUntil(
        env, [] { return MessageSocket::GetRegistry().empty(); }, 10000));
    env.RunPass();
}

// The window thread and the core managers that the login needs, in the
// application's order of creation, with a fake tick clock.
class ClientEnv {
public:
    ClientEnv() : clockScope(&clock), persistence(folder.Path()) {}
    ~ClientEnv()
    {
        // Sockets still open close and delete themselves on the pump.
        CloseAllMessageSockets(env);
    }

    plat::FakeTickClock clock{100000};
    plat::ScopedTickClock clockScope;
    sockettest::PumpEnv env;
    TempFolder folder;
    PersistenceManager persistence;
    ServerMessenger messenger;
    sockettest::TestConnector connector;
};

// Logs the client in through a scripted server: accepts the connection,
// takes the login message and answers it with a good reply.
inline void LoginThrough(FakeServer &server, sockettest::PumpEnv &env, LoginManager &login,
                         const std::string &greeting = "hello", uint32_t ownAddress = 0x7F000001)
{
    login.Login();
    ASSERT_TRUE(PumpUntil(env, [&] { return login.GetServerSocket() != nullptr; }));
    ASSERT_TRUE(server.Accept());
    ASSERT_EQ(server.Read(), LoginManager::SM_LOGIN);
    server.Send(LoginManager::SM_LOGIN, U8(1) + Str(greeting) + U32(ownAddress) + Str(Md5Hex(login.GetPassword())));
    ASSERT_TRUE(PumpUntil(env, [&] { return login.GetState() == LS_LOGGED_IN; }));
}

// The local central server program, on a free loopback port.
class LocalServer {
public:
    LocalServer()
    {
#ifdef MARLPINE_LOCALSERVER
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, 2);
            execl(MARLPINE_LOCALSERVER, MARLPINE_LOCALSERVER, "--port", "0", "--quiet", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(out[1]);
        m_stdout = out[0];
        std::string text;
        char buffer[256];
        while (text.find("ready\n") == std::string::npos) {
            pollfd pfd{m_stdout, POLLIN, 0};
            if (poll(&pfd, 1, 20000) != 1)
                break;
            const ssize_t n = read(m_stdout, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        const size_t at = text.find("listening 127.0.0.1:");
        if (at != std::string::npos)
            m_port = static_cast<uint16_t>(std::atoi(text.c_str() + at + std::strlen("listening 127.0.0.1:")));
#endif
    }
    ~LocalServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_stdout >= 0)
            close(m_stdout);
    }
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    uint16_t Port() const
    {
        return m_port;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    uint16_t m_port = 0;
};

// A second user on a server, spoken to with raw frames: logs in and then
// sends and reads what a test tells it.
class RawClient {
public:
    bool Connect(uint16_t port)
    {
        m_sock = plat::net::CreateTcpSocket();
        return m_sock >= 0 && plat::net::Connect(m_sock, testnet::kLoopback, port, 5000);
    }
    ~RawClient()
    {
        if (m_sock >= 0)
            plat::net::CloseSocket(m_sock);
    }
    void Send(uint32_t code, const std::string &payload) { sockettest::WriteAll(m_sock, Frame(U32(code) + payload)); }
    // The payload of the next message with the code (others are skipped).
    std::string ReadUntil(uint32_t code)
    {
        for (int i = 0; i < 1000; ++i) {
            const std::string body = sockettest::ReadFrame(m_sock);
            if (body.size() < 4)
                break;
            if (ToU32(body.substr(0, 4)) == code)
                return body.substr(4);
        }
        return "<none>";
    }
    // Logs in; true on a success reply.
    bool Login(const std::string &user, const std::string &password)
    {
        Send(1, Str(user) + Str(password) + U32(157) + Str(Md5Hex(user + password)) + U32(19));
        const std::string reply = ReadUntil(1);
        return !reply.empty() && reply[0] == 1;
    }
    int Socket() const { return m_sock; }

private:
    plat::net::SOCKET m_sock = -1;
};

} // namespace nettest
