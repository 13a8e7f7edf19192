/*
 * Builds atlases and sprites directly in the scene, so a sprite test needs no bundle or asset
 * file. A test fills the empty atlas from NewAtlas with records from SpriteRecord, hands it to
 * NewSprite, then either runs frames or reads the geometry through FillOf. The objects come back
 * as raw pointers that are valid until the base fixture clears the scene.
 */
#pragma once
// Atlases built in memory for sprite tests: a 64 x 64 texture behind a
// material, sprite records given by name and rectangle.
#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UISprite.h"

namespace uitest {

inline std::shared_ptr<wc::UISpriteData> SpriteRecord(const std::string& name, int x, int y, int w, int h,
                                                      int border = 0) {
    auto d = std::make_shared<wc::UISpriteData>();
    d->name = name;
    d->x = x, d->y = y, d->width = w, d->height = h;
    d->borderLeft = d->borderRight = d->borderTop = d->borderBottom = border;
    return d;
}

class SpriteTest : public ToolkitTest {
protected:
    wc::UIAtlas* NewAtlas(const std::string& name = "Atlas", int size = 64) {
        auto* go = engine::GameObject::Create(name);
        auto* a = go->AddComponent<wc::UIAtlas>();
        auto mat = NewMaterial();
        mat->set_mainTexture(std::make_shared<engine::Texture2D>(size, size));
        a->set_spriteMaterial(mat);
        return a;
    }
    // A sprite under a panel showing `sprite` of `atlas`, not started.
    wc::UISprite* NewSprite(wc::UIAtlas* atlas, const std::string& sprite, int w = 100, int h = 100) {
        // The first sprite makes the panel and later ones share it; a test that has set panel
        // itself keeps its own.
        if (!panel) panel = NewPanel();
        auto* go = engine::GameObject::Create("Sprite");
        go->transform()->SetParent(panel->transform(), false);
        auto* s = go->AddComponent<wc::UISprite>();
        s->mWidth = w;
        s->mHeight = h;
        if (atlas) s->set_atlas(atlas);
        if (!sprite.empty()) s->set_spriteName(sprite);
        return s;
    }
    struct Streams {
        wc::BetterListVector3 v;
        wc::BetterListVector2 u;
        wc::BetterListColor32 c;
    };
    static Streams FillOf(wc::UIWidget* w) {
        Streams s;
        // Calls OnFill directly on empty lists, without a panel pass, so the streams hold this
        // widget's output alone.
        w->OnFill(s.v, s.u, s.c);
        return s;
    }
    wc::UIPanel* panel = nullptr;
};

}  // namespace uitest
