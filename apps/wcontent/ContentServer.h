#pragma once
// A small content server for tests and the demo game: it serves one folder
// over HTTP with byte ranges, answers the configuration request, and can be
// told to misbehave (delay, drop mid-body, wrong bytes, a given status, ignore
// Range) so the download code can be tested against a bad network.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wc {

class ContentServer {
public:
    // Misbehaviour applied to file requests whose path contains `match`
    // (every request when empty), for the first `count` of them (always when
    // negative).
    struct Faults {
        std::string match;
        int count = -1;
        int delayMs = 0;          // wait before answering
        std::int64_t dropAfter = -1;  // close the connection after this many body bytes
        bool wrongBytes = false;  // flip the bits of every body byte at an offset divisible by 4096
        int status = 0;           // answer this status with a short body instead of the file
        bool ignoreRange = false; // answer 200 with the whole file whatever Range says
    };

    // One file request as it arrived.
    struct RequestRecord {
        std::string path;   // the URL path, before any rewrite
        std::string range;  // the Range header, empty when none
        int status = 0;     // the status answered
    };

    struct Options {
        std::string root;         // the folder served
        std::string host = "127.0.0.1";
        int port = 0;             // 0 picks a free port
        std::string configPath = "/config";
        // JSON part of the configuration reply; when empty, root's
        // "config.json" (a folder laid out by wcontent publish) or a default.
        std::string configJsonFile;
        // Script part; when empty, root's "config.lua" (this server named as
        // the resource root unless it names one) or a default naming this
        // server.
        std::string configLuaFile;
        int remoteVersion = 1;       // used by the default script part
    };

    explicit ContentServer(Options options);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds and starts serving on a thread of its own; false when the port
    // cannot be bound.
    bool Start();
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;

    void SetFaults(Faults faults);
    void ClearFaults() { SetFaults(Faults{}); }
    std::vector<RequestRecord> Requests();
    // File requests that have arrived, counted before any fault delay.
    int Arrivals();
    void ClearRequests();

    // Parses "name=value&..." control text into faults (the keys of the
    // control endpoint); false with the reason on an unknown key or a bad
    // number.
    // The file a request path names below root: the rewritten address form
    // undone, links resolved, and empty when the result is not inside the
    // resolved root (or does not exist).
    static std::string FileFor(const std::string& root, const std::string& requestPath);
    static bool ParseFaults(const std::string& query, Faults& out, std::string& error);
    // The configuration reply body.
    std::string ConfigReply() const;
    // The reply's parts in a folder laid out by wcontent publish, and the
    // whole reply there for a server of plain files.
    static constexpr const char* kReplyJsonFile = "config.json";
    static constexpr const char* kReplyLuaFile = "config.lua";
    static constexpr const char* kReplyFile = "config";
    // A reply of the two parts between their markers.
    static std::string ReplyText(const std::string& json, const std::string& lua) {
        return "zerlith_json_start:" + json + "zerlith_json_end\nzerlith_lua_start:" + lua + "zerlith_lua_end";
    }
    // Why root cannot be served (it is missing or not a folder); empty when
    // it can.
    static std::string RootError(const std::string& root);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Options options_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace wc
