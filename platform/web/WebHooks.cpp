#include "platform/web/WebHooks.h"

#include <chrono>
#include <ctime>

#include "core/log/ZLog.h"
#include "engine/time/Time.h"
#include "native/activity/HostActivity.h"

namespace wc::web {
namespace {

class FailedRequest final : public WebRequest {
public:
    bool isDone() const override { return true; }
    bool success() const override { return false; }
    long responseCode() const override { return 0; }
    std::size_t downloadedBytes() const override { return 0; }
    SharedBytes data() const override { return nullptr; }
    std::string result() const override { return "ConnectionError"; }
    std::string error() const override { return "no web transport on this build"; }
    std::string header(const std::string&) const override { return {}; }
    void Dispose() override {}
};

WebHooks MakeDefaults() {
    WebHooks h;
    h.sendGet = [](const std::string&) { return std::make_shared<FailedRequest>(); };
    h.realtime = [] { return static_cast<double>(engine::Time::realtimeSinceStartup()); };
    h.startCoroutine = [](engine::Task task) { engine::Tasks::Start(std::move(task)); };
    h.firstScreenError = [](FirstScreenError code, const std::string& info) {
        ZLog::LogError("first screen error {0}: {1}", static_cast<int>(code), info);
    };
    h.setHostProgress = [](float) {};
    h.webLog = [](const std::string& milestone) { ZLog::Log("milestone report {0} (no report service)", milestone); };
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
        std::strftime(buf, sizeof buf, "%m%d%I%M%S", &tm);
        // The format's trailing "ms" is minute and second again, unpadded.
        return std::string(buf) + std::to_string(tm.tm_min) + std::to_string(tm.tm_sec);
    };
    return h;
}

}  // namespace

WebHooks& Hooks() {
    static WebHooks hooks = MakeDefaults();
    return hooks;
}

void ResetHooks() { Hooks() = MakeDefaults(); }

}  // namespace wc::web
