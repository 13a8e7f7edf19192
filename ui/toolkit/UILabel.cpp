/*
 * Draws text as a widget: it picks a font, wraps and sizes the text, and turns the result into
 * vertices, UVs and colours with optional shadow or outline copies. Setters mark the layout as
 * stale and many call ProcessText at once, which writes mProcessedText, the printed size and the
 * scale; OnFill prints that result later, laying it out first if it is still stale. Layout runs
 * through the static fields of BrimText, so a method loads them with UpdateBrimText, makes its
 * BrimText calls and then releases the fonts. Loaded fonts, failed loads and distance-field
 * materials sit in static maps shared between labels. mList holds the initialised labels, so that
 * a rebuilt dynamic font can find the ones drawing with it.
 */
#include "ui/toolkit/UILabel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Font.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Shader.h"
#include "engine/text/SdfFont.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIDrawCall.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILabelSDFExt.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"

namespace wc {

namespace {

using engine::Color;
using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// OnFill compares this with the vertices already in the buffers plus the label's own times its
// number of copies. The test is >=, so a total of exactly 65000 is already refused. A label
// without copied effects returns before the test.
constexpr int kMaxVertices = 65000;

// Works on the squared difference, so values less than 0.00001 apart count as equal: 0.5 and
// 0.500001 differ by 1e-6, squared 1e-12. NaN never compares equal, so a setter that uses this
// does not return early for it.
bool Approximately(float a, float b) { return (a - b) * (a - b) < 1e-10f; }
bool Approximately(Color a, Color b) {
    return Approximately(a.r, b.r) && Approximately(a.g, b.g) && Approximately(a.b, b.b) && Approximately(a.a, b.a);
}

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast to unsigned char first.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Searches from the start again after each removal, so a match that only forms by joining the
// remains goes too: removing "_sdf" from "_s_sdfdf" leaves "_sdf" and then nothing. The part must
// not be empty, because an empty string is always found and the loop would not end.
void EraseAll(std::string& s, const std::string& part) {
    for (std::size_t p; (p = s.find(part)) != std::string::npos;) s.erase(p, part.size());
}

inline Color32 ToColor32(Color c) { return BrimText::ToColor32(c); }

// Skips null entries and roots without an object. Returns null when no root is left, in which case
// GetSDFFont leaves its font object without a parent.
engine::Transform* FirstRootTransform() {
    auto& roots = UIRoot::list();
    for (UIRoot* r : roots)
        if (r && r->gameObject()) return r->gameObject()->transform();
    return nullptr;
}

void LogVertexLimit(int count) { ZLog::LogWarning("Too many vertices on one panel, verts count: " + std::to_string(count)); }

}  // namespace

// ------------------------------------------------------------------ statics

bool UILabel::IsSafeFontName(const std::string& name) {
    // The name is pasted into a bundle path, so separators, a colon, ".." or an embedded NUL could
    // lead out of the font folder or cut the path short. An empty name passes here; the loaders
    // test for that themselves.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos || name.find(':') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    return true;
}

// The two parts add up: a bold label with a shadow gets 1 + UILabelSDFExt::padding, a plain one
// gets 0. The kind of effect makes no difference, only whether there is one.
float UILabel::GetStylePadding(bool boldByShader, Effect style) {
    float p = boldByShader ? 1.0f : 0.0f;
    if (style != Effect::None) p += static_cast<float>(UILabelSDFExt::padding);
    return p;
}

std::shared_ptr<engine::Object> UILabel::Builtin(const std::string& path, engine::AssetType type) {
    // An installed loader answers every request, and a null from it is final: neither the shader
    // fallback nor the bundle below is tried after it.
    if (loadBuiltin) return loadBuiltin(path, type);
    if (type == engine::AssetType::Shader && path == "Shader/SdfText") {
        // The shader is made on the first request and registered under its name, so that a later
        // lookup by that name can return it instead of a second one being created.
        auto s = engine::Shader::Find(UILabelSDFExt::defaultFontShaderName);
        if (!s) {
            s = engine::Shader::Create(UILabelSDFExt::defaultFontShaderName, 3000);
            engine::Shader::Register(s);
        }
        return s;
    }
    if (!builtinBundle) return nullptr;
    return builtinBundle->LoadAsset(path, type);
}

std::string UILabel::DefaultFontName() {
    std::string name = useForceDefaultFont ? sForceDefaultFontName : defaultFontPrefix;
    // Besides returning the name, this fills whichever of the two static fonts is still missing.
    // One that is already loaded stays, even if the default name has changed since then.
    if (!sStaticBitmapFont.get() || !sStaticFont) {
        if (!sStaticBitmapFont.get()) sStaticBitmapFont = engine::Ref<UIFont>(GetSDFFont(name, false));
        if (!sStaticFont) sStaticFont = GetDynamicFont(name);
    }
    return name;
}

void UILabel::set_ForceDefaultFontName(const std::string& value) {
    sForceDefaultFontName = value;
    // A non-empty name switches the forced default on. An empty one is stored but leaves the flag
    // as it was; ResetStatics is what turns it off.
    if (!value.empty()) useForceDefaultFont = true;
}

std::shared_ptr<UILabel::FontInfo> UILabel::defaultFont() {
    // Only a successful load is kept. After a failure the error is logged, null is returned and
    // the next call tries again, so callers have to cope with a null font.
    if (!mDefaultFont) {
        mDefaultFont = GetDynamicFont(DefaultFontName());
        if (!mDefaultFont) ZLog::LogError("DefaultFont load error!");
    }
    return mDefaultFont;
}

UIFont* UILabel::GetSDFFont(const std::string& fontName, bool isUseArtFont) {
    if (UIHelper::OnlyUseDynamicFont) return nullptr;
    if (!IsSafeFontName(fontName)) return nullptr;
    std::string name = fontName;
    // The suffixes come off so that "semibold", "semibold_sdf" and "semibold_bitmap" all lead to
    // the cache entry "semibold". If nothing is left of the name, the forced default is used when
    // it is switched on.
    EraseAll(name, "_bitmap");
    EraseAll(name, "_sdf");
    if (name.empty() && useForceDefaultFont) name = sForceDefaultFontName;
    if (name.empty()) return nullptr;
    auto it = sdfFontPair.find(name);
    if (it != sdfFontPair.end()) {
        // A failed load stays failed; a font whose object was destroyed
        // since (its scene went away) is loaded again.
        if (it->second.get() || sdfFontFailed.count(name)) return it->second.get();
        // The entry's object is gone and the name is not among the failures, so the entry is
        // dropped and the load below runs as if for the first time.
        sdfFontPair.erase(it);
    }
    const std::string suffix = isUseArtFont ? "_bitmap" : UILabelSDFExt::sdfFontSuffix;
    auto tmpl = std::dynamic_pointer_cast<engine::GameObject>(Builtin("Font/" + name + suffix, engine::AssetType::GameObject));
    // The shared pointer can still be set when the engine object behind it counts as null.
    // Treating that as no template lets the game's own font bundle be tried next.
    if (tmpl && engine::IsNull(tmpl.get())) tmpl = nullptr;
    // Not built in: a distance-field asset made by wfont in the game's own
    // font bundle, where a TTF of that name would be.
    std::shared_ptr<engine::Font> gameAsset = tmpl || isUseArtFont ? nullptr : GameSdfFontAsset(name);
    if (!tmpl && !gameAsset) {
        ZLog::LogError("[keypath] GetSDFFont Font not exist {0}", name + suffix);
        // A failure is noted in both containers. The null entry alone would look like a font whose
        // object was destroyed, and each later call would load and log again; the name in
        // sdfFontFailed is what stops that until ClearFont or ResetStatics.
        sdfFontPair[name] = nullptr;
        sdfFontFailed.insert(name);
        return nullptr;
    }
    // What throws below ends in the catch, which records the name as failed just as the early
    // exits do, so a caller sees a null font and not an exception.
    try {
        engine::GameObject* go = nullptr;
        if (tmpl) {
            go = engine::GameObject::Instantiate(tmpl.get());
            if (!go) throw std::runtime_error("the template could not be copied");
            std::string objName = go->name();
            // The object's name is read again later: set_bitmapFont derives mFontName from it and
            // AutoChangeFont compares it. A copy marker left in it would give a name that no cache
            // entry has.
            EraseAll(objName, "(Clone)");
            go->set_name(objName);
        } else {
            // What a built-in template holds: a font object whose glyph size
            // is the size the bundle gave the asset (its em size without one).
            go = engine::GameObject::Create(name + suffix);
            UIFont* made = go->AddComponent<UIFont>();
            engine::SdfFont header;
            std::string error;
            if (!engine::ReadSdfFont(gameAsset->data(), header, error)) throw std::runtime_error(error);
            made->mFont.set_charSize(gameAsset->fontSize() > 0 ? gameAsset->fontSize() : header.emSize);
        }
        if (engine::Transform* root = FirstRootTransform()) go->transform()->SetParent(root, false);
        UIFont* font = go->GetComponent<UIFont>();
        if (!font) {
            sdfFontPair[name] = nullptr;
            sdfFontFailed.insert(name);
            return nullptr;
        }
        if (isUseArtFont) {
            // Art fonts take no distance-field data, just a transparent shader and a fixed number
            // texture. A missing shader hook or texture leaves what the material already has.
            auto mat = font->material();
            if (!mat) {
                mat = std::make_shared<engine::Material>(nullptr);
                font->set_material(mat);
            }
            auto& hub = ResCommon::instance();
            if (hub.findShader) mat->set_shader(hub.findShader("Unlit/Transparent Colored"));
            auto tex = std::dynamic_pointer_cast<engine::Texture2D>(Builtin("Font/rsl_num_t7", engine::AssetType::Texture2D));
            if (tex) mat->set_mainTexture(tex);
        } else {
            // A font from the game's bundle is reused as it was loaded, while a built-in template
            // has its glyph data in a separate asset beside it. Missing or unreadable data throws
            // and so counts as a failed load.
            auto fa = gameAsset ? gameAsset
                                : std::dynamic_pointer_cast<engine::Font>(Builtin(
                                      "Font/" + name + UILabelSDFExt::sdfFontAssetSuffix, engine::AssetType::Font));
            if (!fa) throw std::runtime_error("no font asset " + name + UILabelSDFExt::sdfFontAssetSuffix);
            engine::SdfFont sdf;
            std::string error;
            if (!engine::ReadSdfFont(fa->data(), sdf, error)) throw std::runtime_error(error);
            auto asset = SDFFontAsset::FromSdfFont(sdf, name + UILabelSDFExt::sdfFontAssetSuffix, font->defaultSize());
            // Built-in fonts may bring their atlas as a separate texture, which is preferred.
            // Otherwise, and for fonts from the game's bundle, the atlas contained in the glyph
            // data is used.
            auto tex = gameAsset ? nullptr
                                 : std::dynamic_pointer_cast<engine::Texture2D>(Builtin(
                                       "Font/" + name + UILabelSDFExt::sdfFontTextureSuffix, engine::AssetType::Texture2D));
            if (!tex) tex = asset->atlas;
            if (!tex) throw std::runtime_error("no atlas texture");
            tex->set_name(name + UILabelSDFExt::sdfFontSuffix + UILabelSDFExt::sdfTexSuffix);
            asset->atlas = tex;
            // The size is read from the texture finally chosen, which may be the separate one and
            // not the atlas in the glyph data. A size of 0 is raised to 1.
            asset->atlasWidth = static_cast<float>(std::max(1, tex->width()));
            asset->atlasHeight = static_cast<float>(std::max(1, tex->height()));
            auto shader = std::dynamic_pointer_cast<engine::Shader>(Builtin("Shader/SdfText", engine::AssetType::Shader));
            auto mat = std::make_shared<engine::Material>(shader);
            mat->set_name(name + UILabelSDFExt::sdfFontSuffix + UILabelSDFExt::sdfMatSuffix);
            UILabelSDFExt::ApplyDefaults(*mat);
            UILabelSDFExt::InitSDFMat(*mat);
            mat->set_mainTexture(tex);
            mat->SetTexture(UILabelSDFExt::ID_MainTex, tex);
            asset->material = mat;
            font->sdfFontAsset = asset;
            font->set_material(mat);
        }
        // The font enters the cache only once its material and glyph data are complete, so a throw
        // on the way cannot leave a half-built font there for other labels.
        sdfFontPair[name] = engine::Ref<UIFont>(font);
        return font;
    } catch (const std::exception& e) {
        ZLog::LogError("[keypath] bitmapFont {0} load error", name + " " + e.what());
        sdfFontPair[name] = nullptr;
        sdfFontFailed.insert(name);
        return nullptr;
    }
}

std::string UILabel::GameFontBundlePath(const std::string& fontName) {
    // The name goes in unchanged. "semibold" gives
    // "/assetbundle/android/gui/Font/semibold.mirel3d" in play mode and the same path with
    // "windows" otherwise.
    return std::string("/assetbundle/") + (mPlayMode ? "android" : "windows") + "/gui/Font/" + fontName + ".mirel3d";
}

std::shared_ptr<engine::Font> UILabel::GameSdfFontAsset(const std::string& fontName) {
    auto& hub = ResCommon::instance();
    ResCommon::BundlePtr bundle =
        hub.getbundleInStreamingAsset ? hub.getbundleInStreamingAsset(GameFontBundlePath(fontName)) : nullptr;
    if (!bundle) return nullptr;
    std::shared_ptr<engine::Font> asset;
    try {
        // A throwing load is treated like a missing asset, so that the bundle is still passed on
        // for unloading below.
        asset = bundle->LoadAsset<engine::Font>(fontName);
    } catch (const std::exception&) {
        asset = nullptr;
    }
    if (hub.delayToUnload) hub.delayToUnload(bundle);
    // One bundle path serves both font kinds, so the data decides. A plain TTF gives null here and
    // is accepted by GetDynamicFont, which in turn turns down distance-field data.
    return asset && engine::LooksLikeSdfFont(asset->data()) ? asset : nullptr;
}

std::shared_ptr<UILabel::FontInfo> UILabel::GetDynamicFont(const std::string& fontName) {
    if (fontName.empty() || !IsSafeFontName(fontName)) return nullptr;
    // Names containing "artfont" in any letter case, such as "MyArtFont01", are never loaded as
    // dynamic fonts. They are turned away before the cache and leave no entry in it.
    if (Lower(fontName).find("artfont") != std::string::npos) return nullptr;
    auto it = fontPair.find(fontName);
    // A null entry records a load that failed and is not repeated. A bundle that could not be
    // found leaves no entry below, so that case is tried again on the next call.
    if (it != fontPair.end()) return it->second && it->second->font ? it->second : nullptr;
    auto& hub = ResCommon::instance();
    ResCommon::BundlePtr bundle =
        hub.getbundleInStreamingAsset ? hub.getbundleInStreamingAsset(GameFontBundlePath(fontName)) : nullptr;
    if (!bundle) return nullptr;
    auto info = std::make_shared<FontInfo>();
    try {
        auto asset = bundle->LoadAsset<engine::Font>(fontName);
        std::string error;
        std::shared_ptr<engine::DynamicFont> font;
        if (asset && !engine::LooksLikeSdfFont(asset->data())) font = engine::DynamicFont::FromAsset(*asset, error);
        if (font) {
            info->font = font;
            std::shared_ptr<engine::Shader> shader = hub.findShader ? hub.findShader("Unlit/Text") : nullptr;
            info->material = std::make_shared<engine::Material>(shader);
            info->material->set_name(fontName);
            info->material->set_mainTexture(font->texture());
            // One listener for the font is enough, and it captures no label: OnFontRebuilt goes
            // through mList and picks out the labels using that font, so labels can come and go
            // without registering.
            font->AddRebuildListener([](engine::DynamicFont& f) { OnFontRebuilt(f); });
            fontPair[fontName] = info;
            ZLog::Log("[keypath] DynamicFont {0} Load Success", fontName);
        } else {
            fontPair[fontName] = nullptr;
            ZLog::Log("[keypath] DynamicFont {0} Load failed", fontName);
        }
    } catch (const std::exception& e) {
        fontPair[fontName] = nullptr;
        ZLog::LogWarning("[keypath] DynamicFont {0} load error, error = {1}", fontName, e.what());
    }
    if (hub.delayToUnload) hub.delayToUnload(bundle);
    // Each way through the try and catch has written an entry for this name, so the lookup does
    // not create a new one. A recorded failure comes back as null.
    auto found = fontPair[fontName];
    return found && found->font ? found : nullptr;
}

void UILabel::OnFontRebuilt(engine::DynamicFont& font) {
    // Iterates over a copy, because a change to mList during the calls below would invalidate the
    // iterators of the list itself.
    std::vector<UILabel*> list = mList;
    for (UILabel* lbl : list) {
        if (!lbl || !lbl->enabled() || !lbl->mTrueTypeFont || lbl->mTrueTypeFont->font.get() != &font) continue;
        // The rebuilt texture may place glyphs elsewhere. The label asks for its characters again
        // at its printed size and style, points the material at the current texture, and marks
        // itself and its draw call so that its vertices are filled again with matching UVs.
        font.RequestCharactersInTexture(BrimText::ToUtf8(lbl->mProcessedText), lbl->mPrintedSize, lbl->mFontStyle);
        if (auto m = lbl->mTrueTypeFont->material) m->set_mainTexture(font.texture());
        lbl->MarkAsChanged();
        if (lbl->panel && lbl->drawCall()) lbl->drawCall()->isDirty = true;
    }
}

void UILabel::UpdateSDFShader(const std::shared_ptr<engine::Shader>& shader) {
    for (auto& [name, font] : sdfFontPair)
        if (UIFont* f = font.get())
            if (auto m = f->material()) m->set_shader(shader);
}

void UILabel::UpdateDynamicShader(const std::shared_ptr<engine::Shader>& shader) {
    for (auto& [name, info] : fontPair)
        if (info && info->material) info->material->set_shader(shader);
}

void UILabel::ChangeFontParent() {
    // Without an active main root the fonts stay where they are. Cache entries whose font object
    // no longer exists are skipped.
    UIRoot* root = UIRoot::ActiveMainRoot();
    if (!root || !root->gameObject()) return;
    for (auto& [name, font] : sdfFontPair)
        if (UIFont* f = font.get())
            if (f->gameObject()) f->gameObject()->transform()->SetParent(root->gameObject()->transform(), false);
}

void UILabel::ClearFont() {
    ZLog::Log("Clear Font Cache ------------->");
    // Clearing the failures as well lets names that could not be loaded be tried again. Labels
    // share ownership of their FontInfo, so a dynamic font in use survives this; the static
    // default fonts are kept until ResetStatics.
    fontPair.clear();
    sdfFontPair.clear();
    sdfFontFailed.clear();
}

void UILabel::RequestCharactersInTexture(const std::string& fontName, const std::u16string& text, int size) {
    auto info = GetDynamicFont(fontName);
    if (!info) return;
    if (!cachedRoot.get()) {
        if (engine::GameObject* go = engine::GameObject::Find("UI Root")) cachedRoot = engine::Ref<UIRoot>(go->GetComponent<UIRoot>());
    }
    // Fills the dynamic font's texture ahead of use, at the size in real pixels: size 20 with an
    // adjustment of 1.5 asks for 30. Without a "UI Root" object the size is taken as it is.
    float adj = cachedRoot.get() ? cachedRoot->pixelSizeAdjustment() : 1.0f;
    info->font->RequestCharactersInTexture(BrimText::ToUtf8(text), ui::RoundToInt(static_cast<float>(size) * adj));
}

void UILabel::SetFontShadow(const std::string& fontName, float offset) {
    // Acts only on a font that is already in the cache. It loads nothing, so calling it before the
    // font's first use has no effect.
    auto it = fontPair.find(fontName);
    if (it == fontPair.end() || !it->second) return;
    it->second->useShadow = true;
    it->second->shadowOffset = offset;
}

void UILabel::ResetStatics() {
    sForceDefaultFontName = "semibold";
    useForceDefaultFont = false;
    defaultFontPrefix = "semibold";
    sStaticBitmapFont = nullptr;
    sStaticFont = nullptr;
    mDefaultFont = nullptr;
    MinEffectOutlineDilate = MinEffectUnderlayDilate = 0.5f;
    fontPair.clear();
    sdfFontPair.clear();
    sdfFontFailed.clear();
    sdfMatPool.clear();
    checkFrameCount = 0;
    // Labels that still exist drop out of the list here and are not reached by OnFontRebuilt until
    // their OnInit adds them again. Their own later removal copes with not being found.
    mList.clear();
    cachedRoot = nullptr;
}

// ------------------------------------------------------------------ life cycle

UILabel::~UILabel() {
    // mList holds raw pointers that OnFontRebuilt follows, so a label must not outlive its entry.
    // OnDisable and OnDestroy remove it too; this covers a label destroyed without either having
    // run.
    auto it = std::find(mList.begin(), mList.end(), this);
    if (it != mList.end()) mList.erase(it);
}

std::shared_ptr<engine::Component> UILabel::Clone() const {
    // Fields are written directly, not through setters, so copying neither loads fonts nor lays
    // out text. The fonts themselves are shared with the source. The processed text, the chosen
    // distance-field material and the active font are not copied; they are worked out again by
    // layout, OnFill and OnInit. A new setting has to be added here by hand or copies will lose
    // it.
    auto c = std::make_shared<UILabel>();
    c->CopyWidgetFields(*this);
    c->mText = mText;
    c->mFontName = mFontName;
    c->mFont = mFont;
    c->mTrueTypeFont = mTrueTypeFont;
    c->sdfFont = sdfFont;
    c->typeFont = typeFont;
    c->bUseBitmapFont = bUseBitmapFont;
    c->useArtFont = useArtFont;
    c->keepCharactorLine = keepCharactorLine;
    c->mFontSize = mFontSize;
    c->mFontStyle = mFontStyle;
    c->mAlignment = mAlignment;
    c->mEncoding = mEncoding;
    c->mSymbols = mSymbols;
    c->mMaxLineCount = mMaxLineCount;
    c->mEffectStyle = mEffectStyle;
    c->mEffectColor = mEffectColor;
    c->mEffectDistance = mEffectDistance;
    c->mEffectOutlineDilate = mEffectOutlineDilate;
    c->mEffectUnderlayDilate = mEffectUnderlayDilate;
    c->mOverflow = mOverflow;
    c->mMaterial = mMaterial;
    c->mApplyGradient = mApplyGradient;
    c->mGradientTop = mGradientTop;
    c->mGradientBottom = mGradientBottom;
    c->mSpacingX = mSpacingX;
    c->mSpacingY = mSpacingY;
    c->mUseFloatSpacing = mUseFloatSpacing;
    c->mFloatSpacingX = mFloatSpacingX;
    c->mFloatSpacingY = mFloatSpacingY;
    c->mMaxLineWidth = mMaxLineWidth;
    c->mMaxLineHeight = mMaxLineHeight;
    c->mLineWidth = mLineWidth;
    c->mMultiline = mMultiline;
    c->keepCrispWhenShrunk = keepCrispWhenShrunk;
    c->mUseShaderBold = mUseShaderBold;
    return c;
}

void UILabel::Awake() { UIWidget::Awake(); }

void UILabel::OnInit() {
    UIWidget::OnInit();
    // The search keeps a label from being entered twice when OnInit runs more than once, which
    // would make OnFontRebuilt handle it twice and leave a stale pointer after one removal.
    if (std::find(mList.begin(), mList.end(), this) == mList.end()) mList.push_back(this);
    mActiveTTF = mTrueTypeFont;
}

void UILabel::OnEnable() {
    UIWidget::OnEnable();
    // Makes the next OnFill choose the distance-field material afresh, since the pool may have let
    // go of the earlier one in the meantime.
    matDirty = true;
}

void UILabel::OnDisable() {
    // Sets both flags so that a label enabled again lays out its text anew and does not trust
    // results from before. Leaving mList also keeps font rebuilds away from it.
    mChanged = true;
    mShouldBeProcessed = true;
    mActiveTTF = nullptr;
    auto it = std::find(mList.begin(), mList.end(), this);
    if (it != mList.end()) mList.erase(it);
    UIWidget::OnDisable();
}

void UILabel::OnDestroy() {
    auto it = std::find(mList.begin(), mList.end(), this);
    if (it != mList.end()) mList.erase(it);
    mDesignedMat = nullptr;
    UIWidget::OnDestroy();
}

// Label data from before labels had a size of their own: the transform's
// scale was the font size, and the line limits and the shrink flag were
// settings of their own. The text is laid out once that way (which sizes the
// label to it); the scale becomes the font size, the limits the size, and
// the flags the overflow rule. The caller then resets the scale to 1.
void UILabel::UpgradeFrom265() {
    engine::Transform* t = transform();
    if (!t) return;
    // Has to run first: legacy mode reads the scale as the font size and the two line limits, and
    // those limits are zeroed further down. The size it finds stays for a direction that has no
    // limit.
    ProcessText(true, true);
    const float scaled = std::fabs(t->localScale().x);
    // A scale of 24.4 becomes size 24, and 300 is capped at 256. Below 0.5 the size would round to
    // 0, so mFontSize is then left alone, as it is for a scale that is not finite.
    if (std::isfinite(scaled) && scaled >= 0.5f) mFontSize = ui::RoundToInt(std::min(scaled, 256.0f));
    auto limit = [](int v, int lo) { return std::clamp(v, lo, 100000); };
    if (mMaxLineWidth > 0) mWidth = limit(mMaxLineWidth, minWidth());
    if (mMaxLineHeight > 0) mHeight = limit(mMaxLineHeight, minHeight());
    // Shrinking wins over the limits. Width and height limits together give ClampContent and a
    // width alone gives ResizeHeight; without a width limit the label resizes freely, even if a
    // height was set.
    if (mShrinkToFit) mOverflow = Overflow::ShrinkContent;
    else if (mMaxLineWidth > 0) mOverflow = mMaxLineHeight > 0 ? Overflow::ClampContent : Overflow::ResizeHeight;
    else mOverflow = Overflow::ResizeFreely;
    mMaxLineWidth = mMaxLineHeight = 0;
    mShrinkToFit = false;
    MarkAsChanged();
    // Its collider was fitted to the old scale.
    BrimTools::UpdateWidgetCollider(gameObject(), true);
}

void UILabel::OnStart() {
    UIWidget::OnStart();
    if (!mFont.get() && !mTrueTypeFont) {
        std::string name = mFontName;
        // With the stored name cleared, set_FontName sees the name as a new one. A refused name
        // then also drops whatever fonts the label still held.
        mFontName.clear();
        if (!name.empty()) set_FontName(name);
    }
    // Forced, because fonts may have been assigned without the text having been checked against
    // them. This can swap the font, so the fallback to the default font comes after it.
    AutoChangeFont(true);
    if (!mFont.get() && !mTrueTypeFont) {
        mTrueTypeFont = defaultFont();
        mActiveTTF = mTrueTypeFont;
    }
    // Older settings are turned into the current ones: a line width of 120.4 becomes a limit of
    // 120, and a label not marked multiline gets one line at most. Each source field is reset, so
    // a second run changes nothing.
    if (mLineWidth > 0) {
        mMaxLineWidth = ui::RoundToInt(mLineWidth);
        mLineWidth = 0;
    }
    if (!mMultiline) {
        mMaxLineCount = 1;
        mMultiline = true;
    }
    auto m = material();
    // Read from the material of the font settled above, so it has to follow the font choice, and
    // it has to precede ProcessText, which hands the flag on to BrimText.
    mPremultiply = m && m->shader() && m->shader()->name().find("Premultiplied") != std::string::npos;
    MarkAsChanged();
    ProcessText();
    if (dirty) {
        auto& hub = ResCommon::instance();
        if (hub.pushLabelIntoCreateContentList) hub.pushLabelIntoCreateContentList(this);
    }
    dirty = false;
}

// ------------------------------------------------------------------ fonts

bool UILabel::AutoChangeFont(bool force) {
    // Chooses one font for the whole text and does not mix: the named bitmap or distance-field
    // font is used only if it has each character, otherwise the label moves to a dynamic font.
    // Returns true only when the font was actually switched.
    UIFont* sf = sdfFont.get();
    if (!sf || mText.empty()) return false;
    // The last text, size and font object name are remembered, so repeated calls avoid the walk
    // over the characters. A forced call skips this shortcut.
    if (!force && autoChangeFontInfo.valid && autoChangeFontInfo.lastText == mText &&
        autoChangeFontInfo.lastSize == mFontSize && autoChangeFontInfo.lastFontName == sf->gameObject()->name())
        return false;
    bUseBitmapFont = true;
    bool all = true;
    if (sf->isUsingSDF()) {
        const SDFFontAsset& a = *sf->sdf();
        // Control characters (line breaks) have no glyph in any font.
        for (char16_t ch : mText)
            if (ch >= 0x20 && (!a.HasCharacter(ch) || (ch >= 0xD800 && ch <= 0xDFFF))) {
                // Text is UTF-16 and glyphs are looked up one unit at a time, so halves of
                // surrogate pairs (0xD800 to 0xDFFF) count as missing. A single emoji thus sends
                // the entire label to the dynamic font.
                all = false;
                break;
            }
    } else {
        BMFont& bm = sf->bmFont();
        for (char16_t ch : mText)
            if (ch >= 0x20 && !bm.ExistChar(ch)) {
                all = false;
                break;
            }
    }
    autoChangeFontInfo.lastText = mText;
    autoChangeFontInfo.lastSize = mFontSize;
    autoChangeFontInfo.lastFontName = sf->gameObject() ? sf->gameObject()->name() : std::string();
    autoChangeFontInfo.valid = true;
    if (all) {
        // A label that already has a bitmap font keeps it. Otherwise it returns from the dynamic
        // font, and because the material and texture change with the font, the panel has to be
        // bound again.
        if (mFont.get()) return false;
        mFont = sdfFont;
        mTrueTypeFont = nullptr;
        mActiveTTF = nullptr;
        MarkAsChanged();
        matDirty = true;
        RebindPanel();
        return true;
    }
    if (mTrueTypeFont) return false;
    bUseBitmapFont = false;
    mFont = nullptr;
    // Prefers the dynamic font of the same name and takes the default font only if there is none.
    // The default can be null as well when its load failed.
    mTrueTypeFont = typeFont ? typeFont : defaultFont();
    mActiveTTF = mTrueTypeFont;
    MarkAsChanged();
    RebindPanel();
    return true;
}

void UILabel::set_FontName(const std::string& value) {
    if (!IsSafeFontName(value)) {
        ZLog::LogError("UILabel: font name refused (it may not name a folder): {0}", value);
        // A refused name that differs from the present one leaves the label without any font, so
        // it does not go on drawing in the old one. OnStart can still supply the default font.
        if (mFontName != value) {
            mFontName.clear();
            mFont = nullptr;
            mTrueTypeFont = nullptr;
            sdfFont = nullptr;
            typeFont = nullptr;
            MarkAsChanged();
        }
        return;
    }
    // The same name returns early only while a font is set; without one it is loaded again.
    // Callers that want a reload therefore clear mFontName first.
    if (mFontName == value && (mFont.get() || mTrueTypeFont)) return;
    mFontName = value;
    mFont = nullptr;
    mTrueTypeFont = nullptr;
    // An empty name just detaches the active fonts. No default is put in their place, which
    // set_useBitmapFont relies on when it goes through the empty name.
    if (value.empty()) return;
    sdfFont = engine::Ref<UIFont>(GetSDFFont(value, useArtFont));
    typeFont = GetDynamicFont(value);
    if (bUseBitmapFont && sdfFont.get()) {
        mFont = sdfFont;
        sStaticBitmapFont = sdfFont;
    } else {
        mTrueTypeFont = typeFont;
    }
    if (!mFont.get() && !mTrueTypeFont) mTrueTypeFont = defaultFont();
    mActiveTTF = mTrueTypeFont;
    // The remembered check belongs to the previous font. After it is dropped, AutoChangeFont tests
    // the current text against the new one and may still switch to the dynamic font.
    autoChangeFontInfo.valid = false;
    AutoChangeFont(false);
    matDirty = true;
    MarkAsChanged();
    mShouldBeProcessed = true;
}

void UILabel::set_useBitmapFont(bool value) {
    if (bUseBitmapFont == value) return;
    bUseBitmapFont = value;
    std::string name = mFontName;
    // Passing through the empty name detaches both fonts. With the same name and a font still set,
    // the final set_FontName would return without loading anything.
    set_FontName("");
    mFontName.clear();
    set_FontName(name);
}

void UILabel::set_useArtFont(bool value) {
    if (useArtFont == value) return;
    useArtFont = value;
    std::string name = mFontName;
    // Cleared so that set_FontName does not return early on the unchanged name and instead loads
    // the font with the new suffix.
    mFontName.clear();
    set_FontName(name);
}

void UILabel::set_bitmapFont(UIFont* value) {
    if (mFont.get() == value) return;
    mFont = engine::Ref<UIFont>(value);
    if (value && value->gameObject()) {
        std::string n = value->gameObject()->name();
        // "semibold_sdf" becomes "semibold", the form used as a key in sdfFontPair. OnFill looks
        // mFontName up there before it chooses a distance-field material.
        EraseAll(n, "_sdf");
        mFontName = n;
    }
    mTrueTypeFont = nullptr;
    mActiveTTF = nullptr;
    MarkAsChanged();
    RebindPanel();
}

void UILabel::set_trueTypeFont(std::shared_ptr<FontInfo> value) {
    if (mTrueTypeFont == value) return;
    // A label draws with one font or the other. Clearing mFont matters because material,
    // mainTexture and UpdateBrimText look at it first and would ignore the dynamic font.
    mFont = nullptr;
    mTrueTypeFont = std::move(value);
    mActiveTTF = mTrueTypeFont;
    MarkAsChanged();
    mShouldBeProcessed = true;
    RebindPanel();
    ProcessText();
}

bool UILabel::UsesSDF() const {
    // Asks about the named font in sdfFont, not the active one, so the answer can be true while
    // missing characters have put the label on a dynamic font.
    UIFont* f = sdfFont.get();
    return f && f->isUsingSDF() && !useArtFont;
}

// ------------------------------------------------------------------ properties

void UILabel::set_text(const std::u16string& value) {
    if (mText == value) return;
    mText = value;
    if (!value.empty()) {
        // The font is checked before the layout, since widths depend on it. Empty text has no
        // characters to check and keeps the present font.
        AutoChangeFont(false);
        matDirty = true;
    }
    MarkAsChanged();
    mShouldBeProcessed = true;
    ProcessText();
    // Comes after ProcessText, because a resizing label gets its new size there and the collider
    // has to follow that size.
    if (autoResizeBoxCollider) BrimTools::UpdateWidgetCollider(gameObject());
}

void UILabel::SilenceSetText(const std::u16string& value) {
    // Replaces the text without laying it out or touching the collider. The stale flag leaves that
    // to the next processedText or OnFill. A font switch in AutoChangeFont still marks the label
    // as changed.
    mText = value;
    AutoChangeFont(false);
    mShouldBeProcessed = true;
}

void UILabel::set_fontSize(int value) {
    // Clamped before the comparison, so asking for 300 on a label of size 256 counts as no change.
    value = std::clamp(value, 0, 256);
    if (mFontSize == value) return;
    mFontSize = value;
    mShouldBeProcessed = true;
    matDirty = true;
    AutoChangeFont(false);
    ProcessText();
}

void UILabel::set_fontStyle(engine::FontStyle value) {
    if (mFontStyle == value) return;
    mFontStyle = value;
    mShouldBeProcessed = true;
    ProcessText();
}

void UILabel::set_alignment(BrimText::Alignment value) {
    if (mAlignment == value) return;
    mAlignment = value;
    mShouldBeProcessed = true;
    ProcessText();
}

void UILabel::set_applyGradient(bool value) {
    if (mApplyGradient == value) return;
    mApplyGradient = value;
    MarkAsChanged();
}
void UILabel::set_gradientTop(Color value) {
    if (mGradientTop == value) return;
    mGradientTop = value;
    if (mApplyGradient) MarkAsChanged();
}
void UILabel::set_gradientBottom(Color value) {
    if (mGradientBottom == value) return;
    mGradientBottom = value;
    if (mApplyGradient) MarkAsChanged();
}

void UILabel::set_spacingX(int value) {
    if (mSpacingX == value) return;
    mSpacingX = value;
    MarkAsChanged();
    mShouldBeProcessed = true;
}
void UILabel::set_spacingY(int value) {
    if (mSpacingY == value) return;
    mSpacingY = value;
    mShouldBeProcessed = true;
    ProcessText();
}
void UILabel::set_useFloatSpacing(bool value) {
    if (mUseFloatSpacing == value) return;
    mUseFloatSpacing = value;
    mShouldBeProcessed = true;
    ProcessText();
}
void UILabel::set_floatSpacingX(float value) {
    if (Approximately(mFloatSpacingX, value)) return;
    mFloatSpacingX = ui::Finite(value);
    mShouldBeProcessed = true;
    ProcessText();
}
void UILabel::set_floatSpacingY(float value) {
    if (Approximately(mFloatSpacingY, value)) return;
    mFloatSpacingY = ui::Finite(value);
    mShouldBeProcessed = true;
    ProcessText();
}

void UILabel::set_supportEncoding(bool value) {
    if (mEncoding == value) return;
    mEncoding = value;
    mShouldBeProcessed = true;
    ProcessText();
}
void UILabel::set_symbolStyle(BrimText::SymbolStyle value) {
    if (mSymbols == value) return;
    mSymbols = value;
    mShouldBeProcessed = true;
    ProcessText();
}
void UILabel::set_overflowMethod(Overflow value) {
    if (mOverflow == value) return;
    mOverflow = value;
    mShouldBeProcessed = true;
    ProcessText();
}
void UILabel::set_maxLineCount(int value) {
    value = std::max(0, value);
    if (mMaxLineCount == value) return;
    mMaxLineCount = value;
    mShouldBeProcessed = true;
    ProcessText();
}

void UILabel::set_effectStyle(Effect value) {
    // Setting Outline or Outline8 stores Outline16. The cases for the two smaller styles elsewhere
    // matter only for a style that was written to the field directly.
    if (value == Effect::Outline || value == Effect::Outline8) value = Effect::Outline16;
    if (mEffectStyle == value) return;
    mEffectStyle = value;
    matDirty = true;
    MarkAsChanged();
    RebindPanel();
    MarkAsChanged();
}

void UILabel::set_effectColor(Color value) {
    if (Approximately(mEffectColor, value)) return;
    mEffectColor = value;
    matDirty = true;
    if (mEffectStyle != Effect::None) MarkAsChanged();
}

void UILabel::set_effectDistance(Vector2 value) {
    if (Approximately(mEffectDistance.x, value.x) && Approximately(mEffectDistance.y, value.y)) return;
    mEffectDistance = {ui::Finite(value.x), ui::Finite(value.y)};
    matDirty = true;
    MarkAsChanged();
}

void UILabel::set_effectOutlineDilate(float value) {
    if (Approximately(mEffectOutlineDilate, value)) return;
    mEffectOutlineDilate = ui::Finite(value);
    matDirty = true;
    if (mEffectStyle != Effect::None) MarkAsChanged();
}

void UILabel::set_effectUnderlayDilate(float value) {
    if (Approximately(mEffectUnderlayDilate, value)) return;
    mEffectUnderlayDilate = ui::Finite(value);
    matDirty = true;
    if (mEffectStyle != Effect::None) MarkAsChanged();
}

void UILabel::set_Blink(bool value) {
    if (blink == value) return;
    blink = value;
    RebindPanel();
}

void UILabel::set_useShaderBold(bool value) {
    if (mUseShaderBold == value) return;
    mUseShaderBold = value;
    MarkAsChanged();
}

void UILabel::CheckSDFMatStateDirty() {
    Effect e = mEffectStyle;
    mEffectStyle = Effect::None;
    mEffectStyle = e;
    // The style ends up as it was; what lasts is this flag, which makes the next OnFill pick the
    // material and its parameters again.
    matDirty = true;
    MarkAsChanged();
}

const std::u16string& UILabel::processedText() {
    if (mShouldBeProcessed) ProcessText();
    return mProcessedText;
}

int UILabel::quadsPerCharacter() const {
    switch (mEffectStyle) {
        case Effect::Shadow: return 2;
        case Effect::Outline: return 5;
        default: return 1;
    }
}

int UILabel::defaultFontSize() const {
    if (UIFont* f = mFont.get()) return std::max(1, f->defaultSize());
    return 16;
}

std::shared_ptr<engine::Material> UILabel::material() const {
    // An explicitly set material comes first, then the distance-field one chosen by OnFill, then
    // the font's own. OnFill clears mMaterial when it makes its choice, as it would otherwise hide
    // mDesignedMat here.
    if (mMaterial) return mMaterial;
    if (mDesignedMat) return mDesignedMat;
    if (UIFont* f = mFont.get()) return f->material();
    if (mTrueTypeFont) return mTrueTypeFont->material;
    return nullptr;
}

void UILabel::set_material(std::shared_ptr<engine::Material> m) {
    if (mMaterial == m) return;
    mMaterial = std::move(m);
    MarkAsChanged();
}

std::shared_ptr<engine::Texture> UILabel::mainTexture() const {
    if (UIFont* f = mFont.get()) return f->texture();
    if (mTrueTypeFont && mTrueTypeFont->font) return mTrueTypeFont->font->texture();
    auto m = material();
    return m ? m->mainTexture() : nullptr;
}

void UILabel::set_width(int value) {
    UIWidget::set_width(value);
    mShouldBeProcessed = true;
}
void UILabel::set_height(int value) {
    UIWidget::set_height(value);
    mShouldBeProcessed = true;
}

void UILabel::MarkAsChanged() {
    mShouldBeProcessed = true;
    UIWidget::MarkAsChanged();
}

engine::Vector4 UILabel::drawingDimensions() const {
    // The rectangle of the widget (the text may overflow it with ClampContent off).
    return UIWidget::drawingDimensions();
}

// ------------------------------------------------------------------ processing

void UILabel::UpdateBrimText() { UpdateBrimText(true); }

void UILabel::UpdateBrimText(bool request) {
    UIFont* f = mFont.get();
    if (f) {
        BrimText::bitmapFont = f;
        BrimText::dynamicFont = nullptr;
        BrimText::fontSize = f->defaultSize();
        // A bitmap font's glyphs have one fixed size and are scaled: size 24 with a font made at
        // 32 gives 0.75, times mScale from shrinking. A dynamic font is rendered at mPrintedSize,
        // so below only mScale is applied.
        BrimText::fontScale = static_cast<float>(mFontSize) / static_cast<float>(std::max(1, f->defaultSize())) * mScale;
        BrimText::pixelDensity = 1;
    } else {
        BrimText::bitmapFont = nullptr;
        BrimText::dynamicFont = mTrueTypeFont ? mTrueTypeFont->font.get() : nullptr;
        BrimText::fontSize = mPrintedSize;
        BrimText::fontScale = mScale;
        BrimText::pixelDensity = mDensity;
    }
    BrimText::fontStyle = mFontStyle;
    BrimText::rectWidth = mWidth;
    BrimText::rectHeight = mHeight;
    float rx = mDrawRegion.z - mDrawRegion.x, ry = mDrawRegion.w - mDrawRegion.y;
    // The region is the part of the rectangle that the draw region covers: for x from 0 to 0.5, a
    // width of 200 gives 100. Text is laid out inside that part.
    BrimText::regionWidth = rx != 1 ? ui::RoundToInt(static_cast<float>(mWidth) * rx) : mWidth;
    BrimText::regionHeight = ry != 1 ? ui::RoundToInt(static_cast<float>(mHeight) * ry) : mHeight;
    BrimText::gradient = mApplyGradient && (!f || !f->packedFontShader());
    BrimText::gradientTop = mGradientTop;
    BrimText::gradientBottom = mGradientBottom;
    BrimText::encoding = mEncoding;
    BrimText::premultiply = mPremultiply;
    BrimText::symbolStyle = mSymbols;
    BrimText::maxLines = mMaxLineCount;
    BrimText::spacingX = effectiveSpacingX();
    BrimText::spacingY = effectiveSpacingY();
    BrimText::currentLabelLossyScale = gameObject() ? gameObject()->transform()->lossyScale().x : 1.0f;
    BrimText::Alignment a = mAlignment;
    // Automatic follows the side of the pivot: Right and its corners align right, Top, Center and
    // Bottom align to the centre, and the rest fall through to left.
    if (a == BrimText::Alignment::Automatic) {
        switch (mPivot) {
            case Pivot::TopRight:
            case Pivot::Right:
            case Pivot::BottomRight: a = BrimText::Alignment::Right; break;
            case Pivot::Top:
            case Pivot::Center:
            case Pivot::Bottom: a = BrimText::Alignment::Center; break;
            default: a = BrimText::Alignment::Left; break;
        }
    }
    BrimText::alignment = a;
    // Runs after the fields above are written. Code that changes the size or scale later has to
    // call Update again, as ProcessText does for each size it tries.
    BrimText::Update(request);
}

void UILabel::ProcessText(bool legacyMode, bool full) {
    if (!isValid()) return;
    mChanged = true;
    // Cleared before the work starts, so an early return for an area without room also counts as
    // processed and processedText does not run the layout again on each call.
    mShouldBeProcessed = false;
    float rx = mDrawRegion.z - mDrawRegion.x, ry = mDrawRegion.w - mDrawRegion.y;
    // In legacy mode a limit of 0 means no limit and is replaced by a very large one. Otherwise
    // the widget's own size is the limit.
    float lw = legacyMode ? (mMaxLineWidth != 0 ? static_cast<float>(mMaxLineWidth) : 1000000.0f) : static_cast<float>(mWidth);
    float lh = legacyMode ? (mMaxLineHeight != 0 ? static_cast<float>(mMaxLineHeight) : 1000000.0f) : static_cast<float>(mHeight);
    if (rx != 1) lw = ui::RoundHalfEven(lw * rx);
    if (ry != 1) lh = ui::RoundHalfEven(lh * ry);
    mPrintedSize = std::abs(legacyMode ? ui::RoundToInt(gameObject()->transform()->localScale().x) : mFontSize);
    mScale = 1;
    // A width under 1 leaves no room, so the text becomes empty, while a height of 0 still goes
    // on. The return comes before BrimText is loaded, so there is nothing to release.
    if (lw < 1 || lh < 0) {
        mProcessedText.clear();
        return;
    }
    bool isDynamic = !mFont.get() && mTrueTypeFont;
    bool crisp = isDynamic && keepCrispWhenShrunk == Crispness::Always;
    mDensity = 1;
    if (crisp && gameObject()) mDensity = UIRoot::GetPixelSizeAdjustment(gameObject());
    if (full) UpdateBrimText(true);
    // Resizing labels lay out without limits in the directions they grow.
    if (mOverflow == Overflow::ResizeFreely) {
        BrimText::rectWidth = BrimText::regionWidth = 1000000;
    }
    if (mOverflow == Overflow::ResizeFreely || mOverflow == Overflow::ResizeHeight) {
        BrimText::rectHeight = BrimText::regionHeight = 1000000;
    }

    int start = mPrintedSize;
    // Shrinking tries sizes two steps apart: from 20 it tests 20, 18 and 16, and if 16 fits,
    // mScale is 16 / 20 = 0.8. A crisp dynamic font keeps scale 1 and is printed at 16 instead.
    // Size 1 or 2 is accepted even if the text still does not fit, and other overflow rules stop
    // after the first pass.
    for (int ps = start; ps > 0; ps -= 2) {
        if (crisp) {
            mPrintedSize = ps;
            BrimText::fontSize = ps;
        } else {
            mScale = static_cast<float>(ps) / static_cast<float>(std::max(1, start));
            BrimText::fontScale =
                isDynamic ? mScale
                          : static_cast<float>(mFontSize) / static_cast<float>(std::max(1, mFont->defaultSize())) * mScale;
        }
        // Has to follow the change of size or scale just above, so that the wrapping below
        // measures with the new values.
        BrimText::Update(false);
        bool fits = BrimText::WrapText(mText, mProcessedText, !keepCharactorLine, false);
        if (mOverflow == Overflow::ShrinkContent && !fits && ps >= 3) continue;
        if (mOverflow == Overflow::ResizeFreely) {
            mCalculatedSize = BrimText::CalculatePrintedSize(mProcessedText);
            // Rounded up so that the last glyph is not cut off, then divided by the region share
            // to get the size of the whole widget: 51 measured with half the width in use gives
            // 102.
            int w = std::max(minWidth(), ui::SatInt(std::ceil(mCalculatedSize.x)));
            if (rx != 1) w = ui::RoundToInt(static_cast<float>(w) / rx);
            int h = std::max(minHeight(), ui::SatInt(std::ceil(mCalculatedSize.y)));
            if (ry != 1) h = ui::RoundToInt(static_cast<float>(h) / ry);
            w = ui::MakeEven(w);
            h = ui::MakeEven(h);
            // Both fields are written before onChange runs, so the callback sees the final size.
            // It is not called when the size stays the same.
            if (w != mWidth || h != mHeight) {
                mWidth = w;
                mHeight = h;
                if (onChange) onChange();
            }
        } else if (mOverflow == Overflow::ResizeHeight) {
            mCalculatedSize = BrimText::CalculatePrintedSize(mProcessedText);
            int h = std::max(minHeight(), ui::RoundToInt(mCalculatedSize.y));
            if (ry != 1) h = ui::RoundToInt(static_cast<float>(h) / ry);
            h = ui::MakeEven(h);
            if (h != mHeight) {
                mHeight = h;
                if (onChange) onChange();
            }
        } else {
            mCalculatedSize = BrimText::CalculatePrintedSize(mProcessedText);
        }
        // Legacy labels take the measured text as their size, whatever their overflow rule.
        // UpgradeFrom265 builds on this before it applies the old limits.
        if (legacyMode) {
            mWidth = ui::SatInt(std::ceil(mCalculatedSize.x));
            mHeight = ui::SatInt(std::ceil(mCalculatedSize.y));
        }
        break;
    }
    // The BrimText fields are shared, and dynamicFont is a raw pointer into mTrueTypeFont.
    // Releasing them here keeps a later user from working with this label's font or with one that
    // is gone.
    BrimText::ResetBitmapFont();
    BrimText::dynamicFont = nullptr;
}

void UILabel::MakePixelPerfect() {
    if (!isValid()) return;
    if (mOverflow != Overflow::ResizeFreely) {
        int w = mWidth, h = mHeight;
        Overflow over = mOverflow;
        // Opens the limits to measure the text at full size; a ResizeHeight label keeps its width,
        // as its lines wrap there. ShrinkContent stands in meanwhile because that rule does not
        // change the widget's size during layout.
        if (over != Overflow::ResizeHeight) mWidth = 100000;
        mHeight = 100000;
        mOverflow = Overflow::ShrinkContent;
        ProcessText(false, true);
        mOverflow = over;
        int minX = ui::RoundToInt(mCalculatedSize.x), minY = ui::RoundToInt(mCalculatedSize.y);
        minX = std::max(minX, minWidth());
        minY = std::max(minY, minHeight());
        // The label grows to hold the text but does not drop below its earlier size: 100 by 20
        // with text measuring 130 by 18 becomes 130 by 20. The layout after it uses the restored
        // overflow rule and the final size.
        mWidth = std::max(w, minX);
        mHeight = std::max(h, minY);
        mWidth = ui::MakeEven(mWidth);
        mHeight = ui::MakeEven(mHeight);
        ProcessText();
    } else {
        UIWidget::MakePixelPerfect();
    }
}

void UILabel::AssumeNaturalSize() {
    Overflow o = mOverflow;
    // Written to the field directly, so that only one layout runs with the borrowed rule. The size
    // it produces stays after the old rule is put back.
    mOverflow = Overflow::ResizeFreely;
    ProcessText();
    mOverflow = o;
}

bool UILabel::Wrap(const std::u16string& text, std::u16string& final, int height) {
    if (!isValid()) {
        final.clear();
        return false;
    }
    UpdateBrimText(true);
    // Must follow UpdateBrimText, which sets both heights from the label. The width still comes
    // from the label, so only the height is the caller's.
    BrimText::rectHeight = height;
    BrimText::regionHeight = height;
    bool fits = BrimText::WrapText(text, final);
    BrimText::ResetBitmapFont();
    BrimText::dynamicFont = nullptr;
    return fits;
}

int UILabel::CalculateOffsetToFit(const std::u16string& text) {
    if (!isValid()) return 0;
    UpdateBrimText(true);
    // Markup and symbols are switched off after loading the label's settings, so that brackets
    // count as ordinary characters and the offset refers to the text as passed in.
    BrimText::encoding = false;
    BrimText::symbolStyle = BrimText::SymbolStyle::None;
    int r = BrimText::CalculateOffsetToFit(text);
    BrimText::ResetBitmapFont();
    BrimText::dynamicFont = nullptr;
    return r;
}

// ------------------------------------------------------------------ filling

void UILabel::ApplyOffsetTo(BetterListVector3& verts, int start) {
    Vector2 po = pivotOffset();
    // Moves printed text from a top left origin to the pivot. With a centred pivot and a size of
    // 200 by 40, each vertex shifts by -100 and +20. Vertices before start belong to earlier
    // content and stay put.
    float fx = -po.x * static_cast<float>(mWidth);
    float fy = (1 - po.y) * static_cast<float>(mHeight);
    for (int i = start; i < verts.size; ++i) {
        verts.buffer[i].x += fx;
        verts.buffer[i].y += fy;
    }
}

void UILabel::OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) {
    OnFill(verts, uvs, cols, nullptr, nullptr, nullptr);
}

