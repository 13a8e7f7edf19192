/*
 * Static helpers that build and adjust interface objects in the scene: playing clicks, making
 * child objects and components, fitting colliders, switching objects on and off, and finding
 * camera edges. Most work directly on the objects passed in and answer a null object by doing
 * nothing or returning an empty result. Larger operations are built from smaller ones: CreateUI
 * uses AddChild, IsChild and SetChildLayer, and the AddChildComp forms resolve a component name
 * before they create an object. State that outlives a call is the sound record, shared by the
 * volume accessors and PlaySound, and two textures built on first use.
 */
#include "ui/toolkit/BrimTools.h"

#include <algorithm>
#include <cmath>

#include "core/log/ZLog.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/core/Physics.h"
#include "engine/render/Screen.h"
#include "engine/time/Time.h"
#include "platform/MiniGameHelper.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {
// Kept between sound calls: the cached volume, the last accepted clip with its time, and the
// listener found last. The clip is held as a bare address for comparison only, so it does not keep
// the clip alive.
struct SoundState {
    bool loaded = false;
    float volume = 1;
    const void* lastClip = nullptr;
    // Negative means no request has been accepted yet, which turns off the repeat test in
    // PlaySound. Without that, a first request with a null clip would match the initial lastClip.
    float lastTime = -1;
    engine::Ref<engine::AudioListener> listener;
};
SoundState& Sound() {
    static SoundState s;
    return s;
}

// Accepts null, so a remembered listener can be tested without a separate check.
bool Usable(engine::AudioListener* l) { return l && l->isActiveAndEnabled(); }

// The remembered listener while it is active; else the first active one of
// the scene; else a new one on the main camera (or any camera).
engine::AudioListener* InterfaceListener() {
    SoundState& s = Sound();
    if (Usable(s.listener.get())) return s.listener.get();
    s.listener.reset();
    for (engine::AudioListener* l : engine::FindObjectsOfType<engine::AudioListener>())
        if (Usable(l)) return (s.listener = l).get();
    // Reached only when the scene has no active listener. With no camera that has an object,
    // nothing is added and the result is null.
    engine::CameraComponent* cam = engine::CameraComponent::main();
    if (!cam) {
        for (engine::CameraComponent* c : engine::CameraComponent::allCameras())
            if (c && c->gameObject()) {
                cam = c;
                break;
            }
    }
    if (cam && cam->gameObject()) s.listener = cam->gameObject()->AddComponent<engine::AudioListener>();
    return s.listener.get();
}
}  // namespace

// Reads the stored setting on the first call only and answers from the cache afterwards. A stored
// value that is not finite counts as 1; the range is not limited here.
float BrimTools::soundVolume() {
    SoundState& s = Sound();
    if (!s.loaded) {
        s.loaded = true;
        float v = MiniGameHelperInst::Inst().GetFloat("Sound", 1.0f);
        s.volume = std::isfinite(v) ? v : 1.0f;
    }
    return s.volume;
}

void BrimTools::set_soundVolume(float v) {
    if (!std::isfinite(v)) return;
    SoundState& s = Sound();
    // The loaded test matters: before the first read the cached 1 is only a default, so setting 1
    // then must still be written to storage. Later, an unchanged value costs no write.
    if (s.loaded && s.volume == v) return;
    s.loaded = true;
    s.volume = v;
    MiniGameHelperInst::Inst().SetFloat("Sound", v);
}

// Drops the cache but not the stored setting, so the next soundVolume call reads storage again.
void BrimTools::ResetSoundForTests() { Sound() = SoundState{}; }

