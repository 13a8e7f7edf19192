// Scene objects, components and the scene that holds them: one file, since
// they share the scene's state (the object registry, the call lists and the
// destroy queues).
#include "engine/core/Scene.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

enum ListKind { kUpdateList = 0, kLateList = 1, kFixedList = 2 };

// Each listed behaviour stores its index here in its own slot_, so removal needs no search.
// Entries may be null while dirty is set. iterating counts the passes under way, and nothing may
// shift position until it is back to zero.
struct CallList {
    std::vector<Behaviour*> items;
    int iterating = 0;
    bool dirty = false;
};

struct PendingDestroy {
    Ref<Object> target;
    double at = 0;
};

struct SceneState {
    // Every live object, scene and template; the one owner of their memory.
    std::unordered_map<std::uint64_t, std::shared_ptr<GameObject>> objects;
    // Top-level scene objects by instance id, which is creation order.
    std::map<std::uint64_t, GameObject*> roots;
    // Counts every object that is not a template, children as well as roots. Make raises it and
    // Finish lowers it.
    std::size_t sceneObjects = 0;
    CallList lists[3];
    // Behaviours that were enabled but have not had Start yet. Being handles, they read as null in
    // RunStarts if destroyed in the meantime.
    std::vector<Ref<Behaviour>> pendingStart;
    std::vector<PendingDestroy> pendingDestroy;
    // Destroyed objects and components, kept until the end of the frame so
    // that plain pointers taken during the frame stay valid.
    std::vector<std::shared_ptr<Object>> graveyard;
    std::string name = "Main";
};

SceneState& S() {
    static SceneState s;
    return s;
}

// Deliveries of messages under way (they hold plain component pointers).
int& Sending() {
    static int n = 0;
    return n;
}

}  // namespace

// ---------------------------------------------------------------- internals

// Private helpers of the scene, reached by the friend classes.
struct SceneAccess {
    static void AddToList(Behaviour* b, int kind) {
        // A slot of 0 or more means already listed, so registering twice cannot cause two calls
        // per frame.
        if (b->slot_[kind] >= 0) return;
        CallList& l = S().lists[kind];
        b->slot_[kind] = static_cast<std::int32_t>(l.items.size());
        l.items.push_back(b);
    }
    static void RemoveFromList(Behaviour* b, int kind) {
        std::int32_t slot = b->slot_[kind];
        if (slot < 0) return;
        CallList& l = S().lists[kind];
        // The entry is blanked, not erased, so that a pass under way keeps its place. Removing B
        // from [A, B, C] leaves [A, null, C]; Compact later makes it [A, C] and moves C's slot
        // from 2 to 1.
        if (static_cast<std::size_t>(slot) < l.items.size() && l.items[slot] == b) l.items[slot] = nullptr;
        b->slot_[kind] = -1;
        l.dirty = true;
    }
    static void Compact(CallList& l) {
        // Moving entries during a pass would make RunList skip some of them, so the work waits
        // until the outermost pass has ended. Order is kept.
        if (!l.dirty || l.iterating > 0) return;
        std::size_t w = 0;
        for (std::size_t r = 0; r < l.items.size(); ++r) {
            Behaviour* b = l.items[r];
            if (!b) continue;
            l.items[w] = b;
            for (int k = 0; k < 3; ++k) {
                // A list does not know its own kind; comparing addresses finds which of the three
                // slots has to be rewritten.
                if (&S().lists[k] == &l) b->slot_[k] = static_cast<std::int32_t>(w);
            }
            ++w;
        }
        l.items.resize(w);
        l.dirty = false;
    }
    static void Register(Behaviour* b) {
        if (b->callbacks_ & kCallUpdate) AddToList(b, kUpdateList);
        if (b->callbacks_ & kCallLateUpdate) AddToList(b, kLateList);
        if (b->callbacks_ & kCallFixedUpdate) AddToList(b, kFixedList);
    }
    static void Unregister(Behaviour* b) {
        for (int k = 0; k < 3; ++k) RemoveFromList(b, k);
    }

