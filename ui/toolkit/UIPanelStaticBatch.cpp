// Static batching of quiet panels. A panel whose draw calls have not
// changed for a while captures each long run of consecutive batchable draw
// calls once into a screen-sized render texture, switches their renderers
// off and shows the picture through one mesh made of the 10 x 10 screen
// cells the run covers. Any change of a draw call brings the draw calls
// back (UIPanel::UpdateSelf) and hides the batches.
//
// The capture draws the run on its own layer through a camera of its own
// into a texture cleared to opaque black, with the alpha channel of every
// draw written as "what still shows of the backdrop" (alpha factors zero
// and one-minus-source-alpha): the picture's colour is the run composited
// over black and its alpha the backdrop's share, so the batch shader
// (colour = picture + backdrop x alpha) draws what the run would have.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderers.h"
#include "engine/render/Screen.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr const char* kBatchShader = "Hidden/Unlit/Transparent Colored Panel";

// The set-up's inputs: it is rebuilt when they change.
struct CommonState {
    int screenWidth = 0;
    int screenHeight = 0;
    Vector2 gridSize;
};
CommonState& Common() {
    static CommonState s;
    return s;
}

int LayerOf(const char* name) {
    int layer = engine::LayerMask::NameToLayer(name);
    return layer < 0 ? 0 : layer;
}

}  // namespace

bool UIPanel::MeshRect::IntersectOther(Vector3 oMax, Vector3 oMin) const {
    auto overlap = [](float aMin, float aMax, float bMin, float bMax) { return aMin < bMax && bMin < aMax; };
    return overlap(min.x, max.x, oMin.x, oMax.x) && overlap(min.y, max.y, oMin.y, oMax.y);
}

void UIPanel::DrawStat::DestroyThis() {
    if (drawObj) engine::Object::Destroy(drawObj.get());
    drawObj = nullptr;
    if (drawTex) engine::RenderTexture::ReleaseTemporary(drawTex);
    drawTex.reset();
    if (drawMat) engine::Object::Destroy(drawMat.get());
    drawMat.reset();
    if (drawMesh) engine::Object::Destroy(drawMesh.get());
    drawMesh.reset();
    drawCall = nullptr;
}

void UIPanel::InitCommon() {
    UIRoot* root = UIRoot::ActiveMainRoot();
    UIPanel* rootPanel = root ? root->gameObject()->GetComponent<UIPanel>() : nullptr;
    Vector2 grid{};
    if (rootPanel) {
        Corners c = rootPanel->localCorners();
        grid = {std::abs(c[2].x - c[0].x), std::abs(c[2].y - c[0].y)};
    }
    CommonState& state = Common();
    const int sw = engine::Graphics::screenWidth(), sh = engine::Graphics::screenHeight();
    // Built once, and again when the screen (and with it the root panel)
    // changed size or the camera or the batch root went away: nothing is
    // ever rendered through a destroyed camera or onto a stale grid.
    if (commonMeshInited && drawCamera && staticParent && state.screenWidth == sw && state.screenHeight == sh &&
        state.gridSize == grid)
        return;
    commonMeshInited = true;
    state.screenWidth = sw;
    state.screenHeight = sh;
    state.gridSize = grid;

    if (!staticParent) {
        engine::GameObject* go = engine::GameObject::Create("PanelStaticDrawRoot");
        if (engine::GameObject* dc = engine::GameObject::Find("DC Manager")) go->transform()->SetParent(dc->transform(), false);
        else engine::Object::DontDestroyOnLoad(go);
        go->transform()->set_position({0, 0, 0});
        staticParent = go->transform();
    }
    if (!drawCamera && root) {
        engine::GameObject* go = engine::GameObject::Create("DrawCamera");
        auto* cam = go->AddComponent<engine::CameraComponent>();
        go->transform()->SetParent(root->transform(), false);
        go->transform()->set_localPosition({0, 0, 0});
        go->transform()->set_position(root->transform()->position() + Vector3{0, 0, -5});
        go->transform()->set_localScale({1, 1, 1});
        cam->cullingMask = 1 << LayerOf("UI_UP_2");
        cam->orthographic = true;
        cam->orthographicSize = 1;
        cam->farClipPlane = 10;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = {0, 0, 0, 1};
        go->SetActive(false);
        drawCamera = cam;
    }

    MeshRects.clear();
    commonVerts.clear();
    commonUVs.clear();
    const float n = static_cast<float>(splitSize);
    for (int i = 0; i <= splitSize; ++i)
        for (int j = 0; j <= splitSize; ++j) {
            commonVerts.push_back({grid.x * (j / n - 0.5f), grid.y * (i / n - 0.5f), 0});
            commonUVs.push_back({j / n, i / n});
        }
    const int row = splitSize + 1;
    for (int r = 0; r < splitSize; ++r)
        for (int c = 0; c < splitSize; ++c) {
            const int v = r * row + c;
            MeshRect cell;
            cell.min = commonVerts[static_cast<std::size_t>(v)];
            cell.max = commonVerts[static_cast<std::size_t>(v + row + 1)];
            cell.index = r * splitSize + c;
            const int tris[6] = {v, v + row, v + row + 1, v + row + 1, v + 1, v};
            std::copy(std::begin(tris), std::end(tris), cell.trangles);
            MeshRects.push_back(cell);
        }
}

