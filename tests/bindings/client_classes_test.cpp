// The client driver's classes through the bindings: the constants and the
// quality records from their scripts, what the host holds afterwards,
// wrong-typed writes, the update-screen helpers, the synchronous loader and
// the loading panel with the prompt's answer.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/CommonConst.h"
#include "client/HardWareQuality.h"
#include "client/config/ClientInfo.h"
#include "resource/bundle/ResCommon.h"
#include "client/loading/UILoadPanel.h"
#include "client/updateres/UpdateRes.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "tests/bindings/BindingFixture.h"
#include "engine/render/Graphics.h"
#include "ui/toolkit/UIRoot.h"
#include "tests/support/LogCapture.h"

namespace bindtest {
namespace {

namespace fs = std::filesystem;
using wc::CommonConst;
using wc::HardWareQuality;

// A file that cannot be opened is recorded as a test failure and yields empty text. EXPECT is used
// because the fatal ASSERT form cannot stand in a function that returns a value.
std::string ReadScript(const std::string& name) {
    std::ifstream in(std::string(WC_SOURCE_DIR) + "/tests/bindings/scripts/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The classes tested here keep their values in statics and singletons that outlive a test. The
// fixture therefore puts them into a known state before a test and again after it, and points the
// engine's two data paths at a private directory.
class ClientBindTest : public BindingTest {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random part keeps test processes running at the same time out of each other's
        // directory.
        root_ = (fs::temp_directory_path() / ("wc_clientbind_" + std::to_string(rd()))).string();
        fs::create_directories(root_ + "/packaged");
        fs::create_directories(root_ + "/writable");
        savedStreaming_ = engine::Application::streamingAssetsPath;
        savedPersistent_ = engine::Application::persistentDataPath;
        engine::Application::streamingAssetsPath = root_ + "/packaged";
        engine::Application::persistentDataPath = root_ + "/writable";
        wc::WebGL_Confing::IsWebglRuntime = false;
        // Comes after both Application paths are switched, just as TearDown repeats it after
        // restoring them. Keep that order, or Util may go on with paths from before the switch.
        wc::Util::Initpath();
        CommonConst::ResetToDefaults();
        HardWareQuality::ResetToDefaults();
        engine::LayerMask::ResetNames();
        // ResCommon is reset besides CommonConst because a script's write to
        // CommonConst.UIWebpScale or to the anti-aliasing flag lands in both places.
        wc::ResCommon::instance().UIWebpScale = 1.0f;
        wc::ResCommon::instance().OpenScrollViewTextureAntiAliasing = false;
        wc::ClientInfo::hooks = wc::ConfigHooks::Defaults();
        wc::UILoadPanel::ResetStatics();
        // A bundle or prompt callback left by an earlier test would change the outcome here: the
        // music test relies on there being no bundle, and the prompt test on nothing waiting.
        wc::UpdateRes::updateBundle.reset();
        wc::UpdateRes::confirmCallback = nullptr;
        // The capture starts before the base SetUp and ends after the base TearDown, so it spans
        // the script side's whole life, including what is logged while that is set up.
        log_ = std::make_unique<wctest::LogCapture>();
        BindingTest::SetUp();
    }
    void TearDown() override {
        // The script side goes first, while the redirected paths and the log capture are still in
        // place. The host's statics are put back afterwards.
        BindingTest::TearDown();
        log_.reset();
        wc::UILoadPanel::ResetStatics();
        wc::UpdateRes::updateBundle.reset();
        wc::UpdateRes::confirmCallback = nullptr;
        wc::ClientInfo::hooks = wc::ConfigHooks::Defaults();
        CommonConst::ResetToDefaults();
        HardWareQuality::ResetToDefaults();
        wc::ResCommon::instance().UIWebpScale = 1.0f;
        wc::ResCommon::instance().OpenScrollViewTextureAntiAliasing = false;
        engine::Application::streamingAssetsPath = savedStreaming_;
        engine::Application::persistentDataPath = savedPersistent_;
        wc::Util::Initpath();
        std::error_code ec;
        // The error_code overload reports failure without throwing, so a leftover file cannot
        // break off the teardown.
        fs::remove_all(root_, ec);
    }
    // Places a file where the host looks for packaged assets, creating missing parent directories.
    // Binary mode keeps image bytes unchanged, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    void Packaged(const std::string& relative, const std::string& text) {
        fs::path p = fs::path(root_) / "packaged" / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    std::string root_, savedStreaming_, savedPersistent_;
    std::unique_ptr<wctest::LogCapture> log_;
};

TEST_F(ClientBindTest, ConstantsScriptReadsAndWritesTheTuningValues) {
    ASSERT_EQ(Run(ReadScript("client_constants.lua")), "");
    // The whole list is compared, so this also proves that no other write in the script was
    // refused.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "field or property 'CommonConst.UILayer' does not exist or is read-only",
                            "field or property 'CommonConst.MainUICameraDepth' does not exist or is read-only"}));

