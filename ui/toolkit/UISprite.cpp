/*
 * Draws one sprite of an atlas as a widget and manages how that atlas is obtained. Setting an
 * atlas name marks the sprite dirty; OnStart then loads the atlas directly or queues the sprite
 * with ResCommon, and InitAfterLoadAtlas sizes it, joins it to a panel and notifies listeners. The
 * sprite record is looked up by name when needed and cached in mSprite, with mSpriteSet and
 * mChanged deciding when the cache is dropped. Set the atlas name before the sprite name and load
 * callbacks, because changing it clears them.
 */
#include "ui/toolkit/UISprite.h"

#include <algorithm>
#include <cmath>

#include "core/log/ZLog.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILoader.h"

namespace wc {

using engine::Vector4;

std::shared_ptr<engine::Component> UISprite::Clone() const {
    auto c = std::make_shared<UISprite>();
    c->CopySpriteFields(*this);
    return c;
}

// A field added to the class has to be added here too, or clones lose it. The cached record and
// hasRefAtlas are left out, so a clone looks up its own sprite and does not report an atlas
// reference it never took.
void UISprite::CopySpriteFields(const UISprite& o) {
    CopyBasicSpriteFields(o);
    mAtlas = o.mAtlas;
    mAtlasName = o.mAtlasName;
    mSpriteName = o.mSpriteName;
    mFillCenter = o.mFillCenter;
    PerfectAfterLoad = o.PerfectAfterLoad;
    mGray = o.mGray;
    blink = o.blink;
    ignoreBatch = o.ignoreBatch;
}

void UISprite::set_AtlasName(const std::string& name) {
    // The same name with no atlas bound goes on, which allows another load attempt.
    if (name == mAtlasName && mAtlas.get()) return;
    // Clear reports the released atlas under mAtlasName, so it has to run before the new name is
    // stored.
    Clear();
    mAtlas = nullptr;
    mAtlasName = name;
    mSpriteName.clear();
    mSprite.reset();
    mSpriteSet = false;
    dirty = true;
    MarkAsChanged();
}

void UISprite::set_atlas(UIAtlas* a) {
    if (IsDestroyed() || mAtlas.get() == a) return;
    mAtlas = a;
    mSprite.reset();
    mSpriteSet = false;
    if (a) {
        // A sprite without a name takes the first one in the atlas.
        if (mSpriteName.empty()) {
            auto& list = a->spriteList();
            if (!list.empty() && list.front()) {
                SetAtlasSprite(list.front());
                mSpriteName = list.front()->name;
            }
        }
        if (!mSpriteName.empty()) {
            // set_spriteName ignores a name that is already set, so the name is cleared first to
            // force a fresh lookup in the new atlas. The local copy keeps the text alive across
            // the clear.
            std::string n = mSpriteName;
            mSpriteName.clear();
            set_spriteName(n);
            MarkAsChanged();
        }
    }
    RebindPanel();
}

void UISprite::set_spriteName(const std::string& name) {
    if (name.empty()) {
        if (mSpriteName.empty()) return;
        mSpriteName.clear();
    } else if (mSpriteName != name) {
        mSpriteName = name;
    } else {
        return;
    }
    // Only the cache is dropped here; the record for the new name is found on the next use.
    mSprite.reset();
    mChanged = true;
    mSpriteSet = false;
}

void UISprite::set_Gray(bool on) {
    if (mGray == on) return;
    mGray = on;
    // InitGray rebinds the panel itself once the gray material exists. If no atlas is bound yet,
    // InitAfterLoadAtlas calls it again.
    if (on) InitGray();
    else RebindPanel();
}

void UISprite::set_Blink(bool on) {
    if (blink == on) return;
    blink = on;
    if (on) InitBlink();
    else RebindPanel();
}

void UISprite::set_fillCenter(bool on) {
    if (fillCenter() == on) return;
    centerType = on ? AdvancedType::Sliced : AdvancedType::Invisible;
    MarkAsChanged();
}

// The components are left, bottom, right and top, in atlas pixels. The const_cast is there because
// the lookup fills the cache.
Vector4 UISprite::border() const {
    const UISpriteData* sp = const_cast<UISprite*>(this)->GetAtlasSprite();
    if (!sp) return {};
    return {static_cast<float>(sp->borderLeft), static_cast<float>(sp->borderBottom),
            static_cast<float>(sp->borderRight), static_cast<float>(sp->borderTop)};
}

float UISprite::pixelSize() const {
    UIAtlas* a = mAtlas.get();
    return a ? a->pixelSize() : 1.0f;
}

bool UISprite::premultipliedAlpha() const {
    UIAtlas* a = mAtlas.get();
    return a && a->premultipliedAlpha();
}

std::shared_ptr<engine::Material> UISprite::material() const {
    UIAtlas* a = mAtlas.get();
    if (!a) return nullptr;
    // Gray takes precedence when both gray and blink are on.
    if (mGray) return a->grayMaterial();
    if (blink) return a->blinkMaterail;
    return a->spriteMaterial();
}

// Returns the left, bottom, right and top edges of the drawn area relative to the pivot. The
// sprite's padding, the empty margin around its picture, is cut from the widget's rectangle,
// except for tiled sprites.
Vector4 UISprite::drawingDimensions() const {
    engine::Vector2 po = pivotOffset();
    float x0 = -po.x * mWidth, y0 = -po.y * mHeight;
    float x1 = x0 + mWidth, y1 = y0 + mHeight;
    const UISpriteData* sp = const_cast<UISprite*>(this)->GetAtlasSprite();
    if (sp && mType != Type::Tiled) {
        float pl = static_cast<float>(sp->paddingLeft), pr = static_cast<float>(sp->paddingRight);
        float pb = static_cast<float>(sp->paddingBottom), pt = static_cast<float>(sp->paddingTop);
        float ps = pixelSize();
        if (ps != 1) {
            pl = ui::RoundHalfEven(pl * ps);
            pr = ui::RoundHalfEven(pr * ps);
            pb = ui::RoundHalfEven(pb * ps);
            pt = ui::RoundHalfEven(pt * ps);
        }
        int fw = sp->width + static_cast<int>(pl + pr);
        int fh = sp->height + static_cast<int>(pb + pt);
        float px = 1, py = 1;
        if (fw > 0 && fh > 0 && (mType == Type::Simple || mType == Type::Filled)) {
            // An odd total size gets one extra unit of padding on the right or top.
            if (fw & 1) ++pr;
            if (fh & 1) ++pt;
            // Simple and filled sprites stretch, so their padding stretches too. A sprite 90 wide
            // with 5 of padding on each side totals 100; in a widget 200 wide the factor is 2 and
            // 10 is cut from each side. Other types keep a factor of 1.
            px = 1.0f / static_cast<float>(fw) * static_cast<float>(mWidth);
            py = 1.0f / static_cast<float>(fh) * static_cast<float>(mHeight);
        }
        // Flipping mirrors the picture, so the left and right paddings change places.
        if (mFlip == Flip::Horizontally || mFlip == Flip::Both) {
            x0 += pr * px;
            x1 -= pl * px;
        } else {
            x0 += pl * px;
            x1 -= pr * px;
        }
        if (mFlip == Flip::Vertically || mFlip == Flip::Both) {
            y0 += pt * py;
            y1 -= pb * py;
        } else {
            y0 += pb * py;
            y1 -= pt * py;
        }
    }
    // The draw region picks a part of the area but leaves room for both borders. From 0 to 100
    // with borders totalling 20, a left value of 0.5 gives 40, and even 1 gives no more than 80.
    Vector4 b = mAtlas.get() ? border() * pixelSize() : Vector4{};
    float fw = b.x + b.z, fh = b.y + b.w;
    auto c01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {BrimMath::Lerp(x0, x1 - fw, c01(mDrawRegion.x)), BrimMath::Lerp(y0, y1 - fh, c01(mDrawRegion.y)),
            BrimMath::Lerp(x0 + fw, x1, c01(mDrawRegion.z)), BrimMath::Lerp(y0 + fh, y1, c01(mDrawRegion.w))};
}

// A sliced sprite must not get narrower than its two borders plus padding. Borders of 10 and 10,
// paddings of 1 and 1 and a pixel size of 2 give 40 + 4 = 44.
int UISprite::minWidth() const {
    if (mType != Type::Sliced && mType != Type::Advanced) return UIBasicSprite::minWidth();
    float ps = pixelSize();
    Vector4 b = border() * ps;
    int w = ui::RoundToInt(b.x + b.z);
    if (const UISpriteData* sp = const_cast<UISprite*>(this)->GetAtlasSprite())
        w += ui::RoundToInt(ps * static_cast<float>(sp->paddingLeft + sp->paddingRight));
    return std::max(UIWidget::minWidth(), ui::MakeEven(w));
}

int UISprite::minHeight() const {
    if (mType != Type::Sliced && mType != Type::Advanced) return UIBasicSprite::minHeight();
    Vector4 b = border() * pixelSize();
    int h = ui::RoundToInt(b.y + b.w);
    // Vertical paddings count in atlas pixels here, unscaled.
    if (const UISpriteData* sp = const_cast<UISprite*>(this)->GetAtlasSprite())
        h += sp->paddingTop + sp->paddingBottom;
    return std::max(UIWidget::minHeight(), ui::MakeEven(h));
}

void UISprite::MakePixelPerfect() {
    UISpriteData* sp = GetAtlasSprite();
    if (!sp || mType == Type::Tiled) return;
    UIWidget::MakePixelPerfect();
    if (!mainTexture()) return;
    // Sliced and advanced sprites with a border keep their size, because they are meant to
    // stretch. The rest take the full sprite size with padding: 60 + 2 + 2 at a pixel size of 0.5
    // gives 32.
    if (mType == Type::Simple || mType == Type::Filled || !sp->hasBorder()) {
        float ps = pixelSize();
        int w = ui::MakeEven(ui::RoundToInt(ps * static_cast<float>(sp->width + sp->paddingLeft + sp->paddingRight)));
        int h = ui::MakeEven(ui::RoundToInt(ps * static_cast<float>(sp->height + sp->paddingBottom + sp->paddingTop)));
        set_width(w);
        set_height(h);
    }
}

// Returns the cached record or resolves it again when mSpriteSet is false. A name the atlas does
// not have gives null, with no fallback, and is looked up again on the next call; an empty name
// adopts the first sprite and its name.
UISpriteData* UISprite::GetAtlasSprite() {
    if (!mSpriteSet) mSprite.reset();
    UIAtlas* a = mAtlas.get();
    if (!mSprite && a) {
        if (!mSpriteName.empty()) {
            auto sp = a->GetSprite(mSpriteName);
            if (!sp) return nullptr;
            SetAtlasSprite(sp);
        } else {
            auto& list = a->spriteList();
            if (list.empty()) return nullptr;
            if (!list.front()) {
                ZLog::Log("{0} seems to have a null sprite!", a->name());
                return nullptr;
            }
            SetAtlasSprite(list.front());
            mSpriteName = list.front()->name;
        }
    }
    return mSprite.get();
}

void UISprite::SetAtlasSprite(std::shared_ptr<UISpriteData> sp) {
    mChanged = true;
    mSpriteSet = true;
    if (sp) {
        mSprite = std::move(sp);
        mSpriteName = mSprite->name;
    } else {
        // A null record drops the cache but keeps the name of the old record, so a later lookup
        // can find it again.
        mSpriteName = mSprite ? mSprite->name : std::string();
        mSprite.reset();
    }
}

void UISprite::OnUpdate() {
    UIBasicSprite::OnUpdate();
    // The base update runs first; if the sprite still counts as changed after it, the record is
    // dropped and the next use resolves it by name.
    if (mChanged || !mSpriteSet) {
        mSpriteSet = false;
        mSprite.reset();
    }
}

void UISprite::OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) {
    auto tex = mainTexture();
    if (!tex) return;
    if (!mSprite && mAtlas.get()) {
        // Unlike GetAtlasSprite, this lookup does not fall back to the first sprite.
        if (auto sp = mAtlas.get()->GetSprite(mSpriteName)) SetAtlasSprite(sp);
    }
    if (!mSprite) return;
    const UISpriteData& sp = *mSprite;
    if (std::string bad = sp.Validate(); !bad.empty()) {
        // Remembering the record limits the message to one per bad record instead of one per fill.
        if (badRecord_ != &sp) {
            badRecord_ = &sp;
            ZLog::Log("UISprite {0}: sprite {1} of atlas {2} has a bad {3}, nothing drawn", name(), sp.name,
                      mAtlasName, bad);
        }
        return;
    }
    engine::Rect outer{static_cast<float>(sp.x), static_cast<float>(sp.y), static_cast<float>(sp.width),
                       static_cast<float>(sp.height)};
    // The part inside the borders, still in atlas pixels with y counted from the top: x 10 and
    // width 100 with borders of 20 on both sides give x 30 and width 60.
    engine::Rect inner{outer.x + sp.borderLeft, outer.y + sp.borderTop,
                       outer.width - static_cast<float>(sp.borderLeft + sp.borderRight),
                       outer.height - static_cast<float>(sp.borderTop + sp.borderBottom)};
    outer = BrimMath::ConvertToTexCoords(outer, tex->width(), tex->height());
    inner = BrimMath::ConvertToTexCoords(inner, tex->width(), tex->height());
    // The lists may already hold vertices; the offset tells onPostFill where this sprite's own
    // begin.
    int offset = verts.size;
    Fill(verts, uvs, cols, outer, inner);
    if (onPostFill) onPostFill(this, offset, verts, uvs, cols);
}

