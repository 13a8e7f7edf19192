/*
 * Records what a rendered frame drew and saves it as JSON lines. KeepDrawList installs a frame
 * observer that rebuilds the caller's vector, calling DescribeDraw for each item to add object
 * paths, label texts and a pixel rectangle while the scene objects can still be read.
 * WriteDrawList works from that vector alone, so the observer must be in place before the frame to
 * be written is rendered.
 */
#include "apps/wclient/DrawList.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UIDrawCall.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPanel.h"

namespace wc {

std::string ObjectPath(const engine::GameObject* object) {
    if (!object) return {};
    std::string path = object->name();
    const engine::Transform* own = object->transform();
    // Climbs to the root, putting each parent's name in front: "label", "panel/label", "UI
    // Root/panel/label". An object without a transform keeps its bare name.
    for (const engine::Transform* t = own ? own->parent() : nullptr; t && t->gameObject(); t = t->parent())
        path = t->gameObject()->name() + "/" + path;
    return path;
}

void DescribeDraw(DrawListEntry& e, const std::vector<const engine::Camera*>& cameras) {
    const engine::DrawItem& d = e.item;
    if (const engine::GameObject* go = d.object) {
        const auto* dc = go->GetComponent<UIDrawCall>();
        if (dc && dc->panel) {
            // The panel's widgets in drawing order; those filled into this batch.
            for (const UIWidget* w : dc->panel->widgets) {
                // Widgets of the panel that belong to another draw call are skipped. Each one kept
                // adds a source but only labels add a text: a sprite and a label give two sources
                // and one text, so the two lists do not match by index.
                if (!w || w->drawCall() != dc) continue;
                e.sources.push_back(ObjectPath(w->gameObject()));
                if (const auto* label = dynamic_cast<const UILabel*>(w)) e.texts.push_back(BrimText::ToUtf8(label->text()));
            }
        } else {
            e.sources.push_back(ObjectPath(go));
        }
    }
    if (!d.mesh || d.mesh->vertices.empty()) return;
    for (const engine::Camera* c : cameras) {
        // An item bound to a camera matches that camera alone, whatever its layer; an unbound one
        // matches by layer. KeepDrawList uses the same test for the camera names, so change both
        // together.
        if (!c || !c->enabled || (d.camera ? d.camera != c : !c->SeesLayer(d.layer))) continue;
        const int w = c->targetTexture ? c->targetTexture->width() : engine::Graphics::screenWidth();
        const int h = c->targetTexture ? c->targetTexture->height() : engine::Graphics::screenHeight();
        bool any = false;
        engine::Rect r;
        auto cover = [&](const engine::Matrix4x4& m) {
            engine::Rect one;
            if (!c->ScreenBounds(d.mesh->vertices, m, w, h, one)) return;
            if (!any) {
                r = one;
            } else {
                // The far edges are taken before x and y are overwritten. Spans 10 to 30 and 25 to
                // 40 give x1 = 40, x = 10 and width 30.
                const float x1 = std::max(r.x + r.width, one.x + one.width), y1 = std::max(r.y + r.height, one.y + one.height);
                r.x = std::min(r.x, one.x), r.y = std::min(r.y, one.y);
                r.width = x1 - r.x, r.height = y1 - r.y;
            }
            any = true;
        };
        if (d.instances && !d.instances->empty()) {
            for (const engine::Matrix4x4& m : *d.instances) cover(d.localToWorld * m);
        } else {
            cover(d.localToWorld);
        }
        // Later cameras are not tried when the first matching one gives no bounds.
        if (!any) return;
        // Whole pixels touched, flipped to a top-left origin.
        const float x0 = std::floor(r.x), x1 = std::ceil(r.x + r.width);
        // With h = 600, r.y = 99.5 and r.height = 50.2, top is floor(450.3) = 450 and bottom is
        // ceil(500.5) = 501, so 51 rows.
        const float top = std::floor(static_cast<float>(h) - (r.y + r.height)), bottom = std::ceil(static_cast<float>(h) - r.y);
        e.rect = {x0, top, x1 - x0, bottom - top};
        e.hasRect = true;
        return;
    }
}

void KeepDrawList(std::vector<DrawListEntry>& last) {
    // The observer holds a reference, so `last` must outlive it.
    engine::Graphics::SetFrameObserver(
        [&last](const engine::RenderQueue& frame, const std::vector<const engine::Camera*>& cameras) {
            last.clear();
            for (const auto& item : frame.items()) {
                DrawListEntry e;
                e.item = item;
                if (item.mesh && item.material)
                    for (const engine::Camera* c : cameras)
                        if (c && c->enabled && (item.camera ? item.camera == c : c->SeesLayer(item.layer))) e.cameras.push_back(c->name);
                // Without a mesh or material no camera is passed, so the draw gets its sources but
                // no rectangle.
                DescribeDraw(e, item.mesh && item.material ? cameras : std::vector<const engine::Camera*>{});
                // Cleared only now because DescribeDraw needs the pointer.
                e.item.object = nullptr;
                last.push_back(std::move(e));
            }
        });
}

bool WriteDrawList(const std::string& path, const std::vector<DrawListEntry>& entries, std::string& error) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + tmp;
            return false;
        }
        for (const auto& e : entries) {
            const engine::DrawItem& d = e.item;
            nlohmann::json j;
            j["object"] = d.name;
            j["layer"] = d.layer;
            j["queue"] = d.ResolvedQueue();
            j["sorting"] = d.sortingOrder;
            j["material"] = d.material ? d.material->name() : std::string();
            j["shader"] = d.material && d.material->shader() ? d.material->shader()->name() : std::string();
            auto tex = d.material ? d.material->mainTexture() : nullptr;
            j["texture"] = tex ? tex->name() : std::string();
            j["vertices"] = d.mesh ? d.mesh->vertexCount() : 0;
            j["indices"] = d.mesh ? d.mesh->GetTriangles(d.subMesh).size() : 0;
            j["cameras"] = e.cameras;
            nlohmann::json vectors = nlohmann::json::object();
            if (d.material)
                for (const auto& [id, v] : d.material->vectors()) {
                    std::string name = engine::Shader::PropertyName(id);
                    // rfind(..., 0) == 0 tests for a prefix, so "_ClipRange0" passes as well as
                    // "_ClipRange"; the other three names must match exactly.
                    if (name.rfind("_ClipRange", 0) == 0 || name.rfind("_ClipArgs", 0) == 0 ||
                        name == "_ClipSharpness" || name == "_AlphaSrcMode" || name == "_AlphaDstMode")
                        vectors[name] = {v.x, v.y, v.z, v.w};
                }
            j["vectors"] = vectors;
            j["sources"] = e.sources;
            j["texts"] = e.texts;
            if (e.hasRect) {
                // floor and ceil have already made these whole; the cast makes the JSON read 12,
                // not 12.0.
                j["rect"] = {static_cast<long long>(e.rect.x), static_cast<long long>(e.rect.y),
                             static_cast<long long>(e.rect.width), static_cast<long long>(e.rect.height)};
            } else {
                j["rect"] = nullptr;
            }
            out << j.dump() << '\n';
        }
        // Buffered bytes may fail only when flushed, so this is tested before the rename replaces
        // the old file.
        if (!out.flush()) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        // The message is built first because remove reuses `ec` and overwrites it.
        error = "cannot replace " + path + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace wc
