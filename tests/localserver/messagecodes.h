// Message codes of the central-server protocol, for the server's log and its
// handler table. The code numbers are the client's own table.
#pragma once

#include "qtclient/shell/servercodes.h"

#include <cstdint>

namespace localserver {

// The name of a code ("SM_LOGIN"), or "code N" for a code without a name.
const char* codeName(uint32_t code);

} // namespace localserver
