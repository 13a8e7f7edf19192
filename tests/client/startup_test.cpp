// The start-up sequence: which step runs in which frame, the key lines in
// their order, the store-review variant, the entry component's failure, and
// the reload that starts the game scripts.
#include <fstream>

#include "client/ClientBoot.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Shader.h"
#include "client/MainStart.h"
#include "scene/SceneHooks.h"
#include "tests/client/ClientFixture.h"
#include "ui/ext/UIScrollViewSystem.h"

namespace wc::test {
namespace {

using Events = std::vector<Event>;

TEST_F(ClientTest, StartupRunsTheCreationStepTheSettingsAndTheManagersInTheirFrames) {
    MakeCamera();
    ASSERT_NE(InstallClient(), nullptr);
    RunFrames(3);

    // Frame 1: the entry's start attaches the driver; its creation step and
    // the task's first step (the settings) run at once. Frame 2: the
    // managers, in their fixed order, then the hot update starts.
    const Events expected = {
        {1, "@UIResourceManager.InitDelegate"},
        {1, "[keypath] PackageName : com.example.game"},
        {1, "[keypath] CS Engine Version: 137544"},
        {1, "[keypath] Mirel Version: 9.9"},
        {1, "[keypath] WX_RENDER = false"},
        {1, "@UIHelper.GameRunning=true"},
        {1, "@SkeletonAnimation.GameRunning=true"},
        {1, "@ClientInfo.ReadAllConfig"},
        {1, "@PlatformMsgHandler.WebLog"},
        {2, "@UpdateRes.LoadRes"},
        {2, "@PlatformSDK.Init"},
        {2, "@UIResourceManager.CreateInstance"},
        {2, "@GameUIManager.CreateInstance"},
        {2, "@ShaderManager.Init"},
        {2, "@LuaBinder.Bind"},
        {2, "@ResService.Reset"},
        // No publisher's key in the packaged folder: said once.
        {2, "[KeyPath] updates are not signed: the packaged folder holds no update key (update/publisher.pub)"},
        {2, "@UILoadPanel.OpenView"},
        // The panel's language query, the first, runs the loading script
        // (there is none here).
        {2, "[KeyPath] Read loading.lua error, reloading from streamingassets"},
        {2, "@LuaScriptMgr.GetLuaTable(PlatformTable.common)"},
        {2, "[keypath] wClientProxy_FirstInit_end"},
        {2, "@UILoadPanel.Init"},
        {2, "[keypath] wClientProxy_Init_begin"},
        {2, "@PlatformMsgHandler.Init"},
        {2, "@LuaLoader.Init"},
        {2, "@ResService.GetInstance"},
        {2, "@UpdateControllerEx.Init"},
        {2, "@UpdateControllerEx.ToShowPanel"},
        {2, "[KeyPath] Normal Process"},
        {2, "@KovelLoader.Update"},
        {2, "[keypath] wClientProxy_Init_end"},
        // The task resumes between the engine's update and late update, so
        // the late step already runs in this frame; the update one frame on.
        {2, "@LuaScriptMgr.LateUpate"},
        {2, "@ModelDataManager.OnLateUpdate"},
        {2, "@BatchManager.OnLateUpdate"},
        {2, "@GameUIManager.OnLateUpdate"},
        {3, "@LuaScriptMgr.Update"},
    };
    Events got = Only({"[keypath]", "[KeyPath]", "@"});
    // Only the first call of the loop's first update is of interest here.
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](const Event& e) { return e.frame == 3 && e.text != "@LuaScriptMgr.Update"; }),
              got.end());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got, expected);

    // The platform calls of the start-up, in order, with their data.
    std::vector<std::string> calls;
    for (const auto& c : native::HostActivity::TakeCalls()) calls.push_back(c.key + ":" + c.data);
    // The package text for the log and for the text cipher key; the
    // configuration asks for the orientation, the script package loader for
    // the packaged script packages; the loading panel shows the platform's
    // progress circle.
    EXPECT_EQ(calls, (std::vector<std::string>{"GetPackageVersion:", "GetPackageVersion:", "IsOpenObb:", "GetOrientation:", "CloseSplashDialog:",
                                               "ShowProgress:Loading...", "GetPakFiles:scriptspak/android/", "SetLanguage:fr"}));

    ASSERT_NE(wClientProxy::instance, nullptr);
    EXPECT_TRUE(engine::skeletal::SkeletonAnimation::GameRunning);
    EXPECT_TRUE(wClientProxy::instance->mAwakeInitOver);
    EXPECT_TRUE(wClientProxy::instance->CompareTag("MainCamera"));
    EXPECT_FALSE(WebGL_Confing::IsWebglRuntime);
    EXPECT_GE(CommonConst::DefaultLayer, 0);
    EXPECT_TRUE(wClientProxy::instance->gameObject()->isPersistent());
}

