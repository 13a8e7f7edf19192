#pragma once
// A blocking HTTP GET for the download workers, one per worker thread so the
// connection to the content server is kept alive between requests. A transfer
// ends promptly when its stop test answers true: the test runs on every
// piece of body and at least once a second while the line is quiet.
#include <cstdint>
#include <functional>
#include <string>

#include "core/settings/Settings.h"

namespace wc {

// Longest wait for the connection itself; the request time-out covers the
// rest.
inline constexpr Setting kDownloadConnectTimeoutMs{"download.connect_timeout_ms", "10000"};
// The slowest a body may come: fewer than `min_rate_bytes_per_s` on average
// over a whole window of `min_rate_window_ms` (windows counted from the
// first body byte) ends the transfer as a time-out, as a silent line does.
// A mobile link at 2 KB/s stays well above the default. 0 turns it off.
inline constexpr Setting kDownloadMinRateBytesPerSecond{"download.min_rate_bytes_per_s", "1024"};
inline constexpr Setting kDownloadMinRateWindowMs{"download.min_rate_window_ms", "60000"};

// A download setting read as a whole decimal number of at least 0;
// `fallback` when it is anything else.
std::int64_t DownloadSettingNumber(const Setting& setting, std::int64_t fallback);

// The rate floor of one transfer (off when either part is 0).
struct FetchMinRate {
    std::int64_t bytesPerSecond = 0;
    long windowMs = 0;
    // The floor the settings give.
    static FetchMinRate FromSettings();
};

class HttpFetch {
public:
    struct Answer {
        // The transfer completed with a 2xx status.
        bool ok = false;
        // Connection failures, time-outs and HTTP error statuses.
        bool webError = false;
        // Ended by the stop test or a sink that refused a piece.
        bool stopped = false;
        long status = 0;
        std::string error;
    };
    // Called once before the first body byte with the status and the first
    // byte of Content-Range (-1 when the answer has none); false stops.
    using HeadFn = std::function<bool(long status, std::int64_t rangeStart)>;
    // A piece of body; false stops.
    using BodyFn = std::function<bool(const std::uint8_t* data, std::size_t len)>;

    using MinRate = FetchMinRate;

    HttpFetch();
    ~HttpFetch();
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    // rangeFrom >= 0 asks for the bytes from there to the end. timeoutMs
    // bounds the wait for the answer and any silence within the body;
    // `minRate` bounds a body that trickles. Either ends as a time-out.
    Answer Get(const std::string& url, std::int64_t rangeFrom, long timeoutMs, const std::function<bool()>& stop,
               const HeadFn& onHead, const BodyFn& onBody, MinRate minRate = {});

private:
    void* curl_ = nullptr;
};

}  // namespace wc