    // The object just became (or already is) active in the scene: wake the
    // behaviour and enable it.
    static void Activate(Behaviour* b) {
        GameObject* go = b->owner_;
        // Templates stop here, which is why nothing attached to them ever gets Awake, OnEnable or
        // Start through this path.
        if (!go || go->template_ || b->IsDestroyed() || b->destroying_) return;
        if (!b->awoken_) {
            // Set ahead of the call so that a nested Activate cannot wake the behaviour twice.
            // Awake may destroy the behaviour or deactivate its object, hence the second look at
            // the state before going on.
            b->awoken_ = true;
            b->Awake();
            if (b->IsDestroyed() || b->destroying_ || !go->activeInHierarchy_) return;
        }
        if (b->enabled_ && !b->enableDelivered_) {
            // enableDelivered_ pairs each OnEnable with one OnDisable. It is set before the
            // callback, so a behaviour that disables itself inside OnEnable still gets its
            // OnDisable, while one that disables itself in Awake gets neither.
            b->enableDelivered_ = true;
            // Only started behaviours are listed, so the per-frame passes
            // need no test of their own.
            if (b->started_) {
                Register(b);
            } else if (!b->startQueued_) {
                // A behaviour switched off and on again before its first Start stays queued once,
                // not twice.
                b->startQueued_ = true;
                S().pendingStart.emplace_back(b);
            }
            b->OnEnable();
        }
    }
    static void Deactivate(Behaviour* b) {
        // An entry in pendingStart is left where it is; RunStarts drops it when it finds
        // enableDelivered_ false.
        if (!b->enableDelivered_) return;
        b->enableDelivered_ = false;
        Unregister(b);
        b->OnDisable();
    }

    static void MarkPersistent(GameObject* go) { go->persistent_ = true; }
    static void Bury(std::shared_ptr<Object> o) { S().graveyard.push_back(std::move(o)); }

    static void InsertRoot(GameObject* go) {
        if (go->template_) return;
        S().roots.emplace(go->GetInstanceID(), go);
    }
    static void EraseRoot(GameObject* go) { S().roots.erase(go->GetInstanceID()); }

    static void DestroyBehaviour(Behaviour* b) {
        if (b->destroying_ || b->IsDestroyed()) return;
        // The flag goes up first, so callbacks that destroy or toggle this behaviour again are
        // turned away. OnDestroy goes only to behaviours that had Awake. The object is not marked
        // destroyed here: that is left to Component::DestroyNow or Finish.
        b->destroying_ = true;
        Deactivate(b);
        if (b->awoken_) b->OnDestroy();
        Unregister(b);
        Tasks::StopOwnedBy(b->GetInstanceID());
    }

    // Destroys a whole subtree: each object's components (OnDisable, then
    // OnDestroy), then its children, then the object itself. The walk keeps
    // its own stack: a hierarchy may be deeper than the thread's stack.
    static void DestroyTree(GameObject* top) {
        struct Frame {
            GameObject* go;
            std::vector<Transform*> children;  // as they were after the object's callbacks
            std::size_t next = 0;
        };
        std::vector<Frame> stack;
        auto enter = [&stack](GameObject* go) {
            if (go->IsDestroyed()) return;
            go->destroying_ = true;
            // A copy of the list holds the components alive and the loop valid while their
            // callbacks add or remove others.
            auto comps = go->components_;
            for (auto& c : comps) {
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) DestroyBehaviour(b);
            }
            stack.push_back({go, go->transform_->children_});
        };
        // For A with children B and C the order is: A's callbacks, B's callbacks, B finished, C's
        // callbacks, C finished, A finished. A child's callbacks can therefore still reach its
        // parent object.
        enter(top);
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.children.size()) {
                if (GameObject* cg = f.children[f.next++]->owner_) enter(cg);  // may move f
                continue;
            }
            // Taken out before the pop, which ends the life of f.
            GameObject* go = f.go;
            stack.pop_back();
            Finish(go);
        }
    }
    // The object's own end, once its children are gone.
    static void Finish(GameObject* go) {
        // Must come before the list is emptied, since a SendMessage under way on this object may
        // still be walking it.
        go->KeepComponentsForSenders();
        for (auto& c : go->components_) {
            // The qualified call only sets the destroyed flag. The virtual one would turn back at
            // transforms and at behaviours already marked destroying_, leaving them unmarked.
            c->Object::DestroyNow();
            Bury(c);
        }
        go->components_.clear();
        go->transform_->children_.clear();
        go->transform_->parent_ = nullptr;
        auto it = S().objects.find(go->GetInstanceID());
        if (it != S().objects.end()) {
            // The graveyard takes a share before the map gives up its own, so go stays valid for
            // the lines that follow.
            Bury(it->second);
            S().objects.erase(it);
        }
        if (!go->template_ && S().sceneObjects > 0) --S().sceneObjects;
        EraseRoot(go);
        go->Object::DestroyNow();
    }
};

// ---------------------------------------------------------------- Object

void Object::Destroy(Object* obj, float delaySeconds) {
    if (IsNull(obj)) return;
    if (dynamic_cast<Transform*>(obj)) {
        Debug::LogError("Destroying the transform component is not permitted. Destroy the object instead.");
        return;
    }
    // Only queued here; RunDestroys carries it out. Queuing the same object twice does no harm,
    // because the second handle reads as null by then. A negative delay counts as zero.
    S().pendingDestroy.push_back({Ref<Object>(obj), Time::timeAsDouble() + std::max(0.0f, delaySeconds)});
}

