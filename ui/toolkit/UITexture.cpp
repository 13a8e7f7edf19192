/*
 * Draws a single texture, loaded by name and path, with optional gray, blink and blur variants.
 * Changing the name or path clears the old resources and marks the widget dirty; UpdateRes then
 * hands it to the hub's queue, GetTexture requests the icon, and InitAfterResLoad builds the
 * variants and notifies the script. OnFill later turns the texture, uv rectangle and border into
 * geometry. Clear is the shared way back: it drops materials and textures, reports the released
 * reference and must run while the old name and path are still set.
 */
#include "ui/toolkit/UITexture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Graphics.h"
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

namespace {
bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
}  // namespace

// The copy shares the texture and material objects with the source. Gray and blink materials, the
// blur texture, the load callback, the window group and the dynamic atlas link are not copied
// here, so the clone builds or receives its own.
std::shared_ptr<engine::Component> UITexture::Clone() const {
    auto c = std::make_shared<UITexture>();
    c->CopyBasicSpriteFields(*this);
    c->mRect = mRect;
    c->mTexture = mTexture;
    c->mMat = mMat;
    c->mShader = mShader;
    c->mBorder = mBorder;
    c->mFixedAspect = mFixedAspect;
    c->mTextureName = mTextureName;
    c->mPath = mPath;
    c->lossless = lossless;
    c->mBlur = mBlur;
    c->mGray = mGray;
    c->blink = blink;
    c->power = power;
    c->radius = radius;
    c->iterations = iterations;
    return c;
}

// Returns null when the hub has no shader hook, so callers have to test the result.
std::shared_ptr<engine::Shader> UITexture::Find(const std::string& name) const {
    ResCommon& hub = ResCommon::instance();
    return hub.findShader ? hub.findShader(name) : nullptr;
}

bool UITexture::isDynamic() const {
    // Searching backwards from position 0 tests the prefix only: "Dynamic/a" matches,
    // "Icons/Dynamic" does not.
    return !mPath.empty() && UIHelper::OpenDynamicIcon && mPath.rfind("Dynamic", 0) == 0;
}

void UITexture::set_TextureName(const std::string& v) {
    if (v == mTextureName) return;
    // Clear builds the reference key from the old name and path and picks the release route from
    // the old path, so it has to come before the assignment.
    Clear();
    mTextureName = v;
    dirty = true;
    MarkAsChanged();
}

void UITexture::set_TexturePath(const std::string& v) {
    if (v == mPath) return;
    Clear();
    mPath = v;
    dirty = true;
    MarkAsChanged();
}

// Changes both halves of the key behind one Clear, so no release is reported for a mix of new name
// and old path.
void UITexture::ChangeSprite(const std::string& textureName, const std::string& texturePath) {
    if (textureName == mTextureName && texturePath == mPath) return;
    Clear();
    mTextureName = textureName;
    mPath = texturePath;
    dirty = true;
    MarkAsChanged();
}

void UITexture::set_uvRect(engine::Rect r) {
    if (r == mRect) return;
    mRect = r;
    MarkAsChanged();
}

void UITexture::set_border(Vector4 b) {
    Vector4 d = b - mBorder;
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < 1e-10f) return;
    mBorder = b;
    MarkAsChanged();
}

void UITexture::set_fixedAspect(bool on) {
    if (mFixedAspect == on) return;
    mFixedAspect = on;
    // OnUpdate computes the region only while the aspect is fixed; without this reset the last
    // bars would remain after switching it off.
    mDrawRegion = {0, 0, 1, 1};
    MarkAsChanged();
}

void UITexture::set_Gray(bool on) {
    if (mGray == on) return;
    mGray = on;
    if (enabled()) InitGray();
}

void UITexture::set_Blink(bool on) {
    blink = on;
    if (enabled()) InitBlink();
}

void UITexture::set_Blur(bool on) {
    if (mBlur == on) return;
    mBlur = on;
    if (on) InitBlur();
    else dirty = true;
}

void UITexture::set_ShaderName(const std::string& name) {
    auto s = Find(name);
    if (!s) return;
    set_shader(s);
    // Overwrites the shader's own name, stored by set_shader, with the name that was asked for.
    mShaderName = name;
    if (mMat) {
        mMat->set_shader(s);
        RebindPanel();
    }
}