    // The writes reached the host's values.
    EXPECT_FLOAT_EQ(CommonConst::TemplateFactoryCacheTime, 42.5f);
    EXPECT_EQ(CommonConst::MaxConcurrentWWWCnt, 3);
    EXPECT_EQ(CommonConst::BackgroundLoadingPriority, 3);
    EXPECT_TRUE(CommonConst::OpenFPSPanel);
    EXPECT_FALSE(CommonConst::HandleLowMemoryWarning);
    // The value does not fit in 32 bits, so it catches a setter that narrows the number on its way
    // from Lua.
    EXPECT_EQ(CommonConst::TotalTime, 123456789012);
    EXPECT_EQ(CommonConst::UploadProfilerUrl, "http://stats.local/p");
    EXPECT_TRUE(CommonConst::mIsIosShenhe);
    // One script write must show up in two places: the constant itself and the copy in ResCommon
    // that is checked next.
    EXPECT_FLOAT_EQ(CommonConst::UIWebpScale, 0.5f);
    EXPECT_FLOAT_EQ(wc::ResCommon::instance().UIWebpScale, 0.5f);
    EXPECT_TRUE(CommonConst::OpenScrollViewTextureAntiAliasing);
    EXPECT_TRUE(wc::ResCommon::instance().OpenScrollViewTextureAntiAliasing);

    // The script's initLayers resolved the ids; its writes of a layer id and
    // a camera depth were refused.
    EXPECT_EQ(CommonConst::UILayer, engine::LayerMask::NameToLayer("UI"));
    // The expected ids come from the layer table instead of fixed numbers, so the test holds if
    // the layer numbering changes.
    EXPECT_EQ(CommonConst::DefaultLayer, engine::LayerMask::NameToLayer("Default"));
    EXPECT_EQ(CommonConst::MainUICameraDepth, 100);
}

