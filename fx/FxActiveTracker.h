#pragma once
// Sits on the object of an effect instance and tells the instance when the
// object becomes active or inactive in the scene, whoever switched it (the
// instance, a script, a parent), so the effect manager keeps the number of
// active particle systems without walking its instances.
#include "engine/core/Component.h"

namespace wc {

class ParticleInstance;

// Copies of the object do not carry it: a copy belongs to no instance.
class FxActiveTracker : public engine::Behaviour {
public:
    FxActiveTracker() = default;
    static FxActiveTracker* AddTo(engine::GameObject* go);
    // Reports to the instance from now on, starting with the current state.
    void Attach(ParticleInstance* owner);
    // Reports to nobody; the instance has already let go.
    void Detach() { owner_ = nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    ParticleInstance* owner_ = nullptr;
};

}  // namespace wc
