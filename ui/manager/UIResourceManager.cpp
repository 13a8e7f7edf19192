/*
 * Loads atlases, icons, runtime-atlas bundles and window prefabs through batched bundle requests,
 * counts which objects show them, and unloads them once their count has been zero for a cache
 * time. A request looks in its cache map first; on a miss it queues a batch whose completion
 * registers the resource, and widgets waiting for a texture or atlas are served by the decode
 * callbacks. ResObjRefMap says which resource an object counts for and RemoveResInfoMap holds
 * count and idle time per resource, which TryUnloadUIResouce walks. CreateInstance has to run
 * before widgets ask for anything, because it connects the hub, the widgets and UIHelper to the
 * single manager.
 */
#include "ui/manager/UIResourceManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/crypto/DataEncrypt.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Shader.h"
#include "platform/web/WebResLoader.h"
#include "resource/ResService.h"
#include "resource/bundle/AsyncResLoader.h"
#include "resource/bundle/ResCommon.h"
#include "resource/bundle/WWWLoader.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"
#include "ui/manager/UIResourceHooks.h"
#include "ui/manager/WebTexTool.h"
#include "ui/toolkit/BetterList.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPanel.h"

namespace wc {

// ---------------------------------------------------------------- hooks

UIResourceHooks& UIResourceHooks::Get() {
    // The table is filled on the first call and stays one object, so a hook installed before any
    // manager exists is seen by every later call.
    static UIResourceHooks hooks = Defaults();
    return hooks;
}

// Fills each field of the table, because the callers here invoke hooks without testing them for
// empty. A field added to the struct needs its default here, or its first call would throw
// std::bad_function_call.
UIResourceHooks UIResourceHooks::Defaults() {
    UIResourceHooks h;
    h.isFullPackage = [] { return false; };
    h.openDynamicIcon = [] { return false; };
    h.uiWebpScale = [] { return 1.0f; };
    h.openScrollViewTextureAntiAliasing = [] { return false; };
    h.uiTransparentColorShader = [] { return engine::Shader::Find("Unlit/Transparent Colored"); };
    h.alphaTexId = [] { return engine::Shader::PropertyToID("_AlphaTex"); };
    h.getTransparentVersion = [](const std::shared_ptr<engine::Shader>& s) { return s; };
    h.dynamicHasBundle = [](const std::string&) { return false; };
    h.dynamicAddBundle = [](const std::string&, std::shared_ptr<engine::AssetBundle>) { return false; };
    h.dynamicGetTexture = [](const std::string&, const std::string&, UITexture*) { return false; };
    // Answering true makes ReleaseDynamicAtlas drop its holds on all remaining runtime bundles as
    // well, which fits a client that has no atlas to keep them for.
    h.dynamicReleaseBundle = [](const std::string&) { return true; };
    h.isHorizontal = [] { return true; };
    h.mainUICameraDepth = [] { return 100.0f; };
    h.readConfigNumber = [](const std::string&, int&) {};
    h.terrainLayer = [] { return -1; };
    h.isBlock = [](int, int) { return false; };
    h.updateAllScrollView = [] {};
    h.updateHudTexts = [] {};
    h.forceEffectTextureShare = [] { return false; };
    h.tryGetCacheEffectTexture = [](const std::string&) { return std::shared_ptr<engine::Texture2D>(); };
    h.addEffectTextureToCache = [](const std::string&, std::shared_ptr<engine::Texture2D>) {};
    h.effectDecodeCallBack = [](const TexDecoderResult&) {};
    return h;
}

// Names the required hooks one by one, each with the installed and the default table.
// updateHudTexts is left out because it is optional; a new required field has to be added to this
// list by hand.
RequiredHookList UIResourceHooks::RequiredHooks() {
#define WC_UIRES_HOOK(field) WC_REQUIRED_HOOK(UIResourceHooks::Get(), UIResourceHooks::Defaults(), field)
    return {WC_UIRES_HOOK(isFullPackage),        WC_UIRES_HOOK(openDynamicIcon),
            WC_UIRES_HOOK(uiWebpScale),          WC_UIRES_HOOK(openScrollViewTextureAntiAliasing),
            WC_UIRES_HOOK(uiTransparentColorShader), WC_UIRES_HOOK(alphaTexId),
            WC_UIRES_HOOK(getTransparentVersion), WC_UIRES_HOOK(dynamicHasBundle),
            WC_UIRES_HOOK(dynamicAddBundle),     WC_UIRES_HOOK(dynamicGetTexture),
            WC_UIRES_HOOK(dynamicReleaseBundle), WC_UIRES_HOOK(isHorizontal),
            WC_UIRES_HOOK(mainUICameraDepth),    WC_UIRES_HOOK(readConfigNumber),
            WC_UIRES_HOOK(terrainLayer),         WC_UIRES_HOOK(isBlock),
            WC_UIRES_HOOK(updateAllScrollView),  WC_UIRES_HOOK(forceEffectTextureShare),
            WC_UIRES_HOOK(tryGetCacheEffectTexture), WC_UIRES_HOOK(addEffectTextureToCache),
            WC_UIRES_HOOK(effectDecodeCallBack)};
#undef WC_UIRES_HOOK
}

// ---------------------------------------------------------------- loaded list

ResourceInfo& UILoadResource::AddResourceInfo(const std::string& path, const std::string& name) {
    // The first registration of a path wins and keeps its name; a later call with another name
    // gets the old entry back.
    if (ResourceInfo* found = GetResourceInfo(path)) return *found;
    // Each entry has its own allocation, so references and pointers handed out stay valid while
    // the list grows or other entries are removed.
    list_.push_back(std::make_unique<ResourceInfo>(ResourceInfo{path, name}));
    return *list_.back();
}

// Needs the exact path as stored, which is the loader's full url. Contains is the looser test for
// addresses without the platform prefix.
ResourceInfo* UILoadResource::GetResourceInfo(const std::string& path) {
    if (path.empty()) return nullptr;
    for (auto& info : list_)
        if (info->mPath == path) return info.get();
    return nullptr;
}

// A substring test, because callers ask with a short address such as "/gui/Atlas/common.mirel3d"
// while the list stores the full one beginning with "/assetbundle/" and the platform. An empty
// path would match everything, so it is answered with false first.
bool UILoadResource::Contains(const std::string& path) const {
    if (path.empty()) return false;
    return std::any_of(list_.begin(), list_.end(),
                       [&](const auto& info) { return info->mPath.find(path) != std::string::npos; });
}

// Compares by pointer and frees the entry, so the caller must not read info, or names taken from
// it by reference, afterwards.
void UILoadResource::Remove(const ResourceInfo* info) {
    std::erase_if(list_, [&](const auto& p) { return p.get() == info; });
}

// ---------------------------------------------------------------- helpers

namespace {

// The one manager in use: set by the first constructor to run or by CreateInstance, and cleared by
// OnDestroy or the destructor, whichever comes first.
UIResourceManager* gInstance = nullptr;

// Zero counts as a valid time; NaN, both infinities and negative numbers do not.
bool BadTime(float t) { return std::isnan(t) || std::isinf(t) || t < 0; }

std::string Platform() { return Util::GetResPlatform(true); }
// No separator is put between platform and address, so the address has to start with a slash, as
// those built by AtlasAddress, IconAddress and WindowAddress do.
std::string FullAddress(const std::string& address) { return "/assetbundle/" + Platform() + address; }
std::string AtlasAddress(const std::string& name, bool frame) {
    return (frame ? "/effect/UIFrame/" : "/gui/Atlas/") + name + ".mirel3d";
}

// The file name of an address without folder and extension.
std::string FileStem(const std::string& address) {
    // The folder is cut first, so a dot in a folder name does no harm, and only the last extension
    // goes: "/gui/Atlas/common.mirel3d" gives "common", and "a/b.c.mirel3d" gives "b.c".
    const std::size_t slash = address.find_last_of("/\\");
    std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

// Lowers the batch's count by one. A completion does this once per batch, except for a pinned
// loader, whose batch keeps its count, and for a batch that CheckBatchValid rejects, which gives
// itself back.
void GiveBack(WWWLoaderBatch* batch) {
    if (batch) batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

// Null for a null batch or an empty queue. InstantiateUIResource, TemplateOf, Pinned and Hold all
// accept that null, so callers pass the result straight on.
WWWLoader* FirstLoader(WWWLoaderBatch* batch) {
    return batch && !batch->dependentLoaderQueue().empty() ? batch->dependentLoaderQueue().front() : nullptr;
}

// Each +1 taken when a loader is stored in a cache map or as the default icon is matched by a -1
// when it leaves there. Without the hold the loader would depend on its batch's count alone.
void Hold(WWWLoader* loader, int delta) {
    if (loader) loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() + delta);
}

// The atlas's sprite names in its sprite order (a script array).
LuaValues SpriteNames(UIAtlas& atlas) {
    // A null sprite still adds an empty string, so positions in the array match positions in the
    // atlas.
    LuaValues names;
    for (const auto& sprite : atlas.spriteList()) names.emplace_back(sprite ? sprite->name : std::string());
    return names;
}

// A new material per call, so a texture set on it shows on one widget or serves one decode request
// and does not leak into others.
std::shared_ptr<engine::Material> NewUIMaterial() {
    return std::make_shared<engine::Material>(UIResourceHooks::Get().uiTransparentColorShader());
}

}  // namespace

// ---------------------------------------------------------------- instance

UIResourceManager::UIResourceManager() {
    ResObjRefMap.reserve(1100);
    RemoveResInfoMap.reserve(100);
    ResCacheTimeDic.reserve(30);
    // A second manager does not take over from a living one. CreateInstance relies on this
    // assignment when it adds the component.
    if (!gInstance) gInstance = this;
}

UIResourceManager::~UIResourceManager() {
    if (gInstance == this) gInstance = nullptr;
}

void UIResourceManager::OnDestroy() {
    if (gInstance == this) gInstance = nullptr;
}

// Never creates, unlike instance(), and so answers null before start-up and after the manager is
// destroyed.
UIResourceManager* UIResourceManager::existing() { return gInstance; }

UIResourceManager* UIResourceManager::instance() {
    if (!gInstance) CreateInstance();
    return gInstance;
}

// With the limits of ResetSettings, 60 and 180, a value of 20 becomes 60 and 300 becomes 180. Bad
// times are refused before the clamp because NaN compares false with both limits and would pass
// through it unchanged.
void UIResourceManager::set_ResCacheTime(float value) {
    if (BadTime(value)) {
        ZLog::LogWarning("UIResourceManager.ResCacheTime refused: {0} is not a time in seconds", value);
        return;
    }
    mResCacheTime = std::min(std::max(value, MinResCacheTime), MaxResCacheTime);
    ZLog::Log("Set Atlas Cache Time={0}", mResCacheTime);
}

// Restores the general times and limits by direct assignment, without the clamp. Times stored per
// name through SetResCacheTime are not touched.
void UIResourceManager::ResetSettings() {
    mResCacheTime = 60;
    MinResCacheTime = 60;
    MaxResCacheTime = 180;
    IconCacheTime = 5;
    DynamicCacheTime = 5;
    AtlasRemoveRepeatrate = 1;
    mRealSynchronization = false;
}

void UIResourceManager::InitDelegate() {
    ResCommon& hub = ResCommon::instance();
    hub.getResPlatform = [](bool needPCWXRes) { return Util::GetResPlatform(needPCWXRes); };
    hub.normalizePath = [](const std::string& path) { return Util::NormalizePath(path); };
    hub.getWebResUrl = [](const std::string& url, bool cdn, bool redirect) {
        return web::WebResLoader::GetWebResUrl(url, cdn, redirect);
    };
    hub.getRedirectURL = [](const std::string& url) { return web::WebResLoader::GetRedirectURL(url); };
    hub.readFileNotCrt = [](const std::string& url, ResCommon::ReadFileComplete done) {
        web::WebResLoader::ReadFileNotCrt(url, std::move(done));
    };
    // startCoroutineFunc and onLowMemory are the driver's: the composition
    // root installs them at this same point.
}

// Reuses a manager component found on the UI_Resource object, or adds one to a found or new
// object, then connects every delegate. The early return keeps the delegates from being set again
// while a manager lives.
void UIResourceManager::CreateInstance() {
    ZLog::Log("UIResourceManager Init");
    if (gInstance) return;
    engine::GameObject* go = engine::GameObject::Find("UI_Resource");
    if (UIResourceManager* found = go ? go->GetComponent<UIResourceManager>() : nullptr) {
        gInstance = found;
    } else {
        if (!go) {
            go = engine::GameObject::Create("UI_Resource");
            go->transform()->set_position({-10000, -10000, 0});
        }
        // The new component's constructor sets gInstance, which the rest of this function reads
        // without a null test.
        go->AddComponent<UIResourceManager>();
        // Keeps the object over scene changes, and with it the atlases, which are instantiated as
        // its children.
        engine::Object::DontDestroyOnLoad(go);
    }
    InitDelegate();
    UIResourceHooks& up = UIResourceHooks::Get();
    ResCommon& hub = ResCommon::instance();
    // These two values are copied once, so the hooks behind them have to be installed before the
    // manager is created; a later change of the hooks does not reach the hub.
    hub.UIWebpScale = up.uiWebpScale();
    hub.OpenScrollViewTextureAntiAliasing = up.openScrollViewTextureAntiAliasing();
    // The delegates look up gInstance at call time instead of capturing a pointer. Once the
    // manager is destroyed they answer null or do nothing, and a new manager is picked up without
    // fresh wiring.
    hub.getAtlas = [](engine::GameObject* obj, const std::string& name, voidDelegate fun, bool frame) {
        return gInstance ? gInstance->GetAtlas(obj, name, std::move(fun), frame) : nullptr;
    };
    hub.checkDecodingAtlas = [](UISprite* sp) { return gInstance && gInstance->CheckDecodingAtlas(sp); };
    hub.getAtlases = [](const std::vector<std::string>& list, voidDelegate fun) {
        if (gInstance) gInstance->GetAtlases(list, std::move(fun), false);
    };
    // The last bool of the hub's signature has no counterpart in GetIcon and is dropped;
    // getDynamic does the same.
    hub.getIcon = [](UITexture* t, const std::string& name, const std::string& path, voidDelegate fun, bool) {
        if (gInstance) gInstance->GetIcon(t, name, path, std::move(fun));
    };
    hub.getDynamic = [](UITexture* t, const std::string& name, const std::string& path, voidDelegate fun, bool) {
        if (gInstance) gInstance->GetDynamic(t, name, path, std::move(fun));
    };
    hub.asyncLoadTextureFromBytes = [](const std::string& resName, int width, int height,
                                       engine::TextureFormat format, const std::string& texName,
                                       std::shared_ptr<engine::Material> mat) {
        AsyncResLoader::LoadTextureFromBytes(resName, width, height, format, texName, std::move(mat));
    };
    hub.LoadFrameBundleFun = [](const std::string& abPath, ResCommon::LoadFrameBundleComplete fun,
                                std::shared_ptr<LuaFunction> callback) {
        AsyncResLoader::LoadFrameDelegate(abPath, std::move(fun), std::move(callback));
    };
    // The window manager's group count and the frame's batched widget
    // requests (served by the late frame's panel pass).
    hub.checkWindowOpen = [](int group) {
        if (GameUIManager* m = GameUIManager::instance()) m->CheckWindowOpen(group);
    };
    hub.pushSpriteIntoCreateContentList = [](UISprite* sp) {
        if (gInstance) gInstance->PushSpriteIntoResInitList(sp);
    };
    hub.pushTextureIntoCreateContentList = [](UITexture* tex) {
        if (gInstance) gInstance->PushTextureIntoResInitList(tex);
    };
    hub.pushLabelIntoCreateContentList = [](UILabel* lb) {
        if (gInstance) gInstance->PushLabelIntoResInitList(lb);
    };
    // The panel pass calls this to serve the widgets that the three push delegates above
    // collected.
    UIPanel::processResRequest = [] {
        if (gInstance) gInstance->ProcessResRequest();
    };
    // The synchronous loaders and the delayed unload belong to layers
    // above: the composition root installs them at this same point.
    UIHelper::doLuaString = [](const std::string& chunk) { LuaScriptMgr::GetInstance().DoString(chunk); };
    UIHelper::callLuaFunction = [](const std::shared_ptr<LuaFunction>& f, const LuaValues& args) {
        return f ? f->LazyCall(args) : std::nullopt;
    };
    UIHelper::getTransparentVersion = [](const std::shared_ptr<engine::Shader>& s) {
        return UIResourceHooks::Get().getTransparentVersion(s);
    };
    // A finder installed in the hub comes first; only without one is the engine asked by name.
    UIHelper::findShader = [](const std::string& name) {
        ResCommon& h = ResCommon::instance();
        return h.findShader ? h.findShader(name) : engine::Shader::Find(name);
    };
    UIHelper::getDefaultIconTexture = [] { return GetDefaultIconTexture(); };
    // Null when the default atlas's texture is not a Texture2D, as well as when there is no
    // default atlas.
    UIHelper::getDefaultAtlasTexture = [] {
        return std::dynamic_pointer_cast<engine::Texture2D>(GetDefaultAtlasTexture());
    };
    // The name is passed along, but ReduceResRefCount goes by the name recorded for the object.
    UISprite::ReduceAtlasCountHandler = [](UISprite* sp, const std::string& name) {
        if (gInstance && sp) gInstance->ReduceResRefCount(sp->gameObject(), name);
    };
    UITexture::reduceResRefDelegate = [](engine::GameObject* obj, const std::string& name) {
        if (gInstance) gInstance->ReduceResRefCount(obj, name);
    };
    // The pooled lists keep spare buffers for the manager's time-out.
    const float timeOut = gInstance->mBetterListTimeout;
    // Pooling is switched on for the four list types whose Update the release pass calls, and all
    // four get the same time-out below.
    BetterListVector3::S().UsePool = BetterListVector2::S().UsePool = BetterListColor32::S().UsePool =
        BetterList<int>::S().UsePool = true;
    BetterListVector3::S().timeOut = BetterListVector2::S().timeOut = BetterListColor32::S().timeOut =
        BetterList<int>::S().timeOut = timeOut;
}

// Reads through the engine reference, so a default atlas that has been destroyed gives null and
// not a stale texture.
std::shared_ptr<engine::Texture> UIResourceManager::GetDefaultAtlasTexture() {
    UIAtlas* atlas = gInstance ? gInstance->mdefaultAtlas.get() : nullptr;
    return atlas ? atlas->texture() : nullptr;
}

std::shared_ptr<engine::Texture2D> UIResourceManager::GetDefaultIconTexture() {
    return gInstance ? gInstance->mDefaultIconTexture : nullptr;
}

// ---------------------------------------------------------------- counting

void UIResourceManager::AddResRefMap(engine::GameObject* obj, const std::string& name, ResourceType type) {
    // Works in two ways. With an object, the object is counted as a user of the resource. Without
    // one, the resource only gets an entry with count 0 whose idle time starts now, so a resource
    // nobody ever shows still expires.
    try {
        if (obj) {
            // An object counts for one resource at a time: until ReduceResRefCount has removed its
            // entry, a call with another name changes nothing.
            if (ResObjRefMap.count(obj)) return;  // one registration per object
            RemoveResInfo& r = RemoveResInfoMap[name];
            ++r.count;
            // The in-use mark replaces the idle time while there are users; ReduceResRefCount
            // writes a real time again when the last one leaves.
            r.time = RemoveResInfo::kInUse;
            r.resourceType = type;
            ResObjRefMap.emplace(obj, name);
            return;
        }
        // An existing entry keeps its count and its idle time, so repeated calls do not prolong
        // the life of an unused resource.
        if (RemoveResInfoMap.count(name)) return;
        RemoveResInfoMap.emplace(name, RemoveResInfo{0, ResCommon::GlobalNowTime, type});
    } catch (const std::exception& e) {
        ZLog::LogWarning("[Key path: err happens!]AddResRefMap Exception: {0}", std::string(e.what()));
    }
}

// Takes back the one count an object gave. Two sprites on an atlas make its count 2; the first to
// go leaves 1, the second leaves 0 and starts the idle time from which the cache time runs.
void UIResourceManager::ReduceResRefCount(engine::GameObject* obj, const std::string& /*name*/) {
    try {
        // The name stored at registration decides, which keeps the counts matched even if the
        // widget has changed its name since. An object that was never counted, or was already
        // taken back, is ignored.
        auto it = ResObjRefMap.find(obj);
        if (it == ResObjRefMap.end()) return;
        if (auto r = RemoveResInfoMap.find(it->second); r != RemoveResInfoMap.end()) {
            // Stops at zero, so an entry whose count was reset in between cannot become negative
            // and escape the zero test of the release pass.
            if (r->second.count > 0) --r->second.count;
            if (r->second.count == 0) r->second.time = ResCommon::GlobalNowTime;
        }
        ResObjRefMap.erase(it);
    } catch (const std::exception& e) {
        ZLog::LogWarning("ReduceResRefCount Exception: {0}", std::string(e.what()));
    }
}

// The longer of the time for the type and the time for the name applies. An icon bundle with the
// type time 5 and a stored time of 30 stays 30 seconds; with a stored time of 2 it stays 5. Frames
// and plain textures use the general time, like atlases.
float UIResourceManager::GetResCacheTime(ResourceType type, const std::string& name) const {
    float t = type == ResourceType::Type_Icon           ? IconCacheTime
              : type == ResourceType::Type_DynamicAtlas ? DynamicCacheTime
                                                        : mResCacheTime;
    if (auto it = ResCacheTimeDic.find(name); it != ResCacheTimeDic.end() && it->second > t) t = it->second;
    return t;
}

// The value is stored without limits, but it can only lengthen a stay, because GetResCacheTime
// takes the larger of the two times.
void UIResourceManager::SetResCacheTime(const std::string& key, float time) {
    if (BadTime(time)) {
        ZLog::LogWarning("UIResourceManager.SetResCacheTime refused: {0} is not a time in seconds ({1})", time, key);
        return;
    }
    ResCacheTimeDic[key] = time;
}

// ---------------------------------------------------------------- release pass

void UIResourceManager::TryUnloadUIResouce(bool force) {
    // An unforced pass runs only when more than AtlasRemoveRepeatrate seconds have gone by since
    // the last unforced one. A forced pass skips that test and leaves the tick time alone.
    const float now = ResCommon::GlobalNowTime;
    if (!force) {
        if (now - mLastTickTime <= AtlasRemoveRepeatrate) return;
        mLastTickTime = now;
    }
    try {
        BetterListVector3::Update();
        BetterListVector2::Update();
        BetterListColor32::Update();
        BetterList<int>::Update();
        // Names are copied into lists first and released afterwards, because releasing erases from
        // the map that this loop walks.
        std::vector<std::pair<std::string, ResourceType>> dynamics, atlases, others;
        for (const auto& [name, r] : RemoveResInfoMap) {
            if (r.count != 0) continue;
            // A resource goes as soon as its idle time reaches the cache time: an icon idle since
            // second 100 with a cache time of 5 is kept at 104.9 and released at 105.
            if (!force && now - r.time < GetResCacheTime(r.resourceType, name)) continue;
            auto& list = r.resourceType == ResourceType::Type_DynamicAtlas ? dynamics
                         : r.resourceType == ResourceType::Type_Atlas      ? atlases
                                                                           : others;
            list.emplace_back(name, r.resourceType);
        }
        // Icons, textures and frames go first, atlases next and runtime-atlas bundles last, since
        // releasing one of those can drop all the others of its kind.
        for (auto* list : {&others, &atlases, &dynamics})
            for (const auto& [name, type] : *list) {
                RemoveResData(name, type);
                // The entry goes even if the release was declined for a pinned bundle. The
                // resource then stays cached without an idle time until the next request registers
                // it again.
                RemoveResInfoMap.erase(name);
            }
        ExpireWindowTemplate();
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}", std::string(e.what()));
    }
}

// Exceptions are caught per resource, so one failing release does not stop the rest of the pass,
// and the caller still erases the entry.
void UIResourceManager::RemoveResData(const std::string& name, ResourceType type) {
    try {
        switch (type) {
        case ResourceType::Type_Atlas:
        case ResourceType::Type_Frame: ReleaseAtlas(name, type); break;
        case ResourceType::Type_Icon: ReleaseIcon(name); break;
        case ResourceType::Type_Texture: ReleaseTexture(name); break;
        case ResourceType::Type_DynamicAtlas: ReleaseDynamicAtlas(name); break;
        }
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}", std::string(e.what()));
    }
}