TEST_F(ClientBindTest, WrongTypedWritesAreLoggedAndTakeTheDefault) {
    // The machinery's rule for every setter: the type error is logged and
    // the value's default (0, false, null) is stored; the script goes on.
    struct Case {
        // write is both run as a statement and cut up to find the field to read back, so it must
        // keep the form "Class.Field = value".
        const char* write;
        const char* logged;
        const char* readBack;
    };
    const Case cases[] = {
        {"CommonConst.MaxConcurrentWWWCnt = 'many'", "number expected, got string", "0"},
        {"CommonConst.ModelResCacheTime = {}", "number expected, got table", "0"},
        {"CommonConst.TotalTime = true", "number expected, got boolean", "0"},
        {"CommonConst.OpenFPSPanel = 1", "boolean expected, got number", "false"},
        {"CommonConst.UploadProfilerUrl = print", "string expected, got function", ""},
        {"HardWareQuality.cpuCores = 'eight'", "number expected, got string", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        CommonConst::ResetToDefaults();
        // The flag and the core count start at true and 4, so reading back false or 0 proves that
        // the bad write stored something and did not leave the old value alone.
        CommonConst::OpenFPSPanel = true;
        HardWareQuality::cpuCores = 4;
        ClearLines();
        // Takes the text before " =", so "CommonConst.TotalTime = true" gives
        // "CommonConst.TotalTime".
        std::string target = std::string(c.write).substr(0, std::string(c.write).find(" ="));
        // Lua needs no separator between statements, so the read follows the write in one chunk.
        // It can set after only if the bad write did not stop the script.
        ASSERT_EQ(Run(std::string(c.write) + " after = tostring(" + target + ")"), "");
        // Equality of the whole list means one bad write logs exactly one line.
        EXPECT_EQ(Errors(), std::vector<std::string>{c.logged});
        EXPECT_EQ(Eval("after"), c.readBack);
    }
    // A numeric text is a number.
    ClearLines();
    ASSERT_EQ(Run("CommonConst.MaxConcurrentWWWCnt = '7'"), "");
    EXPECT_EQ(CommonConst::MaxConcurrentWWWCnt, 7);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ClientBindTest, QualityScriptFillsTheRecordsTheHostReads) {
    ASSERT_EQ(Run(ReadScript("client_quality.lua")), "");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    // The numbers in these checks come from client_quality.lua and must change together with it.
    // The medium and the high record get different values, so a mix-up between tiers would show.
    EXPECT_EQ(HardWareQuality::mMediumQuality.mWornTime, 7);
    EXPECT_EQ(HardWareQuality::mMediumQuality.mParticleBalanceCount, 25);
    EXPECT_FLOAT_EQ(HardWareQuality::mMediumQuality.mNPCLayerCullDistance, 12);
    EXPECT_FLOAT_EQ(HardWareQuality::mMediumQuality.mSceneEffectAoiRadis.x, 10);
    EXPECT_FLOAT_EQ(HardWareQuality::mMediumQuality.mSceneEffectAoiRadis.y, 20);
    // Fields the scripts do not reach keep the record's default.
    EXPECT_FLOAT_EQ(HardWareQuality::mMediumQuality.mTerrainLayerCullDistance, 45);
    EXPECT_FLOAT_EQ(HardWareQuality::mHighQuality.mWornTime, 30);
    EXPECT_FLOAT_EQ(HardWareQuality::mHighQuality.mMonsterLayerCullDistance, 44);
    EXPECT_EQ(HardWareQuality::mPlayerQualityLevel, HardWareQuality::QualityLevelType::High);
    EXPECT_EQ(HardWareQuality::mFirstQualityLevel, HardWareQuality::QualityLevelType::High);
    EXPECT_EQ(HardWareQuality::engineQualityLevel, 2);
    EXPECT_EQ(HardWareQuality::cpuCores, 8);
    EXPECT_DOUBLE_EQ(HardWareQuality::processorFreq, 2.5);
    // The captured line names the Movie level although the stored level checked above is High, so
    // the logged text is pinned separately from the final value.
    EXPECT_TRUE(log_->Has("---------PlayerQualityLevel: Movie -level ---------------"));
}

TEST_F(ClientBindTest, MissingRecordIsRefusedAndTheTierKeepsItsOwn) {
    // A marker value: if a refused call replaced the record anyway, the 9 would be lost.
    HardWareQuality::mLowQuality.mWornTime = 9;
    // Two ways to arrive without a record. A plain nil passes the type check and is refused by the
    // host alone, while an object of another class is first reported by the binding and then
    // refused by the host too. Hence two log lines but a single script error.
    ASSERT_EQ(Run("HardWareQuality.SetLowQualityInfo(nil) HardWareQuality.SetHighQualityInfo(MirelEngine.GameObject.New())"),
              "");
    EXPECT_FLOAT_EQ(HardWareQuality::mLowQuality.mWornTime, 9);
    EXPECT_TRUE(log_->Has("HardWareQuality.SetLowQualityInfo: no QualityInfo given, the tier keeps its record"));
    EXPECT_TRUE(log_->Has("HardWareQuality.SetHighQualityInfo: no QualityInfo given, the tier keeps its record"));
    // The wrong class is also the machinery's own error line.
    EXPECT_EQ(Errors(), std::vector<std::string>{"HardWareQuality.QualityInfo expected, got MirelEngine.GameObject"});
    // After the reset in SetUp the current record is the low tier's, so a script reads the same 9
    // through the getter.
    EXPECT_EQ(Eval("HardWareQuality.GetQualityInfo().mWornTime"), "9");
}

TEST_F(ClientBindTest, UpdateScreenHelpers) {
    // A fixed size makes the result of ScreenSize predictable. It is global state, so it is reset
    // once w and h have been checked.
    engine::Graphics::SetScreenSize(800, 600);
    engine::GameObject* ui = engine::GameObject::Create("UIRoot");
    ui->AddComponent<wc::UIRoot>();
    // The two zeros only fill the reference places; the values written there come back to Lua as
    // results, here w and h. The position call with nil follows the valid one and must neither
    // raise an error nor move the bg object.
    ASSERT_EQ(Run(R"(
        w, h = UpdateRes.ScreenSize(0, 0)
        isRoot = UpdateRes.root == MirelEngine.GameObject.Find("UIRoot")
        local t = MirelEngine.GameObject.New("bg").transform
        UpdateRes.SetTransformLocalPos(t, 1, 2, 3)
        UpdateRes.SetTransformLocalScale(t, 2, 2, 1)
        UpdateRes.SetTransformLocalPos(nil, 1, 2, 3)
        UpdateRes.PlayBGMusic("bgm", true, 0.8)
    )"),
              "");
    EXPECT_EQ(Eval("w") + "x" + Eval("h"), "800x600");
    engine::Graphics::Reset();
    EXPECT_EQ(Eval("isRoot"), "true");
    // The script's local t is gone by now, so the host finds the object by its name.
    engine::Transform* t = engine::GameObject::Find("bg")->transform();
    EXPECT_FLOAT_EQ(t->localPosition().z, 3);
    EXPECT_FLOAT_EQ(t->localScale().x, 2);
    // No bundle: the music call is refused with the update screen's line.
    EXPECT_TRUE(log_->Has("Bundle released !"));
    EXPECT_TRUE(Errors().empty());

    // The prompt's places are references: both must be passed.
    ClearLines();
    ASSERT_EQ(Run("none = UpdateRes.ScreenSize()"), "");
    // The single bad call is reported twice, the second time with a colon and a line break added,
    // so both strings are expected.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"no overload for method takes '0' arguments",
                                                  "no overload for method takes '0' arguments:\n"}));
    EXPECT_EQ(Eval("none"), "nil");
}