void UIPanel::CheckDrawcallIntersects(Vector3 max, Vector3 min, std::vector<int>& index) {
    for (const MeshRect& cell : MeshRects)
        if (cell.IntersectOther(max, min) && std::find(index.begin(), index.end(), cell.index) == index.end())
            index.push_back(cell.index);
}

void UIPanel::UpdateStaticBatch() {
    if (CanStaticBatch && EnableStaticBatch) {
        if (ResCommon::GlobalNowTime - dirtyTime > batchTime && drawCalls.size >= 2) {
            ShowStaticDraw();
            return;
        }
    }
    if (!showStatic) return;
    for (DrawStat& s : staticDrawStat)
        if (s.drawObj) s.drawObj->SetActive(false);
    showStatic = false;
    // Switched off while shown: the hidden draw calls draw again.
    if (!(CanStaticBatch && EnableStaticBatch))
        for (int i = 0; i < drawCalls.size; ++i)
            if (drawCalls.buffer[i]->BatchHide) {
                drawCalls.buffer[i]->BatchHide = false;
                drawCalls.buffer[i]->EnableMeshRenderer();
            }
}

void UIPanel::ShowStaticDraw() {
    InitCommon();
    if (showStatic || drawCalls.size == 0) return;
    showStatic = true;
    int k = 0, s = 0, e = 0;
    for (int i = 0; i < drawCalls.size; ++i) {
        UIDrawCall* dc = drawCalls.buffer[i];
        for (int w = 0; w < dc->widgets.size; ++w) {
            UIWidget* widget = dc->widgets.buffer[w];
            if (widget && !widget->canDynamicBatch) {
                if (e - s >= batchSize) BatchDrawCall(k++, s, e);
                s = i + 1;
            }
        }
        e = i;
    }
    if (e - s >= batchSize) BatchDrawCall(k, s, e);
    for (int i = static_cast<int>(staticDrawStat.size()) - 1; i > k; --i) {
        staticDrawStat[static_cast<std::size_t>(i)].DestroyThis();
        staticDrawStat.erase(staticDrawStat.begin() + i);
    }
}

