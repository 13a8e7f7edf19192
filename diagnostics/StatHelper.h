#pragma once
// The diagnostics component: the sink of the logger's error lines (an
// on-screen error list and an error upload, each distinct text uploaded once
// per run), named timers, debug switches and a low-memory purge.
//
// Threads: the logger calls AlertWindow on the thread that logs. The error
// list, the upload record and the queue of uploads are guarded by one lock,
// held only to read or change them: nothing is logged and nothing is sent
// while it is held. Uploads are built and sent on the main thread, from the
// queue the component's update drains once per frame; an error logged while
// an upload is being sent does not come back into the sink. The record and
// the queue are bounded, so an error storm costs bounded memory.
#include "core/util/RequiredHooks.h"
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Component.h"

namespace wc {

struct HttpRequestResult;

class StatHelper : public engine::Behaviour {
public:
    // The cache limits the purge lowers (the constants and the quality
    // tier's wear time live above this layer).
    struct CacheLimits {
        float TemplateFactoryCacheTime = 0;
        float ModelResCacheTime = 0;
        float WornTime = 0;
        int SceneTileResMaxCacheCnt = 0;
        int SceneTileResMinCacheCnt = 0;
    };
    // What the component needs of the layers above it; the driver installs
    // them. Each default does nothing.
    struct Hooks {
        // ClientInfo.error_url.
        std::function<std::string()> errorUrl;  // [required]
        // CommonConst.OpenFPSPanel.
        std::function<bool()> openFpsPanel;  // [required]
        // The purge's steps, in the order DoLowMemory runs them.
        std::function<void()> collectManagedHeap;  // [required]
        std::function<void(bool clearHighWeightResource)> clearPoolCache;  // [required]
        std::function<void()> releaseEffectTextures;  // [required]
        std::function<void(bool force)> unloadUIResources;  // [required]
        std::function<void()> releaseUnusedFactories;  // [required]
        std::function<void()> releaseUnusedModels;  // [required]
        std::function<CacheLimits()> readCacheLimits;  // [required]
        std::function<void(const CacheLimits&)> writeCacheLimits;  // [required]
        std::function<void(bool onlyGcCollect)> unloadUnusedAssets;  // [required]
        // The model hierarchy manager's logs.
        std::function<void()> logModelRootNodes;  // [optional]
        std::function<void()> logModelTemplatePoolNodes;  // [optional]
    };
    static Hooks hooks;
    static void ResetHooks();
    static Hooks DefaultHooks();
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();

    // Creates the persistent "StatHelper" object with the component on first
    // use and returns the component.
    static StatHelper* Instance();

    // The logger's alert hook (ZLog::alertWindow): forwards to the sink.
    static void AlertWindowHook(const std::string& type, const std::string& content, bool isUpload);
    // The logger's debug-log switch (ZLog::getOpenLogDebug).
    static bool GetOpenLogDebugHook() { return mOpenLogDebug.load(std::memory_order_relaxed); }

    // The error sink: lists script errors while the list is on, uploads
    // every error while upload is on.
    void AlertWindow(const std::string& type, const std::string& content, bool isUpload);
    static void SetNeedShowErrorWindow(bool show);
    static bool NeedShowErrorWindow();
    static std::string GetFirstErrorInfo();
    static void RemoveFirstErrorInfo();
    // Asks for the upload of an error text (once per run per id); the
    // upload itself starts on the main thread at the next drain.
    void upLoadError(const std::string& type, const std::string& content);
    static std::string StrToMD5(std::string_view text);
    // The text the error id is made of: the content when it has at most 200
    // characters, else its first 199.
    static std::string ErrorIdText(std::string_view content);
    static std::string_view ErrorIdView(std::string_view content);
    // The form of one error upload, in the order it is sent.
    static std::vector<std::pair<std::string, std::string>> ErrorForm(const std::string& type,
                                                                      const std::string& errorId,
                                                                      const std::string& content);

    void BeginTimer(const std::string& name);
    float EndTimer(const std::string& name);
    void BeginSample(const std::string&) {}
    void EndSample() {}
    void GetModelRootNodeAllInfo();
    void GetModelTemplatePoolNodeAllInfo();
    void SetHideAllEffect(bool hide) { mHideAllEffect = hide; }
    bool GetHideAllEffect() const { return mHideAllEffect; }
    void SetOpenLogDebug(bool on);
    bool GetOpenLogDebug() const { return mOpenLogDebug.load(std::memory_order_relaxed); }
    void SetOpenLogModelDebug(bool on);
    bool GetOpenLogModelDebug() const { return mOpenLogModelDebug; }
    void SetOpenLogEffectDebug(bool on);
    bool GetOpenLogEffectDebug() const { return mOpenLogEffectEebug; }
    bool GetShowFPSPanel() const { return mOpenFpsPanel; }
    void DoLowMemory();
    // The purge's arithmetic on the cache limits.
    static CacheLimits LoweredLimits(CacheLimits limits);

    // Starts the uploads asked for since the last frame (main thread).
    void Update() override;
    void DrainUploads();
    void OnDestroy() override;
    static void AsyncHttpResponse(const HttpRequestResult& result);

    // A new process (tests): the list, the record, the queue, the switches.
    static void ResetStatics();
    // Uploads waiting for the next drain, and those dropped because the
    // queue or the record was full (tests, diagnostics).
    static std::size_t PendingUploads();
    static std::uint64_t DroppedUploads() { return dropped_.load(); }

    // Most uploads waiting for one drain, and most distinct error ids
    // recorded in one run; past them a new error is not uploaded.
    static constexpr std::size_t kMaxPendingUploads = 64;
    static constexpr std::size_t kMaxErrorIds = 4096;
    static constexpr std::size_t kMaxListed = 6;

    std::map<std::string, float> m_item_list;
    std::map<std::string, float> m_show_item_list;
    bool mOpenFpsPanel = false;
    bool mOpenLogModelDebug = false;
    bool mOpenLogEffectEebug = false;
    bool mHideAllEffect = false;
    static inline std::atomic<bool> mOpenLogDebug{false};
    static inline std::atomic<bool> mErrorPrint{false};
    static inline std::atomic<bool> m_upload_lua_error{false};
    static inline std::atomic<bool> m_upload_error_log{true};
    static inline std::atomic<StatHelper*> mInst{nullptr};

    StatHelper();

private:
    struct Upload {
        std::string type, content, id;
    };
    static void Send(const Upload& upload);
    // The sink and the upload request; the state they touch is process-wide,
    // so a line logged before the component exists or after it went is
    // handled the same way (its upload waits for a component to drain it).
    static void Sink(const std::string& type, const std::string& content, bool isUpload);
    static void RequestUpload(const std::string& type, const std::string& content);
    // Guards mErrorList, g_error_md5_record, seenTexts_ and pending_.
    static inline std::mutex mLock;
    static inline std::deque<std::string> mErrorList;
    static inline std::unordered_set<std::string> g_error_md5_record;
    // The id texts of the recorded ids, so a repeated text is known without
    // its digest (as bounded as the record).
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static inline std::unordered_set<std::string, TextHash, std::equal_to<>> seenTexts_;
    static inline std::vector<Upload> pending_;
    static inline std::atomic<std::uint64_t> dropped_{0};
    static inline std::atomic<std::uint64_t> droppedReported_{0};
};

}  // namespace wc
