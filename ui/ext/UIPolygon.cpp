/*
 * Draws triangles through a mesh renderer of its own while a small placeholder quad holds its
 * place among the widgets. Create checks the points and builds the mesh at once; a copy or
 * template has only the points, and OnStart builds from them. The colour is stored in the
 * renderer's material, which the colour methods and OnFill read and write, so there is none to set
 * before BuildMesh has run. OnStart also connects the draw call's render queue to that material,
 * and OnDestroy gives back the texture and drops the mesh.
 */
#include "ui/ext/UIPolygon.h"

#include <cmath>

#include "core/log/ZLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UIDrawCall.h"

namespace wc {

namespace {

std::shared_ptr<engine::Shader> FindShader(const std::string& name) {
    ResCommon& hub = ResCommon::instance();
    // A hook set on the resource hub takes precedence over the engine's own lookup.
    return hub.findShader ? hub.findShader(name) : engine::Shader::Find(name);
}

std::uint8_t ColorByte(float v) {
    // Clamping first keeps the result within a byte: 0.5 gives 127.5, which rounds to the even
    // 128, and 1.7 gives 255.
    return static_cast<std::uint8_t>(ui::RoundHalfEven(engine::Mathf::Clamp01(v) * 255.0f));
}

}  // namespace

UIPolygon::~UIPolygon() = default;

std::shared_ptr<engine::Component> UIPolygon::Clone() const {
    auto c = std::make_shared<UIPolygon>();
    c->CopyWidgetFields(*this);
    c->mAtlasName = mAtlasName;
    c->spriteName = spriteName;
    // The mesh and renderer are not copied; with a null mesh, the copy's OnStart builds its own
    // from these points.
    c->vertex = vertex;
    c->uv = uv;
    return c;
}

UIPolygon* UIPolygon::Create(engine::GameObject* parent, const std::vector<engine::Vector2>& vertices) {
    if (vertices.size() < 3) {
        ZLog::LogError("Create UIPolygon vector is not valid");
        return nullptr;
    }
    // The points are checked before the object is created, so a refused call leaves nothing behind
    // in the scene.
    for (const engine::Vector2& p : vertices) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            ZLog::LogError("Create UIPolygon point is not a number");
            return nullptr;
        }
    }
    engine::GameObject* go = engine::GameObject::Create();
    engine::Transform* t = go->transform();
    if (parent) {
        t->SetParent(parent->transform(), false);
        go->set_layer(parent->layer());
    }
    t->set_localPosition(engine::Vector3::zero());
    t->set_localScale(engine::Vector3::one());
    auto* poly = go->AddComponent<UIPolygon>();
    poly->vertex.clear();
    float maxX = 0, maxY = 0;
    for (const engine::Vector2& p : vertices) {
        poly->vertex.push_back({p.x, p.y, 0});
        maxX = std::max(maxX, std::fabs(p.x));
        maxY = std::max(maxY, std::fabs(p.y));
    }
    poly->BuildMesh();
    // The size is twice the farthest reach from the origin on each axis, so a box centred there
    // covers the points: (-30, 10), (50, 0) and (0, 20) give 100 by 40.
    poly->set_width(static_cast<int>(ui::RoundHalfEven(maxX * 2)));
    poly->set_height(static_cast<int>(ui::RoundHalfEven(maxY * 2)));
    return poly;
}

void UIPolygon::BuildMesh() {
    engine::GameObject* go = gameObject();
    if (!go) return;
    // Equal coordinates make the whole polygon sample one spot of a texture, which keeps its
    // colour even.
    uv.assign(vertex.size(), engine::Vector2{0, 0});
    if (!mesh) mesh = std::make_shared<engine::Mesh>();
    mesh->Clear();
    mesh->vertices = vertex;
    mesh->uv = uv;
    std::vector<std::int32_t> tris;
    // Writing the test as i + 3 avoids an unsigned underflow for short lists. Seven points give
    // the triangles 0-1-2 and 3-4-5, and point 6 is unused.
    for (std::size_t i = 0; i + 3 <= vertex.size(); i += 3)
        for (std::size_t k = 0; k < 3; ++k) tris.push_back(static_cast<std::int32_t>(i + k));
    mesh->SetTriangles(std::move(tris));
    mesh->RecalculateBounds();
    auto* filter = go->GetComponent<engine::MeshFilter>();
    if (!filter) filter = go->AddComponent<engine::MeshFilter>();
    filter->mesh = mesh;
    render = go->GetComponent<engine::MeshRenderer>();
    if (!render) render = go->AddComponent<engine::MeshRenderer>();
    render->enabled = true;
    // A material already on the renderer is kept. Otherwise a new one is made for this polygon, so
    // its colour and render queue do not spread to others.
    if (!render->material) render->material = std::make_shared<engine::Material>(FindShader(kShaderName));
}

engine::Color UIPolygon::color() const {
    return render && render->material ? render->material->GetColor("_Color") : engine::Color::white();
}

void UIPolygon::set_color(engine::Color c) {
    // A refused colour leaves the present one in place.
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) {
        ZLog::LogError("UIPolygon color is not a number");
        return;
    }
    if (!render || !render->material) return;
    render->material->SetColor("_Color", c);
    MarkAsChanged();
}

void UIPolygon::OnStart() {
    // A polygon from a template builds its mesh from the stored points.
    if (!mesh && vertex.size() >= 3) BuildMesh();
    if (!tex) tex = engine::RenderTexture::GetTemporary(10, 10, 0);
    // This callback is a member of the polygon and may capture it directly; the inner one is
    // stored on the draw call and needs the Ref.
    onDrawCallChanged = [this](UIDrawCall* dc) {
        if (!dc) return;
        // The draw call may outlive the polygon (parked in its pool).
        engine::Ref<UIPolygon> self(this);
        dc->onRenderQueueChanged = [self](int rq) {
            UIPolygon* p = self.get();
            if (p && p->render && p->render->material) p->render->material->set_renderQueue(rq);
        };
    };
    MarkAsChanged();
}

void UIPolygon::OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) {
    const engine::Color c = color();
    const engine::Color32 c32{ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)};
    // Adds four corners of a one-unit quad, each position doubling as its texture coordinate, so
    // the three buffers grow by four together.
    for (engine::Vector2 p : {engine::Vector2{0, 0}, engine::Vector2{0, 1}, engine::Vector2{1, 1},
                              engine::Vector2{1, 0}}) {
        verts.Add(engine::Vector3{p.x, p.y, 0});
        uvs.Add(p);
        cols.Add(c32);
    }
    if (render && render->material) render->material->SetColor("_Color", c);
}

void UIPolygon::OnDestroy() {
    UIWidget::OnDestroy();
    ReplaceScriptFunction(ResLoadCallback, nullptr);
    if (tex) engine::RenderTexture::ReleaseTemporary(tex);
    // Resetting after the release keeps a second OnDestroy from releasing the texture twice.
    tex.reset();
    if (engine::GameObject* go = gameObject())
        if (auto* filter = go->GetComponent<engine::MeshFilter>(); filter && filter->mesh == mesh) filter->mesh.reset();
    mesh.reset();
}

}  // namespace wc