std::shared_ptr<engine::Material> UILabel::GenUILabelMatOutlineUnderlay(const std::string& fontName,
                                                                         Vector4& parameters) {
    float thickness = 0;
    switch (mEffectStyle) {
        case Effect::Outline:
        case Effect::Outline8:
        case Effect::Outline16:
        case Effect::Outline32: thickness = UILabelSDFExt::kOutlineWidth; break;
        case Effect::OutlineAndShadow: thickness = effectOutlineDilate(); break;
        default: break;
    }
    // The four values are the offset in x and y, the spread of the shadow and the outline
    // thickness. They are filled in even when no material is found and null is returned.
    if (mEffectStyle == Effect::Shadow || mEffectStyle == Effect::OutlineAndShadow)
        parameters = {mEffectDistance.x, mEffectDistance.y, effectUnderlayDilate(), thickness};
    else
        parameters = {UILabelSDFExt::kUnderlayOffsetX, UILabelSDFExt::kUnderlayOffsetY, 0, thickness};

    int frame = static_cast<int>(engine::Time::frameCount());
    // The pool is swept at most once in 31 frames and loses one entry each time, as erasing ends
    // the walk over the now invalid iterator. The second condition covers a frame counter that has
    // started over.
    if (frame - checkFrameCount >= 31 || frame < checkFrameCount) {
        checkFrameCount = frame;
        float now = ResCommon::GlobalNowTime;
        for (auto it = sdfMatPool.begin(); it != sdfMatPool.end(); ++it) {
            if (now - it->second.time > kSDFMatPoolTime) {
                // Only the pool lets go: labels drawing with it keep it alive.
                sdfMatPool.erase(it);
                break;
            }
        }
    }
    // The key, such as "semibold_True", is rebuilt only when the font or the mode changes. Effect
    // settings are not part of it: they travel in the parameters, so labels with different
    // outlines can share one material.
    if (poolKeyFont_ != fontName || poolKeyMode_ != static_cast<int>(bUseBitmapFont) || poolKey_.empty()) {
        poolKeyFont_ = fontName;
        poolKeyMode_ = static_cast<int>(bUseBitmapFont);
        poolKey_ = fontName + "_" + (bUseBitmapFont ? "True" : "False");
    }
    const std::string& key = poolKey_;
    auto it = sdfMatPool.find(key);
    // A hit does not renew the entry's time, so an entry ages from its creation. Once it is swept,
    // the next request makes a fresh copy.
    if (it != sdfMatPool.end() && it->second.mat) return it->second.mat;
    UIFont* f = sdfFont.get();
    std::shared_ptr<engine::Material> src = f ? f->material() : nullptr;
    if (!src) return nullptr;
    // A copy, so that changes made to the pooled material leave the font's own one as it was.
    auto mat = std::make_shared<engine::Material>(*src);
    mat->set_name(src->name());
    sdfMatPool[key] = SDFMatPoolInfo{mat, ResCommon::GlobalNowTime};
    return mat;
}

