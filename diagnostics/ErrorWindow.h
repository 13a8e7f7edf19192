#pragma once
// The on-screen error list: a panel built in code far above the game's
// windows (depth 90000) that shows the collected script errors one at a
// time; OK shows the next one or hides the panel.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace wc {

class UIPanel;
class UILabel;
class UIScrollView;

class ErrorWindow : public engine::Behaviour {
public:
    // Creates the persistent "ErrorWindow" object with the component once.
    static ErrorWindow* CreateInstance();

    void Update() override;
    void OnDestroy() override;
    // The OK button.
    void OnOK();

    engine::GameObject* errorWindow = nullptr;
    UIPanel* errorWindowPanel = nullptr;
    UILabel* errText = nullptr;
    UIScrollView* scrollView = nullptr;
    bool showing = false;
    static inline ErrorWindow* mInst = nullptr;

    static constexpr int kPanelDepth = 90000;
    // The built-in font of the system's own texts (CJK included), there in
    // every game whatever its bundles hold.
    static constexpr const char* kFontName = "microhei";

private:
    // Builds the panel under the first UI root; false while there is none.
    bool Build();
};

}  // namespace wc