void Object::DestroyImmediate(Object* obj) {
    if (IsNull(obj)) return;
    if (dynamic_cast<Transform*>(obj)) {
        Debug::LogError("Destroying the transform component is not permitted. Destroy the object instead.");
        return;
    }
    // Virtual: a GameObject takes its whole subtree along, a component only itself.
    obj->DestroyNow();
}

void Object::DontDestroyOnLoad(Object* obj) {
    if (IsNull(obj)) return;
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
    }
    if (!go || go->isTemplate()) return;
    // The flag goes on the root as it is now. isPersistent and Scene::Load look at the root too,
    // so a child moved under another root later follows that root's flag.
    SceneAccess::MarkPersistent(go->transform()->root()->gameObject());
}

// ---------------------------------------------------------------- Component

Transform* Component::transform() const {
    GameObject* go = gameObject();
    return go ? go->transform() : nullptr;
}

const std::string& Component::name() const {
    // Returned by reference, so the empty answer needs a string that outlives the call.
    static const std::string empty;
    GameObject* go = gameObject();
    return go ? go->name() : empty;
}

void Component::set_name(std::string name) {
    if (GameObject* go = gameObject()) go->set_name(std::move(name));
}

const std::string& Component::tag() const {
    static const std::string empty;
    GameObject* go = gameObject();
    return go ? go->tag() : empty;
}

bool Component::CompareTag(std::string_view tag) const {
    GameObject* go = gameObject();
    return go && go->CompareTag(tag);
}

bool Component::SendMessage(std::string_view method, const MessageArg& arg) const {
    GameObject* go = gameObject();
    return go && go->SendMessage(method, arg);
}

void Component::DestroyNow() {
    if (IsDestroyed()) return;
    if (dynamic_cast<Transform*>(this)) return;  // dies with its object only
    if (auto* b = dynamic_cast<Behaviour*>(this)) {
        // Reached when a behaviour destroys itself from its own OnDisable or OnDestroy; the outer
        // call finishes the job.
        if (b->destroying_) return;
        SceneAccess::DestroyBehaviour(b);
    }
    if (GameObject* go = owner_) {
        auto& list = go->components_;
        // Looked up only after the callbacks, which may have changed the list.
        auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; });
        if (it != list.end()) {
            // The order matters: running deliveries copy the list while this component is still in
            // it, then the graveyard takes a share, and only then is the entry erased. Without
            // that share, the erase could free the object whose method is running.
            go->KeepComponentsForSenders();
            SceneAccess::Bury(*it);
            list.erase(it);
        }
    }
    Object::DestroyNow();
}

// ---------------------------------------------------------------- Behaviour

void Behaviour::set_enabled(bool on) {
    if (IsDestroyed() || destroying_ || enabled_ == on) return;
    enabled_ = on;
    GameObject* go = owner_;
    // The new value is stored even when nothing is delivered. Once the object becomes active,
    // Activate reads enabled_ and acts on it.
    if (!go || go->template_ || !go->activeInHierarchy_ || !awoken_) return;
    if (on) {
        SceneAccess::Activate(this);
    } else {
        // This does not stop the behaviour's tasks. They end when its object is deactivated, when
        // the behaviour is destroyed, or on request.
        SceneAccess::Deactivate(this);
    }
}

bool Behaviour::isActiveAndEnabled() const {
    GameObject* go = gameObject();
    return go && enabled_ && awoken_ && go->activeInHierarchy();
}

TaskHandle Behaviour::StartTask(Task task) {
    if (IsDestroyed() || destroying_ || !owner_) return {};
    // Deactivation ends a behaviour's tasks, so none may start while its
    // object is inactive (or a template, which is never active in the scene).
    if (owner_->template_ || !owner_->activeInHierarchy_) {
        Debug::LogWarning("Task not started: the object \"" + owner_->name() + "\" is not active");
        return {};
    }
    // Tasks are tied to the instance id and not to a pointer; ids are never reused, so StopOwnedBy
    // cannot hit another object's tasks.
    return Tasks::Start(std::move(task), GetInstanceID());
}

bool Behaviour::StopTask(const TaskHandle& handle) { return Tasks::Stop(handle); }

void Behaviour::StopAllTasks() { Tasks::StopOwnedBy(GetInstanceID()); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Key, std::string name, bool isTemplate) : Object(std::move(name)), template_(isTemplate) {}