void UISprite::InitAtlas() {
    // With no name, or with an atlas bound and not dirty, there is nothing to load, but a window
    // waiting for this sprite's group still has to be checked.
    if (mAtlasName.empty() || (mAtlas.get() && !dirty)) {
        CheckNeedOpenWindow();
        return;
    }
    ResCommon& hub = ResCommon::instance();
    UIAtlas* got = nullptr;
    if (!mPlayMode) {
        got = UILoader::instance().GetAtlas(gameObject(), mAtlasName, nullptr, false);
    } else if (UIHelper::UIUseAsynDecode) {
        // An unset decode check counts as still decoding: the resource
        // service hands the atlas over itself when it is ready.
        if (!hub.checkDecodingAtlas || hub.checkDecodingAtlas(this)) return;
        if (hub.getAtlas) got = hub.getAtlas(gameObject(), mAtlasName, nullptr, false);
    } else if (hub.getAtlas) {
        engine::Ref<UISprite> self(this);
        std::string name = mAtlasName;
        auto done = [self, name]() {
            // The load may finish after the sprite or its object has gone, so both are checked
            // before use.
            UISprite* sp = self.get();
            if (!sp || !sp->gameObject()) return;
            ResCommon& h = ResCommon::instance();
            UIAtlas* a = h.getAtlas ? h.getAtlas(sp->gameObject(), name, nullptr, false) : nullptr;
            if (!a) {
                ZLog::Log("Can't find Atlas {0}", name);
                sp->CheckNeedOpenWindow();
                return;
            }
            // If the atlas was also returned directly and is already bound, a second
            // initialisation is skipped.
            if (a != sp->mAtlas.get()) {
                sp->set_atlas(a);
                sp->InitAfterLoadAtlas();
            }
        };
        got = hub.getAtlas(gameObject(), mAtlasName, done, false);
    }
    // A null result is not an error here: the atlas may still be loading, and the done callback
    // then finishes the work.
    if (got) {
        set_atlas(got);
        InitAfterLoadAtlas();
    }
}

