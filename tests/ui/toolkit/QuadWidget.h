#pragma once
// A widget that fills one quad (or a chosen vertex count) with its own
// material: the test and benchmark stand-in for sprites.
#include <memory>

#include "engine/render/Material.h"
#include "ui/toolkit/UIWidget.h"

namespace uitest {

class QuadWidget : public wc::UIWidget {
public:
    std::shared_ptr<engine::Material> mat;
    int fills = 0;
    int vertexCount = 4;  // a multiple of 4 fills quads; others test the draw call's checks

    WidgetType widgetType() const override { return WidgetType::Sprite; }
    bool hasFrameHooks() const override { return frameHooks; }
    bool frameHooks = false;  // no OnUpdate or UpdateRes of its own
    int updates = 0, resSteps = 0;
    void OnUpdate() override { ++updates; }
    void UpdateRes() override { ++resSteps; }
    std::shared_ptr<engine::Material> material() const override { return mat; }
    void set_material(std::shared_ptr<engine::Material> m) override { mat = std::move(m); }
    void OnFill(wc::BetterListVector3& v, wc::BetterListVector2& u, wc::BetterListColor32& c) override {
        ++fills;
        engine::Vector4 d = drawingDimensions();
        engine::Color col = mColor;
        col.a = _finalAlpha;
        engine::Color32 c32 = engine::Color32::FromColor(col);
        const engine::Vector3 corners[4] = {{d.x, d.y, 0}, {d.x, d.w, 0}, {d.z, d.w, 0}, {d.z, d.y, 0}};
        for (int i = 0; i < vertexCount; ++i) {
            v.Add(corners[i % 4]);
            u.Add(engine::Vector2{0, 0});
            c.Add(c32);
        }
    }
};

}  // namespace uitest
