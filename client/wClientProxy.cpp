#include "ui/toolkit/UIHelper.h"
#include "client/wClientProxy.h"

#include "client/reload/ScriptStartup.h"

#include <charconv>
#include <cmath>

#include "client/CommonConst.h"
#include "client/HardWareQuality.h"
#include "client/config/ClientInfo.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/ResCommon.h"
#include "client/managers/Managers.h"
#include "core/crypto/TextEncrypt.h"
#include "core/helpers/ProfilerHelper.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/time/Time.h"
#include "world2d/Aoi.h"
#include "world2d/ColliderObj.h"
#include "world2d/PhysicWorld.h"

namespace wc {

double wClientProxy::mGCDelayTime = CommonConst::AutoHandleUnLoadUnusedAssetTime;

namespace {

float SecondsSinceStart() { return engine::Time::realtimeSinceStartup(); }

// A platform answer as a 32-bit integer: optional blanks around an optional
// sign and decimal digits.
bool ParseInt32(std::string_view text, int& out) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---------------------------------------------------------------- creation step

// What the bundle loaders read of the client: the loader limits of the
// constants, whether resources are fetched on demand, and the driver's task
// starter.
static void InstallBundleHooks() {
    BatchManager::hooks.tuning = [] {
        return BatchManager::Tuning{CommonConst::MaxConcurrentWWWCnt, CommonConst::MaxOneFrameCompleteWWWCount,
                                    CommonConst::BundleDelayUnLoadFrame, CommonConst::BatchCallBackCntEachFrame};
    };
    BatchManager::hooks.playResDownload = [] { return ClientInfo::bPlayResDownload(); };
    ResCommon::instance().startCoroutineFunc = [](engine::Task task) {
        return wClientProxy::StartCoroutineFunc(std::move(task));
    };
}

void wClientProxy::Awake() {
    InstallBundleHooks();
    mGameStartTime = SecondsSinceStart();
    instance = this;
    IsReConnect = false;
    mInitTimer = mGameStartTime;

    if (engine::GameObject* firstScreen = engine::GameObject::Find("FirstScreenCamera")) {
        IFirstScreen::Get().Attach(firstScreen);
    }

    // Android build: every web path goes off; then the folders and the log.
    WebGL_Confing::IsWebglRuntime = false;
    WebGL_Confing::IsWxRuntime = false;
    WebGL_Confing::IsQQRuntime = false;
    WebGL_Confing::IsTTRuntime = false;
    WebGL_Confing::IsKSRuntime = false;
    WebGL_Confing::IsWxPCRuntime = false;
    WebGL_Confing::IsMTRuntime = false;
    WebGL_Confing::IsLocalTest = false;
    WebGL_Confing::ResEnableWebMode = false;
    Util::Initpath();
    ZLog::OpenLog();

    IUIResourceManager::Get().InitDelegate();

    IDevice& device = IDevice::Get();
    ZLog::Log("SupportsInstancing = {0}, graphicsShaderLevel = {1}", device.supportsInstancing(),
              device.graphicsShaderLevel());
    ZLog::Log("[timeLog] wClientProxy startTime = {0}", mGameStartTime);
    ZLog::Log("[keypath] PackageName : {0}", device.GetPackageName());
    ZLog::Log("[keypath] CS Engine Version: {0}", 137544);
    ZLog::Log("[keypath] Mirel Version: {0}", device.engineVersion());
    ZLog::Log("[keypath] WX_RENDER = false");

    UIHelper::IsWebglRuntime = WebGL_Confing::IsWebglRuntime;
    UIHelper::GameRunning = true;
    ManagerTrace::Note("UIHelper.GameRunning=true");
    UIHelper::OpenDynamicIcon = CommonConst::OpenDynamicIcon;
    // The skeletal runtime reads its own switch once it exists.
    ManagerTrace::Note("SkeletonAnimation.GameRunning=true");

    Util::InitEncryptKey();
    // The low-memory notice reaches this component through OnLowMemory.
    SetLogTraceType();
    RegisterMessages();
    StartTask(AwakeInit());
}

void wClientProxy::SetLogTraceType() {
    // Engine log entries carry no host stack trace in this engine; script
    // errors carry the script traceback the script manager appends. Nothing
    // to switch.
}

// ---------------------------------------------------------------- start-up task

engine::Task wClientProxy::AwakeInit() {
    Setting();
    co_await engine::NextFrame{};

    IUpdateRes::Get().LoadRes();
    CommonConst::initLayers();
    HardWareQuality::Init();
    IPlatformSDK::Get().Init();
    // The keyboard's orientation hook is empty in this build.
    IUIResourceManager::Get().CreateInstance();
    IGameUIManager::Get().CreateInstance();
    IShaderManager::Get().Init();
    ILuaBinder::Get().Bind();
    IResService::Get().Reset();
    IUILoadPanel::Get().OpenView();
    IPlatformSDK::Get().CallPlatformFunc("CloseSplashDialog", "", "");
    ITerrainHelper::Get().SetDefaultThreadPriority(IDevice::Get().backgroundLoadingPriority());
    ProfilerHelper::PrintZLPROFILERStatus();
#ifndef NDEBUG
    ZLog::Log("Awake log : dll is debug model.......");
#endif
    IScriptManager::Get().GetLuaTable("PlatformTable.common", true);
    FirstInit();
}

void wClientProxy::Setting() {
    // The screen never dims while the client runs: nothing dims a desktop
    // window, so there is nothing to switch here.
    std::optional<std::string> answer = IPlatformSDK::Get().CallPlatformFunc("IsOpenObb", "", "");
    int value = 0;
    if (answer && ParseInt32(*answer, value)) {
        CommonConst::OpenOBB = value == 1;
        ZLog::Log("CommonConst.OpenOBB {0}", CommonConst::OpenOBB);
    } else {
        ZLog::Log("call IsOpenOBB error {0}", answer ? "not a number: " + *answer : std::string("no answer"));
        CommonConst::OpenOBB = false;
    }
    IClientConfig::Get().ReadAllConfig();
    if (!CommonConst::mIsIosShenhe) IPlatformMsgHandler::Get().WebLog("init_loading");
    // The script package path of the web build and the extra parameters are
    // empty on this build.
}

void wClientProxy::FirstInit() {
    if (engine::GameObject* go = gameObject()) engine::Object::DontDestroyOnLoad(go);
    ZLog::Log("[keypath] wClientProxy_FirstInit_end");
    IUILoadPanel::Get().Init();
    Init();
}

void wClientProxy::Init() {
    ZLog::Log("[keypath] wClientProxy_Init_begin");
    HardWareQuality::PrintDeviceInfo();
    IPlatformMsgHandler::Get().Init();
    if (m_upload_host_error) {
        ZLog::Log("Init upload host error");
        if (logReceiver_ == 0) logReceiver_ = engine::Debug::AddReceiver(&wClientProxy::HandleLog);
    }
    ILuaLoader::Get().Init();
    IResService::Get().GetInstance();
    if (CommonConst::mIsIosShenhe) {
        InitIosShenheInfo();
        ZLog::Log("[KeyPath] Skip MobileConfig");
    }
    IUpdateController& update = IUpdateController::Get();
    update.Init();
    if (CommonConst::mIsIosShenhe) {
        update.ToUpdateFinish();
        ZLog::Log("[KeyPath] Skip MobileConfig");
    } else {
        update.ToShowPanel();
        ZLog::Log("[KeyPath] Normal Process");
    }
    mAwakeInitOver = true;
    const std::string language = IDevice::Get().getLocalLanguage();
    ZLog::Log("Setting Mobile Platform Language {0}", language);
    IPlatformSDK::Get().CallPlatformFunc("SetLanguage", language, "");
    mLastGcTime = SecondsSinceStart();
    StartCoroutineFunc(IKovelLoader::Get().Update());
    ZLog::Log("[keypath] wClientProxy_Init_end");
}

void wClientProxy::InitIosShenheInfo() {
    if (CommonConst::mIsIosShenhe) {
        ClientFlags& flags = IClientConfig::Get().Flags();
        flags.IsCheckServer = true;
        flags.IsTimeCfuLink = true;
        flags.upLoad_last_clientLog_flag = false;
        ZLog::Log("[keypath] Within ShenHe Time");
    }
    // The mobile configuration the configuration reply would have given,
    // holding only the platform address. The address comes from the
    // platform file, so it goes in as a value, not as script text.
    IScriptManager::Get().SetGlobalStringTable("MobileTable", {{"plat_url", CommonConst::PlatUrl}});
}

// ---------------------------------------------------------------- reload and script start

namespace {

// The reload and the script start speak to the driver's manager slots, so a
// subsystem that registers its manager is reached from here too.
class SlotReloadServices : public IReloadServices {
public:
    bool ReloadPak() override { return ILuaLoader::Get().ReloadPak(); }
    void StartLoader() override { ILuaLoader::Get().Start(); }
    void ClearResList() override { IResService::Get().ClearList(); }
    void SetLuaBool(const std::string& name, bool value) override { IScriptManager::Get().SetGlobalBool(name, value); }
    bool DoFile(const std::string& fileName) override { return IScriptManager::Get().DoFile(fileName); }
    void ReloadFile(const std::string& fileName) override { IScriptManager::Get().ReloadFile(fileName); }
    void CallLuaFunction(const std::string& name) override { IScriptManager::Get().CallLuaFunction(name); }
    void SetLuaUpdateFun(const std::string& name) override { IScriptManager::Get().SetLuaUpdateFun(name); }
    void SetLuaLateUpdateFun(const std::string& name) override { IScriptManager::Get().SetLuaLateUpdateFun(name); }
    void SetLuaFixedUpdateFun(const std::string& name) override { IScriptManager::Get().SetLuaFixedUpdateFun(name); }
    void ReloadUIResource() override { IUIResourceManager::Get().Reload(); }
    void SetRealSynchronization(bool on) override { IUIResourceManager::Get().SetRealSynchronization(on); }
    void ReadEffectDependencyConfig() override { IFxManager::Get().ReadEffectDependencyConfig(); }
    void ReadModelDataSkinQuality() override { IModelDataManager::Get().ReadModelDataSkinQuality(); }
    void RegisterRecvCallback() override { IProtocalAnalyze::Get().RegisterRecvCallback(); }
    void DoLuaPerfRecord() override { IMiniGameHelper::Get().DoLuaPerfRecord(); }
    void LoadShaderBundle(std::function<void()> forUpdate) override {
        IShaderManager::Get().LoadShaderBundle(nullptr, std::move(forUpdate), true);
    }
    bool AllShaderLoadComplete() override { return IShaderManager::Get().AllShaderLoadComplete(); }
    float StartLoadShaderTime() override { return IShaderManager::Get().StartLoadShaderTime; }
    void SetStartLoadShaderTime(float t) override { IShaderManager::Get().StartLoadShaderTime = t; }
    bool OpenDebugModule() override { return CommonConst::OpenDebugModule; }
    void PrintObfuscatorInfo() override { wClientProxy::PrintObfuscatorInfo(); }
    engine::TaskHandle StartTask(engine::Task task) override { return wClientProxy::StartCoroutineFunc(std::move(task)); }
    float Now() override { return SecondsSinceStart(); }
};

std::shared_ptr<IReloadServices> DriverReloadServices() {
    static std::shared_ptr<IReloadServices> services = std::make_shared<SlotReloadServices>();
    return services;
}

}  // namespace

void wClientProxy::Reload() {
    IUpdateController& update = IUpdateController::Get();
    bool hasUpdate = IsReConnect && update.bHasUpdate();
    ScriptStartup::Reload(DriverReloadServices(), IsReConnect, mLoadMainLua, hasUpdate);
    if (IsReConnect) update.SetHasUpdate(false);
}

void wClientProxy::StartLua() { ScriptStartup::StartLua(*DriverReloadServices()); }

void wClientProxy::PrintObfuscatorInfo() {
    const ClientFlags& flags = IClientConfig::Get().Flags();
    ZLog::Log("ObfuscatorInfo Begin");
    ZLog::Log("Is ShenHe Status : {0}", flags.IsCheckServer);
    ZLog::Log("Network MobileConfuseLink Obfuscator : {0}", flags.IsPrivateCfuLink);
    ZLog::Log("Network OtherConfuseLink Obfuscator : {0}", flags.IsTimeCfuLink);
    ZLog::Log("Resource Obfuscator : {0}", Util::isConfuse);
    ZLog::Log("text Obfuscator decode switcher {0}, real text Obfuscator: {1}", TextEncrypt::Enabled, Util::isConfuse);
    ZLog::Log("Host Code Obfuscator : {0}", flags.IsConfuseHostCode);
    ZLog::Log("BaseLib Code Obfuscator : {0}", flags.IsConfuseBaseLib);
    ZLog::Log("ObfuscatorInfo End");
}

// ---------------------------------------------------------------- frame steps

void wClientProxy::Update() {
    GlobalNowTime = engine::Time::unscaledTime();
    ResCommon::GlobalNowTime = GlobalNowTime;
    if (!mAwakeInitOver) return;
    const float dt = engine::Time::deltaTime();
    IScriptManager::Get().Update(dt);
    IUpdateController::Get().Update(dt);
    IModelDataManager::Get().OnUpdate();
    IFxManager::Get().OnUpdate(dt);
    IPoolManager::Get().OnUpdate();
    IInputEventManager::Get().OnUpdate(dt);
    Aoi::GetInstance().OnUpdate();
    IDownloadManager::Get().Update();
    IResService::Get().Update(dt);
    IUIResourceManager::Get().TryUnloadUIResouce(false);
    IGameUIManager::Get().OnUpdate();
    ISleepManager::Get().OnTick();
    IPrefabSceneLoadManager::Get().Update();
}

void wClientProxy::LateUpdate() {
    if (!mAwakeInitOver) return;
    IScriptManager::Get().LateUpate();
    IModelDataManager::Get().OnLateUpdate();
    BatchManager::instance().OnLateUpdate();
    IGameUIManager::Get().OnLateUpdate();
}

void wClientProxy::FixedUpdate() {
    if (!mAwakeInitOver) return;
    IScriptManager::Get().FixedUpdate();
}

void wClientProxy::OnDisable() {
    engine::Debug::RemoveAllReceivers();
    logReceiver_ = 0;
}

void wClientProxy::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------- tasks

engine::TaskHandle wClientProxy::StartCoroutineFunc(engine::Task task) {
    if (instance && !instance->IsDestroyed()) return instance->StartTask(std::move(task));
    return engine::Tasks::Start(std::move(task));
}

bool wClientProxy::StopCoroutineFunc(const engine::TaskHandle& handle) { return engine::Tasks::Stop(handle); }

// ---------------------------------------------------------------- memory

void wClientProxy::UnloadUnusedAssets(int weight) {
    mNeedUnloadUnusedAssets = true;
    mNeedUnloadUnusedAssetsWeight += weight;
    if (mNeedUnloadUnusedAssetsWeight >= mNeedUnloadUnusedAssetsThreshold) {
        mNeedUnloadUnusedAssetsWeight = 0;
        DoUnloadUnusedAssets(false);
    }
}

void wClientProxy::DoUnloadUnusedAssets(bool OnlyDoGcCollect) {
    mNeedUnloadUnusedAssets = false;
    mLastGcTime = GlobalNowTime;
    if (OnlyDoGcCollect) {
        DoGCCollect();
        return;
    }
    StartCoroutineFunc(UnloadTask());
}

engine::Task wClientProxy::UnloadTask() {
    ZLog::Log("KeyPath: Do UnloadUnusedAssets!");
    IHostMemory::Get().UnloadUnusedAssets();
    // One frame, not until the release has finished.
    co_await engine::NextFrame{};
    std::string error;
    if (!IHostMemory::Get().CollectGarbage(error)) ZLog::LogError(" GC.Collect() has error : {0}", error);
    mNeedUnloadUnusedAssets = false;
    mNeedUnloadUnusedAssetsWeight = 0;
    mLastGcTime = GlobalNowTime;
}

void wClientProxy::DoGCCollect() {
    std::string error;
    if (!IHostMemory::Get().CollectGarbage(error)) ZLog::LogError(" GC.Collect() has error : {0}", error);
    ZLog::Log("KeyPath: WclientProxy do gc.collect !");
}

void wClientProxy::CheckUnloadUnusedAssets() {
    const double elapsed = static_cast<double>(GlobalNowTime) - mLastGcTime;
    if (elapsed < mGCDelayTime) return;
    mLastGcTime = GlobalNowTime;
    ZLog::LogWarning(
        "KeyPath: wClientProxy update do UnloadUnusedAssets and GC, mNeedUnloadUnusedAssetsWeight = {0}, "
        "deltaTime = {1} s, delayThrold ={2} s",
        mNeedUnloadUnusedAssetsWeight, elapsed, mGCDelayTime);
    DoUnloadUnusedAssets(false);
}

void wClientProxy::OnLowMemory() {
    IDevice& device = IDevice::Get();
    if (!CommonConst::HandleLowMemoryWarning) {
        ZLog::Log(
            "KeyPath: Get Application.lowMemory callback, lua already set not handle low memory warning. Current "
            "Memory : {0}",
            device.GetUsedMemory());
        return;
    }
    const bool recent = (GlobalNowTime - mLastLowMemoryTime) < static_cast<float>(CommonConst::HandleLowMemoryWarningInterval);
    if (Util::IsMiniGame()) {
        ZLog::LogWarning("KeyPath: Get Application.lowMemory callback, do UnloadUnusedAssets and GC, handle={0} ",
                         !recent);
    } else {
        ZLog::LogWarning(
            "KeyPath: Get Application.lowMemory callback, do UnloadUnusedAssets and GC, Current Memory ={0}, "
            "handle={1} ",
            device.GetUsedMemory(), !recent);
        ZLog::LogWarning(
            "KeyPath: Get Application.lowMemory callback, do UnloadUnusedAssets and GC, Current VirtualSize  Memory : " +
            std::to_string(device.getNativeVirtualSize()));
    }
    ImmediateClearCache();
    if (recent) {
        IScriptManager::Get().CallLuaFunction("OnLowMemory");
        return;
    }
    mLastLowMemoryTime = GlobalNowTime;
    IScriptManager::Get().CallLuaFunction("OnLowMemory");
    DoUnloadUnusedAssets(false);
}

void wClientProxy::ImmediateClearCache() {
    IPoolManager::Get().ClearAllCache(false);
    IFxManager::Get().ReleaseAllCacheEffectTexture();
    IUIResourceManager::Get().TryUnloadUIResouce(true);
    ITemplateFactoryManager::Get().ImmediateReleaseAllUnUsedFactory();
    IModelResourceManager::Get().ImmediateReleaseAllUnUsedCache();
    CommonConst::TemplateFactoryCacheTime = std::max(CommonConst::TemplateFactoryCacheTime / 2, 15.0f);
    CommonConst::ModelResCacheTime = std::max(CommonConst::ModelResCacheTime / 2, 15.0f);
    HardWareQuality::QualityInfo& info = HardWareQuality::GetQualityInfo();
    info.mWornTime = std::max(info.mWornTime / 2, 60.0f);
    CommonConst::SceneTileResMaxCacheCnt = std::min(CommonConst::SceneTileResMaxCacheCnt, 40);
    CommonConst::SceneTileResMinCacheCnt = std::min(CommonConst::SceneTileResMaxCacheCnt, 20);
}

// ---------------------------------------------------------------- engine log receiver

void wClientProxy::HandleLog(const std::string& condition, const std::string& stackTrace, engine::LogType type) {
    // The logger's own lines and the engine's empty-bundle notices would
    // only come round again.
    if (condition.empty() || StartsWith(condition, "[ZLog]") || StartsWith(condition, "AssetBundle '' was")) return;
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    std::string& text = CommonConst::StringBuffer;
    text.clear();
    const FormatArg args[] = {FormatArg(std::string(engine::LogTypeName(type))), FormatArg(condition),
                              FormatArg(stackTrace)};
    FormatTo(text, " type :{0} \t condition :{1}\n host  stackTrace :{2} \n", args);
    const std::string line = text;
    text.clear();
    if (condition.find("LuaScriptException") != std::string::npos || condition.find("LuaLog") != std::string::npos) {
        ZLog::LuaLog(1, line);
    } else {
        ZLog::LogError(line);
    }
}

// ---------------------------------------------------------------- quit and messages

void wClientProxy::OnQuitGame(const std::string&) {
    ZLog::Log("[keypath] wClientProxy_OnQuitGame_begin");
    IScriptManager::Get().CallLuaFunction("Stop");
    IHttpAccessor::Get().OnDestroy();
    IResService::Get().OnDestroy();
    IMapInstance::Get().OnDestroy();
    if (const auto world = GameClient::PhysicWorld::Instance) {
        world->Stop();
        world->Dispose();
    }
    IRenderObj::Get().Stop();
    UIHelper::GameRunning = false;
    ManagerTrace::Note("UIHelper.GameRunning=false");
    ManagerTrace::Note("SkeletonAnimation.GameRunning=false");
    ZLog::Log("[keypath] wClientProxy_OnQuitGame_end");
}

void wClientProxy::Restart() { IPlatformSDK::Get().CallPlatformFunc("RebootApplication", "", ""); }

void wClientProxy::RegisterMessages() {
    static const bool once = [] {
        engine::Messages::Register<wClientProxy>("Restart", &wClientProxy::Restart);
        engine::Messages::Register<wClientProxy>("OnCancleGameStart", &wClientProxy::OnCancleGameStart);
        // Templates that carry a scene collider are read with its fields.
        GameClient::RegisterColliderObj();
        return true;
    }();
    (void)once;
}

void wClientProxy::LogTime(const std::string& head) {
    const float now = SecondsSinceStart();
    const double ms = std::ceil((static_cast<double>(now) - mInitTimer) * 1000.0);
    ZLog::Log("[timeLog] 主流程时间统计, {0} : 耗时 ={1} ms", head, static_cast<std::int64_t>(ms));
    mInitTimer = now;
}

void wClientProxy::ResetStatics() {
    instance = nullptr;
    IsReConnect = false;
    m_upload_host_error = false;
    mLoadMainLua = false;
    GlobalNowTime = 0;
    ResCommon::GlobalNowTime = 0;
    mNeedUnloadUnusedAssetsWeight = 0;
    mNeedUnloadUnusedAssetsThreshold = 600;
    mNeedUnloadUnusedAssets = false;
    mLastGcTime = 0;
    mGCDelayTime = CommonConst::AutoHandleUnLoadUnusedAssetTime;
    mLastLowMemoryTime = 0;
    logReceiver_ = 0;
}

}  // namespace wc