// Gray takes precedence over blink. Either result is null until the matching Init call has made
// the material, even if mMat is set.
std::shared_ptr<engine::Material> UITexture::material() const {
    if (mGray) return grayMaterial;
    if (blink) return blinkMaterail;
    return mMat;
}

void UITexture::set_material(std::shared_ptr<engine::Material> m) {
    if (mMat == m) return;
    mShader.reset();
    mGrayShader.reset();
    mMat = std::move(m);
    // -1 means unknown and makes premultipliedAlpha look at the new material's shader.
    mPMA = -1;
    MarkAsChanged();
    RebindPanel();
}

// In gray or blink mode the variant material is the sole source, so the result can be null
// although mTexture is loaded. Otherwise the blurred copy comes before the plain texture, and the
// material's texture is the fallback.
std::shared_ptr<engine::Texture> UITexture::mainTexture() const {
    if (mGray) return grayMaterial ? grayMaterial->mainTexture() : nullptr;
    if (blink) return blinkMaterail ? blinkMaterail->mainTexture() : nullptr;
    if (mBlur && blurTexture) return blurTexture;
    if (mTexture) return mTexture;
    return mMat ? mMat->mainTexture() : nullptr;
}

void UITexture::set_mainTexture(std::shared_ptr<engine::Texture> t) {
    if (mTexture == t) return;
    mTexture = std::move(t);
    mPMA = -1;
    MarkAsChanged();
    if (mGray) InitGray();
    else if (blink) InitBlink();
    else RebindPanel();
}

std::shared_ptr<engine::Shader> UITexture::shader() const {
    if (mGray) {
        if (!mGrayShader) mGrayShader = Find("Unlit/Transparent Colored_Gray");
        return mGrayShader;
    }
    if (blink) return Find("Unlit/Transparent Colored_Blink");
    if (!mShader) mShader = Find("Unlit/Transparent Colored");
    return mShader;
}

void UITexture::set_shader(std::shared_ptr<engine::Shader> s) {
    mShader = s;
    // The counterpart is found by name: "Unlit/Transparent Colored" leads to "Unlit/Transparent
    // Colored_Gray". If there is none, shader() falls back to the default gray shader on its next
    // call.
    if (mGray && s) mGrayShader = Find(s->name() + "_Gray");
    mShaderName = s ? s->name() : std::string();
}

// Caches its answer in mPMA until a setter puts it back to -1. Having no material also counts as
// an answer and is stored as 0.
bool UITexture::premultipliedAlpha() const {
    if (mPMA == -1) {
        auto m = material();
        mPMA = (m && m->shader() && Contains(m->shader()->name(), "Premultiplied")) ? 1 : 0;
    }
    return mPMA == 1;
}

// Unlike set_mainTexture, this rebinds even for the same texture and leaves the cached alpha mode
// and the variant materials as they are.
void UITexture::SetTexture(std::shared_ptr<engine::Texture> tex) {
    mTexture = std::move(tex);
    MarkAsChanged();
    RebindPanel();
}

void UITexture::SetMainTexAndForceUpdate(std::shared_ptr<engine::Texture> tex) {
    if (mTexture == tex) return;
    // The widget leaves the panel while it still has its old texture, and is bound again once the
    // new one is in place.
    RemoveFromPanel();
    dirty = true;
    mTexture = std::move(tex);
    mPMA = -1;
    MarkAsChanged();
    RebindPanel();
}

void UITexture::UpdateRes() {
    if (!dirty) return;
    ResCommon& hub = ResCommon::instance();
    // Cleared before the push, so a change made during the push marks the widget dirty again and
    // is not lost.
    dirty = false;
    if (hub.pushTextureIntoCreateContentList) hub.pushTextureIntoCreateContentList(this);
}

