// Windows opened by panel index: the template and its dependencies load
// through the batch service, the window waits hidden under the UI root
// until its widgets have their atlases, and the scripts hear both steps;
// closing, failures, the template cache, the widget pools and the screen
// fit.
#include "tests/ui/manager/WindowFixture.h"

#include "engine/render/Graphics.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UIHelper.h"

namespace uirestest {
namespace {

using nlohmann::json;
using wc::GameUIManager;

// Both sprites name the same atlas, and the window is stepped frame by frame so that the frame of
// the reveal (alpha reaching 1) and the frame of the display call can be told apart. Checking the
// final state alone could not show that order.
TEST_F(WindowTest, AWindowLoadsHiddenIsRevealedWhenItsSpritesHaveAtlasesAndIsDisplayedALateFrameLater) {
    Serve("/gui/Atlas/Dots.mirel3d", WindowAtlas("Dots"));
    Serve("/gui/UI/Win.mirel3d", WindowBundle("Win", json::array({SpriteNode("a", "Dots"), SpriteNode("b", "Dots")})));
    ui->OpenWindow("Win", 7, 5, {"Dots"}, {});
    std::string heard;
    std::int64_t revealFrame = -1, displayFrame = -1;
    // Ten steps bound the wait. A window that is never displayed leaves displayFrame at -1, so the
    // comparison below fails instead of the loop hanging.
    for (int i = 0; i < 10 && displayFrame < 0; ++i) {
        Step();
        // Calls() returns what was heard since it was last asked, so each step's share is read
        // once and joined with commas. Two steps giving "load 7" and "display 7" build "load
        // 7,display 7"; a repeated call would lengthen the string and fail the check.
        const std::string now = Calls();
        heard += now.empty() ? "" : (heard.empty() ? "" : ",") + now;
        // Only the first frame with alpha 1 is kept. Both frames are sampled after the same Step,
        // so a reveal and a display within one step would give equal numbers and fail the strict
        // comparison.
        if (revealFrame < 0 && Alpha(7) == 1) revealFrame = engine::Time::frameCount();
        if (now.find("display 7") != std::string::npos) displayFrame = engine::Time::frameCount();
    }
    EXPECT_EQ(heard, "load 7,display 7") << "each once, in order";
    engine::GameObject* win = Window(7);
    ASSERT_TRUE(win);
    EXPECT_EQ(win->name(), "Win") << "no (Clone)";
    EXPECT_EQ(win->transform()->parent(), ui->uiRoot->transform());
    EXPECT_EQ(win->layer(), ui->uiRoot->layer());
    EXPECT_GE(revealFrame, 0);
    EXPECT_GT(displayFrame, revealFrame) << "never in the frame of the reveal";
    for (auto* sp : win->GetComponentsInChildren<wc::UISprite>()) EXPECT_TRUE(sp->atlas()) << sp->gameObject()->name();
    EXPECT_EQ(Started("/gui/UI/Win.mirel3d"), 1);
    EXPECT_TRUE(ui->mWaitingOpenGroup.empty());
    EXPECT_TRUE(GameUIManager::mWindowGroupShowList.empty());
}

// No bundle is served for the atlas "Missing", so the sprite never gets one. The scripts hear the
// load step but no display, and the window is registered with alpha 0 until it is closed.
TEST_F(WindowTest, AWindowWhoseAtlasNeverArrivesStaysHiddenAndCanBeClosed) {
    Serve("/gui/UI/Win.mirel3d", WindowBundle("Win", json::array({SpriteNode("a", "Missing")})));
    ui->OpenWindow("Win", 1, 5, {}, {});
    Step(8);
    EXPECT_EQ(Calls(), "load 1");
    ASSERT_TRUE(Window(1));
    EXPECT_EQ(Alpha(1), 0);
    // The Ref is taken before closing because the registry no longer holds the window afterwards.
    // It reads as null once the object is destroyed, which is how the test sees that closing
    // destroys the object and does not merely forget it.
    engine::Ref<engine::GameObject> win(Window(1));
    ui->CloseWindow(1);
    Step();
    EXPECT_FALSE(win);
    EXPECT_TRUE(ui->mUIStaticWindows.empty());
    EXPECT_TRUE(ui->mWaitingOpenGroup.empty());
}

// The first open and close exist to fill WindowTemplate, which outlives the window. The second
// open then needs no load, so the load call and the reveal happen before OpenWindow returns, with
// no Step between. The display call still waits for a later frame.
TEST_F(WindowTest, ACachedTemplateWithoutWidgetsIsReadyAndRevealedInsideOpenWindow) {
    Serve("/gui/UI/Plain.mirel3d", WindowBundle("Plain"));
    ui->OpenWindow("Plain", 2, 60, {}, {});
    Step(4);
    EXPECT_EQ(Calls(), "load 2,display 2");
    ui->CloseWindow(2);
    Step();
    ASSERT_EQ(mgr->WindowTemplate.count("Plain"), 1u);
    ui->OpenWindow("Plain", 2, 60, {}, {});
    EXPECT_EQ(Calls(), "load 2") << "heard before OpenWindow returns";
    EXPECT_EQ(Alpha(2), 1) << "1 + 0 - 0: revealed within the group check";
    EXPECT_EQ(Started("/gui/UI/Plain.mirel3d"), 1) << "served from the cache";
    Step(2);
    EXPECT_EQ(Calls(), "display 2");
}

TEST_F(WindowTest, TwoOpensBeforeArrivalMakeOneWindowWithTheSecondTimeOut) {
    Serve("/gui/UI/Plain.mirel3d", WindowBundle("Plain"));
    // Pausing holds back the arrival, so the second open finds the first still loading. It
    // replaces the time-out, 1 becoming 9, and joins the existing request: the group key stays at
    // 1 and the bundle is started once.
    Pause(true);
    ui->OpenWindow("Plain", 3, 1, {}, {});
    ui->OpenWindow("Plain", 3, 9, {}, {});
    ASSERT_TRUE(ui->LoadingWindow(3));
    EXPECT_EQ(ui->LoadingWindow(3)->TimeOut, 9);
    EXPECT_EQ(ui->WindowGroupKey, 1);
    Pause(false);
    Step(4);
    EXPECT_EQ(Calls(), "load 3,display 3");
    EXPECT_EQ(Started("/gui/UI/Plain.mirel3d"), 1);
    EXPECT_EQ(ui->uiRoot->transform()->Find("Plain") != nullptr, true);
}

TEST_F(WindowTest, AWindowClosedWhileLoadingDropsItsArrivalAndTheNextOpenIsANewRequest) {
    Serve("/gui/UI/Plain.mirel3d", WindowBundle("Plain"));
    wctest::LogCapture log;
    Pause(true);
    ui->OpenWindow("Plain", 4, 60, {}, {});
    // Closing before the arrival removes the loading entry and its group at once, but the load
    // itself still finishes. The late instance is destroyed without a script call, while its
    // template stays cached, which is why the second open is heard without a Step.
    ui->CloseWindow(4);
    Pause(false);
    EXPECT_FALSE(ui->LoadingWindow(4));
    EXPECT_TRUE(GameUIManager::mWindowGroupShowList.empty());
    Step(4);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(log.Has("windowList.Count=0"));
    EXPECT_EQ(ui->uiRoot->transform()->Find("Plain"), nullptr) << "the arrival was destroyed";
    ui->OpenWindow("Plain", 4, 60, {}, {});
    EXPECT_EQ(Calls(), "load 4") << "from the template cache";
}

TEST_F(WindowTest, ASecondOpenOfAnOpenIndexIsLoggedAndClosingDestroysBothObjects) {
    Serve("/gui/UI/Plain.mirel3d", WindowBundle("Plain"));
    wctest::LogCapture log;
    ui->OpenWindow("Plain", 5, 60, {}, {});
    Step(3);
    engine::Ref<engine::GameObject> first(Window(5));
    ui->OpenWindow("Plain", 5, 60, {}, {});
    EXPECT_TRUE(log.Has("Show Panel may error Plain"));
    ASSERT_EQ(ui->mUIStaticWindows.size(), 1u);
    EXPECT_EQ(Window(5), first.get()) << "the registry keeps the first request";
    auto roots = ui->uiRoot->GetComponentsInChildren<wc::GameUIPanelBase>();
    ASSERT_EQ(roots.size(), 2u);
    // The registry knows only the first object, so the second is found through the panel
    // components under the UI root. The order of that search is not relied on: whichever of the
    // two is not the first is taken.
    engine::Ref<engine::GameObject> second(roots[0]->gameObject() == first.get() ? roots[1]->gameObject()
                                                                                 : roots[0]->gameObject());
    ui->CloseWindow(5);
    Step();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second) << "no window object is left unowned in the scene";
    EXPECT_TRUE(ui->uiRoot->GetComponentsInChildren<wc::GameUIPanelBase>().empty());
}

TEST_F(WindowTest, WithoutSynchronizedOpeningAWindowShowsAtOnceWhileItsSpritesLoad) {
    wc::UIHelper::openWindowSyn = false;
    Serve("/gui/UI/Win.mirel3d", WindowBundle("Win", json::array({SpriteNode("a", "Missing")})));
    ui->OpenWindow("Win", 6, 5, {}, {});
    Step(4);
    EXPECT_EQ(Alpha(6), 1);
    EXPECT_EQ(Calls(), "load 6,display 6");
    // The switch is a static shared with other tests, so it goes back to true here. The checks
    // above are EXPECTs, which do not leave the test early and so cannot skip this line.
    wc::UIHelper::openWindowSyn = true;
}

TEST_F(WindowTest, BadRequestsAndDamagedTemplatesOpenNothing) {
    wctest::LogCapture log;
    // A marker is put in the shared atlas list before the bad call. An empty layout name must be
    // refused before the request's own list, {"Other"}, replaces it.
    mgr->loadPanelRefAtlas = {"Kept"};
    ui->OpenWindow("", 1, 5, {"Other"}, {});
    EXPECT_TRUE(log.Has("[key path err!]layout is empty!"));
    EXPECT_EQ(mgr->loadPanelRefAtlas, std::vector<std::string>{"Kept"}) << "the lists are not handed over";
    // A damaged download and a bundle without its object: the window is
    // dropped with its group.
    std::vector<std::uint8_t> broken = WindowBundle("Broken");
    // Half the bytes make a bundle that arrives but cannot be read, which is a different failure
    // from an address that serves nothing.
    broken.resize(broken.size() / 2);
    Serve("/gui/UI/Broken.mirel3d", broken);
    // The bundle itself is sound, but its object is named "NotEmpty" while the window asks for
    // "Empty". The load succeeds and the failure comes at instantiation, hence the log line
    // checked below.
    Serve("/gui/UI/Empty.mirel3d", WindowBundle("NotEmpty"));
    ui->OpenWindow("Broken", 2, 5, {}, {});
    ui->OpenWindow("Empty", 3, 5, {}, {});
    // NaN compares false with any number, so no ordinary deadline comparison can end this request.
    // It has to be dropped because its load fails.
    ui->OpenWindow("Unserved", 4, std::nanf(""), {}, {});
    Step(4);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(ui->mLoadingWindow.empty());
    EXPECT_TRUE(ui->mUIStaticWindows.empty());
    EXPECT_TRUE(GameUIManager::mWindowGroupShowList.empty());
    EXPECT_TRUE(log.Has("cant Instantiate window! window name:Empty"));
    EXPECT_FALSE(ui->IsBigSizePanel(2, 1, 1));
}

TEST_F(WindowTest, IsBigSizePanelLooksAtTheSpritesOfTheWindowPanel) {
    Serve("/gui/Atlas/Dots.mirel3d", WindowAtlas("Dots"));
    Serve("/gui/UI/Win.mirel3d", WindowBundle("Win", json::array({SpriteNode("big", "Dots", 600, 300)})));
    ui->OpenWindow("Win", 8, 5, {"Dots"}, {});
    Step(5);
    // Both limits are inclusive and both must be met by the 600 x 300 sprite: 600 x 300 passes,
    // while 601 fails on width alone and 301 on height alone. An index with no window gives false.
    struct Case {
        int w, h;
        bool big;
    } cases[] = {{600, 300, true}, {601, 300, false}, {600, 301, false}, {10, 10, true}};
    for (const Case& c : cases) EXPECT_EQ(ui->IsBigSizePanel(8, c.w, c.h), c.big) << c.w << "x" << c.h;
    EXPECT_FALSE(ui->IsBigSizePanel(9, 1, 1));
}

// Both windows open with a time-out of 0, yet both templates are still cached after four steps;
// they go only by a release pass or a reload. One forced pass takes the count from 2 to 1, and
// Reload clears the rest without touching the open windows.
TEST_F(WindowTest, TemplatesExpireOnePerReleasePassAndAReloadDestroysThemAll) {
    Serve("/gui/UI/A.mirel3d", WindowBundle("A"));
    Serve("/gui/UI/B.mirel3d", WindowBundle("B"));
    ui->OpenWindow("A", 1, 0, {}, {});
    ui->OpenWindow("B", 2, 0, {}, {});
    Step(4);
    ASSERT_EQ(mgr->WindowTemplate.size(), 2u);
    engine::Ref<engine::GameObject> a(mgr->WindowTemplate["A"].windowObj.get());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->transform()->parent(), ui->uiTemplate.get()) << "kept under Layout Template";
    EXPECT_FALSE(a->activeInHierarchy()) << "dormant";
    mgr->TryUnloadUIResouce(true);
    EXPECT_EQ(mgr->WindowTemplate.size(), 1u) << "one per pass";
    mgr->Reload();
    EXPECT_TRUE(mgr->WindowTemplate.empty());
    EXPECT_EQ(ui->uiTemplate->childCount(), 0) << "destroyed, not only forgotten";
    EXPECT_TRUE(Window(1)) << "instances handed out stay";
}