void UILabel::ApplyShadow(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols,
                          BetterListVector2* uv2s, BetterListVector4* uv3s, BetterListVector3* normals, int start,
                          int end, float x, float y) {
    Color c = mEffectColor;
    c.a *= finalAlpha();
    // A shader working with premultiplied alpha expects colours already scaled by their alpha;
    // otherwise a faded effect would come out too bright.
    if (UIFont* f = mFont.get(); f && f->premultipliedAlphaShader()) c = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
    Color32 c32 = ToColor32(c);
    int n = end - start;
    verts.AllocateMoreWithSize(verts.size + n);
    uvs.AllocateMoreWithSize(uvs.size + n);
    cols.AllocateMoreWithSize(cols.size + n);
    if (uv2s) uv2s->AllocateMoreWithSize(uv2s->size + n);
    if (uv3s) uv3s->AllocateMoreWithSize(uv3s->size + n);
    if (normals) normals->AllocateMoreWithSize(normals->size + n);
    bool withDistance = mEffectStyle == Effect::Shadow || mEffectStyle == Effect::OutlineAndShadow;
    // The distance points down and right, like the shadow offset itself.
    float dx = x + (withDistance ? mEffectDistance.x : 0);
    // With a distance of (2, 3) and an offset of (1, -1), the copy moves by +3 and -4.
    float dy = y - (withDistance ? mEffectDistance.y : 0);
    for (int i = start; i < end; ++i) {
        // The untouched vertices are appended at the end, and the ones at the old place become the
        // shadow. The shadow thus comes first in the buffers and the text after it, on top when
        // drawn in that order.
        verts.Add(verts.buffer[i]);
        uvs.Add(uvs.buffer[i]);
        cols.Add(cols.buffer[i]);
        if (uv2s) uv2s->Add(uv2s->Get(i));
        if (uv3s) uv3s->Add(uv3s->Get(i));
        if (normals) normals->Add(normals->Get(i));
        Vector3& v = verts.buffer[i];
        v.x += dx;
        v.y += dy;
        Color32 uc = cols.buffer[i];
        if (uc.a == 255) {
            cols.buffer[i] = c32;
        } else {
            Color fc = c;
            float va = static_cast<float>(uc.a) / 255.0f;
            // Where the text is translucent the effect fades faster than the text itself: a vertex
            // alpha of 128 is about 0.5, and its fourth power leaves roughly 0.06 of the effect's
            // alpha.
            fc.a = c.a * va * va * va * va;
            cols.buffer[i] = ToColor32(fc);
        }
    }
}

