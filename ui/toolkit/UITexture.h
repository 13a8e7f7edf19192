#pragma once
// The texture widget: one texture (as a rule an icon) drawn with the sprite
// layouts. The icon is found by name and path through the hook hub; a
// texture may also be set directly. Gray, blink and blurred presentations,
// a transparent border for captures, and window-group reports.
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "ui/toolkit/UIBasicSprite.h"

namespace wc {

class LuaFunction;
class UIDynamicAtlas;

class UITexture : public UIBasicSprite {
public:
    using ReduceResRefDelegate = std::function<void(engine::GameObject* go, const std::string& name)>;

    engine::Rect mRect{0, 0, 1, 1};
    std::shared_ptr<engine::Texture> mTexture;
    std::shared_ptr<engine::Material> mMat;
    mutable std::shared_ptr<engine::Shader> mShader;
    mutable std::shared_ptr<engine::Shader> mGrayShader;
    engine::Vector4 mBorder;
    bool mFixedAspect = false;
    mutable int mPMA = -1;
    std::string mTextureName;
    std::string mPath;
    std::shared_ptr<LuaFunction> ResLoadCallback;
    bool dirty = true;
    bool lossless = false;
    bool mBlur = false;
    bool useDynamicAtlas = false;
    UIDynamicAtlas* dynamicAtlas = nullptr;
    int groupIndex = -1;
    std::shared_ptr<engine::Material> grayMaterial;
    std::shared_ptr<engine::RenderTexture> blurTexture;
    bool mGray = false;
    std::shared_ptr<engine::Material> blinkMaterail;
    bool blink = false;
    int power = 2;
    float radius = 5;
    int iterations = 2;
    std::string mShaderName;

    static inline ReduceResRefDelegate reduceResRefDelegate;

    // What the widget asks of the runtime icon atlas, which sits above the
    // toolkit and installs these when it is made: the packed icon's
    // rectangle while the widget fills its geometry (false: keep its own),
    // and letting go of the icon when the widget is cleared.
    struct DynamicAtlasHooks {
        std::function<bool(UIDynamicAtlas* atlas, UITexture* widget, engine::Rect& outer, engine::Rect& inner)>
            outerAndInner;  // [optional]
        std::function<void(UIDynamicAtlas* atlas, UITexture* widget)> reduceRef;  // [optional]
    };
    static inline DynamicAtlasHooks dynamicAtlasHooks;

    std::shared_ptr<engine::Component> Clone() const override;
    WidgetType widgetType() const override { return WidgetType::Texture; }

    const std::string& TextureName() const { return mTextureName; }
    void set_TextureName(const std::string& v);
    const std::string& TexturePath() const { return mPath; }
    void set_TexturePath(const std::string& v);
    engine::Rect uvRect() const { return mRect; }
    void set_uvRect(engine::Rect r);
    engine::Vector4 border() const override { return mBorder; }
    void set_border(engine::Vector4 b) override;
    bool fixedAspect() const { return mFixedAspect; }
    void set_fixedAspect(bool on);
    bool Gray() const { return mGray; }
    void set_Gray(bool on);
    bool Blink() const { return blink; }
    void set_Blink(bool on);
    bool Blur() const { return mBlur; }
    void set_Blur(bool on);
    const std::string& ShaderName() const { return mShaderName; }
    void set_ShaderName(const std::string& name);
    bool isDynamic() const;

    std::shared_ptr<engine::Material> material() const override;
    void set_material(std::shared_ptr<engine::Material> m) override;
    std::shared_ptr<engine::Texture> mainTexture() const override;
    void set_mainTexture(std::shared_ptr<engine::Texture> t) override;
    std::shared_ptr<engine::Shader> shader() const override;
    void set_shader(std::shared_ptr<engine::Shader> s) override;
    bool premultipliedAlpha() const override;
    engine::Vector4 drawingDimensions() const override;
    void OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) override;
    void MakePixelPerfect() override;
    void UpdateRes() override;
    void OnRelease() override;
    void OnUpdate() override;

    void ChangeSprite(const std::string& textureName, const std::string& texturePath);
    void SetTexture(std::shared_ptr<engine::Texture> tex);
    void SetMainTexAndForceUpdate(std::shared_ptr<engine::Texture> tex);
    void SetSize(int width, int height) { SetDimensions(width, height); }
    void GetTexture();
    void Clear();
    void InitGray();
    void InitBlink();
    void InitBlur();
    void InitBorderTransparent(float top, float down, float left, float right);
    void InitAfterResLoad();
    void CheckNeedOpenWindow();

    // Texture size as drawn: divided by the hub's UIWebpScale when that is
    // below 1 (a scale of 0 or less counts as 1), then made even.
    static void ShippedSize(int& width, int& height);

    static UITexture* Create(const std::string& textureName, engine::GameObject* parent,
                             const std::string& texturePath);
    static UITexture* Create(engine::GameObject* parent);
    static UITexture* Create(const std::string& name, engine::GameObject* parent, const std::string& texturePath,
                             int width, int height);

    void OnEnable() override;
    void OnDestroy() override;

private:
    // Gray and blink: a material of their own from the texture or the own
    // material, made when missing or after a change.
    void InitVariant(std::shared_ptr<engine::Material>& slot, const char* suffix);
    std::shared_ptr<engine::Shader> Find(const std::string& name) const;
};

}  // namespace wc
