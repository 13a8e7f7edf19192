/*
 * Loads the files and asset bundles that web start-up needs and keeps them by path until they are
 * asked for. LoadRequiredResources and LoadWebglInitRes fill one shared queue; LoaderOneResStart
 * starts loads up to the concurrency limit, and LoaderOneResEnd frees a slot and starts more, or
 * runs the stored success action when nothing is left. Requests go through SendWithRetries, which
 * polls them against time-outs. The version file has to be loaded before the queue of
 * LoadWebglInitRes, because its MD5 list decides the addresses, the file checks and which script
 * packages are fetched.
 */
#include "platform/web/WebResLoader.h"

#include <algorithm>
#include <cctype>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "platform/MiniGameHelper.h"
#include "platform/web/WebGLConfing.h"
#include "script/LuaScriptMgr.h"

namespace wc::web {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The version file's MD5 text of url (listed with or without the leading
// "/"); empty when it is not listed.
std::string ListedMd5(const std::string& url) {
    const nlohmann::json& info = WebResLoader::mRemoteResInfo;
    // Anything other than an object reads as "not listed", so callers need no check of their own.
    if (!info.is_object()) return {};
    for (const std::string& key : {url, Util::StripFirstSplash(url)}) {
        auto it = info.find(key);
        if (it != info.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

long long ElapsedMs(double since) { return static_cast<long long>((Hooks().realtime() - since) * 1000.0); }

TimeoutWebRequest* RentWait() {
    // Made on first use, so the loaders do not depend on Init having been called.
    if (!WebResLoader::mTimeoutWebRequestPool) WebResLoader::Init();
    return WebResLoader::mTimeoutWebRequestPool->RentObject();
}

void GiveBack(TimeoutWebRequest* wait) {
    auto& pool = WebResLoader::mTimeoutWebRequestPool;
    if (wait && pool) pool->GiveBackObject(pool->KeyOf(wait));
}

void QueueFile(const std::string& path) { WebResLoader::mLoaderResQuene.push_back({LoaderType::Other, path}); }
void QueueBundle(const std::string& path) { WebResLoader::mLoaderResQuene.push_back({LoaderType::AB, path}); }

void CallSuccessAction() {
    // Moved out and cleared before the call, because the action may start another load that stores
    // its own action here; clearing afterwards would erase that one. A second call finds nothing
    // and does nothing.
    WebResLoader::Action action = std::move(WebResLoader::mLoadResSuccAction);
    WebResLoader::mLoadResSuccAction = nullptr;
    if (action) action();
}

}  // namespace

// ---- TimeoutWebRequest ------------------------------------------------------------------------------

void TimeoutWebRequest::Init(std::shared_ptr<WebRequest> operation, int timeout) {
    AsyncOperation = std::move(operation);
    _TimeoutMS = timeout;
    // The clock starts here and SetTimeout leaves it alone, so a longer limit set later still
    // counts from this moment.
    _BeginTime = Hooks().realtime();
    isTimeout_ = false;
}

void TimeoutWebRequest::SetTimeout(int timeout) {
    _TimeoutMS = timeout;
    isTimeout_ = false;
}

bool TimeoutWebRequest::IsDone() {
    // Tested before the clock, so an answer that has arrived counts even when the limit has passed
    // as well.
    if (AsyncOperation && AsyncOperation->isDone()) {
        isTimeout_ = false;
        return true;
    }
    // Both sides are in seconds, in spite of the member's name: with 10 the wait ends ten seconds
    // after Init.
    if (Hooks().realtime() - _BeginTime >= _TimeoutMS) {
        isTimeout_ = true;
        return true;
    }
    return false;
}

void TimeoutWebRequest::Reset() {
    AsyncOperation.reset();
    isTimeout_ = false;
}

// ---- WebResLoader -----------------------------------------------------------------------------------

void WebResLoader::Init() {
    mTimeoutWebRequestPool = std::make_unique<ObjectPool<TimeoutWebRequest>>();
    mTimeoutWebRequestPool->Initialize({}, 10, 15);
}

void WebResLoader::ResetForTests() {
    mRemoteResInfo = nlohmann::json::object();
    mResData.clear();
    mResAssetBundle.clear();
    mWebglInitResCount = mWebglInitResLoadSuccCount = 0;
    mNeedSetProcess = false;
    mLoaderResQuene.clear();
    mNotUpdateRes.clear();
    mLoadResSuccAction = nullptr;
    WebRequestRetryCount = 3;
    WebRequestConnectTimeout = 10;
    WebRequestRetryTimeoutAdd = 5;
    WebRequestDownLoadTimeout = 2;
    mDownLoadBeginTime = 0;
    mDownLoadTag.clear();
    mDownLoadingCount = 0;
    mDownLoadInitResConcurrentCnt = 5;
    mNeedShaderConfigCount = 2;
    mCanStartLoadShaderConfig = false;
    mTimeoutWebRequestPool.reset();
}

std::string WebResLoader::VersionFileName() {
    return FormatText("version/remote/_res_md5_{0}_{1}_remote_file.json", Hooks().localTimeStamp(),
                      Util::GetResPlatform(true));
}

void WebResLoader::LoadRequiredResources(Action action) {
    mLoadResSuccAction = std::move(action);
    mLoaderResQuene.clear();
    const bool miniGame = Util::IsMiniGame();
    // The platform file's path contains "platform", so outside a mini game it is fetched, while
    // the other two are read from the application. In a mini game all three are built in, and one
    // that is missing is skipped without a message.
    for (const std::string& path :
         {std::string("scriptspak/engineconfig.lua"), std::string("misc/loading.lua"), WebGL_Confing::GetPlatformFile()}) {
        if (miniGame || !Contains(path, "platform")) {
            if (auto bytes = Hooks().builtInText(path)) mResData[path] = std::make_shared<const ByteArray>(std::move(*bytes));
        } else {
            // This path may be asked for before a version file is there to list it; the mark lets
            // GetRedirectURL return it unchanged without logging an error.
            mNotUpdateRes.insert(path);
            QueueFile(path);
        }
    }
    if (!miniGame) {
        const std::string font = FormatText("/assetbundle/{0}/gui/Font/semibold.mirel3d", Util::GetResPlatform(false));
        mNotUpdateRes.insert(font);
        QueueBundle(font);
    }
    // Nothing was queued, so the action runs right here, before this function returns.
    if (miniGame) {
        CallSuccessAction();
        return;
    }
    mDownLoadBeginTime = Hooks().realtime();
    mDownLoadTag = "LoadRequiredResources";
    LoaderOneResStart();
}

void WebResLoader::LoadVersionFile(Action action) {
    const double start = Hooks().realtime();
    // Taken once and kept: the name depends on the clock, so a second call could give another name
    // than the one logged.
    const std::string name = VersionFileName();
    ZLog::Log("[timeLog] DownLoadVersionFile Start. startTime ={0}, url = {1}", start, name);
    // Sent without redirect and not through the content network: the redirect needs the very list
    // that this file brings.
    Hooks().startCoroutine(LoadFileFromWebRequest(
        name,
        [start, action = std::move(action)](SharedBytes bytes, const std::string& info, bool) {
            if (bytes) {
                ZLog::Log("[timeLog] DownLoadVersionFile End, 耗时 = {0} ms, md5 = {1}", ElapsedMs(start),
                          Util::MD5Buffer(*bytes));
                const double parseStart = Hooks().realtime();
                ZLog::Log("[KeyPath] ParseVersionFile Start. startTime = {0}", parseStart);
                // The last argument turns exceptions off, so bad text gives a discarded value. An
                // array or a number is refused too, since the lookups need an object; the earlier
                // list is then kept.
                nlohmann::json parsed = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
                if (parsed.is_discarded() || !parsed.is_object()) {
                    ZLog::LogError("PareseVersionFile error. error = {0}", std::string("not a JSON object"));
                    Hooks().firstScreenError(FirstScreenError::ParseRemoteFileError, "");
                } else {
                    mRemoteResInfo = std::move(parsed);
                }
                Hooks().setHostProgress(0.1f);
                ZLog::Log("[timeLog] ParseVersionFile End, 耗时 = {0} ms", ElapsedMs(parseStart));
            } else {
                ZLog::LogError("LoadVersionFile error. error = {0}", info);
                Hooks().firstScreenError(FirstScreenError::DownLoadRemoteFileError, info);
            }
            // Runs after a failed download or parse as well, so the caller has to expect an old or
            // empty list.
            if (action) action();
        },
        0, false, false));
}

void WebResLoader::LoadWebglInitRes(Action action) {
    mLoadResSuccAction = action;
    LoadVersionFile([action] {
        Hooks().webLog("load_versionifile_end");
        // CallSuccessAction empties the slot, so another queue that ended during the download
        // would otherwise leave nothing to run at the end of this one.
        if (!mLoadResSuccAction) mLoadResSuccAction = action;
        const std::string platform = Util::GetResPlatform(false);
        QueueFile("/misc/" + platform + "/panel_setting.lua");
        QueueFile("/misc/" + platform + "/effect.json");
        QueueFile("/misc/" + platform + "/model_shader.json");
        for (const std::string& pak : WebGL_Confing::LuaPakList) QueueFile(pak);
        const std::string shadow =
            FormatText("/assetbundle/{0}/model/prefab/circleshadow_prefab.mirel3d", Util::GetResPlatform(true));
        if (!Util::IsMiniGame()) {
            QueueBundle(shadow);
        } else {
            std::string inPackage = shadow;
            if (WebGL_Confing::IsWxPCRuntime) {
                // "minigame_pc" is 11 characters long: "/assetbundle/minigame_pc/model" becomes
                // "/assetbundle/minigame/model". Only the path read from the package changes; the
                // bundle is stored under the original one.
                if (auto at = inPackage.find("minigame_pc"); at != std::string::npos) inPackage.replace(at, 11, "minigame");
            }
            AddResAssetBundle(shadow, GetAssetBundleInThePackage(inPackage));
        }
        mNeedSetProcess = true;
        // Taken after the last file is queued and before the first load starts, since
        // LoaderOneResStart removes entries. A bundle read from the package is not counted.
        mWebglInitResCount = static_cast<int>(mLoaderResQuene.size());
        mWebglInitResLoadSuccCount = 0;
        mDownLoadBeginTime = Hooks().realtime();
        mDownLoadTag = "LoadWebglInitRes";
        LoaderOneResStart();
    });
}

void WebResLoader::LoaderOneResStart() {
    // With nothing queued and nothing under way no LoaderOneResEnd will follow, so the action has
    // to run from here.
    if (mLoaderResQuene.empty() && mDownLoadingCount == 0) {
        CallSuccessAction();
        return;
    }
    while (!mLoaderResQuene.empty() && mDownLoadingCount < mDownLoadInitResConcurrentCnt) {
        // The slot is counted and the entry taken off the queue before the task starts, so a load
        // that ends at once releases its own slot and cannot be started twice.
        ++mDownLoadingCount;
        WebglLoader loader = std::move(mLoaderResQuene.front());
        mLoaderResQuene.pop_front();
        const bool pak = Contains(loader.mUrl, ".pak");
        Hooks().startCoroutine(LoaderOneWebglRes(loader));
        // The flag goes up when both shader configuration files have ended. The next script
        // package to start then triggers the load, and clearing the flag keeps later packages from
        // repeating it.
        if (mCanStartLoadShaderConfig && pak) {
            ZLog::Log("LoadAllDependencyShaderConfig when downloading pak.");
            Hooks().loadShaderDependencies();
            mCanStartLoadShaderConfig = false;
        }
    }
}

void WebResLoader::LoaderOneResEnd(const std::string& url) {
    if (mNeedSetProcess) {
        ++mWebglInitResLoadSuccCount;
        // Progress runs from 0.1, reached with the version file, to 1.0: with 5 files, the second
        // to end gives 2 * 0.9 / 5 + 0.1 = 0.46. Failed loads count too, so the bar still reaches
        // its end.
        Hooks().setHostProgress(mWebglInitResCount > 0
                                    ? static_cast<float>(mWebglInitResLoadSuccCount) * 0.9f / mWebglInitResCount + 0.1f
                                    : 1.0f);
    }
    --mDownLoadingCount;
    // Counts files that have ended, loaded or not. It stands before the LoaderOneResStart below,
    // so a package started by this same call can already see the flag.
    if (Contains(url, "effect.json") || Contains(url, "model_shader.json")) {
        if (--mNeedShaderConfigCount == 0) mCanStartLoadShaderConfig = true;
    }
    // When the queue is empty but other loads are under way nothing happens here; the last of them
    // to end runs the action.
    if (!mLoaderResQuene.empty()) {
        LoaderOneResStart();
    } else if (mDownLoadingCount == 0) {
        ZLog::Log("[timeLog] {0} 下载(加载)资源完成. 耗时 = {1} ms", mDownLoadTag, ElapsedMs(mDownLoadBeginTime));
        CallSuccessAction();
    }
}

engine::Task WebResLoader::LoaderOneWebglRes(WebglLoader loader) {
    // The load's own task, handed back as is (no wrapping frame around it).
    const std::string url = loader.mUrl;
    if (loader.mType == LoaderType::Other) {
        // Holds its own copy of url, as it runs after this function has returned. Each outcome
        // must reach LoaderOneResEnd: without it the slot stays taken and the success action never
        // runs.
        FileCallback done = [url](SharedBytes bytes, const std::string& info, bool md5CheckFail) {
            if (md5CheckFail) {
                ZLog::LogError("LoadFileFromWebRequest error, md5 check failed. url = {0}", url);
                Hooks().firstScreenError(FirstScreenError::CheckLuaMD5Error, url);
            } else if (!bytes && Contains(url, ".pak")) {
                ZLog::LogError("LoadFileFromWebRequest error. error = {0}", info);
                Hooks().firstScreenError(FirstScreenError::DownLoadLuaPakError, info);
            }
            ZLog::Log("LoadFileFromWebRequest success {0}, {1}", url, bytes ? bytes->size() : 0);
            if (bytes) mResData[url] = bytes;
            LoaderOneResEnd(url);
        };
        return LoadFileFromWebRequest(url, std::move(done), 0, true, true);
    }
    BundleCallback done = [url](BundlePtr bundle) {
        AddResAssetBundle(url, std::move(bundle));
        LoaderOneResEnd(url);
    };
    return LoadAssetBundleFromWebRequest(url, std::move(done));
}

namespace {

// How one request went after its retries.
struct WebOutcome {
    std::shared_ptr<WebRequest> req;
    std::string address;
    bool ok = false;
    bool md5Fail = false;
};

// The request loop both loaders share: the first attempt (on the content
// network when cdnFirst), one extension of a wait while data arrives, then
// up to WebRequestRetryCount retries on the root without the content
// network with growing time-outs (the last at least 60 s). Files are
// checked against their MD5 (a mismatch counts as a failure). `what` names
// the loader in its log lines; file failures are errors, bundle failures
// warnings.
engine::Task SendWithRetries(std::string url, bool cdnFirst, bool needRedirect, bool checkMd5, std::string what,
                             std::shared_ptr<WebOutcome> out) {
    // Of the two loaders only the file loader asks for the MD5 check, so the flag also picks the
    // log level.
    const bool asError = checkMd5;
    out->address = WebResLoader::GetWebResUrl(url, cdnFirst, needRedirect);
    out->req = Hooks().sendGet(out->address);
    int timeout = WebResLoader::WebRequestConnectTimeout;
    TimeoutWebRequest* wait = RentWait();
    wait->Init(out->req, timeout);
    int retries = 0;
    bool extended = false;
    for (;;) {
        co_await engine::WaitUntil{[wait] { return wait->IsDone(); }};
        WebRequest& req = *out->req;
        out->ok = req.isDone() && req.success();
        // An attempt gets more time once if bytes have come in. The limit counts from the sending:
        // with the defaults the first attempt goes from 10 s to 10 + 0 + 2 + 2 = 14 s in all, the
        // first retry from 15 s to 15 + 2 + 2 + 2 = 21 s. A finished but failed answer with a body
        // passes here too, and its next wait ends at once.
        if (!out->ok && !extended && req.downloadedBytes() > 1) {
            extended = true;
            wait->SetTimeout(timeout + 2 * retries + WebResLoader::WebRequestDownLoadTimeout + 2);
            continue;
        }
        out->md5Fail = false;
        if (out->ok && checkMd5) {
            SharedBytes data = req.data();
            // A missing body is no mismatch: ok stays true, and LoadFileFromWebRequest reports the
            // empty data.
            if (data && !WebResLoader::CheckMd5(url, out->address, *data)) {
                out->ok = false;
                out->md5Fail = true;
            }
        }
        if (out->ok) break;
        const std::string line = what +
                                 " error, file={0}, result={1}, error={2}, isDone={3}, responseCode={4}, EagleId = {5}, "
                                 "downloadedbytes = {6}, timeout = {7}";
        if (asError)
            ZLog::LogError(line, out->address, req.result(), req.error(), req.isDone(), req.responseCode(),
                           req.header("EagleId"), req.downloadedBytes(), wait->GetTimeout());
        else
            ZLog::LogWarning(line, out->address, req.result(), req.error(), req.isDone(), req.responseCode(),
                             req.header("EagleId"), req.downloadedBytes(), wait->GetTimeout());
        // Leaves before Dispose, so the last request and its body are still there for the caller,
        // which disposes of it.
        if (retries >= WebResLoader::WebRequestRetryCount) break;
        // The last use of req: it refers to the object that out->req lets go of below.
        req.Dispose();
        out->address = WebResLoader::GetWebResUrl(url, false, needRedirect);
        ++retries;
        // With the defaults the limits are 10 s for the first attempt, then 15, 20 and, for the
        // last retry, max(25, 60) = 60.
        timeout = WebResLoader::WebRequestConnectTimeout + retries * WebResLoader::WebRequestRetryTimeoutAdd;
        if (retries == WebResLoader::WebRequestRetryCount) timeout = std::max(timeout, 60);
        out->req = Hooks().sendGet(out->address);
        ZLog::Log("Retry WebRequest for {0}, times= {1}, retry connectTimeout = {2}", out->address, retries, timeout);
        wait->Init(out->req, timeout);
        extended = false;
    }
    // The wait must not be touched after this, as the pool may rent it to another request.
    GiveBack(wait);
    if (!out->ok) {
        WebRequest& req = *out->req;
        const std::string line =
            what + " error, file={0}, result={1}, error={2}, isDone={3}, responseCode={4}, EagleId = {5}";
        if (asError)
            ZLog::LogError(line, out->address, req.result(), req.error(), req.isDone(), req.responseCode(),
                           req.header("EagleId"));
        else
            ZLog::LogWarning(line, out->address, req.result(), req.error(), req.isDone(), req.responseCode(),
                             req.header("EagleId"));
    }
}

}  // namespace

engine::Task WebResLoader::LoadFileFromWebRequest(std::string url, FileCallback callback, int /*customTimeout*/,
                                                  bool needRedirect, bool useCdn) {
    // A script package runs as code: one the version file does not vouch
    // for is not fetched at all.
    if (needRedirect && EndsWith(url, ".pak") && ListedMd5(url).empty()) {
        ZLog::LogError("LoadFileFromWebRequest refused {0}: script package not listed in the remote version file",
                       url);
        if (callback) callback(nullptr, "script package not listed in the remote version file", false);
        co_return;
    }
    // Shared with the send task, which fills it in while this one is suspended; the task itself
    // hands back no value.
    auto out = std::make_shared<WebOutcome>();
    engine::Task send = SendWithRetries(url, useCdn, needRedirect, true, "LoadFileFromWebRequest", out);
    co_await std::move(send);
    WebRequest& req = *out->req;
    // A shared pointer, so the bytes outlive the request for a callback that stores them, as the
    // one filling mResData does.
    SharedBytes data = req.data();
    if (!out->ok) {
        // Bytes that failed their check are never handed on.
        if (callback) callback(out->md5Fail ? nullptr : data, req.result(), out->md5Fail);
    } else if (!data) {
        ZLog::LogError("{0} req.downloadHandler or req.downloadHandler.data is null", out->address);
        if (callback) callback(nullptr, "下载数据为空", false);
    } else if (callback) {
        callback(data, "", false);
    }
    req.Dispose();
}

engine::Task WebResLoader::LoadAssetBundleFromWebRequest(std::string url, BundleCallback callback) {
    auto out = std::make_shared<WebOutcome>();
    engine::Task send = SendWithRetries(url, true, true, false, "LoadAssetBundleFromWebRequest", out);
    co_await std::move(send);
    BundlePtr bundle;
    if (out->ok) {
        SharedBytes data = out->req->data();
        if (data) bundle = engine::AssetBundle::LoadFromMemory(*data);
        if (!bundle) ZLog::LogError("Load AssetBundle failed. error = {0}, url = {1}", "no bundle in the answer", out->address);
    }
    // Called in each case, with null when the request failed or the bytes gave no bundle, so that
    // a queued load can still release its slot.
    if (callback) callback(std::move(bundle));
    out->req->Dispose();
}

bool WebResLoader::CheckMd5(const std::string& url, const std::string& reDirectURL, const ByteArray& bytes) {
    MiniGameHelper& host = MiniGameHelperInst::Inst();
    if (host.IsWxdevtools()) return true;
    const std::string listed = ListedMd5(url);
    // An unlisted file has nothing to be compared with and passes; an unlisted script package does
    // not.
    if (listed.empty()) return !EndsWith(url, ".pak");
    const std::string got = Util::MD5Buffer(bytes);
    // Compared in lower case, so hex digits written in capitals still match. On a mismatch
    // SendWithRetries treats the attempt as failed and asks again while retries are left.
    if (Lower(got) == Lower(listed)) return true;
    host.RemoveDownLoadFile("StreamingAssets/" + reDirectURL);
    ZLog::LogWarning("文件MD5校验失败. url = {0}, downloadMd5 = {1}, remotefileMd5 = {2}", url, got, listed);
    return false;
}

void WebResLoader::LuaMd5CheckFailCallBack(const std::string& url) {
    if (LuaScriptMgr::mInstance) LuaScriptMgr::mInstance->CallLuaFunction("LuaMd5CheckFailCallBack", url);
}

// Splits at the last "/": "misc/web/effect.json" gives "misc/web" and the file name "effect.json".
// With no "/", or only one at the very start, the whole url comes back and fileName is empty.
std::string WebResLoader::GetRemoteFileKey(const std::string& url, std::string& fileName) {
    const std::size_t slash = url.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        fileName.clear();
        return url;
    }
    fileName = url.substr(slash + 1);
    return url.substr(0, slash);
}

std::string WebResLoader::GetRedirectURL(const std::string& url) {
    const std::string md5 = ListedMd5(url);
    if (!md5.empty()) {
        if (EndsWith(url, ".pak")) ZLog::Log("GetWebResUrl pak {0}", url);
        std::string fileName;
        const std::string dir = GetRemoteFileKey(url, fileName);
        if (fileName.empty()) return FormatText("_res_md5_{0}_{1}", md5, dir);
        // The MD5 goes into the file name, so changed content gets a new address:
        // "misc/effect.json" listed with "ab12" becomes "misc/_res_md5_ab12_effect.json".
        return FormatText("{0}/_res_md5_{1}_{2}", dir, md5, fileName);
    }
    // These paths are expected to be unlisted. Others that are not listed also go out unchanged,
    // but with an error in the log, as their address will stay the same when the content changes.
    if (mNotUpdateRes.count(url) != 0 || Contains(url, "platform/") || Contains(url, "preDownloadPriority")) return url;
    ZLog::LogError(
        "Remote version File does not contain this url, will lead to not update resource, check it. {0}", url);
    return url;
}

std::string WebResLoader::GetWebResUrl(const std::string& url, bool cdnUrl, bool needRedirect) {
    return Util::GetReadOnlyPath(needRedirect ? GetRedirectURL(url) : url, cdnUrl);
}

// Hands the bytes over once: the entry is removed, so a second call with the same key gives null.
SharedBytes WebResLoader::GetResData(const std::string& key) {
    auto it = mResData.find(key);
    if (it == mResData.end()) return nullptr;
    SharedBytes bytes = std::move(it->second);
    mResData.erase(it);
    return bytes;
}

void WebResLoader::AddResAssetBundle(const std::string& name, BundlePtr bundle) { mResAssetBundle[name] = std::move(bundle); }

// Tells whether the key was stored, not whether a bundle came: a failed load stores null, so the
// result of GetInitAssetBundle still needs a null check.
bool WebResLoader::IsInitAssetBundle(const std::string& key) { return mResAssetBundle.count(key) != 0; }

WebResLoader::BundlePtr WebResLoader::GetInitAssetBundle(const std::string& key) {
    auto it = mResAssetBundle.find(key);
    return it == mResAssetBundle.end() ? nullptr : it->second;
}

WebResLoader::BundlePtr WebResLoader::GetAssetBundleInThePackage(const std::string& path) {
    // Built-in files are asked for without the leading "/" that bundle paths carry.
    auto bytes = Hooks().builtInText(Util::StripFirstSplash(path));
    if (!bytes) return nullptr;
    return engine::AssetBundle::LoadFromMemory(*bytes);
}

// Without a callback nothing is read. On the web runtime the file takes the checked download, so a
// script package missing from the version file comes back as null with a message; elsewhere the
// read goes to ResCommon.
void WebResLoader::ReadFileNotCrt(const std::string& url, ResCommon::ReadFileComplete callback) {
    if (!callback) return;
    if (WebGL_Confing::IsWebglRuntime) {
        Hooks().startCoroutine(LoadFileFromWebRequest(
            url, [callback](SharedBytes bytes, const std::string& info, bool md5) { callback(bytes, info, md5); }, 0,
            true, true));
        return;
    }
    ResCommon::ReadFileOnce(url, callback);
}

}  // namespace wc::web
