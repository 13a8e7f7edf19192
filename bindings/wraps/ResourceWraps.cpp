// The resource layer's classes as the scripts see them: the asset loading
// helpers.
#include <memory>
#include <string>

#include "bindings/wraps/Wraps.h"
#include "engine/anim/Animation.h"
#include "resource/bundle/AsyncResLoader.h"

namespace wc::bind {
namespace {

using A = AsyncResLoader;

// The loaders below are called on the class and need no instance; this one only serves scripts
// that construct the class, and each call makes a new shared object.
std::shared_ptr<A> ArNew() { return std::make_shared<A>(); }
void ArGameObject(const std::string& resName, LuaFunctionPtr fn) { A::LoadGameObjectFromBundle(resName, std::move(fn)); }
// This form shares its script name with ArGameObject. The two differ in argument count, four
// against two, and a new overload must stay as easy to tell apart.
void ArGameObjectNamed(const std::string& bundleUrl, const std::string& resName, bool hold, LuaFunctionPtr fn) {
    A::LoadGameObjectFromBundle(bundleUrl, resName, hold, std::move(fn));
}
void ArTexture(const std::string& resName, LuaFunctionPtr fn) { A::LoadTextureFromBundle(resName, std::move(fn)); }
void ArTextureNamed(const std::string& bundle, const std::string& asset, LuaFunctionPtr fn) {
    A::LoadTextureFromBundle(bundle, asset, std::move(fn));
}
// The format arrives as the enum itself, which is why AsyncResLoaderWrap declares TextureFormat
// for the scripts.
void ArTextureBytes(const std::string& resName, int width, int height, engine::TextureFormat format,
                    LuaFunctionPtr fn) {
    A::LoadTextureFromBytes(resName, width, height, format, std::move(fn));
}
// The clip name comes first and the file second, while ArTextureNamed takes the bundle first. Both
// are strings, so a swapped pair still compiles.
void ArClip(const std::string& clip, const std::string& file, LuaFunctionPtr fn) {
    A::LoadAnimationClipFromBundle(clip, file, std::move(fn));
}
// There is no callback here: the target animator is passed in and nothing is returned to the
// script.
void ArAnimator(engine::Animator* animator, const std::string& file) { A::LoadAnimatorFromBundle(animator, file); }
void ArPng(const std::string& resName, LuaFunctionPtr fn) { A::LoadTextureFromPng(resName, std::move(fn)); }
void ArJson(const std::string& resName, LuaFunctionPtr fn) { A::LoadJsonFromBundle(resName, std::move(fn)); }

}  // namespace

ClassReg AsyncResLoaderWrap() {
    LuaType::Declare<A>("AsyncResLoader");
    using F = engine::TextureFormat;
    // Only these three format names are declared here; offering the scripts another by name means
    // adding it to this list.
    DeclareEnum<F>({{"Alpha8", F::Alpha8}, {"RGB24", F::RGB24}, {"RGBA32", F::RGBA32}});
    return {LuaType::Of<A>(), LuaType::Root(), "AsyncResLoader", false,
            {
                Fn<A, "LoadGameObjectFromBundle", &ArGameObject, &ArGameObjectNamed>(),
                Fn<A, "LoadTextureFromBundle", &ArTexture, &ArTextureNamed>(),
                Fn<A, "LoadTextureFromBytes", &ArTextureBytes>(),
                Fn<A, "LoadAnimatorFromBundle", &ArAnimator>(),
                Fn<A, "LoadAnimationClipFromBundle", &ArClip>(),
                Fn<A, "LoadTextureFromPng", &ArPng>(),
                Fn<A, "LoadJsonFromBundle", &ArJson>(),
                Ctor<A, &ArNew>(),
                ToStringFn(),
                ClassTypeEntry<A>(),
            }};
}

}  // namespace wc::bind