// Without a configuration service the update walks its first states, skips
// the request in its first update (frame 4) and reloads the scripts; they
// start one frame later.
TEST_F(ClientTest, UpdateWithoutConfigurationServiceFinishesAndTheScriptsStart) {
    MakeCamera();
    InstallClient();
    RunFrames(5);
    EXPECT_EQ(Only({"[keypath] wClientProxy_Reload", "@LuaScriptMgr.DoFile", "@LuaScriptMgr.CallLuaFunction",
                    "[KeyPath] no configuration service"}),
              (std::vector<Event>{{4, "[KeyPath] no configuration service, skip update"},
                                  {4, "[keypath] wClientProxy_Reload_begin at Time: 0.13333334"},
                                  {4, "@LuaScriptMgr.DoFile(main.lua)"},
                                  {4, "[keypath] wClientProxy_Reload_end at Time: 0.13333334"},
                                  {5, "@LuaScriptMgr.CallLuaFunction(start)"},
                                  {5, "@LuaScriptMgr.CallLuaFunction(OnCreateUiManager)"}}));
}

TEST_F(ClientTest, SecondEntryStartAddsNoSecondDriver) {
    engine::GameObject* camera = MakeCamera();
    MainStart* entry = InstallClient();
    RunFrames(1);
    entry->StartGame();
    EXPECT_EQ(camera->GetComponents<wClientProxy>().size(), 1u);
    EXPECT_EQ(Count("[keypath] WX_RENDER = false"), 1);
}

TEST_F(ClientTest, StartupWithoutMainCameraLogsAndStartsNoDriver) {
    InstallClient();
    RunFrames(2);
    EXPECT_EQ(Count("MainStart Start : find MainCamera failed "), 1);
    EXPECT_EQ(wClientProxy::instance, nullptr);
    EXPECT_TRUE(Only({"@"}).empty());
}

TEST_F(ClientTest, StoreReviewSkipsTheConfigurationAndGivesTheScriptsOnlyThePlatformAddress) {
    // The review switch and the platform address come from the platform
    // file. Quotes and a closing brace must reach the scripts as text, not
    // code.
    const std::string platUrl = "http://plat.example/\"}; os.exit() --";
    std::filesystem::create_directories(root_ / "packaged" / "platform");
    std::ofstream(root_ / "packaged" / "platform" / "platform.lua")
        << "PlatformTable = { common = { is_ios_shenhe = 1, plat_url = [==[" << platUrl << "]==] } }\n";
    MakeCamera();
    InstallClient();
    RunFrames(2);

    EXPECT_EQ(Only({"[KeyPath] Skip", "[KeyPath] Read", "[keypath] Within", "@UpdateControllerEx", "@PlatformMsgHandler.WebLog"}),
              (Events{{2, "[KeyPath] Read loading.lua error, reloading from streamingassets"},
                      {2, "[keypath] Within ShenHe Time"},
                      {2, "[KeyPath] Skip MobileConfig"},
                      {2, "@UpdateControllerEx.Init"},
                      {2, "@UpdateControllerEx.ToUpdateFinish"},
                      {2, "[KeyPath] Skip MobileConfig"}}));
    EXPECT_EQ(Count("@LuaScriptMgr.SetGlobalStringTable(MobileTable)"), 1);
    EXPECT_EQ(CommonConst::PlatUrl, platUrl);
    EXPECT_EQ(ScriptField("MobileTable", "plat_url"), CommonConst::PlatUrl);
    EXPECT_TRUE(ClientInfo::IsCheckServer);
    EXPECT_TRUE(ClientInfo::IsTimeCfuLink);
    EXPECT_FALSE(ClientInfo::upLoad_last_clientLog_flag);
}

