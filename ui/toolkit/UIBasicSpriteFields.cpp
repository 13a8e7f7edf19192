// Template fields of the image widgets and of atlases, so a bundle can hold
// an atlas template (material and sprite list) and window templates whose
// sprites draw from it, or whose texture widgets show a texture of the
// bundle, without asking any hook.
#include <set>

#include "engine/assets/ComponentRegistry.h"
#include "ui/toolkit/ToolkitFields.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"

namespace wc {
namespace {

using engine::NamedRecord;
using engine::RecordList;
using Sprites = std::vector<std::shared_ptr<UISpriteData>>;

// The integer fields of a sprite record, in their stored order.
constexpr int UISpriteData::*kSpriteColumns[] = {
    &UISpriteData::x,           &UISpriteData::y,           &UISpriteData::width,
    &UISpriteData::height,      &UISpriteData::offsetX,     &UISpriteData::offsetY,
    &UISpriteData::originWidth, &UISpriteData::originHeight, &UISpriteData::borderLeft,
    &UISpriteData::borderRight, &UISpriteData::borderTop,   &UISpriteData::borderBottom,
    &UISpriteData::paddingLeft, &UISpriteData::paddingRight, &UISpriteData::paddingTop,
    &UISpriteData::paddingBottom};
// Paired by position with kSpriteColumns: name n describes the member at index n, so both lists
// must change together and in the same order. The stored records hold bare values, so moving an
// entry would make existing data land in other members.
const std::vector<std::string> kSpriteColumnNames = {
    "x",           "y",           "width",      "height",      "offsetX",     "offsetY",
    "originWidth", "originHeight", "borderLeft", "borderRight", "borderTop",   "borderBottom",
    "paddingLeft", "paddingRight", "paddingTop", "paddingBottom"};

// Values are matched by position. A short record leaves the remaining members at their
// UISpriteData defaults, and surplus values are ignored: four values fill x, y, width and height
// and nothing else.
UISpriteData FromRecord(const NamedRecord& r) {
    UISpriteData d;
    d.name = r.name;
    for (std::size_t c = 0; c < std::size(kSpriteColumns) && c < r.values.size(); ++c) d.*kSpriteColumns[c] = r.values[c];
    return d;
}

// Null sprites are dropped, so the result can be shorter than the input and a record's index need
// not be the sprite's index.
RecordList ToRecords(const Sprites& sprites) {
    RecordList out;
    for (const auto& s : sprites) {
        if (!s) continue;
        NamedRecord r{s->name, {}};
        for (auto column : kSpriteColumns) r.values.push_back(s.get()->*column);
        out.push_back(std::move(r));
    }
    return out;
}

// Builds a new UISpriteData for every record, so the sprites made here are not shared with an
// earlier list.
Sprites FromRecords(const RecordList& list) {
    Sprites out;
    out.reserve(list.size());
    for (const auto& r : list) out.push_back(std::make_shared<UISpriteData>(FromRecord(r)));
    return out;
}

}  // namespace

// Stops at the first bad record and describes it through where and why. A nameless third record
// gives where "[2].name", because indices count from 0. Both strings are meaningful after a false
// result.
bool CheckSpriteList(const RecordList& list, std::string& where, std::string& why) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Appended rather than "[" + text: GCC 12 at -O3 misreads the
        // literal-plus-temporary form as an overlapping copy.
        std::string at = "[";
        at += std::to_string(i);
        at += ']';
        const UISpriteData d = FromRecord(list[i]);
        if (d.name.empty()) {
            where = at + ".name";
            why = "must not be empty";
            return false;
        }
        // insert reports false in second when the name is already in the set, which catches a
        // duplicate without a separate lookup.
        if (!names.insert(d.name).second) {
            where = at + ".name";
            why = "sprite '" + d.name + "' is listed twice";
            return false;
        }
        // Validate names the offending field and receives why to fill in; an empty field name
        // means the record passed. An error in width of the first record becomes "[0].width".
        if (std::string field = d.Validate(&why); !field.empty()) {
            where = at + "." + field;
            return false;
        }
    }
    return true;
}

const std::vector<std::string>& SpriteColumnNames() { return kSpriteColumnNames; }

void RegisterImageWidgets() {
    using engine::ComponentRegistry;
    using engine::Describe;
    // The sprite list is exchanged as records through ToRecords and FromRecords, and
    // CheckSpriteList is attached to that same field, so it works on the record form and not on
    // UISpriteData objects.
    ComponentRegistry::Register(
        Describe<UIAtlas>("UIAtlas")
            .AssetField("material", &UIAtlas::material)
            .Records("mSprites", &UIAtlas::mSprites, kSpriteColumnNames, std::function<RecordList(const Sprites&)>(ToRecords),
                     std::function<Sprites(const RecordList&)>(FromRecords))
            .Check([](const engine::FieldValue& v, std::string& where, std::string& why) {
                return CheckSpriteList(std::get<RecordList>(v), where, why);
            })
            .Field("mPixelSize", &UIAtlas::mPixelSize, 1.0f)
            .Range(0.25, 4)
            .Field("defaultSpriteName", &UIAtlas::defaultSpriteName, std::string()));

    Describe<UISprite> sprite("UISprite");
    ComponentRegistry::Register(SpriteFields(sprite));

    // The chained calls below end in a discarded result, and it is this named object that gets
    // registered. The fields therefore have to be added to it in place.
    Describe<UITexture> texture("UITexture");
    BasicSpriteFields(texture)
        .AssetField<engine::Texture2D>("mTexture", &UITexture::mTexture)
        .AssetField("mMat", &UITexture::mMat)
        .Field("mBorder", &UITexture::mBorder, engine::Vector4{})
        .Range(0, 100000)
        .Field("mFixedAspect", &UITexture::mFixedAspect, false)
        .Field("mTextureName", &UITexture::mTextureName, std::string())
        .Field("mPath", &UITexture::mPath, std::string())
        .Field("lossless", &UITexture::lossless, false)
        .Field("mGray", &UITexture::mGray, false)
        .Field("blink", &UITexture::blink, false);
    ComponentRegistry::Register(texture);
}

}  // namespace wc
