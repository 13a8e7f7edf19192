// The skeletal components as the scripts reach them: the skeleton, state
// and data asset handed out and taken back (only of the component's own
// data), the components made from a data asset, mesh settings by table,
// separator slots by name, and the events and delegate constructors.
#include <memory>
#include <string>
#include <vector>

#include "engine/skeletal/SkeletonAnimation.h"
#include "script/LuaStack.h"
#include "tests/bindings/BindingFixture.h"
#include "tests/engine/skeletal/SkeletonFixture.h"

namespace bindtest {
namespace {

using engine::skeletal::SkeletonAnimation;

class SkeletalClassesTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        for (auto [name, d] : {std::pair{"data", data}, std::pair{"other", other}}) {
            wc::LuaStack::Push(L, d);
            lua_setglobal(L, name);
        }
    }
    SkeletonAnimation* Global(const char* name) {
        lua_getglobal(L, name);
        auto* a = wc::LuaStack::ToObject(L, -1).As<SkeletonAnimation>();
        lua_pop(L, 1);
        return a;
    }
    std::shared_ptr<engine::skeletal::SkeletonData> data = skeltest::MakeSkeleton();
    std::shared_ptr<engine::skeletal::SkeletonData> other = skeltest::MakeSkeleton();
};

TEST_F(SkeletalClassesTest, ComponentsFromADataAssetShareWhatTheyHold) {
    ASSERT_EQ(Run(R"(
        a = Mirel.SkeletonAnimation.NewSkeletonAnimationGameObject(data)
        local go = MirelEngine.GameObject.New('second')
        b = Mirel.SkeletonAnimation.AddToGameObject(go, a.SkeletonDataAsset)
        sameData = a.skeletonDataAsset == data and b.skeletonDataAsset == data
        sameSkeleton = rawequal(a.skeleton, a.Skeleton) and a.skeleton ~= b.skeleton
        sameState = rawequal(a.state, a.AnimationState)
        named = a.gameObject.name
        b.state = a.state
        b.skeleton = a.skeleton
        shared = rawequal(b.state, a.state) and rawequal(b.skeleton, a.skeleton)
    )"),
              "");
    EXPECT_EQ(Eval("sameData"), "true");
    EXPECT_EQ(Eval("sameSkeleton"), "true");
    EXPECT_EQ(Eval("sameState"), "true");
    EXPECT_EQ(Eval("named"), "New Skeleton");
    EXPECT_EQ(Eval("shared"), "true");
    EXPECT_EQ(Global("a")->state, Global("b")->state);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(SkeletalClassesTest, StateAndSkeletonOfOtherDataAreRefused) {
    ASSERT_EQ(Run(R"(
        a = Mirel.SkeletonAnimation.NewSkeletonAnimationGameObject(data)
        c = Mirel.SkeletonAnimation.NewSkeletonAnimationGameObject(other)
        a.state = c.state
        a.skeleton = c.skeleton
    )"),
              "");
    EXPECT_NE(Global("a")->state, Global("c")->state);
    EXPECT_NE(Global("a")->skeleton, Global("c")->skeleton);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "SkeletonAnimation: an animation state of other skeleton data is refused:\n",
                            "SkeletonRenderer: a skeleton of other skeleton data is refused:\n"}));
    // Without a data asset the constructors make nothing.
    ASSERT_EQ(Run("none = Mirel.SkeletonAnimation.NewSkeletonAnimationGameObject(nil)"), "");
    EXPECT_EQ(Eval("none"), "nil");
}

TEST_F(SkeletalClassesTest, MeshSettingsByTableAndSeparatorSlotsByName) {
    ASSERT_EQ(Run(R"(
        a = Mirel.SkeletonAnimation.NewSkeletonAnimationGameObject(data)
        a.pmaVertexColors = false
        a:SetMeshSettings({zSpacing = 0.25, tintBlack = true, singleSubmesh = 'yes'})
        a:FindAndApplySeparatorSlots({'hand', 'missing', 'body'})
        slots = table.concat(a.separatorSlots, ',')
    )"),
              "");
    SkeletonAnimation* a = Global("a");
    EXPECT_FLOAT_EQ(a->zSpacing, 0.25f);
    EXPECT_TRUE(a->tintBlack);
    EXPECT_FALSE(a->pmaVertexColors) << "a field the table does not hold keeps its value";
    EXPECT_FALSE(a->singleSubmesh) << "a field of the wrong type is not taken";
    EXPECT_EQ(a->separatorSlots, (std::vector<int>{2, 0}));
    EXPECT_EQ(Eval("slots"), "hand,body");
}

