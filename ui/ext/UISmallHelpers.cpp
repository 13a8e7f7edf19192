/*
 * Runs two per-frame visual effects and relays engine notifications to optional callbacks. Both
 * effects prepare first and step later: Start reads the size of the texture rectangle that Update
 * then slides, and Init sets the clock, colour and renderer list that the flash's Update works
 * from. Both advance by deltaTime, so their pace does not depend on the frame rate. The trigger
 * relays are registered by message name, so RegisterMessages has to run before they can be
 * reached.
 */
#include "ui/ext/UISmallHelpers.h"

#include <cmath>
#include <numbers>

#include "core/log/ZLog.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/time/Time.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

// ------------------------------------------------------------ ScrollUVHelper

void ScrollUVHelper::Start() {
    engine::GameObject* go = gameObject();
    if (!go) return;
    // References already set are kept; the search only fills empty ones. A missing sprite is
    // logged but the size below is still read, while a missing texture ends the method with uv_w
    // and uv_h at 0.
    if (!uiSprite) uiSprite = go->GetComponent<UISprite>();
    if (!uiTexture) uiTexture = go->GetComponentInChildren<UITexture>();
    if (!uiSprite) engine::Debug::LogError("ScrollUVHelper's uiSprite Can't be null!");
    if (!uiTexture) {
        engine::Debug::LogError("ScrollUVHelper's UITexture Can't be null!");
        return;
    }
    engine::Rect r = uiTexture->uvRect();
    uv_w = r.width;
    uv_h = r.height;
}

namespace {
// A script's speed is a number, or refused with a line.
bool SpeedAccepted(float v) {
    // Infinity is refused as well as NaN: Update adds the speed into the offset, so one bad value
    // would stay there for good.
    if (std::isfinite(v)) return true;
    ZLog::LogError("ScrollUVHelper speed is not a number");
    return false;
}
}  // namespace

// A refused speed leaves the previous one in force.
void ScrollUVHelper::set_speedX(float v) {
    if (SpeedAccepted(v)) speedX = v;
}

void ScrollUVHelper::set_speedY(float v) {
    if (SpeedAccepted(v)) speedY = v;
}

void ScrollUVHelper::Update() {
    UITexture* t = uiTexture.get();
    UISprite* s = uiSprite.get();
    // With either widget gone the offsets stand still too, so the scroll does not jump ahead.
    if (!t || !s) return;
    const float dt = engine::Time::deltaTime();
    // The offset is a running sum and is not wrapped: at speed 0.1 it stands near 6 after a
    // minute.
    offset_x += dt * speedX;
    offset_y += dt * speedY;
    t->set_fillAmount(s->fillAmount());
    t->set_uvRect({offset_x, offset_y, uv_w, uv_h});
}

// A cloned component still refers to the original's widgets. Those that were copied along are
// swapped for their copies; one outside the copied tree is not in the map and stays shared.
void ScrollUVHelper::RemapReferences(const engine::CopyMap& map) {
    auto remap = [&map]<class T>(engine::Ref<T>& ref) {
        if (T* o = ref.get()) {
            auto it = map.find(o);
            if (it != map.end()) ref = dynamic_cast<T*>(it->second);
        }
    };
    remap(uiTexture);
    remap(uiSprite);
}

// ---------------------------------------------------------------- FlashColor

float FlashColor::Factor(float time, float total, int flashes) {
    // The count is the number of half waves. With total 2 and count 3 the factor is 1 at time 0, 0
    // at 2/3, 1 at 4/3 and 0 at 2, so an odd count ends dark and an even one ends at full colour.
    if (total <= 0) return 1;
    return (std::cos(time / total * static_cast<float>(flashes) * std::numbers::pi_v<float>) + 1) * 0.5f;
}

void FlashColor::Awake() { addColorProperty = engine::Shader::PropertyToID("_AddColor"); }

void FlashColor::Init(engine::Color color, float total, int flashes) {
    // Checked before any field changes, so a refused call leaves a running flash as it was.
    if (!std::isfinite(total) || !std::isfinite(color.r) || !std::isfinite(color.g) || !std::isfinite(color.b) ||
        !std::isfinite(color.a)) {
        ZLog::LogError("FlashColor time or colour is not a number");
        return;
    }
    // Started on an object not yet awake: the id is looked up here.
    if (addColorProperty < 0) addColorProperty = engine::Shader::PropertyToID("_AddColor");
    currentTime = 0;
    flashColor = color;
    totalTime = total;
    count = flashes;
    isPlaying = true;
    set_enabled(true);
    // The renderers are collected once per component. Later flashes reuse the list, and renderers
    // added to the object afterwards are not picked up.
    if (collected_) return;
    collected_ = true;
    if (engine::GameObject* go = gameObject()) {
        for (engine::MeshRenderer* r : go->GetComponentsInChildren<engine::MeshRenderer>(true)) {
            auto m = r->materials.empty() ? r->material : r->materials.front();
            if (m && m->HasProperty(addColorProperty)) {
                renders.emplace_back(r);
                // Grows in step with renders, because Update uses one index for both.
                owned_.push_back(false);
            }
        }
    }
}

void FlashColor::Update() {
    if (!isPlaying) return;
    currentTime += engine::Time::deltaTime();
    // A flash of no length ends at its first step, like one that has run
    // its course (no division by its zero length).
    if (currentTime >= totalTime) {
        isPlaying = false;
        set_enabled(false);
        return;
    }
    const engine::Color c = flashColor * Factor(currentTime, totalTime, count);
    for (std::size_t i = 0; i < renders.size(); ++i) {
        engine::MeshRenderer* r = renders[i].get();
        // A destroyed renderer is skipped but not erased, which keeps the indexes of both lists
        // matched.
        if (!r) continue;
        auto& m = r->materials.empty() ? r->material : r->materials.front();
        if (!m) continue;
        // Its own instance, taken once: a shared material would flash every
        // object that uses it.
        if (!owned_[i]) {
            owned_[i] = true;
            // m is a reference to the renderer's own slot, so this assignment puts the copy on the
            // renderer.
            m = std::make_shared<engine::Material>(*m);
            // The instance came from the list's first entry here, so the single material field is
            // pointed at it too.
            if (!r->materials.empty()) r->material = m;
        }
        m->SetColor(addColorProperty, c);
    }
}

// -------------------------------------------------------------- UIMonoHelper

void UIMonoHelper::RegisterMessages() {
    engine::Messages::Register<UIMonoHelper>("OnTriggerEnter", &UIMonoHelper::OnTriggerEnter);
    engine::Messages::Register<UIMonoHelper>("OnTriggerStay", &UIMonoHelper::OnTriggerStay);
}

void UIMonoHelper::Start() {
    if (onStart) onStart();
}

void UIMonoHelper::Update() {
    if (onUpdate) onUpdate();
}

void UIMonoHelper::OnDestroy() {
    if (onDestroy) onDestroy();
}

// The other object is dropped, since the callbacks take no arguments.
void UIMonoHelper::OnTriggerEnter(engine::Object*) {
    if (onTriggerEnter) onTriggerEnter();
}

void UIMonoHelper::OnTriggerStay(engine::Object*) {
    if (onTriggerStay) onTriggerStay();
}

}  // namespace wc
