/*
 * Gives the resource hub a default for its hooks and loads fonts and sprite assets through them.
 * The hub is made on first use with the defaults bound, and services then replace single hooks. A
 * loader asks the hub for the platform folder, the bundle and the shader, takes its asset out, and
 * only then hands the bundle to delayToUnload. The default dynamic font and the sprite assets are
 * kept in static caches, which the ResetCaches functions empty.
 */
#include "resource/bundle/ResCommon.h"

#include <filesystem>

#include "core/crypto/DataEncrypt.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Font.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/core/GameObject.h"
#include "engine/render/Shader.h"
#include "resource/ResService.h"
#include "resource/bundle/AsyncResLoader.h"
#include "resource/bundle/MirelInterfaceAdapter.h"

namespace wc {

namespace {

// The streaming-assets file of a relative path; empty when the path would
// leave the folder (the error is logged by the path helper).
std::string StreamingAssetFile(const std::string& path) {
    return Util::JoinRootPath(engine::Application::streamingAssetsPath, path);
}

// Default of getbundleInStreamingAsset. A path that leaves the folder and a path that is no
// regular file both end in an error line and null. The error_code argument keeps a file-system
// failure from throwing, so that too counts as a missing file.
ResCommon::BundlePtr BundleInStreamingAsset(const std::string& path) {
    const std::string full = StreamingAssetFile(path);
    std::error_code ec;
    if (full.empty() || !std::filesystem::is_regular_file(full, ec)) {
        // The joined path is empty when the path was refused, so the requested one is logged in
        // that case.
        ZLog::LogError("[keypath] getbundleInStreamingAsset: file not exist, path = {0}",
                       full.empty() ? path : full);
        return nullptr;
    }
    return DataEncrypt::LoadBundleFromEncryptFile(full);
}

}  // namespace

// The native reader: the file through the resource service's source
// decision, handed over once, with the bytes or with the reason.
void ResCommon::ReadFileOnce(const std::string& url, const ReadFileComplete& callback) {
    // With no callback nobody could receive the bytes, so the file is not read at all.
    if (!callback) return;
    std::optional<Bytes> bytes = ResService::GetInstance().ReadFileWithVersion(url);
    // An empty file counts as missing: 0 bytes reach the callback as null with the "file not
    // found" text, so a callback given bytes has at least one.
    if (!bytes || bytes->empty()) {
        callback(nullptr, FormatText("file not found: {0}", url), false);
        return;
    }
    // The bytes are moved into a shared read-only buffer, so the callback can keep them after it
    // returns without copying. The callback runs before this function returns.
    callback(std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)), std::string(), false);
}

ResCommon& ResCommon::instance() {
    static ResCommon* hub = nullptr;
    if (hub == nullptr) {
        static ResCommon made;
        // Must be set before BindResDelegate, which calls instance() itself: with the pointer
        // still null that call would enter this branch again and recurse without end.
        hub = &made;
        // The defaults go in first, always: no service can have installed
        // anything into a hub that did not exist, and every hook must answer
        // from the start.
        BindResDelegate();
    }
    return *hub;
}

// Answers as if nothing was found. Both outputs are cleared so that values from an earlier request
// do not survive, and fun still runs so that a caller waiting for it can go on.
void ResCommon::StandInGetSprite(const std::string&, UIAtlas*& atlas, std::vector<std::string>& sprites, UISprite*,
                                 const voidDelegate& fun) {
    atlas = nullptr;
    sprites.clear();
    if (fun) fun();
}

// The callback runs before the null is returned, so it cannot rely on the caller having stored the
// result yet.
UIAtlas* ResCommon::StandInGetAtlas(engine::GameObject*, const std::string&, const voidDelegate& fun, bool) {
    if (fun) fun();
    return nullptr;
}

// Overwrites the hooks that BindDefaults sets, so calling it again discards what services have put
// into them.
void ResCommon::BindResDelegate() { BindDefaults(instance()); }

// Passes a default hub beside the live one, so that a hook still at its default can be told from a
// replaced one. Hooks bound in BindDefaults but not listed here, such as getSpriteFromPool, may
// stay at their defaults. A new hook that a service must install needs an entry here as well as a
// default.
RequiredHookList ResCommon::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), loadTextureFromBytes),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), loadTextureFromBundle),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), asyncLoadTextureFromBytes),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), getAtlases),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), getAtlas),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), getIcon),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), getDynamic),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), checkDecodingAtlas),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), getResPlatform),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), LoadFrameBundleFun),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), onLowMemory),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), normalizePath),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), getWebResUrl),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), getRedirectURL),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), startCoroutineFunc),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), readFileNotCrt),
        WC_REQUIRED_HOOK(ResCommon::instance(), ResCommon::Defaults(), delayToUnload),
    };
}

