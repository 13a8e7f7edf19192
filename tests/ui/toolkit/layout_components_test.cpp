// Anchors, stretching, tables and wrapped lists: placements and sizes as
// tables of settings against the positions they must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/UIAnchor.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UIStretch.h"
#include "ui/toolkit/UITable.h"
#include "ui/toolkit/UIWrapContent.h"

namespace uitest {
namespace {

using engine::Vector3;
using wc::UIAnchor;
using wc::UIStretch;
using wc::UITable;
using wc::UIWrapContent;

// Shared by the anchor, stretch and table tests and, through WrapTest, by the wrapped list tests;
// it adds only a way to make quads of a known size.
class LayoutTest : public TouchTest {
protected:
    // The parent must be a UIRect. To put a quad under a plain object, the tests create it under a
    // panel first and then move it with SetParent. Each call makes a new material.
    QuadWidget* Quad(wc::UIRect* parent, int w, int h, const std::string& name) {
        QuadWidget* q = NewQuad(parent, NewMaterial(), 0, name);
        q->set_width(w);
        q->set_height(h);
        return q;
    }
};

// ---- anchors --------------------------------------------------------------------

struct AnchorCase {
    UIAnchor::Side side;
    // pixelOffset is in pixels; relativeOffset is a share of the rectangle's width and height, so
    // -0.25 across 1440 moves the anchor 360 to the left.
    engine::Vector2 pixelOffset, relativeOffset;
    Vector3 expected;  // world position under the 1440 x 720 camera (one unit a pixel)
};

// Each expected position is the side's point on a rectangle of -720..720 by -360..360 plus both
// offsets. For Top with a relative offset of -0.5, y is 360 - 0.5 * 720 = 0. With pixel offsets of
// -10.4 and -9.6 the sums are 709.6 and 350.4, which round to 710 and 350.
TEST_F(LayoutTest, AnchorPinsToTheCameraRectangleOnWholePixels) {
    const std::vector<AnchorCase> cases = {
        {UIAnchor::Side::TopRight, {-10, -10}, {}, {710, 350, 5}},
        {UIAnchor::Side::TopRight, {-10.4f, -9.6f}, {}, {710, 350, 5}},  // whole pixels
        {UIAnchor::Side::BottomLeft, {5, 5}, {}, {-715, -355, 5}},
        {UIAnchor::Side::Center, {}, {}, {0, 0, 5}},
        {UIAnchor::Side::Right, {}, {-0.25f, 0}, {360, 0, 5}},
        {UIAnchor::Side::Top, {0, 0}, {0, -0.5f}, {0, 0, 5}},
        {UIAnchor::Side::Left, {}, {}, {-720, 0, 5}},
        {UIAnchor::Side::Bottom, {}, {}, {0, -360, 5}},
    };
    for (const AnchorCase& c : cases) {
        auto* go = engine::GameObject::Create("Pinned");
        // The fractional x and y must be replaced completely, while the z of 5 must survive, so
        // every expected position ends in 5.
        go->transform()->set_position({3.3f, 4.4f, 5});
        // The settings are made after AddComponent but before the first Step, so the one placement
        // already sees them.
        auto* a = go->AddComponent<UIAnchor>();
        a->side = c.side;
        a->pixelOffset = c.pixelOffset;
        a->relativeOffset = c.relativeOffset;
        Step();
        const Vector3 p = go->transform()->position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3) << static_cast<int>(c.side);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3) << static_cast<int>(c.side);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3);
        EXPECT_FALSE(a->enabled()) << "placed once, then off";
        engine::Object::DestroyImmediate(go);
    }
}

// After its one placement the anchor leaves later moves alone. The object is moved away by hand so
// that both standing still and being placed again can be told from the first result.
TEST_F(LayoutTest, AnchorStaysPutUntilTheScreenResizes) {
    auto* go = engine::GameObject::Create("Pinned");
    auto* a = go->AddComponent<UIAnchor>();
    a->side = UIAnchor::Side::TopRight;
    a->pixelOffset = {-10, -10};
    Step();
    go->transform()->set_position({1, 2, 0});
    Frames(3);
    EXPECT_EQ(go->transform()->position(), (Vector3{1, 2, 0}));
    // No Step follows: the resize callback itself has to place the object again, although the
    // anchor is off by now.
    wc::UICamera::onScreenResize();
    EXPECT_NEAR(go->transform()->position().x, 710, 1e-3);
    EXPECT_NEAR(go->transform()->position().y, 350, 1e-3);
}