void UIPanel::BatchDrawCall(int nowIndex, int start, int end) {
    UIRoot* root = UIRoot::ActiveMainRoot();
    if (!root || !drawCamera || start < 0 || end >= drawCalls.size || start > end) return;
    engine::Transform* rootT = root->transform();
    const int sw = engine::Graphics::screenWidth(), sh = engine::Graphics::screenHeight();
    const int uiLayer = LayerOf("UI"), captureLayer = LayerOf("UI_UP_2");

    if (static_cast<int>(staticDrawStat.size()) <= nowIndex) staticDrawStat.resize(static_cast<std::size_t>(nowIndex) + 1);
    DrawStat& stat = staticDrawStat[static_cast<std::size_t>(nowIndex)];
    // A batch is reused by number; what went away with the set-up (the
    // screen's size, its objects) is made again.
    if (stat.drawTex && (stat.drawTex->width() != sw || stat.drawTex->height() != sh)) {
        engine::RenderTexture::ReleaseTemporary(stat.drawTex);
        stat.drawTex.reset();
    }
    if (!stat.drawTex) {
        stat.drawTex = engine::RenderTexture::GetTemporary(sw, sh, 0);
        stat.drawTex->filterMode = engine::FilterMode::Point;
        if (stat.drawMat) stat.drawMat->set_mainTexture(stat.drawTex);
    }
    if (!stat.drawObj) {
        engine::GameObject* go = engine::GameObject::Create(name() + "_static");
        go->transform()->SetParent(staticParent.get(), false);
        go->set_layer(uiLayer);
        go->transform()->set_position(rootT->position());
        go->transform()->set_localScale(rootT->lossyScale());
        go->AddComponent<engine::MeshFilter>();
        ResCommon& hub = ResCommon::instance();
        stat.drawMat = std::make_shared<engine::Material>(hub.findShader ? hub.findShader(kBatchShader) : nullptr);
        stat.drawMat->set_name(name() + "_static");
        stat.drawMat->set_mainTexture(stat.drawTex);
        go->AddComponent<engine::MeshRenderer>()->material = stat.drawMat;
        stat.drawObj = go;
    }
    if (!stat.drawMesh || stat.drawMesh->vertices.size() != commonVerts.size()) {
        stat.drawMesh = std::make_shared<engine::Mesh>();
        stat.drawMesh->set_name(name() + "_static");
        stat.drawMesh->vertices = commonVerts;
        stat.drawMesh->uv = commonUVs;
    }
    stat.drawCall = drawCalls.buffer[start];

    const int srcId = SrcAlphaBendModeID(), dstId = DstAlphaBendModeID();
    std::vector<int> cells;
    for (int i = start; i <= end; ++i) {
        UIDrawCall* dc = drawCalls.buffer[i];
        dc->BatchHide = true;
        auto* filter = dc->gameObject() ? dc->gameObject()->GetComponent<engine::MeshFilter>() : nullptr;
        if (!filter) continue;
        dc->gameObject()->set_layer(captureLayer);
        if (const auto& m = dc->dynamicMaterial(); m && m->shader()) {
            dc->SrcAlphaBlendMode = static_cast<int>(m->GetFloat(srcId));
            dc->DstAlphaBlendMode = static_cast<int>(m->GetFloat(dstId));
            m->SetInt(srcId, 0);
            m->SetInt(dstId, 10);
        }
        if (!filter->mesh) continue;
        const engine::Bounds b = filter->mesh->bounds();
        engine::Transform* t = dc->transform();
        Vector3 max = rootT->InverseTransformPoint(t->TransformPoint(b.max()));
        Vector3 min = rootT->InverseTransformPoint(t->TransformPoint(b.min()));
        CheckDrawcallIntersects(max, min, cells);
    }

    engine::GameObject* camObj = drawCamera->gameObject();
    camObj->SetActive(true);
    drawCamera->targetTexture = stat.drawTex;
    drawCamera->Render();
    drawCamera->targetTexture = nullptr;
    camObj->SetActive(false);

    for (int i = start; i <= end; ++i) {
        UIDrawCall* dc = drawCalls.buffer[i];
        dc->DisableMeshRenderer();
        if (dc->gameObject()) dc->gameObject()->set_layer(uiLayer);
        if (const auto& m = dc->dynamicMaterial()) {
            m->SetInt(srcId, dc->SrcAlphaBlendMode);
            m->SetInt(dstId, dc->DstAlphaBlendMode);
        }
    }

    std::vector<std::int32_t> tris;
    tris.reserve(cells.size() * 6);
    for (int cell : cells)
        for (int v : MeshRects[static_cast<std::size_t>(cell)].trangles) tris.push_back(v);
    stat.drawMesh->SetTriangles(std::move(tris));
    if (auto* filter = stat.drawObj->GetComponent<engine::MeshFilter>()) filter->mesh = stat.drawMesh;
    stat.drawObj->SetActive(true);
}

void UIPanel::UpdateStaticQueues() {
    for (DrawStat& s : staticDrawStat)
        if (s.drawCall && s.drawMat) s.drawMat->set_renderQueue(s.drawCall->renderQueue());
}

void UIPanel::DestroyStaticBatches() {
    for (int i = static_cast<int>(staticDrawStat.size()) - 1; i >= 0; --i)
        staticDrawStat[static_cast<std::size_t>(i)].DestroyThis();
    staticDrawStat.clear();
}

}  // namespace wc
