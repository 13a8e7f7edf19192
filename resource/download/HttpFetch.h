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

    HttpFetch();
    ~HttpFetch();
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    // rangeFrom >= 0 asks for the bytes from there to the end. timeoutMs
    // bounds the wait for the answer and any silence within the body.
    Answer Get(const std::string& url, std::int64_t rangeFrom, long timeoutMs, const std::function<bool()>& stop,
               const HeadFn& onHead, const BodyFn& onBody);

private:
    void* curl_ = nullptr;
};

}  // namespace wc