void UIResourceManager::ReleaseAtlas(const std::string& name, ResourceType type) {
    // The address is built again from name and type and has to equal the url stored at loading,
    // which is why a frame must be released as Type_Frame: its folder differs from that of an
    // atlas.
    const std::string path = FullAddress(AtlasAddress(name, type == ResourceType::Type_Frame));
    ResourceInfo* info = mLoadedResources.GetResourceInfo(path);
    if (!info) {
        ZLog::LogWarning("[Key path!error!] can't find atlasPath in LoadedResources! {0}", path);
        return;
    }
    // The child is found by the object name recorded at loading, which had its "(Clone)" suffix
    // removed.
    engine::Transform* child = transform() ? transform()->Find(info->mName) : nullptr;
    if (!child) return;
    engine::GameObject* go = child->gameObject();
    if (auto* atlas = go->GetComponent<UIAtlas>()) {
        if (auto mat = atlas->spriteMaterial()) {
            // The material is shared and may outlive the atlas, so both textures are taken off it
            // first; otherwise any other holder of the material would keep them in memory.
            mat->set_mainTexture(nullptr);
            mat->SetTexture(UIResourceHooks::Get().alphaTexId(), nullptr);
        }
        atlas->set_spriteMaterial(nullptr);
        atlas->gMaterial.reset();
        atlas->blinkMaterail.reset();
    }
    // Comes before the destruction because the name is read from the object.
    AtlasDic.erase(go->name());
    // Destroyed now: sprites that still show it read it as null from here.
    engine::Object::DestroyImmediate(go);
    // Last, because this frees info, whose name was needed to find the child.
    mLoadedResources.Remove(info);
}