TEST_F(WindowTest, LoadPrefabHandsAnInstanceAndDisposesItsCallbackAlsoWhenTheBatchFails) {
    Serve("/gui/UI/Card.mirel3d", WindowBundle("Card"));
    auto& lua = wc::LuaScriptMgr::GetInstance();
    lua.DoString("got = {}");
    // Builds a fresh Lua function for each request, or null if the script gives none. Separate
    // functions let the disposal of each callback be checked on its own, and the global table got
    // counts the calls that were made.
    auto fn = [&] {
        auto r = lua.DoString("return function(o) got[#got + 1] = o and 'card' or 'nil' end");
        const wc::LuaFunctionPtr* f = r && !r->empty() ? (*r)[0].Get<wc::LuaFunctionPtr>() : nullptr;
        return f ? *f : nullptr;
    };
    auto ok = fn(), missing = fn();
    ASSERT_TRUE(ok);
    mgr->LoadPrefab("Card", ok, {});
    mgr->LoadPrefab("Unserved", missing, std::vector<std::string>{});
    Step(4);
    auto r = lua.DoString("return #got");
    EXPECT_EQ((*r)[0].Number(), 1) << "only the served layout calls back";
    EXPECT_FALSE(ok->IsAlive());
    EXPECT_FALSE(missing->IsAlive()) << "disposed uncalled";
    engine::GameObject* card = engine::GameObject::Find("Card");
    ASSERT_TRUE(card);
    EXPECT_TRUE(mgr->WindowTemplate.empty()) << "no template cache for LoadPrefab";
}