// The runtime's event and delegate types are not known to the delegate
// factory: each names its type and keeps nothing; an assignment that is
// not a "+" or "-" names the event and its class.
TEST_F(SkeletalClassesTest, EventsAndDelegateConstructorsNameTheirTypes) {
    struct Case {
        const char* code;
        std::string error;
    };
    const Case cases[] = {
        {"a.UpdateComplete = a.UpdateComplete + print", "Delegate Mirel.UpdateBonesDelegate not register"},
        {"a.OnAnimationRebuild = a.OnAnimationRebuild + print", "Delegate Mirel.AnimationDelegate not register"},
        {"a.OnRebuild = a.OnRebuild + print", "Delegate Mirel.SkeletonRenderer.SkeletonRendererDelegate not register"},
        {"a.GenerateMeshOverride = a.GenerateMeshOverride + print",
         "Delegate Mirel.SkeletonRenderer.InstructionDelegate not register"},
        {"a.OnPostProcessVertices = a.OnPostProcessVertices + print", "Delegate Mirel.MeshGeneratorDelegate not register"},
        {"Mirel.SkeletonRenderer.InstructionDelegate(print)",
         "Delegate Mirel.SkeletonRenderer.InstructionDelegate not register"},
        {"a.BeforeApply = print",
         "The event 'Mirel.SkeletonAnimation.BeforeApply' can only appear on the left hand side of += or -= when "
         "used outside of the type 'Mirel.SkeletonAnimation'"},
    };
    ASSERT_EQ(Run("a = Mirel.SkeletonAnimation.NewSkeletonAnimationGameObject(data)"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearLines();
        ASSERT_EQ(Run(c.code), "");
        ASSERT_FALSE(Errors().empty());
        EXPECT_EQ(Errors().front(), c.error);
    }
    SkeletonAnimation* a = Global("a");
    EXPECT_TRUE(a->UpdateComplete.empty() && a->BeforeApply.empty() && a->OnRebuild.empty());
}

// The counts of the components' table: functions (the delegate
// constructors among the renderer's), variables, and the eight events, each
// read as a token that "+" turns into another.
TEST_F(SkeletalClassesTest, ComponentsHaveTheirFunctionsVariablesAndEvents) {
    ASSERT_EQ(Run(R"(
        local fixed = {__eq = true, __tostring = true, GetClassType = true}
        local function count(class)
            local functions, variables = 0, 0
            for k, v in pairs(class) do
                if type(k) == 'string' and k:sub(1, 1) ~= '.' and k:sub(1, 2) ~= '__' and not fixed[k]
                    and type(v) == 'function' then functions = functions + 1 end
            end
            for _ in pairs(rawget(class, '.get')) do variables = variables + 1 end
            return functions .. ' ' .. variables
        end
        animation = count(Mirel.SkeletonAnimation)
        renderer = count(Mirel.SkeletonRenderer)
        local a = Mirel.SkeletonAnimation.NewSkeletonAnimationGameObject(data)
        tokens = 0
        for _, e in ipairs({'OnAnimationRebuild', 'BeforeApply', 'UpdateLocal', 'UpdateWorld', 'UpdateComplete',
                            'GenerateMeshOverride', 'OnPostProcessVertices', 'OnRebuild'}) do
            if type(a[e]) == 'userdata' and type(a[e] + print) == 'userdata' and type(print - a[e]) == 'userdata' then
                tokens = tokens + 1
            end
        end
    )"),
              "");
    EXPECT_EQ(Eval("animation"), "14 12");
    // 8 functions and 2 delegate constructors; 28 variables but the two
    // material override lists, which wait for the material class.
    EXPECT_EQ(Eval("renderer"), "10 26");
    EXPECT_EQ(Eval("tokens"), "8");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

}  // namespace
}  // namespace bindtest