// Plays a clip through one source on the listener's object and returns that source, or null when
// nothing is played. Calls that reach the same listener reuse its source, so a new call overwrites
// the clip, pitch and volume of the one before.
engine::AudioSource* BrimTools::PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float volume,
                                          float pitch) {
    SoundState& s = Sound();
    float now = engine::Time::realtimeSinceStartup();
    // The same clip asked for again within 0.1 seconds is dropped. A dropped call does not move
    // lastTime, so with requests at 0, 0.06 and 0.12 seconds the first and third pass. Only the
    // latest clip is remembered, so two alternating clips do not block each other.
    if (clip.get() == s.lastClip && s.lastTime >= 0 && now - s.lastTime < 0.1f) return nullptr;
    s.lastClip = clip.get();
    s.lastTime = now;
    const float loudness = (std::isfinite(volume) ? volume : 0.0f) * soundVolume();
    // Written as a negated comparison so that NaN would also be refused. A volume of 0.1 under a
    // setting of 0.05 gives 0.005 and stays silent, yet it has already been recorded for the
    // repeat test above.
    if (!clip || !(loudness > 0.01f)) return nullptr;
    engine::AudioListener* listener = InterfaceListener();
    // Checked again because a listener just added to a camera on an inactive object is not usable.
    if (!Usable(listener)) return nullptr;
    GameObject* go = listener->gameObject();
    auto* source = go->GetComponent<engine::AudioSource>();
    if (!source) source = go->AddComponent<engine::AudioSource>();
    if (!source) return nullptr;
    // One flat, unlooped play of the clip; our sources carry no priority.
    source->set_loop(false);
    source->set_spatialBlend(0);
    source->set_pitch(std::isfinite(pitch) ? pitch : 1.0f);
    // The product can exceed 1, since neither factor is limited earlier.
    source->set_volume(std::min(loudness, 1.0f));
    source->set_clip(clip);
    source->Play();
    return source;
}

// Builds a 32 by 32 rounded white shape with a dark, fading rim. It is made once, on the first
// call, and the same texture is handed to each caller, so changing it changes it for all of them.
std::shared_ptr<engine::Texture2D> BrimTools::SpriteTexture() {
    static std::shared_ptr<engine::Texture2D> tex = [] {
        // Alpha of the top-left corner; the other corners mirror it.
        static const std::uint8_t corner[10][10] = {
            {0, 0, 0, 0, 0, 1, 5, 11, 17, 20},          {0, 0, 0, 1, 5, 14, 27, 43, 55, 61},
            {0, 0, 1, 8, 22, 43, 70, 95, 115, 124},     {0, 1, 8, 25, 55, 91, 123, 147, 255, 255},
            {0, 5, 22, 55, 97, 136, 255, 255, 255, 255}, {1, 14, 43, 91, 136, 255, 255, 255, 255, 255},
            {5, 27, 70, 123, 255, 255, 255, 255, 255, 255}, {11, 43, 95, 147, 255, 255, 255, 255, 255, 255},
            {17, 55, 115, 255, 255, 255, 255, 255, 255, 255}, {20, 61, 124, 255, 255, 255, 255, 255, 255, 255}};
        static const std::uint8_t edge[3] = {21, 64, 127};
        auto t = std::make_shared<engine::Texture2D>(32, 32, engine::TextureFormat::RGBA32, false);
        t->set_name("SpriteTexture");
        auto alphaAt = [&](int x, int y) -> std::uint8_t {
            // Folds the coordinate onto the top-left quarter: x = 31 becomes 0 and x = 16 becomes
            // 15. Both folded values therefore lie in 0..15.
            int cx = x < 16 ? x : 31 - x, cy = y < 16 ? y : 31 - y;
            if (cx < 10 && cy < 10) return corner[cy][cx];
            int inner = std::min(cx, cy), outer = std::max(cx, cy);
            (void)outer;
            // Outside the corner blocks only the distance to the nearest side counts. Pixel (31,
            // 12) folds to (0, 12), so inner is 0 and the alpha is 21; from the fourth pixel
            // inward it is opaque.
            if (inner < 3) return edge[inner];
            return 255;
        };
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                std::uint8_t a = alphaAt(x, y);
                // Only fully opaque pixels are white; the partly transparent rim is black and
                // reads as a soft shadow.
                std::uint8_t c = a == 255 ? 255 : 0;
                t->SetPixel32(x, y, {c, c, c, a});
            }
        t->Apply(false);
        return t;
    }();
    return tex;
}

std::shared_ptr<engine::Texture2D> BrimTools::SpriteStripTexture() {
    static std::shared_ptr<engine::Texture2D> tex = [] {
        auto t = std::make_shared<engine::Texture2D>(32, 32, engine::TextureFormat::RGBA32, false);
        t->set_name("SpriteStripTexture");
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Diagonal stripes: along a row, five white pixels and then three grey ones. The
                // period of 8 divides 32, so the pattern continues without a seam when the texture
                // is tiled.
                int m = (x + y) % 8;
                std::uint8_t c = (m >= 5) ? 186 : 255;
                t->SetPixel32(x, y, {c, c, c, 255});
            }
        t->Apply(false);
        return t;
    }();
    return tex;
}