// A sprite pushed twice is queued once, so 80 pushes leave 40 entries, but a label keeps both
// pushes. The label is held at alpha 0 while it waits and returns to 1 when the group is served.
TEST_F(WindowTest, WidgetsQueuedInAFrameAreServedTogetherOnceALabelTwice) {
    Serve("/gui/Atlas/Dots.mirel3d", WindowAtlas("Dots"));
    engine::GameObject* parent = engine::GameObject::Create("parent");
    parent->AddComponent<wc::UIPanel>();
    std::vector<engine::Ref<wc::UISprite>> sprites;
    for (int i = 0; i < 40; ++i) {
        wc::UISprite* sp = wc::UISprite::Create(parent);
        sp->set_AtlasName("Dots");
        sprites.emplace_back(sp);
        mgr->PushSpriteIntoResInitList(sp);
        mgr->PushSpriteIntoResInitList(sp);
    }
    wc::UILabel* label = wc::UILabel::Create(parent);
    mgr->PushLabelIntoResInitList(label);
    mgr->PushLabelIntoResInitList(label);
    EXPECT_EQ(mgr->mCreateSpriteList.size(), 40u) << "already queued";
    EXPECT_EQ(mgr->mCreateLabelList.size(), 2u);
    EXPECT_EQ(label->alpha(), 0);
    mgr->ProcessResRequest();
    EXPECT_EQ(mgr->mContentKey, 1) << "one request group";
    Step(4);
    EXPECT_EQ(Started("/gui/Atlas/Dots.mirel3d"), 1) << "one load for the 40";
    for (auto& sp : sprites) EXPECT_TRUE(sp->atlas());
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_TRUE(mgr->mContentSpriteList.empty());
    EXPECT_TRUE(mgr->mContentLabelList.empty());
}