TEST_F(ClientTest, ExpansionFileSwitchFollowsThePlatformAnswer) {
    struct Case {
        std::optional<std::string> answer;
        bool open;
        bool error;
    };
    const Case cases[] = {
        {"1", true, false}, {"0", false, false}, {" 1\n", true, false}, {"2", false, false},
        {"-1", false, false}, {"yes", false, true}, {"", false, true}, {std::nullopt, false, true},
        {"99999999999", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("<null>"));
        TearDown();
        SetUp();
        if (c.answer) native::HostActivity::SetAnswer("IsOpenObb", *c.answer);
        CommonConst::OpenOBB = !c.open;
        MakeCamera();
        InstallClient();
        RunFrames(1);
        EXPECT_EQ(CommonConst::OpenOBB, c.open);
        int errors = 0;
        for (const Event& e : events_) errors += e.text.rfind("call IsOpenOBB error ", 0) == 0;
        EXPECT_EQ(errors, c.error ? 1 : 0);
        if (!c.error) {
            EXPECT_EQ(Count(c.open ? "CommonConst.OpenOBB True" : "CommonConst.OpenOBB False"), 1);
        }
    }
}

TEST_F(ClientTest, FirstScreenProgressOnlyWhenTheSceneHasItsCamera) {
    for (bool withFirstScreen : {false, true}) {
        SCOPED_TRACE(withFirstScreen);
        TearDown();
        SetUp();
        if (withFirstScreen) engine::GameObject::Create("FirstScreenCamera");
        MakeCamera();
        InstallClient();
        RunFrames(1);
        EXPECT_EQ(Count("@FirstScreenCtrlProgress.Attach"), withFirstScreen ? 1 : 0);
    }
}

class ReloadTest : public ClientTest {
protected:
    // A loading view that never reports itself shown (taken back right
    // after the driver opened it, before the update's first step): the hot
    // update stays in its first state, and the scripts are not reloaded
    // until a test calls Reload.
    void StartUp() {
        MakeCamera();
        InstallClient();
        RunFrames(2);
        ASSERT_NE(UILoadPanel::Instance(), nullptr);
        UILoadPanel::Instance()->IsShowComplete = false;
        ASSERT_NE(wClientProxy::instance, nullptr);
        events_.clear();
    }
    std::vector<std::string> ScriptCalls() const {
        std::vector<std::string> out;
        for (const std::string& c : Calls()) {
            if (c.rfind("LuaScriptMgr.Update", 0) == 0 || c.rfind("LuaScriptMgr.LateUpate", 0) == 0 ||
                c.rfind("LuaScriptMgr.FixedUpdate", 0) == 0)
                continue;
            if (c.rfind("LuaScriptMgr.", 0) == 0 || c.rfind("LuaLoader.", 0) == 0 || c.rfind("ShaderManager.", 0) == 0 ||
                c.rfind("FxManager.Read", 0) == 0 || c.rfind("UIResourceManager.Reload", 0) == 0 ||
                c.rfind("ResService.ClearList", 0) == 0)
                out.push_back(c);
        }
        return out;
    }
};