// The steps build on one another: the reference is recorded for Clear, the gray material and size
// are set up, and the panel is joined. The callbacks come last, so listeners see a finished
// sprite.
void UISprite::InitAfterLoadAtlas() {
    CheckNeedOpenWindow();
    hasRefAtlas = true;
    MarkAsChanged();
    if (mGray) InitGray();
    OnInit();
    // The widget's init step leaves the panel; an atlas that arrives after
    // the sprite started (a download, an asynchronous decode, a reused
    // sprite) has no enable step after it to join again, so join here as
    // enabling does.
    CreatePanel();
    if (ResLoadCallback) ResLoadCallback();
    if (resLoadCallback) resLoadCallback->Call();
}

void UISprite::CheckNeedOpenWindow() {
    ResCommon& hub = ResCommon::instance();
    // A negative groupIndex means the sprite belongs to no group a window waits for.
    if (UIHelper::openWindowSyn && groupIndex >= 0 && hub.checkWindowOpen) hub.checkWindowOpen(groupIndex);
}

void UISprite::Clear() {
    mAtlas = nullptr;
    // Only a reference taken after a load is reported, and the flag is then cleared, so a second
    // Clear does not count it down twice.
    if (ReduceAtlasCountHandler && hasRefAtlas) ReduceAtlasCountHandler(this, mAtlasName);
    hasRefAtlas = false;
    ReplaceScriptFunction(resLoadCallback, nullptr);
    // This check needs groupIndex, so it comes before the index is reset.
    CheckNeedOpenWindow();
    groupIndex = -1;
}