// A queued texture that the runtime icon atlas will serve has no icon
// bundle to load ahead: looking for one under "/gui/Icon" would fail and log
// an error for a valid icon.
TEST_F(WindowTest, QueuedTexturesLoadIconBundlesAheadButNotRuntimeAtlasOnes) {
    wc::UIHelper::OpenDynamicIcon = true;
    wc::UIResourceHooks::Get().openDynamicIcon = [] { return true; };
    // Both addresses hold a bundle, so only the rule decides what loads.
    Serve("/gui/Icon/Items.mirel3d", WindowBundle("Items"));
    Serve("/gui/Icon/Dynamic/Runes.mirel3d", WindowBundle("Runes"));
    engine::GameObject* parent = engine::GameObject::Create("parent");
    parent->AddComponent<wc::UIPanel>();
    wc::UITexture* icon = wc::UITexture::Create("sword", parent, "Items");
    wc::UITexture* rune = wc::UITexture::Create("fire", parent, "Dynamic/Runes");
    ASSERT_TRUE(rune->isDynamic());
    mgr->PushTextureIntoResInitList(icon);
    mgr->PushTextureIntoResInitList(rune);
    mgr->ProcessResRequest();
    Step(2);
    EXPECT_EQ(Started("/gui/Icon/Items.mirel3d"), 1);
    EXPECT_EQ(Started("/gui/Icon/Dynamic/Runes.mirel3d"), 0);
    wc::UIHelper::OpenDynamicIcon = false;
}

