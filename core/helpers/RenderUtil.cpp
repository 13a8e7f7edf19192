#include "core/helpers/RenderUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/app/SystemInfo.h"
#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"

namespace wc {

float RenderUtil::Magnitude(float x, float y) {
    // Squares in double so that large components do not overflow to infinity.
    const double dx = x, dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float RenderUtil::VectorToAngle(float x, float y) {
    const double dx = x, dy = y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) return 0.0f;
    // Rounding can push the ratio a hair past 1; acos would then give NaN.
    const double a = std::acos(std::clamp(dy / length, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    return static_cast<float>(x < 0 ? 360.0 - a : a);
}

bool RenderUtil::SupportInstancing() {
    if (forcePlainDraws) return false;
    if (!_checkedSupportInstancing) {
        const auto& ask = engine::SystemInfo::Get().supportsInstancing;
        _supportInstancing = ask && ask();
        _checkedSupportInstancing = true;
    }
    return _supportInstancing;
}

void RenderUtil::ResetInstancingCache() { _checkedSupportInstancing = false; }

void RenderUtil::EnabledTrail(engine::GameObject* go, bool enable) {
    if (!go || go->IsDestroyed()) return;
    for (auto* ps : go->GetComponentsInChildren<engine::ParticleSystem>(true)) ps->trailRatio = enable ? 1.0f : 0.0f;
}

}  // namespace wc
