#pragma once
// The one HTTP layer of the client. `HttpAccessor` runs every request on one
// libcurl multi handle that the frame loop drives: no thread per request, and
// every answer is delivered on the main thread by the request's own task.
//
//   HttpAccessor::GetInstance().StartRequestGetEx(url, [](const HttpRequestResult& r) { ... },
//                                                 5000, 1, {}, {});
//
// The completion function of StartRequestGetEx/StartRequestPostEx is called
// only for a successful answer (finished, response code below 400, a body
// that is not empty); every other outcome is one warning line and no call.
// Send() is the general form under them, for callers with rules of their
// own (uploads, image downloads): it always calls back with the outcome.
//
// Addresses in log lines never carry their query: queries may hold tokens.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/settings/Settings.h"
#include "engine/task/Task.h"

namespace wc {

// Largest answer body kept; a longer one ends its request as failed.
inline constexpr Setting kHttpMaxBodyBytes{"http.max_body_bytes", "67108864"};

// Name and value pairs in the order of their first setting; setting a name
// again replaces its value in place.
class HttpParams {
public:
    using Item = std::pair<std::string, std::string>;
    void Set(std::string key, std::string value);
    const std::vector<Item>& Items() const { return items_; }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }

private:
    std::vector<Item> items_;
};

// The encrypted parameter block of the encrypted-link mode.
struct EncryptedForm {
    std::vector<std::uint8_t> needSendOutData;
};

struct HttpRequestResult;
using HttpCallback = std::function<void(const HttpRequestResult&)>;

struct HttpRequestData {
    std::int32_t Id = 0;
    std::string Url;
    // Milliseconds; 0: no limit.
    std::int32_t Timeout = 0;
    HttpParams PostForm;
    // Kept for the caller; each request is made once.
    std::int32_t RetryTime = 0;
    HttpCallback Callback;
    wc::EncryptedForm EncryptedForm;
    HttpParams HeadParams;
};

struct HttpRequestResult {
    std::int32_t Id = 0;
    std::string Url;
    std::int32_t Status = 0;
    // The body decoded as UTF-8 (broken sequences become U+FFFD).
    std::string Content;
    std::vector<std::uint8_t> Buffer;
    std::string Error;
    HttpCallback Callback;
    std::shared_ptr<const HttpRequestData> Request;
};

enum class HttpOutcome { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
const char* HttpOutcomeName(HttpOutcome outcome);

// One part of a multipart form: a text field (no file name) or a file.
struct HttpFormPart {
    std::string name;
    std::string value;
    std::string fileName;
    std::string contentType;
    std::vector<std::uint8_t> data;
};

// One request as it goes on the wire.
struct HttpTransfer {
    enum class Body { None, Form, Raw, Multipart };
    std::string url;
    bool post = false;
    Body body = Body::None;
    HttpParams form;                     // Body::Form, url-encoded
    std::vector<std::uint8_t> raw;       // Body::Raw
    std::string rawType;                 // its Content-Type
    std::vector<HttpFormPart> parts;     // Body::Multipart, in order
    HttpParams headers;
    std::int32_t timeoutMs = 0;          // 0: no limit
};

struct HttpTransferResult {
    HttpOutcome outcome = HttpOutcome::InProgress;
    long status = 0;  // 0 when no answer came
    std::vector<std::uint8_t> body;
    std::string error;
};

class HttpAccessor {
public:
    using Done = std::function<void(const HttpTransferResult&)>;

    static HttpAccessor& GetInstance();