TEST_F(WindowTest, PoolsRefillFromFrame75ThreeAtATime) {
    GameUIManager::UIPoolSize = 6;
    // The pool is checked after each step up to and including frame 74, so a refill that began
    // early would be caught at the frame where it happened.
    while (engine::Time::frameCount() < 74) {
        Step();
        EXPECT_TRUE(ui->mSpritePool.empty()) << engine::Time::frameCount();
    }
    Step();
    EXPECT_EQ(engine::Time::frameCount(), 75);
    EXPECT_EQ(ui->mSpritePool.size(), 3u);
    EXPECT_EQ(ui->mUIButtonPool.size(), 3u);
    // Three widgets arrived at frame 75 and the pool size is 6, so one more batch of three fills
    // it. The extra steps show that refilling stops at the limit and mRefilling drops.
    Step(3);
    EXPECT_EQ(ui->mSpritePool.size(), 6u);
    EXPECT_EQ(ui->mLabelPool.size(), 6u);
    EXPECT_FALSE(ui->mRefilling);
    wc::UISprite* sp = wc::ResCommon::instance().getSpriteFromPool();
    ASSERT_TRUE(sp);
    EXPECT_TRUE(sp->gameObject()->activeSelf());
    EXPECT_EQ(ui->mSpritePool.size(), 5u);
    EXPECT_EQ(sp->gameObject()->name(), "sprite");
}