TEST_F(ReloadTest, FirstStartRunsMainOnceAndStartsTheScriptsOneFrameAfterTheShaders) {
    StartUp();
    // No shader bundle in this client's files: the built-in library stands
    // in at once.
    wClientProxy::instance->Reload();
    const std::int64_t reloadFrame = engine::Time::frameCount();
    RunFrames(2);

    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{
                                 "LuaLoader.ReloadPak",
                                 "ResService.ClearList",
                                 "LuaScriptMgr.SetGlobalBool(OPEN_DEBUG_MODULE)",
                                 "LuaLoader.Start",
                                 "LuaScriptMgr.DoFile(main.lua)",
                                 "UIResourceManager.Reload",
                                 "ShaderManager.LoadShaderBundle",
                                 "FxManager.ReadEffectDependencyConfig",
                                 "LuaScriptMgr.CallLuaFunction(start)",
                                 "LuaScriptMgr.SetLuaUpdateFun(update)",
                                 "LuaScriptMgr.SetLuaLateUpdateFun(LateUpdate)",
                                 "LuaScriptMgr.SetLuaFixedUpdateFun(FixedUpdate)",
                                 "LuaScriptMgr.CallLuaFunction(OnCreateUiManager)",
                             }));
    // The scripts start exactly one frame after the shaders were complete.
    for (const Event& e : events_) {
        if (e.text == "@LuaScriptMgr.CallLuaFunction(start)") {
            EXPECT_EQ(e.frame, reloadFrame + 1);
        }
    }
    auto calls = Calls();
    auto at = [&](std::string_view name) { return std::find(calls.begin(), calls.end(), name) - calls.begin(); };
    EXPECT_LT(at("MiniGameHelper.DoLuaPerfRecord"), at("LuaScriptMgr.CallLuaFunction(start)"));
    EXPECT_LT(at("LuaScriptMgr.CallLuaFunction(OnCreateUiManager)"), at("ModelDataManager.ReadModelDataSkinQuality"));
    EXPECT_LT(at("ModelDataManager.ReadModelDataSkinQuality"), at("ProtocalAnalyze.RegisterRecvCallback"));
    EXPECT_LT(at("ProtocalAnalyze.RegisterRecvCallback"), at("UIResourceManager.mRealSynchronization"));
    EXPECT_TRUE(UIResourceManager::mRealSynchronization);
    // The protection report follows the reload's end.
    const std::vector<Event> report = Only({"[keypath] wClientProxy_Reload", "ObfuscatorInfo"});
    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report[1].text.rfind("[keypath] wClientProxy_Reload_end", 0), 0u) << report[1].text;
    EXPECT_EQ(report[2].text, "ObfuscatorInfo Begin");
    EXPECT_EQ(report[3].text, "ObfuscatorInfo End");

    // A reconnect after an update: "reload" and "ReConnectSuccess", neither
    // "main.lua" nor "start" again.
    events_.clear();
    wClientProxy::IsReConnect = true;
    UpdateControllerEx::GetInstance().bHasUpdate = true;
    wClientProxy::instance->Reload();
    RunFrames(2);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{
                                 "LuaLoader.ReloadPak",
                                 "ResService.ClearList",
                                 "LuaScriptMgr.SetGlobalBool(OPEN_DEBUG_MODULE)",
                                 "LuaLoader.Start",
                                 "UIResourceManager.Reload",
                                 "FxManager.ReadEffectDependencyConfig",
                                 "LuaScriptMgr.ReloadFile(reload)",
                                 "LuaScriptMgr.SetLuaUpdateFun(update)",
                                 "LuaScriptMgr.CallLuaFunction(ReConnectSuccess)",
                             }));
    EXPECT_FALSE(UpdateControllerEx::GetInstance().bHasUpdate);
}

TEST_F(ReloadTest, ScriptsWaitForTheIndependentShaderBundle) {
    // A packaged independent shader bundle: it loads across frames, and
    // the scripts wait for it.
    engine::BundleContents c;
    c.name = "shaderEX";
    const std::string cfg = R"({"shaderNames": ["Z/Scene/SpriteOrder2"], "shaderPaths": ["Z/Scene/SpriteOrder2"]})";
    c.entries.push_back({"ShaderEXConfig", engine::AssetType::Text, std::vector<std::uint8_t>(cfg.begin(), cfg.end())});
    c.entries.push_back({"Z/Scene/SpriteOrder2", engine::AssetType::Shader,
                         engine::EncodeShader(engine::Shader("Z/Scene/SpriteOrder2"))});
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
    const auto dir = root_ / "writable" / "assetbundle" / "android" / "shader";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "shaderEX.mirel3d", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    StartUp();
    // Files of the writable folder count without a version list.
    ResService::GetInstance().BResReadOutSide = true;
    wClientProxy::instance->Reload();
    std::int64_t readyFrame = -1;
    for (int i = 0; i < 20 && readyFrame < 0; ++i) {
        RunFrames(1);
        if (ShaderManager::GetInstance().CheckAllShaderLoadComplete()) readyFrame = engine::Time::frameCount();
    }
    ASSERT_GE(readyFrame, 0);
    // The bundle loads across frames: the scripts have not started yet.
    EXPECT_GT(readyFrame, 2);
    EXPECT_EQ(Count("@LuaScriptMgr.CallLuaFunction(start)"), 0);
    EXPECT_EQ(Only({"LoadIndependentShaderComplete, updateTag = shaderUpdateTag"}).size(), 1u);
    RunFrames(3);
    std::int64_t startFrame = -1;
    for (const Event& e : events_) {
        if (e.text == "@LuaScriptMgr.CallLuaFunction(start)") startFrame = e.frame;
    }
    // The scripts start one frame after the poll that found the flag set.
    EXPECT_EQ(startFrame, readyFrame + 1);
    EXPECT_NE(ShaderManager::GetInstance().FindShaderWithoutDefault("Z/Scene/SpriteOrder2"), nullptr);
    ResService::GetInstance().BResReadOutSide = false;
}