// True for the loaders that PreLoadRes put on the pinned list. The release functions leave those
// cached, and the instantiate functions do not give their batch count back.
bool UIResourceManager::Pinned(const WWWLoader* loader) {
    return gInstance && loader &&
           std::find(gInstance->pinned_.begin(), gInstance->pinned_.end(), loader) != gInstance->pinned_.end();
}

// A pinned bundle returns before anything is changed, so its cache entry and its loaded entry stay
// together. Otherwise both go, together with the hold taken in InstantiateIconResource.
void UIResourceManager::ReleaseIcon(const std::string& iconPath) {
    ResourceInfo* info = mLoadedResources.GetResourceInfo(FullAddress(IconAddress(iconPath)));
    if (!info) return;
    if (auto it = IconBundleCacheMap.find(iconPath); it != IconBundleCacheMap.end()) {
        if (Pinned(it->second)) return;
        Hold(it->second, -1);
        IconBundleCacheMap.erase(it);
    }
    mLoadedResources.Remove(info);
}

void UIResourceManager::ReleaseTexture(const std::string& key) {
    auto it = TextureCacheMap.find(key);
    if (it == TextureCacheMap.end()) return;
    // The key is the icon path, a slash and the icon name, as GetIcon builds it. Cutting at the
    // last slash gives the path back: "Item/Weapon/sword" gives "Item/Weapon". An icon name
    // therefore must not contain a slash.
    const std::string iconPath = key.substr(0, key.rfind('/'));
    // Textures of a pinned bundle stay cached with it.
    if (auto b = IconBundleCacheMap.find(iconPath); b != IconBundleCacheMap.end() && Pinned(b->second)) return;
    // Drops only the manager's share of the texture; whoever else holds the pointer keeps it
    // alive.
    TextureCacheMap.erase(it);
}

void UIResourceManager::ReleaseDynamicAtlas(const std::string& name) {
    if (auto it = DynamicBundleCacheMap.find(name); it != DynamicBundleCacheMap.end()) {
        if (Pinned(it->second)) {
            ZLog::Log("UIResourceManager.ReleaseDynamicAtlas the dynaicbundle dont need to clear up.  dynamicPath[{0}]",
                      name);
            return;
        }
        Hold(it->second, -1);
        DynamicBundleCacheMap.erase(it);
    }
    // True means the whole atlas has been destroyed, so no bundle needs to stay for it. Each
    // loader in the map took one hold in InstantiateDynamicResource and gives one back here,
    // pinned ones included.
    if (UIResourceHooks::Get().dynamicReleaseBundle(name)) {
        // The atlas is gone: the remaining bundles go with it.
        for (auto& [_, loader] : DynamicBundleCacheMap) Hold(loader, -1);
        DynamicBundleCacheMap.clear();
    }
}

void UIResourceManager::Reload() {
    // With all counts at zero the forced pass below releases resources that widgets still show,
    // too. ResObjRefMap is cleared as well, so when those widgets later report their release, no
    // entry is found and no new count is lowered.
    for (auto& [_, r] : RemoveResInfoMap) r.count = 0;
    // The templates go with their entries (instances handed out stay).
    for (auto& [_, entry] : WindowTemplate)
        if (engine::GameObject* go = entry.windowObj.get()) engine::Object::DestroyImmediate(go);
    WindowTemplate.clear();
    ResObjRefMap.clear();
    TryUnloadUIResouce(true);
    ReloadSetting();
    mdefaultAtlas = nullptr;
    ForgetDefaultIcon();
}

// Gives back the hold taken by PreloadDefaultIcon. With no default set it changes nothing, so it
// can be called repeatedly.
void UIResourceManager::ForgetDefaultIcon() {
    mDefaultIconTexture.reset();
    Hold(mDefaultIconBundle, -1);
    mDefaultIconBundle = nullptr;
    mDefaultIconName.clear();
}

