#pragma once
// Object functions of the toolkit: children, components by kind name,
// colliders fitted to widgets, depth, layers, activation, UI hierarchy
// creation, the two built-in textures and interface sounds.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Texture.h"
#include "ui/toolkit/UIRect.h"

namespace engine {
class AudioClip;
class AudioSource;
}

namespace engine {
class BoxCollider;
}

namespace wc {

class UIAtlas;
class UIPanel;
class UISprite;
class UIWidget;

class BrimTools {
public:
    // Global interface sound volume: the host's stored float "Sound"
    // (default 1), read once; a new value is kept and written back.
    static float soundVolume();
    static void set_soundVolume(float v);
    // Plays an interface sound on the audio source of the interface
    // listener's object (the remembered listener, else the first active one,
    // else a new one on the main camera or any camera), at volume times
    // soundVolume; the same clip again within 0.1 s of real time, a missing
    // clip or a volume of 0.01 or less plays nothing. Returns the source.
    static engine::AudioSource* PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float volume = 1,
                                          float pitch = 1);
    // Forgets the cached volume, the last clip and the listener (tests).
    static void ResetSoundForTests();

    static std::shared_ptr<engine::Texture2D> SpriteTexture();
    static std::shared_ptr<engine::Texture2D> SpriteStripTexture();

    static std::string GetHierarchy(engine::GameObject* obj);
    // The component kind registered for a class name, searched in the
    // engine's and the toolkit's naming forms; null when none.
    static const engine::ComponentDescription* GetTypeByString(const std::string& name);
    // A child named className holding a new component of that kind; null
    // (and a log line) for a kind not registered.
    static engine::Component* AddChildComp(const std::string& className, engine::GameObject* parent);
    static engine::Component* AddChildComp(const std::string& className, engine::GameObject* parent, bool undo);
    static engine::Component* AddChildComp(const std::string& className);
    static engine::Component* AddChildComp(const std::string& className, engine::GameObject* parent,
                                           engine::GameObject* prefab);
    static engine::CameraComponent* FindCameraForLayer(int layer);
    static void AddWidgetCollider(engine::GameObject* go, bool considerInactive = false);
    static void UpdateWidgetCollider(engine::GameObject* go, bool considerInactive = false);
    static void UpdateWidgetCollider(engine::BoxCollider* box, bool considerInactive = false);
    static engine::GameObject* AddChild(engine::GameObject* parent, bool undo = true);
    static engine::GameObject* AddChild(engine::GameObject* parent, engine::GameObject* prefab);
    template <class T> static T* AddChild(engine::GameObject* parent) {
        engine::GameObject* go = AddChild(parent);
        return go ? go->AddComponent<T>() : nullptr;
    }
    static int CalculateNextDepth(engine::GameObject* go);
    static UIPanel* CreateUI(bool advanced3D, int layer = -1);
    static UIPanel* CreateUI(engine::Transform* trans, bool advanced3D, int layer = -1);
    static void SetChildLayer(engine::Transform* t, int layer);
    static void SetLayer(engine::GameObject* go, int layer);
    static bool IsChild(engine::Transform* parent, engine::Transform* child);
    static void SetActive(engine::GameObject* go, bool state, bool compatibilityMode = true);
    static void Activate(engine::Transform* t, bool compatibilityMode);
    static void CallCreatePanel(engine::Transform* t);
    static bool GetActive(const engine::Behaviour* b);
    static bool GetActive(const engine::GameObject* go);
    static void SetActiveSelf(engine::GameObject* go, bool state);
    static void Destroy(engine::Object* obj);
    static void DestroyImmediate(engine::Object* obj);
    static void MarkParentAsChanged(engine::GameObject* go);
    static engine::Color ApplyPMA(engine::Color c);
    // Side midpoints (left, top, right, bottom) and corners (bottom left,
    // top left, top right, bottom right) of a camera's view at a depth.
    static Corners GetSides(engine::CameraComponent* cam, engine::Transform* relativeTo = nullptr);
    static Corners GetSides(engine::CameraComponent* cam, float depth, engine::Transform* relativeTo = nullptr);
    static Corners GetWorldCorners(engine::CameraComponent* cam, engine::Transform* relativeTo = nullptr);
    static Corners GetWorldCorners(engine::CameraComponent* cam, float depth, engine::Transform* relativeTo = nullptr);
    static engine::Vector2 screenSize();
    static void SetDirty(engine::Object*) {}
    static void CheckForPrefabStage(engine::Object*) {}

    // A child holding a new widget of kind T, drawn above every widget
    // already below the parent (CalculateNextDepth), 100 x 100.
    template <class T> static T* AddWidget(engine::GameObject* parent) {
        const int depth = CalculateNextDepth(parent);
        T* w = AddChild<T>(parent);
        if (!w) return nullptr;
        w->set_width(100);
        w->set_height(100);
        w->set_depth(depth);
        return w;
    }
    // A sprite child showing the atlas's sprite: Sliced when that sprite
    // has a border, else Simple.
    static UISprite* AddSprite(engine::GameObject* go, UIAtlas* atlas, const std::string& spriteName);
    // The nearest component of kind T on the object or one of its ancestors.
    template <class T> static T* FindInParents(const engine::GameObject* go) {
        return go ? go->GetComponentInParent<T>() : nullptr;
    }
    template <class T> static T* FindInParents(const engine::Transform* t) {
        return t ? FindInParents<T>(t->gameObject()) : nullptr;
    }
    // Every component of kind T on the active scene objects, in scene order.
    template <class T> static std::vector<T*> FindActive() { return engine::FindObjectsOfType<T>(); }
};

}  // namespace wc