void UILabel::OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols,
                     BetterListVector2* uv2s, BetterListVector4* uv3s, BetterListVector3* normals) {
    if (!isValid()) return;
    if (mShouldBeProcessed) ProcessText();
    // The buffers may already hold other widgets' data. These starting sizes limit the offsetting
    // and effects to this label and allow its data to be taken out again at the vertex limit.
    const int offset = verts.size;
    const int uvStart = uvs.size, colStart = cols.size;
    const int uv2Start = uv2s ? uv2s->size : 0, uv3Start = uv3s ? uv3s->size : 0, nStart = normals ? normals->size : 0;
    Color col = mColor;
    col.a = finalAlpha();
    UIFont* f = mFont.get();
    if (f && f->premultipliedAlphaShader()) col = {col.r * col.a, col.g * col.a, col.b * col.a, col.a};

    UpdateBrimText(true);
    BrimText::tint = col;
    BrimText::boldUseShader = true;
    BrimText::effectStyle = mEffectStyle;
    BrimText::effectColor = mEffectColor;
    BrimText::lblFontSize = static_cast<float>(mFontSize);

    bool sdfChosen = false;
    // A distance-field material is chosen only when something asks for it, the active font is such
    // a font and its name is in the cache. In the other cases the branch below clears
    // mDesignedMat, and effects are made from copied vertices.
    if ((matDirty || fillGeometry) && !useArtFont && BrimText::bitmapFont && !BrimText::dynamicFont &&
        BrimText::bitmapFont->isUsingSDF() && sdfFontPair.count(mFontName)) {
        Vector4 params{};
        auto mat = GenUILabelMatOutlineUnderlay(mFontName, params);
        if (mat) {
            mDesignedMat = mat;
            BrimText::curSDFMat = mat.get();
            // material() returns mMaterial before mDesignedMat, so it has to go for the chosen
            // material to be used.
            mMaterial = nullptr;
            BrimText::effectArgs = params;
            sdfChosen = true;
        }
    }
    if (!sdfChosen) {
        mDesignedMat = nullptr;
        BrimText::curSDFMat = nullptr;
    }
    matDirty = false;

    BrimText::Print(mProcessedText, verts, uvs, cols, uv2s, uv3s, normals);
    // These fields are shared with the next text that is printed, so the effect of this label is
    // taken out again right after its own Print.
    BrimText::effectArgs = {0, 1, 1, 0};
    BrimText::effectStyle = Effect::None;
    BrimText::effectColor = Color::black();
    BrimText::curSDFMat = nullptr;
    BrimText::ResetBitmapFont();
    BrimText::dynamicFont = nullptr;
    ApplyOffsetTo(verts, offset);

    if (!(f && f->packedFontShader()) && onPostFill) onPostFill(this, offset, verts, uvs, cols);

    // With a distance-field material the effect has already gone to Print through effectArgs, so
    // adding copies would draw it twice.
    if (mEffectStyle == Effect::None || sdfChosen) return;
    int quads = 1;
    // Counts the text itself plus each call of copy below. Outline16 is the text, the first
    // diagonal copy and 16 around a circle, 18 in total; Outline8 is 1 + 1 + 3 + 4 = 9.
    switch (mEffectStyle) {
        case Effect::Shadow: quads = 2; break;
        case Effect::Outline: quads = 5; break;
        case Effect::Outline8: quads = 9; break;
        case Effect::Outline16:
        case Effect::OutlineAndShadow: quads = 18; break;
        case Effect::Outline32: quads = 34; break;
        default: break;
    }
    // Computed in 64 bits so that a long text times its copies cannot overflow. In empty buffers,
    // 4000 vertices with Outline16 come to 72000, and the label is dropped whole, text included,
    // while earlier data stays.
    long long total = static_cast<long long>(verts.size - offset) * quads + offset;
    if (total >= kMaxVertices) {
        LogVertexLimit(static_cast<int>(std::min<long long>(total, 2147483647)));
        verts.size = offset;
        uvs.size = uvStart;
        cols.size = colStart;
        if (uv2s) uv2s->size = uv2Start;
        if (uv3s) uv3s->size = uv3Start;
        if (normals) normals->size = nStart;
        return;
    }
    bool shadowDilate = mEffectStyle == Effect::Shadow || mEffectStyle == Effect::OutlineAndShadow;
    float d = shadowDilate ? effectUnderlayDilate() : effectOutlineDilate();
    int s = offset, e = verts.size;
    auto copy = [&](float x, float y) {
        ApplyShadow(verts, uvs, cols, uv2s, uv3s, normals, s, e, x, y);
        // The next copy starts from the plain vertices that ApplyShadow has just appended. With 4
        // vertices from 0, the first copy makes 0 to 3 the effect and 4 to 7 the text, and the
        // next one works on 4 to 7. The text therefore ends up last.
        s = e;
        e = verts.size;
    };
    copy(d, -d);
    switch (mEffectStyle) {
        case Effect::Outline:
        case Effect::Outline8:
            copy(-d, d);
            copy(d, d);
            copy(-d, -d);
            if (mEffectStyle == Effect::Outline8) {
                copy(-d, 0);
                copy(d, 0);
                copy(0, d);
                copy(0, -d);
            }
            break;
        case Effect::Outline16:
        case Effect::Outline32:
        case Effect::OutlineAndShadow: {
            int n = mEffectStyle == Effect::Outline32 ? 32 : 16;
            // The factor makes the circle pass through the corners of the square used by the
            // smaller outlines: for 16 copies, k = 2 is 45 degrees, which gives (d, d).
            float r = d * std::sqrt(2.0f);
            for (int k = 0; k < n; ++k) {
                float a = static_cast<float>(k) * 2.0f * 3.14159265358979f / static_cast<float>(n);
                copy(r * std::sin(a), r * std::cos(a));
            }
            break;
        }
        default: break;
    }
}