void UIResourceManager::ReloadSetting() {
    ZLog::Log("UIResourceManager Reload Setting");
    const std::string name = "/misc/" + Util::GetResPlatform(false) + "/panel_setting.lua";
    // Downloaded code: only a copy the update recorded with the hash it has
    // now, and only as source text.
    auto bytes = ResService::GetInstance().ReadRecordedScript(name);
    if (!bytes || bytes->empty()) {
        ZLog::Log("UIResourceManager Reload Setting: no {0}", name);
        return;
    }
    // A copy of its own, because decryption rewrites the buffer in place.
    std::vector<std::uint8_t> text(bytes->begin(), bytes->end());
    // Decryption has to come before the check below, since the first byte of an encrypted buffer
    // says nothing about the script inside. The byte 0x1b opens a precompiled Lua chunk.
    if (DataEncrypt::IsBufferEncrypt(text)) DataEncrypt::LoadEncryptBufferFromMemory(text);
    if (!text.empty() && text[0] == 0x1b) {
        ZLog::LogError("UIResourceManager Reload Setting refused {0}: a precompiled chunk is not run", name);
        return;
    }
    std::string error;
    // A failed run with an empty error text is passed over without a log line.
    if (!LuaScriptMgr::GetInstance().DoFile(&text, name, error) && !error.empty())
        ZLog::LogError("UIResourceManager Reload Setting failed {0}: {1}", name, error);
}

// ---------------------------------------------------------------- bundle request

WWWLoaderBatch* UIResourceManager::AddWWWLoaderQueueToBatch(const std::string& address,
                                                            const std::vector<std::string>& depends,
                                                            WWWLoaderBatch::BatchComplete completion,
                                                            AssetPRI priority) {
    // Returns null when the address is empty or no batch could be made. LoadWindow and LoadPrefab
    // test the result, because somebody waits for their answer.
    if (address.empty()) return nullptr;
    BatchManager& mgr = BatchManager::instance();
    WWWLoaderBatch* batch = mgr.CreateBatchLoader(std::move(completion), nullptr, true);
    if (!batch) return nullptr;
    batch->batchParams().clear();
    batch->batchParams().emplace_back();
    batch->SetBatchName("UIResourceManager " + address);
    // The given priority applies to the main address only; the dependencies are added at high
    // priority.
    mgr.AddDependentLoaderToBatch(batch, FullAddress(address), nullptr, nullptr, priority, false);
    for (const std::string& dep : depends)
        mgr.AddDependentLoaderToBatch(batch, FullAddress(dep), nullptr, nullptr, AssetPRI::DownloadPRI_High, false);
    // Comes last, when the main loader and all dependencies are in the batch.
    batch->CmpInsertElementToBatch();
    return batch;
}

// ---------------------------------------------------------------- atlases

bool UIResourceManager::DefaultAtlasWhileDownloading(const std::string& address) const {
    // Decides whether the default atlas may be shown meanwhile: not in a full package, otherwise
    // when the asset still needs an update. Leading slashes are stripped for that question, so
    // "/gui/Atlas/common.mirel3d" is asked as "gui/Atlas/common.mirel3d".
    if (UIResourceHooks::Get().isFullPackage()) return false;
    std::string relative = address;
    relative.erase(0, relative.find_first_not_of("/\\"));
    return ResService::GetInstance().CheckIsNeedUpdate(Util::GetAssetPath(relative));
}

// A cached atlas is returned at once, counted for obj, and fun is not called. On a miss the return
// value is null or the default atlas, and fun runs when the batch completes; obj is not counted
// then, as a waiting sprite gets its count in DecodeUIAtlasCallback.
UIAtlas* UIResourceManager::GetAtlas(engine::GameObject* obj, const std::string& name, Completion fun, bool frame) {
    if (name.empty()) {
        ZLog::LogError("[Key path: err happens!] want to get empty atlas stack:{0}", std::string());
        if (fun) fun();
        return nullptr;
    }
    if (auto it = AtlasDic.find(name); it != AtlasDic.end()) {
        if (UIAtlas* atlas = it->second.get()) {
            if (obj) AddResRefMap(obj, name, frame ? ResourceType::Type_Frame : ResourceType::Type_Atlas);
            return atlas;
        }
        AtlasDic.erase(it);  // destroyed meanwhile
    }
    const std::string address = AtlasAddress(name, frame);
    engine::Ref<UIResourceManager> self(this);
    // The atlas is instantiated while the batch still has its count, then the count is given back,
    // and fun runs last. fun also runs when the manager has been destroyed in the meantime.
    AddWWWLoaderQueueToBatch(address, {}, [self, fun](WWWLoaderBatch* batch) {
        if (UIResourceManager* m = self.get()) m->InstantiateUIResource(FirstLoader(batch));
        GiveBack(batch);
        if (fun) fun();
    });
    if (UIAtlas* def = mdefaultAtlas.get(); def && DefaultAtlasWhileDownloading(address)) {
        ZLog::Log("UIResourceManager.GetAtlas use default atlas.   atlasName[{0}]", name);
        return def;
    }
    return nullptr;
}

// Keeps the list of sprites to be served when an atlas arrives. The first question for a sprite
// enters it and answers false; while it waits, further questions answer true, so it is entered
// once. A living atlas answers false without an entry.
bool UIResourceManager::CheckDecodingAtlas(UISprite* sp) {
    if (!sp) return false;
    const std::string& name = sp->AtlasName();
    if (auto it = AtlasDic.find(name); it != AtlasDic.end() && it->second) return false;
    auto& waiting = mSyncSpriteList[name];
    for (const auto& ref : waiting)
        if (ref.get() == sp) return true;
    waiting.emplace_back(sp);
    return false;
}

// Entries are atlas names, or ready addresses when absolutePath is set. Those already loaded are
// left out, and with nothing left fun runs before this call returns.
void UIResourceManager::GetAtlases(const std::vector<std::string>& atlasList, Completion fun, bool absolutePath) {
    std::vector<std::string> dependsAtlas;
    for (const std::string& entry : atlasList) {
        const std::string address = absolutePath ? entry : AtlasAddress(entry, false);
        if (!mLoadedResources.Contains(address)) dependsAtlas.push_back(address);
    }
    if (dependsAtlas.empty()) {
        if (fun) fun();
        return;
    }
    // The first address becomes the main one of the batch and the others its dependencies: of A, B
    // and C with B loaded, A is the main address and C its dependency.
    const std::string main = dependsAtlas.front();
    dependsAtlas.erase(dependsAtlas.begin());
    engine::Ref<UIResourceManager> self(this);
    AddWWWLoaderQueueToBatch(main, dependsAtlas, [self, fun](WWWLoaderBatch* batch) {
        if (UIResourceManager* m = self.get())
            for (WWWLoader* loader : batch->dependentLoaderQueue())
                if (loader && !m->mLoadedResources.GetResourceInfo(loader->url())) m->InstantiateUIResource(loader);
        GiveBack(batch);
        if (fun) fun();
    });
}

void UIResourceManager::InstantiateUIResource(WWWLoader* loader) {
    if (!loader) {
        ZLog::LogWarning("[Key path: err happens!] In InstantiateUIResource loader = null");
        return;
    }
    const std::string address = loader->url();
    // Icon and runtime-atlas bundles can travel in the same batch as atlases, so that a window
    // waits for them, but other functions register them. An address already registered is skipped,
    // so an atlas is instantiated once.
    if (address.find("/gui/Icon") != std::string::npos || address.find("/gui/Dynamic") != std::string::npos ||
        mLoadedResources.GetResourceInfo(address))
        return;
    const std::string name = FileStem(address);
    // After a failed load the default atlas is entered under the requested name and waiting
    // sprites are served with it. Later GetAtlas calls for that name then find the default in
    // AtlasDic. Without a default atlas nothing is entered and the sprites go on waiting.
    if (!loader->loadedSuccess() || !loader->assetBundle()) {
        if (UIAtlas* def = mdefaultAtlas.get()) {
            if (!AtlasDic.count(name) || !AtlasDic[name]) AtlasDic[name] = engine::Ref<UIAtlas>(def);
            DecodingAtlas[name] = engine::Ref<UIAtlas>(def);
            DecodeUIAtlasCallback(name);
        }
        return;
    }
    if (!loader->assetBundle()->LoadAsset(name, engine::AssetType::GameObject)) {
        ZLog::LogWarning("[Key path: err happens!] InstantiateUIResource no object {0} in {1}", name, address);
        return;
    }
    engine::GameObject* go = loader->InstantiateNew(name);
    if (!go) return;
    std::string objName = go->name();
    // Instantiated objects carry a "(Clone)" suffix of 7 characters. It is removed because
    // ReleaseAtlas and RegisterOwnAtlas look the child up by its plain name.
    if (const std::size_t clone = objName.find("(Clone)"); clone != std::string::npos) objName.erase(clone, 7);
    go->set_name(objName);
    if (transform()) go->transform()->SetParent(transform(), false);
    auto* atlas = go->GetComponent<UIAtlas>();
    if (!atlas || !atlas->spriteMaterial()) {
        ZLog::LogWarning("[Key path: err happens! show window] InstantiateUIResource waring atlas.spriteMaterial {0}",
                         address);
        return;
    }
    // Registered before the texture is decoded, so a second loader for the same address returns at
    // the test above instead of building a second object.
    mLoadedResources.AddResourceInfo(address, objName);
    if (auto shader = UIResourceHooks::Get().uiTransparentColorShader()) atlas->spriteMaterial()->set_shader(shader);
    else ZLog::LogWarning("Z/UI/Transparent_Colored can't find");
    // The atlas waits here until its texture is there; only DecodeUIAtlasCallback puts it into
    // AtlasDic, so GetAtlas does not hand it out without its texture.
    DecodingAtlas[name] = engine::Ref<UIAtlas>(atlas);
    engine::Ref<UIResourceManager> self(this);
    WebTexTool::DirectLoadAndCallBack(loader->assetBundle(), name, name, atlas->spriteMaterial(), "",
                                      TextureCategory::UITexture,
                                      [self](const std::string& key, TextureDecoderResponseInfo&) {
                                          if (UIResourceManager* m = self.get()) m->DecodeUIAtlasCallback(key);
                                      });
}

