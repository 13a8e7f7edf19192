#pragma once
// The top of a UI hierarchy: scales everything below so that a design
// height maps onto the screen.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Messages.h"
#include "engine/render/CameraComponent.h"

namespace wc {

class UIRoot : public engine::Cloneable<UIRoot, engine::Behaviour> {
public:
    enum class Scaling { Flexible = 0, Constrained = 1, ConstrainedOnMobiles = 2 };
    enum class Constraint { Fit = 0, Fill = 1, FitWidth = 2, FitHeight = 3 };

    Scaling scalingStyle = Scaling::Flexible;
    int manualWidth = 1136;
    int manualHeight = 640;
    int minimumHeight = 320;
    int maximumHeight = 1536;
    bool fitWidth = false;
    bool fitHeight = true;
    bool adjustByDPI = false;
    bool shrinkPortraitUI = false;

    static std::vector<UIRoot*>& list();
    // The first root whose object is active and whose component is enabled.
    static UIRoot* ActiveMainRoot();

    Constraint constraint() const;
    Scaling activeScaling() const;
    int activeHeight() const;
    float pixelSizeAdjustment() const;
    float GetPixelSizeAdjustment(int height) const;
    static float GetPixelSizeAdjustment(engine::GameObject* go);
    engine::CameraComponent* camera();

    void UpdateScale(bool updateAnchors = true);
    static void Broadcast(const std::string& funcName);
    static void Broadcast(const std::string& funcName, const engine::MessageArg& param, bool isNull = false);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    // A copy finds its own camera.
    void RemapReferences(const engine::CopyMap&) override { mCamera.reset(); }

private:
    engine::Ref<engine::CameraComponent> mCamera;
};

}  // namespace wc
