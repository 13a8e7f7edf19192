/*
 * Drives HTTP transfers from the frame loop through libcurl's multi socket interface, starting no
 * thread itself. StartRequest turns a request into an HttpTransfer, and Send sets up its handle,
 * enters it in active_ and starts a task that waits for it. The pump task runs Pump once a frame,
 * which serves timers and sockets, fills in finished results and marks them done; the waiting task
 * then calls back. Each Active record is shared by active_ and its waiting task, so a result
 * outlives its removal from active_. The functions at the top encode and decode addresses and
 * text.
 */
#include "net/HttpAccessor.h"

#include <curl/curl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/http/HttpClientOptions.h"
#include "core/log/ZLog.h"

namespace wc {

// ------------------------------------------------------------ parameters and text

void HttpParams::Set(std::string key, std::string value) {
    // A repeated key gets its new value in its old place, so the order is that in which the keys
    // were first set.
    for (auto& item : items_) {
        if (item.first == key) {
            item.second = std::move(value);
            return;
        }
    }
    items_.emplace_back(std::move(key), std::move(value));
}

const char* HttpOutcomeName(HttpOutcome outcome) {
    switch (outcome) {
        case HttpOutcome::InProgress: return "InProgress";
        case HttpOutcome::Success: return "Success";
        case HttpOutcome::ConnectionError: return "ConnectionError";
        case HttpOutcome::ProtocolError: return "ProtocolError";
        case HttpOutcome::DataProcessingError: return "DataProcessingError";
    }
    // Reached only by a value outside the enum.
    return "InProgress";
}

std::string UrlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Works byte by byte, so the two bytes C3 A9 become "%C3%A9", and a space becomes "%20", not
    // '+'. The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up.
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string UrlDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' without two hex digits behind it is copied as it is and fails nothing: "%41" gives
        // "A", while "100%" and "%4G" stay unchanged.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::string AppendQuery(std::string_view address, const HttpParams& params) {
    std::string url(address);
    bool first = true;
    for (const auto& [k, v] : params.Items()) {
        url += first ? '?' : '&';
        first = false;
        url += UrlEncode(k);
        url += '=';
        url += UrlEncode(v);
    }
    return url;
}

// Without a '?' find gives npos and the whole address is returned. The result is a view into `url`
// and must not outlive it.
std::string_view AddressWithoutQuery(std::string_view url) { return url.substr(0, url.find('?')); }

std::string AddressForLog(std::string_view url) {
    const std::size_t q = url.find('?');
    if (q == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, q)) + "?" + ValueSummary(url.substr(q + 1));
}

// Copies valid sequences unchanged and puts U+FFFD for each byte that starts none, going on with
// the very next byte. A cut-off E2 82 at the end thus gives two replacement characters.
std::string DecodeUtf8(std::string_view bytes) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        // A len of 0 marks a byte that cannot start a sequence: 80 to BF are continuation bytes,
        // C0 and C1 could only start overlong forms, and F5 to FF lie beyond U+10FFFF.
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // The length test must come first, as it keeps the loop below from reading past the end.
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are broken too.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (ok) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

// Counts the bytes that are not continuation bytes, which for valid UTF-8 is the number of code
// points.
std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// ------------------------------------------------------------ transfers

struct HttpAccessor::Active {
    // Cleaned up and set to null by Pump or DropTransfers, not by the destructor below.
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    // libcurl does not copy a body given as CURLOPT_POSTFIELDS, so formBody and raw must stay
    // alive and unchanged until the handle is cleaned up.
    std::string formBody;
    std::vector<std::uint8_t> raw;
    std::string logUrl;
    std::size_t limit = 0;
    // Set by the write callback, so that Pump can tell an oversized answer from other aborted
    // transfers.
    bool tooLarge = false;
    // libcurl writes its error text straight into this array, so the record must not move while
    // the handle is in use.
    char errbuf[CURL_ERROR_SIZE] = {0};
    HttpTransferResult result;
    bool done = false;

