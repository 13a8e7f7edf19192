#pragma once
// Scene objects: a name, a tag, a layer, an active flag, a transform and a
// list of components. Objects made with Create live in the scene and get
// the life-cycle calls; objects made with CreateTemplate live outside it
// (asset templates): they get no calls, are never found, and Instantiate
// copies them into the scene.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

class GameObject final : public Object {
public:
    // A new, active top-level object in the scene.
    static GameObject* Create(std::string name = "New Game Object");
    // A new, active top-level template outside the scene.
    static GameObject* CreateTemplate(std::string name = "New Game Object");
    // A deep copy of `original` and its children, components copied through
    // Clone, named like the original plus "(Clone)". The copy is a scene
    // object placed under `parent` (nullptr: top level) with the original's
    // local placement; with `worldPositionStays` it keeps the original's
    // world placement instead. Without a parent (a destroyed or template
    // parent counts as none) it takes the original's world position and
    // rotation. Awake and OnEnable run for its active parts
    // before this returns. Null or destroyed originals give nullptr.
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                                   bool worldPositionStays = false);
    // Called by Instantiate for every copied component after its own
    // RemapReferences: the asset layer points described object-reference
    // fields at the copies through it.
    using CopyRemap = void (*)(Component& copy, const CopyMap& map);
    static void SetCopyRemap(CopyRemap remap) { copyRemap_ = remap; }

    // The first active scene object with this name. A name containing '/'
    // is a path ("UI Root/Camera"); a leading '/' anchors it at the top
    // level.
    static GameObject* Find(std::string_view nameOrPath);
    // The first active scene object with this tag.
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    // Any live scene or template object by instance id.
    static GameObject* FindByInstanceID(std::uint64_t id);

    Transform* transform() const { return IsDestroyed() ? nullptr : transform_; }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) {
        if (!IsDestroyed()) tag_ = std::move(tag);
    }
    bool CompareTag(std::string_view tag) const { return !IsDestroyed() && tag_ == tag; }
    int layer() const { return layer_; }
    // Ids outside 0..31 are ignored.
    void set_layer(int layer);

    bool activeSelf() const { return !IsDestroyed() && activeSelf_; }
    bool activeInHierarchy() const { return !IsDestroyed() && activeInHierarchy_; }
    void SetActive(bool active);
    bool isTemplate() const { return template_; }
    bool isPersistent() const;

    // Adds a component; nullptr on a destroyed object or for a second
    // Transform.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        if (IsDestroyed()) return nullptr;
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        T* raw = c.get();
        return Attach(std::move(c), CallbackMaskOf<T>()) ? raw : nullptr;
    }
    // Adds a component made elsewhere (a factory by type name, say).
    // `callbacks` says which per-frame calls it takes part in.
    Component* AddComponent(std::shared_ptr<Component> component, std::uint8_t callbacks = kAllCallbacks);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        }
        return out;
    }
    // Depth-first from this object; inactive objects are skipped unless
    // asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitTree(includeInactive, [&](GameObject* go) { return (found = go->GetComponent<T>()) != nullptr; });
        return found;
    }
    // Visits this object and every object below it depth-first, parents
    // before their children and children in order, skipping inactive
    // subtrees unless asked for; stops when `visit` answers true (and then
    // answers true). Hierarchies may be as deep as scripts make them, so the
    // walk keeps its own stack instead of recursing. `visit` must not change
    // the hierarchy.
    template <class F>
    bool VisitTree(bool includeInactive, F&& visit) const {
        if (IsDestroyed()) return false;
        // The objects belong to the scene; a const walk still hands them on
        // as the scene's own.
        std::vector<GameObject*> stack{const_cast<GameObject*>(this)};
        while (!stack.empty()) {
            GameObject* go = stack.back();
            stack.pop_back();
            if (!includeInactive && !go->activeInHierarchy_) continue;
            if (visit(go)) return true;
            const auto& children = go->transform_->children_;
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (GameObject* child = (*it)->gameObject()) stack.push_back(child);
        }
        return false;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its parents.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform(); t; t = t->parent()) {
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    std::size_t componentCount() const { return components_.size(); }
    Component* GetComponentAt(std::size_t index) const {
        return index < components_.size() ? components_[index].get() : nullptr;
    }

    // Sends the message to every component of this object that answers it
    // (in component order); true when one did.
    bool SendMessage(std::string_view method, const MessageArg& arg = {});
    // The same with a name resolved ahead of time (`Messages::Id`).
    bool SendMessage(MessageId id, const MessageArg& arg = {});
    // The same for this object and every object below it (active ones only
    // unless asked for).
    void BroadcastMessage(std::string_view method, const MessageArg& arg = {}, bool includeInactive = false);

private:
    struct Key {
        explicit Key() = default;
    };

public:
    // Made only by Create, CreateTemplate and Instantiate.
    GameObject(Key, std::string name, bool isTemplate);

private:
    static GameObject* Make(std::string name, bool isTemplate);
    static inline CopyRemap copyRemap_ = nullptr;
    static GameObject* CopyTree(const GameObject* src, CopyMap& map, std::vector<std::pair<const Component*, Component*>>& copies);
    friend class Component;
    friend class Behaviour;
    friend class Transform;
    friend class Scene;
    friend struct SceneAccess;

    bool Attach(std::shared_ptr<Component> c, std::uint8_t callbacks);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        VisitTree(includeInactive, [&](GameObject* go) {
            for (auto& c : go->components_) {
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
            }
            return false;
        });
    }
    // Recomputes activeInHierarchy below this object and delivers the calls
    // that follow from the change.
    void RefreshActive();
    // This object's part of it: true when its state changed and its
    // children are to be refreshed in turn.
    bool RefreshActiveSelf();
    void DestroyNow() override;

    // A message delivery under way on this object. It walks the component
    // list in place; the first change to the list while it walks keeps the
    // list as it was for it (and for every delivery around it), so a
    // delivery sees the components present when it began, as a copy taken
    // up front would, without copying on every send.
    struct SendFrame {
        SendFrame* outer = nullptr;
        bool kept = false;
        std::vector<Component*> components;
    };
    // Called before every change to components_.
    void KeepComponentsForSenders();

    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool template_ = false;
    bool persistent_ = false;
    bool destroying_ = false;
    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    SendFrame* senders_ = nullptr;  // innermost delivery under way, if any
};

// Components of type T on active scene objects, in scene order.
template <class T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    for (GameObject* root : Scene::GetRootGameObjects()) {
        for (T* t : root->GetComponentsInChildren<T>(false)) out.push_back(t);
    }
    return out;
}

template <class T>
T* FindObjectOfType() {
    for (GameObject* root : Scene::GetRootGameObjects()) {
        if (T* t = root->GetComponentInChildren<T>(false)) return t;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    GameObject* go = gameObject();
    return go ? go->GetComponent<T>() : nullptr;
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    GameObject* go = gameObject();
    return go ? go->GetComponentInChildren<T>(includeInactive) : nullptr;
}

}  // namespace engine
