#pragma once
// A clean engine and toolkit for each test: empty scene, hand-driven clock,
// default switches, the built-in shaders, a 1440 x 720 screen; and a quad
// widget that fills one quad (or a chosen vertex count) with its material.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Screen.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIWidget.h"
#include "tests/ui/toolkit/QuadWidget.h"

namespace uitest {

using wc::UIPanel;

class ToolkitTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        engine::Time::SetClock(&clock);
        engine::Graphics::Reset();
        engine::Screen::dpi = 0;
        wc::UIHelper::ResetForTests();
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        wc::UIPanel::mUpdateFrame = -1;
        wc::UIPanel::selfLateUpdate = true;
    }
    void TearDown() override {
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        engine::Time::SetClock(nullptr);
    }
    void Frame(double dt = 0.1) {
        clock.Advance(dt);
        loop.RunFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    static std::shared_ptr<engine::Material> NewMaterial(const std::string& shader = "Unlit/Transparent Colored") {
        return std::make_shared<engine::Material>(engine::Shader::Find(shader));
    }
    // A panel on a new top-level object.
    static wc::UIPanel* NewPanel(const std::string& name = "Panel") {
        return engine::GameObject::Create(name)->AddComponent<wc::UIPanel>();
    }
    static QuadWidget* NewQuad(wc::UIRect* parent, std::shared_ptr<engine::Material> m, int depth,
                               const std::string& name = "Quad") {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        auto* w = go->AddComponent<QuadWidget>();
        w->mat = std::move(m);
        w->set_depth(depth);
        return w;
    }

    engine::TestClock clock;
    engine::FrameLoop loop;
};

}  // namespace uitest