GameObject* GameObject::Make(std::string name, bool isTemplate) {
    auto go = std::make_shared<GameObject>(Key{}, std::move(name), isTemplate);
    auto t = std::make_shared<Transform>();
    // Linked by hand, since Attach refuses transforms. This makes the transform the first
    // component, and code throughout relies on transform_ being set.
    t->owner_ = go.get();
    go->transform_ = t.get();
    go->components_.push_back(std::move(t));
    GameObject* raw = go.get();
    S().objects.emplace(raw->GetInstanceID(), std::move(go));
    if (!isTemplate) ++S().sceneObjects;
    // Does nothing for templates, so the searches and scene unloading, which start from the roots,
    // do not see them.
    SceneAccess::InsertRoot(raw);
    return raw;
}

GameObject* GameObject::Create(std::string name) { return Make(std::move(name), false); }

GameObject* GameObject::CreateTemplate(std::string name) { return Make(std::move(name), true); }

GameObject* GameObject::CopyTree(const GameObject* top, CopyMap& map,
                                 std::vector<std::pair<const Component*, Component*>>& copies) {
    // Objects are copied parents first and children in order (the order
    // of their instance ids), with a stack of our own rather than recursion:
    // the original may be deeper than the thread's stack.
    auto copyOne = [&](const GameObject* src) {
        GameObject* go = Make(src->name(), false);
        // Make has listed the copy as a root. It is taken off again because only the top of the
        // tree may become one, and Instantiate decides that.
        SceneAccess::EraseRoot(go);  // placed by the caller
        go->tag_ = src->tag_;
        go->layer_ = src->layer_;
        go->activeSelf_ = src->activeSelf_;
        go->activeInHierarchy_ = false;  // woken by the caller
        Transform* t = go->transform_;
        t->localPosition_ = src->transform_->localPosition_;
        t->localRotation_ = src->transform_->localRotation_;
        t->localScale_ = src->transform_->localScale_;
        // The map leads from each original object, transform and component to its copy;
        // RemapReferences uses it to point copied references into the new tree.
        map[src] = go;
        map[src->transform_] = t;
        for (auto& c : src->components_) {
            if (c.get() == src->transform_ || c->IsDestroyed()) continue;
            std::shared_ptr<Component> copy = c->Clone();
            if (!copy) {
                Debug::LogWarning("Instantiate: a component of \"" + src->name() + "\" cannot be copied and is left out");
                continue;
            }
            copy->owner_ = go;
            if (auto* b = dynamic_cast<Behaviour*>(copy.get())) {
                // The copy starts a life of its own: with these flags cleared it gets its own
                // Awake, OnEnable and Start. Slots of -1 are needed because AddToList passes over
                // a behaviour whose slot is 0 or more.
                b->awoken_ = b->started_ = b->enableDelivered_ = b->startQueued_ = b->destroying_ = false;
                b->slot_[0] = b->slot_[1] = b->slot_[2] = -1;
            }
            map[c.get()] = copy.get();
            copies.emplace_back(c.get(), copy.get());
            go->components_.push_back(std::move(copy));
        }
        return go;
    };
    GameObject* root = copyOne(top);
    // (original, the copy of its parent), the next one on top.
    std::vector<std::pair<const GameObject*, Transform*>> stack;
    auto pushChildren = [&stack](const GameObject* src, Transform* copyParent) {
        const auto& children = src->transform_->children_;
        // Pushed in reverse so that the first child is popped first. Children B and C go on as C,
        // B; B's own children then land above C and are copied before it.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back((*it)->owner_, copyParent);
    };
    pushChildren(top, root->transform_);
    while (!stack.empty()) {
        // Copied by value, because the pop and the later pushes would invalidate a reference.
        auto [src, parent] = stack.back();
        stack.pop_back();
        GameObject* cc = copyOne(src);
        cc->transform_->parent_ = parent;
        parent->children_.push_back(cc->transform_);
        pushChildren(src, cc->transform_);
    }
    return root;
}

GameObject* GameObject::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    if (IsNull(original)) return nullptr;
    // A destroyed parent or a template counts as no parent, so the copy becomes a root. Copies are
    // always scene objects, whatever the original was.
    if (parent && (parent->IsDestroyed() || parent->owner_->template_)) parent = nullptr;
    CopyMap map;
    std::vector<std::pair<const Component*, Component*>> copies;
    GameObject* copy = CopyTree(original, map, copies);
    copy->Object::set_name(original->name() + "(Clone)");
    Transform* t = copy->transform_;
    const Transform* src = original->transform_;
    if (parent) {
        t->parent_ = parent;
        parent->children_.push_back(t);
        if (worldPositionStays) {
            t->set_position(src->position());
            t->set_rotation(src->rotation());
            // Divides the parent's scale out: world scale 2 under a parent of world scale 4 gives
            // a local scale of 0.5. Without worldPositionStays the copied local values stand, now
            // relative to the new parent.
            t->localScale_ = Vector3::SafeDivide(src->lossyScale(), parent->lossyScale());
        }
    } else {
        SceneAccess::InsertRoot(copy);
        // A root's local space is the world, so the original's world position and rotation become
        // local values here. worldPositionStays makes no difference in this branch.
        t->localPosition_ = src->position();
        t->localRotation_ = src->rotation();
    }
    for (auto& [from, to] : copies) {
        // Done once the whole tree is copied, so that references to objects later in the tree are
        // found as well, and before RefreshActive, so that Awake already sees the remapped ones.
        to->RemapReferences(map);
        if (copyRemap_) copyRemap_(*to, map);
    }
    // Awake and OnEnable run inside this call; Start waits for RunStarts.
    copy->RefreshActive();
    return copy;
}

