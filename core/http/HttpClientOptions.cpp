#include "core/http/HttpClientOptions.h"

#include <curl/curl.h>

#include <cstdlib>

namespace wc {
namespace {

long SettingNumber(const Setting& s, long fallback) {
    const std::string text = s.Value();
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return fallback;
    return v;
}

}  // namespace

void ApplyHttpClientOptions(void* curlEasy, bool followRedirects) {
    CURL* c = static_cast<CURL*>(curlEasy);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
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
    return n < 1 ? 1 : n;
}

}  // namespace wc
