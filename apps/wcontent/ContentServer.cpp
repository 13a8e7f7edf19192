/*
 * Serves a folder over HTTP and can spoil its answers on demand. One handler, set up in Start,
 * takes the GET requests: control addresses first, then the configuration address, then files, for
 * which it picks the fault, waits out its delay, resolves the path through FileFor and streams the
 * bytes in blocks. Handlers run on the server's threads and share the faults, counters, request
 * log and stopping flag with callers under Impl::lock. Start binds the port before it launches the
 * listening thread; Stop, which the destructor also runs, wakes delayed requests, ends the server
 * and joins that thread.
 */
#include "apps/wcontent/ContentServer.h"

#include <httplib.h>

#include <charconv>
#include <condition_variable>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/util/Util.h"

namespace wc {

namespace fs = std::filesystem;

struct ContentServer::Impl {
    httplib::Server server;
    std::mutex lock;
    Faults faults;
    // Requests spoiled since the last SetFaults, compared with the fault's count.
    int faultUses = 0;
    std::vector<RequestRecord> requests;
    // Counted before a fault's delay, whereas `requests` gets its entry once the status is known.
    // ClearRequests leaves it alone.
    int arrivals = 0;
    bool stopping = false;
    std::condition_variable wake;  // ends fault delays at Stop
};

namespace {

constexpr const char* kControlPrefix = "/_wcontent/";

// The whole text must be one number: empty text, trailing characters and overflow fail. Negative
// values pass, so callers that cannot use them check for themselves.
bool ParseInt(const std::string& text, std::int64_t& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

// Removes the version segment of the rewrite address form
// ("/_res_md5_<version>_/path" → "/path").
std::string UndoRewrite(const std::string& path) {
    // For "/_res_md5_12_/pack/a" the digits start at 10, `i` stops at the '_' at 12, and "/pack/a"
    // remains. Text before the mark is kept, and a path without the closing '_' comes back
    // unchanged.
    const std::string mark = "/_res_md5_";
    auto at = path.find(mark);
    if (at == std::string::npos) return path;
    std::size_t i = at + mark.size();
    while (i < path.size() && path[i] >= '0' && path[i] <= '9') ++i;
    if (i >= path.size() || path[i] != '_') return path;
    return path.substr(0, at) + path.substr(i + 1);
}

// "bytes=A-" or "bytes=A-B"; nothing for any other form (served whole).
struct Range {
    std::int64_t first = 0;
    std::int64_t last = -1;  // inclusive; -1: to the end
};

// "bytes=100-" gives first 100 and last -1. A list of ranges, the suffix form "bytes=-500" and a
// reversed range such as "bytes=9-5" give nothing, so the handler answers with the whole file
// instead of an error.
std::optional<Range> ParseRange(const std::string& header) {
    const std::string unit = "bytes=";
    if (header.compare(0, unit.size(), unit) != 0) return std::nullopt;
    std::string spec = header.substr(unit.size());
    if (spec.find(',') != std::string::npos) return std::nullopt;
    auto dash = spec.find('-');
    if (dash == std::string::npos || dash == 0) return std::nullopt;
    Range r;
    if (!ParseInt(spec.substr(0, dash), r.first) || r.first < 0) return std::nullopt;
    std::string last = spec.substr(dash + 1);
    if (!last.empty() && (!ParseInt(last, r.last) || r.last < r.first)) return std::nullopt;
    return r;
}

}  // namespace

ContentServer::ContentServer(Options options) : impl_(std::make_unique<Impl>()), options_(std::move(options)) {}

// A std::thread destroyed while still joinable ends the program, so the listening thread has to be
// joined here at the latest.
ContentServer::~ContentServer() { Stop(); }

// The port is known once Start has bound it, so the address is meaningful from then on.
std::string ContentServer::BaseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }

// Starts the use count again, so setting the same faults a second time spoils another `count`
// requests.
void ContentServer::SetFaults(Faults faults) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->faults = std::move(faults);
    impl_->faultUses = 0;
}

// Returns a copy taken under the lock, so handlers can go on adding while the caller reads.
std::vector<ContentServer::RequestRecord> ContentServer::Requests() {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->requests;
}