GameObject* GameObject::FindByInstanceID(std::uint64_t id) {
    // Finds templates and inactive objects too. Destroyed ones were taken out by Finish.
    auto it = S().objects.find(id);
    return it == S().objects.end() ? nullptr : it->second.get();
}

namespace {

template <class F>
GameObject* FirstActive(GameObject* go, const F& match) {
    GameObject* hit = nullptr;
    go->VisitTree(false, [&](GameObject* g) {
        if (!match(g)) return false;
        hit = g;
        return true;
    });
    return hit;
}

template <class F>
void EachActive(GameObject* go, const F& fn) {
    go->VisitTree(false, [&](GameObject* g) {
        fn(g);
        return false;
    });
}

// A copy, so callers may create or destroy roots while they walk it. The order is that of
// creation.
std::vector<GameObject*> Roots() {
    std::vector<GameObject*> out;
    out.reserve(S().roots.size());
    for (auto& [id, go] : S().roots) out.push_back(go);
    return out;
}

}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    auto slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (GameObject* r : Roots()) {
            if (GameObject* hit = FirstActive(r, [&](GameObject* g) { return g->name() == nameOrPath; })) return hit;
        }
        return nullptr;
    }
    // A leading slash ties the path to the roots. "/A/B/C" becomes first "A" and rest "B/C", tried
    // on active roots only; "A/B/C" is tried from every active object called A.
    bool anchored = slash == 0;
    std::string_view path = anchored ? nameOrPath.substr(1) : nameOrPath;
    slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    auto tryFrom = [&](GameObject* g) -> GameObject* {
        if (g->name() != first) return nullptr;
        Transform* t = rest.empty() ? g->transform() : g->transform()->Find(rest);
        // The object at the end of the path is tested for itself, as the start being active does
        // not make its descendants so.
        return t && t->gameObject()->activeInHierarchy() ? t->gameObject() : nullptr;
    };
    for (GameObject* r : Roots()) {
        if (anchored) {
            if (!r->activeInHierarchy()) continue;
            if (GameObject* hit = tryFrom(r)) return hit;
        } else {
            GameObject* found = nullptr;
            // FirstActive would hand back the object where the path starts, so the lambda keeps
            // the one where it ends.
            FirstActive(r, [&](GameObject* g) { return (found = tryFrom(g)) != nullptr; });
            if (found) return found;
        }
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* r : Roots()) {
        if (GameObject* hit = FirstActive(r, [&](GameObject* g) { return g->tag_ == tag; })) return hit;
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* r : Roots()) {
        EachActive(r, [&](GameObject* g) {
            if (g->tag_ == tag) out.push_back(g);
        });
    }
    return out;
}

void GameObject::set_layer(int layer) {
    if (IsDestroyed() || layer < 0 || layer > 31) return;
    layer_ = layer;
}

bool GameObject::isPersistent() const {
    if (IsDestroyed() || template_) return false;
    return transform_->root()->owner_->persistent_;
}

void GameObject::SetActive(bool active) {
    if (IsDestroyed() || activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive();
}

bool GameObject::RefreshActiveSelf() {
    if (IsDestroyed()) return false;
    Transform* p = transform_->parent_;
    // Active means switched on itself and under an active parent: a child with activeSelf_ true
    // below an inactive parent gives false.
    bool now = activeSelf_ && (p == nullptr || p->owner_->activeInHierarchy_);
    if (now == activeInHierarchy_) return false;
    // Written before the callbacks, so they see the new state and a nested change can be noticed
    // below.
    activeInHierarchy_ = now;
    if (!template_) {
        auto comps = components_;
        for (auto& c : comps) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b) continue;
            if (now) {
                SceneAccess::Activate(b);
            } else {
                SceneAccess::Deactivate(b);
                // Called for disabled behaviours as well: Deactivate returns at once for them, yet
                // they may still have tasks running.
                Tasks::StopOwnedBy(b->GetInstanceID());
            }
            // When a callback has flipped the state back, its own nested refresh has dealt with
            // the object, so the rest of this round is dropped. False also keeps the caller out of
            // the children.
            if (IsDestroyed() || activeInHierarchy_ != now) return false;  // a callback changed things
        }
    }
    return true;
}