TEST_F(WindowTest, TheScreenFitFollowsTheScreenRatioAgainstTheDesignRatio) {
    // The design ratio is 1440 / 720 = 2. In landscape mode 2400 / 1080 is about 2.22, which is
    // above 2 and fits the height; 1024 / 768 is about 1.33 and fits the width. With isHorizontal
    // false the same 2400 x 1080 counts as 0.45 and fits the width.
    struct Case {
        int w, h;
        bool horizontal, fitHeight;
    } cases[] = {
        {2400, 1080, true, true},   // wider than 2:1
        {1440, 720, true, false},   // equal: fit width
        {1024, 768, true, false},   // narrower
        {1080, 2400, true, true},   // a portrait screen in landscape mode: long / short
        {2400, 1080, false, false}, // short / long
    };
    for (const Case& c : cases) {
        engine::Graphics::SetScreenSize(c.w, c.h);
        wc::UIResourceHooks::Get().isHorizontal = [h = c.horizontal] { return h; };
        ui->AdptScreen();
        wc::UIRoot* root = ui->uiRootComponent.get();
        EXPECT_EQ(root->fitHeight, c.fitHeight) << c.w << "x" << c.h;
        EXPECT_EQ(root->fitWidth, !c.fitHeight) << c.w << "x" << c.h;
        EXPECT_EQ(root->manualWidth, 1440);
        EXPECT_EQ(root->scalingStyle, wc::UIRoot::Scaling::Constrained);
    }
}

TEST_F(WindowTest, TheManagerBuildsTheUIRootItsCameraAndHolders) {
    ASSERT_TRUE(ui->uiRoot);
    EXPECT_EQ(ui->uiRoot->name(), "UI Root");
    ASSERT_TRUE(ui->camera);
    EXPECT_EQ(ui->camera->depth, 100);
    EXPECT_EQ(ui->camera->clearFlags, engine::CameraClearFlags::Depth);
    EXPECT_EQ(ui->uiCamera->tag(), "GuiCamera");
    ASSERT_TRUE(ui->uiPoolRoot);
    EXPECT_FALSE(ui->uiPoolRoot->activeSelf());
    EXPECT_EQ(ui->uiPoolRoot->transform()->parent(), ui->uiRoot->transform());
    EXPECT_EQ(ui->rate, 2);
    EXPECT_TRUE(wc::ResCommon::instance().checkWindowOpen);
    EXPECT_TRUE(wc::UIPanel::processResRequest);
}

}  // namespace
}  // namespace uirestest

namespace uirestest {
namespace {

TEST_F(WindowTest, TheHookTableDefaultsStandAloneAndTheClientsValuesReachTheManager) {
    // The defaults are used directly, without a manager. The two update hooks have no result to
    // check; calling them shows that they can be run when no client has set them.
    const wc::UIResourceHooks d = wc::UIResourceHooks::Defaults();
    int kept = 7;
    d.readConfigNumber("GameView.width", kept);
    EXPECT_EQ(kept, 7) << "no configuration: the value stays";
    EXPECT_TRUE(d.isHorizontal());
    EXPECT_EQ(d.mainUICameraDepth(), 100);
    EXPECT_EQ(d.terrainLayer(), -1);
    EXPECT_FALSE(d.isBlock(3, 2));
    d.updateAllScrollView();
    d.updateHudTexts();
    // The client's values: a design of 1280 x 720 and a camera depth of 50;
    // the optional extension steps run in the manager's frame.
    int scrolls = 0, huds = 0;
    wc::UIResourceHooks& h = wc::UIResourceHooks::Get();
    // The hook answers the width key alone and leaves other values as they came in, so the height
    // stays 720 and the rate becomes 1280 / 720, about 1.78.
    h.readConfigNumber = [](const std::string& key, int& v) {
        if (key == "GameView.width") v = 1280;
    };
    h.mainUICameraDepth = [] { return 50.0f; };
    h.updateAllScrollView = [&] { ++scrolls; };
    h.updateHudTexts = [&] { ++huds; };
    // The manager takes the width and camera depth when it is created, so the existing one has to
    // go first. DestroyImmediate clears the instance without waiting for a frame, and ui must then
    // be pointed at the new manager.
    engine::Object::DestroyImmediate(ui->gameObject());
    ASSERT_EQ(GameUIManager::instance(), nullptr);
    GameUIManager::CreateInstance();
    ui = GameUIManager::instance();
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->mWidth, 1280);
    EXPECT_EQ(ui->mHeight, 720);
    EXPECT_FLOAT_EQ(ui->rate, 1280.0f / 720.0f);
    EXPECT_EQ(ui->camera->depth, 50);
    // The two frame steps are called by hand, once each, so a count of 1 means that each hook runs
    // once per frame.
    ui->OnUpdate();
    ui->OnLateUpdate();
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(huds, 1);
}

}  // namespace
}  // namespace uirestest