// ------------------------------------------------------------------ queries

int UILabel::GetCharacterIndexAtPosition(Vector2 localPos, bool precise) {
    if (!isValid()) return 0;
    // Fetched before UpdateBrimText, because it may run ProcessText, which releases the BrimText
    // fonts when it ends. The other way round, the positions below could be printed without a
    // font.
    const std::u16string& text = processedText();
    if (text.empty()) return 0;
    UpdateBrimText(true);
    // The buffers are static to save allocations and are shared between labels, so they have to be
    // cleared before each use.
    static BetterListVector3 verts;
    static BetterList<int> indices;
    verts.Clear();
    indices.Clear();
    if (precise) BrimText::PrintExactCharacterPositions(text, verts, indices);
    else BrimText::PrintApproximateCharacterPositions(text, verts, indices);
    BrimText::ResetBitmapFont();
    BrimText::dynamicFont = nullptr;
    if (verts.size == 0) return 0;
    // Brings the positions into the label's local space, where localPos is given. Without it the
    // comparison would be off by the pivot.
    ApplyOffsetTo(verts, 0);
    return precise ? BrimText::GetExactCharacterIndex(verts, indices, localPos)
                   : BrimText::GetApproximateCharacterIndex(verts, indices, localPos);
}

std::u16string UILabel::GetWordAtPosition(Vector2 localPos) {
    return GetWordAtCharacterIndex(GetCharacterIndexAtPosition(localPos, true));
}

