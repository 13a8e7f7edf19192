/*
 * Turns a script's address, parameters and headers into one HTTP request and its answer into a
 * callback of code, text, length and true. AsyncHttpRequest reads the current fields, optionally
 * packs address and parameters into an encrypted block, and hands the result to HttpAccessor. The
 * answer comes back through HandleResponse, which checks the status and decrypts where needed,
 * then CallBack delivers it. AsyncHttpGetRequest bypasses this path and gives the script callback
 * straight to the platform hook.
 */
#include "net/HttpManager.h"

#include "core/log/ZLog.h"
#include "net/ConfuseParamUtil.h"
#include "script/LuaFunction.h"

namespace wc {

void HttpManager::SetConnectTimeOut(std::int32_t seconds) {
    // Multiplied in 64 bits so that large values clamp instead of overflowing: 2147484 seconds
    // gives 2147484000 ms, above INT32_MAX, and is cut to it. Negative input becomes 0, which the
    // transport takes as no limit.
    const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
    connect_time_out = ms > INT32_MAX ? INT32_MAX : (ms < 0 ? 0 : static_cast<std::int32_t>(ms));
}

std::int32_t HttpManager::AsyncHttpRequest() {
    std::string address = url;
    HttpParams form;
    if (m_is_post)
        form = m_params_list;
    else
        address = AppendQuery(address, m_params_list);

    EncryptedForm encrypted;
    const bool encrypt =
        HttpHooks::IsConfuseLink && HttpHooks::IsConfuseLink() && address.find("api") != std::string::npos;
    if (encrypt) {
        ZLog::Log("HttpManager, before gameApiUrl or apiUrl confusing ---> {0}", std::string(AddressWithoutQuery(address)));
        needConfuseLink = true;
        const std::string base(AddressWithoutQuery(address));
        // A GET address already carries its query here; a POST gets it only now, so the encryption
        // sees the same shape for both: "h/api" with k=v becomes "h/api?k=v".
        if (m_is_post) address = AppendQuery(address, m_params_list);
        auto block = ConfuseParamUtil::EncryptLinkParametersPost(address);
        if (!block) {
            // Sending the parameters in the clear is what this mode exists
            // to avoid: the request is not made.
            ZLog::LogError("HttpManager: the parameters of {0} could not be encrypted, the request is not sent", base);
            return -1;
        }
        encrypted.needSendOutData = std::move(*block);
        address = ConfuseParamUtil::ReplaceLinkInterfaceName(base);
        ZLog::Log("HttpManager, after gameApiUrl or apiUrl confusing ---> {0}", address);
        // The parameters are already inside the block, so they must not also travel as a readable
        // form.
        form.clear();
    }
    ZLog::Log("{0}", std::string(AddressWithoutQuery(address)));

    // The captured pointer keeps this object alive until the completion function is released, so
    // it must be owned by a shared_ptr, as Create ensures. The mode is captured by value because
    // needConfuseLink is shared by overlapping requests.
    auto self = shared_from_this();
    auto done = [self, encrypt](const HttpRequestResult& r) { self->HandleResponse(r, encrypt); };
    if (m_is_post)
        return HttpAccessor::GetInstance().StartRequestPostEx(address, std::move(done), connect_time_out, m_retry_conut,
                                                              form, encrypted, m_head_params_list);
    return HttpAccessor::GetInstance().StartRequestGetEx(address, std::move(done), connect_time_out, m_retry_conut, {},
                                                         encrypted);
}

void HttpManager::AsyncHttpGetRequest() {
    const std::string address = AppendQuery(url, m_params_list);
    ZLog::Log("call java DoGetRequest");
    if (!HttpHooks::PlatformGet) {
        ZLog::LogWarning("HttpManager: no platform to perform the GET of {0}", std::string(AddressWithoutQuery(address)));
        return;
    }
    HttpHooks::PlatformGet(address, call_back);
}

void HttpManager::AsyncHttpResponse(const HttpRequestResult& result) { HandleResponse(result, needConfuseLink); }

void HttpManager::HandleResponse(const HttpRequestResult& result, bool encrypted) {
    // Stricter than the transport, which passes on statuses below 400: a 206 with a body ends here
    // as code -1.
    if (result.Status != 200) {
        ZLog::Log("AsyncHttpResponse {0} error: {1}", std::string(AddressWithoutQuery(url)), result.Error);
        CallBack(-1, result.Error.empty() ? std::nullopt : std::optional<std::string>(result.Error));
        return;
    }
    std::string text;
    if (encrypted) {
        needConfuseLink = false;
        auto plain = ConfuseParamUtil::GetResultFromBinaryEncryptData(result.Buffer);
        if (!plain) {
            ZLog::LogWarning("request error: the answer does not decrypt, request url: {0}",
                             std::string(AddressWithoutQuery(result.Url)));
            return;
        }
        text = std::move(*plain);
        ZLog::LogDebug("ConfuseUrl decode data from returning ---> {0}", ValueSummary(text));
    } else {
        text = result.Content;
    }
    CallBack(1, text);
}

void HttpManager::CallBack(int code, const std::optional<std::string>& text) {
    // Counts code points, not bytes: a two-byte "é" has length 1.
    const std::int64_t length = text ? static_cast<std::int64_t>(Utf8Length(*text)) : 0;
    if (hostCallback) {
        hostCallback(code, text, length, true);
        return;
    }
    if (!call_back || IsNull(call_back)) return;
    call_back->Call(code, text, static_cast<double>(length), true);
}

}  // namespace wc