// A playing animation owns the position, so the anchor waits for it and places the object in the
// first frame after the clip stops.
TEST_F(LayoutTest, AnchorHoldsStillWhileItsObjectAnimates) {
    auto* go = engine::GameObject::Create("Pinned");
    auto clip = std::make_shared<engine::AnimationClip>("Wobble");
    // Long enough that the clip is still playing after the two frames below.
    clip->length = 10;
    auto* anim = go->AddComponent<engine::Animation>();
    anim->AddClip(clip);
    auto* a = go->AddComponent<UIAnchor>();
    a->side = UIAnchor::Side::TopRight;
    // The anchor has to stay on and check every frame, or it would not notice that the animation
    // has stopped.
    a->runOnlyOnce = false;
    Frames(2);
    EXPECT_EQ(go->transform()->position(), (Vector3{0, 0, 0})) << "the clip plays from start";
    anim->Stop();
    Step();
    EXPECT_EQ(go->transform()->position(), (Vector3{720, 360, 0}));
}

// With nothing to measure against, the anchor must not count as done: it stays enabled and leaves
// the position as it was.
TEST_F(LayoutTest, AnchorWithNeitherContainerNorCameraStaysEnabledAndStill) {
    // The fixture's camera has to go before the anchor is added, since an anchor without a
    // container falls back on a camera.
    engine::Object::DestroyImmediate(cam->gameObject());
    auto* go = engine::GameObject::Create("Pinned");
    go->transform()->set_position({7, 8, 0});
    auto* a = go->AddComponent<UIAnchor>();
    a->side = UIAnchor::Side::TopRight;
    Frames(2);
    EXPECT_TRUE(a->enabled());
    EXPECT_EQ(go->transform()->position(), (Vector3{7, 8, 0}));
}

// The box spans x -50..150 and y -30..70 in the panel's space. Its top left corner (-50, 70) plus
// the pixel offset (4, -4) gives (-46, 66).
TEST_F(LayoutTest, AnchorToAWidgetContainerUsesItsBoundsInTheParentSpace) {
    QuadWidget* box = Quad(panel, 200, 100, "Box");
    box->transform()->set_localPosition({50, 20, 0});
    auto* go = engine::GameObject::Create("Pinned");
    go->transform()->SetParent(panel->transform(), false);
    auto* a = go->AddComponent<UIAnchor>();
    a->container = box->gameObject();
    a->side = UIAnchor::Side::TopLeft;
    a->pixelOffset = {4, -4};
    Step();
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{-46, 66, 0}));
}

// The root fits its height of 1440 units to a screen 720 pixels high, so one pixel is two units.
// Half the screen, 720 by 360 pixels, is then 1440 by 720 units, which is the top right corner in
// the panel's space.
TEST_F(LayoutTest, APanelWithoutClippingGivesTheScreenInRootUnits) {
    auto* rootGo = engine::GameObject::Create("UI Root");
    auto* root = rootGo->AddComponent<wc::UIRoot>();
    root->scalingStyle = wc::UIRoot::Scaling::Constrained;
    root->manualWidth = 1440;
    root->manualHeight = 1440;  // twice the screen's height
    root->fitWidth = false;
    root->fitHeight = true;
    panel->transform()->SetParent(rootGo->transform(), false);
    auto* go = engine::GameObject::Create("Pinned");
    go->transform()->SetParent(panel->transform(), false);
    auto* a = go->AddComponent<UIAnchor>();
    a->container = panel->gameObject();
    a->side = UIAnchor::Side::TopRight;
    Step();
    // An assertion, because the expected corner below rests on this height.
    ASSERT_EQ(root->activeHeight(), 1440);
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{1440, 720, 0}));
}

