// The sound manager with its nested ClipData, and the engine's audio types.
// Volumes, pitches and intervals that are not numbers take the manager's
// defaults (a volume outside 0..1 means the configured one).
#include <memory>

#include "bindings/EngineNames.h"
#include "bindings/wraps/Wraps.h"
#include "engine/audio/AudioSource.h"
#include "sound/soundManager.h"

namespace wc::bind {
namespace {

using S = soundManager;

// Accepts both number forms a script value can have, integer and floating point. Anything else,
// such as nil or a string, gives the fallback. A zero is a number and stays zero: NumberOr(0, -1)
// is 0, so a script can ask for silence without getting the default volume.
float NumberOr(const LuaValue& v, float fallback) {
    return v.Is<double>() || v.Is<std::int64_t>() ? static_cast<float>(v.Number()) : fallback;
}

// The manager is a single object that belongs to itself. Unowned marks the pointer so that the
// script side does not take charge of its lifetime.
auto SmGetInstance() { return Unowned{&S::GetInstance()}; }
// The form without a speed: it passes 1, the same value SmPlaySoundAt falls back to. A nil volume
// becomes -1, which lies outside 0..1 and so selects the configured volume.
void SmPlaySound(S& s, const std::string& name, bool loop, LuaValue volume, int index) {
    s.PlaySound(name, loop, NumberOr(volume, -1), index, 1);
}
void SmPlaySoundAt(S& s, const std::string& name, bool loop, LuaValue volume, int index, LuaValue speed) {
    s.PlaySound(name, loop, NumberOr(volume, -1), index, NumberOr(speed, 1));
}
void SmPlayBGMusic(S& s, const std::string& name, bool loop, LuaValue volume) {
    s.PlayBGMusic(name, loop, NumberOr(volume, -1));
}
// The form without an interval passes 0, matching the fallback of SmPlay3DSoundEvery. Note the
// order of the distances: the maximum comes before the minimum.
void SmPlay3DSound(S& s, const std::string& name, engine::Vector3 pos, float maxDistance, float minDistance) {
    s.Play3DSound(name, pos, maxDistance, minDistance, 0);
}
void SmPlay3DSoundEvery(S& s, const std::string& name, engine::Vector3 pos, float maxDistance, float minDistance,
                        LuaValue interval) {
    s.Play3DSound(name, pos, maxDistance, minDistance, NumberOr(interval, 0));
}
// The fallback is 1 here, not -1 as in the play calls: this sets the configured volume itself, so
// there is no other value to refer to.
void SmSetBGMusicVolume(S& s, LuaValue v) { s.SetBGMusicVolume(NumberOr(v, 1)); }
void SmSetSoundVolume(S& s, LuaValue v) { s.SetSoundVolume(NumberOr(v, 1)); }

// The clip is moved into the record, which then shares ownership of it. The script supplies the
// starting reference count and last time.
std::shared_ptr<S::ClipData> NewClipData(std::shared_ptr<engine::AudioClip> clip, int refCount, float lastTime) {
    return std::make_shared<S::ClipData>(std::move(clip), refCount, lastTime);
}

}  // namespace

ClassReg soundManagerWrap() {
    LuaType::Declare<S>("soundManager");
    // PlaySound and Play3DSound each bind two functions under one name, the longer taking one
    // argument more. There is no Ctor entry, so scripts reach the manager through GetInstance.
    return {LuaType::Of<S>(), LuaType::Root(), "soundManager", false,
            {
                Fn<S, "GetInstance", &SmGetInstance>(),
                Fn<S, "SetBGMusicVolume", &SmSetBGMusicVolume>(),
                Fn<S, "SetSoundVolume", &SmSetSoundVolume>(),
                Fn<S, "SwitchSound", &S::SwitchSound>(),
                Fn<S, "SwitchMusic", &S::SwitchMusic>(),
                Fn<S, "PlaySound", &SmPlaySound, &SmPlaySoundAt>(),
                Fn<S, "StopSound", &S::StopSound>(),
                Fn<S, "PlayBGMusic", &SmPlayBGMusic>(),
                Fn<S, "PauseBGMusic", &S::PauseBGMusic>(),
                Fn<S, "StopBGMusic", &S::StopBGMusic>(),
                Fn<S, "ResumeBGMusic", &S::ResumeBGMusic>(),
                Fn<S, "IsSoundPlaying", &S::IsSoundPlaying>(),
                Fn<S, "Play3DSound", &SmPlay3DSound, &SmPlay3DSoundEvery>(),
                Fn<S, "CleanAll3DSound", &S::CleanAll3DSound>(),
                ToStringFn(),
                ClassTypeEntry<S>(),
            }};
}

ClassReg ClipDataWrap() {
    using C = S::ClipData;
    // Declared under its full nested name, but registered below as plain "ClipData".
    LuaType::Declare<C>("soundManager.ClipData");
    return {LuaType::Of<C>(), LuaType::Root(), "ClipData", false,
            {
                Ctor<C, &NewClipData>(),
                ToStringFn(),
                ClassTypeEntry<C>(),
            }};
}

ClassReg AudioSourceWrap() {
    using A = engine::AudioSource;
    // This and the two wraps after it do not declare their type here, unlike the two above. They
    // expose identity and a string form and no playback, which scripts control through the
    // manager.
    return {LuaType::Of<A>(), LuaType::Of<engine::AudioBehaviour>(), EngineName("audio source").data(), false,
            {
                EqEntry<A>(),
                ToStringFn(),
                ClassTypeEntry<A>(),
            }};
}

ClassReg AudioClipWrap() {
    using A = engine::AudioClip;
    return {LuaType::Of<A>(), LuaType::Of<engine::Object>(), EngineName("audio clip").data(), false,
            {
                EqEntry<A>(),
                ToStringFn(),
                ClassTypeEntry<A>(),
            }};
}

ClassReg AudioBehaviourWrap() {
    using A = engine::AudioBehaviour;
    return {LuaType::Of<A>(), LuaType::Of<engine::Behaviour>(), EngineName("audio behaviour base").data(), false,
            {
                EqEntry<A>(),
                ToStringFn(),
                ClassTypeEntry<A>(),
            }};
}

}  // namespace wc::bind
