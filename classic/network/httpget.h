#pragma once

// A small HTTP/1.0 GET over the client's own sockets, for the few pages the
// classic client reads from the network's web site. Blocking, with every
// wait bounded; nothing but a plain "200" answer counts as success.

#include <cstdint>
#include <string>

struct HttpEndpoint {
    std::string host;
    uint16_t port = 80;
};

// "host" or "host:port"; false for an empty text or a bad port.
bool ParseHttpEndpoint(const std::string &text, HttpEndpoint &out);

// The web site's endpoint: MARLPINE_WEB_HOST from the environment, else the
// build's default. False when neither names a host: the site is not used.
bool GetWebSiteEndpoint(HttpEndpoint &out);

struct HttpGetOptions {
    uint32_t connectTimeoutMs = 5000;
    uint32_t totalTimeoutMs = 10000; // the whole exchange, connect included
    size_t maxResponseBytes = 256 * 1024;
};

// GETs "/" + path from the endpoint and puts the whole body in `body`.
// False on any failure: no connection, a time-out, a status other than 200,
// an answer larger than the limit or one that cannot be parsed.
bool HttpGet(const HttpEndpoint &endpoint, const std::string &path, const std::string &userAgent, std::string &body,
             const HttpGetOptions &options = HttpGetOptions());
