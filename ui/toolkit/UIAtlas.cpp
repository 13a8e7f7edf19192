/*
 * Resolves sprite names to sprite records and answers material, texture and pixel-size queries for
 * an atlas. These queries go through last() first, so an atlas with a replacement acts as a front
 * for the atlas at the end of its chain. Names are found through mSpriteIndices, a map from name
 * to position in mSprites that must be rebuilt whenever the list changes. While mSprites is empty,
 * the first request for sprites converts the legacy list through Upgrade.
 */
#include "ui/toolkit/UIAtlas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/log/ZLog.h"
#include "ui/toolkit/ToolkitMath.h"

namespace wc {

// The offsets, borders and paddings are taken as they are. Only the untrimmed size has a fallback:
// a source of width 40 with originWidth 0 yields originWidth 40.
void UISpriteData::CopyFrom(const UISpriteData* o) {
    if (!o) return;
    name = o->name;
    x = o->x;
    y = o->y;
    width = o->width;
    height = o->height;
    offsetX = o->offsetX;
    offsetY = o->offsetY;
    originWidth = o->originWidth > 0 ? o->originWidth : o->width;
    originHeight = o->originHeight > 0 ? o->originHeight : o->height;
    borderLeft = o->borderLeft;
    borderRight = o->borderRight;
    borderTop = o->borderTop;
    borderBottom = o->borderBottom;
    paddingLeft = o->paddingLeft;
    paddingRight = o->paddingRight;
    paddingTop = o->paddingTop;
    paddingBottom = o->paddingBottom;
}

// Returns the name of the first bad field in table order, and writes to `why` only on failure. The
// offsets are not checked, so negative ones pass.
std::string UISpriteData::Validate(std::string* why) const {
    constexpr long long kMax = std::numeric_limits<int>::max();
    // Every fill checks its record: the common, valid case takes no names.
    const int anyNegative = x | y | width | height | originWidth | originHeight | borderLeft | borderRight |
                            borderTop | borderBottom | paddingLeft | paddingRight | paddingTop | paddingBottom;
    // OR-ing signed ints keeps the sign bit if one of them is negative, so a single comparison
    // covers all fourteen values. The sums are widened to long long because x + width could
    // overflow an int.
    if (anyNegative >= 0 && static_cast<long long>(x) + width <= kMax && static_cast<long long>(y) + height <= kMax &&
        static_cast<long long>(borderLeft) + borderRight <= width &&
        static_cast<long long>(borderBottom) + borderTop <= height)
        return {};
    auto bad = [why](const char* field, const char* reason) {
        if (why) *why = reason;
        return std::string(field);
    };
    const std::pair<const char*, int> nonNegative[] = {
        {"x", x},
        {"y", y},
        {"width", width},
        {"height", height},
        {"originWidth", originWidth},
        {"originHeight", originHeight},
        {"borderLeft", borderLeft},
        {"borderRight", borderRight},
        {"borderTop", borderTop},
        {"borderBottom", borderBottom},
        {"paddingLeft", paddingLeft},
        {"paddingRight", paddingRight},
        {"paddingTop", paddingTop},
        {"paddingBottom", paddingBottom}};
    for (const auto& [field, v] : nonNegative) {
        if (v < 0) return bad(field, "must not be negative");
        // The rectangle's edges come next, before borders and paddings.
        if (field == std::string_view("height")) {
            // By this row x, y, width and height have all passed the sign test, so an edge can
            // only be wrong by being too large.
            if (static_cast<long long>(x) + width > kMax) return bad("width", "the rectangle overflows");
            if (static_cast<long long>(y) + height > kMax) return bad("height", "the rectangle overflows");
        }
    }
    // Borders may meet but not overlap: for width 10, borders 6 and 4 pass, while 6 and 5 fail as
    // "borderRight".
    if (static_cast<long long>(borderLeft) + borderRight > width)
        return bad("borderRight", "left and right borders are wider than the sprite");
    if (static_cast<long long>(borderBottom) + borderTop > height)
        return bad("borderTop", "bottom and top borders are taller than the sprite");
    return {};
}

// The handle is typed as Behaviour, so the cast relies on mReplacement holding nothing but a
// UIAtlas.
UIAtlas* UIAtlas::replacement() const { return static_cast<UIAtlas*>(mReplacement.get()); }

UIAtlas* UIAtlas::last() {
    // Chains are short; a cycle (set up behind the setter's back) stops
    // after a bounded walk instead of looping.
    UIAtlas* a = this;
    // A loop that leads back to this atlas ends at the link before it. A loop further down the
    // chain that skips this atlas is ended by the step limit. The result is never null.
    for (int steps = 0; steps < 64; ++steps) {
        UIAtlas* r = a->replacement();
        if (!r || r == this) break;
        a = r;
    }
    return a;
}

std::shared_ptr<UISpriteData> UIAtlas::GetSprite(const std::string& name) {
    UIAtlas* a = last();
    if (name.empty()) return nullptr;
    if (!a->defaultSpriteName.empty()) {
        auto copy = std::make_shared<UISpriteData>();
        // If the default sprite itself is not found, CopyFrom gets null and the caller receives a
        // zero-sized record under the requested name rather than null. The copy keeps the rename
        // below from touching the shared record.
        copy->CopyFrom(a->Lookup(a->defaultSpriteName).get());
        copy->name = name;
        return copy;
    }
    return a->Lookup(name);
}

// Works on this atlas alone, so callers resolve the chain first.
std::shared_ptr<UISpriteData> UIAtlas::Lookup(const std::string& name) {
    if (name.empty()) return nullptr;
    if (mSprites.empty() && !Upgrade()) return nullptr;
    if (mSprites.empty()) return nullptr;
    // The size comparison is a cheap test for a stale index. Null entries and duplicate names
    // leave the map smaller than the list, so such a list is indexed again on each lookup.
    if (mSpriteIndices.size() != mSprites.size()) MarkSpriteListAsChanged();
    auto in = [&](int i) { return i >= 0 && i < static_cast<int>(mSprites.size()); };
    if (auto it = mSpriteIndices.find(name); it != mSpriteIndices.end()) {
        if (in(it->second)) return mSprites[static_cast<std::size_t>(it->second)];
        // The stored position lies past the end of the list. The rebuild clears the map and
        // invalidates `it`, hence the second find.
        MarkSpriteListAsChanged();
        it = mSpriteIndices.find(name);
        return it != mSpriteIndices.end() && in(it->second) ? mSprites[static_cast<std::size_t>(it->second)]
                                                            : nullptr;
    }
    // Catches a sprite renamed in place, which leaves both sizes equal and the index without the
    // new name. The rebuild makes the next lookup direct.
    for (const auto& s : mSprites) {
        if (!s || s->name.empty()) continue;
        if (s->name == name) {
            MarkSpriteListAsChanged();
            return s;
        }
    }
    return nullptr;
}

// Sets the name on this atlas, while GetSprite reads it from the end of the chain. It therefore
// takes effect only where this atlas is that end.
void UIAtlas::UseAsDefaultAtlas(const std::string& spriteName) {
    ZLog::Log("UIAtlas.UseAsDefaultAtlas atlas[{0}] will force use this spriteName[{1}].", name(), spriteName);
    defaultSpriteName = spriteName;
}

std::shared_ptr<engine::Material> UIAtlas::spriteMaterial() { return last()->material; }

void UIAtlas::set_spriteMaterial(std::shared_ptr<engine::Material> m) {
    UIAtlas* a = last();
    a->mPMA = a->material ? -1 : 0;
    a->material = std::move(m);
}

// Hands out the live list. After renaming or reordering entries through it, call
// MarkSpriteListAsChanged on the atlas that owns the list, because equal sizes hide such edits
// from Lookup.
std::vector<std::shared_ptr<UISpriteData>>& UIAtlas::spriteList() {
    UIAtlas* a = last();
    if (a->mSprites.empty()) a->Upgrade();
    return a->mSprites;
}

void UIAtlas::set_spriteList(std::vector<std::shared_ptr<UISpriteData>> list) {
    last()->mSprites = std::move(list);
    // A new list of the same length would pass Lookup's size test with old positions, so the index
    // is rebuilt at once.
    last()->MarkSpriteListAsChanged();
}

std::shared_ptr<engine::Texture> UIAtlas::texture() {
    UIAtlas* a = last();
    return a->material ? a->material->mainTexture() : nullptr;
}

float UIAtlas::pixelSize() { return last()->mPixelSize; }

void UIAtlas::set_pixelSize(float v) {
    UIAtlas* a = last();
    // Finite comes first because a NaN compares false with both bounds and would pass through
    // std::clamp.
    float val = std::clamp(ui::Finite(v, 1), 0.25f, 4.0f);
    if (a->mPixelSize != val) a->mPixelSize = val;
}

void UIAtlas::set_replacement(UIAtlas* r) {
    if (r == this) r = nullptr;
    if (replacement() == r) return;
    // Breaks a direct two-atlas loop by clearing the other side's link, so this call can also
    // change `r`.
    if (r && r->replacement() == this) r->mReplacement = nullptr;
    mReplacement = r;
    // An atlas with a replacement gives up its own material, and clearing the replacement later
    // does not bring it back.
    if (r) material.reset();
}

bool UIAtlas::premultipliedAlpha() {
    UIAtlas* a = last();
    // -1 means not yet determined. The answer is then cached, so writing the public material field
    // directly does not refresh it.
    if (a->mPMA == -1) {
        const auto& m = a->material;
        a->mPMA = (m && m->shader() && m->shader()->name().find("Premultiplied") != std::string::npos) ? 1 : 0;
    }
    return a->mPMA == 1;
}

void UIAtlas::MarkSpriteListAsChanged() {
    // Null entries are skipped, and of two sprites with the same name the later one wins. Affects
    // this atlas, not the end of its chain.
    mSpriteIndices.clear();
    for (std::size_t i = 0; i < mSprites.size(); ++i)
        if (mSprites[i]) mSpriteIndices[mSprites[i]->name] = static_cast<int>(i);
}

bool UIAtlas::Upgrade() {
    if (sprites.empty()) return false;
    auto tex = material ? material->mainTexture() : nullptr;
    const int tw = tex ? tex->width() : 0, th = tex ? tex->height() : 0;
    // Without a texture of known size, texture coordinates cannot be scaled, and the rectangles
    // are then read as pixels.
    const bool texCoords = mCoordinates == Coordinates::TexCoords && tw > 0 && th > 0;
    mSprites.clear();
    for (const Sprite& old : sprites) {
        engine::Rect outer = old.outer, inner = old.inner;
        if (texCoords) {
            auto toPixels = [&](engine::Rect r) {
                // Texture coordinates run from the bottom and records from the top, so y is
                // mirrored. With th 256, y 0.5 and height 0.25 give a top of (1 - 0.5 - 0.25) *
                // 256 = 64.
                return engine::Rect{r.x * tw, (1 - r.y - r.height) * th, r.width * tw, r.height * th};
            };
            outer = toPixels(outer);
            inner = toPixels(inner);
        }
        auto d = std::make_shared<UISpriteData>();
        d->name = old.name;
        d->x = ui::RoundToInt(outer.x);
        d->y = ui::RoundToInt(outer.y);
        d->width = ui::RoundToInt(outer.width);
        d->height = ui::RoundToInt(outer.height);
        // Borders are the gaps between the two rectangles. Outer x 10, width 40 with inner x 14,
        // width 30 give left 4 and right 10 + 40 - 14 - 30 = 6.
        d->borderLeft = ui::RoundToInt(inner.x - outer.x);
        d->borderTop = ui::RoundToInt(inner.y - outer.y);
        d->borderRight = ui::RoundToInt(outer.x + outer.width - inner.x - inner.width);
        d->borderBottom = ui::RoundToInt(outer.y + outer.height - inner.y - inner.height);
        // Legacy paddings are fractions of the outer size.
        d->paddingLeft = ui::RoundToInt(old.paddingLeft * outer.width);
        d->paddingRight = ui::RoundToInt(old.paddingRight * outer.width);
        d->paddingTop = ui::RoundToInt(old.paddingTop * outer.height);
        d->paddingBottom = ui::RoundToInt(old.paddingBottom * outer.height);
        mSprites.push_back(std::move(d));
    }
    // Emptying the legacy list makes a second call return false instead of replacing the converted
    // records.
    sprites.clear();
    MarkSpriteListAsChanged();
    return true;
}

}  // namespace wc
