/*
 * Reads a file connection's token on a thread of its own, and a scheduled time-out closes the
 * socket if the token never arrives. On finishing, it leaves the engine's set and either hands the
 * socket to the engine with the token or closes it; Abandon cuts it loose from the engine early.
 */
#include "classic/sharing/requestinitializer.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/sharing/filetransfermanager.h"

RequestInitializer::RequestInitializer(FileTransferManager *engine, const std::string &user, RCPtr<Socket> socket)
    : m_engine(engine), m_user(user), m_socket(std::move(socket))
{
    // With no pump, no time-out is set, so a silent peer keeps the read waiting.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<RequestInitializer>(this, &RequestInitializer::OnTimeout), kTokenTimeoutMs,
                       false);
}

RequestInitializer::~RequestInitializer()
{
    if (m_engine)
        m_engine->ForgetInitializer(this);
}

void RequestInitializer::Run()
{
    uint32_t token = 0;
    if (ReadValue(*m_socket, token)) {
        m_token = token;
        m_tokenRead.store(true);
    }
    RequestStop();
}

void RequestInitializer::OnTimeout()
{
    if (!m_tokenRead.load() && m_socket)
        m_socket->Close();
}

void RequestInitializer::Abandon()
{
    if (m_engine)
        m_engine->ForgetInitializer(this);
    m_engine = nullptr;
    if (m_socket)
        m_socket->Close();
}

void RequestInitializer::OnFinish()
{
    FileTransferManager *engine = m_engine;
    if (engine)
        engine->ForgetInitializer(this);
    // Cleared so the destructor does not leave the engine's set a second time.
    m_engine = nullptr;
    if (engine && m_tokenRead.load())
        engine->OnFileConnectionIdentified(m_user, m_token, m_socket);
    else if (m_socket)
        m_socket->Close();
    m_socket = nullptr;
}
