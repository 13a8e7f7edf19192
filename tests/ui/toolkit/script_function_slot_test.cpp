// Script functions in toolkit holders: a replaced function is released when
// its holder was its only owner and stays callable when another holder
// keeps it; Clear releases the listener's functions.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "ui/toolkit/UIEventListener.h"

namespace {

TEST(ScriptFunctionSlot, ReplacingReleasesOnlyFunctionsNoOneElseKeeps) {
    engine::Scene::DestroyAll();
    wc::LuaState state;
    state.DoString("calls = 0 function f() calls = calls + 1 end function g() end function h() end", "t");
    auto* l = engine::GameObject::Create("L")->AddComponent<wc::UIEventListener>();

    // Kept elsewhere: still callable after the listener lets go.
    wc::LuaFunctionPtr kept = state.GetFunction("f");
    l->set_script(&wc::UIEventListener::on_click, kept);
    l->set_script(&wc::UIEventListener::on_click, state.GetFunction("g"));
    ASSERT_TRUE(kept->IsAlive());
    kept->Call();
    EXPECT_EQ(state["calls"].Number(), 1.0);

    // Only the listener held it: released on replacement.
    std::weak_ptr<wc::LuaFunction> only;
    {
        wc::LuaFunctionPtr h = state.GetFunction("h");
        only = h;
        l->set_script(&wc::UIEventListener::on_press, std::move(h));
    }
    ASSERT_FALSE(only.expired());
    l->set_script(&wc::UIEventListener::on_press, nullptr);
    EXPECT_TRUE(only.expired());

    // Clear lets go of every function; the one kept elsewhere stays alive.
    l->set_script(&wc::UIEventListener::on_drag, kept);
    l->Clear();
    EXPECT_EQ(l->on_drag, nullptr);
    EXPECT_EQ(l->on_click, nullptr);
    EXPECT_TRUE(kept->IsAlive());
    engine::Scene::DestroyAll();
}

}  // namespace