    // Runs only after the easy handle is gone, because active_ or Pump holds a reference until
    // then; the handle still uses both lists while it lives.
    ~Active() {
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

// Text that is no number, zero, or a number with something behind it such as "64MB" gives the
// default of 64 MiB (67,108,864 bytes), so a mistyped setting does not switch the limit off.
std::size_t MaxBodyBytes() {
    const std::string text = kHttpMaxBodyBytes.Value();
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || v == 0) return 64u << 20;
    return static_cast<std::size_t>(v);
}

// A header line must stay one line: a name without ':' or blanks, and no
// line break in either part.
bool SafeHeader(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (char c : name)
        if (c == ':' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') return false;
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

}  // namespace

HttpAccessor& HttpAccessor::GetInstance() {
    static HttpAccessor instance;
    return instance;
}

struct HttpAccessor::Sockets {
    using Clock = std::chrono::steady_clock;
    int epoll = -1;
    // `due` has a meaning only while timerSet is true.
    bool timerSet = false;
    Clock::time_point due;

    // libcurl names the sockets it waits on and what for.
    static int OnSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
        auto* self = static_cast<Sockets*>(user);
        if (what == CURL_POLL_REMOVE) {
            epoll_ctl(self->epoll, EPOLL_CTL_DEL, s, nullptr);
            return 0;
        }
        epoll_event ev{};
        ev.data.fd = s;
        ev.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
        // libcurl calls again for a known socket when its interest changes, so MOD is tried first;
        // it fails for a socket that is not registered yet, and ADD then enters it.
        if (epoll_ctl(self->epoll, EPOLL_CTL_MOD, s, &ev) != 0) epoll_ctl(self->epoll, EPOLL_CTL_ADD, s, &ev);
        return 0;
    }
    // ... and when it wants to run next without socket activity.
    static int OnTimer(CURLM*, long timeoutMs, void* user) {
        auto* self = static_cast<Sockets*>(user);
        // A negative timeout is libcurl's way of dropping the timer.
        self->timerSet = timeoutMs >= 0;
        if (self->timerSet) self->due = Clock::now() + std::chrono::milliseconds(timeoutMs);
        return 0;
    }
    // Milliseconds until the timer is due (limit when none is set).
    int UntilDue(int limit) const {
        if (!timerSet) return limit;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        // An overdue timer gives 0. The cast cuts fractions off, so a timer 0.4 ms away also
        // counts as due.
        return static_cast<int>(std::clamp<long long>(ms, 0, limit));
    }
};

HttpAccessor::HttpAccessor() : sockets_(std::make_unique<Sockets>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    sockets_->epoll = epoll_create1(EPOLL_CLOEXEC);
    CURLM* m = static_cast<CURLM*>(multi_);
    // Both callbacks get the Sockets object, which lives on the heap and so keeps its address for
    // the life of the multi handle.
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Sockets::OnSocket);
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, sockets_.get());
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Sockets::OnTimer);
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, sockets_.get());
}

HttpAccessor::~HttpAccessor() {
    // Process exit: the frame loop's tasks are gone already.
    DropTransfers();
    // Cleaning up the multi handle may still call OnSocket for open connections, so the epoll
    // descriptor is closed after it.
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    if (sockets_->epoll >= 0) ::close(sockets_->epoll);
}

void HttpAccessor::OnDestroy() {
    ZLog::Log("HttpAccessor OnDestroy");
    _threadStartFlag = false;
}

// Dropped requests get no callback, because the tasks that would report them are stopped too. A
// task stopped while waiting has not reached its Count guard and never lowers pending_, hence the
// reset at the end.
void HttpAccessor::CancelAll() {
    DropTransfers();
    if (pump_.IsRunning()) engine::Tasks::Stop(pump_);
    for (const engine::TaskHandle& h : tasks_)
        if (h.IsRunning()) engine::Tasks::Stop(h);
    tasks_.clear();
    pending_ = 0;
}

void HttpAccessor::ResetForTests() {
    CancelAll();
    _requestId = 0;
}