void UITexture::GetTexture() {
    dirty = false;
    // With nothing to load, or something already to draw, the window group is still told, so that
    // it does not wait for this widget.
    if (mPath.empty() || mTextureName.empty() || mainTexture()) {
        CheckNeedOpenWindow();
        return;
    }
    if (mPlayMode) {
        ResCommon& hub = ResCommon::instance();
        const bool dyn = isDynamic() && hub.getDynamic;
        // The load may finish after the widget is gone, so the callback holds a Ref and tests it
        // instead of keeping a bare pointer.
        engine::Ref<UITexture> self(this);
        auto done = [self, dyn]() {
            UITexture* t = self.get();
            if (!t || !t->gameObject()) return;
            ResCommon& h = ResCommon::instance();
            auto& hook = dyn ? h.getDynamic : h.getIcon;
            // Asks again without a callback, using the name and path held now, which may differ
            // from those of the first request. The choice of hook stays as it was at request time.
            if (hook) hook(t, t->mTextureName, t->mPath, nullptr, t->lossless);
            t->InitAfterResLoad();
        };
        auto& hook = dyn ? hub.getDynamic : hub.getIcon;
        if (hook) hook(this, mTextureName, mPath, done, lossless);
    } else {
        UILoader::instance().GetIcon(this, mTextureName, mPath, nullptr);
    }
    // Covers a texture that was set during the request; if neither texture nor material has
    // arrived, the call returns at once.
    InitAfterResLoad();
}

// Blur comes after gray and blink, and the script callback after all three, so the script sees the
// finished state. A completed InitBlur runs Clear, which reports the window group and resets it,
// so the last check then does nothing.
void UITexture::InitAfterResLoad() {
    if (!mTexture && !mMat) return;
    MarkAsChanged();
    if (mGray) InitGray();
    if (blink) InitBlink();
    if (mBlur) InitBlur();
    if (ResLoadCallback) ResLoadCallback->Call();
    CheckNeedOpenWindow();
}

void UITexture::CheckNeedOpenWindow() {
    ResCommon& hub = ResCommon::instance();
    // A negative groupIndex means that no window is waiting for this widget.
    if (UIHelper::openWindowSyn && groupIndex >= 0 && hub.checkWindowOpen) hub.checkWindowOpen(groupIndex);
}

// Returns the widget to an unloaded state but keeps mTextureName and mPath, so the same texture
// can be requested again later.
void UITexture::Clear() {
    const bool dyn = isDynamic();
    // Materials are dropped (runtime-atlas ones belong to that atlas, the
    // rest to this widget); shared ownership keeps whatever another holder
    // still uses alive.
    grayMaterial.reset();
    blinkMaterail.reset();
    mMat.reset();
    if (blurTexture) blurTexture->Release();
    blurTexture.reset();
    // A render texture set on the widget is released for every holder; its
    // object stays alive while anyone still holds it.
    if (!dyn) {
        // A dynamic path skips this, because its texture can be the icon atlas that other widgets
        // draw from.
        if (auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(mTexture)) {
            engine::RenderTexture::ReleaseTemporary(rt);
            rt->Release();
        }
    }
    mTexture.reset();
    if (dyn) {
        // The runtime icon atlas takes its reference back there.
        if (dynamicAtlas && dynamicAtlasHooks.reduceRef) dynamicAtlasHooks.reduceRef(dynamicAtlas, this);
        // The link is cut after the hook above, which needs the atlas pointer to take the
        // reference back.
        useDynamicAtlas = false;
        dynamicAtlas = nullptr;
    }
    mShader.reset();
    mGrayShader.reset();
    mPMA = -1;
    if (reduceResRefDelegate) {
        // The key has to match the resource being released, which is why setters call Clear before
        // storing a new name or path.
        ResCommon::sb = mTextureName + mPath;
        reduceResRefDelegate(gameObject(), ResCommon::sb);
    }
    CheckNeedOpenWindow();
    // Reset after the check, which reads it; the next load belongs to no window until a group is
    // set again.
    groupIndex = -1;
}

void UITexture::OnRelease() { Clear(); }

void UITexture::OnEnable() {
    UIBasicSprite::OnEnable();
    // A widget whose resources were released while it was disabled asks for them again when it
    // comes back.
    if (!mainTexture()) dirty = true;
}

void UITexture::OnDestroy() {
    UIBasicSprite::OnDestroy();
    ReplaceScriptFunction(ResLoadCallback, nullptr);
}