void UIResourceManager::DecodeUIAtlasCallback(const std::string& name) {
    engine::Ref<UIAtlas> decoding = DecodingAtlas.count(name) ? DecodingAtlas[name] : engine::Ref<UIAtlas>();
    // An entry that is absent or whose atlas was destroyed is filled; a living one stays as it is.
    if (!AtlasDic.count(name) || !AtlasDic[name]) AtlasDic[name] = decoding;
    // Starts the idle time with count 0, so an atlas that no sprite takes up expires like any
    // other.
    AddResRefMap(nullptr, name, ResourceType::Type_Atlas);
    UIAtlas* atlas = AtlasDic[name].get();
    if (auto waiting = SpritesInAtlasCallback.find(name); waiting != SpritesInAtlasCallback.end()) {
        // Moved out and erased before the calls, because a script function may ask for the same
        // atlas again and change this map during the loop.
        auto callbacks = std::move(waiting->second);
        SpritesInAtlasCallback.erase(waiting);
        // Scripts waiting for the names of this atlas get a null argument instead of the default
        // atlas's names, which would be the wrong list.
        const bool isDefault = atlas && atlas == mdefaultAtlas.get();
        for (auto& f : callbacks) {
            if (!f || !f->IsAlive()) continue;
            if (atlas && !isDefault) f->Call<LuaValues>(SpriteNames(*atlas));
            else f->Call(nullptr);
            f->Dispose();
        }
    }
    DecodingAtlas.erase(name);
    if (auto sprites = mSyncSpriteList.find(name); sprites != mSyncSpriteList.end()) {
        // Taken out of the map for the same reason: initialising a sprite may enter new sprites
        // there.
        auto list = std::move(sprites->second);
        mSyncSpriteList.erase(sprites);
        for (auto& ref : list) {
            UISprite* sp = ref.get();
            if (!sp) continue;
            sp->set_atlas(atlas);
            sp->InitAfterLoadAtlas();
            // The sprite is counted here because GetAtlas counted nothing when it missed.
            AddResRefMap(sp->gameObject(), name, ResourceType::Type_Atlas);
        }
    }
}

// Asks with a null object, so reading names does not count as using the atlas. When no atlas can
// be returned yet, the callback waits until DecodeUIAtlasCallback calls it.
void UIResourceManager::GetSpritesInAtlas(const std::string& name, std::shared_ptr<LuaFunction> callback) {
    UIAtlas* atlas = GetAtlas(nullptr, name, nullptr, false);
    if (!atlas) {
        if (callback) SpritesInAtlasCallback[name].push_back(std::move(callback));
        return;
    }
    if (atlas == mdefaultAtlas.get() || !callback) return;
    // One argument: the names as one array.
    callback->Call<LuaValues>(SpriteNames(*atlas));
}

void UIResourceManager::RegisterOwnAtlas(const std::string& name, bool makeDefault, const std::string& spritename) {
    engine::Transform* child = transform() ? transform()->Find(name) : nullptr;
    if (!child) return;
    // The atlas's own object is counted as its user. The count therefore stays above zero and the
    // timed release passes leave a preloaded atlas alone; Reload resets all counts and so can
    // still release it.
    AddResRefMap(child->gameObject(), name, ResourceType::Type_Atlas);
    auto* atlas = child->gameObject()->GetComponent<UIAtlas>();
    if (!atlas) {
        ZLog::Log("[key path] find transform but no atlas font on it {0}", name);
        return;
    }
    if (!makeDefault) return;
    atlas->UseAsDefaultAtlas(spritename);
    if (UIAtlas* def = mdefaultAtlas.get()) {
        if (def->gameObject()->name() == name) {
            ZLog::Log("UIResourceManager.PreLoadDefaultAtlas the default atlas already preload.  atlasname[{0}]", name);
            return;
        }
        ZLog::Log("UIResourceManager.PreLoadDefaultAtlas change the default atlas. oldAtlas[{0}] newAtlas[{1}]",
                  def->gameObject()->name(), name);
        // Gives the previous default an idle entry if it has none; an existing entry is not
        // changed.
        AddResRefMap(nullptr, def->gameObject()->name(), ResourceType::Type_Atlas);
    }
    mdefaultAtlas = engine::Ref<UIAtlas>(atlas);
}

void UIResourceManager::PreLoadDefaultAtlas(const std::string& atlasname, const std::string& spritename) {
    if (atlasname.empty() || spritename.empty()) {
        ZLog::LogError("UIResourceManager.PreLoadDefaultAtlas parameter error.");
        return;
    }
    if (UIAtlas* def = mdefaultAtlas.get()) {
        if (def->gameObject()->name() == atlasname) {
            ZLog::Log("UIResourceManager.PreLoadDefaultAtlas the default atlas already preload.  atlasname[{0}]",
                      atlasname);
            return;
        }
        ZLog::Log("UIResourceManager.PreLoadDefaultAtlas change the default atlas. oldAtlas[{0}] newAtlas[{1}]",
                  def->gameObject()->name(), atlasname);
        AddResRefMap(nullptr, def->gameObject()->name(), ResourceType::Type_Atlas);
        // Cleared before the new atlas is requested, so GetAtlas has no default to offer while it
        // loads.
        mdefaultAtlas = nullptr;
    }
    // An atlas already instantiated under the manager needs no load and is made the default
    // directly.
    if (transform() && transform()->Find(atlasname)) {
        ZLog::Log("UIResourceManager.PreLoadDefaultAtlas the default atlas already preload.  atlasname[{0}]",
                  atlasname);
        RegisterOwnAtlas(atlasname, true, spritename);
        return;
    }
    engine::Ref<UIResourceManager> self(this);
    AddWWWLoaderQueueToBatch(AtlasAddress(atlasname, false), {}, [self, atlasname, spritename](WWWLoaderBatch* b) {
        UIResourceManager* m = self.get();
        // The order matters: RegisterOwnAtlas looks for the child object that
        // InstantiateUIResource creates, and does nothing if the load brought none.
        if (m) m->InstantiateUIResource(FirstLoader(b));
        GiveBack(b);
        if (m) m->RegisterOwnAtlas(atlasname, true, spritename);
    });
}

// Like PreLoadDefaultAtlas but without changing the default: the atlas is loaded if needed and
// then counted for its own object, which keeps it from expiring.
void UIResourceManager::PreLoadAtlas(const std::string& atlasname) {
    if (atlasname.empty()) return;
    if (transform() && transform()->Find(atlasname)) {
        RegisterOwnAtlas(atlasname, false, {});
        return;
    }
    engine::Ref<UIResourceManager> self(this);
    AddWWWLoaderQueueToBatch(AtlasAddress(atlasname, false), {}, [self, atlasname](WWWLoaderBatch* b) {
        UIResourceManager* m = self.get();
        if (m) m->InstantiateUIResource(FirstLoader(b));
        GiveBack(b);
        if (m) m->RegisterOwnAtlas(atlasname, false, {});
    });
}

// ---------------------------------------------------------------- icons

std::string UIResourceManager::IconAddress(const std::string& iconPath) const {
    // Tests for the prefix "Dynamic". With the runtime atlas off, "DynamicHero" gives
    // "/gui/DynamicHero.mirel3d"; with it on, the same path gives "/gui/Icon/DynamicHero.mirel3d",
    // and "Item" gives "/gui/Icon/Item.mirel3d" either way.
    if (iconPath.rfind("Dynamic", 0) == 0 && !UIResourceHooks::Get().openDynamicIcon())
        return "/gui/" + iconPath + ".mirel3d";
    return "/gui/Icon/" + iconPath + ".mirel3d";
}

void UIResourceManager::ShowDefaultIcon(UITexture* t) const {
    if (!t) return;
    t->set_material(nullptr);
    t->set_mainTexture(mDefaultIconTexture);
}

void UIResourceManager::DecodeIconCallback(const std::string& key, const std::shared_ptr<engine::Material>& mat) {
    auto tex = std::dynamic_pointer_cast<engine::Texture2D>(mat ? mat->mainTexture() : nullptr);
    if (!tex) return;
    tex->wrapMode = engine::TextureWrapMode::Clamp;
    mat->set_mainTexture(nullptr);  // the request's material goes
    // A texture already cached under the key is kept, and all waiting widgets get that one, so
    // they share a single texture.
    auto cached = TextureCacheMap.emplace(key, tex).first->second;
    auto waiting = UITextureList.find(key);
    if (waiting == UITextureList.end()) return;
    // Moved out before the widgets are touched, because InitAfterResLoad may lead to a new icon
    // request that changes the map.
    std::vector<engine::Ref<UITexture>> list = std::move(waiting->second);
    UITextureList.erase(waiting);
    for (auto& ref : list) {
        UITexture* t = ref.get();
        if (!t) continue;
        t->set_mainTexture(cached);
        t->InitAfterResLoad();
        AddResRefMap(t->gameObject(), key, ResourceType::Type_Texture);
    }
}

