// Scroll views driven step by step (drag, momentum, half speed past the
// edge, spring-back, content that fits), the drag relay, grids and their
// layouts and sorting, centring on a child after a fling, and the springs.
#include <gtest/gtest.h>

#include "tests/ui/toolkit/TouchFixture.h"
#include "tests/ui/toolkit/TweenFixture.h"
#include "ui/toolkit/SpringPanel.h"
#include "ui/toolkit/UICenterOnChild.h"
#include "ui/toolkit/UIDragScrollView.h"
#include "ui/toolkit/UIGrid.h"
#include "ui/toolkit/UIScrollView.h"

namespace uitest {
namespace {

using engine::Vector3;
using wc::UICamera;
using wc::UIScrollView;

// A 300 x 200 clip region at the origin, seen by a camera that maps screen
// (720, 360) to the world origin, one pixel per unit.
class ScrollTest : public TweenTest {
protected:
    // Builds a scroll view that can be driven without real input. The statics are reset before the
    // camera is made, and the current camera, touch and touch id are filled in last, as Press and
    // Drag are called directly here and no event pass sets them. Zero softness keeps the clip
    // region at its full 300 x 200, and without the smooth start the first drag step counts in
    // full, so the expected positions are plain sums.
    void SetUp() override {
        TweenTest::SetUp();
        UICamera::ResetStatics();
        cam = TouchTest::NewCamera("Cam", 0);
        view = NewPanel("View");
        view->set_clipping(wc::UIDrawCall::Clipping::SoftClip);
        view->set_baseClipRegion({0, 0, 300, 200});
        view->set_clipSoftness({0, 0});
        sv = view->gameObject()->AddComponent<UIScrollView>();
        sv->smoothDragStart = false;
        UICamera::currentCamera = cam->cachedCamera();
        UICamera::currentTouch = &touch;
        UICamera::currentTouchID = 0;
    }
    // UICamera holds the address of the fixture's touch, so it has to let go of it before the
    // fixture is destroyed.
    void TearDown() override {
        UICamera::ResetStatics();
        TweenTest::TearDown();
    }
    // Content of one quad spanning x from `left` to `left + width`.
    QuadWidget* Content(float left, int width) {
        // The position is that of the quad's centre, hence the half width: 900 wide from -150 is
        // placed at x = 300. The view keeps its content bounds, so they must be marked stale after
        // the move.
        QuadWidget* q = NewQuad(view, NewMaterial(), 0, "Content");
        q->set_width(width);
        q->transform()->set_localPosition({left + width * 0.5f, 0, 0});
        sv->InvalidateBounds();
        return q;
    }
    // Starts a new gesture. The world position must match the screen position under the fixture's
    // camera, so (720, 360) gives the origin; the distance travelled restarts at zero.
    void PressAt(float sx, float sy) {
        touch.pos = {sx, sy};
        touch.totalDelta = {};
        UICamera::lastWorldPosition = {sx - 720, sy - 360, 0};
        sv->Press(true);
    }
    // Takes an absolute screen position. The delta is worked out from the old position, so it has
    // to be computed before pos is overwritten.
    void DragTo(float sx, float sy) {
        touch.delta = engine::Vector2{sx, sy} - touch.pos;
        touch.totalDelta = touch.totalDelta + touch.delta;
        touch.pos = {sx, sy};
        sv->Drag();
    }
    // The view scrolls by moving its own panel, so the panel's local x is the scrolled distance,
    // positive to the right.
    float X() const { return sv->transform()->localPosition().x; }

