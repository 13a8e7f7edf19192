/*
 * Builds, inverts, blends and reads back rotations stored as quaternions. Euler and AngleAxis work
 * from half angles, while LookRotation builds three perpendicular axes and converts them through
 * FromMatrix. Degenerate input such as a zero axis or a zero quaternion falls back to identity
 * instead of dividing by zero.
 */
#include "engine/core/MathQuaternion.h"

#include <cmath>

namespace engine {

namespace {

// Expects a pure rotation matrix, named row then column. Each branch divides by four times the
// component it takes from the diagonal, so the branches choose one that is well away from zero.
Quaternion FromMatrix(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                      float m22) {
    Quaternion q;
    float trace = m00 + m11 + m22;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        // A half turn about x has diagonal (1, -1, -1) and trace -1, so it lands here: s = 4, x =
        // 1, w = 0.
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    float hx = xDeg * Mathf::Deg2Rad * 0.5f, hy = yDeg * Mathf::Deg2Rad * 0.5f, hz = zDeg * Mathf::Deg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    // The rightmost factor acts first. eulerAngles extracts its angles for this exact product, so
    // the two must change together.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // Exact comparison works because normalized() returns exactly zero for vectors too short to
    // normalise.
    if (n == Vector3::zero()) return identity();
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f == Vector3::zero()) return identity();
    Vector3 r = Vector3::Cross(up, f).normalized();
    // A zero up also ends here. Switching helper axis near the vertical avoids a second zero
    // product: forward (0, 1, 0) crossed with right gives (0, 0, 1).
    if (r == Vector3::zero()) {
        // Up is parallel to forward: any perpendicular right will do.
        r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::up() : Vector3::right(), f).normalized();
    }
    // Recomputed because the given up need not be perpendicular to forward; f and r are
    // perpendicular unit vectors, so this needs no normalising.
    Vector3 u = Vector3::Cross(f, r);
    // Columns are the rotated axes: right, up, forward.
    return FromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quaternion Quaternion::Inverse(Quaternion q) {
    // Dividing by the squared length keeps the inverse correct for non-unit input: w = 2 alone
    // gives w = 0.5.
    float n = Dot(q, q);
    if (n <= 0) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(Quaternion q) {
    float n = std::sqrt(Dot(q, q));
    if (n < Mathf::Epsilon) return identity();
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation; without the absolute value they would measure 360 degrees
    // apart.
    float d = std::fabs(Dot(Normalize(a), Normalize(b)));
    // Rounding can push the dot product just above 1, where acos gives NaN.
    d = std::min(d, 1.0f);
    return 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    float d = Dot(a, b);
    // Negating one end keeps its rotation but makes the blend take the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) approaches zero and the division below loses
    // precision, so blend linearly and restore unit length.
    if (d > 0.9995f) {
        Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return Normalize(r);
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = Normalize(*this);
    // Rotation matrix entries needed for R = Ry * Rx * Rz.
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    // m12 equals -sin(x); the clamp keeps rounding errors out of asin.
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float ax = std::asin(sx);
    float ay, az;
    if (std::fabs(sx) < 0.99999f) {
        // Both arguments carry the same factor cos(x), which is positive here and cancels out.
        // Since asin stays within ±90, Euler(120, 0, 0) reads back as the equal rotation (60, 180,
        // 180).
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // Gimbal lock: the y and z rotations share one axis; put it all in y.
        ay = std::atan2(-m20, m00);
        // With x at 90 only y - z matters: Euler(90, 30, 10) reads back as about (90, 20, 0).
        az = 0;
    }
    auto wrap = [](float rad) {
        float d = Mathf::Repeat360(rad * Mathf::Rad2Deg);
        // Values a rounding step below 360 read as 0.
        return d > 359.9999f ? 0.0f : d;
    };
    return {wrap(ax), wrap(ay), wrap(az)};
}

}  // namespace engine