// ---- stretching -----------------------------------------------------------------

struct StretchCase {
    UIStretch::Style style;
    // initialSize counts only for the two ratio-keeping styles in the table. borderPadding is
    // taken off the computed size once, not once per edge.
    engine::Vector2 relativeSize, initialSize, borderPadding;
    int width, height;  // of the stretched widget
};

// The container is 1920 x 1080. A 1024 x 768 picture that fills it takes the full width and 1920 *
// 768 / 1024 = 1440 in height; fitted inside, it takes the full height and is 1440 wide.
// BasedOnHeight measures both sides by the height: 0.5 and 0.1 of 1080 give 540 and 108. The share
// of 9 marks an axis that the style must ignore, where the widget keeps its 10.
TEST_F(LayoutTest, StretchSizesAWidgetToAShareOfItsContainer) {
    QuadWidget* screen = Quad(panel, 1920, 1080, "Screen");
    const std::vector<StretchCase> cases = {
        {UIStretch::Style::FillKeepingRatio, {1, 1}, {1024, 768}, {}, 1920, 1440},
        {UIStretch::Style::FitInternalKeepingRatio, {1, 1}, {1024, 768}, {}, 1440, 1080},
        {UIStretch::Style::Horizontal, {0.5f, 9}, {}, {}, 960, 10},
        {UIStretch::Style::Vertical, {9, 0.25f}, {}, {}, 10, 270},
        {UIStretch::Style::Both, {0.5f, 0.5f}, {}, {10, 10}, 950, 530},
        {UIStretch::Style::BasedOnHeight, {0.5f, 0.1f}, {}, {}, 540, 108},
        {UIStretch::Style::Both, {0.0013f, 0.5f}, {}, {}, 2, 540},  // 2.496 rounds to 2
    };
    for (const StretchCase& c : cases) {
        // A fresh 10 x 10 widget for each case, so an axis left alone shows as 10 and nothing
        // carries over from the case before.
        QuadWidget* bg = Quad(panel, 10, 10, "Background");
        auto* s = bg->gameObject()->AddComponent<UIStretch>();
        s->container = screen->gameObject();
        s->style = c.style;
        s->relativeSize = c.relativeSize;
        s->initialSize = c.initialSize;
        s->borderPadding = c.borderPadding;
        Step();
        EXPECT_EQ(bg->width(), c.width) << static_cast<int>(c.style);
        EXPECT_EQ(bg->height(), c.height) << static_cast<int>(c.style);
        // A widget is stretched through its width and height; scaling it as well would apply the
        // stretch twice.
        EXPECT_EQ(bg->transform()->localScale(), Vector3::one());
        engine::Object::DestroyImmediate(bg->gameObject());
    }
}

// Without a widget to size, the result goes into the local scale: half the camera's 1440 is 720,
// less 20 gives 700. The scale starts at 3 so that the untouched axes can be told from a reset to
// 1.
TEST_F(LayoutTest, StretchWithoutAWidgetScalesTheObject) {
    auto* go = engine::GameObject::Create("Plain");
    go->transform()->set_localScale({3, 3, 3});
    auto* s = go->AddComponent<UIStretch>();
    s->style = UIStretch::Style::Horizontal;
    s->relativeSize = {0.5f, 1};
    s->borderPadding = {20, 20};
    Step();
    EXPECT_EQ(go->transform()->localScale(), (Vector3{700, 3, 3})) << "720 less the padding; y untouched";
}

// ---- tables ---------------------------------------------------------------------

struct TableCase {
    // Zero means no limit, so all children share one row.
    int columns;
    wc::UIWidget::Pivot cellAlignment;
    std::vector<Vector3> expected;  // A, B, C
};