std::u16string UILabel::GetWordAtCharacterIndex(int i) const {
    const std::u16string& s = mText;
    if (i == -1 || i < 0 || i >= static_cast<int>(s.size())) return {};
    int start = 0;
    // Backwards only a space or a line break ends the word, while forwards a comma or full stop
    // does as well. In "a.b c", index 2 gives "a.b" but index 0 gives just "a".
    for (int k = i - 1; k >= 0; --k)
        if (s[static_cast<std::size_t>(k)] == ' ' || s[static_cast<std::size_t>(k)] == '\n') {
            start = k + 1;
            break;
        }
    int end = static_cast<int>(s.size());
    for (int k = i; k < static_cast<int>(s.size()); ++k) {
        char16_t c = s[static_cast<std::size_t>(k)];
        if (c == ' ' || c == '\n' || c == ',' || c == '.') {
            end = k;
            break;
        }
    }
    // Between two spaces nothing is left and the result is empty. On a single space after a word,
    // the word before it is returned.
    if (end <= start) return {};
    std::u16string word = s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    word = BrimText::StripSymbols(word);
    if (word.empty()) return {};
    return word;
}

std::u16string UILabel::GetUrlAtPosition(Vector2 localPos) {
    return GetUrlAtCharacterIndex(GetCharacterIndexAtPosition(localPos, true));
}

