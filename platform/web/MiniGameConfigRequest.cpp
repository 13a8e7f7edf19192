/*
 * Sends the client's versions to a configuration address and turns the reply into resource roots
 * and a review flag for the client. The task sends the first GET and sleeps on requestComplete.
 * Answers come back through MobileConfigCallBack, which runs the reply's script part and hands the
 * values to hooks.apply, sends again, or ends through Fail. Success and Fail both set
 * requestComplete, so the waiting task resumes after a failure too. The flags and the failure
 * count are static and last for the process, which fits one run per start; ResetForTests puts them
 * back.
 */
#include "platform/web/MiniGameConfigRequest.h"

#include <cctype>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "net/HTTPParser.h"
#include "net/HttpAccessor.h"
#include "platform/RunChunk.h"
#include "platform/web/WebHooks.h"
#include "script/LuaScriptMgr.h"

namespace wc::web {

// Must stand above defaultHooks: objects of one source file are constructed in the order of their
// definitions, so the defaults are assigned to a table that already exists.
MiniGameConfigRequest::Hooks MiniGameConfigRequest::hooks;

namespace {

struct DefaultHooks {
    DefaultHooks() { MiniGameConfigRequest::ResetHooks(); }
} defaultHooks;

void Fail() {
    web::Hooks().firstScreenError(FirstScreenError::ConfigRequestError, "");
    MiniGameConfigRequest::requestComplete = true;
}

// Query values travel inside an address: each is percent-encoded.
std::string Escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned char: std::isalnum needs a non-negative value, and a negative char would
    // index outside the hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // One byte becomes three characters, high half first: '&' is 0x26 and gives "%26", so
            // it cannot end a query value early.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace

void MiniGameConfigRequest::ResetHooks() {
    Hooks h;
    h.query = [] { return Query{}; };
    // One GET through the HTTP layer, whatever its outcome reported with
    // its status: the reply handling counts the failures and sends again.
    h.httpGet = [](const std::string& url, int timeoutMs, int, Reply reply) {
        HttpTransfer t;
        t.url = url;
        t.timeoutMs = timeoutMs;
        HttpAccessor::GetInstance().Send(std::move(t), [reply = std::move(reply)](const HttpTransferResult& r) {
            reply(static_cast<int>(r.status),
                  std::string(r.body.begin(), r.body.end()));
        });
    };
    h.scriptPart = [](const std::string& body) { return HTTPParser::ParseZerlithLua(body); };
    h.apply = [](const std::string&, const std::string&, bool) {};
    hooks = std::move(h);
}

void MiniGameConfigRequest::ResetForTests() {
    requestSuccessed = false;
    requestFailCount = 0;
    requestComplete = false;
}

std::string MiniGameConfigRequest::RequestUrl(const Query& q) {
    // The address must not carry a query of its own, as "?" is appended to it. It goes in
    // unescaped, since Escape would turn its ':' and '/' into "%3A" and "%2F".
    return FormatText(
        "{0}?ditch_name={1}&os_type={2}&local_res_version={3}&level={4}&real_local_res_version={5}&real_level={6}"
        "&sdk_version={7}&channel_id={8}&allow_download_sqlite={9}&engine_version={10}&package_name={11}"
        "&package_version={12}&res_config_ver={13}&allow_https=1",
        q.configUrl, Escape(q.ditchName), Escape(Util::GetPlatForm()), q.versionForRequest, q.levelForRequest,
        q.localResVersion, q.resLevel, Escape(q.localSDKVersion), "", 0, q.engineVersion, "package_name",
        Escape(q.minigameAppVersion), Escape(q.resConfigVer));
}

engine::Task MiniGameConfigRequest::StartMiniGameConfigRequest() {
    // The web:: is needed, because inside the class plain Hooks names the nested struct.
    web::Hooks().webLog("config_request_start");
    StartMobileConfigReqGet(hooks.query().configUrl);
    co_await engine::WaitUntil{[] { return requestComplete; }};
}

void MiniGameConfigRequest::StartMobileConfigReqGet(const std::string& configUrl) {
    Query q = hooks.query();
    q.configUrl = configUrl;
    const std::string url = RequestUrl(q);
    ZLog::Log("[KeyPath] start mobile config, url : {0}", AddressForLog(url));
    hooks.httpGet(url, 15000, 3, [](int status, const std::string& body) { MobileConfigCallBack(status, body); });
}

void MiniGameConfigRequest::MobileConfigCallBack(int status, const std::string& body) {
    // Tested before the status, so that a late answer can neither run the script again nor count
    // as a failure.
    if (requestSuccessed) {
        ZLog::Log("[KeyPath] mobile config already success, ignore this response");
        return;
    }
    if (status == 200 && !body.empty()) {
        web::Hooks().webLog("config_request_success");
        LuaScriptMgr* mgr = LuaScriptMgr::mInstance.get();
        // Cleared before the chunk runs; afterwards it would wipe what the chunk has just defined.
        if (mgr) mgr->ClearTable("MobileTable");
        std::optional<std::string> script = hooks.scriptPart(body);
        // The order of the tests matters: script is read only once it is known to hold a value,
        // and past this point mgr is not null.
        if (!mgr || !script || !RunChunk(*script, "MobileConfig")) {
            ZLog::LogError("[KeyPath] mobile config response has no script part that runs");
            Fail();
            return;
        }
        LuaTablePtr table = mgr->GetLuaTable("MobileTable", true);
        std::string resRoot, resRootBak, remote;
        bool review = false;
        // A missing table or field is no failure: the roots stay empty, review stays false, and
        // the request still counts as successful.
        if (table) {
            resRoot = table->GetStringField("res_root").value_or("");
            resRootBak = table->GetStringField("res_root_bak").value_or("");
            remote = table->GetStringField("remote_version_url").value_or("");
            review = table->Get("is_shenhe").Number() == 1;
        }
        hooks.apply(resRoot, resRootBak, review);
        ZLog::Log("[KeyPath] mobile config, resRoot={0}, remote_version_url = {1}, is_shenhe={2}", resRoot, remote,
                  review);
        // Set after apply, so the task waiting on requestComplete resumes with the roots already
        // handed over.
        requestSuccessed = true;
        requestComplete = true;
        return;
    }
    if (status == 200) {
        ZLog::LogError("[KeyPath] mobile config response is empty");
        Fail();
        return;
    }
    ++requestFailCount;
    ZLog::LogWarning("[KeyPath] mobile config request fail, status: {0}, count: {1}", status, requestFailCount);
    // Counting from zero, failures 1 and 2 send again and the third goes on to Fail, so at most
    // three GETs go out. A 200 answer without a usable script ends the request at once instead.
    if (requestFailCount < 3) {
        StartMobileConfigReqGet(hooks.query().configUrl);
        return;
    }
    Fail();
}

}  // namespace wc::web