void HttpAccessor::Track(engine::TaskHandle handle) {
    // Ended tasks are swept out whenever a new one is added, which keeps the list from growing
    // with the number of requests made.
    std::erase_if(tasks_, [](const engine::TaskHandle& h) { return !h.IsRunning(); });
    if (handle.IsRunning()) tasks_.push_back(std::move(handle));
}

// Takes each handle out of the multi handle before cleaning it up, the order libcurl asks for.
// `done` stays false, so the waiting tasks would never wake by themselves; CancelAll stops them.
void HttpAccessor::DropTransfers() {
    for (auto& [easy, a] : active_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
        curl_easy_cleanup(static_cast<CURL*>(easy));
        a->easy = nullptr;
    }
    active_.clear();
}

// Everything libcurl only borrows is kept in the Active record, not in `t`, which is gone when
// Send returns. Failures of the transfer arrive through `done` as well, as the outcome of the
// result.
void HttpAccessor::Send(HttpTransfer t, Done done) {
    auto a = std::make_shared<Active>();
    a->logUrl = std::string(AddressWithoutQuery(t.url));
    a->limit = MaxBodyBytes();
    CURL* c = curl_easy_init();
    a->easy = c;
    curl_easy_setopt(c, CURLOPT_URL, t.url.c_str());
    // Comes before the options below, since a later curl_easy_setopt replaces an earlier value.
    ApplyHttpClientOptions(c, t.url, true);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, a->errbuf);
    // libcurl takes 0 as no time limit, so a zero or negative timeoutMs switches the limit off.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int32_t>(0, t.timeoutMs)));
    // Stops an answer that announces too large a size; one that announces none is counted in the
    // write callback.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(a->limit));
    curl_easy_setopt(c, CURLOPT_WRITEDATA, a.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
        auto* self = static_cast<Active*>(user);
        const std::size_t n = size * count;
        // Tested before the bytes are added, so the body never grows past the limit: with a limit
        // of 100 and 90 held, 10 more fit and 11 do not. Returning fewer than n bytes makes
        // libcurl abort the transfer.
        if (self->result.body.size() + n > self->limit) {
            self->tooLarge = true;
            return 0;
        }
        self->result.body.insert(self->result.body.end(), data, data + n);
        return n;
    });

    for (const auto& [name, value] : t.headers.Items()) {
        if (!SafeHeader(name, value)) {
            ZLog::LogWarning("HttpAccessor: header {0} dropped, it is not one header line", name);
            continue;
        }
        // curl_slist_append copies the line, so the temporary string may go. It returns the head
        // of the list, which is null before the first append.
        a->headers = curl_slist_append(a->headers, (name + ": " + value).c_str());
    }

    if (t.post) {
        // The body goes at once: no wait for a "100 Continue" that many
        // servers never send.
        a->headers = curl_slist_append(a->headers, "Expect:");
        switch (t.body) {
            case HttpTransfer::Body::None:
            case HttpTransfer::Body::Form: {
                std::string& body = a->formBody;
                for (const auto& [k, v] : t.form.Items()) {
                    // Each pair adds at least its '=', so a body that is still empty means the
                    // first pair. a=1 and b="x y" give "a=1&b=x%20y"; an empty form is sent as a
                    // POST with an empty body.
                    if (!body.empty()) body += '&';
                    body += UrlEncode(k);
                    body += '=';
                    body += UrlEncode(v);
                }
                curl_easy_setopt(c, CURLOPT_POST, 1L);
                curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
                curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
                break;
            }
            case HttpTransfer::Body::Raw: {
                a->raw = std::move(t.raw);
                curl_easy_setopt(c, CURLOPT_POST, 1L);
                // The size has to be given, as libcurl would otherwise measure the body as a C
                // string and stop at its first zero byte.
                curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(a->raw.size()));
                // data() of an empty vector may be null, and a null body makes libcurl ask its
                // read callback for one, so an empty string stands in.
                curl_easy_setopt(c, CURLOPT_POSTFIELDS, a->raw.empty() ? "" : reinterpret_cast<const char*>(a->raw.data()));
                a->headers = curl_slist_append(a->headers, ("Content-Type: " + t.rawType).c_str());
                break;
            }
            case HttpTransfer::Body::Multipart: {
                a->mime = curl_mime_init(c);
                for (const HttpFormPart& p : t.parts) {
                    curl_mimepart* part = curl_mime_addpart(a->mime);
                    curl_mime_name(part, p.name.c_str());
                    // The file name decides which field is sent: `value` for a part without one,
                    // `data` for a file. The mime functions copy what they get, so the parts need
                    // no place in the Active record.
                    if (p.fileName.empty()) {
                        curl_mime_data(part, p.value.data(), p.value.size());
                    } else {
                        curl_mime_data(part, reinterpret_cast<const char*>(p.data.data()), p.data.size());
                        curl_mime_filename(part, p.fileName.c_str());
                    }
                    if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
                }
                curl_easy_setopt(c, CURLOPT_MIMEPOST, a->mime);
                break;
            }
        }
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    if (a->headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, a->headers);

    curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, HttpMaxHostConnections());
    curl_multi_add_handle(static_cast<CURLM*>(multi_), c);
    // Must be entered before EnsurePump, because a pump that finds active_ empty ends at once.
    active_.emplace(c, a);
    ++pending_;
    Track(engine::Tasks::Start(RequestTask(a, std::move(done))));
    EnsurePump();
}