// Fills a separate object through the same BindDefaults, so the live hub and its installed hooks
// stay untouched.
ResCommon ResCommon::Defaults() {
    ResCommon h;
    BindDefaults(h);
    return h;
}

// Writes only to h and never asks for instance(), so it serves the live hub and the comparison
// copy alike.
void ResCommon::BindDefaults(ResCommon& h) {
    h.loadTextureFromBytes = [](const std::string&, int, int, engine::TextureFormat) { return TexturePtr(); };
    h.loadTextureFromBundle = [](const std::string&) { return TexturePtr(); };
    h.asyncLoadTextureFromBytes = [](const std::string& resName, int width, int height, engine::TextureFormat format,
                                     const std::string& texName, std::shared_ptr<engine::Material> mat) {
        AsyncResLoader::LoadTextureFromBytes(resName, width, height, format, texName, std::move(mat));
    };
    h.getbundleInStreamingAsset = &BundleInStreamingAsset;
    // Without the UI resource manager a widget sets itself up at once.
    const ToolkitDefaults& t = toolkitDefaults;
    // The toolkit's entries are copied at this moment. One that is set after the hub was made
    // reaches it only when BindResDelegate runs again, which also resets the other hooks.
    h.pushSpriteIntoCreateContentList = t.initAtlasAtOnce ? t.initAtlasAtOnce : [](UISprite*) {};
    h.pushTextureIntoCreateContentList = t.getTextureAtOnce ? t.getTextureAtOnce : [](UITexture*) {};
    h.pushLabelIntoCreateContentList = [](UILabel*) {};
    // The four pool hooks answer null until a service installs real pools, so their callers have
    // to expect null.
    h.getSpriteFromPool = [] { return static_cast<UISprite*>(nullptr); };
    h.getButtonFromPool = [] { return static_cast<UIButton*>(nullptr); };
    h.getLabelFromPool = [] { return static_cast<UILabel*>(nullptr); };
    h.getUITexturePool = [] { return static_cast<UITexture*>(nullptr); };
    // Nothing is loaded, but the callback still runs so that the caller's next step is not held
    // up.
    h.getAtlases = [](const std::vector<std::string>&, voidDelegate fun) {
        if (fun) fun();
    };
    if (t.getsprite) {
        h.getsprite = t.getsprite;
    } else {
        h.getsprite = [](const std::string& symbol, UIAtlas*& atlas, std::vector<std::string>& sprites,
                         UISprite* sprite, voidDelegate fun) { StandInGetSprite(symbol, atlas, sprites, sprite, fun); };
    }
    if (t.getAtlas) {
        h.getAtlas = t.getAtlas;
    } else {
        h.getAtlas = [](engine::GameObject* sprite, const std::string& name, voidDelegate fun, bool frameEffect) {
            return StandInGetAtlas(sprite, name, fun, frameEffect);
        };
    }
    // Unlike getAtlases, these two defaults drop the callback, so a caller must not count on it
    // before a service has installed the real hooks.
    h.getIcon = [](UITexture*, const std::string&, const std::string&, voidDelegate, bool) {};
    h.getDynamic = [](UITexture*, const std::string&, const std::string&, voidDelegate, bool) {};
    if (t.findShader) {
        h.findShader = t.findShader;
    } else {
        h.findShader = [](const std::string& name) { return engine::Shader::Find(name); };
    }
    h.callPlatformFunc = [](const std::string&, const std::string&, const std::string&) { return std::string(); };
    h.checkDecodingAtlas = [](UISprite*) { return false; };
    h.checkWindowOpen = [](int) {};
    // The default unloads at once, without a delay. The argument false keeps the objects already
    // taken from the bundle, which the loaders below depend on because they return their asset
    // after handing the bundle over.
    h.delayToUnload = [](const BundlePtr& bundle) {
        if (bundle) bundle->Unload(false);
    };
    // Adds no version: it only joins the path to the streaming-assets folder, and the result is
    // empty for a path that would leave it.
    h.getFilePathWithVersion = [](const std::string& path) { return StreamingAssetFile(path); };
    h.getResPlatform = [](bool needPCWXRes) { return Util::GetResPlatform(needPCWXRes); };
    h.LoadFrameBundleFun = [](const std::string& abPath, LoadFrameBundleComplete fun,
                              std::shared_ptr<LuaFunction> abLoadCallBack) {
        AsyncResLoader::LoadFrameDelegate(abPath, std::move(fun), std::move(abLoadCallBack));
    };
    h.startCoroutineFunc = [](engine::Task task) { return engine::Tasks::Start(std::move(task)); };
    h.onLowMemory = [] {};
    h.normalizePath = [](const std::string& path) { return Util::NormalizePath(path); };
    // The address comes back unchanged and both flags are ignored.
    h.getWebResUrl = [](const std::string& url, bool, bool) { return url; };
    h.readFileNotCrt = [](const std::string& url, ReadFileComplete callback) { ReadFileOnce(url, callback); };
    h.getRedirectURL = [](const std::string& url) { return url; };
}

