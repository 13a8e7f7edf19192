#pragma once
// Tweens on a hand-driven clock: a panel so that the frame's panel pass
// walks the tween list, frames of a chosen length, the script manager for
// script callbacks, and a probe tween that records what it samples.
#include <string>
#include <vector>

#include "script/LuaScriptMgr.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/UITweener.h"

namespace uitest {

// Records every sample; `onSample` runs inside the update.
class ProbeTween : public engine::Cloneable<ProbeTween, wc::UITweener> {
public:
    static constexpr const char* kTypeName = "ProbeTween";
    std::vector<float> values;
    std::vector<bool> finished;
    std::vector<int> frames;
    std::function<void(ProbeTween&)> onSample;
    void Finish() { OnFinishExcute(); }
    float factor() const { return mFactor; }

protected:
    void OnUpdate(float v, bool isFinished) override {
        values.push_back(v);
        finished.push_back(isFinished);
        frames.push_back(static_cast<int>(engine::Time::frameCount()));
        if (onSample) onSample(*this);
    }
};

class TweenTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        wc::UITweener::ResetStatics();
        wc::LuaScriptMgr::DestroyInstance();
        NewPanel("Driver");
        Frame();  // frame 1: the clock starts
    }
    void TearDown() override {
        ToolkitTest::TearDown();
        wc::UITweener::ResetStatics();
        wc::LuaScriptMgr::DestroyInstance();
    }
    static wc::LuaScriptMgr& Lua() { return wc::LuaScriptMgr::GetInstance(); }
    static double Global(const char* name) {
        auto v = Lua().DoString(std::string("return ") + name);
        return v && !v->empty() ? (*v)[0].Number() : -1;
    }
    static engine::GameObject* Obj(const std::string& name = "T") { return engine::GameObject::Create(name); }
};

}  // namespace uitest
