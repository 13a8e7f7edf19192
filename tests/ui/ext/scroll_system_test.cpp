// The recycling list view: its cells and their fills over frames, the
// per-frame budgets and page mode, programmatic moves, drags with inertia
// and docking, the callbacks, and the render cache around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/recording/RecordingDevice.h"
#include "tests/ui/ext/ScrollSystemFixture.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIScrollView.h"

namespace {

using uitest::ScrollSystemTest;
using View = wc::UIScrollViewSystem;

TEST_F(ScrollSystemTest, FillsTheWindowOneCellPerFrameThenRests) {
    View* v = NewView(100);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(Fills().empty());
    Step();  // the first frame changes nothing
    EXPECT_TRUE(Fills().empty());
    EXPECT_EQ(v->CellCount(), 0);
    for (int i = 0; i <= 5; ++i) {
        Step();
        EXPECT_EQ(Fills(), std::vector<int>{i}) << "frame " << i;
    }
    Step(0.1);
    EXPECT_FALSE(v->dirty);
    Frames(40);
    EXPECT_TRUE(Fills().empty());
    EXPECT_EQ(Shown(*v), Range(0, 5));
    EXPECT_EQ(v->GetFirstCellIndex(), 0);

    // Past the first 30 frames: page mode fills two pages either side.
    v->MoveTo(60, true);
    std::vector<int> got;
    for (int i = 0; i < 40; ++i) {
        Step();
        std::vector<int> f = Fills();
        EXPECT_LE(f.size(), 1u);
        got.insert(got.end(), f.begin(), f.end());
    }
    EXPECT_EQ(got, Range(48, 77));
    EXPECT_EQ(v->GetFirstCellIndex(), 60);
    EXPECT_EQ(Shown(*v), Range(48, 77));  // cells 0 to 5 went back to the pool
    // Cell objects are named by their index, and each stands on its cell.
    const View::Cell& c = v->mCellList[60];
    ASSERT_NE(c.node, nullptr);
    EXPECT_EQ(c.node->obj->name(), "60");
    EXPECT_FLOAT_EQ(c.node->trans->localPosition().y, c.position.y);
    EXPECT_EQ(c.node->widget->height(), 50);
}

TEST_F(ScrollSystemTest, CountsGrowAndShrinkAndBadCountsAreIgnored) {
    View* v = NewView(0);
    v->SetCellInvisibleCallBack(state.GetFunction("hide"));
    Frames(3);
    EXPECT_FALSE(v->dirty);
    EXPECT_TRUE(Fills().empty());
    v->set_CellCount(4);
    Frames(6);
    EXPECT_EQ(Fills(), Range(0, 3));
    EXPECT_EQ(v->CellCount(), 4);

    // Shrinking gives back the removed cells' objects, last first.
    const std::size_t pooled = v->mFreeCellItemList.size();
    v->ResetCellNum(1);
    EXPECT_EQ(Take("hides"), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(v->mFreeCellItemList.size(), pooled + 3);
    EXPECT_EQ(Shown(*v), std::vector<int>{0});
    for (const char* bad : {"-1", "-100"}) {
        v->ResetCellNum(std::stoi(bad));
        EXPECT_EQ(v->CellCount(), 1) << bad;
    }
    // Out-of-range refills and sizes change nothing.
    for (int index : {-1, 1, 50}) {
        v->UpdateCellIndex(index);
        v->SetCellHeight(index, 80);
    }
    Frames(2);
    EXPECT_TRUE(Fills().empty());
    v->SetCellHeight(0, 80);
    Frames(2);
    EXPECT_EQ(Fills(), std::vector<int>{0});
    EXPECT_EQ(v->mCellList[0].node->widget->height(), 80);
    v->PreloadFreeNodes(-1);  // logged and ignored
}

TEST_F(ScrollSystemTest, QueuedHidesOfCellsThatLostTheirObjectAreSkipped) {
    View* v = NewView(100);
    v->SetCellInvisibleCallBack(state.GetFunction("hide"));
    Frames(40);
    Fills();
    // A jump queues cells 0 to 5 for hiding over frames of ten; shrinking
    // takes them first, so the queue holds cells that are gone or bare.
    v->releaseCellCountPerFrame = 2;
    v->MoveTo(60, true);
    Step();
    std::vector<int> hidden = Take("hides");
    EXPECT_EQ(hidden, (std::vector<int>{0, 1}));
    // Cells 3 to 5 wait for hiding; 48 was shown meanwhile.
    v->ResetCellNum(3);
    hidden = Take("hides");
    EXPECT_EQ(hidden, (std::vector<int>{48, 5, 4, 3}));
    for (int i : v->readyToHide) EXPECT_LT(i, 3);
    Frames(10);
    for (int i : Take("hides")) EXPECT_LT(i, 3);  // never a second hide of a removed cell
    EXPECT_TRUE(v->readyToHide.empty());
    EXPECT_EQ(Shown(*v), Range(0, 2));
}

TEST_F(ScrollSystemTest, AFlingFillsOneCellPerFrameUnlessVisibleCellsAreForced) {
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced);
        View* v = NewView(100);
        v->forceShowVisibleCell = forced;
        Frames(40);
        Fills();
        v->MoveTo(40);  // 0.2 s, past the opening frames
        bool lagged = false;
        for (int i = 0; i < 6; ++i) {
            Step(0.05);
            EXPECT_LE(Fills().size(), forced ? 30u : 1u);
            const float top = v->mClipTrans->localPosition().y + 150, bottom = top - 300;
            for (const auto& c : v->mCellList) {
                const bool crossing = c.position.y - 25 < top && c.position.y + 25 > bottom;
                if (crossing && !c.node) lagged = true;
            }
        }
        EXPECT_EQ(lagged, !forced);
        engine::Object::DestroyImmediate(v->gameObject());
    }
}

