#pragma once
// Sprite atlases: one texture behind a material plus a named list of sprite
// rectangles. An atlas may hand every query to a replacement atlas, and may
// answer every sprite name with one placeholder sprite.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"

namespace wc {

// One sprite inside an atlas, in atlas pixels, y from the top.
struct UISpriteData {
    std::string name = "Sprite";
    int x = 0, y = 0, width = 0, height = 0;
    int offsetX = 0, offsetY = 0;
    int originWidth = 0, originHeight = 0;
    int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
    int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;

    bool hasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
    bool hasPadding() const { return (paddingLeft | paddingRight | paddingTop | paddingBottom) != 0; }
    // Copies every field; the untrimmed size falls back to the source's
    // width and height where the source has none. Null changes nothing.
    void CopyFrom(const UISpriteData* o);
    // Empty when the record can be drawn, else the first field at fault
    // (negative or overflowing rectangle, borders or paddings that do not
    // fit), with the reason in `why` when given. Shared by the atlas tool,
    // the template reader and the run-time check.
    std::string Validate(std::string* why = nullptr) const;
};

class UIAtlas : public engine::Cloneable<UIAtlas, engine::Behaviour> {
public:
    // Legacy sprite list entry: outer and inner rectangles in pixels or
    // texture coordinates, float paddings.
    struct Sprite {
        std::string name;
        engine::Rect outer, inner;
        bool rotated = false;
        float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    };
    enum class Coordinates { Pixels = 0, TexCoords = 1 };
    using delGetSpriteAtlasMap = std::function<void()>;

    std::shared_ptr<engine::Material> material;
    std::vector<std::shared_ptr<UISpriteData>> mSprites;
    std::map<std::string, int> mSpriteIndices;
    float mPixelSize = 1;
    // A UIAtlas (the handle needs a complete type).
    engine::Ref<engine::Behaviour> mReplacement;
    int mPMA = -1;
    std::vector<Sprite> sprites;
    Coordinates mCoordinates = Coordinates::Pixels;
    std::shared_ptr<engine::Material> gMaterial;
    std::shared_ptr<engine::Material> blinkMaterail;
    std::string defaultSpriteName;
    int CacheTime = 0;
    engine::FilterMode filterMode = engine::FilterMode::Bilinear;
    int pngZipLevel = 80;
    int alphaZipLevel = 80;
    bool beWithPng = false;
    bool losslessWebp = false;
    bool decodeAsync = false;
    bool refreshRelated = false;

    static inline delGetSpriteAtlasMap DelGetSpriteAtlasMap;

    // The sprite of that name (a fresh copy of the default sprite when one
    // is set), or null.
    std::shared_ptr<UISpriteData> GetSprite(const std::string& name);
    void UseAsDefaultAtlas(const std::string& spriteName);

    std::shared_ptr<engine::Material> spriteMaterial();
    void set_spriteMaterial(std::shared_ptr<engine::Material> m);
    std::shared_ptr<engine::Material> grayMaterial() { return last()->gMaterial; }
    void set_grayMaterial(std::shared_ptr<engine::Material> m) { last()->gMaterial = std::move(m); }
    std::vector<std::shared_ptr<UISpriteData>>& spriteList();
    void set_spriteList(std::vector<std::shared_ptr<UISpriteData>> list);
    std::shared_ptr<engine::Texture> texture();
    float pixelSize();
    void set_pixelSize(float v);
    UIAtlas* replacement() const;
    void set_replacement(UIAtlas* r);
    bool premultipliedAlpha();
    void MarkSpriteListAsChanged();
    void MarkAsChanged() {}
    // Converts the legacy list into sprite records once.
    bool Upgrade();

private:
    // The end of the replacement chain (a cycle stops where it closes).
    UIAtlas* last();
    std::shared_ptr<UISpriteData> Lookup(const std::string& name);
};

// The integer columns of a sprite record as templates and the atlas tool
// store them (the field names above), and the check both apply to a sprite
// list: every name set and listed once, every record valid. False with the
// part at fault ("[2].borderLeft") and why.
const std::vector<std::string>& SpriteColumnNames();
bool CheckSpriteList(const std::vector<engine::NamedRecord>& list, std::string& where, std::string& why);

}  // namespace wc
