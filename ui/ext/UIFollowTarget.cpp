/*
 * Moves a UI object over a scene target by taking the target's position into the game camera's
 * clip space and back out through the inverse of the UI camera's. Create either hands the job to a
 * widget's own following or attaches this component. Start settles the cameras and runs the first
 * Update, which from then on moves the object or, once the target is gone, waits out the delay and
 * destroys it. Followers share the combined matrix through a list that lasts one frame.
 */
#include "ui/ext/UIFollowTarget.h"

#include <cstdint>
#include <vector>

#include "core/log/ZLog.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Screen.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/manager/GameUIManager.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

namespace {

struct PairMatrix {
    const engine::CameraComponent* game;
    const engine::CameraComponent* ui;
    engine::Matrix4x4 mx;
};

// The pairs of this frame; a new frame starts the list again.
std::vector<PairMatrix>& Pairs(std::int64_t frame) {
    static std::vector<PairMatrix> pairs;
    // Starting at -1 makes the first call count as a new frame, even for frame 0.
    static std::int64_t pairsFrame = -1;
    if (pairsFrame != frame) {
        pairs.clear();
        pairsFrame = frame;
    }
    return pairs;
}

// World to clip space of a camera as it draws on the screen.
engine::Matrix4x4 WorldToClip(const engine::CameraComponent& cam) {
    const engine::Camera c = cam.ToCamera();
    return c.ProjectionMatrix(cam.Aspect(engine::Screen::width(), engine::Screen::height())) * c.worldToCameraMatrix;
}

}  // namespace

engine::Matrix4x4 UIFollowTarget::GameToUI(engine::CameraComponent* game, engine::CameraComponent* ui) {
    auto& pairs = Pairs(engine::Time::frameCount());
    for (const PairMatrix& p : pairs)
        if (p.game == game && p.ui == ui) return p.mx;
    // The right-hand matrix applies first: game world to clip space, then clip space to UI world.
    // Both cameras are dereferenced here, so callers must pass non-null ones.
    engine::Matrix4x4 mx = WorldToClip(*ui).inverse() * WorldToClip(*game);
    pairs.push_back({game, ui, mx});
    return mx;
}

void UIFollowTarget::Create(engine::Transform* src, engine::Transform* tar) {
    if (!src || !tar || src->IsDestroyed() || tar->IsDestroyed()) return;
    // A widget takes precedence: it follows by itself and gets no UIFollowTarget component.
    if (UIWidget* w = src->gameObject()->GetComponent<UIWidget>()) {
        w->SetFollowTarget(tar, false);
        return;
    }
    engine::GameObject* go = src->gameObject();
    // A second call for the same object reuses its component and just changes the target.
    UIFollowTarget* f = go->GetComponent<UIFollowTarget>();
    if (!f) f = go->AddComponent<UIFollowTarget>();
    if (f) f->target = tar;
}

void UIFollowTarget::Create(engine::Transform* src, engine::Transform* tar, bool threeDMode) {
    if (!src || !tar || src->IsDestroyed() || tar->IsDestroyed()) return;
    Create(src, tar);
    // The mode concerns widgets; for a plain object it has no effect.
    if (UIWidget* w = src->gameObject()->GetComponent<UIWidget>()) w->threeDMode = threeDMode;
}

void UIFollowTarget::Start() {
    mTrans = transform();
    if (target) {
        // A camera set before Start, for instance through SetGameCamera, is kept.
        if (!gameCamera) gameCamera = engine::CameraComponent::main();
        if (!uiCamera) {
            GameUIManager* m = GameUIManager::instance();
            uiCamera = m ? m->camera.get() : nullptr;
            // The object takes the layer of the UI camera found here; with a camera assigned
            // beforehand its layer stays as it was.
            if (engine::CameraComponent* ui = uiCamera.get()) BrimTools::SetLayer(gameObject(), ui->gameObject()->layer());
        }
    } else {
        ZLog::LogError("Expected to have 'target' set to a valid transform {0}", gameObject() ? gameObject()->name() : "");
        set_enabled(false);
        return;
    }
    // Places the object at once, so it does not wait for the next update at its old position.
    Update();
}

void UIFollowTarget::Update() {
    const float now = ResCommon::GlobalNowTime;
    engine::Transform* tar = target.get();
    if (!tar) {
        // The first update without a target records the time and later ones measure from it. With
        // delayTime 2 and a record at 10, the object is destroyed on the first update after 12.
        if (deleteTime <= 0) {
            deleteTime = now;
            return;
        }
        if (now - deleteTime > delayTime) engine::Object::Destroy(gameObject());
        return;
    }
    if (!gameCamera) {
        gameCamera = engine::CameraComponent::main();
        // The camera found here is put to use on the next update.
        return;
    }
    engine::CameraComponent* ui = uiCamera.get();
    engine::Transform* own = mTrans ? mTrans.get() : transform();
    if (!ui || !own) return;
    const engine::Matrix4x4 mx = GameToUI(gameCamera.get(), ui);
    const engine::Vector3 w = tar->position();
    // The homogeneous weight is negative exactly when the target lies
    // behind the game camera: then the follower leaves the UI camera's view.
    const float weight = mx.At(3, 0) * w.x + mx.At(3, 1) * w.y + mx.At(3, 2) * w.z + mx.At(3, 3);
    const engine::Vector3 p = mx.MultiplyPoint(w);
    // The mapped depth is dropped: a visible follower lies at z 0.
    pos = {p.x, p.y, weight < 0 ? -100000.0f : 0.0f};
    // A target level with the camera can have a weight of zero, and dividing by that gives no
    // finite position; the follower then stays where it was.
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) return;
    // The limit is on the squared distance, so moves up to 0.001 units are skipped. lastPos
    // changes only with a write, so slow drift adds up until it passes the limit.
    if ((pos - lastPos).sqrMagnitude() > 0.000001f) {
        own->set_position(pos);
        lastPos = pos;
    }
}

void RegisterFollowTarget() {
    engine::Describe<UIFollowTarget> d("UIFollowTarget");
    d.Field("disableIfInvisible", &UIFollowTarget::disableIfInvisible, true)
        .Field("hudResname", &UIFollowTarget::hudResname, std::string())
        .Field("delayTime", &UIFollowTarget::delayTime, 0.0f)
        .Range(0, 86400);
    engine::ComponentRegistry::Register(d);
}

}  // namespace wc