TEST_F(ScrollSystemTest, ComponentSpecIsResolvedOncePerClone) {
    struct Case {
        const char* spec;
        std::vector<const char*> kinds;  // "" for an empty entry
    };
    const Case cases[] = {
        {"icon|UITexture:name|UILabel", {"icon", ""}},
        {"missing|UITexture:icon|UITexture", {"icon"}},
        {"::icon|UITexture::|:icon|UITexture:|x", {"icon", "icon"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        View* v = NewView(3, 1, {100, 300}, {100, 50}, c.spec);
        ASSERT_FALSE(v->mFreeCellItemList.empty());
        const auto& table = v->mFreeCellItemList.back()->table;
        ASSERT_EQ(table.size(), c.kinds.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (*c.kinds[i] == 0) {
                EXPECT_EQ(table[i].get(), nullptr);
            } else {
                ASSERT_NE(table[i].get(), nullptr) << i;
            }
            if (table[i]) {
                EXPECT_EQ(table[i]->gameObject()->name(), c.kinds[i]);
            }
        }
        Frames(3);
        // The fill gets the object, the index, then one argument per entry.
        EXPECT_EQ(static_cast<int>(state["last_n"].Number()), static_cast<int>(table.size()));
        engine::Object::DestroyImmediate(v->gameObject());
    }
}

TEST_F(ScrollSystemTest, MovesEndAtEvenOffsetsAndAtTheEnds) {
    // A horizontal list: 7.4 units in 0.2 s go by even whole numbers to 8.
    View* h = NewView(20, 0, {300, 50}, {50, 50});
    Frames(40);
    const float start = h->mClipTrans->localPosition().x;
    h->ScrollDistance(7.4f);
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        Step(0.05);
        seen.push_back(h->mClipTrans->localPosition().x - start);
    }
    for (float s : seen) EXPECT_EQ(std::fmod(s, 2.0f), 0.0f) << s;
    EXPECT_EQ(seen.back(), 8.0f);
    EXPECT_FALSE(h->mShouldMove);

    // MoveTo on the last cell stops at the far end, which MoveToMax reaches
    // too; cells of different heights shift both.
    View* v = NewView(30);
    v->SetCellHeight(29, 120);
    v->SetCellHeight(3, 10);
    Frames(40);
    v->MoveTo(29, true);
    Step();
    const float far = v->mClipTrans->localPosition().y;
    EXPECT_FLOAT_EQ(Offset(*v), 28 * 50 + 10 + 120 - 300);  // 28 cells of 50 and one of 10 before the last
    v->MoveToMin(true);
    Step();
    EXPECT_FLOAT_EQ(Offset(*v), 0);
    v->MoveToMax(true);
    Step();
    EXPECT_FLOAT_EQ(v->mClipTrans->localPosition().y, far);
    v->MoveTo(-1, true);
    v->MoveTo(30, true);
    EXPECT_FALSE(v->mShouldMove);
}

TEST_F(ScrollSystemTest, OpeningFramesJumpWhileStepsAnimate) {
    View* v = NewView(100);
    Frames(2);
    EXPECT_TRUE(v->JustOpend());
    v->MoveTo(10);
    Step();
    EXPECT_FLOAT_EQ(Offset(*v), 500);
    EXPECT_FALSE(v->mShouldMove);

    // ScrollPrevious at the start does nothing; ScrollNext still takes 0.2 s.
    v->MoveToMin();
    Step();
    v->ScrollPrevious();
    EXPECT_FALSE(v->mShouldMove);
    v->ScrollNext();
    EXPECT_TRUE(v->mShouldMove);
    Step(0.1);
    EXPECT_TRUE(v->mShouldMove);
    EXPECT_GT(Offset(*v), 0);
    EXPECT_LT(Offset(*v), 50);
    Step(0.15);
    EXPECT_FALSE(v->mShouldMove);
    EXPECT_FLOAT_EQ(Offset(*v), 50);
    v->ScrollPrevious();
    Frames(3);
    EXPECT_FLOAT_EQ(Offset(*v), 0);

    // A list no longer than its window never scrolls.
    View* shortList = NewView(6);
    Frames(3);
    shortList->ScrollNext();
    shortList->MoveTo(5, true);
    EXPECT_FALSE(shortList->mShouldMove);
}

TEST_F(ScrollSystemTest, CallbacksFireWithTheirArgumentsAndReplacedOnesAreReleased) {
    View* v = NewView(100);
    v->SetClipMoveCallBack(Note("old"));
    wc::LuaFunctionPtr old = v->mClipMoveCallBack;
    std::weak_ptr<wc::LuaFunction> watch = old;
    old.reset();
    v->SetClipMoveCallBack(Note("clip"));
    EXPECT_TRUE(watch.expired() || !watch.lock()->IsAlive());
    v->SetMoveStopCallBack(Note("stop"));
    v->SetOnScrollCallBack(Note("scroll"));
    v->SetOnReleaseCallBack(state.GetFunction("released"));
    Frames(40);
    EXPECT_NE(Events().find("clip;"), std::string::npos);
    Events();
    v->MoveTo(20);
    Step(0.1);
    EXPECT_EQ(Events(), "scroll;clip;");
    Step(0.15);
    EXPECT_EQ(Events(), "stop;clip;");
    v->ForceToStop(true);
    v->ForceToStop(false);
    EXPECT_EQ(Events(), "stop;");
    // A tap releases with the window's predicted place (negative once a
    // vertical list has scrolled down).
    v->Press(true);
    v->Press(false);
    EXPECT_EQ(Events(), "release(-1000);");
}

TEST_F(ScrollSystemTest, ATapAtTheStartDocksWithAZeroDistanceHalfSecondMove) {
    View* v = NewView(100);
    v->SetMoveStopCallBack(Note("stop"));
    Frames(40);
    v->Press(true);
    v->Press(false);
    EXPECT_TRUE(v->needDock);
    Step(0.1);
    EXPECT_TRUE(v->mShouldMove);
    EXPECT_FLOAT_EQ(v->tweenDuration, 0.5f);
    EXPECT_FLOAT_EQ(v->moveDistance, 0);
    Frames(3);
    EXPECT_EQ(Events(), "");
    Step(0.25);
    EXPECT_EQ(Events(), "stop;");
    EXPECT_FLOAT_EQ(Offset(*v), 0);
}

TEST_F(ScrollSystemTest, ReleaseInertiaDocksToACellEdgeAndSurvivesFramesOfNoTime) {
    View* v = NewView(100);
    Frames(40);
    v->MoveTo(20, true);
    Step();
    struct Case {
        double dt;
        float speed;
        bool moves;
    };
    // Units per second along y: negative runs towards the end of the list.
    const Case cases[] = {{0.1, -400, true}, {0.0, -400, true}, {1e-7, -400, true}, {0.1, 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        v->Press(true);
        v->mMoveSpeed = c.speed;
        clock.Advance(c.dt);
        loop.RunFrame();
        v->mMoveSpeed = c.speed;
        v->Press(false);
        EXPECT_EQ(v->mShouldMove, c.moves);
        EXPECT_TRUE(std::isfinite(v->moveDistance));
        // Docked: the predicted leading edge lands on a cell edge.
        const float lead = v->moveStartPos.y + 150 + v->moveDistance;
        const float fromTop = v->minBounds.y - lead;
        EXPECT_FLOAT_EQ(std::fmod(fromTop, 50.0f), 0.0f) << fromTop;
        Frames(12);
        EXPECT_FALSE(v->mShouldMove);
    }
}

TEST_F(ScrollSystemTest, DragSpeedKeepsItsLastValueOnAFrameOfNoTime) {
    View* v = NewView(100);
    Frames(40);
    v->OnDragStart();
    v->mMoveSpeed = 120;
    auto p = v->mClipTrans->localPosition();
    p.y -= 30;
    v->mClipTrans->set_localPosition(p);
    Step(0.0);
    EXPECT_FLOAT_EQ(v->mMoveSpeed, 120);
    p.y -= 30;
    v->mClipTrans->set_localPosition(p);
    Step(0.1);
    EXPECT_FLOAT_EQ(v->mMoveSpeed, 120 + 1.0f * (-300 - 120));
    v->OnDragEnd();
}

TEST_F(ScrollSystemTest, BadSizesAreRefused) {
    const float nan = std::nanf("");
    EXPECT_EQ(View::Create(panel->gameObject(), {nan, 300}, {100, 50}, 3, 1, tpl, nullptr, "", 360), nullptr);
    EXPECT_EQ(View::Create(panel->gameObject(), {100, 300}, {100, nan}, 3, 1, tpl, nullptr, "", 360), nullptr);
    EXPECT_EQ(View::Create(nullptr, {100, 300}, {100, 50}, 3, 1, tpl, nullptr, "", 360), nullptr);
    // A template without a widget is not taken: no cells can exist.
    View* v = View::Create(panel->gameObject(), {100, 300}, {100, 50}, 3, 1, engine::GameObject::Create("bare"),
                           nullptr, "", 360);
    ASSERT_NE(v, nullptr);
    Frames(3);
    EXPECT_EQ(v->CellCount(), 0);
    EXPECT_EQ(v->templateObj(), nullptr);
}

// ---- the render cache ---------------------------------------------------------------------------

TEST_F(ScrollSystemTest, SetUpBuildsTheCamerasTheWindowAndTheTexture) {
    View* v = NewView(100);
    EXPECT_EQ(v->scrollIndex, 29);
    EXPECT_FLOAT_EQ(v->transform()->localPosition().z, -2900);
    EXPECT_EQ(v->refPanel->clipping(), wc::UIDrawCall::Clipping::None);
    EXPECT_TRUE(v->refPanel->IsScrollView);
    EXPECT_FALSE(v->refPanel->CanStaticBatch);
    // The window sits five design heights beside the UI.
    EXPECT_EQ(v->mClipTrans->localPosition(), (engine::Vector3{-3600, 0, 0}));
    EXPECT_EQ(v->mClipWidget->width(), 100);
    EXPECT_EQ(v->mClipWidget->height(), 300);
    engine::CameraComponent* cam = v->GetCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 300.0f / 720 * 360);
    EXPECT_EQ(cam->cullingMask, 1 << engine::LayerMask::NameToLayer("UI"));
    EXPECT_FLOAT_EQ(cam->depth, -10);
    EXPECT_EQ(cam->transform()->parent(), v->mClipTrans.get());
    EXPECT_EQ(v->touchRaycastCam->cullingMask, 0);
    EXPECT_FALSE(v->touchRaycastCam->gameObject()->activeSelf());
    // The texture is the camera's target and the widget's picture.
    ASSERT_NE(v->mRenderTexture, nullptr);
    EXPECT_EQ(cam->targetTexture, v->mRenderTexture);
    EXPECT_EQ(v->targetTexture->mainTexture(), v->mRenderTexture);
    EXPECT_EQ(v->targetTexture->width(), 100);
    // Touches inside the window's screen rectangle reach the cells.
    const float* r = v->uiCamera->raycastRect;
    EXPECT_FLOAT_EQ(r[0], 670);
    EXPECT_FLOAT_EQ(r[1], 210);
    EXPECT_FLOAT_EQ(r[2], 770);
    EXPECT_FLOAT_EQ(r[3], 510);
}

TEST_F(ScrollSystemTest, TheRenderCameraDrawsTheCellsIntoTheTextureTheScreenShows) {
    auto dev = std::make_unique<engine::RecordingDevice>();
    engine::RecordingDevice* device = dev.get();
    engine::RenderDevice::SetCurrent(std::move(dev));
    loop.SetRenderStep([this] { engine::Graphics::Render(loop.framesRun()); });
    // The event camera sees the depth slots too.
    cam->transform()->set_position({0, 0, -5000});
    cam->GetComponent<engine::CameraComponent>()->farClipPlane = 10000;
    // A template that draws: a texture widget with a picture.
    auto* tpl = engine::GameObject::Create("pic");
    tpl->set_layer(engine::LayerMask::NameToLayer("UI"));
    auto* pic = tpl->AddComponent<wc::UITexture>();
    pic->set_mainTexture(std::make_shared<engine::Texture2D>(4, 4));
    View* v = View::Create(panel->gameObject(), {100, 300}, {100, 50}, 100, 1, tpl, nullptr, "", 360);
    Frames(8);
    v->OnChildrenChanged();
    Step();
    const engine::RecordedFrame& f = device->lastFrame();
    std::string rt;
    int cellVertices = 0;
    for (const auto& d : f.draws) {
        if (d.camera != "renderUICamera") continue;
        rt = d.target;
        // The device keeps draws outside a camera's view: the on-screen
        // picture (its own target) is one of them.
        if (d.mainTexture != d.target) cellVertices += d.vertexCount;
    }
    EXPECT_FALSE(rt.empty());
    EXPECT_EQ(cellVertices, 6 * 4);  // the six cells in the window
    bool shown = false;
    for (const auto& d : f.draws)
        if (d.camera == "UICam" && d.mainTexture == rt) shown = d.shader == "Unlit/CameraRender";
    EXPECT_TRUE(shown);
    engine::RenderDevice::SetCurrent(nullptr);
}

TEST_F(ScrollSystemTest, TextureSizeFollowsTheDesignHeightAndTheScreen) {
    struct Case {
        int designHeight, viewW, viewH;
        int rtW, rtH;
        engine::FilterMode filter;
    };
    const Case cases[] = {
        {720, 640, 300, 640, 300, engine::FilterMode::Point},
        {300, 640, 300, 534, 250, engine::FilterMode::Bilinear},
        {300, 640, 302, 534, 252, engine::FilterMode::Bilinear},
    };
    engine::Graphics::SetScreenSize(1280, 720);
    auto* root = engine::GameObject::Create("root")->AddComponent<wc::UIRoot>();
    root->scalingStyle = wc::UIRoot::Scaling::Constrained;
    root->fitHeight = true;
    root->fitWidth = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.designHeight);
        root->manualHeight = c.designHeight;
        root->manualWidth = c.designHeight * 16 / 9;
        View* v = NewView(10, 1, {static_cast<float>(c.viewW), static_cast<float>(c.viewH)});
        EXPECT_EQ(v->rtWidth, c.rtW);
        EXPECT_EQ(v->rtHeight, c.rtH);
        EXPECT_EQ(v->rtFilter, c.filter);
        EXPECT_EQ(v->mRenderTexture->filterMode, c.filter);
        EXPECT_EQ(v->mRenderTexture->width(), c.rtW);
        engine::Object::DestroyImmediate(v->gameObject());
    }
}