engine::Task HttpAccessor::RequestTask(std::shared_ptr<Active> active, Done done) {
    // Always at least one frame later: a caller never hears of its request
    // before the start call has returned.
    // A named wait: the predicate is checked each frame without resuming the
    // task (a temporary inside co_await is not kept safely by every compiler).
    Active* const watched = active.get();
    // The plain pointer is enough here: the task's own `active` keeps the record alive while it
    // waits.
    engine::WaitUntil finished{[watched] { return watched->done; }};
    co_await finished;
    // Lowers pending_ when the task's body ends, so a request still counts as pending during its
    // own callback, even if that throws.
    struct Count {
        int& n;
        ~Count() { --n; }
    } count{pending_};
    if (done) done(active->result);
}

void HttpAccessor::Later(std::function<void()> fn) {
    // Counted from now on and not from the frame in which fn runs, and stopped by CancelAll like a
    // request.
    ++pending_;
    Track(engine::Tasks::Start(LaterTask(std::move(fn))));
}

engine::Task HttpAccessor::LaterTask(std::function<void()> fn) {
    co_await engine::NextFrame{};
    struct Count {
        int& n;
        ~Count() { --n; }
    } count{pending_};
    if (fn) fn();
}

void HttpAccessor::EnsurePump() {
    // One pump serves all transfers: a transfer added while it runs is simply found in active_.
    if (!pump_.IsRunning()) pump_ = engine::Tasks::Start(PumpTask());
}

engine::Task HttpAccessor::PumpTask() {
    while (!active_.empty()) {
        Pump();
        // Ends in the same frame in which the last transfer finished; the next Send then starts a
        // new pump through EnsurePump.
        if (active_.empty()) break;
        co_await engine::NextFrame{};
    }
}

void HttpAccessor::OnReady(int fd, int mask) {
    // The call requires this count, but finished transfers are learnt from curl_multi_info_read in
    // Pump.
    int running = 0;
    curl_multi_socket_action(static_cast<CURLM*>(multi_), fd, mask, &running);
}

void HttpAccessor::RunTimers() {
    // A step may set the next timer to "now" again; a few rounds at most.
    for (int round = 0; round < 4 && sockets_->timerSet && sockets_->UntilDue(1) == 0; ++round) {
        // Cleared before the call, because libcurl may set a new timer from inside it, and
        // clearing afterwards would lose that one.
        sockets_->timerSet = false;
        OnReady(CURL_SOCKET_TIMEOUT, 0);
    }
}

