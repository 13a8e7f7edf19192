/*
 * Takes error texts from the logger, keeps a short list for the on-screen window and queues
 * uploads that the component's Update posts over HTTP. A text passes through Sink, then
 * RequestUpload, which filters out repeats and bounds the record and the queue, then DrainUploads
 * and Send. Everything on that path is static, so errors can be queued before a component exists,
 * but they leave the queue only when something drains it. Work belonging to higher layers goes
 * through the hooks table, which must be filled before the component is constructed, because the
 * constructor already calls one of its entries.
 */
#include "diagnostics/StatHelper.h"

#include "diagnostics/ErrorWindow.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

extern "C" {
#include <lua.h>
}

#include "core/util/RequiredHooks.h"
#include "core/crypto/Md5.h"
#include "core/log/ZLog.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "net/HttpAccessor.h"
#include "platform/WDevice.h"
#include "script/LuaScriptMgr.h"

namespace wc {

StatHelper::Hooks StatHelper::hooks;

namespace {

// Runs during static initialisation. It stands below the definition of hooks in this file, so the
// table is constructed before it is filled. Without it the std::function fields would be empty,
// and calling one throws std::bad_function_call.
struct InstallDefaults {
    InstallDefaults() { StatHelper::ResetHooks(); }
} defaultHooks;

// Set on the main thread while an upload is built and sent: an error logged
// meanwhile (by the device query, the HTTP layer, ...) is not taken by the
// sink, so an upload can never ask for another upload.
thread_local bool tInsideUpload = false;

// Clears the flag on scope exit, also when an exception leaves the scope. It does not nest: the
// end of an inner guard would clear the flag for the outer one too.
struct InsideUpload {
    InsideUpload() { tInsideUpload = true; }
    ~InsideUpload() { tInsideUpload = false; }
};

std::string LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the local tm, so threads do not share a static buffer as they would with
    // localtime.
    localtime_r(&now, &tm);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024/03.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace

StatHelper::Hooks StatHelper::DefaultHooks() {
    Hooks h;
    h.errorUrl = [] { return std::string(); };
    h.openFpsPanel = [] { return false; };
    h.collectManagedHeap = [] {};
    h.clearPoolCache = [](bool) {};
    h.releaseEffectTextures = [] {};
    h.unloadUIResources = [](bool) {};
    h.releaseUnusedFactories = [] {};
    h.releaseUnusedModels = [] {};
    // The default limits are all zero, and halving or capping zero gives zero again, so a purge on
    // default hooks stays harmless arithmetic.
    h.readCacheLimits = [] { return CacheLimits{}; };
    h.writeCacheLimits = [](const CacheLimits&) {};
    h.unloadUnusedAssets = [](bool) {};
    h.logModelRootNodes = [] {};
    h.logModelTemplatePoolNodes = [] {};
    return h;
}

// Replaces the whole table, so hooks installed earlier are lost and must be installed again.
void StatHelper::ResetHooks() { hooks = DefaultHooks(); }

// The two model log hooks are absent from this list because they are optional; a new required hook
// needs a line here as well as a default.
RequiredHookList StatHelper::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), errorUrl),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), openFpsPanel),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), collectManagedHeap),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), clearPoolCache),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), releaseEffectTextures),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), unloadUIResources),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), releaseUnusedFactories),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), releaseUnusedModels),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), readCacheLimits),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), writeCacheLimits),
        WC_REQUIRED_HOOK(StatHelper::hooks, StatHelper::DefaultHooks(), unloadUnusedAssets),
    };
}

void StatHelper::ResetStatics() {
    {
        // The lock covers the four containers; the counters and switches below are atomics and are
        // reset outside it.
        std::lock_guard lock(mLock);
        mErrorList.clear();
        g_error_md5_record.clear();
        seenTexts_.clear();
        pending_.clear();
    }
    dropped_ = 0;
    droppedReported_ = 0;
    mOpenLogDebug = false;
    mErrorPrint = false;
    m_upload_lua_error = false;
    m_upload_error_log = true;
    // Forgets the component without destroying it. The next Instance call finds the object again
    // by its name.
    mInst = nullptr;
}

