#pragma once
// The resource hook hub: one shared table of replaceable callbacks through
// which the widget toolkit (and the font loaders below) reach services that
// live above them. Every hook is a plain function field with a working
// default, put in by BindResDelegate; the services that own the real
// functions (the UI resource manager, the window manager, the shader
// registry, the platform bridge) overwrite the fields at start-up, last
// writer wins. Nothing removes a hook: a caller may always call one.
//
// Main thread only.
//
// The toolkit types in the signatures are only named here (pointers); the
// hub never looks inside them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/util/RequiredHooks.h"
#include "engine/render/Texture.h"
#include "engine/task/Task.h"

namespace engine {
class AssetBundle;
class FrameInfo;
class Font;
class GameObject;
class Material;
class Shader;
class SpriteAsset;
}  // namespace engine

namespace wc {

class LuaFunction;
class UIAtlas;
class UIButton;
class UILabel;
class UISprite;
class UITexture;

// The parameterless completion callback of the hooks, the widgets and the
// resource service.
using voidDelegate = std::function<void()>;

class ResCommon {
public:
    using TexturePtr = std::shared_ptr<engine::Texture2D>;
    using BundlePtr = std::shared_ptr<engine::AssetBundle>;

    using LoadTextureFromBytes =
        std::function<TexturePtr(const std::string& resName, int width, int height, engine::TextureFormat format)>;
    using LoadTextureFromBundle = std::function<TexturePtr(const std::string& resName)>;
    using AsyncLoadTextureFromBytes =
        std::function<void(const std::string& resName, int width, int height, engine::TextureFormat format,
                           const std::string& texName, std::shared_ptr<engine::Material> mat)>;
    using GetBundleInStreamingAsset = std::function<BundlePtr(const std::string& path)>;
    using PushSpriteIntoCreateContentList = std::function<void(UISprite* sp)>;
    using PushTextureIntoCreateContentList = std::function<void(UITexture* sp)>;
    using PushLabelIntoCreateContentList = std::function<void(UILabel* lb)>;
    using GetSpriteFromPool = std::function<UISprite*()>;
    using GetButtonFromPool = std::function<UIButton*()>;
    using GetLabelFromPool = std::function<UILabel*()>;
    using GetUITextureFromPool = std::function<UITexture*()>;
    using GetAtlases = std::function<void(const std::vector<std::string>& atlasList, voidDelegate fun)>;
    using GetSprite = std::function<void(const std::string& symbol, UIAtlas*& atlas, std::vector<std::string>& sprites,
                                         UISprite* sprite, voidDelegate fun)>;
    using GetAtlas = std::function<UIAtlas*(engine::GameObject* sprite, const std::string& name, voidDelegate fun,
                                            bool frameEffect)>;
    using GetIcon = std::function<void(UITexture* tex, const std::string& textureName, const std::string& path,
                                       voidDelegate fun, bool lossless)>;
    using GetDynamic = GetIcon;
    using FindShader = std::function<std::shared_ptr<engine::Shader>(const std::string& shaderName)>;
    // The platform's answer as text (empty when there is none).
    using CallPlatformFunc =
        std::function<std::string(const std::string& key, const std::string& data, const std::string& lua_callback)>;
    using CheckDecodingAtlas = std::function<bool(UISprite* sp)>;
    using CheckWindowOpen = std::function<void(int panelIndex)>;
    using DelayToUnload = std::function<void(const BundlePtr& bundle)>;
    using GetFilePathWithVersion = std::function<std::string(const std::string& path)>;
    using GetResPlatform = std::function<std::string(bool needPCWXRes)>;
    // The textures and frame-atlas descriptions of one frame bundle and its
    // address.
    using LoadFrameBundleComplete =
        std::function<void(const std::vector<std::shared_ptr<engine::Texture2D>>& textures,
                           const std::vector<std::shared_ptr<engine::FrameInfo>>& frames, const std::string& url)>;
    using LoadFrameBundle = std::function<void(const std::string& abPath, LoadFrameBundleComplete fun,
                                               std::shared_ptr<LuaFunction> abLoadCallBack)>;
    using StartCoroutineFunc = std::function<engine::TaskHandle(engine::Task task)>;
    using OnLowMemory = std::function<void()>;
    using NormalizePath = std::function<std::string(const std::string& path)>;
    using GetWebResUrl = std::function<std::string(const std::string& url, bool cdnUrl, bool needRedirect)>;
    // Calls back exactly once: with the bytes, or with no bytes and a reason
    // in info.
    using ReadFileComplete =
        std::function<void(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string& info,
                           bool md5CheckFail)>;
    using ReadFileNotCrt = std::function<void(const std::string& url, ReadFileComplete callback)>;
    using GetRedirectURL = std::function<std::string(const std::string& url)>;