TEST_F(ReloadTest, FailedPackageReloadIsLoggedAndTheReloadGoesOn) {
    // A damaged script package: the loader refuses it.
    std::filesystem::create_directories(root_ / "packaged" / "scriptspak" / "android");
    std::ofstream(root_ / "packaged" / "scriptspak" / "android" / "game.pak") << "not a package";
    StartUp();
    wClientProxy::instance->Reload();
    EXPECT_EQ(Count("[keypath] LuaLoad reload pak error"), 1);
    EXPECT_EQ(Count("@LuaScriptMgr.DoFile(main.lua)"), 1);
}

TEST_F(ReloadTest, LoginModeSixLeavesTheDownloadedConfigurationPackageOut) {
    struct Case {
        int loginMode;
        int configAdded;
    };
    for (Case c : {Case{0, 1}, Case{5, 1}, Case{6, 0}}) {
        SCOPED_TRACE(c.loginMode);
        TearDown();
        SetUp();
        // Downloaded script packages (their bytes do not matter here: which
        // ones the loader takes up is logged before it opens them).
        const auto dir = root_ / "writable" / "scriptspak" / "android";
        std::filesystem::create_directories(dir);
        for (const char* name : {"config.pak", "extra.pak"}) std::ofstream(dir / name) << "x";
        StartUp();
        // As the configuration reply sets it.
        ClientInfo::LoginMode = c.loginMode;
        wClientProxy::instance->Reload();
        EXPECT_EQ(Count("ReInitPakFiles add pak config.pak"), c.configAdded);
        EXPECT_EQ(Count("ReInitPakFiles add pak extra.pak"), 1);
    }
}

TEST_F(ClientTest, RealStartUpLeavesNoRequiredHookAtItsDefault) {
    MakeCamera();
    InstallClient();
    // The check runs once the UI resource manager has installed its hooks,
    // in the start-up task's second frame.
    RunFrames(2);
    ASSERT_NE(wClientProxy::instance, nullptr);
    ASSERT_NE(UIResourceManager::existing(), nullptr);
    EXPECT_TRUE(Only({"Required hook left at its default"}).empty());
    EXPECT_EQ(wClientProxy::CheckRequiredHooks(), 0);
    // The check does see a field put back to its default.
    Util::hooks.pathsReady = nullptr;
    EXPECT_EQ(wClientProxy::CheckRequiredHooks(), 1);
    EXPECT_EQ(Count("Required hook left at its default: Util::hooks.pathsReady"), 1);
}

// A new resolution reaches the recycling list views, which rebuild their
// textures in their next fixed step.
TEST_F(ClientTest, AResolutionChangeMarksTheListViewsForARebuild) {
    MakeCamera();
    InstallClient();
    RunFrames(2);
    UIScrollViewSystem::ScreenSizeDirty = false;
    Util::SetScreenResolution(800, 600);
    EXPECT_TRUE(UIScrollViewSystem::ScreenSizeDirty);
    UIScrollViewSystem::ScreenSizeDirty = false;
}

// Bundles handed to the hub's and the configuration's delayed unload go
// through Util.DelayToUnload on the driver: unloaded BundleDelayUnLoadFrame
// + DelayUnloadFrameConnt frames later, a bundle unloaded meanwhile skipped.
TEST_F(ClientTest, DelayedUnloadsOfTheHubAndTheConfigurationWaitTheirFramesOnTheDriver) {
    MakeCamera();
    InstallClient();
    RunFrames(1);
    ASSERT_NE(wClientProxy::instance, nullptr);
    CommonConst::BundleDelayUnLoadFrame = 2;
    const int wait = CommonConst::BundleDelayUnLoadFrame + Util::DelayUnloadFrameConnt;
    auto bundle = [](const char* name) {
        engine::BundleContents c;
        c.name = name;
        c.entries.push_back({"note", engine::AssetType::Text, std::vector<std::uint8_t>{'h', 'i'}});
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
        return engine::AssetBundle::LoadFromMemory(bytes, name);
    };
    auto fromHub = bundle("hub"), fromConfig = bundle("config"), gone = bundle("gone");
    auto note = fromHub->LoadAsset<engine::TextAsset>("note");
    ResCommon::instance().delayToUnload(fromHub);
    ClientInfo::hooks.delayToUnload(fromConfig);
    ResCommon::instance().delayToUnload(gone);
    gone->Unload(false);
    for (int frame = 1; frame < wait; ++frame) {
        RunFrames(1);
        ASSERT_FALSE(fromHub->isUnloaded()) << "frame " << frame;
        ASSERT_FALSE(fromConfig->isUnloaded()) << "frame " << frame;
    }
    RunFrames(1);
    EXPECT_TRUE(fromHub->isUnloaded());
    EXPECT_TRUE(fromConfig->isUnloaded());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "hi");
}