void GameObject::RefreshActive() {
    // Depth-first with a stack of our own (the hierarchy may be deeper than
    // the thread's stack). Each object's children are taken as they are
    // after its own callbacks; a child moved away meanwhile is passed over.
    struct Frame {
        Transform* parent;
        std::vector<Transform*> children;
        std::size_t next = 0;
    };
    // If this object's state did not change, its children's cannot have either, so the walk ends
    // here. The same rule prunes unchanged children below.
    if (!RefreshActiveSelf()) return;
    std::vector<Frame> stack;
    stack.push_back({transform_, transform_->children_});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.children.size()) {
            stack.pop_back();
            continue;
        }
        Transform* child = f.children[f.next++];
        if (child->IsDestroyed() || child->parent_ != f.parent) continue;
        GameObject* go = child->owner_;
        if (go->RefreshActiveSelf()) stack.push_back({go->transform_, go->transform_->children_});  // may move f
    }
}

bool GameObject::Attach(std::shared_ptr<Component> c, std::uint8_t callbacks) {
    // A component belongs to one object for life, and each object has just the transform made with
    // it; anything else is refused.
    if (!c || c->owner_ || c->IsDestroyed() || dynamic_cast<Transform*>(c.get())) return false;
    c->owner_ = this;
    Component* raw = c.get();
    // Set before Activate, because Register reads these bits to choose the per-frame lists.
    if (auto* b = dynamic_cast<Behaviour*>(raw)) b->callbacks_ = callbacks;
    KeepComponentsForSenders();
    components_.push_back(std::move(c));
    // On an active object Awake and OnEnable run before AddComponent returns, so fields the caller
    // sets afterwards are not there for them yet.
    if (auto* b = dynamic_cast<Behaviour*>(raw); b && !template_ && activeInHierarchy_) SceneAccess::Activate(b);
    return true;
}

Component* GameObject::AddComponent(std::shared_ptr<Component> component, std::uint8_t callbacks) {
    if (IsDestroyed()) return nullptr;
    Component* raw = component.get();
    return Attach(std::move(component), callbacks) ? raw : nullptr;
}

bool GameObject::SendMessage(std::string_view method, const MessageArg& arg) {
    return SendMessage(Messages::Find(method), arg);
}

bool GameObject::SendMessage(MessageId id, const MessageArg& arg) {
    if (IsDestroyed() || id == kNoMessage) return false;
    // Plain pointers are enough: a component destroyed meanwhile stays in
    // the graveyard until the end of the frame while a delivery is under way.
    struct Guard {
        // Chains the frames of nested sends on this object, innermost first. The destructor
        // unlinks its frame on every way out, so senders_ never points at a dead stack frame.
        GameObject& go;
        SendFrame frame;
        explicit Guard(GameObject& g) : go(g) {
            frame.outer = g.senders_;
            ++Sending();
            go.senders_ = &frame;
        }
        ~Guard() {
            go.senders_ = frame.outer;
            --Sending();
        }
    } guard(*this);
    const SendFrame& frame = guard.frame;
    bool any = false;
    // The transform answers no message (no type can derive from it), so it
    // is passed over without being touched.
    const Component* own = transform_;
    for (std::size_t i = 0;; ++i) {
        Component* c;
        // Reads the live list until a change forces a copy, then goes on in the copy with the same
        // index. If A in [T, A, B, C] destroys itself at index 1, the live list becomes [T, B, C]
        // and index 2 would skip B; the copy still has B there.
        if (!frame.kept) [[likely]] {
            if (i >= components_.size()) break;
            c = components_[i].get();
        } else {
            if (i >= frame.components.size()) break;
            c = frame.components[i];
        }
        if (c == own || c->IsDestroyed()) continue;
        // Deliver stands first so that it is not short-circuited: every component gets the message
        // even after one has answered.
        any = Messages::Deliver(*c, id, arg) || any;
    }
    return any;
}

void GameObject::KeepComponentsForSenders() {
    // Has to run before each change to components_. It can stop at the first frame already kept,
    // since the frames outside it were copied no later. Frames begun afterwards read the changed
    // list directly.
    for (SendFrame* f = senders_; f && !f->kept; f = f->outer) {
        f->components.reserve(components_.size());
        for (auto& c : components_) f->components.push_back(c.get());
        f->kept = true;
    }
}

