/*
 * Runs blocking HTTP GETs on one curl handle that is kept from request to request. Get puts a
 * Transfer on its stack and hands it to three curl callbacks, which run on the calling thread
 * inside curl_easy_perform. They pass the answer's head and body to the caller's functions, watch
 * the clock and note in flags why they broke a transfer off. Get then turns those flags, curl's
 * result and the status into one Answer. An object serves one Get at a time.
 */
#include "resource/download/HttpFetch.h"

#include "core/http/HttpClientOptions.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace wc {

namespace {

using Clock = std::chrono::steady_clock;

// State of one Get, reached by the curl callbacks through their user pointer. The pointers to the
// caller's functions stay good because Get does not return before the transfer ends.
struct Transfer {
    CURL* curl = nullptr;
    const std::function<bool()>* stop = nullptr;
    const HttpFetch::HeadFn* onHead = nullptr;
    const HttpFetch::BodyFn* onBody = nullptr;
    std::int64_t rangeStart = -1;
    bool headDone = false;
    bool stopped = false;
    bool timedOut = false;
    long timeoutMs = 0;
    Clock::time_point lastActivity;
    curl_off_t lastNow = 0;
    // The rate floor: body bytes so far, and where the current window began.
    HttpFetch::MinRate minRate;
    bool tooSlow = false;
    std::int64_t bodyBytes = 0;
    std::int64_t windowBytes = 0;
    Clock::time_point windowStart;
};

// True when a whole window has passed below the floor; a window that
// passed above it starts the next one.
bool BelowFloor(Transfer& t, Clock::time_point now) {
    // With 1024 bytes per second over 60000 ms, a window needs 61440 bytes: 61440 x 1000 equals
    // 1024 x 60000, and one byte less fails. Before the first body byte there is no window to
    // judge.
    if (!t.headDone || t.minRate.bytesPerSecond <= 0 || t.minRate.windowMs <= 0) return false;
    const auto window = std::chrono::milliseconds(t.minRate.windowMs);
    if (now - t.windowStart < window) return false;
    // Integer bytes x milliseconds: no rounding.
    if ((t.bodyBytes - t.windowBytes) * 1000 < t.minRate.bytesPerSecond * t.minRate.windowMs) {
        t.tooSlow = t.timedOut = true;
        return true;
    }
    t.windowStart = now;
    t.windowBytes = t.bodyBytes;
    return false;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * n;
    std::string line(data, len);
    // Each answer starts with its status line: forget what an earlier one
    // (an interim 100 Continue) said.
    if (line.rfind("HTTP/", 0) == 0) t->rangeStart = -1;
    const char* name = "content-range:";
    if (len > std::strlen(name) && strncasecmp(line.c_str(), name, std::strlen(name)) == 0) {
        std::string v = line.substr(std::strlen(name));
        auto at = v.find("bytes");
        if (at != std::string::npos) {
            std::size_t i = at + 5;
            while (i < v.size() && v[i] == ' ') ++i;
            if (i < v.size() && v[i] >= '0' && v[i] <= '9') t->rangeStart = std::strtoll(v.c_str() + i, nullptr, 10);
        }
    }
    t->lastActivity = Clock::now();
    return len;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * n;
    t->lastActivity = Clock::now();
    // The head is reported with the first piece of body, when the status and the range are those
    // of the final answer.
    if (!t->headDone) {
        t->headDone = true;
        t->windowStart = t->lastActivity;
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        if (*t->onHead && !(*t->onHead)(status, t->rangeStart)) {
            t->stopped = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    if ((*t->stop)() || (*t->onBody && !(*t->onBody)(reinterpret_cast<const std::uint8_t*>(data), len))) {
        t->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t->bodyBytes += static_cast<std::int64_t>(len);
    if (BelowFloor(*t, t->lastActivity)) return CURL_WRITEFUNC_ERROR;
    return len;
}

int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if ((*t->stop)()) {
        t->stopped = true;
        return 1;
    }
    auto now = Clock::now();
    // Tested here as well as in OnBody, since a body that has stalled brings no more pieces.
    if (BelowFloor(*t, now)) return 1;
    if (dlnow != t->lastNow) {
        t->lastNow = dlnow;
        t->lastActivity = now;
    } else if (now - t->lastActivity > std::chrono::milliseconds(t->timeoutMs)) {
        t->timedOut = true;
        return 1;
    }
    return 0;
}

long ConnectTimeoutMs(long timeoutMs) {
    long connect = std::strtol(kDownloadConnectTimeoutMs.Value().c_str(), nullptr, 10);
    if (connect <= 0) connect = 10000;
    // The shorter of the two waits: with a connect setting of 10000, a request time-out of 5000
    // gives 5000 and one of 120000 gives 10000.
    return timeoutMs > 0 && timeoutMs < connect ? timeoutMs : connect;
}

}  // namespace

std::int64_t DownloadSettingNumber(const Setting& setting, std::int64_t fallback) {
    const std::string v = setting.Value();
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it, so an old value would reject a
    // good number. "1024" is taken; "10s" and "-5" give the fallback.
    errno = 0;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    return end != v.c_str() && *end == '\0' && errno == 0 && n >= 0 ? n : fallback;
}

FetchMinRate FetchMinRate::FromSettings() {
    FetchMinRate r;
    // Clamped so that rate x window stays far inside 64 bits (a floor above
    // 1 GiB/s or a window beyond a day means nothing here).
    r.bytesPerSecond = std::min<std::int64_t>(DownloadSettingNumber(kDownloadMinRateBytesPerSecond, 1024), 1 << 30);
    // At both limits the product is about 9.3e16, against about 9.2e18 for the largest 64-bit
    // value.
    r.windowMs = static_cast<long>(std::min<std::int64_t>(DownloadSettingNumber(kDownloadMinRateWindowMs, 60000), 86400000));
    return r;
}

HttpFetch::HttpFetch() {
    static std::once_flag once;
    // curl's global set-up must come before the handles and run once, though each worker thread
    // has its own HttpFetch.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
}

HttpFetch::~HttpFetch() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpFetch::Answer HttpFetch::Get(const std::string& url, std::int64_t rangeFrom, long timeoutMs,
                                 const std::function<bool()>& stop, const HeadFn& onHead, const BodyFn& onBody,
                                 MinRate minRate) {
    Answer a;
    CURL* c = static_cast<CURL*>(curl_);
    if (c == nullptr) {
        a.webError = true;
        a.error = "HTTP client could not be created";
        return a;
    }
    if (timeoutMs <= 0) timeoutMs = 120000;
    Transfer t;
    t.curl = c;
    t.stop = &stop;
    t.onHead = &onHead;
    t.onBody = &onBody;
    t.timeoutMs = timeoutMs;
    t.lastActivity = Clock::now();
    t.minRate = minRate;
    char errbuf[CURL_ERROR_SIZE] = {0};

    // Drops the options of the previous request, such as its range and the pointer to its
    // Transfer, but keeps open connections for reuse.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    ApplyHttpClientOptions(c, url, false);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs(timeoutMs));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    std::string range;
    if (rangeFrom >= 0) {
        range = std::to_string(rangeFrom) + "-";
        curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
    }

    CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
    // An answer without a body never reaches OnBody, so its head is reported here and can still be
    // refused.
    if (rc == CURLE_OK && !t.headDone && onHead && !onHead(a.status, t.rangeStart)) t.stopped = true;
    // Stops and time-outs come before rc, which then only says that a callback broke the transfer
    // off.
    if (t.stopped) {
        a.stopped = true;
        a.error = "download stopped";
    } else if (t.timedOut) {
        a.webError = true;
        a.error = "The operation has timed out";
        if (t.tooSlow)
            a.error += ": fewer than " + std::to_string(minRate.bytesPerSecond) + " bytes per second over " +
                       std::to_string(minRate.windowMs) + " ms";
    } else if (rc != CURLE_OK) {
        a.webError = true;
        a.error = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    } else if (a.status < 200 || a.status > 299) {
        a.webError = true;
        a.error = "unexpected status " + std::to_string(a.status);
    } else {
        a.ok = true;
    }
    // errbuf dies with this call while the handle lives on, so curl must not keep its address.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    return a;
}

}  // namespace wc