// Positions are the centres of the quads, measured from the table's top left corner with y
// downwards negative. Each cell is as large as its column's widest and its row's highest child
// plus 5 on every side. With two columns, B's centre is at x 110 + 5 + 30 = 145, and C's row
// starts at -90, so its centre is at -90 - 5 - 20 = -115.
TEST_F(LayoutTest, TableCellsFollowTheirChildrenWithPadding) {
    using P = wc::UIWidget::Pivot;
    const std::vector<TableCase> cases = {
        // A row of 100 x 50 and 60 x 80, then a 40 x 40 row: the first row is
        // as high as B; top-aligned cells share their top edge.
        {2, P::TopLeft, {{55, -30, 0}, {145, -45, 0}, {25, -115, 0}}},
        // Centred in their cells: A's middle at B's middle.
        {2, P::Center, {{55, -45, 0}, {145, -45, 0}, {55, -115, 0}}},
        // One row: each cell its child's width plus twice the padding.
        {0, P::TopLeft, {{55, -30, 0}, {145, -45, 0}, {205, -25, 0}}},
    };
    for (const TableCase& c : cases) {
        auto* go = engine::GameObject::Create("Table");
        go->transform()->SetParent(panel->transform(), false);
        QuadWidget* a = NewQuad(panel, NewMaterial(), 0, "A");
        QuadWidget* b = NewQuad(panel, NewMaterial(), 0, "B");
        QuadWidget* cc = NewQuad(panel, NewMaterial(), 0, "C");
        a->set_width(100), a->set_height(50);
        b->set_width(60), b->set_height(80);
        cc->set_width(40), cc->set_height(40);
        for (QuadWidget* q : {a, b, cc}) q->transform()->SetParent(go->transform(), false);
        auto* t = go->AddComponent<UITable>();
        t->columns = c.columns;
        t->cellAlignment = c.cellAlignment;
        t->padding = {5, 5};
        int repositions = 0;
        // The callback holds a reference to the counter, so the table is destroyed before the
        // counter goes out of scope at the end of the iteration.
        t->onReposition = [&] { ++repositions; };
        Step();
        EXPECT_EQ(a->transform()->localPosition(), c.expected[0]) << c.columns;
        EXPECT_EQ(b->transform()->localPosition(), c.expected[1]) << c.columns;
        EXPECT_EQ(cc->transform()->localPosition(), c.expected[2]) << c.columns;
        EXPECT_EQ(repositions, 1);
        EXPECT_FALSE(t->enabled()) << "off between layouts";
        engine::Object::DestroyImmediate(go);
    }
}

// A layout skips inactive children, but the pivot shift afterwards moves all of them.
TEST_F(LayoutTest, TableRepositionsOnlyWhenAskedAndShiftsHiddenChildrenByItsPivot) {
    auto* go = engine::GameObject::Create("Table");
    go->transform()->SetParent(panel->transform(), false);
    QuadWidget* a = Quad(panel, 100, 50, "A");
    QuadWidget* b = Quad(panel, 60, 80, "B");
    QuadWidget* c = Quad(panel, 40, 40, "C");
    for (QuadWidget* q : {a, b, c}) q->transform()->SetParent(go->transform(), false);
    // Hidden before the table exists, so B never receives a cell and stays at the origin until the
    // pivot shift.
    b->gameObject()->SetActive(false);
    auto* t = go->AddComponent<UITable>();
    t->padding = {5, 5};
    Step();
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{55, -30, 0}));
    EXPECT_EQ(c->transform()->localPosition(), (Vector3{135, -25, 0})) << "B takes no cell";
    // Moved out of its cell, so that a layout nobody asked for would show by putting it back.
    a->transform()->set_localPosition({0, 0, 0});
    Frames(2);
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{0, 0, 0})) << "no layout without a request";

    t->pivot = wc::UIWidget::Pivot::Center;
    // The request only switches the table on; the layout itself runs in the next Step, which
    // switches it off again.
    t->set_repositionNow(true);
    EXPECT_TRUE(t->enabled());
    Step();
    // Active widgets span x 5..155 and y -55..-5: the centre pivot shifts
    // every child by (-75, 25), the hidden one too.
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{-20, -5, 0}));
    // B had no cell to start from, so its position is the bare shift: half the span's width of 150
    // and half its height of 50.
    EXPECT_EQ(b->transform()->localPosition(), (Vector3{-75, 25, 0}));
    EXPECT_FALSE(t->enabled());
}