void ContentServer::ClearRequests() {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->requests.clear();
}

std::string ContentServer::FileFor(const std::string& root, const std::string& requestPath) {
    std::string file = Util::JoinRootPath(root, UndoRewrite(requestPath));
    if (file.empty()) return {};
    // The file as resolved (links followed) must still lie inside the
    // resolved root: a link never leads a request out of it.
    std::error_code fileError, rootError;
    // canonical fails for a path that does not exist, so a missing file ends as an empty result,
    // as a refused one does.
    const fs::path resolved = fs::canonical(file, fileError);
    const fs::path base = fs::canonical(root, rootError);
    if (fileError || rootError) return {};
    const auto rel = resolved.lexically_relative(base);
    // With root /srv/a, a link to /srv/b/f gives "../b/f" and is refused, and "." is the root
    // itself. Comparing by path parts also keeps /srv/ab from passing as inside /srv/a, which a
    // text prefix would allow.
    if (rel.empty() || rel == "." || *rel.begin() == "..") return {};
    return resolved.string();
}

// Starts from default faults, so keys left out of the query return to their defaults. `out` is
// written after the whole query has passed.
bool ContentServer::ParseFaults(const std::string& query, Faults& out, std::string& error) {
    Faults f;
    std::size_t pos = 0;
    while (pos <= query.size() && !query.empty()) {
        auto amp = query.find('&', pos);
        std::string item = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        // Going one past the end after the last item stops the loop. A trailing '&' gives one
        // more, empty item, which is skipped.
        pos = amp == std::string::npos ? query.size() + 1 : amp + 1;
        if (item.empty()) continue;
        auto eq = item.find('=');
        std::string key = item.substr(0, eq);
        // An item without '=' is a key with an empty value. That fails for the number keys, but
        // "match" accepts it, and an empty match fits every path.
        std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        std::int64_t n = 0;
        auto number = [&]() {
            if (ParseInt(value, n)) return true;
            error = "bad number for " + key;
            return false;
        };
        if (key == "match") {
            f.match = value;
        } else if (key == "count") {
            if (!number()) return false;
            f.count = static_cast<int>(n);
        } else if (key == "delay_ms") {
            if (!number()) return false;
            f.delayMs = static_cast<int>(n);
        } else if (key == "drop_after") {
            if (!number()) return false;
            f.dropAfter = n;
        } else if (key == "wrong_bytes") {
            if (!number()) return false;
            f.wrongBytes = n != 0;
        } else if (key == "status") {
            if (!number()) return false;
            f.status = static_cast<int>(n);
        } else if (key == "ignore_range") {
            if (!number()) return false;
            f.ignoreRange = n != 0;
        } else {
            error = "unknown key " + key;
            return false;
        }
    }
    out = std::move(f);
    return true;
}

