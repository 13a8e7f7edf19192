/*
 * Plain structs that cross between host and scripts by value. The kLuaValueType marker is what
 * LuaType's traits read to class a struct as a value type, which keeps it out of the object
 * table's identity map. The defaulted comparisons are exact, member by member, with no tolerance
 * for rounding.
 */
#pragma once
// The value types the bridge carries as script-side value tables. They are
// plain data; the engine's maths live in the engine, these only cross the
// stack.
namespace wc {

struct LuaVector2 {
    static constexpr bool kLuaValueType = true;
    float x = 0, y = 0;
    bool operator==(const LuaVector2&) const = default;
};
struct LuaVector3 {
    static constexpr bool kLuaValueType = true;
    float x = 0, y = 0, z = 0;
    bool operator==(const LuaVector3&) const = default;
};
struct LuaVector4 {
    static constexpr bool kLuaValueType = true;
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const LuaVector4&) const = default;
};
// The defaults form the identity rotation, hence w = 1.
struct LuaQuaternion {
    static constexpr bool kLuaValueType = true;
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const LuaQuaternion&) const = default;
};
// Defaults to fully transparent black, as alpha starts at 0 too.
struct LuaColor {
    static constexpr bool kLuaValueType = true;
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const LuaColor&) const = default;
};
struct LuaLayerMask {
    static constexpr bool kLuaValueType = true;
    int value = 0;
    bool operator==(const LuaLayerMask&) const = default;
};
struct LuaRay {
    static constexpr bool kLuaValueType = true;
    LuaVector3 origin, direction;
    bool operator==(const LuaRay&) const = default;
};
struct LuaBounds {
    static constexpr bool kLuaValueType = true;
    LuaVector3 center, size;
    bool operator==(const LuaBounds&) const = default;
};

// Unlike the structs above, it has no comparison and is not an alternative of LuaValue.
struct LuaTouch {
    static constexpr bool kLuaValueType = true;
    int fingerId = 0;
    LuaVector2 position, rawPosition, deltaPosition;
    float deltaTime = 0;
    int tapCount = 0;
    int phase = 0;
};

}  // namespace wc