void GameObject::BroadcastMessage(std::string_view method, const MessageArg& arg, bool includeInactive) {
    // Each object's children are taken after its own handlers ran, and held
    // by handle, so objects a handler destroys are passed over. The walk
    // keeps its own stack: the hierarchy may be deeper than the thread's.
    auto deliver = [&](GameObject* go, std::vector<std::vector<Ref<GameObject>>>& stack) {
        if (go->IsDestroyed() || (!includeInactive && !go->activeInHierarchy_)) return;
        Ref<GameObject> self(go);
        go->SendMessage(method, arg);
        // If the handler destroyed its own object, the children went with it and there is nothing
        // left to visit.
        if (!self) return;
        std::vector<Ref<GameObject>> refs;
        refs.reserve(go->transform_->children_.size());
        // Stored in reverse, so that taking from the back visits the children in order.
        for (auto it = go->transform_->children_.rbegin(); it != go->transform_->children_.rend(); ++it)
            refs.emplace_back((*it)->owner_);
        stack.push_back(std::move(refs));
    };
    std::vector<std::vector<Ref<GameObject>>> stack;  // each level's children still to visit, last first
    deliver(this, stack);
    while (!stack.empty()) {
        auto& level = stack.back();
        if (level.empty()) {
            stack.pop_back();
            continue;
        }
        Ref<GameObject> next = std::move(level.back());
        level.pop_back();
        if (GameObject* g = next.get()) deliver(g, stack);  // may move level
    }
}

void GameObject::DestroyNow() {
    // destroying_ turns away a second request made by the callbacks that run further down.
    if (IsDestroyed() || destroying_) return;
    destroying_ = true;
    // Leave the parent first, so the subtree's callbacks see it gone.
    if (transform_->parent_) {
        auto& sib = transform_->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), transform_), sib.end());
        transform_->parent_ = nullptr;
    } else {
        SceneAccess::EraseRoot(this);
    }
    SceneAccess::DestroyTree(this);
}

// ---------------------------------------------------------------- Transform (hierarchy)

void Transform::DetachFromParent() {
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        parent_ = nullptr;
    } else if (owner_) {
        SceneAccess::EraseRoot(owner_);
    }
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (IsDestroyed() || !owner_ || owner_->destroying_) return false;
    // Setting the same parent again succeeds without effect; the place among the siblings does not
    // change.
    if (parent == parent_) return true;
    if (parent) {
        if (parent->IsDestroyed() || !parent->owner_ || parent->owner_->destroying_) return false;
        // Hanging a transform below itself or its own descendant would make a loop, and the walks
        // up and down the tree would not end.
        if (parent == this || parent->IsChildOf(this)) return false;
        // Templates and scene objects may not share a tree, as activation and counting treat them
        // differently.
        if (parent->owner_->template_ != owner_->template_) return false;
    }
    // Read while the old parent is still linked, since world values depend on it.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    // The subtree left behind changed too (stamps, see MarkChanged).
    for (Transform* t = parent_; t && t->changeStamp_ != sChangeEpoch; t = t->parent_) t->changeStamp_ = sChangeEpoch;
    DetachFromParent();
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
    } else {
        // Roots are sorted by instance id, so a detached object returns to its place by creation,
        // not to the end.
        SceneAccess::InsertRoot(owner_);
    }
    if (worldPositionStays) {
        // Expresses the old world placement in the new parent's space: world x 5 under a plain
        // parent at x 2 becomes local 3. Otherwise the local values stay and the object moves with
        // its new parent.
        localPosition_ = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
        localRotation_ = parent ? Quaternion::Normalize(Quaternion::Inverse(parent->rotation()) * worldRot) : worldRot;
        localScale_ = parent ? Vector3::SafeDivide(worldScale, parent->lossyScale()) : worldScale;
    }
    MarkChanged();
    // The new parent may be active where the old was not, or the reverse. The callbacks this sets
    // off run last, when the links and the placement are complete.
    owner_->RefreshActive();
    return true;
}

void Transform::DetachChildren() {
    if (IsDestroyed()) return;
    // SetParent takes each child out of children_, so the loop needs a copy.
    auto children = children_;
    for (Transform* c : children) c->SetParent(nullptr, true);
}

// ---------------------------------------------------------------- Scene

const std::string& Scene::name() { return S().name; }

void Scene::Load(std::string name) {
    for (GameObject* r : Roots()) {
        Ref<GameObject> ref(r);
        // An earlier root's callbacks may have destroyed this one, which the handle shows.
        // Templates are not among the roots and survive, as does a root created by the callbacks
        // during this loop.
        if (ref && !r->persistent_) Object::DestroyImmediate(r);
    }
    S().name = std::move(name);
}

