#pragma once

// Asks the central server to inform a user of privileges (one process per
// request, woken by the acknowledgement carrying its token) and answers the
// server when it informs this client that a user is privileged. One
// instance; window thread only.

#include "classic/network/loginmanager.h"
#include "classic/network/process.h"

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <string>

class InformUserOfPrivilegesProcess;

class UserPrivilegesInformer : public Weakable {
public:
    static constexpr uint32_t SM_INFORM_USER_OF_PRIVILEGES = 124;
    static constexpr uint32_t SM_INFORM_USER_OF_PRIVILEGES_ACK = 125;

    // Subscribes to codes 124 and 125 and to successful logins; the first
    // token is 1. Becomes the instance.
    UserPrivilegesInformer();
    ~UserPrivilegesInformer() override;

    UserPrivilegesInformer(const UserPrivilegesInformer &) = delete;
    UserPrivilegesInformer &operator=(const UserPrivilegesInformer &) = delete;

    // Keyed by token, fired with the token of each acknowledgement.
    keyed_event1<uint32_t, uint32_t> Acknowledged;

    // A new, unstarted process for the user with the next token. Subscribe
    // to its Finished, then Start it; it deletes itself after reporting.
    InformUserOfPrivilegesProcess *CreateProcess(const std::string &user);
    uint32_t PeekNextToken() const { return m_nextToken; }

    // Handlers.
    void OnLoginSucceeded(LoginState state);
    void OnInformUserOfPrivileges(MemStream &body);
    void OnInformUserOfPrivilegesAck(MemStream &body);

    static UserPrivilegesInformer *GetInstance();

private:
    uint32_t m_nextToken = 1;
};

class InformUserOfPrivilegesProcess : public Process, public Weakable {
public:
    InformUserOfPrivilegesProcess(const std::string &user, uint32_t token);
    ~InformUserOfPrivilegesProcess() override = default;

    // (this process, success), fired once just before the process deletes
    // itself: a subscriber must not keep the pointer.
    event2<InformUserOfPrivilegesProcess *, bool> Finished;

    // Runs up to the wait for the acknowledgement; a process that cannot
    // send (not logged in) has reported and is gone when this returns.
    void Start();
    std::string GetUserName() const { return m_user; }
    uint32_t GetToken() const { return m_token; }

    void OnLoggedOff(LoginState state);
    void OnAck(uint32_t token);

protected:
    virtual void BuildChart();

private:
    void Begin();
    void IsLoggedIn();
    void AskServerToInformUser();
    void AwaitServerResponse();
    void LoggedOffWhileWaiting();
    void ReceivedServerResponse();
    void Success();
    void Failure();
    void Done();

    std::string m_user;
    uint32_t m_token;
    bool m_success = false;
};
