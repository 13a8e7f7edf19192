/*
 * Carries UI events from a catcher widget to the script functions held in one lazily made
 * instance. GetInstance is the entry point: it builds the catcher if none exists, then the
 * instance, and the bound events look the instance up again each time they fire. Either one can
 * therefore be dropped and remade without the other holding a stale pointer. The terrain queries
 * are separate from the events and share one raycast helper that tests a single layer.
 */
#include "ui/ext/InputEventManager.h"

#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "core/log/ZLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Physics.h"
#include "engine/input/Input.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Screen.h"
#include "platform/PlatformSDK.h"
#include "ui/manager/GameUIManager.h"
#include "ui/manager/UIResourceHooks.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIEventListener.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

namespace {

// Far below zero, so that panels at ordinary depths are hit before the catcher.
constexpr int kCatcherPanelDepth = -1000;


// A function-local static, created on first use, so no other static's initialisation order
// matters.
std::shared_ptr<InputEventManager>& Instance() {
    static std::shared_ptr<InputEventManager> instance;
    return instance;
}

// Some events arrive with no touch in progress; the last known position then stands in for the
// current one.
engine::Vector2 TouchPos() {
    return UICamera::currentTouch ? UICamera::currentTouch->pos : UICamera::lastTouchPosition;
}

bool TerrainHit(const engine::CameraComponent& cam, engine::Vector3 screen, float maxDistance, engine::Vector3& hit) {
    const int layer = UIResourceHooks::Get().terrainLayer();
    // The mask is built by shifting one bit, and a shift outside 0 to 31 is undefined for a 32-bit
    // value. An unset negative layer counts as no hit.
    if (layer < 0 || layer > 31) return false;
    // Kept between calls to reuse its storage, which is why this helper must stay on one thread
    // and must not be re-entered.
    static std::vector<engine::RaycastHit> hits;
    engine::Physics::RaycastAll(cam.ScreenPointToRay(screen, engine::Screen::width(), engine::Screen::height()),
                                maxDistance, static_cast<int>(1u << layer), hits);
    if (hits.empty()) return false;
    hit = hits.front().point;
    return true;
}

// NaN or infinity would spread through the ray and the step arithmetic, so both queries reject
// such points first.
bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Returns a reference to the static pointer itself, not a copy: a holder of the reference sees it
// become empty after ResetForTests.
const std::shared_ptr<InputEventManager>& InputEventManager::Shared() {
    GetInstance();
    return Instance();
}

InputEventManager* InputEventManager::GetInstance() {
    // Without a UI root no catcher is made, yet the instance still is; the next call tries the
    // catcher again.
    if (!SceneEventDispatcher) MakeCatcher();
    if (!Instance()) Instance() = std::make_shared<InputEventManager>();
    return Instance().get();
}

void InputEventManager::ResetForTests() {
    // The object goes before the reference is cleared, as the reference is the only way to reach
    // it here.
    if (UIWidget* w = SceneEventDispatcher.get()) engine::Object::DestroyImmediate(w->gameObject());
    SceneEventDispatcher = nullptr;
    Instance().reset();
}

void InputEventManager::MakeCatcher() {
    GameUIManager* m = GameUIManager::instance();
    engine::GameObject* root = m ? m->uiRoot.get() : nullptr;
    if (!root) return;
    // The catcher's own panel lies below every other panel, so a touch on a
    // widget of any UI root (also one a game keeps beside the manager's)
    // reaches that widget first.
    engine::GameObject* go = BrimTools::AddChild(root);
    if (!go) return;
    go->set_name("SceneEventDispatcher");
    go->AddComponent<UIPanel>()->set_depth(kCatcherPanelDepth);
    auto* w = go->AddComponent<UIWidget>();
    if (!w) return;
    w->set_depth(-999);
    const engine::Vector2 screen = BrimTools::screenSize();
    // Twice the screen size in each direction: a 1280 x 720 screen gives a 2560 x 1440 catcher.
    w->set_width(static_cast<int>(screen.x) * 2);
    w->set_height(static_cast<int>(screen.y) * 2);
    BrimTools::AddWidgetCollider(w->gameObject());
    SceneEventDispatcher = w;
    // Bound whenever made: a catcher made again after the UI root was
    // rebuilt must still forward touches.
    Bind(w);
}

void InputEventManager::Bind(UIWidget* catcher) {
    UIEventListener* l = UIEventListener::Get(catcher->gameObject());
    if (!l) return;
    // Takes a pointer to member rather than a function, so a script may assign or replace a
    // handler at any time after binding. An empty slot or a dead function drops the event
    // silently.
    auto call = [](LuaFunctionPtr InputEventManager::*slot, const LuaValues& args) {
        InputEventManager* self = Instance().get();
        if (!self) return;
        LuaFunctionPtr f = self->*slot;
        if (f && f->IsAlive()) f->Call(args);
    };
    auto pos = [] { return LuaValue(LuaVector2{TouchPos().x, TouchPos().y}); };
    l->onClick = [call, pos](engine::GameObject*) { call(&InputEventManager::onClick, {pos()}); };
    // One toolkit event feeds two script slots, chosen by whether the touch went down or came up.
    l->onPress = [call, pos](engine::GameObject*, bool pressed) {
        call(pressed ? &InputEventManager::onPress : &InputEventManager::onRelease, {pos()});
    };
    l->onDragStart = [call, pos](engine::GameObject*) { call(&InputEventManager::onDragStart, {pos()}); };
    l->onDragEnd = [call, pos](engine::GameObject*) { call(&InputEventManager::onDragEnd, {pos()}); };
    // Scripts receive the position first and the movement second.
    l->onDrag = [call, pos](engine::GameObject*, engine::Vector2 delta) {
        call(&InputEventManager::onDrag, {pos(), LuaValue(LuaVector2{delta.x, delta.y})});
    };
    l->onScroll = [call](engine::GameObject*, float delta) { call(&InputEventManager::onScroll, {LuaValue(delta)}); };
}

void InputEventManager::OnUpdate(float /*dt*/) {
    // Tested on key release, so holding the key does not open the dialog repeatedly.
    if (engine::Input::GetKeyUp(engine::KeyCode::Escape))
        PlatformSDK::GetInstance().CallPlatformFunc("ExitDialog", "", "");
}

engine::Vector3 InputEventManager::getTouchPos() const {
    const engine::Vector2 p = TouchPos();
    return {p.x, p.y, 0};
}

void InputEventManager::RegisterKeyDownBind(int key, LuaFunctionPtr fn) { ReplaceScriptFunction(keyBindDown[key], std::move(fn)); }

engine::Vector3 InputEventManager::GetHitTerrianPos(engine::Vector3 pos) {
    engine::CameraComponent* cam = engine::CameraComponent::main();
    if (!cam || !Finite(pos)) return {};
    engine::Vector3 hit;
    m_isCanReach = TerrainHit(*cam, pos, std::numeric_limits<float>::infinity(), hit);
    // A miss gives the zero vector, which could also be a real hit at the origin; m_isCanReach
    // tells the two apart.
    return m_isCanReach ? hit : engine::Vector3{};
}

// Walks the screen line from targetPos towards srcPos and returns the first terrain hit that is
// not blocked, or the zero vector. The two arguments differ in kind: srcPos is a world position,
// targetPos a screen point.
engine::Vector3 InputEventManager::GetNearnestAvailablePos(engine::Vector3 srcPos, engine::Vector3 targetPos) {
    m_isCanReach = false;
    try {
        engine::CameraComponent* cam = engine::CameraComponent::main();
        if (!cam || !Finite(srcPos) || !Finite(targetPos)) return {};
        const engine::Vector3 s = cam->WorldToScreenPoint(srcPos, engine::Screen::width(), engine::Screen::height());
        // One twentieth of the way per step. With the source at screen x 100 and the target at 500
        // the step is 20: the first probe is at 480, the 20th at the source, and later ones
        // continue beyond it.
        const float stepX = (targetPos.x - s.x) * 0.05f, stepY = (targetPos.y - s.y) * 0.05f;
        engine::Vector3 p = targetPos;
        UIResourceHooks& hooks = UIResourceHooks::Get();
        for (int i = 0; i < 201; ++i) {
            p.x -= stepX;
            p.y -= stepY;
            engine::Vector3 hit;
            if (!TerrainHit(*cam, p, 3000, hit)) continue;
            // Block cells use whole numbers with the z axis flipped: a hit at x 12.7, z -30.4 asks
            // about cell (12, 30).
            if (!hooks.isBlock(static_cast<int>(hit.x), static_cast<int>(-hit.z))) return hit;
        }
    } catch (const std::exception& e) {
        ZLog::Log("GetHitTerrianPos outside error : {0}", std::string(e.what()));
    }
    return {};
}

}  // namespace wc
