#pragma once
// Placement of a scene object: local position, rotation and scale relative
// to an optional parent, and the ordered list of children. World values are
// computed from the chain of parents when read. Every object has exactly one
// transform, made with it; it cannot be removed.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform final : public Component {
public:
    Transform* parent() const { return IsDestroyed() ? nullptr : parent_; }
    // Moves under `parent` (nullptr: to the top level). With
    // `worldPositionStays` the world position, rotation and (as far as a
    // parent's rotation allows) scale are kept; otherwise the local values
    // are. A parent inside this object's own subtree, a destroyed parent, or
    // one of the other kind (a template's transform for a scene object or
    // the reverse) is refused and nothing changes.
    bool SetParent(Transform* parent, bool worldPositionStays = true);

    int childCount() const { return IsDestroyed() ? 0 : static_cast<int>(children_.size()); }
    // nullptr for an index out of range.
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A descendant by a path of names separated by '/' ("body/head"),
    // inactive ones included; nullptr when missing.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    Transform* root() const;
    void DetachChildren();

    Vector3 localPosition() const { return localPosition_; }
    void set_localPosition(Vector3 p) {
        if (!IsDestroyed()) {
            localPosition_ = p;
            MarkChanged();
        }
    }
    Quaternion localRotation() const { return localRotation_; }
    void set_localRotation(Quaternion q) {
        if (!IsDestroyed()) {
            localRotation_ = Quaternion::Normalize(q);
            MarkChanged();
        }
    }
    Vector3 localScale() const { return localScale_; }
    void set_localScale(Vector3 s) {
        if (!IsDestroyed()) {
            localScale_ = s;
            MarkChanged();
        }
    }
    // Euler angles in degrees, read back in [0, 360).
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    void set_position(Vector3 world);
    Quaternion rotation() const;
    void set_rotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
    // The world scale, exact while no parent combines rotation with an
    // uneven scale.
    Vector3 lossyScale() const;

    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
    // Rotates by Euler angles, about the local axes (or the world axes).
    void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());
    void Translate(Vector3 delta, bool worldSpace = false);

    // Set whenever the transform or one of its ancestors moves, turns,
    // scales or is re-parented; readers clear it themselves (the widget
    // panels use it to refill only moved widgets). New transforms start set.
    bool hasChanged = true;
    // Sets hasChanged here and on every descendant, and stamps the change
    // (below) on them and on every ancestor.
    void MarkChanged();

    // Change stamps, for readers that want to know whether anything in a
    // subtree moved without visiting it: a change stamps the changed
    // transform, its descendants and its ancestors with the current change
    // epoch. A reader advances the epoch once per pass (AdvanceChangeEpoch
    // returns the epoch the pass reads under) and asks whether a subtree's
    // stamp is above the epoch of its previous pass.
    std::uint64_t changeStamp() const { return changeStamp_; }
    static std::uint64_t changeEpoch() { return sChangeEpoch; }
    static std::uint64_t AdvanceChangeEpoch() { return sChangeEpoch++; }

    // The transform is copied with its object, never on its own.
    std::shared_ptr<Component> Clone() const override { return nullptr; }

    Transform() = default;

private:
    friend class GameObject;
    friend class Scene;
    friend struct SceneAccess;
    void DetachFromParent();
    void MarkSubtree();
    static inline std::uint64_t sChangeEpoch = 1;
    std::uint64_t changeStamp_ = 0;

    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace engine