// The scripts' share of the first-screen bar reaches the bar through the
// hook the driver installs: without a script percentage the host has the
// whole bar, so the scripts' half-way point is its end.
TEST_F(ClientTest, ScriptProgressMovesTheFirstScreenBar) {
    MakeCamera();
    InstallClient();
    RunFrames(1);
    Util::SetFirstScreenCtrlProgress(Util::FirstScreenCtrlProgressType::Host, 0.25f);
    EXPECT_NEAR(FirstScreenCtrlProgress::mProgress, 0.25f, 1e-6f);
    Util::LuaSetFirstScreenCtrlProgress(0.5f);
    EXPECT_NEAR(FirstScreenCtrlProgress::mProgress, 1.0f, 1e-6f);
}

TEST_F(ClientTest, DllStatusFileRoundTripsAndReadsFalseWhenMissingOrDamaged) {
    auto read = [] { return MainStart::DllStatus::Read(); };
    EXPECT_FALSE(read().Replace);
    EXPECT_FALSE(read().Update);

    ASSERT_TRUE(MainStart::SetDllStatus(true, false));
    EXPECT_TRUE(read().Replace);
    EXPECT_FALSE(read().Update);
    ASSERT_TRUE(MainStart::SetDllStatus(false, true));
    EXPECT_FALSE(read().Replace);
    EXPECT_TRUE(read().Update);

    const auto file = root_ / "writable" / "dll_status.txt";
    const char* damaged[] = {"{\"Replace\": tru", "[true, true]", "{\"Replace\": 1, \"Update\": \"true\"}", ""};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_FALSE(read().Replace);
        EXPECT_FALSE(read().Update);
    }
    // Only the status file is left behind, no temporary one.
    ASSERT_TRUE(MainStart::SetDllStatus(true, true));
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(root_ / "writable")) {
        files += entry.path().filename().string().find("dll_status") != std::string::npos;
    }
    EXPECT_EQ(files, 1);
}

// The model side's clean-up steps reach the real managers: the scene
// change ages the unused templates (10 s each) and the purge releases them,
// both through the tables the driver fills.
TEST_F(ClientTest, ModelCleanUpStepsReachTheTemplateFactories) {
    MakeCamera();
    InstallClient();
    RunFrames(1);
    ASSERT_TRUE(SceneHooks::subFactoryCacheTimeAfterChangeScene && SceneHooks::clearPoolCache &&
                SceneHooks::printFactoryWarningInfo);
    ResCommon::GlobalNowTime = 0;
    TemplateFactoryManager& factories = TemplateFactoryManager::GetInstance();
    auto ready = [&](const char* key) {
        TemplateFactory* f = factories.CreateTemplateFactory(key);
        f->SetTemplateGameObject(engine::GameObject::Create(key));
        f->SetFinishedLoadAsset(true);
        f->TrySetFactoryReady();
    };
    ready("aged");
    CommonConst::TemplateFactoryCacheTime = 25;
    ResCommon::GlobalNowTime = 6;
    SceneHooks::subFactoryCacheTimeAfterChangeScene();
    SceneHooks::subFactoryCacheTimeAfterChangeScene();
    EXPECT_EQ(factories.GetTemplateFactory("aged"), nullptr);  // 6 s + 2 x 10 s >= 25 s
    ready("unused");
    StatHelper::hooks.releaseUnusedFactories();
    EXPECT_EQ(factories.GetTemplateFactory("unused"), nullptr);
    EXPECT_FLOAT_EQ(CommonConst::TemplateFactoryCacheTime, 25);
}

}  // namespace
}  // namespace wc::test