    wc::UICamera* cam = nullptr;
    UIPanel* view = nullptr;
    UIScrollView* sv = nullptr;
    // UICamera::currentTouch points at this member, so changing it here is what the scroll view
    // sees on its next call.
    UICamera::MouseOrTouch touch;
};

TEST_F(ScrollTest, ADragMovesAlongTheAxisAndGathersMomentum) {
    Content(-150, 900);
    PressAt(720, 360);
    // The finger moves 30 right and 40 up, but the view scrolls along x only, so the 40 adds
    // neither position nor momentum.
    DragTo(750, 400);
    EXPECT_NEAR(X(), 30, 1e-3f);
    EXPECT_FLOAT_EQ(sv->transform()->localPosition().y, 0);
    // The momentum grows by a share of the step and not by the whole of it: 30 * 0.2345 = 7.035.
    EXPECT_NEAR(sv->currentMomentum().x, 7.035f, 1e-4f);
    EXPECT_FLOAT_EQ(sv->currentMomentum().y, 0);
    // The clip region stays in place on screen.
    EXPECT_NEAR(view->clipOffset().x, -30, 1e-3f);
}

TEST_F(ScrollTest, BeyondTheEdgeItMovesAtHalfSpeedAndSpringsBack) {
    Content(-150, 900);
    PressAt(720, 360);
    DragTo(750, 360);  // the left edge now shows 30 units of nothing
    // The first step started with the content on the edge and counted in full, giving 30. This one
    // starts past the edge, so its 40 units count as 20 and the view stands at 50.
    DragTo(790, 360);
    EXPECT_NEAR(X(), 50, 1e-3f);
    sv->Press(false);
    // Two seconds are enough for the spring to finish. It must land on exactly 0 and switch itself
    // off, or it would keep pulling at the view.
    for (int i = 0; i < 40; ++i) Frame(0.05);
    EXPECT_EQ(X(), 0);
    EXPECT_FALSE(view->GetComponent<wc::SpringPanel>()->enabled());
}

TEST_F(ScrollTest, MomentumCarriesTheContentAfterTheRelease) {
    // The content reaches 1700 units beyond the right side of the clip region, so no edge is met
    // and the movement after the release comes from momentum alone.
    Content(-150, 2000);
    PressAt(720, 360);
    DragTo(700, 360);
    DragTo(680, 360);
    sv->Press(false);
    const float released = X();
    Frame(0.05);
    EXPECT_LT(X(), released);  // still moving left
    // Three more seconds let the momentum die out; one further frame then must not change the
    // position.
    for (int i = 0; i < 60; ++i) Frame(0.05);
    const float rest = X();
    Frame(0.05);
    EXPECT_FLOAT_EQ(X(), rest);  // it comes to rest
}

TEST_F(ScrollTest, ContentThatFitsIgnoresDragsWhenAsked) {
    // The content spans -50 to 50 inside a clip region of -150 to 150, so it fits.
    Content(-50, 100);
    sv->disableDragIfFits = true;
    PressAt(720, 360);
    DragTo(760, 360);
    EXPECT_EQ(X(), 0);
    sv->disableDragIfFits = false;
    // The same gesture is repeated from a fresh press. The content stays inside the region all the
    // way, so the 40 units are not halved.
    PressAt(720, 360);
    DragTo(760, 360);
    EXPECT_NEAR(X(), 40, 1e-3f);
}

TEST_F(ScrollTest, TheRelayPressesTheViewOncePerPressAndRelease) {
    QuadWidget* item = Content(-150, 900);
    item->gameObject()->AddComponent<wc::UIDragScrollView>();
    // The frame gives the relay its start before it is notified. It also clears the current camera
    // and touch, which is why both are set again.
    Frame();
    UICamera::currentCamera = cam->cachedCamera();  // the frame's event pass reset them
    UICamera::currentTouch = &touch;
    int started = 0, finished = 0;
    sv->onDragStarted = [&] { ++started; };
    sv->onDragFinished = [&] { ++finished; };
    touch.pos = {720, 360};
    UICamera::lastWorldPosition = {0, 0, 0};
    UICamera::Notify(item->gameObject(), "OnPress", true);
    touch.pos = {760, 360};
    // The touch's delta is never filled in here, so the 40 units have to come from its position
    // now and at the press.
    UICamera::Notify(item->gameObject(), "OnDrag");
    UICamera::Notify(item->gameObject(), "OnPress", false);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(X(), 40, 1e-3f);
}

TEST_F(ScrollTest, AFlingCentresTheChildWhereTheContentWouldStop) {
    auto* grid = engine::GameObject::Create("Grid")->AddComponent<wc::UIGrid>();
    grid->transform()->SetParent(view->transform(), false);
    grid->cellWidth = 100;
    for (int i = 0; i < 10; ++i) {
        QuadWidget* q = NewQuad(view, NewMaterial(), 0, "Item" + std::to_string(i));
        q->transform()->SetParent(grid->transform(), false);
    }
    auto* center = grid->gameObject()->AddComponent<wc::UICenterOnChild>();
    // The frames let the grid place its items 100 apart and the centring pick the nearest one,
    // Item0 at x = 0.
    Frame();
    Frame();
    EXPECT_EQ(center->centeredObject()->name(), "Item0");
    // The spring that centres Item0 has to settle first, or its movement would mix with the fling.
    for (int i = 0; i < 20; ++i) Frame(0.05);
    // A fling to the left: at release Item0 is nearest, but the momentum
    // would carry the content about 230 units further.
    sv->set_currentMomentum({-100, 0, 0});
    center->Recenter();
    ASSERT_NE(center->centeredObject(), nullptr);
    // The content would stop about 230 units on, and Item2 at x = 200 is nearer to that than Item3
    // at 300.
    EXPECT_EQ(center->centeredObject()->name(), "Item2");
    // While the momentum runs the choice is renewed; at rest the chosen
    // child sits in the middle of the clip region.
    for (int i = 0; i < 80; ++i) Frame(0.05);
    // The choice may have changed since the fling, so the test takes whichever item is chosen now
    // and only rules out Item0.
    const std::string chosen = center->centeredObject()->name();
    EXPECT_NE(chosen, "Item0");
    auto* item = engine::GameObject::Find("View/Grid/" + chosen)->transform();
    // The item is measured in the view's own space, where the clip region's centre is given as
    // well. Both shift as the view scrolls, so a world position would not compare.
    EXPECT_NEAR(view->transform()->InverseTransformPoint(item->position()).x, view->finalClipRegion().x, 0.11f);
}

TEST_F(ScrollTest, APanelSpringStopsExactlyOnItsTarget) {
    wc::SpringPanel* sp = wc::SpringPanel::Begin(view->gameObject(), {40, 0, 0}, 13);
    int finishes = 0;
    sp->onFinished = [&] { ++finishes; };
    // The loop ends as soon as the spring switches itself off; the limit of 100 frames keeps a
    // spring that never arrives from hanging the test.
    for (int i = 0; i < 100 && sp->enabled(); ++i) Frame(0.02);
    EXPECT_EQ(X(), 40);
    // The clip offset runs against the panel's movement, so the window stays where it is on
    // screen.
    EXPECT_FLOAT_EQ(view->clipOffset().x, -40);
    EXPECT_EQ(finishes, 1);
    // A strength that is not a number springs at the default one.
    EXPECT_EQ(wc::SpringPanel::Begin(view->gameObject(), {}, std::nanf(""))->strength, 10.0f);
}

// ---- grids

class GridTest : public TweenTest {
protected:
    // Children are named "a", "b", "c" and so on in sibling order, which lets a test tell them
    // apart after sorting.
    wc::UIGrid* NewGrid(int children) {
        auto* g = Obj("Grid")->AddComponent<wc::UIGrid>();
        for (int i = 0; i < children; ++i) {
            engine::GameObject* c = Obj(std::string(1, static_cast<char>('a' + i)));
            c->transform()->SetParent(g->transform(), false);
        }
        return g;
    }
    // Reads the children in sibling order, including inactive ones, so an index always means the
    // same child.
    static std::vector<Vector3> Positions(wc::UIGrid* g) {
        std::vector<Vector3> out;
        for (int i = 0; i < g->transform()->childCount(); ++i) out.push_back(g->transform()->GetChild(i)->localPosition());
        return out;
    }
};

TEST_F(GridTest, LayoutsPlaceTheirChildrenInCells) {
    using A = wc::UIGrid::Arrangement;
    using P = wc::UIWidget::Pivot;
    // Cells are 200 wide by default and rows run downwards, so y is negative. With three per line,
    // child 3 starts the second row at (0, -200). A limit of 0 means a single endless line. The
    // centre pivot moves the block by half its span: three columns and two rows span 400 x 200, so
    // every child shifts by (-200, 100) and child 4 goes from (200, -200) to (0, -100).
    struct Case {
        const char* name;
        A arrangement;
        int perLine;
        float cellH;
        P pivot;
        std::vector<Vector3> expected;
    } cases[] = {
        {"horizontal, 3 per line", A::Horizontal, 3, 200, P::TopLeft,
         {{0, 0, 0}, {200, 0, 0}, {400, 0, 0}, {0, -200, 0}, {200, -200, 0}}},
        {"vertical, 50 apart", A::Vertical, 0, 50, P::TopLeft,
         {{0, 0, 0}, {0, -50, 0}, {0, -100, 0}, {0, -150, 0}, {0, -200, 0}}},
        {"vertical, 2 per column", A::Vertical, 2, 200, P::TopLeft,
         {{0, 0, 0}, {0, -200, 0}, {200, 0, 0}, {200, -200, 0}, {400, 0, 0}}},
        {"centre pivot shifts the block", A::Horizontal, 3, 200, P::Center,
         {{-200, 100, 0}, {0, 100, 0}, {200, 100, 0}, {-200, -100, 0}, {0, -100, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wc::UIGrid* g = NewGrid(5);
        g->arrangement = c.arrangement;
        g->maxPerLine = c.perLine;
        g->cellHeight = c.cellH;
        g->pivot = c.pivot;
        g->Reposition();
        std::vector<Vector3> got = Positions(g);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].x, c.expected[i].x) << i;
            EXPECT_FLOAT_EQ(got[i].y, c.expected[i].y) << i;
        }
        // The grid is removed at once, so the next case does not start beside the old one.
        engine::Object::DestroyImmediate(g->gameObject());
    }
}

TEST_F(GridTest, CellSnapAndLeftOutChildrenStillShift) {
    wc::UIGrid* g = NewGrid(3);
    g->arrangement = wc::UIGrid::Arrangement::CellSnap;
    // Each axis snaps to the nearest multiple of 200: 290 / 200 = 1.45 gives 200 and -110 / 200 =
    // -0.55 gives -200. The depth of 7 is kept.
    g->transform()->GetChild(0)->set_localPosition({290, -110, 7});
    // Both values lie halfway between cells: 0.5 goes to 0 and 1.5 goes to 2, so x becomes 0 and y
    // becomes 400.
    g->transform()->GetChild(1)->set_localPosition({100, 300, 0});  // a half: to even
    g->Reposition();
    std::vector<Vector3> got = Positions(g);
    EXPECT_EQ(got[0].x, 200);
    EXPECT_EQ(got[0].y, -200);
    EXPECT_EQ(got[0].z, 7);
    EXPECT_EQ(got[1].x, 0);
    EXPECT_EQ(got[1].y, 400);

    wc::UIGrid* h = NewGrid(3);
    h->hideInactive = true;
    h->pivot = wc::UIWidget::Pivot::Center;
    // Only two children take cells, at 0 and 200, so the centre pivot shifts by -100. The inactive
    // one gets no cell, but the shift still moves it from 1000 to 900.
    h->transform()->GetChild(2)->gameObject()->SetActive(false);
    h->transform()->GetChild(2)->set_localPosition({1000, 0, 0});
    h->Reposition();
    got = Positions(h);
    EXPECT_EQ(got[0].x, -100);
    EXPECT_EQ(got[1].x, 100);
    EXPECT_EQ(got[2].x, 900);  // left out of the layout, shifted with it
}

TEST_F(GridTest, SortingOrdersTheChildList) {
    using S = wc::UIGrid::Sorting;
    wc::UIGrid* g = NewGrid(3);
    auto child = [&](int i) { return g->transform()->GetChild(i); };
    child(0)->gameObject()->set_name("c");
    child(1)->gameObject()->set_name("a");
    child(2)->gameObject()->set_name("b");
    // The positions are chosen so that each sorting must give "abc" while the sibling order is
    // "cab": x rises from a to c, and y falls from a to c because the vertical order starts at the
    // top.
    child(0)->set_localPosition({5, 10, 0});
    child(1)->set_localPosition({-5, 30, 0});
    child(2)->set_localPosition({0, 20, 0});
    auto names = [&] {
        std::string s;
        // GetChildList applies the current sorting by itself, so no Reposition is needed between
        // the cases.
        for (engine::Transform* t : g->GetChildList()) s += t->gameObject()->name();
        return s;
    };
    struct Case {
        S sorting;
        const char* order;
    } cases[] = {{S::None, "cab"}, {S::Alphabetic, "abc"}, {S::Horizontal, "abc"}, {S::Vertical, "abc"}};
    for (const Case& c : cases) {
        g->sorting = c.sorting;
        EXPECT_EQ(names(), c.order) << static_cast<int>(c.sorting);
    }
    g->sorting = S::Custom;
    // The comparison returns a negative, zero or positive number. Comparing b with a reverses the
    // alphabetic order.
    g->onCustomSort = [](engine::Transform* a, engine::Transform* b) {
        return b->gameObject()->name().compare(a->gameObject()->name());
    };
    EXPECT_EQ(names(), "cba");
    g->sorting = S::None;
    g->sorted = true;  // the older flag turns into Alphabetic
    g->Reposition();
    EXPECT_EQ(g->sorting, S::Alphabetic);
}

TEST_F(GridTest, RepositionNowLaysOutOnTheNextFrameAndSwitchesOff) {
    wc::UIGrid* g = NewGrid(2);
    int layouts = 0;
    g->onReposition = [&] { ++layouts; };
    // A new grid lays itself out on its first frame and then disables itself, so it costs nothing
    // until asked again.
    Frame();
    EXPECT_EQ(layouts, 1);
    EXPECT_FALSE(g->enabled());
    g->transform()->GetChild(1)->set_localPosition({7, 7, 0});
    // The request must wake the disabled grid. Two frames follow to show that it is served once
    // and not repeated: the count goes from 1 to 2, and the displaced child returns to its cell at
    // 200.
    g->set_repositionNow(true);
    Frame();
    Frame();
    EXPECT_EQ(layouts, 2);
    EXPECT_EQ(g->transform()->GetChild(1)->localPosition().x, 200);
}

TEST_F(GridTest, APositionSpringArrivesAndSnaps) {
    engine::GameObject* go = Obj();
    wc::SpringPosition* sp = wc::SpringPosition::Begin(go, {100, 0, 0}, 15);
    int finishes = 0;
    sp->onFinished = [&] { ++finishes; };
    // At most four seconds of frames. The exact comparison below holds only because the spring
    // sets the target itself at the end, where a pure approach would stop just short of it.
    for (int i = 0; i < 200 && sp->enabled(); ++i) Frame(0.02);
    EXPECT_EQ(go->transform()->localPosition().x, 100);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(sp->enabled());
}

}  // namespace
}  // namespace uitest