// Reads the files anew on each call, so a changed file shows in the next reply. The JSON and the
// Lua part are chosen independently, each ending in a built-in text when its file is missing or
// empty.
std::string ContentServer::ConfigReply() const {
    auto readFile = [](const fs::path& file) -> std::optional<std::string> {
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The parts a publish laid out in the served folder stand in for files
    // not named.
    const fs::path root = options_.root;
    const fs::path jsonFile = options_.configJsonFile.empty() ? root / kReplyJsonFile : fs::path(options_.configJsonFile);
    std::string json = readFile(jsonFile).value_or("");
    if (json.empty()) {
        nlohmann::json j = {{"status", 0},
                            {"zip_mode", 0},
                            {"diff_file_list", {{"list", nlohmann::json::object()}, {"size", 0}, {"file_type", 0}}},
                            {"remote_file_md5", ""},
                            {"remote_file_size", 0},
                            {"remain_file_md5", ""},
                            {"remain_file_size", 0}};
        json = j.dump();
    }
    std::string lua;
    if (!options_.configLuaFile.empty()) {
        // The option decides, not whether the file could be read: a named file that is missing
        // leads to the built-in table below, not to the published reply.
        lua = readFile(options_.configLuaFile).value_or("");
    } else if (auto published = readFile(root / kReplyLuaFile); published && !published->empty()) {
        // A published reply names no resource root unless its publisher knew
        // the address: then it is this server.
        lua = *published + "\nif MobileTable and MobileTable.res_root == nil then MobileTable.res_root = \"" +
              BaseUrl() + "\" MobileTable.res_root_bak = \"" + BaseUrl() + "\" end";
    }
    if (lua.empty()) {
        lua = "MobileTable = { remote_version = " + std::to_string(options_.remoteVersion) + ", res_root = \"" +
              BaseUrl() + "\", res_root_bak = \"" + BaseUrl() + "\", force_update = 0, open_urlrewrite = 0 }";
    }
    return ReplyText(json, lua);
}

// Empty means the root is usable. The error code overloads do not throw; a path that cannot be
// examined is reported as not existing.
std::string ContentServer::RootError(const std::string& root) {
    std::error_code ec;
    if (root.empty()) return "no root folder named";
    if (!fs::exists(root, ec)) return "the root folder " + root + " does not exist";
    if (!fs::is_directory(root, ec)) return "the root " + root + " is not a folder";
    return {};
}

// False means the port could not be bound; no thread has been started by then.
bool ContentServer::Start() {
    Impl& im = *impl_;
    im.server.set_keep_alive_max_count(100000);
    im.server.set_keep_alive_timeout(5);

    // Control and configuration requests return before the fault and logging steps, so they are
    // neither spoiled nor counted nor listed. The handler holds `this`, so the object must stay
    // alive until Stop has joined the thread.
    im.server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        Impl& m = *impl_;
        // Control requests.
        if (req.path.rfind(kControlPrefix, 0) == 0) {
            std::string what = req.path.substr(std::string(kControlPrefix).size());
            if (what == "faults") {
                std::string query;
                // ParseFaults takes a single query text, so the parameters the library has split
                // are joined again.
                for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + "=" + v;
                Faults f;
                std::string error;
                if (!ParseFaults(query, f, error)) {
                    res.status = 400;
                    res.set_content(error + "\n", "text/plain");
                    return;
                }
                SetFaults(std::move(f));
                res.set_content("ok\n", "text/plain");
            } else if (what == "clear") {
                ClearFaults();
                ClearRequests();
                res.set_content("ok\n", "text/plain");
            } else if (what == "requests") {
                nlohmann::json list = nlohmann::json::array();
                for (const auto& r : Requests())
                    list.push_back({{"path", r.path}, {"range", r.range}, {"status", r.status}});
                res.set_content(list.dump() + "\n", "application/json");
            } else {
                res.status = 404;
                res.set_content("unknown control\n", "text/plain");
            }
            return;
        }
        if (req.path == options_.configPath) {
            res.set_content(ConfigReply(), "text/plain; charset=utf-8");
            return;
        }

        // The faults that apply to this request.
        Faults f;
        bool faulty = false;
        {
            std::lock_guard<std::mutex> g(m.lock);
            ++m.arrivals;
            // A negative count has no limit. With count 2 the first two matching requests see 0
            // and 1 uses and are spoiled; the third sees 2 and is served normally. The copy in `f`
            // keeps a later SetFaults from changing a request already under way.
            if (req.path.find(m.faults.match) != std::string::npos &&
                (m.faults.count < 0 || m.faultUses < m.faults.count)) {
                f = m.faults;
                faulty = true;
                ++m.faultUses;
            }
        }
        std::string rangeHeader = req.get_header_value("Range");
        // Ranges are handled here, not by the HTTP layer, so that the
        // ignore-Range fault can answer the whole file.
        const_cast<httplib::Request&>(req).ranges.clear();
        // Takes the lock itself, so it must not be called with the lock held: the mutex is not
        // recursive.
        auto record = [&](int status) {
            std::lock_guard<std::mutex> g(m.lock);
            m.requests.push_back({req.path, rangeHeader, status});
        };
        if (faulty && f.delayMs > 0) {
            std::unique_lock<std::mutex> g(m.lock);
            // The wait releases the lock, so other requests proceed meanwhile. The predicate keeps
            // a stray wake-up from cutting the delay short and returns at once if Stop has already
            // set the flag.
            m.wake.wait_for(g, std::chrono::milliseconds(f.delayMs), [&] { return m.stopping; });
        }
        // Comes after the delay, so the two faults combine, and before the file look-up, so a
        // missing file gets the fault's status too.
        if (faulty && f.status != 0) {
            record(f.status);
            res.status = f.status;
            res.set_content("fault status " + std::to_string(f.status) + "\n", "text/plain");
            return;
        }

        std::string file = FileFor(options_.root, req.path);
        std::error_code ec;
        if (file.empty() || !fs::is_regular_file(file, ec)) {
            record(404);
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        const std::int64_t size = static_cast<std::int64_t>(fs::file_size(file, ec));
        std::int64_t first = 0, last = size - 1;
        res.set_header("Accept-Ranges", "bytes");
        auto range = ParseRange(rangeHeader);
        if (range && !(faulty && f.ignoreRange)) {
            // An empty file lands here for any range, since 0 >= 0.
            if (range->first >= size) {
                record(416);
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            first = range->first;
            // An end past the file is cut to it: "bytes=900-5000" on 1000 bytes keeps last at 999.
            if (range->last >= 0 && range->last < size) last = range->last;
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                std::to_string(size));
        } else {
            res.status = 200;
        }
        // Logged before the body goes out, so a transfer that is dropped later still appears as
        // 200 or 206.
        record(res.status);
        // Both ends are inclusive: 200 to 299 is 100 bytes, and an empty file, 0 to -1, gives 0.
        const std::int64_t length = last - first + 1;
        // The library calls the provider after this handler has returned, so the open file is
        // shared with the lambda instead of living on the stack.
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        const std::int64_t dropAfter = faulty ? f.dropAfter : -1;
        const bool wrong = faulty && f.wrongBytes;
        res.set_content_provider(
            static_cast<std::size_t>(length), "application/octet-stream",
            [in, first, length, dropAfter, wrong](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                std::int64_t off = static_cast<std::int64_t>(offset);
                // Counts bytes of this answer, not positions in the file. With drop_after 100 and
                // a length of 1000, the first call sends 100 bytes and the next returns false,
                // which ends the transfer short of the announced length.
                if (dropAfter >= 0 && off >= dropAfter) return false;
                std::int64_t want = std::min<std::int64_t>(64 * 1024, length - off);
                if (dropAfter >= 0) want = std::min(want, dropAfter - off);
                std::vector<char> buf(static_cast<std::size_t>(want));
                in->seekg(first + off);
                in->read(buf.data(), want);
                if (in->gcount() != want) return false;
                if (wrong) {
                    // Picks bytes by position in the file, so the same ones are wrong whatever the
                    // range or block: for a range from 4000, byte 96 of the answer is file byte
                    // 4096.
                    for (std::int64_t i = 0; i < want; ++i)
                        if ((first + off + i) % 4096 == 0) buf[static_cast<std::size_t>(i)] ^= 0xFF;
                }
                return sink.write(buf.data(), buf.size());
            });
    });

    // Port 0 lets the system choose a free port; the chosen one is kept for BaseUrl.
    if (options_.port == 0) {
        port_ = im.server.bind_to_any_port(options_.host);
        if (port_ <= 0) return false;
    } else {
        if (!im.server.bind_to_port(options_.host, options_.port)) return false;
        port_ = options_.port;
    }
    {
        std::lock_guard<std::mutex> g(im.lock);
        // Clears what an earlier Stop left behind; otherwise fault delays would end at once after
        // a restart.
        im.stopping = false;
    }
    // listen_after_bind blocks until the server is stopped, hence the thread. The wait below lasts
    // at most 200 times 5 ms, one second, and Start returns true either way.
    thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
    // The socket already listens; connections made now wait in its backlog.
    for (int i = 0; i < 200 && !im.server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

// Includes requests still held in a fault's delay, which Requests does not list yet.
int ContentServer::Arrivals() {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->arrivals;
}

void ContentServer::Stop() {
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        // Set under the lock so that a handler between testing the flag and going to sleep cannot
        // miss the wake-up. Without it the join below could wait out a whole delay.
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    // Skipped when Start never launched the thread or an earlier Stop has already joined it, so
    // repeated calls do nothing more.
    if (thread_.joinable()) {
        impl_->server.stop();
        thread_.join();
    }
}

}  // namespace wc
