#pragma once
// The rules every HTTP client of the host follows, in one place: the
// script requests and uploads (net/HttpAccessor) and the download workers
// (resource/download/HttpFetch) apply the same ones to each transfer.
//
// - only http and https, also after a redirect;
// - no proxy, whatever the environment says;
// - the server certificate and its host name are always verified;
// - no signals (the transfers run beside other threads).
#include "core/settings/Settings.h"

namespace wc {

// Simultaneous connections to one host.
inline constexpr Setting kHttpMaxHostConnections{"http.max_host_connections", "50"};
// Redirects followed by one request.
inline constexpr Setting kHttpMaxRedirects{"http.max_redirects", "5"};

// Applies the rules above to a libcurl easy handle (a CURL*). followRedirects
// is false for the download workers, which treat a redirect as a failure.
void ApplyHttpClientOptions(void* curlEasy, bool followRedirects);

// kHttpMaxHostConnections as a number (at least 1).
long HttpMaxHostConnections();

}  // namespace wc
