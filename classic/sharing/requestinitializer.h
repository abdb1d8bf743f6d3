#pragma once

// One accepted file connection ("F") whose first four bytes, the token of
// the transfer it belongs to, are read on a thread of its own. The read is
// bounded: a peer that sends nothing has its connection closed after
// kTokenTimeoutMs. The transfer engine learns the result on the window
// thread and hands the connection to the one transfer waiting under
// (user, token).

#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/thread.h"

#include <atomic>
#include <cstdint>
#include <string>

class FileTransferManager;

class RequestInitializer : public Thread {
public:
    static constexpr uint32_t kTokenTimeoutMs = 60000;

    // Joins the engine's set and schedules the time-out; Start runs it.
    RequestInitializer(FileTransferManager *engine, const std::string &user, RCPtr<Socket> socket);
    ~RequestInitializer() override;
    RequestInitializer(const RequestInitializer &) = delete;
    RequestInitializer &operator=(const RequestInitializer &) = delete;

    const std::string &GetUser() const { return m_user; }
    // Window thread: closes the connection unless the token was read; the
    // blocked read then fails.
    void OnTimeout();
    // Window thread: closes the connection and forgets the engine.
    void Abandon();

protected:
    void Run() override;
    void OnFinish() override;

private:
    FileTransferManager *m_engine;
    std::string m_user;
    RCPtr<Socket> m_socket;
    std::atomic<bool> m_tokenRead{false};
    uint32_t m_token = 0;
};
