/*
 * Holds the one table of functions through which the web loaders reach the network and the layers
 * above, with defaults that work before a driver installs its own. Hooks() builds the table on
 * first use and hands out a reference to it, so a caller sees the entries as they are at that
 * moment. The default GET is an object that starts its transfer at once and is then polled: the
 * HTTP layer's callback fills in outcome, status and body, and the getters report them.
 */
#include "platform/web/WebHooks.h"

#include <chrono>
#include <ctime>

#include "core/log/ZLog.h"
#include "engine/time/Time.h"
#include "native/activity/HostActivity.h"
#include "net/HttpAccessor.h"
#include "platform/PlatformMsgHandler.h"

namespace wc::web {
namespace {

// A GET through the HTTP layer. The layer reports a transfer once, when it
// ends: until then nothing has arrived as far as the loader can see.
class HttpWebRequest final : public WebRequest, public std::enable_shared_from_this<HttpWebRequest> {
public:
    // The object must already be owned by a shared_ptr: otherwise weak_from_this gives an empty
    // pointer and the answer is dropped. Only the address is set here, as the loaders count their
    // time-outs themselves.
    void Send(const std::string& address) {
        HttpTransfer t;
        t.url = address;
        // Weak, so that a transfer still under way does not keep a request alive that its owner
        // has let go.
        std::weak_ptr<HttpWebRequest> self = weak_from_this();
        HttpAccessor::GetInstance().Send(std::move(t), [self](const HttpTransferResult& r) {
            auto me = self.lock();
            if (!me || me->disposed_) return;
            me->done_ = true;
            me->outcome_ = r.outcome;
            me->status_ = r.status;
            me->error_ = r.error;
            me->body_ = std::make_shared<const ByteArray>(r.body);
        });
    }
    bool isDone() const override { return done_; }
    bool success() const override {
        return done_ && outcome_ == HttpOutcome::Success && status_ >= 200 && status_ < 300;
    }
    long responseCode() const override { return status_; }
    std::size_t downloadedBytes() const override { return body_ ? body_->size() : 0; }
    SharedBytes data() const override { return done_ ? body_ : nullptr; }
    std::string result() const override { return HttpOutcomeName(done_ ? outcome_ : HttpOutcome::InProgress); }
    std::string error() const override { return error_; }
    std::string header(const std::string&) const override { return {}; }
    // A disposed request's late answer is dropped.
    void Dispose() override { disposed_ = true; }

private:
    bool done_ = false;
    bool disposed_ = false;
    HttpOutcome outcome_ = HttpOutcome::InProgress;
    long status_ = 0;
    std::string error_;
    SharedBytes body_;
};

WebHooks MakeDefaults() {
    WebHooks h;
    h.sendGet = [](const std::string& address) -> std::shared_ptr<WebRequest> {
        auto req = std::make_shared<HttpWebRequest>();
        req->Send(address);
        return req;
    };
    h.realtime = [] { return static_cast<double>(engine::Time::realtimeSinceStartup()); };
    h.startCoroutine = [](engine::Task task) { engine::Tasks::Start(std::move(task)); };
    h.firstScreenError = [](FirstScreenError code, const std::string& info) {
        ZLog::LogError("first screen error {0}: {1}", static_cast<int>(code), info);
    };
    h.setHostProgress = [](float) {};
    h.webLog = [](const std::string& milestone) { PlatformMsgHandler::WebLog(milestone, 0); };
    h.configString = [](const std::string&) { return std::string(); };
    h.builtInText = [](const std::string& name) -> std::optional<ByteArray> {
        auto bytes = native::HostActivity::ReadPackaged(name);
        if (!bytes) return std::nullopt;
        return ByteArray(bytes->begin(), bytes->end());
    };
    h.loadShaderDependencies = [] {};
    h.localTimeStamp = [] {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[32];
        // For 5 March, 14:07:09 this writes "0305020709", with the hour on the 12-hour clock; the
        // return then adds "7" and "9", which gives "030502070979".
        std::strftime(buf, sizeof buf, "%m%d%I%M%S", &tm);
        // The format's trailing "ms" is minute and second again, unpadded.
        return std::string(buf) + std::to_string(tm.tm_min) + std::to_string(tm.tm_sec);
    };
    return h;
}

}  // namespace

// A function-local static is built on the first call, so start-up code in other source files can
// use the table whatever the construction order.
WebHooks& Hooks() {
    static WebHooks hooks = MakeDefaults();
    return hooks;
}

// Replaces the entries inside the same object, so references taken from Hooks() stay valid.
void ResetHooks() { Hooks() = MakeDefaults(); }

}  // namespace wc::web
