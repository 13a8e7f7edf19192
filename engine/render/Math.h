/*
 * Matrices here act on column vectors, so in A * B the transform B reaches a point first and A
 * second. The builders start from the default identity and overwrite only the entries they need,
 * which is why an entry they skip still has a sensible value. Translate, Scale, TRS and Ortho
 * leave the bottom row at 0, 0, 0, 1, while Perspective changes it and so depends on the division
 * by w in MultiplyPoint. Everything is a plain value with no shared state, and results come back
 * as new objects.
 */
#pragma once
// Value types of the render objects beyond the scene graph's vectors and
// colours: rectangles, bounds and 4x4 matrices (column vectors, column-major
// storage).
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

struct Rect {
    static constexpr bool kLuaValueType = true;
    float x = 0, y = 0, width = 0, height = 0;
    // Equality is exact on the four floats, with no tolerance: rectangles that differ only by
    // rounding are unequal, and one holding a NaN is unequal even to itself.
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Axis-aligned box given by its centre and half extents.
struct Bounds {
    Vector3 center;
    Vector3 extents;
    Vector3 size() const { return extents * 2.0f; }
    // min and max are the lower and upper corners only while no extent is negative. Centre 2 and
    // extent 1 on an axis give 1 and 3, with size 2.
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Matrix4x4 {
    static constexpr bool kLuaValueType = true;
    // m[column * 4 + row]
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return {}; }
    // Row and column must lie in 0..3, as nothing checks them. At(1, 3) reads m[3 * 4 + 1] =
    // m[13], the y translation.
    float At(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float& At(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }

    // Operand order matters: Translate by (1,0,0) times Scale by 2 takes the point (1,0,0) to
    // (3,0,0), while the reverse product takes it to (4,0,0).
    Matrix4x4 operator*(const Matrix4x4& o) const {
        // The product is gathered in a separate matrix, so both operands stay intact while their
        // entries are still being read.
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, c);
                r.At(row, c) = s;
            }
        return r;
    }
    Vector3 MultiplyPoint(const Vector3& p) const {
        float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
        float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
        float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
        float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
        // Affine matrices give w = 1 and skip the division. A w of 0 has no finite point, so the
        // undivided coordinates are returned instead of infinities.
        if (w != 0 && w != 1) return {x / w, y / w, z / w};
        return {x, y, z};
    }
    static Matrix4x4 Translate(const Vector3& t) {
        Matrix4x4 r;
        r.At(0, 3) = t.x;
        r.At(1, 3) = t.y;
        r.At(2, 3) = t.z;
        return r;
    }
    static Matrix4x4 Scale(const Vector3& s) {
        Matrix4x4 r;
        r.At(0, 0) = s.x;
        r.At(1, 1) = s.y;
        r.At(2, 2) = s.z;
        return r;
    }
    // Translation, then rotation, then scale, as a transform places an object.
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
        // Each rotation column is multiplied by one scale factor, which scales along the object's
        // own axes before turning. The quaternion must have unit length, because nothing
        // normalises it here. With z = w = 0.7071 (a quarter turn about z) and s.x = 2, column 0
        // becomes (0, 2, 0), so the x axis lands on y at twice its length.
        float x = q.x, y = q.y, z = q.z, w = q.w;
        Matrix4x4 r;
        r.At(0, 0) = (1 - 2 * (y * y + z * z)) * s.x;
        r.At(1, 0) = (2 * (x * y + z * w)) * s.x;
        r.At(2, 0) = (2 * (x * z - y * w)) * s.x;
        r.At(0, 1) = (2 * (x * y - z * w)) * s.y;
        r.At(1, 1) = (1 - 2 * (x * x + z * z)) * s.y;
        r.At(2, 1) = (2 * (y * z + x * w)) * s.y;
        r.At(0, 2) = (2 * (x * z + y * w)) * s.z;
        r.At(1, 2) = (2 * (y * z - x * w)) * s.z;
        r.At(2, 2) = (1 - 2 * (x * x + y * y)) * s.z;
        r.At(0, 3) = t.x;
        r.At(1, 3) = t.y;
        r.At(2, 3) = t.z;
        return r;
    }
    // Maps the box [left,right]x[bottom,top]x[-near,-far] to the unit cube.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
        // Each axis runs from -1 to 1 afterwards, and opposite planes must differ or the divisions
        // are by zero. With left 0 and right 800, x = 0 gives -1 and x = 800 gives 1. The z scale
        // is negative because the view looks down -z: z = -zNear gives -1 and z = -zFar gives 1.
        Matrix4x4 r;
        r.At(0, 0) = 2.0f / (right - left);
        r.At(1, 1) = 2.0f / (top - bottom);
        r.At(2, 2) = -2.0f / (zFar - zNear);
        r.At(0, 3) = -(right + left) / (right - left);
        r.At(1, 3) = -(top + bottom) / (top - bottom);
        r.At(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return r;
    }
    // Vertical field of view in degrees.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
        Matrix4x4 r;
        // Dividing by 360 rather than 180 converts to radians and halves the angle in one step. A
        // field of 90 degrees gives tan(45 degrees) = 1, so f = 1.
        float f = 1.0f / std::tan(fovDegrees * 3.14159265358979f / 360.0f);
        r.At(0, 0) = f / aspect;
        r.At(1, 1) = f;
        r.At(2, 2) = (zFar + zNear) / (zNear - zFar);
        r.At(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
        // Puts -z into w, so dividing by w shrinks things with distance. The 1 that the identity
        // left at (3, 3) must be cleared as well, or w would be 1 - z.
        r.At(3, 2) = -1.0f;
        r.At(3, 3) = 0.0f;
        return r;
    }
    // The inverse by cofactors; all zero when the matrix is singular (or
    // holds a value that is not finite).
    Matrix4x4 inverse() const {
        // Every entry of inv is a signed 3x3 determinant, already placed in its transposed
        // position, so only the division by the determinant remains. For Scale(2, 4, 5), inv[0] =
        // 4 * 5 * 1 = 20 and the determinant is 2 * 20 = 40, giving 0.5.
        const auto& a = m;
        std::array<float, 16> inv{};
        inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                 a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                 a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                 a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                  a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
                 a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
                 a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
                 a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                  a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
                 a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
                 a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                  a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                  a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
                 a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
                 a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                  a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                  a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        // Reuses the cofactors just computed: row 0 of inv against column 0 of the matrix is the
        // determinant.
        const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
        Matrix4x4 r;
        // Only an exact zero counts as singular; a tiny determinant still divides and can give
        // very large entries. The fill is needed because a new matrix starts as the identity.
        if (det == 0 || !std::isfinite(det)) {
            r.m.fill(0);
            return r;
        }
        for (std::size_t i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
        return r;
    }
    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

}  // namespace engine
