#pragma once
// A UI root with a panel, an orthographic UI camera and the recording
// device, plus models for the depth helper: an object whose mesh renderer
// draws one quad with a material of its own (or a given one).
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderers.h"
#include "engine/render/recording/RecordingDevice.h"
#include "tests/ui/toolkit/StaticBatchFixture.h"
#include "ui/ext/ExtRegistration.h"
#include "ui/ext/UIDepthHelper.h"

namespace uitest {

class DepthTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        engine::RegisterBuiltinShaders();
        wc::RegisterUIExtensions();
        auto dev = std::make_unique<engine::RecordingDevice>();
        device = dev.get();
        engine::RenderDevice::SetCurrent(std::move(dev));
        loop.SetRenderStep([this] { engine::Graphics::Render(loop.framesRun()); });
    }
    void TearDown() override {
        engine::RenderDevice::SetCurrent(nullptr);
        ToolkitTest::TearDown();
    }
    static std::shared_ptr<engine::Material> CharacterMaterial(const std::string& name) {
        auto m = std::make_shared<engine::Material>(engine::Shader::Find("Z/Character/Unlit/Transparent"));
        m->set_name(name);
        return m;
    }
    // An object under `parent` drawing one quad with `mat`.
    static engine::MeshRenderer* NewModel(engine::Transform* parent, const std::string& name,
                                          std::shared_ptr<engine::Material> mat) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent, false);
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->vertices = {{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}};
        mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        mesh->SetTriangles({0, 1, 2, 2, 3, 0});
        go->AddComponent<engine::MeshFilter>()->mesh = mesh;
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->material = std::move(mat);
        return r;
    }
    // The material names of the frame's draws, in drawing order (a draw
    // call's instance is "[Brim] " + its widgets' material).
    std::vector<std::string> DrawOrder() const {
        std::vector<std::string> out;
        for (const auto& d : device->lastFrame().draws) out.push_back(d.material);
        return out;
    }
    int DrawsOf(const std::string& object) const {
        int n = 0;
        for (const auto& d : device->lastFrame().draws) n += d.object == object;
        return n;
    }
    static int IndexOf(const std::vector<std::string>& order, const std::string& name) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == name) return static_cast<int>(i);
        return -1;
    }
    engine::RecordingDevice* device = nullptr;
};

}  // namespace uitest
