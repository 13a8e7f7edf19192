#pragma once
// Keyframe animation clip: curves of float properties addressed by the
// relative path of a child object and a property name, plus timed events.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Asset.h"

namespace engine {

enum class WrapMode : std::uint8_t { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct Keyframe {
    // Scripts hold key frames by value.
    static constexpr bool kLuaValueType = true;
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

struct AnimationCurve {
    std::vector<Keyframe> keys;  // ascending time
    // Hermite interpolation between keys; clamped outside them.
    float Evaluate(float time) const;
    // Inserts a key in time order; a key at an existing time is refused
    // (-1). Returns the new key's index.
    int AddKey(Keyframe key);
};

struct AnimationCurveBinding {
    std::string path;      // "" for the animated object itself, "a/b" for a descendant
    std::string property;  // "localPosition.x", "m_Color.a", ...
    AnimationCurve curve;
};

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    std::int32_t intParameter = 0;
};

class AnimationClip : public Asset {
public:
    explicit AnimationClip(std::string name = {}) : Asset(AssetType::AnimationClip, std::move(name)) {}
    float length = 0;
    float frameRate = 30;
    WrapMode wrapMode = WrapMode::Default;
    // Made for the clip-state player (Animation) rather than the state
    // player (Animator); scripts read and set it, the players take any clip.
    bool legacy = true;
    std::vector<AnimationCurveBinding> curves;
    std::vector<AnimationEvent> events;
};

}  // namespace engine
