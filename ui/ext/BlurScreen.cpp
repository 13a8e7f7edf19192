/*
 * Takes a picture of what the cameras draw and puts it on screen as a widget. A capture texture is
 * sized from the screen, a camera is pointed at it for one extra render, and Blur then wraps the
 * result in a new object under the UI root. The same object carries a small holder component, so
 * destroying the widget's object also frees the texture on show.
 */
#include "ui/ext/BlurScreen.h"

#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "ui/manager/GameUIManager.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

namespace {

// Releases what the "Screen" widget shows (the blurred copy of the
// capture, or the capture itself without a blur shader) when its object
// goes: the texture widget alone would only drop its hold.
class BlurCaptureRelease : public engine::Behaviour {
public:
    // Stays null until the end of Blur, so OnDestroy checks it.
    std::shared_ptr<engine::RenderTexture> shown;
    void OnDestroy() override {
        if (shown) shown->Release();
        shown.reset();
    }
};

// The percent argument is a fraction: 0.5 on a 1920x1080 screen gives 960x540. NaN, infinity, zero
// and negatives fall back to full size.
std::shared_ptr<engine::RenderTexture> NewCapture(float percent) {
    if (!std::isfinite(percent) || percent <= 0) percent = 1;
    const int w = static_cast<int>(static_cast<float>(engine::Screen::width()) * percent);
    const int h = static_cast<int>(static_cast<float>(engine::Screen::height()) * percent);
    // The casts cut toward zero, so a tiny fraction could give a side of 0; each side is kept at
    // one pixel or more.
    auto rt = std::make_shared<engine::RenderTexture>(std::max(1, w), std::max(1, h), 16);
    rt->filterMode = engine::FilterMode::Bilinear;
    return rt;
}

// Puts the previous target back afterwards, or the camera would go on drawing into the capture.
// Without a camera the texture is left as it was.
void RenderInto(engine::CameraComponent* cam, const std::shared_ptr<engine::RenderTexture>& rt) {
    if (!cam) return;
    auto before = cam->targetTexture;
    cam->targetTexture = rt;
    cam->Render();
    cam->targetTexture = before;
}

}  // namespace

std::shared_ptr<engine::RenderTexture> BlurScreen::GrepSceneInternal(float percent) {
    engine::CameraComponent* cam = engine::CameraComponent::main();
    if (!cam) return nullptr;
    auto rt = NewCapture(percent);
    RenderInto(cam, rt);
    return rt;
}

UITexture* BlurScreen::GrepScene(int power, float radius, int iterations) {
    return GrepScene(power, radius, iterations, 1);
}

UITexture* BlurScreen::GrepScene(int power, float radius, int iterations, float percent) {
    auto rt = GrepSceneInternal(percent);
    return rt ? Blur(std::move(rt), power, radius, iterations, true) : nullptr;
}

UITexture* BlurScreen::GrepSceneAndUI(int power, float radius, int iterations) {
    auto rt = NewCapture(1);
    // Both cameras share one texture, scene first, so that the UI lands over it. A missing camera
    // is skipped and the widget is still made.
    RenderInto(engine::CameraComponent::main(), rt);
    GameUIManager* m = GameUIManager::instance();
    RenderInto(m ? m->camera.get() : nullptr, rt);
    return Blur(std::move(rt), power, radius, iterations, true);
}

UITexture* BlurScreen::Blur(std::shared_ptr<engine::RenderTexture> texture, int power, float radius, int iterations,
                            bool blur) {
    GameUIManager* m = GameUIManager::instance();
    engine::GameObject* root = m ? m->uiRoot.get() : nullptr;
    engine::GameObject* go = engine::GameObject::Create("Screen");
    if (root) {
        go->set_layer(root->layer());
        go->transform()->SetParent(root->transform(), false);
    }
    go->transform()->set_localScale({1, 1, 1});
    go->transform()->set_localPosition({0, 0, 0});
    auto* release = go->AddComponent<BlurCaptureRelease>();
    UITexture* t = go->AddComponent<UITexture>();
    t->set_mainTexture(texture);
    // These must be in place before set_Blur, which does the drawing.
    t->power = power;
    t->radius = radius;
    t->iterations = iterations;
    // The blur draws the capture into a copy and lets the capture go.
    t->set_Blur(blur);
    // Chosen only after set_Blur, when it is known whether a blurred copy exists; chosen earlier,
    // the holder would free the wrong texture.
    release->shown = t->blurTexture ? t->blurTexture : texture;
    return t;
}

}  // namespace wc
