#include "classic/network/loginmanager.h"

#include "classic/network/httpget.h"
#include "classic/network/instancemarker.h"

#include "classic/core/connector.h"
#include "classic/core/functor.h"
#include "classic/core/messagesocket.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"

#include "classic/platform/net.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#ifndef MARLPINE_DEFAULT_SERVER_HOST
#define MARLPINE_DEFAULT_SERVER_HOST "127.0.0.1"
#endif

namespace {

std::atomic<LoginManager *> g_theLoginManager{nullptr};

// Leading digits as the C library's atoi reads them; saturates instead of
// overflowing.
int AtoI(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

struct ReasonCode {
    const char *reason;
    LoginFailure code;
};

// Reasons are matched exactly, case included.
const ReasonCode kReasons[] = {
    {"INVALIDPASS", LF_INVALID_PASS},
    {"INVALIDUSERNAME", LF_INVALID_USER_NAME},
    {"INVALIDVERSION", LF_INVALID_VERSION},
    {"EMPTYPASSWORD", LF_EMPTY_PASSWORD},
    {"BANNED", LF_BANNED},
    {"SVRPRIVATE", LF_SERVER_PRIVATE},
    {"SVRFULL", LF_SERVER_FULL},
};

} // namespace

std::string Md5Hex(const std::string &bytes)
{
    CryptoPP::Weak::MD5 md5;
    unsigned char digest[CryptoPP::Weak::MD5::DIGESTSIZE];
    md5.CalculateDigest(digest, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(sizeof digest * 2);
    for (unsigned char byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text;
}

std::string GetServerHost()
{
    const char *host = std::getenv("MARLPINE_SERVER_HOST");
    return host && *host ? std::string(host) : std::string(MARLPINE_DEFAULT_SERVER_HOST);
}

uint16_t GetServerPort()
{
    const char *text = std::getenv("MARLPINE_SERVER_PORT");
    if (!text || !*text)
        return LoginManager::kServerPort;
    char *end = nullptr;
    const unsigned long port = std::strtoul(text, &end, 10);
    if (*end != '\0' || port == 0 || port > 65535)
        return LoginManager::kServerPort;
    return static_cast<uint16_t>(port);
}

LoginManager::LoginManager()
{
    g_theLoginManager.store(this, std::memory_order_release);
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        messenger->MessageReceived.Connect(this, &LoginManager::OnLoginReply, SM_LOGIN);
        messenger->MessageReceived.Connect(this, &LoginManager::OnReloggedElsewhere, SM_RELOGGED);
    }
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
    FetchVersionInfo();
    m_connectOnStartup = true;
    HoldInstanceMarker(kInstanceMarkerName);
}

LoginManager::~LoginManager()
{
    // The connection does not outlive its owner; its close must not come
    // back here.
    if (MessageSocket *socket = m_serverSocket) {
        m_serverSocket = nullptr;
        socket->Closed.Disconnect(WeakRef(this));
        if (socket->IsOpen())
            socket->Close();
    }
    LoginManager *self = this;
    g_theLoginManager.compare_exchange_strong(self, nullptr);
}

LoginManager *LoginManager::GetInstance()
{
    return g_theLoginManager.load(std::memory_order_acquire);
}

void LoginManager::SetState(LoginState state)
{
    if (state == m_state)
        return;
    m_state = state;
    StateChanged.Fire(state);
    KeyedStateChanged.Fire(state, state);
}

void LoginManager::Fail()
{
    SetState(LS_FAILED);
    // Telling the failure may wait for the user while the program goes on:
    // the connection's end may have made it offline meanwhile, and a new
    // login may have begun, which stands.
    if (m_state == LS_FAILED)
        SetState(LS_OFFLINE);
}

void LoginManager::Login()
{
    if (m_state != LS_OFFLINE)
        return;
    ++m_loginSerial;
    if (MessageSocket *leftover = m_serverSocket) {
        m_serverSocket = nullptr;
        leftover->Closed.Disconnect(WeakRef(this));
        if (leftover->IsOpen())
            leftover->Close();
    }
    SetState(LS_LOGGING_IN);
    m_attemptsLeft = kConnectRetries;
    if (m_userName.empty()) {
        m_failureCode = LF_EMPTY_USER_NAME;
        Fail();
        return;
    }
    // A host that does not resolve falls back to the build's own server
    // address; only when even that fails does the login fail.
    uint32_t address = 0;
    if (!plat::net::ResolveIPv4(GetServerHost(), address) &&
        !plat::net::ResolveIPv4(MARLPINE_DEFAULT_SERVER_HOST, address)) {
        m_failureCode = LF_RESOLVE_FAILED;
        Fail();
        return;
    }
    m_serverAddress = address;
    m_serverPort = GetServerPort();
    StartConnect();
}

void LoginManager::StartConnect()
{
    Connector *connector = Connector::GetInstance();
    if (!connector) {
        m_failureCode = LF_CONNECT_FAILED;
        Fail();
        return;
    }
    m_connectRequest = 0;
    const uint32_t id =
        connector->GetServerConnectQueue().Start(m_serverAddress, m_serverPort, this, &LoginManager::OnConnectDone);
    // The result may in principle have come back already.
    if (connector->GetServerConnectQueue().IsPending(id))
        m_connectRequest = id;
}

void LoginManager::OnConnectDone(uint32_t id, SocketHandle *handle)
{
    if (m_state != LS_LOGGING_IN || (m_connectRequest != 0 && id != m_connectRequest) || m_serverSocket) {
        delete handle; // a result nobody waits for any more
        return;
    }
    m_connectRequest = 0;
    if (!handle) {
        if (m_attemptsLeft <= 0) {
            m_failureCode = LF_CONNECT_FAILED;
            Fail();
            return;
        }
        --m_attemptsLeft;
        StartConnect();
        return;
    }

    ServerMessenger *messenger = ServerMessenger::GetInstance();
    auto *socket = new MessageSocket(handle);
    socket->Closed.Connect(this, &LoginManager::OnSocketClosed);
    m_serverSocket = socket;
    if (!messenger) {
        socket->Close(); // reported through OnSocketClosed
        return;
    }
    messenger->SetSocket(socket);
    if (m_serverSocket != socket || !socket->IsOpen())
        return;
    SendLogin();
}

void LoginManager::SendLogin()
{
    MemStream body;
    body << m_userName;
    body << m_password;
    WriteValue(body, kClientVersion);
    body << Md5Hex(m_userName + m_password);
    WriteValue(body, kClientMinorVersion);
    ServerMessenger::GetInstance()->Send(SM_LOGIN, body);
    // A server that accepts the connection but never answers must not keep
    // the login waiting for ever.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(
            new member_call1<LoginManager, uint32_t>(this, &LoginManager::OnLoginReplyTimeout, m_loginSerial),
            kLoginReplyTimeoutMs, false);
}

void LoginManager::OnLoginReplyTimeout(uint32_t loginSerial)
{
    if (loginSerial != m_loginSerial || m_state != LS_LOGGING_IN)
        return;
    m_failureCode = LF_CONNECT_FAILED;
    if (m_serverSocket && m_serverSocket->IsOpen())
        m_serverSocket->Close(); // OnSocketClosed fails the login
    if (m_state == LS_LOGGING_IN)
        Fail();
}

void LoginManager::OnLoginReply(MemStream &body)
{
    if (m_state != LS_LOGGING_IN)
        return;
    uint8_t success = 0;
    if (!ReadValue(body, success))
        success = 0; // nothing after the code: a failure without a reason

    if (success != 0) {
        std::string greeting;
        if (body >> greeting)
            m_greeting = greeting;
        uint32_t ownAddress = 0;
        if (ReadValue(body, ownAddress))
            m_ownAddress = ownAddress;
        std::string digest;
        if (!(body >> digest))
            digest.clear();
        if (digest == Md5Hex(m_password)) {
            m_loggedIn = true;
            if (ThreadPump *pump = GetApplicationPump())
                pump->Post(
                    new member_call1<LoginManager, std::string>(this, &LoginManager::OnLoginSucceeded, m_greeting));
            return;
        }
        m_failureCode = LF_BAD_PASSWORD_ECHO;
        FailAndClose();
        return;
    }

    std::string reason;
    if (!(body >> reason))
        reason.clear();
    for (const ReasonCode &known : kReasons) {
        if (reason == known.reason) {
            m_failureCode = known.code;
            FailAndClose();
            return;
        }
    }
    // An unknown reason changes nothing here: the server closes the
    // connection next, which fails the login (or the reply time-out does).
}

void LoginManager::FailAndClose()
{
    // Only this login's connection: one begun while the failure was told
    // is left alone.
    const uint32_t serial = m_loginSerial;
    Fail();
    if (serial == m_loginSerial)
        CloseServerSocket();
}

void LoginManager::CloseServerSocket()
{
    // A failed login leaves no connection behind, whether or not the server
    // closes its end (it takes a login with a bad password echo for a good
    // one and would keep it). The state is offline already, so the close
    // changes nothing more.
    if (m_serverSocket && m_serverSocket->IsOpen())
        m_serverSocket->Close();
}

void LoginManager::OnLoginSucceeded(std::string greeting)
{
    // The connection may have closed between the reply and this call.
    if (m_state != LS_LOGGING_IN || !m_loggedIn)
        return;
    SetState(LS_JUST_LOGGED_IN);
    if (m_state == LS_JUST_LOGGED_IN)
        SetState(LS_LOGGED_IN);
    GreetingReceived.Fire(greeting);
}

void LoginManager::OnSocketClosed(MessageSocket *socket)
{
    if (socket != m_serverSocket)
        return;
    m_serverSocket = nullptr;
    m_loggedIn = false;
    switch (m_state) {
    case LS_LOGGING_IN:
        m_failureCode = LF_CONNECT_FAILED;
        Fail();
        break;
    case LS_LOGGED_IN:
        SetState(LS_CONNECTION_LOST);
        SetState(LS_OFFLINE);
        break;
    default: SetState(LS_OFFLINE); break;
    }
}

void LoginManager::OnReloggedElsewhere(MemStream &)
{
    SetState(LS_LOGGED_IN_ELSEWHERE);
    // The user may be told in a window that waits while the program goes
    // on: when the server has ended the connection meanwhile, that has
    // made the client offline already.
    if (m_state != LS_LOGGED_IN_ELSEWHERE)
        return;
    m_state = LS_LOGGED_IN; // silently: Logout acts from the logged-in state
    Logout();
}

void LoginManager::Logout()
{
    if (m_state != LS_LOGGED_IN || !m_serverSocket || !m_serverSocket->IsOpen())
        return;
    SetState(LS_DISCONNECTING);
    m_serverSocket->Close(); // its closed event ends the logout
}

void LoginManager::SetUserName(const std::string &name)
{
    m_userName = name;
    Save();
}

void LoginManager::SetPassword(const std::string &password)
{
    m_password = password;
    Save();
}

void LoginManager::SetConnectOnStartup(bool connect)
{
    m_connectOnStartup = connect;
    Save();
}

void LoginManager::Save()
{
    SavePersistent(this);
}

bool LoginManager::ReadFrom(InputStream &in)
{
    uint32_t skipped = 0;
    std::string userName;
    std::string password;
    uint32_t storedValue = 0;
    std::string unused;
    if (!ReadValue(in, skipped) || !ReadValue(in, skipped) || !(in >> userName) || !(in >> password) ||
        !ReadValue(in, storedValue) || !(in >> unused))
        return false;
    uint8_t connect = 1;
    if (!ReadValue(in, connect))
        connect = 1; // older files end before it
    m_userName = userName;
    m_password = password;
    m_storedValue = storedValue;
    m_connectOnStartup = connect != 0;
    if (!m_userName.empty() && m_connectOnStartup)
        Login();
    return true;
}

bool LoginManager::WriteTo(OutputStream &out) const
{
    return WriteValue(out, uint32_t(0)) && WriteValue(out, uint32_t(0)) && (out << m_userName) && (out << m_password) &&
           WriteValue(out, m_storedValue) && (out << std::string()) &&
           WriteValue(out, static_cast<uint8_t>(m_connectOnStartup ? 1 : 0));
}

void LoginManager::FetchVersionInfo()
{
    HttpEndpoint endpoint;
    if (!GetWebSiteEndpoint(endpoint))
        return;
    const std::string userAgent =
        "MarlPine/" + std::to_string(kClientVersion) + "." + std::to_string(kClientMinorVersion);
    std::string body;
    if (!HttpGet(endpoint, kVersionPagePath, userAgent, body))
        return;
    ParseVersionInfo(body);
}

void LoginManager::ParseVersionInfo(const std::string &body)
{
    // The page is taken in blocks of 1024 bytes, each up to its first NUL.
    std::string text;
    for (size_t pos = 0; pos < body.size(); pos += 1024) {
        const std::string block = body.substr(pos, 1024);
        text.append(block, 0, block.find('\0'));
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (lines.size() < 4) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    lines.resize(4);
    m_newestVersion = AtoI(lines[0]);
    m_updateLocation = lines[1];
    m_changesText = lines[2];
    m_newestMinorVersion = AtoI(lines[3]);
}
