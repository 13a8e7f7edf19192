// The legacy animation component (the clip-state player) and animation
// clips.
#include <stdexcept>
#include <string>

#include "bindings/EngineNames.h"
#include "bindings/wraps/Wraps.h"
#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"

namespace wc::bind {
namespace {

using engine::Animation;
using engine::AnimationClip;

// How Play treats the other states. The player has one layer, so both
// modes stop every other state.
enum class PlayMode : std::int32_t { StopSameLayer = 0, StopAll = 4 };

// A state as the scripts hold it: its component and its name, looked up at
// each use. The component keeps its states in a list that grows with each
// clip added, so a pointer to one would not outlive the next AddClip.
struct AnimationStateRef {
    engine::Ref<Animation> owner;
    std::string name;
    // Null both when the component is gone and when it has no state of this name. The pointer is
    // good for immediate use only and must not be stored.
    engine::AnimationState* Get() const {
        Animation* a = owner.get();
        return a ? (*a)[name] : nullptr;
    }
    // Turns either null case of Get into an error that names the state. Accessors that touch the
    // state go through here, so a script holding an outdated handle gets an error instead of a
    // null access.
    engine::AnimationState& Need() const {
        engine::AnimationState* s = Get();
        if (!s) throw std::runtime_error("no animation state '" + name + "'");
        return *s;
    }
};

// Declares the host types of these classes once, however often it is called. Each builder below
// calls it because any of them may come first: Bind gets here through AnimationHeldTypes, while
// Tables does so through AnimationWrap.
void DeclareAnimationTypes() {
    static const bool once = [] {
        LuaType::Declare<Animation, engine::Behaviour>(EngineFullName("legacy animation component").c_str());
        LuaType::Declare<AnimationClip, engine::Object>(EngineFullName("animation clip").c_str());
        LuaType::Declare<AnimationStateRef>((std::string(kEngineModule) + ".AnimationState").c_str());
        using W = engine::WrapMode;
        DeclareEnum<W>({{"Default", W::Default}, {"Once", W::Once}, {"Loop", W::Loop}, {"PingPong", W::PingPong},
                        {"ClampForever", W::ClampForever}});
        DeclareEnum<PlayMode>({{"StopSameLayer", PlayMode::StopSameLayer}, {"StopAll", PlayMode::StopAll}});
        // PlayMode is defined in this file and not by the engine, so the name it shows is set by
        // hand.
        LuaType::Of<PlayMode>()->SetName("PlayMode");
        return true;
    }();
    (void)once;
}

// A component needs a game object to sit on, so constructing one from a script also creates an
// object named "Animation".
Animation* AnNew() { return engine::GameObject::Create("Animation")->AddComponent<Animation>(); }
void AnStop(Animation& a) { a.Stop(); }
bool AnPlay(Animation& a) { return a.Play(); }
// The mode is accepted but not used: Play(0) and Play(4) both do what Play() does.
bool AnPlayMode(Animation& a, PlayMode) { return a.Play(); }
bool AnPlayName(Animation& a, std::string name) { return a.Play(name); }
bool AnPlayNameMode(Animation& a, std::string name, PlayMode) { return a.Play(name); }
// The clip is tested before it is moved on, so a missing clip raises an error and leaves the
// component unchanged.
void AnAddClip(Animation& a, std::shared_ptr<AnimationClip> clip, std::string name) {
    if (!clip) throw std::invalid_argument("AddClip: no clip");
    a.AddClip(std::move(clip), name);
}
// An unknown name gives a null clip, not an error, so callers can probe for a clip.
std::shared_ptr<AnimationClip> AnGetClip(Animation& a, std::string name) {
    engine::AnimationState* s = a[name];
    return s ? s->clip : nullptr;
}
// The state of a clip by name; nil when there is none.
std::shared_ptr<AnimationStateRef> AnState(Animation& a, std::string name) {
    // Tested here so that a missing name reads as nil at once, rather than as a handle whose use
    // fails later. The pointer found is dropped and only the name is kept; should the state
    // disappear afterwards, Need reports it.
    if (!a[name]) return nullptr;
    return std::make_shared<AnimationStateRef>(AnimationStateRef{engine::Ref<Animation>(&a), std::move(name)});
}
// Assigning through the index always fails. For the name "walk" the message reads: animation state
// 'walk' is made by AddClip, not assigned.
void AnSetState(Animation&, std::string name, std::shared_ptr<AnimationStateRef>) {
    throw std::invalid_argument("animation state '" + name + "' is made by AddClip, not assigned");
}
engine::WrapMode AnWrapMode(Animation& a) { return a.wrapMode; }
void AnSetWrapMode(Animation& a, engine::WrapMode m) { a.wrapMode = m; }

float AsSpeed(AnimationStateRef& s) { return s.Need().speed; }
void AsSetSpeed(AnimationStateRef& s, float v) { s.Need().speed = v; }
float AsTime(AnimationStateRef& s) { return s.Need().time; }
void AsSetTime(AnimationStateRef& s, float v) { s.Need().time = v; }
float AsNormalizedTime(AnimationStateRef& s) { return s.Need().normalizedTime(); }
float AsLength(AnimationStateRef& s) { return s.Need().length(); }
// Answers from the handle itself without looking up the state, so the name can still be read when
// the state is gone.
std::string AsName(AnimationStateRef& s) { return s.name; }
bool AsEnabled(AnimationStateRef& s) { return s.Need().enabled; }
void AsSetEnabled(AnimationStateRef& s, bool v) { s.Need().enabled = v; }
engine::WrapMode AsWrapMode(AnimationStateRef& s) { return s.Need().wrapMode; }
void AsSetWrapMode(AnimationStateRef& s, engine::WrapMode m) { s.Need().wrapMode = m; }

// Unlike an Animation, a clip needs no game object. It is held by shared ownership, so it lives on
// as long as the script or a component it was added to keeps it.
std::shared_ptr<AnimationClip> AcNew() { return std::make_shared<AnimationClip>(); }
bool AcLegacy(AnimationClip& c) { return c.legacy; }
void AcSetLegacy(AnimationClip& c, bool v) { c.legacy = v; }

}  // namespace

// Describes the state handle, a class without a constructor entry: scripts obtain one by indexing
// an Animation. Normalized time and length have no setter, as the state computes them.
std::vector<ClassReg> AnimationHeldTypes() {
    DeclareAnimationTypes();
    using S = AnimationStateRef;
    return {ClassReg{LuaType::Of<S>(), LuaType::Root(), "AnimationState", false,
                     {
                         ToStringFn(),
                         Var<S, "speed", &AsSpeed, &AsSetSpeed>(),
                         Var<S, "time", &AsTime, &AsSetTime>(),
                         Var<S, "normalizedTime", &AsNormalizedTime>(),
                         Var<S, "length", &AsLength>(),
                         Var<S, "name", &AsName>(),
                         Var<S, "enabled", &AsEnabled, &AsSetEnabled>(),
                         AsEnum<engine::WrapMode>(Var<S, "wrapMode", &AsWrapMode, &AsSetWrapMode>()),
                     }}};
}

// The index entry pairs AnState with AnSetState, so reading a state by name works while assigning
// one raises an error. Each Play form has its own function, since the binding takes one function
// per signature.
ClassReg AnimationWrap() {
    DeclareAnimationTypes();
    using A = Animation;
    return {LuaType::Of<A>(), LuaType::Of<engine::Behaviour>(), EngineName("legacy animation component").data(), false,
            {
                Fn<A, "Stop", &AnStop>(),
                // With one argument a number is a play mode, not a name.
                Fn<A, "Play", &AnPlay, &AnPlayMode, &AnPlayName, &AnPlayNameMode>(),
                Fn<A, "AddClip", &AnAddClip>(),
                Fn<A, "GetClip", &AnGetClip>(),
                Ctor<A, &AnNew>(),
                EqEntry<A>(),
                Indexer<A, &AnState, &AnSetState>(),
                ToStringFn(),
                AsEnum<engine::WrapMode>(Var<A, "wrapMode", &AnWrapMode, &AnSetWrapMode>()),
                ClassTypeEntry<A>(),
            }};
}

// Declares the types itself rather than relying on AnimationWrap having run before it.
ClassReg AnimationClipWrap() {
    DeclareAnimationTypes();
    using C = AnimationClip;
    return {LuaType::Of<C>(), LuaType::Of<engine::Object>(), EngineName("animation clip").data(), false,
            {
                Ctor<C, &AcNew>(),
                EqEntry<C>(),
                ToStringFn(),
                Var<C, "legacy", &AcLegacy, &AcSetLegacy>(),
                ClassTypeEntry<C>(),
            }};
}

}  // namespace wc::bind
