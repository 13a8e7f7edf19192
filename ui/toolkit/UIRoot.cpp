/*
 * Scales the UI root so that a chosen number of UI units spans two world units in height. Each
 * update derives that height from the screen size and the scaling mode, and writes the transform
 * only when the scale differs, then has the rects below solve their anchors again. Enabled roots
 * sit in a shared list, which the static broadcasts and the main root lookup walk in order of
 * enabling.
 */
#include "ui/toolkit/UIRoot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log/ZLog.h"
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIOrthoCamera.h"

namespace wc {

std::vector<UIRoot*>& UIRoot::list() {
    static std::vector<UIRoot*> l;
    return l;
}

UIRoot* UIRoot::ActiveMainRoot() {
    for (UIRoot* r : list())
        if (r && r->isActiveAndEnabled()) return r;
    return nullptr;
}

UIRoot::Constraint UIRoot::constraint() const {
    if (fitWidth) return fitHeight ? Constraint::Fit : Constraint::FitWidth;
    return fitHeight ? Constraint::FitHeight : Constraint::Fill;
}

// ConstrainedOnMobiles counts as Constrained on every platform.
UIRoot::Scaling UIRoot::activeScaling() const {
    return scalingStyle == Scaling::ConstrainedOnMobiles ? Scaling::Constrained : scalingStyle;
}

int UIRoot::activeHeight() const {
    float w = static_cast<float>(std::max(1, engine::Screen::width()));
    float h = static_cast<float>(std::max(1, engine::Screen::height()));
    float aspect = w / h;
    if (activeScaling() == Scaling::Flexible) {
        float H = h < minimumHeight ? static_cast<float>(minimumHeight)
                  : h > maximumHeight ? static_cast<float>(maximumHeight)
                                      : h;
        // Applied after the clamp, so a portrait screen can exceed maximumHeight: 600x1200 has
        // aspect 0.5, and a height of 1200 becomes 2400.
        if (shrinkPortraitUI && h > w) H /= aspect;
        int r = ui::RoundToInt(H);
        return adjustByDPI ? BrimMath::AdjustByDPI(static_cast<float>(r)) : r;
    }
    float mh = static_cast<float>(std::max(1, manualHeight));
    float design = static_cast<float>(manualWidth) / mh;
    // Dividing manualWidth by the aspect gives the height at which exactly that width fits the
    // screen. With a 1280x720 design on a 1024x768 screen, Fit returns 960 so the full width
    // shows, while Fill keeps 720 and lets the sides run over.
    switch (constraint()) {
        case Constraint::FitHeight: return manualHeight;
        case Constraint::FitWidth: return ui::RoundToInt(manualWidth / aspect);
        case Constraint::Fit: return design > aspect ? ui::RoundToInt(manualWidth / aspect) : manualHeight;
        case Constraint::Fill: return design < aspect ? ui::RoundToInt(manualWidth / aspect) : manualHeight;
    }
    return manualHeight;
}

float UIRoot::pixelSizeAdjustment() const {
    int h = ui::RoundToInt(static_cast<float>(engine::Screen::height()));
    return h == -1 ? 1.0f : GetPixelSizeAdjustment(h);
}

// Gives UI units per screen pixel. In Flexible mode it is 1 between the limits; with a minimum of
// 400, a height of 200 gives 2. The floor of 2 keeps the divisor above zero.
float UIRoot::GetPixelSizeAdjustment(int height) const {
    height = std::max(2, height);
    if (activeScaling() == Scaling::Constrained) return static_cast<float>(activeHeight()) / height;
    if (height < minimumHeight) return static_cast<float>(minimumHeight) / height;
    if (height > maximumHeight) return static_cast<float>(maximumHeight) / height;
    return 1.0f;
}

float UIRoot::GetPixelSizeAdjustment(engine::GameObject* go) {
    UIRoot* r = go ? go->GetComponentInParent<UIRoot>() : nullptr;
    return r ? r->pixelSizeAdjustment() : 1.0f;
}

engine::CameraComponent* UIRoot::camera() {
    if (!mCamera) {
        // The event camera below the root; until touch events land, the
        // first camera below it.
        if (engine::GameObject* go = gameObject()) mCamera = go->GetComponentInChildren<engine::CameraComponent>(true);
    }
    return mCamera.get();
}

// A height of 1000 gives a scale of 0.002. The tolerance is the smallest float, so practically any
// difference counts, and an unchanged scale costs no broadcast.
void UIRoot::UpdateScale(bool updateAnchors) {
    engine::Transform* t = transform();
    if (!t) return;
    int h = activeHeight();
    if (h <= 0) return;
    float size = 2.0f / static_cast<float>(h);
    engine::Vector3 ls = t->localScale();
    float eps = std::numeric_limits<float>::denorm_min();
    if (std::fabs(ls.x - size) > eps || std::fabs(ls.y - size) > eps || std::fabs(ls.z - size) > eps) {
        t->set_localScale({size, size, size});
        // Sent after the scale is written, so anchors are solved against the new size.
        if (updateAnchors) gameObject()->BroadcastMessage("UpdateAnchors");
    }
}

void UIRoot::Broadcast(const std::string& funcName) {
    for (UIRoot* r : list())
        if (r && r->gameObject()) r->gameObject()->BroadcastMessage(funcName);
}

// With isNull set nothing is sent; the call only logs an error.
void UIRoot::Broadcast(const std::string& funcName, const engine::MessageArg& param, bool isNull) {
    if (isNull) {
        ZLog::LogError(
            "SendMessage is bugged when you try to pass 'null' in the parameter field. It behaves as if no parameter "
            "was specified.");
        return;
    }
    for (UIRoot* r : list())
        if (r && r->gameObject()) r->gameObject()->BroadcastMessage(funcName, param);
}

void UIRoot::Awake() {}

void UIRoot::OnEnable() {
    auto& l = list();
    // The check keeps a root from being listed twice and so from receiving each broadcast twice.
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void UIRoot::OnDisable() {
    auto& l = list();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void UIRoot::Start() {
    // The root scales the UI itself; a hand-sized camera below it would
    // fight it.
    UIOrthoCamera* ortho = gameObject() ? gameObject()->GetComponentInChildren<UIOrthoCamera>(false) : nullptr;
    if (!ortho) {
        UpdateScale(false);
        return;
    }
    ZLog::LogWarning("UIRoot should not be active at the same time as UIOrthoCamera. Disabling UIOrthoCamera.");
    // An orthographic size of 1 shows two world units in height, the same span UpdateScale
    // assumes. The scaling itself is left to the next Update.
    if (auto* cam = ortho->GetComponent<engine::CameraComponent>()) cam->orthographicSize = 1;
    ortho->set_enabled(false);
}

void UIRoot::Update() { UpdateScale(true); }

}  // namespace wc
