#pragma once
// The web build's start-up loading: the remote version file (relative path
// -> MD5 of the current content), MD5-addressed file names, a queue of
// start-up loads with at most five running at once, requests retried with
// growing time-outs, and the start-up files and bundles kept in memory for
// the readers that take them later. Every path here is inactive unless the
// web runtime flag is on.
//
// Main thread only: every load is a resumable task of the driver.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/pool/IPooledObjSupporter.h"
#include "core/pool/ObjectPool.h"
#include "platform/web/WebHooks.h"
#include "resource/bundle/ResCommon.h"

namespace engine {
class AssetBundle;
}

namespace wc::web {

// A pooled wait with a time-out (seconds) over one web request.
class TimeoutWebRequest : public IPooledObjSupporter {
public:
    void Init(std::shared_ptr<WebRequest> operation, int timeout);
    // A new time-out counted from the same begin time; clears IsTimeout.
    void SetTimeout(int timeout);
    int GetTimeout() const { return _TimeoutMS; }
    // Done when the request is done, or when the time-out has passed (then
    // IsTimeout is set).
    bool IsDone();
    bool MoveNext() { return !IsDone(); }
    bool IsTimeout() const { return isTimeout_; }
    void Reset() override;

    double _BeginTime = 0;
    int _TimeoutMS = 0;
    std::shared_ptr<WebRequest> AsyncOperation;

private:
    bool isTimeout_ = false;
};

enum class LoaderType { AB = 0, Other = 1 };

struct WebglLoader {
    LoaderType mType = LoaderType::Other;
    std::string mUrl;
};

class WebResLoader {
public:
    using FileCallback = std::function<void(SharedBytes bytes, const std::string& info, bool md5CheckFail)>;
    using BundlePtr = std::shared_ptr<engine::AssetBundle>;
    using BundleCallback = std::function<void(BundlePtr bundle)>;
    using Action = std::function<void()>;

    static void Init();
    // Back to the state of a fresh process (tests).
    static void ResetForTests();

    static void LoadRequiredResources(Action action);
    static void LoadWebglInitRes(Action action);
    static void LoadVersionFile(Action action);
    static void LoaderOneResStart();
    static void LoaderOneResEnd(const std::string& url);
    static engine::Task LoaderOneWebglRes(WebglLoader loader);
    static engine::Task LoadFileFromWebRequest(std::string url, FileCallback callback, int customTimeout,
                                               bool needRedirect, bool useCdn);
    static engine::Task LoadAssetBundleFromWebRequest(std::string url, BundleCallback callback);
    static bool CheckMd5(const std::string& url, const std::string& reDirectURL, const ByteArray& bytes);
    static void LuaMd5CheckFailCallBack(const std::string& url);
    static std::string GetRemoteFileKey(const std::string& url, std::string& fileName);
    static std::string GetRedirectURL(const std::string& url);
    static std::string GetWebResUrl(const std::string& url, bool cdnUrl, bool needRedirect);
    static SharedBytes GetResData(const std::string& key);
    static void AddResAssetBundle(const std::string& name, BundlePtr bundle);
    static bool IsInitAssetBundle(const std::string& key);
    static BundlePtr GetInitAssetBundle(const std::string& key);
    static BundlePtr GetAssetBundleInThePackage(const std::string& path);
    // Calls back exactly once: with the bytes, or with none and the reason.
    static void ReadFileNotCrt(const std::string& url, ResCommon::ReadFileComplete callback);
    // The version file's name for this start.
    static std::string VersionFileName();

    static inline nlohmann::json mRemoteResInfo = nlohmann::json::object();
    static inline std::map<std::string, SharedBytes> mResData;
    static inline std::map<std::string, BundlePtr> mResAssetBundle;
    static inline int mWebglInitResCount = 0;
    static inline int mWebglInitResLoadSuccCount = 0;
    static inline bool mNeedSetProcess = false;
    static inline std::deque<WebglLoader> mLoaderResQuene;
    static inline std::set<std::string> mNotUpdateRes;
    static inline Action mLoadResSuccAction;
    static inline int WebRequestRetryCount = 3;
    static inline int WebRequestConnectTimeout = 10;
    static inline int WebRequestRetryTimeoutAdd = 5;
    static inline int WebRequestDownLoadTimeout = 2;
    static inline double mDownLoadBeginTime = 0;
    static inline std::string mDownLoadTag;
    static inline int mDownLoadingCount = 0;
    static inline int mDownLoadInitResConcurrentCnt = 5;
    static inline int mNeedShaderConfigCount = 2;
    static inline bool mCanStartLoadShaderConfig = false;
    static inline std::unique_ptr<ObjectPool<TimeoutWebRequest>> mTimeoutWebRequestPool;
};

}  // namespace wc::web