TEST_F(ClientBindTest, PngTexturesFromThePackagedFiles) {
    // The test makes its own small picture and encodes it, so no binary file has to be kept beside
    // the scripts.
    engine::Texture2D source(3, 2);
    std::vector<std::uint8_t> png = source.EncodeToPNG();
    // The string is built from a range because PNG data contains zero bytes, which would cut a C
    // string short.
    Packaged("platform/loading_bg.png", std::string(png.begin(), png.end()));
    // Exists but cannot be decoded, while absent.png is never written: two different causes that
    // must end in the same kind of failure. tostring in the script also raises an error if a call
    // returns no value at all, so "nil" here means that a nil was really returned.
    Packaged("platform/broken.png", "not a png");
    // The texture itself reaches the scripts once the engine's texture types
    // are registered; the loads and their failures are the host's today.
    ASSERT_EQ(Run(R"(
        SyncResLoader.LoadTextureFromPng("platform/loading_bg.png")
        UpdateRes.LoadTextureFromPng("platform/loading_bg.png")
        missing = tostring(SyncResLoader.LoadTextureFromPng("platform/absent.png"))
        broken = tostring(UpdateRes.LoadTextureFromPng("platform/broken.png"))
        builtIn = tostring(SyncResLoader.LoadTextureFromRes("Textures/bg"))
        loader = type(SyncResLoader.New())
    )"),
              "");
    EXPECT_EQ(Eval("missing"), "nil");
    EXPECT_EQ(Eval("broken"), "nil");
    EXPECT_EQ(Eval("builtIn"), "nil");
    EXPECT_EQ(Eval("loader"), "userdata");
    // Success is seen through the absence of the failure line. The logged path has a leading slash
    // that the scripts do not pass, so the searched text must include it.
    EXPECT_FALSE(log_->Has("filePath = /platform/loading_bg.png"));
    EXPECT_TRUE(log_->Has("SyncResLoader: LoadTextureFromPng Failed. filePath = /platform/absent.png"));
    // This load went through UpdateRes, yet the failure carries the SyncResLoader prefix: both
    // entry points report alike.
    EXPECT_TRUE(log_->Has("SyncResLoader: LoadTextureFromPng Failed. filePath = /platform/broken.png"));
}

