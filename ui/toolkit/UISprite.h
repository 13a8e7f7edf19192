#pragma once
// The atlas sprite widget. It never loads anything: it names its atlas and
// asks the hook hub for it, directly or through the window-open queue,
// waits while the atlas texture is being decoded, shares the atlas's gray
// and blink materials, and gives its counted atlas reference back when it
// lets go of the atlas.
#include <functional>
#include <memory>
#include <string>

#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UIBasicSprite.h"

namespace wc {

class LuaFunction;

class UISprite : public UIBasicSprite {
public:
    using ReduceAtlasCountDelegate = std::function<void(UISprite* sprite, const std::string& atlasName)>;

    engine::Ref<UIAtlas> mAtlas;
    std::string mAtlasName;
    std::string mSpriteName;
    std::shared_ptr<UISpriteData> mSprite;
    bool mSpriteSet = false;
    bool mFillCenter = true;
    bool dirty = true;
    std::function<void()> ResLoadCallback;
    std::shared_ptr<LuaFunction> resLoadCallback;
    bool PerfectAfterLoad = false;
    bool mGray = false;
    bool blink = false;
    bool ignoreBatch = false;
    bool hasRefAtlas = false;
    int groupIndex = -1;

    static inline ReduceAtlasCountDelegate ReduceAtlasCountHandler;

    std::shared_ptr<engine::Component> Clone() const override;

    const std::string& AtlasName() const { return mAtlasName; }
    void set_AtlasName(const std::string& name);
    UIAtlas* atlas() const { return mAtlas.get(); }
    void set_atlas(UIAtlas* a);
    const std::string& spriteName() const { return mSpriteName; }
    void set_spriteName(const std::string& name);
    bool Gray() const { return mGray; }
    void set_Gray(bool on);
    bool Blink() const { return blink; }
    void set_Blink(bool on);
    bool fillCenter() const { return centerType != AdvancedType::Invisible; }
    void set_fillCenter(bool on);
    bool isValid() { return GetAtlasSprite() != nullptr; }

    engine::Vector4 border() const override;
    float pixelSize() const override;
    bool premultipliedAlpha() const override;
    std::shared_ptr<engine::Material> material() const override;
    engine::Vector4 drawingDimensions() const override;
    int minWidth() const override;
    int minHeight() const override;
    void MakePixelPerfect() override;
    void OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) override;
    void UpdateRes() override;
    void OnRelease() override;
    void OnUpdate() override;

    virtual void InitAtlas();
    void InitAfterLoadAtlas();
    void CheckNeedOpenWindow();
    void Clear();
    UISpriteData* GetAtlasSprite();
    void SetAtlasSprite(std::shared_ptr<UISpriteData> sp);
    void InitGray();
    void InitBlink();

    static UISprite* Create(engine::GameObject* parent);
    static UISprite* Create(const std::string& name, engine::GameObject* parent);
    static UISprite* Create(const std::string& name, engine::GameObject* parent, const std::string& atlas,
                            const std::string& sprite);

    void OnDisable() override;

protected:
    void OnInit() override;
    void OnStart() override;
    // The sprite's stored fields, for the clones of this kind and its kinds.
    void CopySpriteFields(const UISprite& o);

private:
    // Shared by gray and blink: the atlas's variant material, made once.
    void InitVariant(std::shared_ptr<engine::Material> UIAtlas::*slot, const char* suffix);
    // The record drawn last was refused (logged once per record).
    const UISpriteData* badRecord_ = nullptr;
};

}  // namespace wc
