/*
 * Puts the shared transfer rules on a libcurl handle, reading the certificate file and redirect
 * limit from the settings on each call, so it has to run before the transfer starts.
 */
#include "core/http/HttpClientOptions.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace wc {
namespace {

// The whole text must be a number: "50" gives 50, while "50x" and an empty text give the fallback.
long SettingNumber(const Setting& s, long fallback) {
    const std::string text = s.Value();
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return fallback;
    return v;
}

// True when url names the https scheme (any letter case).
bool IsHttpsAddress(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

}  // namespace

void ApplyHttpClientOptions(void* curlEasy, std::string_view url, bool followRedirects) {
    CURL* c = static_cast<CURL*>(curlEasy);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // What came over TLS is not handed down to a connection anyone on the
    // path can read or change.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsAddress(url) ? "https" : "http,https");
    const std::string caFile = kTlsCaFile.Value();
    // libcurl copies string options, so the local caFile may end with this function.
    if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // An empty string, unlike an unset option, stops libcurl from taking a proxy out of the
    // environment variables.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (followRedirects) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, SettingNumber(kHttpMaxRedirects, 5));
    } else {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    }
}

long HttpMaxHostConnections() {
    const long n = SettingNumber(kHttpMaxHostConnections, 50);
    // A setting of 0 or below becomes 1.
    return n < 1 ? 1 : n;
}

}  // namespace wc