// ---- font loaders ----------------------------------------------------------------------------------------

const std::string& Glyf_Text::defaultFontAssetPath() {
    static std::string path;
    // Built on the first call and then kept, so the getResPlatform hook has to be in place before
    // the first font path is asked for.
    if (path.empty()) path = FormatText("assetbundle/{0}/gui/Font/", ResCommon::instance().getResPlatform(true));
    return path;
}

// Drops only the references held here; a font still held elsewhere stays alive. The next
// LoadDefaultDynamicFont reads its bundle again.
void Glyf_Text::ResetCaches() {
    sdfFontAssetsDic.clear();
    _defaultDynamicFont.reset();
}

namespace {

// The font asset `name` of the bundle at path, its shader looked up, the
// bundle handed to delayToUnload. Failures are warnings for the font-asset
// loader and errors for the dynamic-font loader.
std::shared_ptr<engine::Font> LoadFontBundle(const std::string& path, const std::string& name,
                                             const std::string& shaderName, bool asErrors) {
    auto report = [asErrors](std::string_view text, const std::string& arg) {
        if (asErrors)
            ZLog::LogError(text, arg);
        else
            ZLog::LogWarning(text, arg);
    };
    ResCommon& hub = ResCommon::instance();
    ZLog::Log("[Glyf] Load Glyf Font {0}", path);
    ResCommon::BundlePtr bundle = hub.getbundleInStreamingAsset(path);
    if (!bundle) {
        report("[Glyf] Fail to load font asset [{0}], resource missing!", name);
        return nullptr;
    }
    // The cast gives null for an asset that is not a font, so a wrong type ends the same way as an
    // asset that was not found.
    auto font = std::dynamic_pointer_cast<engine::Font>(MirelInterfaceAdapter::Load(bundle, name));
    if (!font) return nullptr;
    // Our font assets carry no material; the shader is still looked up so a
    // missing one is reported where the text would need it.
    if (!hub.findShader(shaderName)) report("[Glyf] Fail to load font shader [{0}], resource missing!", shaderName);
    // Has to come after the font was taken out, since the hook may unload the bundle at once. A
    // missing shader does not stop the load: the font is still returned.
    hub.delayToUnload(bundle);
    ZLog::Log("[Glyf] Load Glyf Font {0}", path);
    return font;
}

}  // namespace

std::shared_ptr<engine::Font> Glyf_Text::LoadGlyfFontAsset(const std::string& fontName) {
    if (fontName.empty()) {
        ZLog::LogWarning("[Glyf] Invalid font name given [{0}]!", fontName);
        return nullptr;
    }
    if (auto it = sdfFontAssetsDic.find(fontName); it != sdfFontAssetsDic.end()) {
        // A non-null pointer is not enough, so the engine object behind it is tested too. An entry
        // that fails either test yields null without trying the bundle; only a name with no entry
        // leads to a load.
        if (!it->second || engine::IsNull(it->second.get())) {
            ZLog::LogWarning("[Glyf] Font[{0}] missing reference!", fontName);
            return nullptr;
        }
        return it->second;
    }
    return LoadFontBundle(FormatText("{0}/{1}{2}", defaultFontAssetPath(), fontName, ".mirel3d"), fontName,
                          defaultFontShaderName, false);
}

std::shared_ptr<engine::Font> Glyf_Text::LoadDefaultDynamicFont() {
    if (_defaultDynamicFont) return _defaultDynamicFont;
    const std::string path = FormatText("assetbundle/{0}/gui/Font/{1}{2}", ResCommon::instance().getResPlatform(true),
                                        defaultTTFName, ".mirel3d");
    // A failed load stores null here, which the test at the top treats as not loaded, so the next
    // call tries again and logs its errors again.
    _defaultDynamicFont = LoadFontBundle(path, defaultTTFName, defaultTTFShaderName, true);
    return _defaultDynamicFont;
}