TEST_F(ScrollSystemTest, TheCameraRendersWhileMovingAndOneFrameMore) {
    View* v = NewView(100);
    engine::CameraComponent* cam = v->GetCamera();
    Frames(45);
    EXPECT_FALSE(cam->enabled());
    // Per frame: did the window move or a cell fill, and was the camera on.
    for (int index : {30, 10}) {
        SCOPED_TRACE(index);
        v->MoveTo(index);
        std::vector<bool> changed, on;
        float last = Offset(*v);
        for (int i = 0; i < 60; ++i) {
            Step(0.05);
            changed.push_back(Offset(*v) != last || !Fills().empty());
            last = Offset(*v);
            on.push_back(cam->enabled());
        }
        const int lastChange = static_cast<int>(std::find(changed.rbegin(), changed.rend(), true).base() - changed.begin()) - 1;
        ASSERT_GT(lastChange, 3);
        ASSERT_LT(lastChange, 55);
        for (int i = 0; i <= lastChange + 1; ++i) EXPECT_TRUE(on[i]) << i;
        for (int i = lastChange + 2; i < 60; ++i) EXPECT_FALSE(on[i]) << i;
    }
    // A render request from outside wakes it.
    v->OnChildrenChanged();
    Step();
    EXPECT_TRUE(cam->enabled());
    Frames(2);
    EXPECT_FALSE(cam->enabled());
}