// Walks up the parents and puts each name in front, giving a root-first path such as
// Root\Window\Button. A null object gives an empty string.
std::string BrimTools::GetHierarchy(GameObject* obj) {
    if (!obj) return {};
    std::string path = obj->name();
    for (Transform* t = obj->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "\\" + path;
    return path;
}

const engine::ComponentDescription* BrimTools::GetTypeByString(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto* d = engine::ComponentRegistry::Find(name)) return d;
    // Qualified forms: "Name,Module", "MirelEngine.Name,MirelEngine".
    std::string plain = name.substr(0, name.find(','));
    // The rfind call with position 0 tests for a prefix, and 12 is the length of that prefix. The
    // part after the comma is already gone, so the module name plays no role in the lookup.
    if (plain.rfind("MirelEngine.", 0) == 0) plain = plain.substr(12);
    // Searches again only if something was stripped; otherwise the same lookup would just fail
    // twice.
    if (plain != name)
        if (auto* d = engine::ComponentRegistry::Find(plain)) return d;
    return nullptr;
}

engine::Component* BrimTools::AddChildComp(const std::string& className, GameObject* parent) {
    const engine::ComponentDescription* kind = GetTypeByString(className);
    // The name is resolved before the child is made, so an unknown name leaves no stray object in
    // the scene.
    if (!kind) {
        ZLog::LogWarning("AddChildComp: no component kind named {0}", className);
        return nullptr;
    }
    GameObject* go = AddChild(parent);
    if (!go) return nullptr;
    go->set_name(className);
    return go->AddComponent(kind->Create(), kind->callbacks);
}

engine::Component* BrimTools::AddChildComp(const std::string& className, GameObject* parent, bool) {
    return AddChildComp(className, parent);
}

engine::Component* BrimTools::AddChildComp(const std::string& className) { return AddChildComp(className, nullptr); }

// Like the form without a prefab, but the component goes onto a copy of the prefab. A null prefab
// falls back to an empty child through AddChild.
engine::Component* BrimTools::AddChildComp(const std::string& className, GameObject* parent, GameObject* prefab) {
    const engine::ComponentDescription* kind = GetTypeByString(className);
    if (!kind) {
        ZLog::LogWarning("AddChildComp: no component kind named {0}", className);
        return nullptr;
    }
    GameObject* go = AddChild(parent, prefab);
    if (!go) return nullptr;
    go->set_name(className);
    return go->AddComponent(kind->Create(), kind->callbacks);
}

engine::CameraComponent* BrimTools::FindCameraForLayer(int layer) {
    // A culling mask has 32 bits, so only layers 0 to 31 can be seen by a camera.
    if (layer < 0 || layer > 31) return nullptr;
    // The main camera wins whenever it sees the layer. The others must also be active, and the
    // first match in list order is taken.
    if (auto* m = engine::CameraComponent::main(); m && m->SeesLayer(layer)) return m;
    for (auto* c : engine::CameraComponent::allCameras())
        if (c->isActiveAndEnabled() && c->SeesLayer(layer)) return c;
    return nullptr;
}

// An object gets a collider that follows its widget (or, without one, the
// widgets under it), unless the event camera of its layer finds objects
// without colliders. Box colliders are the only kind the engine has, so a
// collider already there is one to refit.
void BrimTools::AddWidgetCollider(GameObject* go, bool considerInactive) {
    if (!go) return;
    if (auto* box = go->GetComponent<engine::BoxCollider>()) {
        // An existing box is refitted without changing the widget's autoResizeBoxCollider, so a
        // widget that has it off keeps its box as it is.
        UpdateWidgetCollider(box, considerInactive);
        return;
    }
    UIWidget* w = go->GetComponent<UIWidget>();
    UICamera* ui = UICamera::FindCameraForLayer(go->layer());
    if (ui && (ui->eventType == UICamera::EventType::World_2D || ui->eventType == UICamera::EventType::UI_2D)) {
        // No box is needed here, but the flag is still set so that a box added later will follow
        // the widget.
        if (w) w->autoResizeBoxCollider = true;
        return;
    }
    auto* box = go->AddComponent<engine::BoxCollider>();
    // Must come before the update, which returns early for a widget without this flag and would
    // leave the new box unfitted.
    if (w) w->autoResizeBoxCollider = true;
    UpdateWidgetCollider(box, considerInactive);
}