// The children are equal in size, so comparing x is enough to tell their order.
TEST_F(LayoutTest, TableSortsItsChildren) {
    auto* go = engine::GameObject::Create("Table");
    go->transform()->SetParent(panel->transform(), false);
    // Created and attached before "a", so hierarchy order would put it first and the alphabetic
    // check would fail.
    QuadWidget* b = Quad(panel, 10, 10, "b");
    QuadWidget* a = Quad(panel, 10, 10, "a");
    b->transform()->SetParent(go->transform(), false);
    a->transform()->SetParent(go->transform(), false);
    auto* t = go->AddComponent<UITable>();
    t->sorting = UITable::Sorting::Alphabetic;
    Step();
    EXPECT_LT(a->transform()->localPosition().x, b->transform()->localPosition().x);
    t->sorting = UITable::Sorting::Custom;
    // True means that x comes before y; greater-than therefore reverses the names and puts "b"
    // first.
    t->onCustomSort = [](engine::Transform* x, engine::Transform* y) { return x->name() > y->name(); };
    // A direct call lays the table out at once, without a Step, even though the table switched
    // itself off after the first layout.
    t->Reposition();
    EXPECT_GT(a->transform()->localPosition().x, b->transform()->localPosition().x);
}

// ---- wrapped lists --------------------------------------------------------------

class WrapTest : public LayoutTest {
protected:
    // Builds a vertical scroll view with a 300 x 300 clip region and five items, 100 apart from y
    // 0 down to -400. The list is 500 long, so it is higher than the view and an item that wraps
    // moves by 500.
    void SetUp() override {
        LayoutTest::SetUp();
        scroll = NewPanel("Scroll");
        sv = scroll->gameObject()->AddComponent<wc::UIScrollView>();
        sv->movement = wc::UIScrollView::Movement::Vertical;
        scroll->set_clipping(wc::UIDrawCall::Clipping::SoftClip);
        scroll->set_baseClipRegion({0, 0, 300, 300});
        scroll->set_clipSoftness({0, 0});
        content = engine::GameObject::Create("Content");
        content->transform()->SetParent(scroll->transform(), false);
        for (int i = 0; i < 5; ++i) {
            QuadWidget* q = Quad(scroll, 100, 90, "Item" + std::to_string(i));
            q->transform()->SetParent(content->transform(), false);
            q->transform()->set_localPosition({0, static_cast<float>(-i * 100), 0});
            // Lets the pointer hit an item, which the test of the pressed item needs.
            q->gameObject()->AddComponent<engine::BoxCollider>()->size = {100, 90, 0};
            items.push_back(q->transform());
        }
    }
    // Call this before the first Step, as the range and the callback must be set when the list is
    // first filled. Equal limits mean no limits.
    UIWrapContent* Wrap(int minIndex, int maxIndex) {
        auto* w = content->AddComponent<UIWrapContent>();
        w->minIndex = minIndex;
        w->maxIndex = maxIndex;
        // Logs each fill as name:wrap index:real index, so a test can check the order and the
        // repeats too.
        w->onInitializeItem = [this](engine::GameObject* go, int wrap, int real) {
            filled.push_back(go->name() + ":" + std::to_string(wrap) + ":" + std::to_string(real));
        };
        return w;
    }
    // The scroll view's way of moving content: the panel moves, the clip
    // region the other way.
    void ScrollBy(float dy) {
        // The two opposite moves keep the clip region still on the screen while the content passes
        // under it; with dy 300 its centre lies at -300 in the content's space.
        Vector3 p = scroll->transform()->localPosition();
        scroll->transform()->set_localPosition({p.x, p.y + dy, p.z});
        engine::Vector2 o = scroll->clipOffset();
        scroll->set_clipOffset({o.x, o.y - dy});
        // The list reacts to this callback, so positions and active states can be checked right
        // after ScrollBy, without a Step.
        if (scroll->onClipMove) scroll->onClipMove(scroll);
    }
    std::vector<float> Ys() const {
        std::vector<float> y;
        for (auto* t : items) y.push_back(t->localPosition().y);
        return y;
    }
    std::vector<bool> Active() const {
        std::vector<bool> a;
        for (auto* t : items) a.push_back(t->gameObject()->activeSelf());
        return a;
    }