void UISprite::OnRelease() { Clear(); }

// Builds the material variant the slot points to, using the plain shader's name plus the suffix
// and the atlas's own texture. It is stored in the atlas, so it is built once and shared by the
// sprites using that atlas.
void UISprite::InitVariant(std::shared_ptr<engine::Material> UIAtlas::*slot, const char* suffix) {
    UIAtlas* a = mAtlas.get();
    if (!a) return;
    auto tex = a->texture();
    auto mat = a->spriteMaterial();
    if (!tex || !mat) return;
    if (!(a->*slot)) {
        ResCommon& hub = ResCommon::instance();
        std::string shaderName = (mat->shader() ? mat->shader()->name() : mat->shaderName()) + suffix;
        auto shader = hub.findShader ? hub.findShader(shaderName) : nullptr;
        if (!shader) return;  // the plain material stays
        auto m = std::make_shared<engine::Material>(shader);
        m->set_mainTexture(tex);
        a->*slot = m;
    }
    RebindPanel();
}

void UISprite::InitGray() { InitVariant(&UIAtlas::gMaterial, "_Gray"); }
void UISprite::InitBlink() { InitVariant(&UIAtlas::blinkMaterail, "_Blink"); }

void UISprite::OnInit() {
    UIBasicSprite::OnInit();
    // A false mFillCenter is turned into an invisible centre once and then set back to true, so
    // running OnInit again does not overwrite a centerType chosen later.
    if (!mFillCenter) {
        mFillCenter = true;
        centerType = AdvancedType::Invisible;
    }
    if (mAtlas.get() && mType != Type::Sliced && PerfectAfterLoad) {
        if (!isAnchored()) {
            MakePixelPerfect();
        } else {
            // Resizing an anchored sprite must not alter its layout, so the anchors' relative and
            // absolute values are saved and put back afterwards.
            struct Saved {
                float rel;
                int abs;
            };
            AnchorPoint* pts[4] = {leftAnchor.get(), rightAnchor.get(), bottomAnchor.get(), topAnchor.get()};
            Saved saved[4];
            for (int i = 0; i < 4; ++i) saved[i] = {pts[i]->relative, pts[i]->absolute};
            MakePixelPerfect();
            for (int i = 0; i < 4; ++i) pts[i]->relative = saved[i].rel, pts[i]->absolute = saved[i].abs;
        }
    }
}

