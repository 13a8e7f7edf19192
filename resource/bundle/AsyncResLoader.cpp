/*
 * Loads game objects, textures, animations and text and hands them to a C++ callback or a script
 * function. Bundle loads go through LoadBundle, which puts one url into a batch of BatchManager
 * and on completion passes on the bundle or runs the failure handler; the PNG loader reads through
 * ResCommon and the frame loader through BatchManager::LoadOneRes. Script functions travel in a
 * shared OnceScript, so that success, failure and an abandoned request alike dispose of them. Raw
 * textures are looked up by name through hooks before a load and stored there after it.
 */
#include "resource/bundle/AsyncResLoader.h"

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "engine/anim/Animation.h"
#include "engine/assets/AnimationClip.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/FrameInfo.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "resource/bundle/BatchManager.h"
#include "script/LuaFunction.h"

namespace wc {

namespace {

// The map is made on first use, so it does not depend on the order of static initialisation. Its
// shared pointers keep the textures alive until they are replaced or cleared.
std::map<std::string, std::shared_ptr<engine::Texture2D>>& DefaultTextureCache() {
    static std::map<std::string, std::shared_ptr<engine::Texture2D>> cache;
    return cache;
}

// A script function called at most once and disposed in every case: after
// its call, or when the last copy of the request record goes (a failed load).
class OnceScript {
public:
    explicit OnceScript(AsyncResLoader::LuaFn fn) : fn_(std::move(fn)) {}
    ~OnceScript() { Drop(); }
    OnceScript(const OnceScript&) = delete;
    OnceScript& operator=(const OnceScript&) = delete;
    bool held() const { return fn_ && fn_->IsAlive(); }
    template <class... A> void Call(const A&... args) {
        if (!held()) return;
        // The function is moved out before it runs, so a nested Call or Drop from inside the
        // script finds the object empty and does nothing. A function that is no longer alive is
        // not called and stays for Drop to dispose.
        AsyncResLoader::LuaFn fn = std::move(fn_);
        fn_.reset();
        if constexpr (sizeof...(A) == 0)
            fn->Call();
        else
            fn->Call(args...);
        fn->Dispose();
    }
    void Drop() {
        if (fn_) {
            AsyncResLoader::LuaFn fn = std::move(fn_);
            fn_.reset();
            fn->Dispose();
        }
    }

private:
    AsyncResLoader::LuaFn fn_;
};

using Once = std::shared_ptr<OnceScript>;
// std::function needs copyable captures, and the success and failure closures both refer to the
// function, hence the shared pointer. The last copy to go runs the destructor, which disposes of
// an uncalled function.
Once MakeOnce(AsyncResLoader::LuaFn fn) { return std::make_shared<OnceScript>(std::move(fn)); }

// The pointer is borrowed from the asset and must not outlive it. Null covers a missing asset, one
// of another type and one that engine::IsNull rejects.
engine::GameObject* AsTemplate(const std::shared_ptr<engine::Object>& asset) {
    auto* go = dynamic_cast<engine::GameObject*>(asset.get());
    return go != nullptr && !engine::IsNull(go) ? go : nullptr;
}

std::shared_ptr<engine::Texture2D> AsTexture(const std::shared_ptr<engine::Object>& asset) {
    return std::dynamic_pointer_cast<engine::Texture2D>(asset);
}

void HandTexture(const std::shared_ptr<engine::Texture2D>& texture, const std::string& texName,
                 const std::shared_ptr<engine::Material>& mat) {
    if (!texName.empty() && mat) mat->SetTexture(texName, texture);
}

}  // namespace

// The default hooks work on DefaultTextureCache: the first gives null on a miss, the second
// replaces an entry of the same name.
AsyncResLoader::Hooks AsyncResLoader::hooks{
    [](const std::string& name) -> std::shared_ptr<engine::Texture2D> {
        auto& c = DefaultTextureCache();
        auto it = c.find(name);
        return it == c.end() ? nullptr : it->second;
    },
    [](const std::string& name, std::shared_ptr<engine::Texture2D> texture) {
        DefaultTextureCache()[name] = std::move(texture);
    },
};

void AsyncResLoader::ClearDefaultTextureCache() { DefaultTextureCache().clear(); }

// onFailed runs when the batch is not valid, loadCallBack when it is. The bundle can still be null
// in a valid batch, so callbacks have to test for it.
void AsyncResLoader::LoadBundle(const std::string& MainAssetUrl, HandleLoadBundleComplete loadCallBack,
                                AssetPRI prioty, bool holdWWWLoader, std::function<void()> onFailed) {
    BatchManager& mgr = BatchManager::instance();
    auto complete = [loadCallBack, holdWWWLoader, onFailed](WWWLoaderBatch* batch) {
        if (!WWWLoaderBatch::CheckBatchValid(batch)) {
            if (onFailed) onFailed();
            return;
        }
        // One count of the batch is given back before the callback runs. With holdWWWLoader the
        // loader's own count rises, say from 1 to 2, and nothing here lowers it again, so whoever
        // asks for the hold must arrange the release.
        batch->SetBatchRefCount(batch->BatchRefCount() - 1);
        WWWLoader* loader = batch->dependentLoaderQueue().front();
        if (holdWWWLoader) loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() + 1);
        if (loadCallBack) loadCallBack(loader->assetBundle());
    };
    WWWLoaderBatch* batch = mgr.CreateBatchLoader(std::move(complete), nullptr, true);
    if (batch == nullptr) return;
    batch->batchParams().clear();
    batch->SetBatchName("AsyncResLoad " + MainAssetUrl);
    batch->batchParams().emplace_back(loadCallBack);
    mgr.AddDependentLoaderToBatch(batch, MainAssetUrl, nullptr, nullptr, prioty, false);
    // Comes last, when the batch has its name, its parameters and its loader.
    batch->CmpInsertElementToBatch();
}