// Does one frame's work without blocking: due timers, ready sockets, then finished transfers.
void HttpAccessor::Pump() {
    if (active_.empty()) return;
    CURLM* m = static_cast<CURLM*>(multi_);
    RunTimers();
    epoll_event events[256];
    // At most 8 * 256 = 2048 events are served in a frame. A batch that is not full means nothing
    // more is waiting, and a failed wait (-1) ends the loop as well. Sockets left over are
    // reported again next frame, as epoll is level-triggered here.
    for (int batch = 0; batch < 8; ++batch) {
        const int n = epoll_wait(sockets_->epoll, events, 256, 0);
        for (int i = 0; i < n; ++i) {
            const std::uint32_t e = events[i].events;
            const int mask = ((e & EPOLLIN) ? CURL_CSELECT_IN : 0) | ((e & EPOLLOUT) ? CURL_CSELECT_OUT : 0) |
                             ((e & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0);
            OnReady(events[i].data.fd, mask);
        }
        if (n < 256) break;
    }
    // Socket work may have set a timer that is due at once; running it here saves a frame.
    RunTimers();
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The handle and the code are copied first, because removing the handle makes `msg`
        // invalid.
        CURL* e = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = active_.find(e);
        curl_multi_remove_handle(m, e);
        if (it == active_.end()) {
            curl_easy_cleanup(e);
            continue;
        }
        // This reference keeps the buffers that libcurl borrows alive after the erase, until the
        // handle is cleaned up below.
        std::shared_ptr<Active> a = it->second;
        active_.erase(it);
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        HttpTransferResult& r = a->result;
        r.status = status;
        // Has to be tested first: the abort by the write callback also arrives as a libcurl error
        // and would otherwise be reported as ConnectionError.
        if (a->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.outcome = HttpOutcome::DataProcessingError;
            r.error = "answer body over " + std::to_string(a->limit) + " bytes";
            r.body.clear();
            ZLog::LogWarning("HttpAccessor: the answer of {0} is over {1} bytes, the request fails", a->logUrl,
                             static_cast<std::uint64_t>(a->limit));
        } else if (code != CURLE_OK) {
            r.outcome = HttpOutcome::ConnectionError;
            // libcurl does not fill the buffer for each error, so the general text of the code is
            // the fallback.
            r.error = a->errbuf[0] ? std::string(a->errbuf) : std::string(curl_easy_strerror(code));
        } else if (status >= 400) {
            // The answer itself is complete, so its body is kept for callers that want every
            // answer.
            r.outcome = HttpOutcome::ProtocolError;
            r.error = "HTTP/1.1 " + std::to_string(status);
        } else {
            r.outcome = HttpOutcome::Success;
        }
        curl_easy_cleanup(e);
        a->easy = nullptr;
        // Set once the result is complete, since RequestTask hands it out as soon as it sees this
        // flag.
        a->done = true;
    }
}

void HttpAccessor::WaitForActivity(int timeoutMs) {
    if (active_.empty()) return;
    epoll_event event;
    // Sleeps until a socket is ready, the libcurl timer is due or timeoutMs has passed, whichever
    // comes first. The event is not served here; the next Pump gets it again.
    epoll_wait(sockets_->epoll, &event, 1, sockets_->UntilDue(timeoutMs));
}

// ------------------------------------------------------------ requests

namespace {

std::shared_ptr<HttpRequestData> MakeRequest(const std::string& url, HttpCallback callback, std::int32_t timeout,
                                             std::int32_t retryOnce, const HttpParams& postForm,
                                             const EncryptedForm& encryptedForm, const HttpParams& headParams) {
    // The record holds its own copies of all parameters, so the caller's objects may go once the
    // start call returns.
    auto request = std::make_shared<HttpRequestData>();
    request->Url = url;
    request->Timeout = timeout;
    request->PostForm = postForm;
    request->RetryTime = retryOnce;
    request->Callback = std::move(callback);
    request->EncryptedForm = encryptedForm;
    request->HeadParams = headParams;
    return request;
}

}  // namespace