std::u16string UILabel::GetUrlAtCharacterIndex(int i) const {
    const std::u16string& s = mText;
    // The last six characters, the length of a closing "[/url]", cannot be part of a link's text
    // and are refused, as are texts of six characters or fewer.
    if (i == -1 || i < 0 || i >= static_cast<int>(s.size()) - 6) return {};
    std::size_t linkStart;
    if (s.compare(static_cast<std::size_t>(i), 5, u"[url=") == 0) linkStart = static_cast<std::size_t>(i);
    else {
        linkStart = s.rfind(u"[url=", static_cast<std::size_t>(i));
        if (linkStart == std::u16string::npos) return {};
    }
    std::size_t from = linkStart + 5;
    std::size_t close = s.find(u']', from);
    if (close == std::u16string::npos) return {};
    std::size_t urlEnd = s.find(u"[/url]", close);
    // The closing tag lies before the index, so the position is past the link. In "[url=a]b[/url]
    // cdefgh", index 7 gives "a" and index 14 gives nothing. A link that is never closed reaches
    // to the end of the text.
    if (urlEnd != std::u16string::npos && urlEnd < static_cast<std::size_t>(i)) return {};
    return s.substr(from, close - from);
}

int UILabel::GetCharacterIndex(int currentIndex, CaretKey key) {
    if (isValid()) {
        const std::u16string& text = processedText();
        if (text.empty()) return 0;
        float def = static_cast<float>(defaultFontSize());
        float step = def + effectiveSpacingY();
        UpdateBrimText(true);
        static BetterListVector3 verts;
        static BetterList<int> indices;
        verts.Clear();
        indices.Clear();
        BrimText::PrintApproximateCharacterPositions(text, verts, indices);
        BrimText::ResetBitmapFont();
        BrimText::dynamicFont = nullptr;
        for (int i = 0; i < indices.size; ++i) {
            if (indices.buffer[i] != currentIndex) continue;
            // The caret moves by shifting its printed position one line up or down, or 1000 units
            // sideways for Home and End, and taking the nearest character there. No pivot offset
            // is needed, as both sides of the comparison are in the same space.
            Vector2 pos{verts.buffer[i].x, verts.buffer[i].y};
            switch (key) {
                case CaretKey::UpArrow: pos.y += step; break;
                case CaretKey::DownArrow: pos.y -= step; break;
                case CaretKey::Home: pos.x -= 1000; break;
                case CaretKey::End: pos.x += 1000; break;
                default: return currentIndex;
            }
            int idx = BrimText::GetApproximateCharacterIndex(verts, indices, pos);
            // The nearest character is the current one, so there is nowhere to go in that
            // direction. The switch below then gives the ends of the text, for example 0 for the
            // up arrow on the top line.
            if (idx == currentIndex) break;
            return idx;
        }
    }
    switch (key) {
        case CaretKey::UpArrow:
        case CaretKey::Home: return 0;
        case CaretKey::DownArrow:
        case CaretKey::End: return static_cast<int>(mText.size());
        default: return currentIndex;
    }
}

