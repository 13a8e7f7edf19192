/*
 * Supplies the small float helpers and the two-, three- and four-component vectors that the colour
 * and quaternion types build on. Vectors are plain values: operators return new ones, and only the
 * compound assignments change their left side. The Lerp functions clamp their factor to [0, 1],
 * and normalising a vector that is too short yields zero, a result callers can test for exactly.
 */
#pragma once
// Plain vector value types of the scene graph and their float helpers.
#include <algorithm>
#include <cmath>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The length at or below which normalized() treats a vector as having no direction;
    // Quaternion::Normalize uses it as well.
    static constexpr float Epsilon = 1e-6f;

    // The upper bound is applied last, so it wins if lo is greater than hi.
    static float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    // Extrapolates outside [0, 1]: from 10 to 20 with t = 1.5 gives 25, where Lerp stops at 20.
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // The tolerance is absolute, not relative. Near 1000 neighbouring floats are about 0.00006
    // apart, so the default accepts only equal values there.
    static bool Approximately(float a, float b, float tolerance = 1e-5f) { return std::fabs(a - b) <= tolerance; }
    // Wraps an angle in degrees into [0, 360).
    static float Repeat360(float degrees) {
        // fmod keeps the sign of its input, so -30 stays -30 and needs the added turn to become
        // 330.
        float r = std::fmod(degrees, 360.0f);
        if (r < 0) r += 360.0f;
        // A tiny negative such as -0.000001 plus 360 rounds to exactly 360, which must become 0 to
        // stay in the half-open range.
        if (r >= 360.0f) r -= 360.0f;
        return r;
    }
};

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor is not checked: zero gives infinities or NaN. normalized() tests the length
    // before it divides.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    // Exact comparison of each component; a computed value may differ by a rounding step.
    constexpr bool operator==(const Vector2&) const = default;

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // (3, 4) has length 5 and becomes (0.6, 0.8).
    Vector2 normalized() const {
        float m = magnitude();
        return m > Mathf::Epsilon ? *this / m : zero();
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vector2 can be passed wherever a Vector3 is expected, with z = 0. The way
    // back discards z and therefore has to be written as a cast.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;
    explicit operator Vector2() const { return {x, y}; }

    // Avoids the square root, which is enough for comparing lengths as long as the other side is
    // squared too.
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        return m > Mathf::Epsilon ? *this / m : zero();
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Argument order sets the sign: Cross(up, forward) is right, the reverse is left. LookRotation
    // depends on this.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Component-wise product.
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Component-wise quotient; a zero divisor gives 0 in that component
    // rather than an infinity that would poison every later computation.
    static Vector3 SafeDivide(Vector3 a, Vector3 b) {
        // Only an exact zero is caught; a tiny divisor still gives a huge quotient. (6, 5, 1) by
        // (2, 0, 4) gives (3, 0, 0.25).
        auto d = [](float n, float q) { return q == 0.0f ? 0.0f : n / q; };
        return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
    // Each component is tested separately, so this accepts a box around b rather than a sphere.
    // The default tolerance is ten times looser than the scalar one.
    static bool Approximately(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
        return Mathf::Approximately(a.x, b.x, tolerance) && Mathf::Approximately(a.y, b.y, tolerance) &&
               Mathf::Approximately(a.z, b.z, tolerance);
    }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Also converts implicitly, leaving w at 0 unless it is given.
    constexpr Vector4(Vector3 v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
    static constexpr Vector4 one() { return {1, 1, 1, 1}; }

    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vector4&) const = default;
    // Drops w without dividing by it, so (2, 4, 6, 2) becomes (2, 4, 6).
    explicit operator Vector3() const { return {x, y, z}; }

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Includes w in the length: one() measures 2, not the square root of 3.
    float magnitude() const { return std::sqrt(Dot(*this, *this)); }
};

}  // namespace engine