// Makes the material for one effect, or keeps the present one while mChanged is unset. The
// effect's flag must be set beforehand, because shader() uses the flags to choose the shader for
// the first branch.
void UITexture::InitVariant(std::shared_ptr<engine::Material>& slot, const char* suffix) {
    if (slot && !mChanged) return;
    if (mTexture && !Contains(mTexture->name(), "engine_default_")) {
        auto s = shader();
        if (s) {
            slot = std::make_shared<engine::Material>(s);
            slot->set_mainTexture(mTexture);
        }
    } else if (mMat) {
        // With no texture of its own, or just an engine default one, the variant copies the
        // material: its shader name plus the suffix, and its texture. If no such shader is found,
        // the slot keeps its old value.
        std::string base = mMat->shader() ? mMat->shader()->name() : mMat->shaderName();
        if (auto s = Find(base + suffix)) {
            slot = std::make_shared<engine::Material>(s);
            slot->set_mainTexture(mMat->mainTexture());
        }
    }
    RebindPanel();
}

void UITexture::InitGray() { InitVariant(grayMaterial, "_Gray"); }
void UITexture::InitBlink() { InitVariant(blinkMaterail, "_Blink"); }

// Makes a reduced copy of the source, blurs it in place and then lets the source go. Returns
// without touching anything if the shader or a source texture is missing.
void UITexture::InitBlur() {
    auto blur = Find("Hidden/Blur Behind/Blur");
    if (!blur) return;
    std::shared_ptr<engine::Texture> src = mTexture ? mTexture : (mMat ? mMat->mainTexture() : nullptr);
    if (!src) return;
    // A shift outside 0..30 is undefined, and a 0 x 0 copy cannot be made.
    const int shift = std::clamp(power, 0, 30);
    // A 512x256 source with power 2 becomes 128x64, and at least one pixel is kept on each side.
    const int w = std::max(1, src->width() >> shift), h = std::max(1, src->height() >> shift);
    auto copy = std::make_shared<engine::RenderTexture>(w, h, 0);
    copy->filterMode = engine::FilterMode::Bilinear;
    copy->Create();
    engine::Material mat(blur);
    if (shift <= 0) {
        engine::Graphics::Blit(src, copy);
    } else {
        src->filterMode = engine::FilterMode::Bilinear;
        float a = radius / static_cast<float>(1u << shift);
        mat.SetVector("_Parameter", {a, -a, 0, 0});
        engine::Graphics::Blit(src, copy, &mat, 0);
    }
    if (iterations > 0 && radius > 0) {
        auto tmp = engine::RenderTexture::GetTemporary(w, h, 0);
        tmp->filterMode = engine::FilterMode::Bilinear;
        // Scales the horizontal offset by height over width, so that the blur reaches equally far
        // in pixels on both axes of a non-square texture.
        const float hw = static_cast<float>(h) / static_cast<float>(w);
        for (int i = 0; i < iterations; ++i) {
            // The reach triples with each round and ends at radius / 300: radius 3 with 3
            // iterations gives about 0.0011, 0.0033 and 0.01.
            float b = std::pow(3.0f, static_cast<float>(i)) *
                      (radius / std::pow(3.0f, static_cast<float>(iterations - 1))) / 300.0f;
            // Turns the blur direction by an equal part of a quarter turn per round: 0, 30 and 60
            // degrees for 3 iterations. The two blits of a round run at right angles, and the
            // second leaves the result in copy.
            float th = static_cast<float>(i) * 1.570796f / static_cast<float>(iterations);
            mat.SetVector("_Parameter", {std::sin(th) * b * hw, std::cos(th) * b, 0, 0});
            engine::Graphics::Blit(copy, tmp, &mat, 0);
            mat.SetVector("_Parameter", {std::cos(th) * b * hw, -std::sin(th) * b, 0, 0});
            engine::Graphics::Blit(tmp, copy, &mat, 0);
        }
        engine::RenderTexture::ReleaseTemporary(tmp);
    }
    // Clear may release the source and resets blurTexture, so it has to follow the last read of
    // src and precede the assignment.
    Clear();
    blurTexture = copy;
    RebindPanel();
}