void UILabel::PrintOverlay(int start, int end, UIGeometry* caret, UIGeometry* highlight, Color caretColor,
                           Color highlightColor) {
    // Cleared before the validity test, so that a label that cannot be drawn does not keep an old
    // caret or selection on screen.
    if (caret) caret->Clear();
    if (highlight) highlight->Clear();
    if (!isValid()) return;
    const std::u16string& text = processedText();
    UpdateBrimText(false);
    int ss = caret ? caret->verts.size : 0, hs = highlight ? highlight->verts.size : 0;
    BrimText::PrintCaretAndSelection(text, start, end, caret ? &caret->verts : nullptr,
                                     highlight ? &highlight->verts : nullptr);
    BrimText::ResetBitmapFont();
    BrimText::dynamicFont = nullptr;
    auto finish = [&](UIGeometry* g, int from, Color c) {
        if (!g) return;
        // BrimText has written positions only. They are moved to the pivot, and each vertex gets
        // one UV and one colour so that the three lists stay the same length.
        ApplyOffsetTo(g->verts, from);
        Color32 c32 = ToColor32(c);
        for (int i = from; i < g->verts.size; ++i) {
            g->uvs.Add(Vector2{0, 0});
            g->cols.Add(c32);
        }
    };
    finish(caret, ss, caretColor);
    finish(highlight, hs, highlightColor);
}

// ------------------------------------------------------------------ factories

UILabel* UILabel::Create(engine::GameObject* parent) {
    engine::GameObject* go = parent ? UIRect::AddChild(parent) : engine::GameObject::Create("Label");
    go->set_name("Label");
    UILabel* lbl = go->AddComponent<UILabel>();
    // The font is set before the overflow rule, because changing the rule lays out the text and so
    // needs a font to measure with.
    lbl->set_FontName(DefaultFontName());
    lbl->set_pivot(Pivot::Center);
    if (lbl->mFontStyle != engine::FontStyle::Normal) {
        lbl->mFontStyle = engine::FontStyle::Normal;
        lbl->ProcessText();
    }
    lbl->mApplyGradient = false;
    lbl->set_overflowMethod(Overflow::ResizeFreely);
    return lbl;
}

namespace {
UILabel* PooledOrNew(engine::GameObject* parent) {
    auto& hub = ResCommon::instance();
    UILabel* lbl = hub.getLabelFromPool ? hub.getLabelFromPool() : nullptr;
    if (!lbl) return UILabel::Create(parent);
    // A pooled label keeps its earlier text, font and style; only its place in the hierarchy,
    // transform and layer are reset here, and only when a parent is given. Callers set the rest
    // themselves.
    if (parent && lbl->gameObject()) {
        engine::Transform* t = lbl->gameObject()->transform();
        t->SetParent(parent->transform(), false);
        t->set_localPosition(Vector3{0, 0, 0});
        t->set_localScale(Vector3{1, 1, 1});
        lbl->gameObject()->set_layer(parent->layer());
    }
    return lbl;
}
}  // namespace

UILabel* UILabel::Create(engine::GameObject* parent, const std::u16string& text, int size) {
    UILabel* lbl = PooledOrNew(parent);
    if (lbl->gameObject()) lbl->gameObject()->set_name("Label");
    // Written to the field directly, so that the layout in set_text already uses the new size and
    // does not run twice.
    lbl->mFontSize = std::clamp(size, 0, 256);
    lbl->set_text(text);
    if (parent) lbl->set_depth(BrimTools::CalculateNextDepth(parent));
    return lbl;
}

UILabel* UILabel::Create(engine::GameObject* parent, const std::u16string& text, int size,
                         const std::string& fontName) {
    UILabel* lbl = PooledOrNew(parent);
    // Comes before the text, so that AutoChangeFont checks the new characters against the
    // requested font.
    lbl->set_FontName(fontName);
    if (lbl->gameObject()) lbl->gameObject()->set_name("Label");
    lbl->mFontSize = std::clamp(size, 0, 256);
    lbl->set_text(text);
    if (parent) lbl->set_depth(BrimTools::CalculateNextDepth(parent));
    return lbl;
}

UILabel* UILabel::CreateSilence(engine::GameObject* parent, const std::u16string& text, int size,
                                const std::string& fontName) {
    UILabel* lbl = PooledOrNew(parent);
    lbl->set_FontName(fontName);
    if (lbl->gameObject()) lbl->gameObject()->set_name("Label");
    lbl->mFontSize = std::clamp(size, 0, 256);
    // The text is stored without a layout, so the label's size still reflects the earlier state
    // until processedText or OnFill needs the result.
    lbl->SilenceSetText(text);
    if (parent) lbl->set_depth(BrimTools::CalculateNextDepth(parent));
    return lbl;
}

}  // namespace wc
