#pragma once
// The rules every HTTP client of the host follows, in one place: the
// script requests and uploads (net/HttpAccessor) and the download workers
// (resource/download/HttpFetch) apply the same ones to each transfer.
//
// - only http and https, also after a redirect; a request made over https
//   follows redirects to https only, never down to plain http;
// - no proxy, whatever the environment says;
// - the server certificate and its host name are always verified;
// - no signals (the transfers run beside other threads).
#include <string_view>

#include "core/settings/Settings.h"

namespace wc {

// Simultaneous connections to one host.
inline constexpr Setting kHttpMaxHostConnections{"http.max_host_connections", "50"};
// Redirects followed by one request.
inline constexpr Setting kHttpMaxRedirects{"http.max_redirects", "5"};

// Certificate authorities (a PEM file) trusted besides the system store by
// every HTTPS request and wss connection; empty: the system store alone.
inline constexpr Setting kTlsCaFile{"tls.ca_file", ""};

// Applies the rules above to a libcurl easy handle (a CURL*) about to fetch
// url. followRedirects is false for the download workers, which treat a
// redirect as a failure.
void ApplyHttpClientOptions(void* curlEasy, std::string_view url, bool followRedirects);

// kHttpMaxHostConnections as a number (at least 1).
long HttpMaxHostConnections();

}  // namespace wc
