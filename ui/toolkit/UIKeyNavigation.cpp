/*
 * Moves the hover or selection between objects in response to arrow keys, Tab and clicks. Each
 * direction first tries its explicit link, then, if the constraint allows, searches the shared
 * list of enabled components for the best object lying that way. Arrow keys and clicks set the
 * hovered object, while Tab sets the selected one. When no usable target is found, the current
 * hover or selection is left as it is.
 */
#include "ui/toolkit/UIKeyNavigation.h"

#include <algorithm>

#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "engine/input/Input.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::GameObject;
using engine::Vector3;

namespace {

// The centre of an object: its widget's middle, else its position.
Vector3 Center(GameObject* go) {
    if (auto* w = go->GetComponent<UIWidget>()) {
        Corners c = w->worldCorners();
        // Corners 0 and 2 are taken as diagonal opposites, so (0, 0) and (100, 40) give (50, 20).
        return (c[0] + c[2]) * 0.5f;
    }
    return go->transform()->position();
}

}  // namespace

std::vector<UIKeyNavigation*>& UIKeyNavigation::list() {
    static std::vector<UIKeyNavigation*> l;
    return l;
}

UIKeyNavigation* UIKeyNavigation::current() {
    GameObject* go = UICamera::controllerNavigationObject();
    return go ? go->GetComponent<UIKeyNavigation>() : nullptr;
}

void UIKeyNavigation::RegisterMessages() {
    static bool done = false;
    // Later calls return here, so the handlers are registered once per process.
    if (done) return;
    done = true;
    using N = UIKeyNavigation;
    engine::Messages::Register<N>("OnNavigate", &N::OnNavigate);
    engine::Messages::Register<N>("OnKey", &N::OnKey);
    engine::Messages::Register<N>("OnClick", &N::OnClick);
}

void UIKeyNavigation::OnEnable() {
    if (!mListed) {
        list().push_back(this);
        mListed = true;
    }
}

void UIKeyNavigation::OnDisable() {
    auto& l = list();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    mListed = false;
}

UIKeyNavigation::~UIKeyNavigation() { OnDisable(); }

void UIKeyNavigation::Start() {
    mStarted = true;
    if (!startsSelected) return;
    GameObject* go = gameObject();
    auto* c = go ? go->GetComponent<engine::BoxCollider>() : nullptr;
    // Without an enabled box collider on the object, the request to start selected is dropped.
    if (c && c->enabled()) UICamera::set_hoveredObject(go);
}

// An explicit link needs only an active object; it need not carry a navigation component, unlike
// the candidates of the search.
bool UIKeyNavigation::Usable(GameObject* go) { return go && go->activeInHierarchy(); }

GameObject* UIKeyNavigation::GetLeft() {
    // The link is tried before the constraint, so it works even under Vertical or Explicit, which
    // only rule out the search.
    if (Usable(onLeft.get())) return onLeft.get();
    if (constraint == Constraint::Vertical || constraint == Constraint::Explicit) return nullptr;
    return Get(Vector3{-1, 0, 0}, 1, 2);
}

GameObject* UIKeyNavigation::GetRight() {
    if (Usable(onRight.get())) return onRight.get();
    if (constraint == Constraint::Vertical || constraint == Constraint::Explicit) return nullptr;
    return Get(Vector3{1, 0, 0}, 1, 2);
}

GameObject* UIKeyNavigation::GetUp() {
    if (Usable(onUp.get())) return onUp.get();
    if (constraint == Constraint::Horizontal || constraint == Constraint::Explicit) return nullptr;
    return Get(Vector3{0, 1, 0}, 2, 1);
}

GameObject* UIKeyNavigation::GetDown() {
    if (Usable(onDown.get())) return onDown.get();
    if (constraint == Constraint::Horizontal || constraint == Constraint::Explicit) return nullptr;
    return Get(Vector3{0, -1, 0}, 2, 1);
}

// Finds the nearest usable object within about 45 degrees of the given local direction. The
// weights x and y stretch the offset before distances are compared, so the axis across the
// movement counts double and well-aligned objects win. Going right with weights 1 and 2, an offset
// of (100, 0) scores 10000, while (80, 40) becomes (80, 80) and scores 12800, so the first is
// chosen although it is farther away.
GameObject* UIKeyNavigation::Get(Vector3 myDir, float x, float y) {
    engine::Transform* t = transform();
    if (!t) return nullptr;
    myDir = t->TransformDirection(myDir);
    const Vector3 myCenter = Center(gameObject());
    float best = 3.4e38f;
    GameObject* go = nullptr;
    for (UIKeyNavigation* nav : list()) {
        if (nav == this || !nav->enabled()) continue;
        GameObject* other = nav->gameObject();
        if (!Usable(other)) continue;
        Vector3 dir = Center(other) - myCenter;
        // 0.707 is roughly the cosine of 45 degrees; this test uses world-space directions.
        if (Vector3::Dot(myDir, dir.normalized()) < 0.707f) continue;
        // The offset returns to this object's own axes before weighting, so a rotated object still
        // weighs its own horizontal and vertical.
        dir = t->InverseTransformDirection(dir);
        dir.x *= x;
        dir.y *= y;
        float mag = dir.sqrMagnitude();
        // On an exact tie the later entry in the list replaces the earlier one.
        if (mag > best) continue;
        go = other;
        best = mag;
    }
    return go;
}

void UIKeyNavigation::OnNavigate(int key) {
    if (!enabled() || (isPopupOpen && isPopupOpen())) return;
    GameObject* go = nullptr;
    switch (key) {
        case engine::KeyCode::UpArrow: go = GetUp(); break;
        case engine::KeyCode::DownArrow: go = GetDown(); break;
        case engine::KeyCode::RightArrow: go = GetRight(); break;
        case engine::KeyCode::LeftArrow: go = GetLeft(); break;
        default: return;
    }
    if (go) UICamera::set_hoveredObject(go);
}

void UIKeyNavigation::OnKey(int key) {
    if (!enabled() || (isPopupOpen && isPopupOpen()) || key != engine::KeyCode::Tab) return;
    GameObject* go = onTab.get();
    if (!Usable(go)) {
        go = nullptr;
        const bool shift = engine::Input::GetKey(engine::KeyCode::LeftShift) ||
                           engine::Input::GetKey(engine::KeyCode::RightShift);
        using Query = GameObject* (UIKeyNavigation::*)();
        const Query back[] = {&UIKeyNavigation::GetLeft, &UIKeyNavigation::GetUp, &UIKeyNavigation::GetDown,
                              &UIKeyNavigation::GetRight};
        const Query ahead[] = {&UIKeyNavigation::GetRight, &UIKeyNavigation::GetDown, &UIKeyNavigation::GetUp,
                               &UIKeyNavigation::GetLeft};
        // The first direction that yields an object ends the loop. Shift reverses the order, so
        // left and up are tried before down and right.
        for (Query q : shift ? back : ahead)
            if ((go = (this->*q)())) break;
    }
    if (go) UICamera::set_selectedObject(go);
}

void UIKeyNavigation::OnClick() {
    if (!enabled() || (isPopupOpen && isPopupOpen())) return;
    if (Usable(onClick.get())) UICamera::set_hoveredObject(onClick.get());
}

}  // namespace wc