class LoadPanelBindTest : public ClientBindTest {
protected:
    void SetUp() override {
        // Must come first: Packaged writes below root_, which the base SetUp creates.
        ClientBindTest::SetUp();
        Packaged("platform/PlatformLoadingView.lua", R"(
            platform_update_setting = { platform_time_step = "0.05", platform_slider_step = "0.01" }
            default_language = "en"
            closed, prompts = 0, {}
            function OpenPlatformLoadingView() end
            function ClosePlatformLoadingView() closed = closed + 1 end
            function ShowConfirmUpdateButton(isShow, size) prompts[#prompts + 1] = tostring(isShow) .. " " .. size end
        )");
    }
};

TEST_F(LoadPanelBindTest, InstanceIsTheOnePanelAndDestroyClosesTheViewOnce) {
    ASSERT_EQ(Run("first = UILoadPanel.Instance"), "");
    wc::UILoadPanel* panel = wc::UILoadPanel::Instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Eval("first == UILoadPanel.Instance"), "true");
    EXPECT_EQ(Eval("first.gameObject.name"), "UILoadPanel");
    // The view has to be open before Destroy, since the test counts how often the close function
    // runs.
    panel->OpenView();
    ASSERT_EQ(Run("UILoadPanel.Instance:Destroy() UILoadPanel.Instance:Destroy()"), "");
    // Two Destroy calls but one closing: the second must find the view already closed.
    EXPECT_EQ(Eval("closed"), "1");
    EXPECT_EQ(wc::UILoadPanel::windowStat, wc::UILoadPanel::WindowStat::Close);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LoadPanelBindTest, PromptAnswerReachesThePendingCallbackOnce) {
    wc::UILoadPanel* panel = wc::UILoadPanel::Instance();
    ASSERT_NE(panel, nullptr);
    std::vector<bool> answers;
    // The callback holds a reference to answers, which therefore has to outlive any prompt still
    // waiting.
    auto prompt = [&] { panel->ShowConfirmUpdateButton(true, 4096, [&](bool b) { answers.push_back(b); }); };

    struct Case {
        const char* answer;
        // Whether a prompt is raised before the answer; without one the answer must find nothing
        // waiting.
        bool prompted;
        const char* returned;
        std::vector<bool> delivered;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"UILoadPanel.AnswerConfirmUpdate(true)", true, "true", {true}, {}},
        {"UILoadPanel.AnswerConfirmUpdate(false)", true, "true", {false}, {}},
        // Nothing waiting: refused, false.
        {"UILoadPanel.AnswerConfirmUpdate(true)", false, "false", {}, {}},
        // Not a boolean: logged and taken as false (cancel), never as a download.
        {"UILoadPanel.AnswerConfirmUpdate('yes')", true, "true", {false}, {"boolean expected, got string"}},
        // No answer at all: logged, nothing returned, the prompt still waits.
        {"UILoadPanel.AnswerConfirmUpdate()", true, "nil", {},
         {"no overload for method takes '0' arguments", "no overload for method takes '0' arguments:\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Makes the rows independent of each other: a prompt left waiting by one row must not be
        // answered by the next.
        wc::UpdateRes::confirmCallback = nullptr;
        answers.clear();
        if (c.prompted) prompt();
        // Cleared after the prompt is raised, so the errors compared below come from the answer
        // alone.
        ClearLines();
        ASSERT_EQ(Run(std::string("r = ") + c.answer), "");
        EXPECT_EQ(Eval("r"), c.returned);
        EXPECT_EQ(answers, c.delivered);
        EXPECT_EQ(Errors(), c.logged);
        // A second answer never reaches the same prompt.
        if (!c.delivered.empty()) {
            EXPECT_EQ(Eval("UILoadPanel.AnswerConfirmUpdate(true)"), "false");
            EXPECT_EQ(answers.size(), 1u);
        }
    }
    // The first row's prompt, as the view's script recorded it: the flag as text, a space, then
    // the size. It shows that the host's call went through to the script function.
    EXPECT_EQ(Eval("prompts[1]"), "true 4096");
}

}  // namespace
}  // namespace bindtest