    // GET of url; the form is not sent. With an encrypted form the request
    // is a POST of the raw block instead (application/octet-stream).
    std::int32_t StartRequestGetEx(const std::string& url, HttpCallback callback, std::int32_t timeout,
                                   std::int32_t retryOnce, const HttpParams& postForm,
                                   const EncryptedForm& encryptedForm);
    // POST of the url-encoded form (an empty body without one) with the
    // given headers; with an encrypted form the raw block is the body.
    std::int32_t StartRequestPostEx(const std::string& url, HttpCallback callback, std::int32_t timeout,
                                    std::int32_t retryOnce, const HttpParams& postForm,
                                    const EncryptedForm& encryptedForm, const HttpParams& headParams);
    // The GET for callers that act on error statuses too (the hot update's
    // configuration request counts 404 answers): every answer that came, of
    // any status and body, reaches the completion function; a request that
    // got no answer only logs the warning line.
    std::int32_t StartRequestGetAnswer(const std::string& url, HttpCallback callback, std::int32_t timeout,
                                       std::int32_t retryOnce, const EncryptedForm& encryptedForm);
    // The next request id (and advances it).
    std::int32_t GetRequestId() { return _requestId++; }
    // Logs "HttpAccessor OnDestroy"; requests in flight go on.
    void OnDestroy();

    // The general form: runs the transfer and calls done on the main thread
    // with its outcome, whatever it is.
    void Send(HttpTransfer transfer, Done done);

    // One step of the transfers in flight (those whose sockets are ready or
    // whose timers are due); the frame loop's task calls it once per frame.
    void Pump();
    // Waits up to timeoutMs for network activity of the transfers in flight
    // (programs without a frame pacing of their own, benchmarks).
    void WaitForActivity(int timeoutMs);
    std::size_t InFlight() const { return active_.size(); }
    // Runs fn one frame later (an answer handed on a frame after it came).
    void Later(std::function<void()> fn);
    // Transfers in flight, or answers and Later calls not yet delivered.
    bool Busy() const { return pending_ > 0; }
    // Ends every transfer in flight and every answer not yet delivered,
    // without calling back; their completion functions are released now
    // (before a script state they refer to goes).
    void CancelAll();
    // CancelAll, and the id counter back to 0 (tests).
    void ResetForTests();

    HttpAccessor(const HttpAccessor&) = delete;
    HttpAccessor& operator=(const HttpAccessor&) = delete;
    ~HttpAccessor();

    bool _threadStartFlag = false;
    // Read from the configuration ("EngineModule.http_thread",
    // "thread_stack_size"); no request uses them.
    static inline std::int32_t threadNum = 1;
    static inline std::int32_t threadStackSize = 8192000;

private:
    struct Active;
    HttpAccessor();
    std::int32_t StartRequest(std::shared_ptr<HttpRequestData> request, bool post, bool everyAnswer);
    void EnsurePump();
    void DropTransfers();
    engine::Task PumpTask();
    engine::Task RequestTask(std::shared_ptr<Active> active, Done done);
    engine::Task LaterTask(std::function<void()> fn);

    // Sockets the transfers wait on, and libcurl's next timer: a frame only
    // acts on sockets that are ready and on timers that are due, so idle
    // transfers cost nothing but one readiness query.
    struct Sockets;
    void OnReady(int fd, int mask);
    void RunTimers();

    std::int32_t _requestId = 0;
    void* multi_ = nullptr;
    std::unique_ptr<Sockets> sockets_;
    std::unordered_map<void*, std::shared_ptr<Active>> active_;
    engine::TaskHandle pump_;
    // The request and Later tasks not yet ended.
    std::vector<engine::TaskHandle> tasks_;
    void Track(engine::TaskHandle handle);
    int pending_ = 0;
};

// ---- text helpers of the HTTP layer ----

// Percent-encodes every byte but letters, digits and "-._~".
std::string UrlEncode(std::string_view text);
// Undoes percent-encoding (and '+' as a blank when plusIsSpace); a '%' that
// starts no valid escape is kept as it is.
std::string UrlDecode(std::string_view text, bool plusIsSpace = false);
// address + "?k=v&k=v" with keys and values percent-encoded; the address
// alone when there are no parameters.
std::string AppendQuery(std::string_view address, const HttpParams& params);
// The address up to its first '?'.
std::string_view AddressWithoutQuery(std::string_view url);
// An address as a log line may show it: the query (parameters, tokens) only
// as a ValueSummary.
std::string AddressForLog(std::string_view url);
// Bytes as UTF-8 text: each broken sequence becomes U+FFFD.
std::string DecodeUtf8(std::string_view bytes);
// Code points of a valid UTF-8 text.
std::size_t Utf8Length(std::string_view text);

}  // namespace wc
