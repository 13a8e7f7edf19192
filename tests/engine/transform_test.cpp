// Transform maths: Euler read-back, world placement through parents,
// re-parenting that keeps the world placement, child order.
#include <cmath>

#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

using TransformTest = EngineTest;

// Compares each component on its own. The label names the case in the failure message, since the
// tables run many cases through the same lines.
void ExpectNear(Vector3 got, Vector3 want, const char* what, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Same rotation (q and -q are the same rotation).
void ExpectSameRotation(Quaternion a, Quaternion b, const char* what) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so 1 or
    // -1 both mean no difference.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, 1e-4f) << what;
}

// Angles go through a quaternion and back, so what returns is the equivalent angle from 0 up to
// 360: -90 reads as 270 and 370 as 10.
TEST(MathTest, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 in;
        Vector3 want;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},         {{10, 20, 30}, {10, 20, 30}},  {{0, 0, -90}, {0, 0, 270}},
        {{0, -45, 0}, {0, 315, 0}},     {{-30, 0, 0}, {330, 0, 0}},    {{370, 0, 0}, {10, 0, 0}},
        {{45, 120, 300}, {45, 120, 300}}, {{90, 0, 0}, {90, 0, 0}},    {{0, 359.5f, 0}, {0, 359.5f, 0}},
    };
    for (const Case& c : cases) {
        Vector3 got = Quaternion::Euler(c.in).eulerAngles();
        // The tolerance is in degrees and wider than the default, because precision is lost on the
        // way through float trigonometry. It does not wrap round: 359.99 where 0 is wanted would
        // fail.
        ExpectNear(got, c.want, "euler", 2e-2f);
        EXPECT_GE(got.x, 0);
        // 360 itself is excluded, so a full turn has to read as 0.
        EXPECT_LT(got.x, 360);
    }
}

// Fixes the handedness and the order of rotations: a quarter turn about y takes forward to right,
// and one about z takes right to up.
TEST(MathTest, RotationsTurnVectorsTheSceneGraphsWay) {
    struct Case {
        Quaternion q;
        Vector3 v;
        Vector3 want;
    };
    // The case with two angles tells the orders apart. Turning about x first takes up to forward,
    // then y takes forward to right. With y first, up would stay put and end at forward.
    const Case cases[] = {
        {Quaternion::Euler(0, 90, 0), Vector3::forward(), Vector3::right()},
        {Quaternion::Euler(0, 0, 90), Vector3::right(), Vector3::up()},
        {Quaternion::Euler(90, 0, 0), Vector3::up(), Vector3::forward()},
        {Quaternion::AngleAxis(180, Vector3::up()), Vector3(1, 2, 3), Vector3(-1, 2, -3)},
        // z first, then x, then y.
        {Quaternion::Euler(90, 90, 0), Vector3::up(), Vector3::right()},
        {Quaternion::LookRotation(Vector3::right()), Vector3::forward(), Vector3::right()},
        {Quaternion::Inverse(Quaternion::Euler(0, 90, 0)), Vector3::right(), Vector3::forward()},
    };
    for (const Case& c : cases) ExpectNear(c.q * c.v, c.want, "rotate");
    // Angle gives degrees, not radians.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 30, 0)), 30, 1e-2);
    ExpectSameRotation(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f),
                       Quaternion::Euler(0, 45, 0), "slerp");
}