namespace {
// Returned by reference so that defaultSpriteAssetPath can fill the string and ResetCaches can
// clear it. Empty means not built yet, so after a reset the platform is asked for again.
std::string& SpriteFolder() {
    static std::string path;
    return path;
}
}  // namespace

const std::string& Glyf_SpriteAsset::defaultSpriteAssetPath() {
    std::string& path = SpriteFolder();
    if (path.empty()) path = FormatText("assetbundle/{0}/gui/Atlas/", ResCommon::instance().getResPlatform(true));
    return path;
}

void Glyf_SpriteAsset::ResetCaches() {
    spriteAssetsDic.clear();
    SpriteFolder().clear();
}

// Looks in the cache first, then loads the bundle, fits the shader and stores the result under its
// name. Failures are warnings or a plain null, so callers have to test the result.
std::shared_ptr<engine::SpriteAsset> Glyf_SpriteAsset::LoadSpriteAsset(const std::string& name) {
    if (name.empty()) {
        ZLog::LogWarning("[Glyf] Invalid sprite asset name given [{0}]!", name);
        return nullptr;
    }
    if (auto it = spriteAssetsDic.find(name); it != spriteAssetsDic.end()) {
        if (it->second && !engine::IsNull(it->second.get())) return it->second;
        // A dead entry is removed and the function goes on to a fresh load, unlike
        // LoadGlyfFontAsset, which gives up at this point. If that load fails, the next call finds
        // no entry and tries again.
        spriteAssetsDic.erase(it);
        ZLog::LogWarning("[Glyf] Sprite asset[{0}] missing reference!", name);
    }
    ResCommon& hub = ResCommon::instance();
    const std::string path = FormatText("{0}/{1}.mirel3d", defaultSpriteAssetPath(), name);
    // A hook that has been emptied is treated as a missing bundle instead of being called.
    ResCommon::BundlePtr bundle = hub.getbundleInStreamingAsset ? hub.getbundleInStreamingAsset(path) : nullptr;
    if (!bundle) {
        ZLog::LogWarning("[Glyf] Fail to load font asset [{0}], resource missing!", name);
        return nullptr;
    }
    auto asset =
        std::dynamic_pointer_cast<engine::SpriteAsset>(MirelInterfaceAdapter::Load(bundle, name, engine::AssetType::SpriteAsset));
    if (!asset) return nullptr;
    std::shared_ptr<engine::Shader> shader = hub.findShader ? hub.findShader(defaultSpriteShaderName) : nullptr;
    if (!shader) {
        // Only a warning: the asset keeps the material it came with, or none, and is still cached
        // and returned. Later calls then get the cached asset without looking for the shader
        // again.
        ZLog::LogWarning("[Glyf] Fail to load sprite shader [{0}], resource missing!", name);
    } else {
        // An asset without a material gets a new one showing its sprite sheet. One that brings its
        // own keeps that material's texture and settings and has only the shader replaced.
        if (!asset->material) {
            asset->material = std::make_shared<engine::Material>(shader);
            asset->material->set_name(name);
            asset->material->set_mainTexture(asset->spriteSheet);
        } else {
            asset->material->set_shader(shader);
        }
    }
    // Stored only after the asset was found, so a failed load leaves no entry behind and can be
    // repeated.
    spriteAssetsDic[name] = asset;
    if (hub.delayToUnload) hub.delayToUnload(bundle);
    ZLog::Log("[Glyf] Load Glyf Font {0}", path);
    return asset;
}

// Makes a new material on each call, so a caller can change its copy without affecting the cached
// sprite asset's material; only the sprite sheet texture is shared. Null when the default sprite
// asset cannot be loaded.
std::shared_ptr<engine::Material> Glyf_SpriteAsset::GetDefaultSpriteMaterial() {
    std::shared_ptr<engine::SpriteAsset> asset = LoadDefaultSpriteAsset();
    if (!asset) return nullptr;
    ResCommon& hub = ResCommon::instance();
    auto mat = std::make_shared<engine::Material>(hub.findShader ? hub.findShader(defaultSpriteShaderName) : nullptr);
    mat->set_name(defaultSpriteAssetName);
    mat->set_mainTexture(asset->spriteSheet);
    return mat;
}

}  // namespace wc
