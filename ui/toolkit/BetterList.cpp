/*
 * Bulk copies for the typed vertex lists: the AddRange methods append through the shared
 * AppendRange, while AddRangeWithMatrix writes transformed points from index 0.
 */
#include "ui/toolkit/BetterList.h"

namespace wc {

void BetterListVector3::AddRange(const BetterListVector3& other) { AppendRange(*this, other); }

void BetterListVector3::AddRangeWithMatrix(const BetterListVector3& other, const engine::Matrix4x4& m) {
    // Reserves for other.size alone, as old elements are overwritten; if the array is too short,
    // 20 points get one of 32 at the default step of 16.
    AllocateMoreWithSize(other.size);
    const float m00 = m.At(0, 0), m01 = m.At(0, 1), m02 = m.At(0, 2), m03 = m.At(0, 3);
    const float m10 = m.At(1, 0), m11 = m.At(1, 1), m12 = m.At(1, 2), m13 = m.At(1, 3);
    const float m20 = m.At(2, 0), m21 = m.At(2, 1), m22 = m.At(2, 2), m23 = m.At(2, 3);
    for (int i = 0; i < other.size; ++i) {
        const engine::Vector3& p = other.buffer[i];
        buffer[i] = {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                     m20 * p.x + m21 * p.y + m22 * p.z + m23};
    }
    size = other.size;
}

void BetterListVector2::AddRange(const BetterListVector2& other) { AppendRange(*this, other); }
void BetterListVector4::AddRange(const BetterListVector4& other) { AppendRange(*this, other); }
void BetterListColor32::AddRange(const BetterListColor32& other) { AppendRange(*this, other); }

}  // namespace wc