// Tries four stages: join a decode under way, use the cached texture, decode from a cached bundle,
// or load the bundle. fun belongs to the last stage, or to an empty argument, and is not called by
// the others. The widget is not remembered during a bundle load, so fun is where the caller asks
// again.
void UIResourceManager::GetIcon(UITexture* t, const std::string& iconName, const std::string& iconPath, Completion fun) {
    if (iconPath.empty() || iconName.empty()) {
        ZLog::LogError("[Key path: err happens!]get icon err, path or name is empty stack:{0}", std::string());
        if (fun) fun();
        return;
    }
    // The key is built in a buffer of the manager: a request for a cached
    // icon allocates nothing.
    iconKey_.assign(iconPath).append(1, '/').append(iconName);
    const std::string& key = iconKey_;
    // Empty maps are passed over without hashing the key.
    if (auto w = UITextureList.empty() ? UITextureList.end() : UITextureList.find(key); w != UITextureList.end()) {
        // The texture is being decoded already, so the widget joins the queue and
        // DecodeIconCallback serves it with the rest.
        w->second.emplace_back(t);
        return;
    }
    if (auto c = TextureCacheMap.find(key); c != TextureCacheMap.end()) {
        if (!t) {
            ZLog::LogError("[Key path: err happens!]UITexture is empty Name:{0}", key);
        } else {
            // The widget is counted in any case. If it has no material it gets a new one that
            // carries the cached texture, and its own texture is cleared; a widget with a material
            // keeps what it has.
            AddResRefMap(t->gameObject(), key, ResourceType::Type_Texture);
            if (!t->mMat) {
                auto mat = NewUIMaterial();
                mat->set_mainTexture(c->second);
                t->set_material(mat);
                t->set_mainTexture(nullptr);
            }
        }
        if (!IconBundleCacheMap.empty() && IconBundleCacheMap.count(iconPath))
            AddResRefMap(nullptr, iconPath, ResourceType::Type_Icon);
        return;
    }
    if (auto b = IconBundleCacheMap.find(iconPath); b != IconBundleCacheMap.end()) {
        // A release pass may have erased the entry of a bundle that stayed cached. This gives it
        // one again and does nothing if it is still there.
        AddResRefMap(nullptr, iconPath, ResourceType::Type_Icon);
        // After a failed load the default bundle is cached under this path. It does not hold the
        // requested icon, so the default icon's name is looked up instead.
        const std::string texName = b->second == mDefaultIconBundle ? mDefaultIconName : iconName;
        std::shared_ptr<engine::AssetBundle> bundle = b->second->assetBundle();
        if (!bundle || !bundle->Contains(texName)) {
            ZLog::LogError("[Key path: err happens!] Try Load '{0}' Icon from '{1}' bundle.", iconName, iconPath);
            return;
        }
        const std::string owned = key;  // the buffer may be reused by a nested request
        if (t) t->set_mainTexture(nullptr);
        // Entered before the decode is started, so the callback finds the widget even if it runs
        // inside the call below.
        UITextureList[owned].emplace_back(t);
        auto mat = NewUIMaterial();
        mat->set_name(owned);
        engine::Ref<UIResourceManager> self(this);
        WebTexTool::DirectLoadAndCallBack(bundle, owned, texName, mat, "", TextureCategory::UITexture,
                                          [self](const std::string& k, TextureDecoderResponseInfo& info) {
                                              if (UIResourceManager* m = self.get()) m->DecodeIconCallback(k, info.Mat);
                                          });
        return;
    }
    // The default icon is shown only when the bundle still has to be downloaded; one that is up to
    // date is just loaded.
    if (mDefaultIconTexture && !UIResourceHooks::Get().isFullPackage() &&
        ResService::GetInstance().CheckIsNeedUpdate(FullAddress(IconAddress(iconPath)))) {
        ZLog::Log("UIResourceManager.GetIcon use default icon.   iconPath[{0}],iconName[{1}]", iconPath, iconName);
        ShowDefaultIcon(t);
    }
    LoadIcon(iconPath, std::move(fun));
}

void UIResourceManager::LoadIcon(const std::string& iconPath, Completion fun) {
    if (iconPath.empty()) {
        ZLog::LogError("[Key path: err happens!] want to load empty icon , stack:{0}", std::string());
        if (fun) fun();
        return;
    }
    const std::string address = IconAddress(iconPath);
    // This map holds bundles finished by PreLoadRes. Ordinary loads are not entered, so two
    // requests for one path make two batches, and InstantiateIconResource registers only the first
    // to arrive.
    if (IconLoaderBatchDic.count(address)) {
        if (fun) fun();
        return;
    }
    engine::Ref<UIResourceManager> self(this);
    // There is no GiveBack here, because InstantiateIconResource settles the batch's count itself.
    AddWWWLoaderQueueToBatch(address, {}, [self, fun](WWWLoaderBatch* batch) {
        if (UIResourceManager* m = self.get()) m->InstantiateIconResource(batch);
        if (fun) fun();
    });
}

void UIResourceManager::InstantiateIconResource(WWWLoaderBatch* batch) {
    WWWLoader* loader = FirstLoader(batch);
    const bool failed = !loader || !loader->loadedSuccess() || !loader->assetBundle();
    // When a load fails and a default icon bundle exists, that bundle is registered under the
    // requested path, so later GetIcon calls find something to show. Without one nothing is
    // registered.
    if (failed) {
        if (!mDefaultIconBundle) {
            GiveBack(batch);
            return;
        }
    }
    const std::string address = loader ? loader->url() : std::string();
    WWWLoader* kept = failed ? mDefaultIconBundle : loader;
    if (!address.empty() && !mLoadedResources.GetResourceInfo(address)) {
        // Turns the url back into the icon path: a url ending in "/gui/Icon/Item/Weapon.mirel3d"
        // is cut to "Item/Weapon.mirel3d" and then, 8 characters shorter, to "Item/Weapon". The
        // short prefix "/gui/" is tried last because it matches the other addresses too.
        std::string iconPath = address;
        for (const char* from : {"/gui/Icon/", "/gui/Dynamic/", "/gui/"})
            if (const std::size_t at = iconPath.find(from); at != std::string::npos) {
                iconPath = iconPath.substr(at + std::string(from).size());
                break;
            }
        if (iconPath.size() > 8 && iconPath.ends_with(".mirel3d")) iconPath.resize(iconPath.size() - 8);
        mLoadedResources.AddResourceInfo(address, iconPath);
        // The hold is taken before the batch's count is given back below, so the loader is not
        // without a holder in between.
        Hold(kept, +1);
        IconBundleCacheMap[iconPath] = kept;
        AddResRefMap(nullptr, iconPath, ResourceType::Type_Icon);
    }
    // A pinned loader's batch keeps its count, which keeps a preloaded bundle loaded.
    if (!Pinned(loader)) GiveBack(batch);
}

void UIResourceManager::PreloadDefaultIcon(const std::string& iconbundle, const std::string& iconname) {
    if (iconbundle.empty() || iconname.empty()) {
        ZLog::LogError("UIResourceManager.PreloadDefaultIcon parameter error.");
        return;
    }
    const std::string address =
        iconbundle.rfind("Dynamic", 0) == 0 ? "/gui/" + iconbundle + ".mirel3d" : "/gui/Icon/" + iconbundle + ".mirel3d";
    // True when the default is already this bundle (nothing to do).
    auto sameOrForget = [this, address, iconbundle]() {
        if (!mDefaultIconBundle) return false;
        if (mDefaultIconBundle->url() == FullAddress(address)) {
            ZLog::Log("UIResourceManager.PreloadDefaultIcon the default icon already preload.  iconPath[{0}]",
                      iconbundle);
            return true;
        }
        ZLog::Log("UIResourceManager.PreloadDefaultIcon change the default icon. oldIcon[{0}] newIcon[{1}]",
                  mDefaultIconBundle->url(), iconbundle);
        ForgetDefaultIcon();
        return false;
    };
    if (sameOrForget()) return;
    engine::Ref<UIResourceManager> self(this);
    AddWWWLoaderQueueToBatch(address, {}, [self, iconname, sameOrForget](WWWLoaderBatch* batch) {
        GiveBack(batch);
        UIResourceManager* m = self.get();
        // The test of m has to come first, because the lambda uses the manager through its
        // captured this pointer.
        if (!m || sameOrForget()) return;
        WWWLoader* loader = FirstLoader(batch);
        auto bundle = loader && loader->loadedSuccess() ? loader->assetBundle() : nullptr;
        auto tex = bundle ? bundle->LoadAsset<engine::Texture2D>(iconname) : nullptr;
        if (!tex) return;  // bundle and name stay unset
        // Bundle, name and texture are set together and only after the texture was found, so
        // GetIcon can pair the bundle with its icon name.
        m->mDefaultIconBundle = loader;
        m->mDefaultIconName = iconname;
        m->mDefaultIconTexture = tex;
        Hold(loader, +1);
    });
}

void UIResourceManager::PreLoadRes(const std::string& resName, const std::string& type) {
    // An unknown type is refused before anything is fetched: the type is a
    // folder of the address, and a script's text must not pick any folder.
    if (type != "Icon" && type != "Dynamic") {
        ZLog::LogError("UIResourceManager.PreLoadRes preload :  type error ! current type[{0}]", type);
        return;
    }
    // For a runtime-atlas bundle, resName has to repeat the name as folder and file, as in
    // "hero/hero", to match the address under which GetDynamic looks for a preloaded batch.
    const std::string address = "/gui/" + type + "/" + resName + ".mirel3d";
    if (IconLoaderBatchDic.count(address) || DynamicLoaderBatchDic.count(address)) {
        ZLog::Log("UIResourceManager.PreLoadRes the res already preload.  resPath[{0}]", address);
        return;
    }
    engine::Ref<UIResourceManager> self(this);
    AddWWWLoaderQueueToBatch(address, {}, [self, address, type](WWWLoaderBatch* batch) {
        UIResourceManager* m = self.get();
        if (!m || !WWWLoaderBatch::CheckBatchValid(batch)) return;
        // Pinned before the instantiate call, because that call asks Pinned to decide whether the
        // batch's count is given back.
        m->pinned_.push_back(FirstLoader(batch));
        // A Dynamic bundle goes to the runtime atlas only if that is switched on; otherwise it is
        // registered like an icon bundle.
        if (type == "Dynamic" && UIResourceHooks::Get().openDynamicIcon()) {
            m->DynamicLoaderBatchDic[address] = batch;
            m->InstantiateDynamicResource(batch);
        } else {
            m->IconLoaderBatchDic[address] = batch;
            m->InstantiateIconResource(batch);
        }
    });
}

