/*
 * Performs one blocking HTTP/1.0 GET. ParseHttpEndpoint turns "host" or "host:port" text into an
 * endpoint. HttpGet resolves and connects, sends a single request with Connection: close, and
 * reads until the peer closes. ParseResponse then accepts only a 200 status and takes the body by
 * chunked decoding, by Content-Length, or as all remaining bytes. One steady-clock deadline, set
 * at the start, bounds the connect and every read wait.
 */
#include "classic/network/httpget.h"

#include "classic/platform/net.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <strings.h>

#ifndef MARLPINE_DEFAULT_WEB_HOST
#define MARLPINE_DEFAULT_WEB_HOST ""
#endif

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsLeft(Clock::time_point deadline)
{
    // Negative once the deadline has passed; HttpGet treats zero or less as a time-out.
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

bool SendAll(plat::net::SOCKET s, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        // Send may write only part of the buffer, so the loop resumes from done; a zero or
        // negative return gives false with the request partly sent.
        const int n = plat::net::Send(s, data.data() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string &text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    // The end also drops a CR, the start only spaces and tabs; an all-blank text becomes empty.
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

// Joins the chunks of a chunked body; false when it is malformed.
bool Dechunk(const std::string &raw, std::string &body)
{
    size_t pos = 0;
    body.clear();
    for (;;) {
        const size_t lineEnd = raw.find("\r\n", pos);
        if (lineEnd == std::string::npos)
            return false;
        const std::string sizeText = raw.substr(pos, lineEnd - pos);
        char *end = nullptr;
        // The size line is read as hex and strtoul stops at the first non-hex character, so "1a;x"
        // gives 26; a line with no leading hex digit fails.
        const unsigned long size = std::strtoul(sizeText.c_str(), &end, 16);
        if (end == sizeText.c_str())
            return false;
        pos = lineEnd + 2;
        // A zero-size chunk ends the body; anything after it is ignored.
        if (size == 0)
            return true;
        // Bounds the chunk by what was received: with 5 bytes after the size line, a size of 6
        // returns false.
        if (size > raw.size() - pos)
            return false;
        body.append(raw, pos, size);
        pos += size + 2; // the chunk's own CR LF
        if (pos > raw.size())
            return false;
    }
}

bool ParseResponse(const std::string &response, std::string &body)
{
    const size_t headerEnd = response.find("\r\n\r\n");
    if (headerEnd == std::string::npos)
        return false;
    const std::string head = response.substr(0, headerEnd);
    const size_t firstLineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, firstLineEnd);
    // "HTTP/1.x 200 ..."
    if (statusLine.compare(0, 5, "HTTP/") != 0)
        return false;
    const size_t space = statusLine.find(' ');
    // Needs exactly "200" after the first space, followed by a space or the line's end: "HTTP/1.1
    // 200 OK" passes, while "HTTP/1.1 2000" and "HTTP/1.1 201" fail.
    if (space == std::string::npos || statusLine.compare(space + 1, 3, "200") != 0 ||
        (statusLine.size() > space + 4 && statusLine[space + 4] != ' '))
        return false;

    bool chunked = false;
    bool haveLength = false;
    unsigned long long length = 0;
    // Headers start after the status line; with no further line, pos equals head.size() and the
    // loop is skipped.
    size_t pos = firstLineEnd == std::string::npos ? head.size() : firstLineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 1));
        if (name == "content-length") {
            char *stop = nullptr;
            // A repeated Content-Length leaves the last one; a value without leading digits clears
            // haveLength.
            length = std::strtoull(value.c_str(), &stop, 10);
            haveLength = stop != value.c_str();
        } else if (name == "transfer-encoding" && Lower(value).find("chunked") != std::string::npos) {
            chunked = true;
        }
    }

    // Chunked encoding wins over Content-Length; with neither, the close of the connection ends
    // the body, so all remaining bytes are kept.
    const std::string raw = response.substr(headerEnd + 4);
    if (chunked)
        return Dechunk(raw, body);
    if (haveLength) {
        if (raw.size() < length)
            return false; // the connection ended early
        // Bytes past the declared length are dropped.
        body = raw.substr(0, static_cast<size_t>(length));
        return true;
    }
    body = raw;
    return true;
}

} // namespace

bool ParseHttpEndpoint(const std::string &text, HttpEndpoint &out)
{
    if (text.empty())
        return false;
    HttpEndpoint endpoint;
    // The last colon separates the port, so "a:b:80" gives host "a:b"; without a colon the port
    // stays at its default.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        endpoint.host = text;
    } else {
        endpoint.host = text.substr(0, colon);
        const std::string portText = text.substr(colon + 1);
        // At most five digits, then the range check rejects 0 and values such as 70000.
        if (portText.empty() || portText.size() > 5 ||
            !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const unsigned long port = std::strtoul(portText.c_str(), nullptr, 10);
        if (port == 0 || port > 65535)
            return false;
        endpoint.port = static_cast<uint16_t>(port);
    }
    if (endpoint.host.empty())
        return false;
    out = endpoint;
    return true;
}

bool GetWebSiteEndpoint(HttpEndpoint &out)
{
    const char *fromEnvironment = std::getenv("MARLPINE_WEB_HOST");
    // An unset or empty variable falls back to the build's default.
    const std::string text = fromEnvironment && *fromEnvironment ? fromEnvironment : MARLPINE_DEFAULT_WEB_HOST;
    return ParseHttpEndpoint(text, out);
}

bool HttpGet(const HttpEndpoint &endpoint, const std::string &path, const std::string &userAgent, std::string &body,
             const HttpGetOptions &options)
{
    using namespace plat::net;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.totalTimeoutMs);

    uint32_t address = 0;
    if (!ResolveIPv4(endpoint.host, address))
        return false;
    SOCKET s = CreateTcpSocket();
    if (s == INVALID_SOCKET)
        return false;
    // Closes the socket on every return after it is created, success included.
    struct Closer {
        SOCKET s;
        ~Closer() { CloseSocket(s); }
    } closer{s};

    // The connect wait is the smaller limit, 5000 ms with the default options.
    if (!Connect(s, address, endpoint.port, std::min(options.connectTimeoutMs, options.totalTimeoutMs)))
        return false;

    std::string hostHeader = endpoint.host;
    // The port is added only when it is not 80, e.g. "host:8080".
    if (endpoint.port != 80)
        hostHeader += ":" + std::to_string(endpoint.port);
    // The path is appended after "/", so callers pass it without a leading slash.
    const std::string request = "GET /" + path + " HTTP/1.0\r\nHost: " + hostHeader + "\r\nUser-Agent: " + userAgent +
                                "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    if (!SendAll(s, request))
        return false;

    // HTTP/1.0 with "Connection: close": the answer ends with the stream.
    std::string response;
    char buffer[4096];
    for (;;) {
        const int64_t left = MsLeft(deadline);
        if (left <= 0)
            return false;
        // Each wait gets only the time left; a poll time-out or error fails even when part of the
        // answer has arrived.
        const int ready = PollReadable(s, static_cast<int>(left));
        if (ready <= 0)
            return false;
        const int n = Recv(s, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        response.append(buffer, static_cast<size_t>(n));
        // Checked after appending, so the data can pass the limit by up to one 4096-byte read
        // before this fails.
        if (response.size() > options.maxResponseBytes)
            return false;
    }
    return ParseResponse(response, body);
}
