#pragma once
// Pure 2D vector helpers, safe on any thread (the body world's jobs use
// them), the device's instancing answer and the trail switch of effects
// (main thread).
namespace engine {
class GameObject;
}

namespace wc {

class RenderUtil {
public:
    // sqrt(x^2 + y^2).
    static float Magnitude(float x, float y);
    // Clockwise angle from +y in degrees, 0 to 360: 0 for (0, 0), 90 along +x,
    // 180 along -y, 270 along -x.
    static float VectorToAngle(float x, float y);

    // Whether the graphics device draws instanced meshes: asked of the
    // device once, then kept in _supportInstancing (_checkedSupportInstancing
    // says it was asked). `forcePlainDraws` (a setting) takes the plain path
    // whatever the device says; ResetInstancingCache asks again.
    static bool SupportInstancing();
    static inline bool _supportInstancing = false;
    static inline bool _checkedSupportInstancing = false;
    static inline bool forcePlainDraws = false;
    static void ResetInstancingCache();

    // Trail ratio 1 (enable) or 0 on every particle system of `go` and of
    // every object below it, inactive ones included; nothing for a null or
    // destroyed object.
    static void EnabledTrail(engine::GameObject* go, bool enable);
};

}  // namespace wc
