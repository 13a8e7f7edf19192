#pragma once
// Number helpers shared by the toolkit: rounding halves to even (the
// toolkit's rule everywhere a position or size is made whole) and float to
// int conversions that saturate instead of overflowing (script values may
// be huge, infinite or NaN).
#include <cmath>
#include <cstdint>
#include <limits>

namespace wc::ui {

// Nearest integer value, halves to even; NaN stays NaN.
inline float RoundHalfEven(float v) { return std::nearbyint(v); }
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// v as an int, clamped to the int range; NaN gives 0.
inline int SatInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
// Rounded (halves to even), then saturated.
inline int RoundToInt(double v) { return SatInt(RoundHalfEven(v)); }
// floor(v + 0.5), saturated.
inline int FloorHalfUp(double v) { return SatInt(std::floor(v + 0.5)); }

// v, made even by adding 1 when odd (sizes drawn texel for texel).
inline int MakeEven(int v) { return (v & 1) ? v + 1 : v; }

// v when finite, else `fallback`.
inline float Finite(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }

}  // namespace wc::ui

#include "engine/core/Transform.h"
#include "engine/render/Math.h"

namespace wc::ui {

// The transform's local-to-world matrix.
inline engine::Matrix4x4 LocalToWorld(const engine::Transform* t) {
    if (!t) return {};
    engine::Matrix4x4 m = engine::Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
    return t->parent() ? LocalToWorld(t->parent()) * m : m;
}

// The inverse of one translate-rotate-scale step; a zero scale maps to 0.
inline engine::Matrix4x4 InverseTRS(engine::Vector3 p, engine::Quaternion q, engine::Vector3 s) {
    auto inv = [](float v) { return v == 0 ? 0.0f : 1.0f / v; };
    engine::Matrix4x4 si = engine::Matrix4x4::Scale({inv(s.x), inv(s.y), inv(s.z)});
    engine::Matrix4x4 ri = engine::Matrix4x4::TRS(engine::Vector3::zero(), engine::Quaternion::Inverse(q),
                                                  engine::Vector3::one());
    return si * ri * engine::Matrix4x4::Translate(-p);
}

inline engine::Matrix4x4 WorldToLocal(const engine::Transform* t) {
    if (!t) return {};
    engine::Matrix4x4 m = InverseTRS(t->localPosition(), t->localRotation(), t->localScale());
    return t->parent() ? m * WorldToLocal(t->parent()) : m;
}

inline bool IsFinite(const engine::Matrix4x4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace wc::ui