    // The hub, created (with its defaults bound) on first use.
    static ResCommon& instance();
    // The native read behind readFileNotCrt: the resource by version, with
    // exactly one call back (the bytes, or none and the reason).
    static void ReadFileOnce(const std::string& url, const ReadFileComplete& callback);
    // Puts the default of every hook into the hub, replacing what services
    // installed (the application does this once, before they install).
    static void BindResDelegate();
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();

    // Real time since start-up in seconds, written by the driver at the start
    // of every frame; the toolkit's timers read it. 0 before the first frame.
    static inline float GlobalNowTime = 0;
    // Shared text builder of the toolkit (texture keys).
    static inline std::string sb;

    // The UI resource manager and the composition root install the
    // [required] fields at start-up. The window manager's fields and the
    // delayed unload stay [optional] until their installers are built; the
    // others keep a default that is right without a service above.
    LoadTextureFromBytes loadTextureFromBytes;  // [required]
    LoadTextureFromBundle loadTextureFromBundle;  // [required]
    AsyncLoadTextureFromBytes asyncLoadTextureFromBytes;  // [required]
    GetBundleInStreamingAsset getbundleInStreamingAsset;  // [optional]
    PushSpriteIntoCreateContentList pushSpriteIntoCreateContentList;  // [optional]
    PushTextureIntoCreateContentList pushTextureIntoCreateContentList;  // [optional]
    PushLabelIntoCreateContentList pushLabelIntoCreateContentList;  // [optional]
    GetSpriteFromPool getSpriteFromPool;  // [optional]
    GetButtonFromPool getButtonFromPool;  // [optional]
    GetLabelFromPool getLabelFromPool;  // [optional]
    GetUITextureFromPool getUITexturePool;  // [optional]
    GetAtlases getAtlases;  // [required]
    GetSprite getsprite;  // [optional]
    GetAtlas getAtlas;  // [required]
    GetIcon getIcon;  // [required]
    GetDynamic getDynamic;  // [required]
    FindShader findShader;  // [optional]
    CallPlatformFunc callPlatformFunc;  // [optional]
    CheckDecodingAtlas checkDecodingAtlas;  // [required]
    CheckWindowOpen checkWindowOpen;  // [optional]
    // A bundle to unload a few frames later (Util.DelayToUnload); the
    // default unloads at once.
    DelayToUnload delayToUnload;  // [required]
    float UIWebpScale = 1.0f;
    GetFilePathWithVersion getFilePathWithVersion;  // [optional]
    bool OpenScrollViewTextureAntiAliasing = false;
    bool isMiniGame = false;
    bool IsWxPCRuntime = false;
    GetResPlatform getResPlatform;  // [required]
    LoadFrameBundle LoadFrameBundleFun;  // [required]
    StartCoroutineFunc startCoroutineFunc;  // [required]
    OnLowMemory onLowMemory;  // [required]
    NormalizePath normalizePath;  // [required]
    GetWebResUrl getWebResUrl;  // [required]
    ReadFileNotCrt readFileNotCrt;  // [required]
    GetRedirectURL getRedirectURL;  // [required]