void UITexture::InitBorderTransparent(float top, float down, float left, float right) {
    if (!mMat) {
        auto s = shader();
        if (s) mMat = std::make_shared<engine::Material>(s);
        set_shader(Find("Unlit/CameraRenderAlphaBlend"));
    }
    // The shader vector is ordered left, right, down, top, unlike the parameters.
    Vector4 off{left, right, down, top};
    if (mMat) mMat->SetVector("_AlphaOffset", off);
    // The dynamic material, if there is one, gets the same offsets, so that both agree.
    if (auto dm = dynamicMaterial()) dm->SetVector("_AlphaOffset", off);
}

// Turns the size of a texture shipped at reduced scale back into its full size: 64 pixels at scale
// 0.5 count as 128. A scale of 1 or more leaves the sizes alone.
void UITexture::ShippedSize(int& width, int& height) {
    float scale = ResCommon::instance().UIWebpScale;
    if (!(scale > 0)) scale = 1;  // 0, negative or not a number
    if (scale < 1) {
        width = ui::MakeEven(ui::SatInt(width / scale));
        height = ui::MakeEven(ui::SatInt(height / scale));
    }
}

Vector4 UITexture::drawingDimensions() const {
    engine::Vector2 po = pivotOffset();
    float x0 = -po.x * mWidth, y0 = -po.y * mHeight;
    float x1 = x0 + mWidth, y1 = y0 + mHeight;
    auto tex = mainTexture();
    if (tex && mType != Type::Tiled) {
        int w = tex->width(), h = tex->height();
        if ((mType == Type::Simple || mType == Type::Filled) && w > 0 && h > 0) {
            const bool fh = mFlip == Flip::Horizontally || mFlip == Flip::Both;
            const bool fv = mFlip == Flip::Vertically || mFlip == Flip::Both;
            // An odd texture gives up one texel's worth of the widget: 101 pixels drawn 202 wide
            // lose 2 units on the right, or on the left when flipped.
            if (w & 1) {
                float texel = static_cast<float>(mWidth) / static_cast<float>(w);
                if (fh) x0 += texel;
                else x1 -= texel;
            }
            if (h & 1) {
                float texel = static_cast<float>(mHeight) / static_cast<float>(h);
                if (fv) y0 += texel;
                else y1 -= texel;
            }
        }
    }
    float bx = 0, by = 0;
    if (!mFixedAspect) {
        bx = mBorder.x + mBorder.z;
        by = mBorder.y + mBorder.w;
    }
    auto c01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    // The border's room is kept out of the interpolation, so a closing draw region still leaves
    // space for it: from 0 to 100 with bx 20 and both limits at 0.5, the edges are 40 and 60.
    return {BrimMath::Lerp(x0, x1 - bx, c01(mDrawRegion.x)), BrimMath::Lerp(y0, y1 - by, c01(mDrawRegion.y)),
            BrimMath::Lerp(x0 + bx, x1, c01(mDrawRegion.z)), BrimMath::Lerp(y0 + by, y1, c01(mDrawRegion.w))};
}

void UITexture::OnUpdate() {
    UIBasicSprite::OnUpdate();
    if (!mFixedAspect) return;
    auto tex = mainTexture();
    if (!tex || mWidth <= 0 || mHeight <= 0) return;
    int w = ui::MakeEven(tex->width()), h = ui::MakeEven(tex->height());
    if (w <= 0 || h <= 0) return;
    float a = static_cast<float>(w) / static_cast<float>(h);
    float wa = static_cast<float>(mWidth) / static_cast<float>(mHeight);
    Vector4 region;
    // A texture narrower than the widget gets bars at the sides: 100x100 in a 200x100 widget gives
    // x 0.25, so it is drawn from 0.25 to 0.75. The other branch does the same for top and bottom.
    if (a < wa) {
        float x = (mWidth - mHeight * a) / mWidth * 0.5f;
        region = {x, 0, 1 - x, 1};
    } else {
        float y = (mHeight - mWidth / a) / mHeight * 0.5f;
        region = {0, y, 1, 1 - y};
    }
    set_drawRegion(region);
}