std::int32_t HttpAccessor::StartRequestGetEx(const std::string& url, HttpCallback callback, std::int32_t timeout,
                                             std::int32_t retryOnce, const HttpParams& postForm,
                                             const EncryptedForm& encryptedForm) {
    return StartRequest(MakeRequest(url, std::move(callback), timeout, retryOnce, postForm, encryptedForm, {}), false,
                        false);
}

std::int32_t HttpAccessor::StartRequestGetAnswer(const std::string& url, HttpCallback callback, std::int32_t timeout,
                                                 std::int32_t retryOnce, const EncryptedForm& encryptedForm) {
    // The last argument lets error statuses and empty answers reach the callback too; the other
    // two start functions pass false and only log them.
    return StartRequest(MakeRequest(url, std::move(callback), timeout, retryOnce, {}, encryptedForm, {}), false, true);
}

std::int32_t HttpAccessor::StartRequestPostEx(const std::string& url, HttpCallback callback, std::int32_t timeout,
                                              std::int32_t retryOnce, const HttpParams& postForm,
                                              const EncryptedForm& encryptedForm, const HttpParams& headParams) {
    return StartRequest(MakeRequest(url, std::move(callback), timeout, retryOnce, postForm, encryptedForm, headParams),
                        true, false);
}

std::int32_t HttpAccessor::StartRequest(std::shared_ptr<HttpRequestData> request, bool post, bool everyAnswer) {
    request->Id = GetRequestId();
    HttpTransfer t;
    t.url = request->Url;
    t.timeoutMs = request->Timeout;
    // An encrypted block comes before everything else: it turns even a GET into a POST, and the
    // form is not sent.
    if (!request->EncryptedForm.needSendOutData.empty()) {
        // The encrypted block is the whole body: the gateway reads the
        // parameters from it alone.
        t.post = true;
        t.body = HttpTransfer::Body::Raw;
        t.raw = request->EncryptedForm.needSendOutData;
        t.rawType = "application/octet-stream";
    } else if (post) {
        t.post = true;
        t.body = HttpTransfer::Body::Form;
        t.form = request->PostForm;
    }
    // Tests the caller's `post` and not t.post, so a GET that an encrypted block turned into a
    // POST carries no extra headers.
    if (post) t.headers = request->HeadParams;
    const std::int32_t id = request->Id;
    std::shared_ptr<const HttpRequestData> data = request;
    Send(std::move(t), [data, everyAnswer](const HttpTransferResult& r) {
        // An empty body counts as a failure even with status 200. With everyAnswer the callback
        // then gets Status 200, an empty Buffer and an empty Error, so it cannot judge by Error
        // alone; a 404 arrives with "HTTP/1.1 404".
        const bool ok = r.outcome == HttpOutcome::Success && r.status < 400 && !r.body.empty();
        if (!ok) {
            ZLog::LogWarning("request error: {0}, request url: {1}, result: {2} , responseCode: {3} ", r.error,
                             std::string(AddressWithoutQuery(data->Url)), HttpOutcomeName(r.outcome),
                             static_cast<std::int64_t>(r.status));
            // A complete answer only: a transfer cut off mid-body is none.
            const bool answered = r.outcome == HttpOutcome::Success || r.outcome == HttpOutcome::ProtocolError;
            // Leaving here means the callback is never called. That is so for connection errors
            // and oversized answers even with everyAnswer.
            if (!everyAnswer || !answered) return;
        }
        HttpRequestResult result;
        result.Id = data->Id;
        result.Url = data->Url;
        result.Status = static_cast<std::int32_t>(r.status);
        result.Buffer = r.body;
        // Bytes that are not valid UTF-8 are replaced in Content, so binary answers have to be
        // read from Buffer.
        result.Content = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(r.body.data()), r.body.size()));
        result.Error = ok ? std::string() : r.error;
        result.Callback = data->Callback;
        result.Request = data;
        if (data->Callback) data->Callback(result);
    });
    return id;
}

}  // namespace wc