// The hook is read once, at construction; installing another hook later does not change
// mOpenFpsPanel.
StatHelper::StatHelper() : mOpenFpsPanel(hooks.openFpsPanel()) {}

StatHelper* StatHelper::Instance() {
    if (StatHelper* current = mInst.load()) return current;
    // The cached pointer may be empty although the object exists, for instance after ResetStatics,
    // so the name is looked up before a second object is made.
    engine::GameObject* go = engine::GameObject::Find("StatHelper");
    if (!go) {
        go = engine::GameObject::Create("StatHelper");
        engine::Object::DontDestroyOnLoad(go);
    }
    StatHelper* helper = go->GetComponent<StatHelper>();
    if (!helper) helper = go->AddComponent<StatHelper>();
    mInst = helper;
    return helper;
}

void StatHelper::OnDestroy() {
    StatHelper* self = this;
    // Clears the pointer only if it still refers to this component, so the late destruction of an
    // old one does not unregister its successor.
    mInst.compare_exchange_strong(self, nullptr);
}

// ---------------------------------------------------------------- error sink

void StatHelper::AlertWindowHook(const std::string& type, const std::string& content, bool isUpload) {
    Sink(type, content, isUpload);
}

void StatHelper::AlertWindow(const std::string& type, const std::string& content, bool isUpload) {
    Sink(type, content, isUpload);
}

void StatHelper::Sink(const std::string& type, const std::string& content, bool isUpload) {
    if (tInsideUpload) return;
    // Types containing "host" anywhere are kept off the screen list, but they can still be
    // uploaded below.
    if (mErrorPrint.load(std::memory_order_relaxed) && type.find("host") == std::string::npos) {
        std::lock_guard lock(mLock);
        // A full list keeps its oldest entries and ignores new ones until RemoveFirstErrorInfo
        // makes room, so the first errors of a burst are the ones shown.
        if (mErrorList.size() < kMaxListed) mErrorList.push_back(content);
    }
    if (isUpload && m_upload_lua_error.load(std::memory_order_relaxed)) RequestUpload(type, content);
}

void StatHelper::SetNeedShowErrorWindow(bool show) {
    // Switching off hides the list from NeedShowErrorWindow but keeps the texts already collected.
    mErrorPrint = show;
    if (show) ErrorWindow::CreateInstance();
}

bool StatHelper::NeedShowErrorWindow() {
    if (!mErrorPrint.load()) return false;
    std::lock_guard lock(mLock);
    return !mErrorList.empty();
}

std::string StatHelper::GetFirstErrorInfo() {
    std::lock_guard lock(mLock);
    // Returns a copy, since another thread may change the list once the lock is released. The
    // entry stays at the front until RemoveFirstErrorInfo is called.
    return mErrorList.empty() ? std::string() : mErrorList.front();
}

void StatHelper::RemoveFirstErrorInfo() {
    std::lock_guard lock(mLock);
    if (!mErrorList.empty()) mErrorList.pop_front();
}

std::string StatHelper::StrToMD5(std::string_view text) {
    // One digest object per thread, reset before each use, so concurrent callers need no lock.
    thread_local Md5 md5;
    md5.Reset();
    md5.Update(text.data(), text.size());
    return md5.Final();
}

std::string_view StatHelper::ErrorIdView(std::string_view content) {
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::size_t chars = 0, cut = content.size();
    for (std::size_t i = 0; i < content.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        if ((static_cast<unsigned char>(content[i]) & 0xC0) == 0x80) continue;
        // Remembers where the 200th character starts, but cuts there only if a 201st turns up.
        // With 201 characters of three bytes each the cut is at byte 597, after 199 characters;
        // with exactly 200 the whole text is returned.
        if (chars == 199) cut = i;
        if (++chars > 200) return content.substr(0, cut);
    }
    return content;
}

