#pragma once

// The server's welcome to an account, for the tests (and benchmarks) that
// log a client in without a server: free of the test framework.

#include "classic/core/memstream.h"
#include "classic/network/loginmanager.h"

#include <cstdint>
#include <string>

namespace logintest {

// Puts the login manager in the middle of logging in with the account, and
// returns the server's reply that accepts it: the body of its SM_LOGIN
// message, to be handed to the client as the server connection would.
inline MemStream AcceptedLogIn(LoginManager &login, const std::string &user, const std::string &password)
{
    login.SetUserName(user);
    login.SetPassword(password);
    login.SetState(LS_LOGGING_IN);
    MemStream reply;
    WriteValue(reply, uint8_t(1));
    reply << std::string("Welcome");
    WriteValue(reply, uint32_t(0x0100007f));
    reply << Md5Hex(password);
    return reply;
}

} // namespace logintest