    wc::UIPanel* scroll = nullptr;
    engine::GameObject* content = nullptr;
    // In creation order, so index i is still "Item" i after wrapping has changed the positions.
    std::vector<engine::Transform*> items;
    std::vector<std::string> filled;
    wc::UIScrollView* sv = nullptr;
};

TEST_F(WrapTest, RealIndicesCountDownwardsAndOutOfViewItemsAreCulled) {
    Wrap(0, 0);
    Step();
    // Sorting fills every item at its place; the first wrap pass fills the
    // ones that stay again and the two more than half the list below the
    // centre wrap above the top (no limits).
    EXPECT_EQ(filled, (std::vector<std::string>{"Item0:0:0", "Item1:1:-1", "Item2:2:-2", "Item3:3:-3", "Item4:4:-4",
                                                "Item0:0:0", "Item1:1:-1", "Item2:2:-2", "Item3:3:2", "Item4:4:1"}));
    // An item wraps once it is more than 250, half of the 500, from the centre: -300 becomes 200
    // and -400 becomes 100. The real index is y / 100, hence 2 and 1 in the log above.
    EXPECT_EQ(Ys(), (std::vector<float>{0, -100, -200, 200, 100}));
    EXPECT_EQ(Active(), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_FALSE(sv->restrictWithinPanel);
}

// An item whose new index would leave the range stays where it is.
TEST_F(WrapTest, ARangeStopsWrappingAtItsEndsAndRestrictsTheView) {
    Wrap(-19, 0);
    Step();
    EXPECT_EQ(Ys(), (std::vector<float>{0, -100, -200, -300, -400})) << "indices 1 and 2 are outside -19..0";
    // The cut lies between -200 and -300: Item2 stays active although its centre is already
    // outside the 300 high clip region.
    EXPECT_EQ(Active(), (std::vector<bool>{true, true, true, false, false})) << "culled below the view";
    EXPECT_TRUE(sv->restrictWithinPanel);
    // Drops the first fills, leaving only what the scroll causes.
    filled.clear();
    ScrollBy(300);  // content up by three items
    // The centre is now at -300. Item0 is 300 away and moves down by 500 to index -5, inside the
    // range; Item1 is only 200 away and stays.
    EXPECT_EQ(Ys(), (std::vector<float>{-500, -100, -200, -300, -400}));
    EXPECT_EQ(filled, (std::vector<std::string>{"Item0:0:-5"}));
    // The restriction was on while two items were refused their move; now the only item that has
    // to move may do so, and it goes off.
    EXPECT_FALSE(sv->restrictWithinPanel);
}

// Hiding an item under the finger would break off the press, so culling passes it over.
TEST_F(WrapTest, APressedItemIsNeverCulled) {
    Wrap(-4, 0);  // five entries for five items: nothing wraps
    Step();
    ASSERT_TRUE(items[0]->gameObject()->activeSelf());
    Down(720, 360);  // Item0 sits at the screen's centre
    Step();
    ASSERT_TRUE(wc::UICamera::IsPressed(items[0]->gameObject()));
    // Puts Item0 600 and Item1 500 from the centre, both far out of view, so only the press can
    // explain the difference between them.
    ScrollBy(600);
    EXPECT_TRUE(items[0]->gameObject()->activeSelf());
    EXPECT_FALSE(items[1]->gameObject()->activeSelf()) << "an unpressed item out of view goes";
}

TEST_F(WrapTest, WithoutAScrollViewNothingIsSortedOrWrapped) {
    // The view still exists, but free movement gives the list no axis to sort or wrap along. It is
    // set before Wrap so that the list finds it at its start.
    sv->movement = wc::UIScrollView::Movement::Unrestricted;
    Wrap(0, 0);
    Step();
    EXPECT_TRUE(filled.empty());
    EXPECT_EQ(Ys(), (std::vector<float>{0, -100, -200, -300, -400}));
}

}  // namespace
}  // namespace uitest