TEST_F(ScrollSystemTest, ContentThatChangesOnItsOwnSwitchesTheCacheOffForGood) {
    View* v = NewView(10);
    Frames(20);
    engine::CameraComponent* cam = v->GetCamera();
    EXPECT_FALSE(cam->enabled());
    auto* inner = engine::GameObject::Create("inner");
    inner->transform()->SetParent(v->transform(), false);
    inner->AddComponent<wc::UIScrollView>();
    Frames(3);  // nothing asked for a render yet
    EXPECT_TRUE(v->rtCacheEnabled);
    v->OnChildrenChanged();
    Frames(5);
    EXPECT_FALSE(v->rtCacheEnabled);
    EXPECT_TRUE(cam->enabled());
}

TEST_F(ScrollSystemTest, DepthSlotsAreHandedOutDownwardsAndShared) {
    std::vector<View*> views;
    for (int i = 0; i < 31; ++i) views.push_back(NewView(1));
    EXPECT_EQ(views[0]->scrollIndex, 29);
    EXPECT_EQ(views[1]->scrollIndex, 28);
    EXPECT_EQ(views[29]->scrollIndex, 0);
    EXPECT_EQ(views[30]->scrollIndex, 29);  // the 31st shares
    engine::Object::DestroyImmediate(views[5]->gameObject());
    EXPECT_EQ(NewView(1)->scrollIndex, 24);
    EXPECT_FLOAT_EQ(views[1]->zDepth, -2800);
}

