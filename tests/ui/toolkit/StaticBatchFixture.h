#pragma once
// A UI root (root, panel, orthographic camera on layer "UI") with a panel
// of quads, each its own draw call, for the static batching tests and the
// benchmark; the hub's clock is driven by hand.
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/render/CameraComponent.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/UIRoot.h"

namespace uitest {

struct UiScene {
    engine::GameObject* rootObj = nullptr;
    wc::UIRoot* root = nullptr;
    wc::UIPanel* panel = nullptr;
    engine::CameraComponent* camera = nullptr;
    std::vector<QuadWidget*> quads;
};

inline int UiLayer() { return engine::LayerMask::NameToLayer("UI"); }

// `count` quads of `size` pixels laid left to right, rows of 8, each with
// its own material (so its own draw call), colour from `tint(i)`.
inline UiScene MakeUiScene(int count, int size = 80,
                           std::function<engine::Color(int)> tint = [](int) { return engine::Color::white(); },
                           std::shared_ptr<engine::Texture> texture = nullptr) {
    UiScene s;
    s.rootObj = engine::GameObject::Create("UI Root");
    s.rootObj->set_layer(UiLayer());
    s.root = s.rootObj->AddComponent<wc::UIRoot>();
    s.panel = s.rootObj->AddComponent<wc::UIPanel>();
    auto* camObj = engine::GameObject::Create("Camera");
    camObj->set_layer(UiLayer());
    camObj->transform()->SetParent(s.rootObj->transform(), false);
    s.camera = camObj->AddComponent<engine::CameraComponent>();
    s.camera->orthographic = true;
    s.camera->orthographicSize = 1;
    s.camera->nearClipPlane = -10;
    s.camera->farClipPlane = 10;
    s.camera->cullingMask = 1 << UiLayer();
    s.camera->clearFlags = engine::CameraClearFlags::SolidColor;
    s.camera->backgroundColor = {0.2f, 0.3f, 0.4f, 1};
    for (int i = 0; i < count; ++i) {
        auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
        mat->set_name(std::string("m").append(std::to_string(i)));
        if (texture) mat->set_mainTexture(texture);
        auto* go = engine::GameObject::Create(std::string("Quad").append(std::to_string(i)));
        go->set_layer(UiLayer());
        go->transform()->SetParent(s.rootObj->transform(), false);
        auto* w = go->AddComponent<QuadWidget>();
        w->mat = std::move(mat);
        w->set_depth(i);
        w->mWidth = w->mHeight = size;
        w->mColor = tint(i);
        go->transform()->set_localPosition(
            {-600.0f + static_cast<float>((i % 8) * size * 3 / 2), 250.0f - static_cast<float>((i / 8) * size * 3 / 2), 0});
        s.quads.push_back(w);
    }
    return s;
}

}  // namespace uitest
