/*
 * Walks the parent chain to turn local placement into world placement and back, and edits or
 * searches the ordered child lists. World values are not cached, so a read costs one step per
 * ancestor. The world setters convert their argument into the parent's space, store it as a local
 * value and then call MarkChanged, which flags the subtree and stamps the ancestors. Rotate,
 * LookAt and Translate are built on those setters. The public methods do nothing or return a
 * default value once the transform is destroyed.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

Transform* Transform::GetChild(int index) const {
    if (IsDestroyed() || index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[index];
}

// A top-level transform has no sibling list here, so it reports 0, the same as a first child.
int Transform::GetSiblingIndex() const {
    if (IsDestroyed() || !parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (IsDestroyed() || !parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it == sib.end()) return;
    sib.erase(it);
    // Clamped after the erase, so the index counts places among the remaining siblings: with A, B,
    // C, moving A to 2 leaves B, C and inserts at the end, giving B, C, A.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

Transform* Transform::Find(std::string_view path) const {
    if (IsDestroyed()) return nullptr;
    const Transform* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "/body//head" finds the same object as "body/head".
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : at->children_) {
            // The first child with a matching name wins and the search never backs up: if two
            // children are named "body", a "head" under the second is not found.
            if (c->owner_ && c->owner_->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    // A path without any name in it, such as "" or "/", never leaves this transform and counts as
    // missing.
    return at == this ? nullptr : const_cast<Transform*>(at);
}

// A transform counts as a child of itself, because the walk starts here and not at the parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
    if (IsDestroyed() || !ancestor) return false;
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor) return true;
    }
    return false;
}

Transform* Transform::root() const {
    if (IsDestroyed()) return nullptr;
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Vector3 Transform::position() const {
    if (IsDestroyed()) return {};
    // The local position is already in the parent's space, so this transform's own rotation and
    // scale play no part.
    Vector3 p = localPosition_;
    for (const Transform* t = parent_; t; t = t->parent_) {
        // Scale, then rotate, then move: under an unrotated parent at x = 10 with scale 2, a local
        // x of 1 becomes 10 + 2 * 1 = 12.
        p = t->localPosition_ + t->localRotation_ * Vector3::Scale(t->localScale_, p);
    }
    return p;
}

void Transform::set_position(Vector3 world) {
    if (IsDestroyed()) return;
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    MarkChanged();
}

Quaternion Transform::rotation() const {
    if (IsDestroyed()) return {};
    Quaternion q = localRotation_;
    // Each ancestor's rotation goes on the left, since it applies after those below it; quaternion
    // products do not commute.
    for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
    return q;
}

void Transform::set_rotation(Quaternion world) {
    if (IsDestroyed()) return;
    localRotation_ = Quaternion::Normalize(parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world);
    MarkChanged();
}

Vector3 Transform::lossyScale() const {
    if (IsDestroyed()) return {};
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(t->localScale_, s);
    return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    if (IsDestroyed()) return {};
    Vector3 p = local;
    for (const Transform* t = this; t; t = t->parent_) {
        p = t->localPosition_ + t->localRotation_ * Vector3::Scale(t->localScale_, p);
    }
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    if (IsDestroyed()) return {};
    // Undo the placement of the top ancestor first, then each level's down
    // to this one.
    std::vector<const Transform*> chain;
    for (const Transform* t = this; t; t = t->parent_) chain.push_back(t);
    Vector3 p = world;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform* t = *it;
        // Undoes TransformPoint's steps in reverse order: for a parent at x = 10 with scale 2, a
        // world x of 12 gives (12 - 10) / 2 = 1.
        p = Vector3::SafeDivide(Quaternion::Inverse(t->localRotation_) * (p - t->localPosition_), t->localScale_);
    }
    return p;
}

void Transform::Rotate(Vector3 eulerDegrees, bool worldSpace) {
    if (IsDestroyed()) return;
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (worldSpace) {
        // Multiplying on the left turns about the world axes; on the right, as below, about the
        // transform's own axes.
        set_rotation(q * rotation());
    } else {
        set_localRotation(localRotation_ * q);
    }
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    if (IsDestroyed()) return;
    Vector3 dir = worldTarget - position();
    // A target at this position gives no direction to face, so the rotation stays as it is.
    if (dir.sqrMagnitude() < Mathf::Epsilon) return;
    set_rotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    if (IsDestroyed()) return;
    // TransformDirection only rotates, so a local delta keeps its length whatever the scale.
    set_position(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::MarkSubtree() {
    hasChanged = true;
    changeStamp_ = sChangeEpoch;
    // Most moves are of leaves: no walk, nothing to allocate.
    if (children_.empty()) return;
    // A stack of our own: the subtree may be deeper than the thread's.
    std::vector<Transform*> stack;
    // A destroyed child is left out together with everything below it.
    for (Transform* c : children_)
        if (c && !c->IsDestroyed()) stack.push_back(c);
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->hasChanged = true;
        t->changeStamp_ = sChangeEpoch;
        for (Transform* c : t->children_)
            if (c && !c->IsDestroyed()) stack.push_back(c);
    }
}

// Ancestors get the stamp but not hasChanged, since they did not move themselves. The upward walk
// starts at the parent because MarkSubtree has just stamped this transform, and testing it would
// end the walk at once.
void Transform::MarkChanged() {
    MarkSubtree();
    // An ancestor already stamped in this epoch has its own ancestors
    // stamped too (whoever stamped it went on upward), so the walk stops.
    for (Transform* t = parent_; t && t->changeStamp_ != sChangeEpoch; t = t->parent_) t->changeStamp_ = sChangeEpoch;
}

}  // namespace engine