// The callback gets null for an empty name, for a null bundle and for a main asset that is not a
// usable game object. For an empty name it runs before this function returns.
void AsyncResLoader::LoadGameObjectFromBundle(const std::string& resName,
                                              std::function<void(engine::GameObject*)> callback) {
    if (resName.empty()) {
        if (callback) callback(nullptr);
        return;
    }
    const std::string url = Util::GetAssetPath(resName);
    LoadBundle(
        url,
        [callback, url](const std::shared_ptr<engine::AssetBundle>& bundle) {
            if (!bundle) {
                ZLog::LogWarning("AsyncResLoader: LoadGameObjectFromBundle Failed. filePath = {0}", url);
                if (callback) callback(nullptr);
                return;
            }
            if (callback) callback(AsTemplate(bundle->mainAsset()));
        },
        AssetPRI::DownloadPRI_High, false);
}

namespace {

// Loads url for a script function: hand(bundle, once) calls it with the
// asset; a null bundle (a preloaded web entry) logs `failed` instead. The
// function is disposed in every case, a failed load included.
template <class Hand>
void LoadForScript(const std::string& url, AssetPRI prio, bool hold, Once once, std::string failed, Hand hand) {
    // Both closures hold once, so whichever runs can settle the function; if neither does,
    // releasing them disposes of it.
    AsyncResLoader::LoadBundle(
        url,
        [once, failed = std::move(failed), hand](const std::shared_ptr<engine::AssetBundle>& bundle) {
            if (!bundle) {
                // The text is already formatted. It is passed as an argument and not as the
                // format, so braces in a path are not read as placeholders.
                ZLog::LogWarning("{0}", failed);
                once->Drop();
                return;
            }
            hand(bundle, *once);
        },
        prio, hold, [once] { once->Drop(); });
}

}  // namespace

void AsyncResLoader::LoadGameObjectFromBundle(const std::string& resName, LuaFn luaFunction) {
    // Wrapped before the test for an empty name, so that the early return disposes of the function
    // too.
    Once once = MakeOnce(std::move(luaFunction));
    if (resName.empty()) return;
    const std::string url = Util::GetAssetPath(resName);
    LoadForScript(url, AssetPRI::DownloadPRI_High, false, once,
                  FormatText("AsyncResLoader: LoadGameObjectFromBundle Failed. filePath = {0}", url),
                  [](const auto& bundle, OnceScript& fn) { fn.Call(AsTemplate(bundle->mainAsset())); });
}