void UITexture::OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) {
    auto tex = mainTexture();
    if (!tex) return;
    int w = tex->width(), h = tex->height();
    // Borders count in full-size pixels, so the size is restored before they become uv fractions:
    // a border of 16 on a 64 wide texture shipped at 0.5 is 16 / 128, not 16 / 64.
    ShippedSize(w, h);
    if (w <= 0 || h <= 0) return;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    engine::Rect outer{mRect.x * fw, mRect.y * fh, mRect.width * fw, mRect.height * fh};
    engine::Rect inner{outer.x + mBorder.x, outer.y + mBorder.y, outer.width - mBorder.x - mBorder.z,
                       outer.height - mBorder.y - mBorder.w};
    outer = {outer.x / fw, outer.y / fh, outer.width / fw, outer.height / fh};
    inner = {inner.x / fw, inner.y / fh, inner.width / fw, inner.height / fh};
    // A packed icon draws its own rectangle of the shared atlas texture.
    if (useDynamicAtlas && dynamicAtlas && dynamicAtlasHooks.outerAndInner)
        dynamicAtlasHooks.outerAndInner(dynamicAtlas, this, outer, inner);
    // Remembers where this widget's vertices begin, so that onPostFill can tell them from those
    // already in the list.
    int offset = verts.size;
    Fill(verts, uvs, cols, outer, inner);
    if (onPostFill) onPostFill(this, offset, verts, uvs, cols);
}

void UITexture::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    if (mType == Type::Tiled) return;
    auto tex = mainTexture();
    if (!tex) return;
    // A sliced widget with a border keeps the size from the base call, since its middle is meant
    // to stretch.
    if (mType == Type::Simple || mType == Type::Filled || !hasBorder()) {
        set_width(ui::MakeEven(tex->width()));
        set_height(ui::MakeEven(tex->height()));
    }
}

namespace {
// The factories' common path: a pooled widget under parent, else a new
// child object.
UITexture* MakeTexture(const std::string& pooledName, const std::string& freshName, const std::string& textureName,
                       engine::GameObject* parent, const std::string& texturePath) {
    ResCommon& hub = ResCommon::instance();
    if (UITexture* t = hub.getUITexturePool ? hub.getUITexturePool() : nullptr) {
        engine::Transform* tr = t->transform();
        if (parent) tr->SetParent(parent->transform(), false);
        // A pooled widget still carries its previous placement, so position, scale, name and depth
        // are set anew here.
        tr->set_localPosition(engine::Vector3::zero());
        tr->set_localScale(engine::Vector3::one());
        t->gameObject()->set_name(pooledName);
        t->set_TextureName(textureName);
        t->set_TexturePath(texturePath);
        t->set_depth(BrimTools::CalculateNextDepth(parent));
        // Drops the link to the panel of its former use, which may not be the one above the new
        // parent.
        t->panel = nullptr;
        return t;
    }
    engine::GameObject* go = BrimTools::AddChild(parent);
    if (!go) return nullptr;
    go->set_name(freshName);
    auto* t = go->AddComponent<UITexture>();
    t->set_TextureName(textureName);
    t->set_TexturePath(texturePath);
    return t;
}
}  // namespace

// A pooled widget gets the fixed object name, a fresh one is named after its texture.
UITexture* UITexture::Create(const std::string& textureName, engine::GameObject* parent,
                             const std::string& texturePath) {
    return MakeTexture("UITexture", textureName, textureName, parent, texturePath);
}

// The size is accepted for scripts and not used: the texture sizes the widget.
UITexture* UITexture::Create(const std::string& name, engine::GameObject* parent, const std::string& texturePath,
                             int, int) {
    return MakeTexture(name, name, name, parent, texturePath);
}

// Takes nothing from the pool and names no texture. Without a parent the widget gets a separate
// object of its own.
UITexture* UITexture::Create(engine::GameObject* parent) {
    engine::GameObject* go = parent ? UIRect::AddChild(parent) : engine::GameObject::Create("Sprite");
    go->set_name("Sprite");
    return go->AddComponent<UITexture>();
}

}  // namespace wc