void UIResourceManager::GetDynamic(UITexture* t, const std::string& iconName, const std::string& dynamicPath,
                                   Completion fun) {
    if (dynamicPath.empty() || iconName.empty() || !t) {
        if (!t && !dynamicPath.empty() && !iconName.empty())
            ZLog::LogError("[Key path: err happens!]get dynamic err, uiTexture is null stack:{0}", std::string());
        else
            ZLog::LogError("[Key path: err happens!]get dynamic err, path or name is empty stack:{0}", std::string());
        if (fun) fun();
        return;
    }
    // Folder and extension are dropped, so "Dynamic/hero" and "hero" both mean the bundle "hero".
    const std::string name = FileStem(dynamicPath);
    UIResourceHooks& hooks = UIResourceHooks::Get();
    if (!hooks.dynamicHasBundle(name)) {
        if (mDefaultIconTexture && !hooks.isFullPackage()) {
            ZLog::Log("UIResourceManager.GetDynamic use default icon.   iconPath[{0}],iconName[{1}]", name, iconName);
            ShowDefaultIcon(t);
        }
        const std::string address = "/gui/Dynamic/" + name + "/" + name + ".mirel3d";
        engine::Ref<UIResourceManager> self(this);
        engine::Ref<UITexture> widget(t);
        // Once the bundle is in the atlas, GetDynamic is called again and fun goes along to be
        // called there. The test for the bundle comes first, since without it a failed load would
        // start request after request.
        auto arrived = [self, widget, iconName, dynamicPath, name, fun](WWWLoaderBatch* batch) {
            UIResourceManager* m = self.get();
            if (!m) return;
            if (batch) m->InstantiateDynamicResource(batch);
            if (!UIResourceHooks::Get().dynamicHasBundle(name)) {
                ZLog::LogError("[Key path: error happens!]get dynamic err, assetBundle {0} don't contains icon {1}", name,
                               iconName);
                if (fun) fun();
                return;
            }
            if (UITexture* w = widget.get()) m->GetDynamic(w, iconName, dynamicPath, fun);
            else if (fun) fun();
        };
        // The bundle was preloaded, so there is no new batch: the same steps run at once with
        // null, which skips the instantiation.
        if (auto pre = DynamicLoaderBatchDic.find(address); pre != DynamicLoaderBatchDic.end()) arrived(nullptr);
        else AddWWWLoaderQueueToBatch(address, {}, arrived);
        return;
    }
    // On success the widget is counted for the bundle and gets a material and a shader only where
    // it has none. fun runs whether or not the icon was found.
    if (hooks.dynamicGetTexture(name, iconName, t)) {
        AddResRefMap(t->gameObject(), name, ResourceType::Type_DynamicAtlas);
        if (!t->mMat) t->mMat = NewUIMaterial();
        if (!t->mShader) t->mShader = hooks.uiTransparentColorShader();
    } else {
        ZLog::LogError("[Key path: error happens!]get dynamic err, {0} is not in {1}, stack:{2}", iconName, name,
                       std::string());
    }
    if (fun) fun();
}

void UIResourceManager::InstantiateDynamicResource(WWWLoaderBatch* batch) {
    WWWLoader* loader = FirstLoader(batch);
    if (!Pinned(loader)) GiveBack(batch);
    if (!loader || !loader->loadedSuccess()) {
        ZLog::LogError("[Key path: err happens!]InstantiateDynamicResource err, loader not load success");
        return;
    }
    const std::string name = FileStem(loader->url());
    UIResourceHooks& hooks = UIResourceHooks::Get();
    if (hooks.dynamicHasBundle(name)) return;
    auto bundle = loader->assetBundle();
    if (!bundle) {
        ZLog::LogError("[Key path: err happens!]InstantiateDynamicResource err, loader.assetBundle is null of {0}", name);
        return;
    }
    hooks.dynamicAddBundle(name, bundle);
    // One hold and one idle entry per bundle name. ReleaseDynamicAtlas gives the hold back when it
    // erases the name from this map.
    if (!DynamicBundleCacheMap.count(name)) {
        DynamicBundleCacheMap[name] = loader;
        Hold(loader, +1);
        AddResRefMap(nullptr, name, ResourceType::Type_DynamicAtlas);
    }
}

}  // namespace wc

// ---------------------------------------------------------------- windows

namespace wc {

namespace {

std::string WindowAddress(const std::string& layout) { return "/gui/UI/" + layout + ".mirel3d"; }

// The template object of a window bundle: the object named like the file.
std::shared_ptr<engine::GameObject> TemplateOf(WWWLoader* loader) {
    // Null for a failed load, a loader without a bundle, an absent object or an asset of another
    // type. A layout "Main/Login" is looked up as "Login".
    if (!loader || !loader->loadedSuccess()) return nullptr;
    auto bundle = loader->assetBundle();
    return bundle ? std::dynamic_pointer_cast<engine::GameObject>(
                        bundle->LoadAsset(FileStem(loader->url()), engine::AssetType::GameObject))
                  : nullptr;
}

void AdjustLayoutLoads(int delta) {
    BatchManager& mgr = BatchManager::instance();
    const int now = mgr.LayoutLoadingAssetCnt();
    // A decrease stops at zero. LoadWindow counts up and LoadWindowEnd down only while
    // mRealSynchronization is set, so a switch between the two could otherwise push the count
    // below zero.
    if (delta < 0 && now <= 0) return;
    mgr.SetLayoutLoadingAssetCnt(now + delta);
}

}  // namespace

// Builds the list of addresses a window needs, icons first and then atlases, from the two lists
// filled beforehand. Loaded resources and repeated addresses are left out, so an empty list means
// that nothing has to be waited for.
void UIResourceManager::getWindowRefResourceByLua() {
    windowRefResList.clear();
    auto add = [this](const std::string& address, bool skipEmpty) {
        if (skipEmpty && address.empty()) return;
        if (mLoadedResources.Contains(address)) return;
        if (std::find(windowRefResList.begin(), windowRefResList.end(), address) != windowRefResList.end()) return;
        windowRefResList.push_back(address);
    };
    for (const std::string& icon : loadPanelRefIcon)
        if (!icon.empty()) add(IconAddress(icon), true);
    for (const std::string& atlas : loadPanelRefAtlas)
        if (!atlas.empty()) add(AtlasAddress(atlas, false), false);
}

void UIResourceManager::DependenciesReady(const GameUIManager::WindowPtr& window) {
    // Layout and dependencies arrive in either order. This marks the dependencies and runs the
    // group check only if the layout is there already.
    window->PanelResourceReady = true;
    if (window->LayoutReady) window->CheckWindowGroup(window->WindowGroup);
}

void UIResourceManager::HandOut(WindowTemplateInfo& entry, float timeOut) {
    entry.timeOut = timeOut;
    // The stay of a template is counted from the last time it was handed out, so a window opened
    // often keeps its template.
    entry.startTime = ResCommon::GlobalNowTime;
    engine::GameObject* copy = engine::GameObject::Instantiate(entry.windowObj.get());
    if (!copy) return;
    copy->SetActive(true);
    GameUIManager::StripClone(copy);
    // Without a window manager nobody would take the copy, so it is destroyed.
    if (GameUIManager* m = GameUIManager::instance()) m->LoadWindowCallBack(copy, entry.windowName);
    else engine::Object::Destroy(copy);
}

void UIResourceManager::LoadWindow(const GameUIManager::WindowPtr& window) {
    if (!window) return;
    try {
        getWindowRefResourceByLua();
        // With nothing to wait for the window is ready at once. With openWindowSyn it becomes
        // ready only when one batch has brought all dependencies; otherwise each is requested
        // separately and the window is marked ready without waiting.
        if (windowRefResList.empty()) {
            DependenciesReady(window);
        } else if (UIHelper::openWindowSyn) {
            engine::Ref<UIResourceManager> self(this);
            GetAtlases(windowRefResList, [self, window] {
                if (UIResourceManager* m = self.get()) m->DependenciesReady(window);
            }, true);
        } else {
            // Walks a copy, because a nested LoadWindow would rebuild the member list.
            for (const std::string& address : std::vector<std::string>(windowRefResList))
                GetAtlases({address}, nullptr, true);
            DependenciesReady(window);
        }
        // The dependencies may have closed or dropped the request meanwhile
        // (a script hears of the layout inside the group check).
        const std::string layout = window->LayoutName;
        if (auto it = WindowTemplate.find(layout); it != WindowTemplate.end()) {
            if (it->second.windowObj) {
                HandOut(it->second, window->TimeOut);
                return;
            }
            // An entry without a living object belongs to a load under way or to a destroyed
            // template; its time starts anew and the bundle is requested.
            it->second.startTime = ResCommon::GlobalNowTime;
        } else {
            WindowTemplate.emplace(layout, WindowTemplateInfo{layout, nullptr, window->TimeOut, ResCommon::GlobalNowTime});
        }
        // Counts a layout under way; LoadWindowEnd takes it back.
        if (mRealSynchronization) AdjustLayoutLoads(+1);
        engine::Ref<UIResourceManager> self(this);
        WWWLoaderBatch* batch = AddWWWLoaderQueueToBatch(
            WindowAddress(layout), {},
            [self, window](WWWLoaderBatch* b) {
                // If the manager is gone, LoadWindowEnd cannot settle the batch, so its count is
                // given back here.
                if (UIResourceManager* m = self.get()) m->LoadWindowEnd(b, window);
                else GiveBack(b);
            },
            AssetPRI::DownloadPRI_Layout);
        if (!batch) window->LoadWindowError();
    } catch (const std::exception& e) {
        ZLog::LogError("[Key path: err happens! show window] LoadWindow Exception: {0}", std::string(e.what()));
    }
}

void UIResourceManager::LoadWindowEnd(WWWLoaderBatch* batch, const GameUIManager::WindowPtr& window) {
    if (mRealSynchronization) AdjustLayoutLoads(-1);
    try {
        // An invalid batch gives itself back (and says so).
        if (!WWWLoaderBatch::CheckBatchValid(batch)) {
            window->LoadWindowError();
            return;
        }
        WWWLoader* loader = FirstLoader(batch);
        GiveBack(batch);
        const std::string& layout = window->LayoutName;
        auto it = WindowTemplate.find(layout);
        // Two requests for one layout can be under way together. The first to arrive makes the
        // template, and the second is served from it.
        if (it != WindowTemplate.end() && it->second.windowObj) {
            HandOut(it->second, window->TimeOut);
            return;
        }
        std::shared_ptr<engine::GameObject> asset = TemplateOf(loader);
        GameUIManager* m = GameUIManager::instance();
        engine::Transform* holder = m ? m->uiTemplate.get() : nullptr;
        engine::GameObject* kept = asset ? engine::GameObject::Instantiate(asset.get(), holder) : nullptr;
        if (!kept) {
            ZLog::LogError(
                "[Key path: err happens! show window] load window end , but cant Instantiate window! window name:{0}",
                layout);
            window->LoadWindowError();
            return;
        }
        // Without a holder the copy would live in the scene: keep it dormant.
        if (!holder) kept->SetActive(false);
        kept->set_name(layout);
        // ExpireWindowTemplate may have dropped the entry while the bundle was loading, so it is
        // made again if needed.
        if (it == WindowTemplate.end())
            it = WindowTemplate.emplace(layout, WindowTemplateInfo{layout, nullptr, window->TimeOut, 0}).first;
        it->second.windowObj = kept;
        it->second.startTime = ResCommon::GlobalNowTime;
        // The window gets a copy and the template itself is not shown, so it is unchanged for the
        // next opening.
        engine::GameObject* copy = engine::GameObject::Instantiate(kept);
        if (!copy) return;
        copy->SetActive(true);
        GameUIManager::StripClone(copy);
        if (m) m->LoadWindowCallBack(copy, it->second.windowName);
        else engine::Object::Destroy(copy);
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}", std::string(e.what()));
    }
}

