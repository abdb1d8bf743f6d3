/*
 * Handles the privilege notice in both directions. On each successful login, a process is made for
 * the logged-in user with a fresh token. It checks that the user is logged in, sends code 124 with
 * that token and the user, then waits for an acknowledgement under its token or for the login to
 * go offline. When the server sends 124 to this client, the user is marked privileged and the
 * token and user are echoed back as 125. A received 125 fires Acknowledged keyed by its token,
 * which wakes only the process that subscribed with it. Each process fires Finished and deletes
 * itself in Done.
 */
#include "classic/network/userprivilegesinformer.h"

#include "classic/network/userstatusmanager.h"

#include "classic/core/servermessenger.h"

namespace {

// A plain pointer, read and written on the window thread only.
UserPrivilegesInformer *g_informer = nullptr;

// The layout both codes use is u32 token, then the user string, which is the order the handlers
// read. Without a messenger nothing is sent and no error is returned, so a process still goes on
// to wait.
void SendToServer(uint32_t code, uint32_t token, const std::string &user)
{
    MemStream payload;
    WriteValue<uint32_t>(payload, token);
    payload << user;
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->Send(code, payload);
}

} // namespace

UserPrivilegesInformer *UserPrivilegesInformer::GetInstance()
{
    return g_informer;
}

UserPrivilegesInformer::UserPrivilegesInformer()
{
    g_informer = this;
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        messenger->MessageReceived.Connect(this, &UserPrivilegesInformer::OnInformUserOfPrivileges,
                                           SM_INFORM_USER_OF_PRIVILEGES);
        messenger->MessageReceived.Connect(this, &UserPrivilegesInformer::OnInformUserOfPrivilegesAck,
                                           SM_INFORM_USER_OF_PRIVILEGES_ACK);
    }
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &UserPrivilegesInformer::OnLoginSucceeded, LS_JUST_LOGGED_IN);
}

UserPrivilegesInformer::~UserPrivilegesInformer()
{
    // Clears the instance only if it is still this informer, so a newer informer stays registered.
    if (g_informer == this)
        g_informer = nullptr;
}

InformUserOfPrivilegesProcess *UserPrivilegesInformer::CreateProcess(const std::string &user)
{
    // Post-increment: the first process gets token 1, the next gets 2, and so on.
    return new InformUserOfPrivilegesProcess(user, m_nextToken++);
}

void UserPrivilegesInformer::OnLoginSucceeded(LoginState)
{
    LoginManager *login = LoginManager::GetInstance();
    if (!login)
        return;
    // The pointer is not kept, and no one subscribes to this process's Finished, because the
    // process deletes itself in Done.
    CreateProcess(login->GetUserName())->Start();
}

void UserPrivilegesInformer::OnInformUserOfPrivileges(MemStream &body)
{
    uint32_t token = 0;
    if (!ReadValue(body, token))
        return; // no token to echo: an acknowledgement could not name the request
    std::string user;
    body >> user; // too long or cut short: the name stays empty
    // The name is passed on even when it stayed empty, and the acknowledgement below is sent
    // whether or not a status manager exists.
    if (UserStatusManager *status = UserStatusManager::GetInstance())
        status->SetPrivileged(user, true);
    SendToServer(SM_INFORM_USER_OF_PRIVILEGES_ACK, token, user);
}

void UserPrivilegesInformer::OnInformUserOfPrivilegesAck(MemStream &body)
{
    uint32_t token = 0;
    if (!ReadValue(body, token))
        return;
    // The token serves both as the key, choosing the waiting process, and as the value passed to
    // OnAck.
    Acknowledged.Fire(token, token);
}

// ------------------------------------------------------------------ process

InformUserOfPrivilegesProcess::InformUserOfPrivilegesProcess(const std::string &user, uint32_t token)
    : m_user(user), m_token(token)
{}

void InformUserOfPrivilegesProcess::BuildChart()
{
    AddTransition("Begin", "IsLoggedIn");
    AddTransition("IsLoggedIn", "AskServerToInformUser");
    AddTransition("IsLoggedIn", "Failure");
    AddTransition("AskServerToInformUser", "AwaitServerResponse");
    AddTransition("AwaitServerResponse", "LoggedOffWhileWaiting");
    AddTransition("AwaitServerResponse", "ReceivedServerResponse");
    AddTransition("LoggedOffWhileWaiting", "Failure");
    AddTransition("ReceivedServerResponse", "Success");
    AddTransition("Success", "Done");
    AddTransition("Failure", "Done");
}

void InformUserOfPrivilegesProcess::Start()
{
    BuildChart();
    Begin();
}

void InformUserOfPrivilegesProcess::Begin()
{
    EnterState("Begin");
    IsLoggedIn();
}

void InformUserOfPrivilegesProcess::IsLoggedIn()
{
    EnterState("IsLoggedIn");
    LoginManager *login = LoginManager::GetInstance();
    // A missing login manager counts as logged out; Failure then reaches Done, and the process is
    // deleted before Start returns.
    if (login && login->IsLoggedIn())
        AskServerToInformUser();
    else
        Failure();
}

void InformUserOfPrivilegesProcess::AskServerToInformUser()
{
    EnterState("AskServerToInformUser");
    SendToServer(UserPrivilegesInformer::SM_INFORM_USER_OF_PRIVILEGES, m_token, m_user);
    AwaitServerResponse();
}

void InformUserOfPrivilegesProcess::AwaitServerResponse()
{
    EnterState("AwaitServerResponse");
    // Two independent wake-ups are set: going offline, keyed by LS_OFFLINE, and the
    // acknowledgement, keyed by this process's token.
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &InformUserOfPrivilegesProcess::OnLoggedOff, LS_OFFLINE);
    if (UserPrivilegesInformer *informer = UserPrivilegesInformer::GetInstance())
        informer->Acknowledged.Connect(this, &InformUserOfPrivilegesProcess::OnAck, m_token);
}

void InformUserOfPrivilegesProcess::OnLoggedOff(LoginState)
{
    // Once the process has left the waiting state, a later logoff does nothing.
    if (IsInState("AwaitServerResponse"))
        LoggedOffWhileWaiting();
}

void InformUserOfPrivilegesProcess::LoggedOffWhileWaiting()
{
    EnterState("LoggedOffWhileWaiting");
    Failure();
}

void InformUserOfPrivilegesProcess::OnAck(uint32_t)
{
    // Only a waiting process is still subscribed: the report goes out once.
    if (IsInState("AwaitServerResponse"))
        ReceivedServerResponse();
}

void InformUserOfPrivilegesProcess::ReceivedServerResponse()
{
    EnterState("ReceivedServerResponse");
    // On this path the logoff subscription is dropped here; Done withdraws only the Acknowledged
    // one.
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.DisconnectAll(WeakRef(this));
    Success();
}

void InformUserOfPrivilegesProcess::Success()
{
    EnterState("Success");
    m_success = true;
    Done();
}

void InformUserOfPrivilegesProcess::Failure()
{
    EnterState("Failure");
    m_success = false;
    Done();
}

void InformUserOfPrivilegesProcess::Done()
{
    EnterState("Done");
    if (UserPrivilegesInformer *informer = UserPrivilegesInformer::GetInstance())
        informer->Acknowledged.Disconnect(WeakRef(this), m_token);
    // Finished fires while the process is still alive, so subscribers can read its user and token
    // during the call.
    Finished.Fire(this, m_success);
    // Every chain that reaches here, from Start, OnAck or OnLoggedOff, returns without touching a
    // member afterwards, which is what makes deleting inside the call possible.
    delete this;
}