void AsyncResLoader::LoadGameObjectFromBundle(const std::string& bundleUrl, const std::string& resName,
                                              bool holdWWWLoader, LuaFn luaFunction) {
    // This form takes the asset resName out of the bundle and not its main asset. If that gives no
    // game object, the script is still called, with a null pointer.
    Once once = MakeOnce(std::move(luaFunction));
    if (bundleUrl.empty()) return;
    const std::string url = Util::GetAssetPath(bundleUrl);
    LoadForScript(url, AssetPRI::DownloadPRI_High, holdWWWLoader, once,
                  FormatText("AsyncResLoader: LoadGameObjectFromBundle Failed. filePath = {0}", url),
                  [resName](const auto& bundle, OnceScript& fn) {
                      fn.Call(AsTemplate(bundle->LoadAsset(resName, engine::AssetType::GameObject)));
                  });
}

void AsyncResLoader::LoadTextureFromBundle(const std::string& resName, LuaFn luaFunction) {
    Once once = MakeOnce(std::move(luaFunction));
    const std::string url = Util::GetAssetPath(resName);
    LoadForScript(url, AssetPRI::DownloadPRI_High, false, once,
                  FormatText("ASyncResLoader: LoadTextureFromBundle Failed. filePath = {0}", url),
                  [](const auto& bundle, OnceScript& fn) { fn.Call(AsTexture(bundle->mainAsset())); });
}

void AsyncResLoader::LoadTextureFromBundle(const std::string& bundleURL, const std::string& assetName,
                                           LuaFn luaFunction) {
    // Without a function nothing is loaded. The overload above has no such test: given a null
    // function it still loads the bundle, and the call at the end does nothing.
    if (!luaFunction) return;
    Once once = MakeOnce(std::move(luaFunction));
    LoadForScript(Util::GetAssetPath(bundleURL), AssetPRI::DownloadPRI_High, false, once,
                  FormatText("ASyncResLoader: LoadTextureFromBundle Failed. filePath = {0} {1}", bundleURL, assetName),
                  [assetName](const auto& bundle, OnceScript& fn) {
                      fn.Call(AsTexture(bundle->LoadAsset(assetName, engine::AssetType::Texture2D)));
                  });
}

namespace {

// The raw texture of a bundle whose main asset holds the texels; null with
// the warning when it cannot be made.
std::shared_ptr<engine::Texture2D> MakeRawTexture(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                  const std::string& resName, int width, int height,
                                                  engine::TextureFormat format) {
    if (!bundle) {
        ZLog::LogWarning("ASyncResLoader: LoadTextureFromBytes Failed 2. filePath = {0}", resName);
        return nullptr;
    }
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(bundle->mainAsset());
    if (!text) {
        ZLog::LogWarning("ASyncResLoader: LoadTextureFromBytes Failed 1. filePath = {0}", resName);
        return nullptr;
    }
    if (width <= 0 || height <= 0) {
        ZLog::LogWarning("ASyncResLoader: LoadTextureFromBytes Failed 1. filePath = {0}", resName);
        return nullptr;
    }
    auto texture = std::make_shared<engine::Texture2D>(width, height, format, false);
    texture->set_name(resName);
    if (!texture->LoadRawTextureData(text->bytes())) {
        // Texel bytes that do not fit the size: no half-filled texture.
        ZLog::LogWarning("ASyncResLoader: LoadTextureFromBytes Failed 1. filePath = {0}", resName);
        return nullptr;
    }
    texture->Apply(false, true);
    // The text asset is destroyed once LoadRawTextureData has read its bytes, so this must stay
    // below that call.
    engine::Object::DestroyImmediate(text.get());
    // Stored after success alone, so a failed load leaves no entry and the next request tries
    // again. The key is resName without size or format: a name loaded at 64 by 64 comes back at
    // that size whatever a later call asks for.
    AsyncResLoader::hooks.addCommTexture2D(resName, texture);
    return texture;
}

}  // namespace