void UIResourceManager::ExpireWindowTemplate() {
    const float now = ResCommon::GlobalNowTime;
    for (auto it = WindowTemplate.begin(); it != WindowTemplate.end(); ++it) {
        // Strictly longer than the time-out: with a time-out of 30 and a start at 100 the template
        // is kept at 130 and goes just after. Entries whose object is gone expire the same way.
        if (!(it->second.timeOut < now - it->second.startTime)) continue;
        if (engine::GameObject* go = it->second.windowObj.get()) engine::Object::DestroyImmediate(go);
        WindowTemplate.erase(it);
        // Returning right away also avoids stepping an iterator that the erase has made invalid.
        return;  // one per pass
    }
}

void UIResourceManager::LoadPrefab(const std::string& name, std::shared_ptr<LuaFunction> callback,
                                   const std::vector<std::string>& dependAtlas) {
    std::vector<std::string> atlases;
    for (const std::string& a : dependAtlas)
        if (!a.empty()) atlases.push_back(a);
    // The atlases are requested alongside the prefab and not waited for, so the callback may run
    // before they are there.
    if (!atlases.empty()) GetAtlases(atlases, nullptr, false);
    // Every way out of this function and of its completion goes through this, so the script
    // function is released even when it is not called.
    auto dispose = [](const std::shared_ptr<LuaFunction>& f) {
        if (f && f->IsAlive()) f->Dispose();
    };
    if (name.empty()) {
        dispose(callback);
        return;
    }
    WWWLoaderBatch* batch = AddWWWLoaderQueueToBatch(
        WindowAddress(name), {},
        [callback, dispose](WWWLoaderBatch* b) {
            // An invalid batch calls nothing, but its callback still goes.
            if (!WWWLoaderBatch::CheckBatchValid(b)) {
                dispose(callback);
                return;
            }
            WWWLoader* loader = FirstLoader(b);
            GiveBack(b);
            engine::GameObject* copy = nullptr;
            // Instantiated straight from the bundle's asset; unlike a window, a prefab leaves no
            // template behind.
            if (auto asset = TemplateOf(loader)) {
                copy = engine::GameObject::Instantiate(asset.get());
                if (copy) GameUIManager::StripClone(copy);
            }
            // If the object could not be made, the script function is still called, with nil, so
            // the script learns that the load is over.
            if (callback && callback->IsAlive())
                callback->Call(LuaValues{copy ? LuaValue(HostObject::Engine(copy)) : LuaValue()});
            dispose(callback);
        },
        AssetPRI::DownloadPRI_Superlative);
    if (!batch) dispose(callback);
}

// ---------------------------------------------------------------- batched widget requests

void UIResourceManager::PushSpriteIntoResInitList(UISprite* sp) {
    // The set holds the raw pointers of queued sprites and textures, so a widget that asks
    // repeatedly before the next pass is listed once.
    if (sp && queued_.insert(sp).second) mCreateSpriteList.emplace_back(sp);
}

void UIResourceManager::PushTextureIntoResInitList(UITexture* tex) {
    if (tex && queued_.insert(tex).second) mCreateTextureList.emplace_back(tex);
}

void UIResourceManager::PushLabelIntoResInitList(UILabel* lb) {
    if (!lb) return;
    // The label is hidden until its group is served. emplace keeps the first alpha: a label at 0.8
    // is stored and set to 0, and if it is queued again its current 0 does not replace the 0.8.
    labelAlpha_.emplace(lb, lb->alpha());
    lb->set_alpha(0);
    // The raw pointer is kept next to the reference as the key of labelAlpha_, so the stored alpha
    // can be erased even after the label was destroyed. It is not dereferenced.
    mCreateLabelList.push_back({engine::Ref<UILabel>(lb), lb});
}

void UIResourceManager::ShowLabel(const QueuedLabel& q) {
    auto it = labelAlpha_.find(q.key);
    if (it == labelAlpha_.end()) return;  // served already (queued twice)
    if (UILabel* l = q.label.get()) l->set_alpha(it->second);
    labelAlpha_.erase(it);
}

void UIResourceManager::ProcessResRequest() {
    if (mCreateSpriteList.empty() && mCreateTextureList.empty() && mCreateLabelList.empty()) return;
    // Emptied before the widgets are served, so one that asks again from here on is accepted into
    // the next round.
    queued_.clear();
    // Without openWindowSyn each widget asks for its own atlas or texture now and labels reappear
    // at once. Otherwise the widgets form a group that is served together when all its bundles are
    // there.
    if (!UIHelper::openWindowSyn) {
        for (auto& ref : mCreateSpriteList)
            if (UISprite* s = ref.get(); s && !s->AtlasName().empty()) s->InitAtlas();
        for (auto& ref : mCreateTextureList)
            if (UITexture* t = ref.get(); t && !t->TexturePath().empty() && !t->TextureName().empty()) t->GetTexture();
        for (const QueuedLabel& q : mCreateLabelList) ShowLabel(q);
        mCreateSpriteList.clear();
        mCreateTextureList.clear();
        mCreateLabelList.clear();
        UIInput::UpdateAllInput();
        return;
    }
    // Each round has its own number, because several groups can be loading at once and each
    // completion has to serve only its own widgets.
    const int key = ++mContentKey;
    mAtlasList.clear();
    auto list = [this](const std::string& address) {
        if (std::find(mAtlasList.begin(), mAtlasList.end(), address) == mAtlasList.end()) mAtlasList.push_back(address);
    };
    // Sprites of a window share a few atlases: each name is looked up once.
    const std::string* lastName = nullptr;
    for (auto& ref : mCreateSpriteList) {
        UISprite* s = ref.get();
        // Skips runs of sprites with the same atlas by comparing with the previous name alone. A
        // name that returns later, as in A, B, A, is caught by the search in mAtlasList.
        if (!s || s->AtlasName().empty() || (lastName && *lastName == s->AtlasName())) continue;
        lastName = &s->AtlasName();
        list(AtlasAddress(*lastName, false));
    }
    for (auto& ref : mCreateTextureList) {
        UITexture* t = ref.get();
        // A texture served by the runtime icon atlas (packed already, or
        // about to ask it) has no icon bundle to load ahead.
        if (!t || t->TexturePath().empty() || t->TextureName().empty() || t->useDynamicAtlas || t->isDynamic())
            continue;
        const std::string& path = t->TexturePath();
        // A cached texture or bundle can serve the widget without loading, so the group need not
        // wait for it.
        if (TextureCacheMap.count(path + "/" + t->TextureName()) || IconBundleCacheMap.count(path)) continue;
        list(IconAddress(path));
        // The address in the list makes the group wait for the bundle, but InstantiateUIResource
        // passes over icon addresses. LoadIcon is what registers the bundle for GetIcon.
        LoadIcon(path, nullptr);
    }
    // The lists are stored under the key before GetAtlases is called, since with nothing to load
    // it calls ServeGroup at once.
    if (!mCreateSpriteList.empty()) mContentSpriteList[key] = std::move(mCreateSpriteList);
    if (!mCreateTextureList.empty()) mContentTextureList[key] = std::move(mCreateTextureList);
    if (!mCreateLabelList.empty()) mContentLabelList[key] = std::move(mCreateLabelList);
    // A moved-from container has no guaranteed content, so all three are cleared for the next
    // round.
    mCreateSpriteList.clear();
    mCreateTextureList.clear();
    mCreateLabelList.clear();
    engine::Ref<UIResourceManager> self(this);
    GetAtlases(mAtlasList, [self, key] {
        if (UIResourceManager* m = self.get()) m->ServeGroup(key);
    }, true);
}

// Serves one group: sprites, then textures, then labels, so texts become visible together with the
// pictures around them. A list the group does not have is skipped.
void UIResourceManager::ServeGroup(int key) {
    if (auto it = mContentSpriteList.find(key); it != mContentSpriteList.end()) {
        // Moved out and erased before the widgets are touched, so a second call with this key
        // finds nothing and changes to the map cannot disturb the loop.
        auto sprites = std::move(it->second);
        mContentSpriteList.erase(it);
        for (auto& ref : sprites)
            if (UISprite* s = ref.get()) {
                s->InitAtlas();
                s->CreatePanel();
            }
    }
    if (auto it = mContentTextureList.find(key); it != mContentTextureList.end()) {
        auto textures = std::move(it->second);
        mContentTextureList.erase(it);
        for (auto& ref : textures)
            if (UITexture* t = ref.get(); t && !t->mainTexture()) {
                // Only textures that still show nothing ask here; one that got its picture while
                // the group was loading is left alone.
                t->GetTexture();
                t->CreatePanel();
            }
    }
    if (auto it = mContentLabelList.find(key); it != mContentLabelList.end()) {
        auto labels = std::move(it->second);
        mContentLabelList.erase(it);
        for (const QueuedLabel& q : labels) ShowLabel(q);
    }
    UIInput::UpdateAllInput();
}

}  // namespace wc
