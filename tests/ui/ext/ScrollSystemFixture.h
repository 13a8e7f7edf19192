#pragma once
// Recycling list views on the touch fixture's 1440 x 720 screen (one world
// unit per pixel, screen centre at the world origin). A driver component
// runs the static pass in each frame's update, as the window manager does;
// the template is a 100 x 50 widget with an "icon" texture and a "name"
// quad below it; script callbacks append to Lua strings the tests read.
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/ext/UIScrollViewSystem.h"
#include "ui/toolkit/UITexture.h"

namespace uitest {

class ScrollPassDriver : public engine::Cloneable<ScrollPassDriver, engine::Behaviour> {
public:
    void Update() override { wc::UIScrollViewSystem::UpdateAllScrollView(); }
};

class ScrollSystemTest : public TouchTest {
protected:
    using View = wc::UIScrollViewSystem;

    void SetUp() override {
        TouchTest::SetUp();
        View::ResetStatics();
        engine::GameObject::Create("driver")->AddComponent<ScrollPassDriver>();
        state.DoString(R"(
            fills, hides, events = '', '', ''
            function fill(go, i, ...) fills = fills .. i .. ',' ; last_n = select('#', ...) end
            function hide(go, i) hides = hides .. i .. ',' end
            function note(name) return function(...) events = events .. name .. ';' end end
            function released(p) events = events .. 'release(' .. p .. ');' end
        )",
                       "fixture");
        tpl = NewTemplate();
    }
    void TearDown() override {
        TouchTest::TearDown();
        View::ResetStatics();
    }

    // Each view takes its template under itself, so each gets its own.
    engine::GameObject* NewTemplate() {
        auto* tpl = engine::GameObject::Create("cell");
        tpl->set_layer(engine::LayerMask::NameToLayer("UI"));
        auto* w = tpl->AddComponent<QuadWidget>();
        w->mat = NewMaterial();
        w->set_width(100);
        w->set_height(50);
        auto* icon = engine::GameObject::Create("icon");
        icon->transform()->SetParent(tpl->transform(), false);
        icon->AddComponent<wc::UITexture>();
        auto* name = engine::GameObject::Create("name");
        name->transform()->SetParent(tpl->transform(), false);
        name->AddComponent<QuadWidget>()->mat = NewMaterial();
        return tpl;
    }

    // A vertical view of `count` cells of 100 x 50 in a 100 x 300 window.
    View* NewView(int count, int movement = 1, engine::Vector2 viewSize = {100, 300},
                  engine::Vector2 cell = {100, 50}, const std::string& spec = "") {
        return View::Create(panel->gameObject(), viewSize, cell, count, movement, NewTemplate(),
                            state.GetFunction("fill"), spec, 360);
    }

    // The indices the script was given since the last call, in call order.
    std::vector<int> Take(const char* var) {
        std::vector<int> out;
        std::stringstream s(state[var].String());
        std::string item;
        while (std::getline(s, item, ','))
            if (!item.empty()) out.push_back(std::stoi(item));
        state.DoString(std::string(var) + " = ''", "reset");
        return out;
    }
    std::vector<int> Fills() { return Take("fills"); }
    // A script function that appends "name;" to the events.
    wc::LuaFunctionPtr Note(const std::string& name) {
        state.DoString(name + "_cb = note('" + name + "')", "note");
        return state.GetFunction(name + "_cb");
    }
    std::string Events() {
        std::string e = state["events"].String();
        state.DoString("events = ''", "reset");
        return e;
    }

    // Indices of the cells that own an object.
    static std::vector<int> Shown(const View& v) {
        std::vector<int> out;
        for (const auto& c : v.mCellList)
            if (c.node) out.push_back(c.index);
        return out;
    }
    static std::vector<int> Range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i) out.push_back(i);
        return out;
    }
    // The scroll offset towards the end of the list.
    static float Offset(const View& v) {
        const engine::Vector3 p = v.mClipTrans->localPosition();
        return v.mMovement == View::Movement::Vertical ? v.mOriClipStartPos.y - p.y : p.x - v.mOriClipStartPos.x;
    }

    wc::LuaState state;
    engine::GameObject* tpl = nullptr;
};

}  // namespace uitest