TEST_F(ScrollSystemTest, AResolutionChangeRebuildsEveryViewOnTheSameFirstCell) {
    View* v = NewView(100);
    Frames(40);
    v->MoveTo(20, true);
    Frames(40);
    auto* oldWindow = v->mClipWidget.get();
    View::ScreenSizeDirty = true;
    engine::Graphics::SetScreenSize(1280, 720);
    Step();
    EXPECT_FALSE(View::ScreenSizeDirty);
    EXPECT_NE(v->mClipWidget.get(), oldWindow);
    EXPECT_EQ(v->GetFirstCellIndex(), 20);
    EXPECT_FLOAT_EQ(v->transform()->localPosition().z, -2900);
    ASSERT_NE(v->mRenderTexture, nullptr);
    EXPECT_EQ(v->GetCamera()->targetTexture, v->mRenderTexture);
    Frames(5);
    EXPECT_EQ(v->mCellList[20].node != nullptr, true);
}

TEST_F(ScrollSystemTest, InjectedTouchesDragTheListAlsoAfterTheViewMoved) {
    View* v = NewView(100);
    Frames(40);
    // The window is on screen at x 670..770, y 210..510.
    auto drag = [&](float x, float y0, float y1) {
        Down(x, y0);
        Step(0.02);
        for (int i = 1; i <= 5; ++i) {
            Move(x, y0 + (y1 - y0) * i / 5);
            Step(0.02);
        }
        Up(x, y1);
        Step(0.02);
    };
    drag(720, 300, 400);
    EXPECT_GT(Offset(*v), 50);
    // Move the whole list: the touch rectangle and mapping follow.
    v->ForceToStop(false);
    v->MoveToMin(true);
    Frames(3);
    panel->transform()->set_localPosition({200, 0, 0});
    Step();
    EXPECT_FLOAT_EQ(v->uiCamera->raycastRect[0], 870);
    drag(720, 300, 400);  // the old place: nothing there now
    EXPECT_NEAR(Offset(*v), 0, 0.01);
    drag(920, 300, 400);
    EXPECT_GT(Offset(*v), 50);
}

TEST_F(ScrollSystemTest, DestroyReturnsTheTextureAFrameLaterWithARootAndTheSlotAtOnce) {
    for (bool withRoot : {false, true}) {
        SCOPED_TRACE(withRoot);
        if (withRoot) engine::GameObject::Create("root")->AddComponent<wc::UIRoot>();
        View* v = NewView(10);
        Frames(3);
        const std::size_t idle = engine::RenderTexture::IdleTemporaryCount();
        engine::Object::DestroyImmediate(v->gameObject());
        EXPECT_EQ(engine::RenderTexture::IdleTemporaryCount(), withRoot ? idle : idle + 1);
        Step();
        EXPECT_EQ(engine::RenderTexture::IdleTemporaryCount(), idle + 1);
        EXPECT_TRUE(View::scrollViewList().empty());
        EXPECT_EQ(View::freeIndex().back(), 29);
    }
}

}  // namespace