void AsyncResLoader::LoadTextureFromBytes(const std::string& resName, int width, int height,
                                          engine::TextureFormat format, LuaFn luaFunction) {
    Once once = MakeOnce(std::move(luaFunction));
    // On a hit the script runs inside this call, before it returns; on a miss it runs when the
    // load completes. Callers must cope with both orders.
    if (auto cached = hooks.getCommTexture2D(resName)) {
        once->Call(cached);
        return;
    }
    LoadBundle(
        Util::GetAssetPath(resName),
        [once, resName, width, height, format](const std::shared_ptr<engine::AssetBundle>& bundle) {
            auto texture = MakeRawTexture(bundle, resName, width, height, format);
            if (!texture) {
                once->Drop();
                return;
            }
            once->Call(texture);
        },
        AssetPRI::DownloadPRI_High, false, [once] { once->Drop(); });
}

// The closure shares ownership of mat, so the material lasts until the load completes. Without a
// material or a texName the texture is still made and cached, so the call then works as a preload.
void AsyncResLoader::LoadTextureFromBytes(const std::string& resName, int width, int height,
                                          engine::TextureFormat format, const std::string& texName,
                                          std::shared_ptr<engine::Material> mat) {
    if (auto cached = hooks.getCommTexture2D(resName)) {
        HandTexture(cached, texName, mat);
        return;
    }
    LoadBundle(
        Util::GetAssetPath(resName),
        [resName, width, height, format, texName, mat](const std::shared_ptr<engine::AssetBundle>& bundle) {
            if (auto texture = MakeRawTexture(bundle, resName, width, height, format))
                HandTexture(texture, texName, mat);
        },
        AssetPRI::DownloadPRI_High, false);
}

void AsyncResLoader::LoadAnimationClipFromBundleAction(
    const std::string& clipName, const std::string& resFile,
    std::function<void(std::shared_ptr<engine::AnimationClip>)> callback) {
    LoadBundle(
        Util::GetAssetPath(resFile),
        [callback, clipName, resFile](const std::shared_ptr<engine::AssetBundle>& bundle) {
            if (!bundle) {
                ZLog::LogWarning("ASyncResLoader action: LoadAnimationClipFromBundle Failed. clipName = {0} filePath = {1}",
                                 clipName, resFile);
                return;
            }
            // An asset that is not an animation clip reaches the callback as null.
            if (callback)
                callback(std::dynamic_pointer_cast<engine::AnimationClip>(
                    bundle->LoadAsset(clipName, engine::AssetType::AnimationClip)));
        },
        AssetPRI::DownloadPRI_Necessary, false);
}

void AsyncResLoader::LoadAnimationClipFromBundle(const std::string& clipName, const std::string& resFile,
                                                 LuaFn callBack) {
    // There are three endings: an invalid batch disposes of the function without a call, a null
    // bundle calls it with null, and a loaded bundle calls it with the clip, or with null if
    // clipName does not give one.
    Once once = MakeOnce(std::move(callBack));
    LoadBundle(
        Util::GetAssetPath(resFile),
        [once, clipName, resFile](const std::shared_ptr<engine::AssetBundle>& bundle) {
            if (!bundle) {
                // Unlike the other forms this one hands the function nil.
                ZLog::LogWarning("ASyncResLoader: LoadAnimationClipFromBundle Failed. clipName = {0} filePath = {1}",
                                 clipName, resFile);
                once->Call(nullptr);
                return;
            }
            bundle->LoadAllAssets();
            once->Call(std::dynamic_pointer_cast<engine::AnimationClip>(
                bundle->LoadAsset(clipName, engine::AssetType::AnimationClip)));
        },
        AssetPRI::DownloadPRI_High, false, [once] { once->Drop(); });
}

void AsyncResLoader::LoadAnimatorFromBundle(engine::Animator* animator, const std::string& resFile) {
    const std::string url = Util::GetAssetPath(resFile);
    // The animator may be destroyed while the bundle loads. The closure therefore keeps a Ref and
    // asks it again on completion, and does not hold the raw pointer.
    engine::Ref<engine::Animator> target(animator);
    LoadBundle(
        url,
        [target, url](const std::shared_ptr<engine::AssetBundle>& bundle) {
            if (!bundle) {
                ZLog::LogWarning("ASyncResLoader: LoadAnimatorFromBundle Failed. filePath = {0}", url);
                return;
            }
            engine::Animator* a = target.get();
            if (!a) {
                ZLog::LogWarning("ASyncResLoader: LoadAnimatorFromBundle: the animator is gone. filePath = {0}", url);
                return;
            }
            bool found = false;
            // The loop does not stop at the first controller: with two in the bundle both are set
            // in turn and the last one stays. With none, the animator keeps the controller it had.
            for (const auto& asset : bundle->LoadAllAssets())
                if (auto c = std::dynamic_pointer_cast<engine::RuntimeAnimatorController>(asset)) {
                    a->set_runtimeAnimatorController(std::move(c));
                    found = true;
                }
            if (!found) ZLog::LogWarning("ASyncResLoader: LoadAnimatorFromBundle: no controller in {0}", url);
        },
        AssetPRI::DownloadPRI_High, false);
}

