/*
 * Draws the update screen with three quads, for the background, the track and the bar, seen by one
 * camera whose units are screen pixels around the centre. Show builds them and keeps the camera
 * and the bar's mesh in one shared State. SetProgress rewrites that mesh in place, and Hide
 * destroys the objects and empties the State. Before Show and after Hide, SetProgress does
 * nothing.
 */
#include "client/loading/UpdateScreenDraw.h"

#include <algorithm>
#include <memory>

#include "client/updateres/UpdateRes.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace wc {
namespace {

constexpr const char* kShader = "Unlit/Transparent Colored";

struct State {
    // Also the sign that the screen is shown: Hide and shown() go by this pointer.
    std::shared_ptr<engine::Camera> camera;
    std::shared_ptr<engine::Mesh> barMesh;
    // -1 lies outside the clamped range, so the first value after a Show isn't taken for a repeat.
    float progress = -1;
};
State& S() {
    static State s;
    return s;
}

// A quad from (x0,y0) to (x1,y1) in screen pixels around the centre.
void SetQuad(engine::Mesh& m, float x0, float y0, float x1, float y1, engine::Color32 c0, engine::Color32 c1) {
    m.vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    m.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The corners run bottom left, bottom right, top right, top left, so c0 colours the left edge
    // and c1 the right, with a blend between.
    m.colors32 = {c0, c1, c1, c0};
    // The indices are set on the first call; later calls on the same mesh just move its corners.
    if (m.GetTriangles(0).size() != 6) m.SetTriangles({0, 1, 2, 2, 3, 0});
}

void Drawn(const char* name, std::shared_ptr<engine::Mesh> mesh,
                          std::shared_ptr<engine::Texture> texture, int sortingOrder) {
    auto shader = engine::Shader::Find(kShader);
    if (!shader) shader = engine::Shader::Create(kShader, 3000);
    auto material = std::make_shared<engine::Material>(shader);
    material->set_name(name);
    if (texture) material->set_mainTexture(std::move(texture));
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::Object::DontDestroyOnLoad(go);
    go->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->material = std::move(material);
    r->sortingOrder = sortingOrder;
}

}  // namespace

void UpdateScreenDraw::Show() {
    State& s = S();
    // Shown already, unless the scene was emptied under it since.
    if (s.camera && engine::GameObject::Find("UpdateProgress")) return;
    // Removes what is left when the scene was emptied, such as the old camera, which would
    // otherwise stay registered beside the new one.
    Hide();
    const float w = static_cast<float>(engine::Graphics::screenWidth());
    const float h = static_cast<float>(engine::Graphics::screenHeight());
    s.camera = std::make_shared<engine::Camera>();
    s.camera->name = "UpdateScreenCamera";
    s.camera->orthographic = true;
    // Half the height makes one unit one pixel: at 1280 by 720 the size is 360 and the view spans
    // y from -360 to 360.
    s.camera->orthographicSize = h / 2;
    s.camera->nearClipPlane = -10;
    s.camera->farClipPlane = 10;
    s.camera->clearFlags = engine::CameraClearFlags::SolidColor;
    s.camera->backgroundColor = {0, 0, 0, 1};
    engine::Graphics::AddCamera(s.camera);

    std::shared_ptr<engine::Texture> bg;
    if (UpdateRes::updateBundle) bg = UpdateRes::updateBundle->LoadAsset<engine::Texture2D>("loading_bg");
    auto bgMesh = std::make_shared<engine::Mesh>();
    bgMesh->set_name("UpdateBackground");
    SetQuad(*bgMesh, -w / 2, -h / 2, w / 2, h / 2, {255, 255, 255}, {255, 255, 255});
    Drawn("UpdateBackground", bgMesh, bg, 0);

    auto track = std::make_shared<engine::Mesh>();
    track->set_name("UpdateProgressTrack");
    // At 1280 by 720 the track runs from x -512 to 512 and from y -288 to -272.
    SetQuad(*track, -w * 0.4f, -h * 0.4f, w * 0.4f, -h * 0.4f + 16, {20, 20, 30, 200}, {20, 20, 30, 200});
    Drawn("UpdateProgressTrack", track, nullptr, 1);
    s.barMesh = std::make_shared<engine::Mesh>();
    s.barMesh->set_name("UpdateProgress");
    s.barMesh->MarkDynamic();
    Drawn("UpdateProgress", s.barMesh, nullptr, 2);
    // The bar's mesh is still empty; as -1 differs from 0, the call below passes the repeat check
    // and fills it.
    s.progress = -1;
    SetProgress(0);
}

void UpdateScreenDraw::SetProgress(float progress) {
    State& s = S();
    if (!s.barMesh) return;
    progress = std::clamp(progress, 0.0f, 1.0f);
    if (progress == s.progress) return;
    s.progress = progress;
    const float w = static_cast<float>(engine::Graphics::screenWidth());
    const float h = static_cast<float>(engine::Graphics::screenHeight());
    // The bar sits 2 pixels inside the track. At width 1280 and progress 0.5 it runs from -510 to
    // -510 + 1020 * 0.5 = 0. At progress 0 the max below keeps it one pixel wide.
    float x0 = -w * 0.4f + 2, x1 = x0 + (w * 0.8f - 4) * progress;
    SetQuad(*s.barMesh, x0, -h * 0.4f + 2, std::max(x1, x0 + 1), -h * 0.4f + 14, {60, 200, 90}, {230, 240, 120});
}

void UpdateScreenDraw::Hide() {
    State& s = S();
    if (!s.camera) return;
    engine::Graphics::RemoveCamera(s.camera.get());
    // The quads are found again by name, so these names have to match the ones Show gives them.
    for (const char* name : {"UpdateBackground", "UpdateProgressTrack", "UpdateProgress"})
        if (engine::GameObject* go = engine::GameObject::Find(name)) engine::Object::Destroy(go);
    s = State{};
}

bool UpdateScreenDraw::shown() { return S().camera != nullptr; }

}  // namespace wc