void BrimTools::UpdateWidgetCollider(GameObject* go, bool considerInactive) {
    if (!go) return;
    if (auto* box = go->GetComponent<engine::BoxCollider>()) UpdateWidgetCollider(box, considerInactive);
}

// A widget's box covers its rectangle (its drawn part when it draws only a
// region); without a widget the box covers the widgets under the object.
// UI boxes are flat.
void BrimTools::UpdateWidgetCollider(engine::BoxCollider* box, bool considerInactive) {
    if (!box) return;
    GameObject* go = box->gameObject();
    if (UIWidget* w = go->GetComponent<UIWidget>()) {
        if (!w->autoResizeBoxCollider) return;
        const engine::Vector4 region = w->drawRegion();
        if (region.x == 0 && region.y == 0 && region.z == 1 && region.w == 1) {
            const Corners c = w->localCorners();
            // Corners 0 and 2 are diagonal opposites, so their average is the centre and their
            // difference the size. From (-50, -20) to (50, 20) the centre is (0, 0) and the size
            // (100, 40).
            box->center = (c[0] + c[2]) * 0.5f;
            box->size = c[2] - c[0];
        } else {
            // The four values are left, bottom, right and top. With -50, -20, 0, 20 the centre is
            // (-25, 0) and the size (50, 40).
            const engine::Vector4 d = w->drawingDimensions();
            box->center = {(d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, 0};
            box->size = {d.z - d.x, d.w - d.y, 0};
        }
        return;
    }
    // The object is both the reference frame and the content, so the bounds come out in its own
    // local space, which is what the box expects.
    const engine::Bounds b =
        BrimMath::CalculateRelativeWidgetBounds(go->transform(), go->transform(), considerInactive, true);
    box->center = b.center;
    box->size = {b.size().x, b.size().y, 0};
}

// The new object gets an identity local transform and its parent's layer. Without a parent it
// stays a root object with the defaults of a fresh object.
GameObject* BrimTools::AddChild(GameObject* parent, bool) {
    GameObject* go = GameObject::Create();
    if (parent && parent->transform()) {
        Transform* t = go->transform();
        t->SetParent(parent->transform(), false);
        t->set_localPosition(Vector3::zero());
        t->set_localRotation(engine::Quaternion{});
        t->set_localScale(Vector3::one());
        go->set_layer(parent->layer());
    }
    return go;
}

// Instantiates under the parent and then resets the local transform, so the prefab's own offset,
// rotation and scale are lost. The layer is set on the top object only; use SetLayer to cover its
// descendants. Without a parent the copy is left as instantiated.
GameObject* BrimTools::AddChild(GameObject* parent, GameObject* prefab) {
    if (!prefab) return AddChild(parent);
    GameObject* go = GameObject::Instantiate(prefab, parent ? parent->transform() : nullptr, false);
    if (go && parent) {
        Transform* t = go->transform();
        t->set_localPosition(Vector3::zero());
        t->set_localRotation(engine::Quaternion{});
        t->set_localScale(Vector3::one());
        go->set_layer(parent->layer());
    }
    return go;
}

// Gives a depth in front of the widgets found under the object. A highest depth of 5 gives 6; with
// no widgets, or only negative depths, the start value of -1 makes the result 0.
int BrimTools::CalculateNextDepth(GameObject* go) {
    if (!go) return 0;
    int depth = -1;
    for (UIWidget* w : go->GetComponentsInChildren<UIWidget>(false)) depth = std::max(depth, w->depth());
    return depth + 1;
}

UIPanel* BrimTools::CreateUI(bool advanced3D, int layer) { return CreateUI(nullptr, advanced3D, layer); }

// Finds or builds a root, then a panel on it, then moves trans under that panel. A root above
// trans is preferred, then the first root on the layer. The returned panel is the one to put
// widgets under.
UIPanel* BrimTools::CreateUI(Transform* trans, bool advanced3D, int layer) {
    UIRoot* root = trans ? trans->gameObject()->GetComponentInParent<UIRoot>() : nullptr;
    if (!root)
        for (UIRoot* r : UIRoot::list())
            if (r->gameObject() && r->gameObject()->layer() == layer) {
                root = r;
                break;
            }
    if (!root) {
        // With no root but a panel already on the layer, that panel is reused as it stands and
        // nothing is created. Here trans alone is moved, not its topmost ancestor as at the end.
        auto& panels = UIPanel::list();
        for (int i = 0; i < panels.size; ++i) {
            UIPanel* p = panels.buffer[i];
            if (p->gameObject() && p->gameObject()->layer() == layer) {
                if (trans) {
                    trans->SetParent(p->transform(), false);
                    trans->set_localScale(Vector3::one());
                }
                return p;
            }
        }
    }
    // Equality means a mismatch: an orthographic camera when 3D is asked for, or a perspective one
    // when it is not. A new root is then built, and clearing trans keeps the caller's hierarchy
    // where it is.
    if (root && root->camera() && root->camera()->orthographic == advanced3D) {
        root = nullptr;
        trans = nullptr;
    }
    if (!root) {
        // A layer of -1 asks for a choice: the UI layer, then the 2D UI layer, then layer 0.
        if (layer == -1) {
            layer = engine::LayerMask::NameToLayer("UI");
            if (layer == -1) layer = engine::LayerMask::NameToLayer("2D UI");
            if (layer == -1) layer = 0;
        }
        GameObject* go = GameObject::Create(advanced3D ? "UI Root (3D)" : "UI Root");
        go->set_layer(layer);
        root = go->AddComponent<UIRoot>();
        if (advanced3D) {
            root->scalingStyle = UIRoot::Scaling::Constrained;
        } else {
            root->scalingStyle = UIRoot::Scaling::ConstrainedOnMobiles;
            root->manualWidth = 960;
            root->manualHeight = 640;
            root->fitWidth = false;
            root->fitHeight = true;
        }
    }
    // Inactive panels count too, so a hidden interface is reused rather than given a second
    // camera.
    UIPanel* panel = root->gameObject()->GetComponentInChildren<UIPanel>(true);
    if (!panel) {
        int rootLayer = root->gameObject()->layer();
        bool clearColor = false;
        float depth = -1;
        for (auto* c : std::vector<engine::CameraComponent*>(engine::CameraComponent::allCameras())) {
            // Takes the layer away from the existing cameras, so that the interface is not drawn
            // twice once the new camera shows it.
            c->cullingMask &= ~static_cast<int>(1u << rootLayer);
            if (c->clearFlags == engine::CameraClearFlags::SolidColor ||
                c->clearFlags == engine::CameraClearFlags::Skybox)
                clearColor = true;
            depth = std::max(depth, c->depth);
        }
        GameObject* camGo = AddChild(root->gameObject());
        camGo->set_name("Camera");
        auto* cam = camGo->AddComponent<engine::CameraComponent>();
        // If another camera already clears the colour, this one clears depth only and keeps the
        // picture beneath. Otherwise it must clear the colour itself.
        cam->clearFlags = clearColor ? engine::CameraClearFlags::Depth : engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
        cam->cullingMask = static_cast<int>(1u << rootLayer);
        // Draws after the existing cameras: with depths 0 and 3 it gets 4, and with none it gets
        // 0.
        cam->depth = depth + 1;
        if (advanced3D) {
            cam->nearClipPlane = 0.1f;
            cam->farClipPlane = 4;
            camGo->transform()->set_localPosition({0, 0, -700});
        } else {
            cam->orthographic = true;
            cam->orthographicSize = 1;
            cam->nearClipPlane = -10;
            cam->farClipPlane = 10;
        }
        // Its event camera: touches on this root's layer.
        camGo->AddComponent<UICamera>()->eventReceiverMask = cam->cullingMask;
        panel = root->gameObject()->AddComponent<UIPanel>();
    }
    if (trans) {
        // The whole hierarchy that holds trans is moved, not trans alone.
        Transform* top = trans;
        while (top->parent()) top = top->parent();
        // If the panel lies inside that hierarchy, reparenting would make a loop. The topmost
        // object gets a panel of its own instead, and that one is returned.
        if (IsChild(top, panel->transform())) {
            return top->gameObject()->AddComponent<UIPanel>();
        }
        top->SetParent(panel->transform(), false);
        top->set_localScale(Vector3::one());
        top->set_localPosition(Vector3::zero());
        // Done after the move, so that the newcomers take the panel's layer and the interface
        // camera can see them.
        SetChildLayer(panel->transform(), panel->gameObject()->layer());
    }
    return panel;
}

// Changes the descendants but not the object itself; SetLayer does both. A layer outside 0..31 is
// ignored.
void BrimTools::SetChildLayer(Transform* t, int layer) {
    if (!t || layer < 0 || layer > 31) return;
    for (int i = 0; i < t->childCount(); ++i) {
        Transform* c = t->GetChild(i);
        c->gameObject()->set_layer(layer);
        SetChildLayer(c, layer);
    }
}

void BrimTools::SetLayer(GameObject* go, int layer) {
    if (!go || layer < 0 || layer > 31) return;
    go->set_layer(layer);
    SetChildLayer(go->transform(), layer);
}

// Walks up from child, so the cost follows its depth. An object counts as its own child, which
// CreateUI relies on when the panel sits on the topmost object.
bool BrimTools::IsChild(Transform* parent, Transform* child) {
    if (!parent || !child) return false;
    for (Transform* t = child; t; t = t->parent())
        if (t == parent) return true;
    return false;
}

void BrimTools::SetActive(GameObject* go, bool state, bool compatibilityMode) {
    if (!go) return;
    if (state) {
        // Activation comes first, so widgets are already switched on when they are asked to create
        // their panels.
        Activate(go->transform(), compatibilityMode);
        CallCreatePanel(go->transform());
    } else {
        go->SetActive(false);
    }
}

void BrimTools::Activate(Transform* t, bool compatibilityMode) {
    if (!t) return;
    t->gameObject()->SetActive(true);
    if (!compatibilityMode) return;
    // In compatibility mode a child that is already on means the hierarchy holds a chosen state,
    // and it is left alone. Only if all direct children are off are they switched on, recursively.
    // The check must finish before the loop below, or the first child activated would influence
    // it.
    for (int i = 0; i < t->childCount(); ++i)
        if (t->GetChild(i)->gameObject()->activeSelf()) return;
    for (int i = 0; i < t->childCount(); ++i) Activate(t->GetChild(i), true);
}

// Visits parents before children and does not skip inactive objects.
void BrimTools::CallCreatePanel(Transform* t) {
    if (!t) return;
    if (UIWidget* w = t->gameObject()->GetComponent<UIWidget>()) w->CreatePanel();
    for (int i = 0; i < t->childCount(); ++i) CallCreatePanel(t->GetChild(i));
}

bool BrimTools::GetActive(const engine::Behaviour* b) { return b && b->isActiveAndEnabled(); }
bool BrimTools::GetActive(const GameObject* go) { return go && go->activeInHierarchy(); }

void BrimTools::SetActiveSelf(GameObject* go, bool state) {
    if (go) go->SetActive(state);
}

void BrimTools::Destroy(engine::Object* obj) {
    if (!obj) return;
    // A transform cannot go without its object, so the object is destroyed in its place. Other
    // components are destroyed alone.
    if (auto* t = dynamic_cast<Transform*>(obj)) obj = t->gameObject();
    // Detached first, keeping its world placement, so that the former parent no longer lists it
    // among its children.
    if (auto* go = dynamic_cast<GameObject*>(obj)) go->transform()->SetParent(nullptr, true);
    engine::Object::Destroy(obj);
}

void BrimTools::DestroyImmediate(engine::Object* obj) {
    if (obj) engine::Object::Destroy(obj);
}

void BrimTools::MarkParentAsChanged(GameObject* go) {
    if (!go) return;
    // Inactive rectangles are told too, so they do not come back holding on to their former
    // parent.
    for (UIRect* r : go->GetComponentsInChildren<UIRect>(true)) r->ParentHasChanged();
}

engine::Color BrimTools::ApplyPMA(engine::Color c) {
    if (c.a != 1) {
        c.r *= c.a;
        c.g *= c.a;
        c.b *= c.a;
        c.a = 1;
    }
    return c;
}

namespace {
// Returns four points at the given depth, in world space or in the space of relativeTo. Sides run
// left, top, right, bottom; corners run bottom-left, top-left, top-right, bottom-right.
Corners CameraPoints(engine::CameraComponent* cam, float depth, Transform* relativeTo, bool sides) {
    Corners out{};
    if (!cam || !cam->transform()) return out;
    Transform* t = cam->transform();
    // At least 1, because both values are used as divisors below.
    float w = static_cast<float>(std::max(1, engine::Screen::width()));
    float h = static_cast<float>(std::max(1, engine::Screen::height()));
    if (cam->orthographic) {
        float s = cam->orthographicSize;
        // Half the width for each unit of half height. A 1920 by 1080 screen with a full camera
        // rectangle gives about 1.78, so a size of 1 spans x from -1.78 to 1.78.
        float aspect = w / h * (cam->rect.height > 0 ? cam->rect.width / cam->rect.height : 1.0f);
        float x0 = -s * aspect, x1 = s * aspect, y0 = -s, y1 = s;
        if (sides) out = {Vector3{x0, 0, depth}, Vector3{0, y1, depth}, Vector3{x1, 0, depth}, Vector3{0, y0, depth}};
        else out = {Vector3{x0, y0, depth}, Vector3{x0, y1, depth}, Vector3{x1, y1, depth}, Vector3{x1, y0, depth}};
        Vector3 pos = t->position();
        if (engine::Screen::width() & 1) pos.x -= 1.0f / w;
        if (engine::Screen::height() & 1) pos.y += 1.0f / h;
        for (auto& p : out) p = pos + t->rotation() * p;
    } else {
        static const float sx[4] = {0, 0.5f, 1, 0.5f}, sy[4] = {0.5f, 1, 0.5f, 0};
        static const float cx[4] = {0, 0, 1, 1}, cy[4] = {0, 1, 1, 0};
        for (int i = 0; i < 4; ++i) {
            float vx = sides ? sx[i] : cx[i], vy = sides ? sy[i] : cy[i];
            out[static_cast<std::size_t>(i)] =
                cam->ScreenToWorldPoint({vx * w, vy * h, depth}, engine::Screen::width(), engine::Screen::height());
        }
    }
    if (relativeTo)
        for (auto& p : out) p = relativeTo->InverseTransformPoint(p);
    return out;
}
// Halfway between the clip planes: planes at -10 and 10 give 0, and 0.1 and 4 give 2.05.
float MidDepth(engine::CameraComponent* cam) {
    return cam ? BrimMath::Lerp(cam->nearClipPlane, cam->farClipPlane, 0.5f) : 0.0f;
}
}  // namespace

Corners BrimTools::GetSides(engine::CameraComponent* cam, Transform* relativeTo) {
    return CameraPoints(cam, MidDepth(cam), relativeTo, true);
}
Corners BrimTools::GetSides(engine::CameraComponent* cam, float depth, Transform* relativeTo) {
    return CameraPoints(cam, depth, relativeTo, true);
}
Corners BrimTools::GetWorldCorners(engine::CameraComponent* cam, Transform* relativeTo) {
    return CameraPoints(cam, MidDepth(cam), relativeTo, false);
}
Corners BrimTools::GetWorldCorners(engine::CameraComponent* cam, float depth, Transform* relativeTo) {
    return CameraPoints(cam, depth, relativeTo, false);
}

UISprite* BrimTools::AddSprite(GameObject* go, UIAtlas* atlas, const std::string& spriteName) {
    std::shared_ptr<UISpriteData> sp = atlas ? atlas->GetSprite(spriteName) : nullptr;
    UISprite* sprite = AddWidget<UISprite>(go);
    if (!sprite) return nullptr;
    // A sprite with a border is sliced so that its edges keep their size when stretched. A null
    // atlas or an unknown name gives the simple type.
    sprite->set_type(sp && sp->hasBorder() ? UIBasicSprite::Type::Sliced : UIBasicSprite::Type::Simple);
    sprite->set_atlas(atlas);
    sprite->set_spriteName(spriteName);
    return sprite;
}

engine::Vector2 BrimTools::screenSize() {
    return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

}  // namespace wc