std::string StatHelper::ErrorIdText(std::string_view content) { return std::string(ErrorIdView(content)); }

// Goes straight to the request, so the m_upload_lua_error switch that Sink tests does not apply
// here.
void StatHelper::upLoadError(const std::string& type, const std::string& content) { RequestUpload(type, content); }

void StatHelper::RequestUpload(const std::string& type, const std::string& content) {
    if (tInsideUpload) return;
    const std::string_view idText = ErrorIdView(content);
    {
        // A text already taken costs one look-up, no digest; a full record
        // takes no new id: nothing new is sent this run.
        std::lock_guard lock(mLock);
        // The transparent hash lets the set be searched with a view, without building a string for
        // each repeated error.
        if (seenTexts_.find(idText) != seenTexts_.end()) return;
        if (g_error_md5_record.size() >= kMaxErrorIds) {
            ++dropped_;
            return;
        }
    }
    // The digest is computed with the lock released, so other logging threads are not held up by
    // it.
    std::string id = StrToMD5(idText);
    std::lock_guard lock(mLock);
    // Checked again because other threads may have filled the record while the lock was free. The
    // insert below likewise settles a race between two threads with the same text: the second one
    // returns.
    if (g_error_md5_record.size() >= kMaxErrorIds) {
        ++dropped_;
        return;
    }
    seenTexts_.emplace(idText);
    // Recorded before anything is sent: a text is tried once per run even
    // when nothing goes out.
    if (!g_error_md5_record.insert(id).second) return;
    // The id is already recorded at this point, so a text dropped for a full queue is not tried
    // again this run.
    if (pending_.size() >= kMaxPendingUploads) {
        ++dropped_;
        return;
    }
    pending_.push_back({type, content, std::move(id)});
}

std::size_t StatHelper::PendingUploads() {
    std::lock_guard lock(mLock);
    return pending_.size();
}

std::vector<std::pair<std::string, std::string>> StatHelper::ErrorForm(const std::string& type,
                                                                       const std::string& errorId,
                                                                       const std::string& content) {
    // The form is built at sending time, so cur_time tells when the upload was made, not when the
    // error was logged.
    return {{"sys_type", WDevice::GetInstance().getDeviceModel()},
            {"res_ver", "137544"},
            {"code_type", type},
            {"error_id", errorId},
            {"msg", content},
            {"cur_time", LocalNow()},
            {"code_ver", "0000"}};
}

void StatHelper::Update() { DrainUploads(); }

void StatHelper::DrainUploads() {
    std::vector<Upload> batch;
    {
        std::lock_guard lock(mLock);
        // Goes on with an empty queue when there are drops still to report.
        if (pending_.empty() && dropped_.load() == droppedReported_.load()) return;
        // Swapping empties the queue in one short step, so other threads can keep queueing while
        // this batch is sent.
        batch.swap(pending_);
    }
    InsideUpload guard;
    for (const Upload& upload : batch) Send(upload);
    // Read once, so drops counted after this point are left for a later drain. With 5 dropped and
    // 3 reported the warning says 2.
    const std::uint64_t dropped = dropped_.load();
    if (dropped != droppedReported_.load()) {
        ZLog::LogWarning("error upload: {0} error texts were not uploaded (too many at once)",
                         static_cast<std::int64_t>(dropped - droppedReported_.load()));
        droppedReported_ = dropped;
    }
}