// A child's local point is scaled, then rotated, then moved by its parent. In the "scale then
// rotate" case (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (1, 2, 0).
TEST_F(TransformTest, WorldPlacementComposesThroughParents) {
    struct Case {
        const char* what;
        Vector3 parentPos;
        Vector3 parentEuler;
        Vector3 parentScale;
        Vector3 childLocal;
        Vector3 wantWorld;
    };
    const Case cases[] = {
        {"translate", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 2, 3}},
        {"rotate", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}},
        {"scale", {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {2, 2, 2}},
        {"scale then rotate", {1, 0, 0}, {0, 0, 90}, {2, 1, 1}, {1, 0, 0}, {1, 2, 0}},
        {"zero scale", {0, 0, 0}, {0, 0, 0}, {0, 1, 1}, {5, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        GameObject* p = GameObject::Create("p");
        GameObject* ch = GameObject::Create("c");
        p->transform()->set_position(c.parentPos);
        p->transform()->set_eulerAngles(c.parentEuler);
        p->transform()->set_localScale(c.parentScale);
        // false keeps the local values as they are. The local position is set straight after, so
        // the world position depends only on the parent and childLocal.
        ch->transform()->SetParent(p->transform(), false);
        ch->transform()->set_localPosition(c.childLocal);
        ExpectNear(ch->transform()->position(), c.wantWorld, c.what);
        // The parent's own point conversion must agree with where the child really ends up.
        ExpectNear(p->transform()->TransformPoint(c.childLocal), c.wantWorld, c.what);
        // A zero scale can't be undone: x = 5 and any other x land on the same world point, so
        // there is no local point to get back to.
        if (c.parentScale.x != 0) {
            ExpectNear(p->transform()->InverseTransformPoint(c.wantWorld), c.childLocal, c.what);
        }
        // Setting the world position lands on the same local one.
        ch->transform()->set_localPosition({});
        if (c.parentScale.x != 0) {
            // The reverse path: the local position was cleared above, so the right value can only
            // come from converting the world position through the parent.
            ch->transform()->set_position(c.wantWorld);
            ExpectNear(ch->transform()->localPosition(), c.childLocal, c.what);
        }
        engine::Object::DestroyImmediate(p);
        engine::Object::DestroyImmediate(ch);
    }
}

// Goes through three parent changes in turn, each starting from the state the last one left.
TEST_F(TransformTest, SetParentKeepsTheWorldPlacementOrTheLocalOne) {
    GameObject* a = GameObject::Create("a");
    a->transform()->set_position({3, 0, 0});
    a->transform()->set_eulerAngles({0, 90, 0});
    // The scale is the same on all axes. With unequal scales and b's tilt, a local position,
    // rotation and scale could not in general reproduce the same world shape.
    a->transform()->set_localScale({2, 2, 2});
    GameObject* b = GameObject::Create("b");
    b->transform()->set_position({1, 2, 3});
    b->transform()->set_eulerAngles({10, 20, 30});
    b->transform()->set_localScale({4, 4, 4});
    // Read before any parenting, as the reference for the checks below.
    Vector3 pos = b->transform()->position();
    Quaternion rot = b->transform()->rotation();

    ASSERT_TRUE(b->transform()->SetParent(a->transform(), true));
    ExpectNear(b->transform()->position(), pos, "kept position");
    ExpectSameRotation(b->transform()->rotation(), rot, "kept rotation");
    ExpectNear(b->transform()->lossyScale(), {4, 4, 4}, "kept scale");
    // The world scale of 4 is kept under a parent of scale 2, so the local scale must become 4 / 2
    // = 2.
    ExpectNear(b->transform()->localScale(), {2, 2, 2}, "local scale");

    // A null parent moves the object to the top level, where local and world values are the same.
    ASSERT_TRUE(b->transform()->SetParent(nullptr, true));
    ExpectNear(b->transform()->position(), pos, "back at top");
    ExpectNear(b->transform()->localScale(), {4, 4, 4}, "back at top");

    // At this point b's local position equals pos, (1, 2, 3). Keeping it under a doubles it to (2,
    // 4, 6), turns it to (6, 4, -2) and shifts it to (9, 4, -2) in the world.
    ASSERT_TRUE(b->transform()->SetParent(a->transform(), false));
    ExpectNear(b->transform()->localPosition(), pos, "kept local");
    ExpectNear(b->transform()->position(), a->transform()->TransformPoint(pos), "moved with parent");
}

// Builds root, mid and leaf in a chain, tries the parents that must be refused, then checks
// sibling order under leaf.
TEST_F(TransformTest, ParentingRefusesLoopsAndKeepsChildOrder) {
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid");
    GameObject* leaf = GameObject::Create("leaf");
    GameObject* tmpl = GameObject::CreateTemplate("tmpl");
    mid->transform()->SetParent(root->transform());
    leaf->transform()->SetParent(mid->transform());
    // leaf is already below root, so this would close a loop in which walking up through parents
    // never ends.
    EXPECT_FALSE(root->transform()->SetParent(leaf->transform()));
    EXPECT_FALSE(root->transform()->SetParent(root->transform()));
    // A live object can't be placed under a template.
    EXPECT_FALSE(root->transform()->SetParent(tmpl->transform()));
    // A refused call must leave the old parent in place, here none.
    EXPECT_EQ(root->transform()->parent(), nullptr);
    EXPECT_TRUE(leaf->transform()->IsChildOf(root->transform()));
    EXPECT_EQ(leaf->transform()->root(), root->transform());

    GameObject* k[3];
    const char* names[] = {"k0", "k1", "k2"};
    for (int i = 0; i < 3; ++i) {
        k[i] = GameObject::Create(names[i]);
        k[i]->transform()->SetParent(leaf->transform());
    }
    // The other children keep their relative order and move down by one, giving k2, k0, k1.
    k[2]->transform()->SetAsFirstSibling();
    EXPECT_EQ(leaf->transform()->GetChild(0), k[2]->transform());
    EXPECT_EQ(leaf->transform()->GetChild(1), k[0]->transform());
    EXPECT_EQ(k[1]->transform()->GetSiblingIndex(), 2);
    // An index just past the end gives null rather than failing.
    EXPECT_EQ(leaf->transform()->GetChild(3), nullptr);
    // The path starts at root's children, so root's own name is not part of it.
    EXPECT_EQ(root->transform()->Find("mid/leaf/k1"), k[1]->transform());
    EXPECT_EQ(root->transform()->Find("mid/none"), nullptr);

    // The child list is shortened at once, without waiting for a frame to pass.
    engine::Object::DestroyImmediate(k[0]);
    EXPECT_EQ(leaf->transform()->childCount(), 2);
    leaf->transform()->DetachChildren();
    EXPECT_EQ(leaf->transform()->childCount(), 0);
    // Detached children are not destroyed. They go to the top level with no parent.
    EXPECT_EQ(k[1]->transform()->parent(), nullptr);
}

// Each step continues from the position and rotation left by the one before, so the order of the
// calls matters.
TEST_F(TransformTest, RotateLookAtAndTranslate) {
    Transform* t = GameObject::Create("t")->transform();
    t->Rotate({0, 90, 0});
    ExpectNear(t->forward(), Vector3::right(), "rotate");
    // Without the second argument the offset is in the object's own axes. Forward now points along
    // x, so (0, 0, 2) moves it to (2, 0, 0).
    t->Translate({0, 0, 2});  // along its own forward
    ExpectNear(t->position(), {2, 0, 0}, "translate self");
    t->Translate({0, 1, 0}, true);
    ExpectNear(t->position(), {2, 1, 0}, "translate world");
    // The target differs from the position (2, 1, 0) only in z, so the view direction is exactly
    // forward and the earlier turn is undone.
    t->LookAt({2, 1, 5});
    ExpectNear(t->forward(), Vector3::forward(), "look at");
    ExpectNear(t->localEulerAngles(), {0, 0, 0}, "look at euler");
}

}  // namespace
}  // namespace enginetest