// Outside play mode the atlas is loaded at once. In play mode a sprite that ignores batching, or
// any sprite while openWindowSyn is off, loads it here; otherwise a dirty sprite with an atlas
// name is handed to ResCommon's creation list.
void UISprite::OnStart() {
    OnInit();
    if (!mPlayMode) InitAtlas();
    if (ignoreBatch || !UIHelper::openWindowSyn) {
        // Cleared before InitAtlas, so an atlas that is already bound is kept rather than fetched
        // again.
        dirty = false;
        InitAtlas();
    } else if (dirty && !mAtlasName.empty()) {
        ResCommon& hub = ResCommon::instance();
        dirty = false;
        if (hub.pushSpriteIntoCreateContentList) hub.pushSpriteIntoCreateContentList(this);
    }
    dirty = false;
    UIBasicSprite::OnStart();
}

void UISprite::UpdateRes() {
    if (!dirty) return;
    OnStart();
}

void UISprite::OnDisable() {
    // Makes the next UpdateRes run the start sequence again when the sprite is reused.
    dirty = true;
    UIBasicSprite::OnDisable();
}

UISprite* UISprite::Create(engine::GameObject* parent) {
    engine::GameObject* go = parent ? UIRect::AddChild(parent) : engine::GameObject::Create("Sprite");
    go->set_name("Sprite");
    auto* sp = go->AddComponent<UISprite>();
    sp->PerfectAfterLoad = true;
    return sp;
}

UISprite* UISprite::Create(const std::string& name, engine::GameObject* parent) {
    UISprite* sp = Create(parent);
    sp->gameObject()->set_name(name);
    return sp;
}

// Takes a sprite from the pool if there is one and builds a new one otherwise. Without a parent it
// returns null.
UISprite* UISprite::Create(const std::string& name, engine::GameObject* parent, const std::string& atlas,
                           const std::string& sprite) {
    if (!parent) return nullptr;
    ResCommon& hub = ResCommon::instance();
    if (UISprite* sp = hub.getSpriteFromPool ? hub.getSpriteFromPool() : nullptr) {
        engine::Transform* t = sp->transform();
        t->SetParent(parent->transform(), false);
        // A pooled sprite still carries the transform of its last use, so it is reset to match a
        // new one.
        t->set_localPosition(engine::Vector3::zero());
        t->set_localScale(engine::Vector3::one());
        t->set_localRotation(engine::Quaternion::identity());
        sp->set_AtlasName(atlas);
        sp->gameObject()->set_name(name);
        sp->set_spriteName(sprite);
        sp->PerfectAfterLoad = true;
        sp->set_depth(BrimTools::CalculateNextDepth(parent));
        // Forgets the panel of the previous use, so the sprite can join the one above its new
        // parent.
        sp->panel = nullptr;
        return sp;
    }
    UISprite* sp = Create(name, parent);
    sp->set_AtlasName(atlas);
    sp->PerfectAfterLoad = true;
    sp->set_depth(BrimTools::CalculateNextDepth(parent));
    sp->set_spriteName(sprite);
    return sp;
}

}  // namespace wc