void StatHelper::Send(const Upload& upload) {
    const std::string url = hooks.errorUrl();
    // The exchange clears the flag as it reads it, so this line is logged for the first upload and
    // not for those after it.
    if (m_upload_error_log.exchange(false)) ZLog::Log("start upload {0} error, error_url = {1}", upload.type, url);
    HttpParams form;
    for (auto& [key, value] : ErrorForm(upload.type, upload.id, upload.content)) form.Set(key, value);
    // The default errorUrl hook returns an empty string, so nothing is posted until a real one is
    // installed. The upload has left the queue by then and is not retried.
    if (url.empty()) {
        ZLog::Log("Have not get the ClientInfo.error_url, can't send wwwform");
        return;
    }
    HttpAccessor::GetInstance().StartRequestPostEx(url, &StatHelper::AsyncHttpResponse, 15000, 3, form, {}, {});
}

void StatHelper::AsyncHttpResponse(const HttpRequestResult& result) {
    if (result.Status == 200)
        ZLog::Log("upload error log success, Http Status Code: {0}", result.Status);
    else
        ZLog::Log("upload error log failed: {0}, Http Status Code: {1}", result.Error, result.Status);
}

// ---------------------------------------------------------------- timers and switches

void StatHelper::BeginTimer(const std::string& name) { m_item_list[name] = engine::Time::realtimeSinceStartup(); }

// Returns seconds but stores and logs milliseconds: 0.25 s is logged as 250.00ms. An unknown name
// gives 0. The start time is kept, so a second call measures from the same start.
float StatHelper::EndTimer(const std::string& name) {
    float seconds = 0;
    if (auto it = m_item_list.find(name); it != m_item_list.end())
        seconds = engine::Time::realtimeSinceStartup() - it->second;
    const float ms = seconds * 1000.0f;
    m_show_item_list[name] = ms;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(ms));
    ZLog::Log("[key_stat] " + name + ": " + text + "ms");
    return seconds;
}

void StatHelper::GetModelRootNodeAllInfo() {
    ZLog::Log("log model root info");
    hooks.logModelRootNodes();
}

void StatHelper::GetModelTemplatePoolNodeAllInfo() {
    ZLog::Log("log model template info");
    hooks.logModelTemplatePoolNodes();
}

void StatHelper::SetOpenLogDebug(bool on) {
    ZLog::Log("set log debug : {0}", on);
    // This switch is atomic because the logger's hook reads it statically; the model and effect
    // switches are plain members of the component.
    mOpenLogDebug = on;
}

void StatHelper::SetOpenLogModelDebug(bool on) {
    ZLog::Log("set model log debug : {0}", on);
    mOpenLogModelDebug = on;
}

void StatHelper::SetOpenLogEffectDebug(bool on) {
    ZLog::Log("set effect log debug : {0}", on);
    mOpenLogEffectEebug = on;
}

// ---------------------------------------------------------------- low memory

StatHelper::CacheLimits StatHelper::LoweredLimits(CacheLimits limits) {
    // Each purge halves the times again: 60 becomes 30, then 15.
    limits.TemplateFactoryCacheTime /= 2;
    limits.ModelResCacheTime /= 2;
    limits.WornTime /= 2;
    // A cap, not a halving: 100 becomes 40 and 25 stays 25.
    limits.SceneTileResMaxCacheCnt = std::min(limits.SceneTileResMaxCacheCnt, 40);
    limits.SceneTileResMinCacheCnt = std::min(limits.SceneTileResMaxCacheCnt, 20);
    return limits;
}

void StatHelper::DoLowMemory() {
    // Its own rules: no floor under the halved times, unlike the driver's
    // handler of the engine's low-memory notice.
    hooks.collectManagedHeap();
    hooks.clearPoolCache(false);
    hooks.releaseEffectTextures();
    hooks.unloadUIResources(true);
    hooks.releaseUnusedFactories();
    hooks.releaseUnusedModels();
    hooks.writeCacheLimits(LoweredLimits(hooks.readCacheLimits()));
    hooks.unloadUnusedAssets(false);
    // A full Lua collection ends the purge; it is skipped while there is no Lua state.
    if (lua_State* L = LuaScriptMgr::GetInstance().GetL()) lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace wc