void Scene::DestroyAll() {
    for (GameObject* r : Roots()) Object::DestroyImmediate(r);
    // The second pass takes the templates, which are not roots, and root objects that callbacks
    // created in the first. They are gathered beforehand because destroying erases from the map
    // being walked.
    std::vector<GameObject*> rest;
    for (auto& [id, go] : S().objects) {
        if (!go->transform_->parent_) rest.push_back(go.get());
    }
    for (GameObject* g : rest) Object::DestroyImmediate(g);
    // Emptied only now, since the callbacks above may have queued more.
    S().pendingDestroy.clear();
    S().pendingStart.clear();
    for (auto& l : S().lists) SceneAccess::Compact(l);
    // A message being delivered holds plain pointers to its components.
    if (Sending() == 0) S().graveyard.clear();
    S().name = "Main";
}

std::vector<GameObject*> Scene::GetRootGameObjects() { return Roots(); }

std::size_t Scene::objectCount() { return S().sceneObjects; }

void Scene::RunStarts() {
    // Starts may add components that need starting in turn.
    while (!S().pendingStart.empty()) {
        // Moved out whole, so that a Start which enables further behaviours fills a fresh queue
        // instead of the one being walked.
        auto batch = std::move(S().pendingStart);
        S().pendingStart.clear();
        for (auto& ref : batch) {
            Behaviour* b = ref.get();
            if (!b) continue;
            // Cleared even when Start is then skipped. A behaviour disabled before its turn can
            // thus be queued again when it is next enabled.
            b->startQueued_ = false;
            if (b->started_ || b->destroying_ || !b->enableDelivered_) continue;
            b->started_ = true;
            b->Start();
            // Listed only after Start, and only if Start left it enabled, so no Update comes
            // before Start. If Start already caused the listing, the slot test makes this a no-op.
            if (!b->IsDestroyed() && !b->destroying_ && b->enableDelivered_) SceneAccess::Register(b);
        }
    }
}

namespace {

template <class F>
void RunList(int kind, const F& call) {
    CallList& l = S().lists[kind];
    ++l.iterating;
    // Behaviours listed during the pass are appended and called in the same
    // pass; removed ones leave a null slot.
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        Behaviour* b = l.items[i];
        if (b) call(b);
    }
    --l.iterating;
    SceneAccess::Compact(l);
}

}  // namespace

void Scene::RunFixedUpdate() {
    RunList(kFixedList, [](Behaviour* b) {
        b->FixedUpdate();
    });
}

void Scene::RunUpdate() {
    RunList(kUpdateList, [](Behaviour* b) {
        b->Update();
    });
}

void Scene::RunLateUpdate() {
    RunList(kLateList, [](Behaviour* b) {
        b->LateUpdate();
    });
}

void Scene::RunDestroys() {
    auto& pending = S().pendingDestroy;
    if (!pending.empty()) {
        // The small allowance absorbs rounding in the sum of clock and delay: at clock 2.0 an
        // entry for 2.0000005 is due.
        const double now = Time::timeAsDouble() + 1e-6;
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        // Split before anything is destroyed, because callbacks may call Destroy and append to
        // this queue. Such requests wait for the next run, even with no delay.
        for (auto& p : pending) (p.at <= now ? due : later).push_back(std::move(p));
        pending = std::move(later);
        for (auto& p : due) {
            if (Object* o = p.target.get()) Object::DestroyImmediate(o);
        }
    }
    // From here on a plain pointer to a destroyed object is invalid unless a Ref holds it, so this
    // must run between callbacks, at the end of the frame.
    S().graveyard.clear();
}

namespace {

template <class F>
void Broadcast(const F& call) {
    // Targets are gathered first and held by handle, so handlers may destroy or create objects.
    // Each is tested again just before its call; behaviours added by a handler are not reached
    // this time.
    std::vector<Ref<Behaviour>> targets;
    for (GameObject* r : Roots()) {
        EachActive(r, [&](GameObject* g) {
            for (std::size_t i = 0; i < g->componentCount(); ++i) {
                if (auto* b = dynamic_cast<Behaviour*>(g->GetComponentAt(i))) targets.emplace_back(b);
            }
        });
    }
    for (auto& ref : targets) {
        Behaviour* b = ref.get();
        if (b && b->isActiveAndEnabled()) call(b);
    }
}

}  // namespace

void Scene::BroadcastPause(bool paused) {
    Broadcast([paused](Behaviour* b) { b->OnApplicationPause(paused); });
}

void Scene::BroadcastFocus(bool focused) {
    Broadcast([focused](Behaviour* b) { b->OnApplicationFocus(focused); });
}

void Scene::BroadcastQuit() {
    Broadcast([](Behaviour* b) { b->OnApplicationQuit(); });
}

void Scene::BroadcastLowMemory() {
    Broadcast([](Behaviour* b) { b->OnLowMemory(); });
}

}  // namespace engine
