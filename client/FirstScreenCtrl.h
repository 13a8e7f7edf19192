#pragma once
// The web build's first screen: its picture before anything else loads, and
// the call with which the web host starts the entry component once the page
// is ready. On this build the entry component starts itself and this
// component switches itself off at creation, so nothing here runs.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Texture.h"

namespace wc {

class FirstScreenCtrl : public engine::Behaviour {
public:
    static FirstScreenCtrl* Instance;

    engine::Ref<engine::CameraComponent> mFirstScreenCamera;
    engine::Ref<engine::GameObject> mPicMesh;
    std::shared_ptr<engine::Texture2D> mPic;
    bool isLocalTest = false;
    float mStartTime = 0;

    // Starts the entry component on "GameMain" (its StartGame); logs an
    // error and does nothing when the object or the component is missing.
    void HandleMainStart();

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace wc
