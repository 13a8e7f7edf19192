#pragma once
// A filled polygon in one solid colour, drawn by its own mesh renderer at
// the widgets' place in the draw order: the widget itself is a tiny quad on
// a private texture, so it always has its own draw call, and the render
// queue the panel gives that draw call is copied to the polygon's material.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MathColor.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture.h"
#include "script/LuaValue.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class UIPolygon : public UIWidget {
public:
    engine::MeshRenderer* render = nullptr;
    std::shared_ptr<engine::Mesh> mesh;
    engine::Ref<UIAtlas> atlas;  // kept field; the polygon draws no sprite
    std::string mAtlasName;
    std::string spriteName;
    bool mDirty = false;
    std::vector<engine::Vector2> uv;
    std::vector<engine::Vector3> vertex;
    std::vector<engine::Color> colors = std::vector<engine::Color>(4, engine::Color::white());  // not drawn
    LuaFunctionPtr ResLoadCallback;
    std::shared_ptr<engine::RenderTexture> tex;

    static inline const std::string kShaderName = "Z/Character/Unlit/Transparent";

    ~UIPolygon() override;
    std::shared_ptr<engine::Component> Clone() const override;

    // Null (with a line) for fewer than three points or a point that is
    // not a finite number. Triangles are each three consecutive points;
    // one or two left over belong to none.
    static UIPolygon* Create(engine::GameObject* parent, const std::vector<engine::Vector2>& vertices);

    WidgetType widgetType() const override { return WidgetType::Polygon; }
    // Its own material and texture: the widget never shares a draw call.
    std::shared_ptr<engine::Material> material() const override { return render ? render->material : nullptr; }
    std::shared_ptr<engine::Texture> mainTexture() const override { return tex; }
    // The "_Color" of the polygon's material (white without one).
    engine::Color color() const;
    void set_color(engine::Color c);

    void OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) override;
    void OnDestroy() override;

protected:
    void OnStart() override;

private:
    // Mesh, filter and renderer for `vertex` (also what a template's stored
    // points are built with).
    void BuildMesh();
};

}  // namespace wc
