#pragma once
// Arrow-key and Tab navigation between controls: each enabled component
// knows its explicit neighbours and otherwise finds the nearest other
// navigation component in a direction (distance along the direction
// counting half as much as sideways).
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace wc {

class UIKeyNavigation : public engine::Cloneable<UIKeyNavigation, engine::Behaviour> {
public:
    enum class Constraint { None = 0, Vertical = 1, Horizontal = 2, Explicit = 3 };

    Constraint constraint = Constraint::None;
    engine::Ref<engine::GameObject> onUp, onDown, onLeft, onRight, onClick, onTab;
    bool startsSelected = false;

    // Enabled navigation components, in enabling order.
    static std::vector<UIKeyNavigation*>& list();
    // The component on the event system's controller object.
    static UIKeyNavigation* current();
    // Whether a popup list is open (no navigation meanwhile); installed by
    // the popup list's component kind, null while there is none.
    static inline std::function<bool()> isPopupOpen;

    engine::GameObject* GetLeft();
    engine::GameObject* GetRight();
    engine::GameObject* GetUp();
    engine::GameObject* GetDown();

    void OnNavigate(int key);
    void OnKey(int key);
    void OnClick();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    ~UIKeyNavigation() override;

    static void RegisterMessages();

private:
    engine::GameObject* Get(engine::Vector3 myDir, float x, float y);
    static bool Usable(engine::GameObject* go);
    bool mStarted = false;
    bool mListed = false;
};

}  // namespace wc
