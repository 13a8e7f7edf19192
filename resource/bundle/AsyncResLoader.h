#pragma once
// Loads one bundle through a one-bundle batch and hands one asset of it (a
// scene-object template, a texture, an animation clip, a JSON text, a frame
// sequence) to a host callback or a script function. Each script function
// is called at most once and always disposed: after its call, or when the
// load fails and it is never called.
//
// Main thread only; completions run inside the batch manager's delivery.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "resource/bundle/ResCommon.h"
#include "resource/bundle/WWWLoader.h"

namespace engine {
class AnimationClip;
class Animator;
class AssetBundle;
class GameObject;
class Material;
class Texture2D;
}  // namespace engine

namespace wc {

class LuaFunction;

class AsyncResLoader {
public:
    using LuaFn = std::shared_ptr<LuaFunction>;
    using HandleLoadBundleComplete = std::function<void(const std::shared_ptr<engine::AssetBundle>& bundle)>;

    // The shared texture cache of raw textures (the model resource cache
    // installs its own look-up; the default is a map of this class).
    struct Hooks {
        std::function<std::shared_ptr<engine::Texture2D>(const std::string& name)> getCommTexture2D;  // [optional]
        std::function<void(const std::string& name, std::shared_ptr<engine::Texture2D>)> addCommTexture2D;  // [optional]
    };
    static Hooks hooks;
    // Empties the default texture cache.
    static void ClearDefaultTextureCache();

    // The common core: an immediate batch named "AsyncResLoad {address}".
    // loadCallBack gets the bundle once it loaded; on failure it is never
    // called and onFailed (when given) runs instead. With holdWWWLoader the
    // loader keeps one more count that nothing gives back.
    static void LoadBundle(const std::string& MainAssetUrl, HandleLoadBundleComplete loadCallBack, AssetPRI prioty,
                           bool holdWWWLoader, std::function<void()> onFailed = nullptr);

    static void LoadGameObjectFromBundle(const std::string& resName,
                                         std::function<void(engine::GameObject*)> callback);
    static void LoadGameObjectFromBundle(const std::string& resName, LuaFn luaFunction);
    static void LoadGameObjectFromBundle(const std::string& bundleUrl, const std::string& resName, bool holdWWWLoader,
                                         LuaFn luaFunction);
    static void LoadTextureFromBundle(const std::string& resName, LuaFn luaFunction);
    static void LoadTextureFromBundle(const std::string& bundleURL, const std::string& assetName, LuaFn luaFunction);
    static void LoadTextureFromBytes(const std::string& resName, int width, int height, engine::TextureFormat format,
                                     LuaFn luaFunction);
    static void LoadTextureFromBytes(const std::string& resName, int width, int height, engine::TextureFormat format,
                                     const std::string& texName, std::shared_ptr<engine::Material> mat);
    static void LoadAnimationClipFromBundleAction(const std::string& clipName, const std::string& resFile,
                                                  std::function<void(std::shared_ptr<engine::AnimationClip>)> callback);
    static void LoadAnimationClipFromBundle(const std::string& clipName, const std::string& resFile, LuaFn callBack);
    // Every controller of the bundle goes on the animator in turn (the last
    // stays); a bundle without one, or an animator gone by then, is said in
    // one line.
    static void LoadAnimatorFromBundle(engine::Animator* animator, const std::string& resFile);
    static void LoadJsonFromBundle(const std::string& resName, LuaFn luaFunction);
    static void LoadTextureFromPng(const std::string& resName, LuaFn luaFunction);
    static void LoadFrameDelegate(const std::string& abPath, ResCommon::LoadFrameBundleComplete fun,
                                  LuaFn abLoadCallBack);
};

}  // namespace wc
