#pragma once
// The request builder of the scripts: address, parameters, headers, time-out
// and a script callback, sent through `HttpAccessor`. One object may send
// any number of requests; the callback stays set between them.
//
// The script callback gets (1, text, length in characters, true) for a
// status-200 answer and (-1, nil, 0, true) for another successful status;
// failed requests never call back (the transport logs them).
#include "core/util/RequiredHooks.h"
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "net/HttpAccessor.h"
#include "script/LuaValue.h"

namespace wc {

// What the HTTP layer asks of the client above it.
struct HttpHooks {
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks() {
        return {WC_REQUIRED_HOOK_SET(HttpHooks::IsConfuseLink), WC_REQUIRED_HOOK_SET(HttpHooks::PlatformGet)};
    }
    // Both encrypted-link switches of the client configuration are set.
    static inline std::function<bool()> IsConfuseLink;  // [required]
    // The GET the platform side performs: parks the callback for the
    // platform's answer and asks the platform (installed by the platform
    // message handler; unset, nothing is sent).
    static inline std::function<void(const std::string& address, LuaFunctionPtr callback)> PlatformGet;  // [required]
};

class HttpManager : public std::enable_shared_from_this<HttpManager> {
public:
    static std::shared_ptr<HttpManager> Create() { return std::shared_ptr<HttpManager>(new HttpManager()); }

    void SetConnectTimeOut(std::int32_t seconds);
    void SetUrl(const std::string& value) { url = value; }
    void SetRetryCount(std::int32_t count) { m_retry_conut = count; }
    void SetIsPost(bool post) { m_is_post = post; }
    void SetCallBackFunc(LuaFunctionPtr fn) { call_back = std::move(fn); }
    void SetLoadPriority(std::int32_t priority) { m_load_priority = priority; }
    void SetParams(const std::string& key, const std::string& value) { m_params_list.Set(key, value); }
    void SetHeadParams(const std::string& key, const std::string& value) { m_head_params_list.Set(key, value); }

    // Sends the request; returns its id.
    std::int32_t AsyncHttpRequest();
    // Has the platform side perform the GET of the address and parameters;
    // its answer arrives later as the platform message "HttpGetResponse".
    void AsyncHttpGetRequest();
    // Completion of the last request sent in the mode needConfuseLink names.
    void AsyncHttpResponse(const HttpRequestResult& result);

    // Called instead of the script callback when set (host callers, tests):
    // the same four values.
    std::function<void(int code, const std::optional<std::string>& text, std::int64_t length, bool)> hostCallback;

    std::int32_t connect_time_out = 0;
    std::string url;
    bool m_is_post = false;
    LuaFunctionPtr call_back;
    std::int32_t m_load_priority = 0;
    bool is_write_file_mode = false;
    std::string download_path;
    std::int32_t m_retry_conut = 1;
    std::string upload_path;
    HttpParams m_params_list;
    HttpParams m_head_params_list;
    std::map<std::string, std::string> m_upload_file_path_list;
    std::string contentType;
    std::string paramName;
    bool needConfuseLink = false;

private:
    HttpManager() = default;
    void HandleResponse(const HttpRequestResult& result, bool encrypted);
    void CallBack(int code, const std::optional<std::string>& text);
};

}  // namespace wc
