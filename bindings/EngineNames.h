#pragma once
// Script names of the engine types and of the skeletal animation components.
// The scripts reach them as fields of the modules "MirelEngine" and "Mirel";
// this table is the one place that names them, in registration order. A
// type the engine does not have yet is listed with `present` false and is
// registered once the engine grows it.
#include <array>
#include <string>
#include <string_view>

namespace wc::bind {

struct EngineTypeName {
    int order;               // registration position within its module, from 1
    std::string_view role;   // what the type is
    std::string_view name;   // its script name (the simple class name)
    bool present;            // bound today
};

inline constexpr std::string_view kEngineModule = "MirelEngine";
inline constexpr std::string_view kSkeletonModule = "Mirel";

inline constexpr std::array<EngineTypeName, 41> kEngineTypes{{
    {1, "scene object", "GameObject", true},
    {2, "transform", "Transform", true},
    {3, "behaviour base", "Behaviour", true},
    {4, "script-component base", "ScriptBehaviour", false},
    {5, "component base", "Component", true},
    {6, "2D texture", "Texture2D", true},
    {7, "texture base", "Texture", true},
    {8, "time", "Time", true},
    {9, "system information", "SystemInfo", false},
    {10, "render texture", "RenderTexture", true},
    {11, "application", "Application", false},
    {12, "animation key frame", "Keyframe", true},
    {13, "animation curve", "AnimationCurve", true},
    {14, "render settings", "RenderSettings", false},
    {15, "quality settings", "QualitySettings", false},
    {16, "light", "Light", false},
    {17, "rigid body", "RigidBody", false},
    {18, "legacy animation component", "Animation", true},
    {19, "animation clip", "AnimationClip", true},
    {20, "animator", "Animator", false},
    {21, "input", "Input", false},
    {22, "physics", "Physics", false},
    {23, "mesh filter", "MeshFilter", false},
    {24, "mesh", "Mesh", true},
    {25, "line renderer", "LineRenderer", false},
    {26, "camera", "Camera", true},
    {27, "screen", "Screen", false},
    {28, "audio source", "AudioSource", true},
    {29, "audio clip", "AudioClip", true},
    {30, "shader", "Shader", true},
    {31, "material", "Material", true},
    {32, "material property block", "MaterialPropertyBlock", false},
    {33, "collider", "Collider", false},
    {34, "box collider", "BoxCollider", false},
    {35, "mesh collider", "MeshCollider", false},
    {36, "4x4 matrix", "Matrix4x4", true},
    {37, "renderer base", "Renderer", false},
    {38, "mesh renderer", "MeshRenderer", false},
    {39, "sprite renderer", "SpriteRenderer", false},
    {40, "rectangle", "Rect", true},
    {41, "audio behaviour base", "AudioBehaviour", true},
}};

inline constexpr std::array<EngineTypeName, 2> kSkeletonTypes{{
    {1, "skeleton animation component", "SkeletonAnimation", true},
    {2, "skeleton renderer component", "SkeletonRenderer", true},
}};

// The script name of an engine type by its role; empty when unknown.
constexpr std::string_view EngineName(std::string_view role) {
    for (const auto& t : kEngineTypes)
        if (t.role == role) return t.name;
    for (const auto& t : kSkeletonTypes)
        if (t.role == role) return t.name;
    return {};
}

// "MirelEngine.GameObject": the full name error texts use.
inline std::string EngineFullName(std::string_view role) {
    return std::string(kEngineModule) + "." + std::string(EngineName(role));
}

}  // namespace wc::bind
