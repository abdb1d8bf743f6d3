#pragma once

// The social managers' way to the central server: every message they send
// goes through SendToServer, so tests can watch what would go on the wire
// without a server. Also the lenient readers several replies need.

#include "classic/core/memstream.h"
#include "classic/core/stream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace social {

// Longest string and longest list the readers accept.
constexpr uint32_t kMaxWireLength = 0x20000;

// Sends through the server messenger; false when there is no connection
// (or no messenger). A hook installed by a test sees the message instead.
bool SendToServer(uint32_t code, const MemStream &body);

using ServerSendHook = std::function<bool(uint32_t code, const MemStream &body)>;
// Returns the previous hook; an empty hook restores the messenger.
ServerSendHook SetServerSendHook(ServerSendHook hook);

// A body of one string.
MemStream StringBody(const std::string &text);

// A string field that may be missing: a length above the limit leaves the
// text empty having consumed only the length; a short stream leaves it
// empty. The text ends at its first NUL byte. False when it was not read.
bool ReadLenientString(InputStream &in, std::string &text);

// Lists of a reply, read as far as they go: a count that cannot be read or
// is above the limit gives an empty list; the first element that fails
// ends the list, keeping what came before.
void ReadPartialSet(InputStream &in, std::set<std::string> &out);
void ReadPartialScores(InputStream &in, std::map<std::string, int32_t> &out);

} // namespace social
