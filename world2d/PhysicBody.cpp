/*
 * Works in double, so the difference and squared length of far-apart float positions cannot
 * overflow.
 */
#include "world2d/PhysicBody.h"

namespace wc::GameClient {

void AppendSubPositions(float2 old, float2 now, float sizeX, std::vector<float2>& out) {
    const double dx = static_cast<double>(now.x) - old.x, dy = static_cast<double>(now.y) - old.y;
    const double e = std::sqrt(dx * dx + dy * dy);
    // Negated so that a NaN distance also returns.
    if (!(e >= 4.0 * sizeX)) return;
    // With half extent 1, a move of 10 gives n = 5: points at 2, 4, 6, 8.
    const double n = std::min(std::floor(e / (2.0 * sizeX)), kMaxSubPositions);
    const auto parts = static_cast<int>(n);
    for (int h = 1; h < parts; ++h) {
        const double f = h / n;  // (pos - old) / e * (e / n * h)
        out.push_back({static_cast<float>(old.x + dx * f), static_cast<float>(old.y + dy * f)});
    }
}

}  // namespace wc::GameClient