void AsyncResLoader::LoadJsonFromBundle(const std::string& resName, LuaFn luaFunction) {
    if (!luaFunction) return;
    Once once = MakeOnce(std::move(luaFunction));
    const std::string url = Util::GetAssetPath(resName);
    LoadForScript(url, AssetPRI::DownloadPRI_High, false, once,
                  FormatText("ASyncResLoader: LoadJsonFromBundle Failed. filePath = {0}", url),
                  [](const auto& bundle, OnceScript& fn) {
                      // A main asset that is not text still calls the script, with null. A failed
                      // load or a null bundle disposes of the function without a call.
                      if (auto text = std::dynamic_pointer_cast<engine::TextAsset>(bundle->mainAsset()))
                          fn.Call(std::string(text->text()));
                      else
                          fn.Call(nullptr);
                  });
}

void AsyncResLoader::LoadTextureFromPng(const std::string& resName, LuaFn luaFunction) {
    Once once = MakeOnce(std::move(luaFunction));
    // The file is read directly: resName is passed as given, not turned into an asset path. The
    // texture does not go into the cache, so a repeated request decodes the file again.
    ResCommon::instance().readFileNotCrt(
        resName, [once, resName](std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string&, bool) {
            std::shared_ptr<engine::Texture2D> texture;
            if (bytes && !bytes->empty()) {
                // The size is not known in advance, so the texture starts at 1 by 1 and LoadImage
                // gets the encoded bytes. A failed decode resets the pointer and so joins the
                // missing and the empty file in the failure branch below.
                texture = std::make_shared<engine::Texture2D>(1, 1);
                if (!texture->LoadImage(*bytes)) texture.reset();
            }
            if (!texture) {
                ZLog::LogWarning("ASyncResLoader: LoadTextureFromPng Failed. filePath = {0}", resName);
                once->Drop();
                return;
            }
            texture->set_name(resName);
            texture->Apply(false, true);
            once->Call(texture);
        });
}

void AsyncResLoader::LoadFrameDelegate(const std::string& abPath, ResCommon::LoadFrameBundleComplete fun,
                                       LuaFn abLoadCallBack) {
    Once once = MakeOnce(std::move(abLoadCallBack));
    // fun runs for each loader up to the first null one, but the script function for the first
    // loader alone, since OnceScript is empty after its call. With two loaders fun runs twice and
    // the script once, with the batch name.
    auto complete = [fun, once](WWWLoaderBatch* batch) {
        if (!WWWLoaderBatch::CheckBatchValid(batch)) {
            once->Drop();
            return;
        }
        for (WWWLoader* loader : batch->dependentLoaderQueue()) {
            if (loader == nullptr) break;
            auto bundle = loader->assetBundle();
            std::vector<std::shared_ptr<engine::Texture2D>> textures;
            std::vector<std::shared_ptr<engine::FrameInfo>> frames;
            // Without a bundle both lists stay empty and fun is still called, with the url of that
            // loader.
            if (bundle) {
                textures = bundle->LoadAllAssets<engine::Texture2D>();
                frames = bundle->LoadAllAssets<engine::FrameInfo>();
            }
            if (fun) fun(textures, frames, loader->url());
            once->Call(batch->GetBatchName());
        }
        // The count is given back after the loop, so the batch keeps it while fun and the script
        // run.
        batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    };
    BatchManager::LoadOneRes(abPath, std::move(complete), fun, once, nullptr, AssetPRI::DownloadPRI_Common);
}

}  // namespace wc