    // The defaults that belong to the widget toolkit: its fallback provider
    // (sprites, atlases, shaders) and the immediate set-up of a widget when
    // no UI resource manager queues it. The toolkit fills these when it
    // registers (it sits above this layer); BindResDelegate binds what is
    // filled and a stand-in for the rest.
    struct ToolkitDefaults {
        PushSpriteIntoCreateContentList initAtlasAtOnce;   // UISprite.InitAtlas
        PushTextureIntoCreateContentList getTextureAtOnce; // UITexture.GetTexture
        GetSprite getsprite;                               // UILoader.GetSprite
        GetAtlas getAtlas;                                 // UILoader.GetAtlas
        FindShader findShader;                             // UILoader.FindShader
    };
    static inline ToolkitDefaults toolkitDefaults;

    // Stand-ins until the toolkit's provider exists: no atlas, no sprites,
    // the completion called at once so no caller waits for ever. Shaders are
    // found by name through the engine.
    static void StandInGetSprite(const std::string& symbol, UIAtlas*& atlas, std::vector<std::string>& sprites,
                                 UISprite* sprite, const voidDelegate& fun);
    static UIAtlas* StandInGetAtlas(engine::GameObject* sprite, const std::string& name, const voidDelegate& fun,
                                    bool frameEffect);

private:
    ResCommon() = default;
    static ResCommon Defaults();
    static void BindDefaults(ResCommon& h);
};

// The font loaders of the text class: font bundles through the hub's
// streaming-assets hook, shaders through findShader.
class Glyf_Text {
public:
    static inline const std::string defaultSDFFontName = "semibold_sdf_fa";
    static inline const std::string defaultTTFName = "semibold";
    static inline const std::string defaultTTFShaderName = "Unlit/Text";
    static inline const std::string defaultFontShaderName = "TextMeshPro/Mobile/Distance Field_Outline_Underlay";

    // A signed-distance-field font asset; null (warning) when missing.
    static std::shared_ptr<engine::Font> LoadGlyfFontAsset(const std::string& fontName);
    static std::shared_ptr<engine::Font> LoadDefaultGlyfFontAsset() { return LoadGlyfFontAsset(defaultSDFFontName); }
    // The default dynamic font, loaded once and cached.
    static std::shared_ptr<engine::Font> LoadDefaultDynamicFont();

    // Font name -> font asset. Filled by whoever owns the fonts; read here.
    static inline std::map<std::string, std::shared_ptr<engine::Font>> sdfFontAssetsDic;
    static inline std::shared_ptr<engine::Font> _defaultDynamicFont;
    // "assetbundle/{platform}/gui/Font/", formed once.
    static const std::string& defaultFontAssetPath();
    // Forgets the cached folder and font (tests, a new resource platform).
    static void ResetCaches();
};

// The sprite assets of the text class (inline sprites of text): sprite
// sheets in sprite bundles through the streaming-assets hook, their shader
// through findShader. Unlike the font-asset loader it fills its cache, and
// an entry whose asset has been destroyed is loaded again.
class Glyf_SpriteAsset {
public:
    static inline const std::string defaultSpriteAssetName = "Emoji";
    static inline const std::string defaultSpriteShaderName = "Glyfkit/Sprite";

    // Null (warning) for an empty name or a missing bundle.
    static std::shared_ptr<engine::SpriteAsset> LoadSpriteAsset(const std::string& name);
    static std::shared_ptr<engine::SpriteAsset> LoadDefaultSpriteAsset() {
        return LoadSpriteAsset(defaultSpriteAssetName);
    }
    // A new material of the sprite shader showing the default sheet; null
    // when the default asset is missing.
    static std::shared_ptr<engine::Material> GetDefaultSpriteMaterial();

    static inline std::map<std::string, std::shared_ptr<engine::SpriteAsset>> spriteAssetsDic;
    // "assetbundle/{platform}/gui/Atlas/", formed once.
    static const std::string& defaultSpriteAssetPath();
    static void ResetCaches();
};

}  // namespace wc
