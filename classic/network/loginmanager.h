#pragma once

// The classic client's presence on the central server: the account name and
// password, the connection and the login exchange, the login state that
// every other component follows, logging out, and the "login" settings
// file. When created it also reads the version-information page of the
// network's web site and marks the running client. Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <string>

class MessageSocket;
class SocketHandle;

enum LoginState : int32_t {
    LS_OFFLINE = 0,
    LS_LOGGED_IN = 1,
    LS_LOGGING_IN = 2,
    LS_FAILED = 3,         // always followed at once by LS_OFFLINE
    LS_JUST_LOGGED_IN = 4, // always followed at once by LS_LOGGED_IN
    LS_LOGGED_IN_ELSEWHERE = 5,
    LS_DISCONNECTING = 6,
    LS_CONNECTION_LOST = 7, // always followed at once by LS_OFFLINE
};

enum LoginFailure : int32_t {
    LF_RESOLVE_FAILED = 0,
    LF_CONNECT_FAILED = 1,
    LF_INVALID_PASS = 3,
    LF_INVALID_VERSION = 4,
    LF_EMPTY_USER_NAME = 5,
    LF_SERVER_PRIVATE = 9,
    LF_SERVER_FULL = 10,
    LF_BAD_PASSWORD_ECHO = 11,
    LF_INVALID_USER_NAME = 12,
    LF_EMPTY_PASSWORD = 13,
    LF_BANNED = 14,
};

// Lower-case hexadecimal MD5 digest (32 characters) of the bytes.
std::string Md5Hex(const std::string &bytes);

// The central server's endpoint: MARLPINE_SERVER_HOST from the environment,
// else the build's default host; port 2240 unless MARLPINE_SERVER_PORT
// names another.
std::string GetServerHost();
uint16_t GetServerPort();

class LoginManager : public Weakable, public Persistent {
public:
    static constexpr uint32_t SM_LOGIN = 1;
    static constexpr uint32_t SM_RELOGGED = 41;
    static constexpr uint16_t kServerPort = 2240;
    static constexpr uint32_t kClientVersion = 156;
    static constexpr uint32_t kClientMinorVersion = 1;
    static constexpr int kConnectRetries = 3;
    // How long a login waits for the server's reply once its message is sent.
    static constexpr uint32_t kLoginReplyTimeoutMs = 60000;
    static constexpr const char *kPersistenceKey = "login";
    static constexpr const char *kVersionPagePath = "mrpninfo";
    static constexpr const char *kInstanceMarkerName = "ZODUROR";

    // Subscribes to the server's login reply and relog notice, registers the
    // "login" file, reads the version page (blocking, bounded) and marks the
    // running client. Becomes the instance.
    LoginManager();
    ~LoginManager() override;

    LoginManager(const LoginManager &) = delete;
    LoginManager &operator=(const LoginManager &) = delete;

    // Fired with the new state on every change.
    event1<LoginState> StateChanged;
    // Fired with the server's greeting once per successful login.
    event1<std::string> GreetingReceived;
    // Fired on every change for the subscribers of that state:
    //   KeyedStateChanged.Connect(this, &X::OnLoggedIn, LS_JUST_LOGGED_IN)
    keyed_event1<LoginState, LoginState> KeyedStateChanged;

    // Starts a login; ignored unless offline.
    void Login();
    // Logs out; acts only when logged in with an open server connection.
    void Logout();

    void SetUserName(const std::string &name);
    void SetPassword(const std::string &password);
    void SetConnectOnStartup(bool connect);
    bool GetConnectOnStartup() const { return m_connectOnStartup; }
    std::string GetUserName() const { return m_userName; }
    std::string GetPassword() const { return m_password; }

    bool IsLoggedIn() const { return m_loggedIn; }
    LoginState GetState() const { return m_state; }
    // The LoginFailure of the last failed login.
    int GetFailureReason() const { return m_failureCode; }
    std::string GetGreeting() const { return m_greeting; }
    // This client's address as the server sees it (last good reply).
    uint32_t GetOwnAddress() const { return m_ownAddress; }
    // The central server's address (host order) used by the current login.
    uint32_t GetServerAddress() const { return m_serverAddress; }
    MessageSocket *GetServerSocket() const { return m_serverSocket; }

    // The version page: newest version, newest minor version, update
    // location, changes. 0 and empty until a page was read.
    int GetNewestVersion() const { return m_newestVersion; }
    int GetNewestMinorVersion() const { return m_newestMinorVersion; }
    std::string GetNewestVersionLocation() const { return m_updateLocation; }
    std::string GetNewestVersionChanges() const { return m_changesText; }
    // Fetches and reads the version page again (construction does it once).
    void FetchVersionInfo();
    // Reads the four lines of a version page body.
    void ParseVersionInfo(const std::string &body);

    // Stores the state and fires both state events; nothing when unchanged.
    void SetState(LoginState state);

    // The "login" file. The password is kept there as the server needs it
    // at every login: the file is created readable by its owner only.
    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    // Handlers (connector, server messenger, socket, pump).
    void OnConnectDone(uint32_t id, SocketHandle *handle);
    void OnLoginReply(MemStream &body);
    void OnReloggedElsewhere(MemStream &body);
    void OnLoginSucceeded(std::string greeting);
    void OnSocketClosed(MessageSocket *socket);
    void OnLoginReplyTimeout(uint32_t loginSerial);

    static LoginManager *GetInstance();

private:
    void Fail();
    // Fails the login the server refused and closes its connection.
    void FailAndClose();
    void CloseServerSocket();
    void StartConnect();
    void SendLogin();
    void Save();

    LoginState m_state = LS_OFFLINE;
    std::string m_userName;
    std::string m_password;
    bool m_loggedIn = false;
    int m_failureCode = LF_RESOLVE_FAILED;
    int m_newestVersion = 0;
    int m_newestMinorVersion = 0;
    std::string m_updateLocation;
    std::string m_changesText;
    uint32_t m_storedValue = 0;
    bool m_connectOnStartup = true;
    std::string m_greeting;
    uint32_t m_serverAddress = 0;
    uint16_t m_serverPort = kServerPort;
    uint32_t m_ownAddress = 0;
    int m_attemptsLeft = 0;
    MessageSocket *m_serverSocket = nullptr;
    uint32_t m_connectRequest = 0; // the connect request of the current login
    uint32_t m_loginSerial = 0;    // counts logins, so stale time-outs are told apart
};
