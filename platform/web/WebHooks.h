#pragma once
// The web build's loading paths reach the layers above them (the first
// screen, the client configuration, the reports, the shader registry) and
// the engine's web requests through this one table of plain functions. The
// driver installs the real ones at start-up; every default is harmless: no
// first screen, no reports (a log line), and web requests through the HTTP
// layer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/task/Task.h"

namespace wc::web {

using ByteArray = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const ByteArray>;

// One web request as the engine runs it: it runs on its own once sent and is
// polled from the main thread.
class WebRequest {
public:
    virtual ~WebRequest() = default;
    virtual bool isDone() const = 0;
    // Done with an answer of status 2xx and its whole body.
    virtual bool success() const = 0;
    virtual long responseCode() const = 0;
    // Body bytes received so far.
    virtual std::size_t downloadedBytes() const = 0;
    // The body (null while not done or without one).
    virtual SharedBytes data() const = 0;
    // The result's name ("Success", "ConnectionError", "InProgress", ...).
    virtual std::string result() const = 0;
    virtual std::string error() const = 0;
    // A response header ("" when absent).
    virtual std::string header(const std::string& name) const = 0;
    // Ends the transfer when it still runs.
    virtual void Dispose() = 0;
};

// The first screen's error codes of these paths.
enum class FirstScreenError {
    DownLoadRemoteFileError = 0,
    ParseRemoteFileError = 1,
    DownLoadLuaPakError = 4,
    CheckLuaMD5Error = 5,
    ConfigRequestError = 7,
};

struct WebHooks {
    // Sends a GET of the address (the engine's web request).
    std::function<std::shared_ptr<WebRequest>(const std::string& address)> sendGet;  // [optional]
    // Real time since start-up, seconds.
    std::function<double()> realtime;  // [optional]
    // Starts a resumable task on the driver.
    std::function<void(engine::Task task)> startCoroutine;  // [optional]
    // The first screen: error state with extra text, progress of the host share.
    std::function<void(FirstScreenError code, const std::string& info)> firstScreenError;  // [optional]
    std::function<void(float progress)> setHostProgress;  // [optional]
    // A milestone report (PlatformMsgHandler.WebLog).
    std::function<void(const std::string& milestone)> webLog;  // [optional]
    // A configuration string of the client ("LuaPakPathModule.pakName").
    std::function<std::string(const std::string& dottedKey)> configString;  // [optional]
    // The bytes of a built-in text asset of the application.
    std::function<std::optional<ByteArray>(const std::string& name)> builtInText;  // [optional]
    // AllShaderLoadManagerEx.LoadAllDependencyShaderConfig.
    std::function<void()> loadShaderDependencies;  // [optional]
    // The local time as "MMddhhmmssms" (the version file's name).
    std::function<std::string()> localTimeStamp;  // [optional]
};

WebHooks& Hooks();
void ResetHooks();

}  // namespace wc::web
