#pragma once
// The scene input: touches that land on the game scene rather than on a
// window reach the scripts' scene functions through an invisible
// full-screen catcher under every window (depth -999 under the window
// manager's UI root); the back key (Escape) opens the platform's exit
// dialog; and screen points are answered with terrain hits. Main thread
// only.
#include <map>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class InputEventManager {
public:
    static inline engine::Ref<UIWidget> SceneEventDispatcher;

    // The instance; makes the catcher (and binds its events) whenever it is
    // missing, also after the UI root's catcher was destroyed.
    static InputEventManager* GetInstance();
    static const std::shared_ptr<InputEventManager>& Shared();
    // Drops the instance and the catcher (tests).
    static void ResetForTests();

    LuaFunctionPtr onClick, onPress, onRelease, onDrag, onDragStart, onDragEnd, onSlide, onScroll;
    bool m_isCanReach = false;
    std::map<int, LuaFunctionPtr> keyBindDown;

    void OnUpdate(float dt);
    engine::Vector3 getTouchPos() const;
    void RegisterKeyDownBind(int key, LuaFunctionPtr fn);
    engine::Vector3 GetHitTerrianPos(engine::Vector3 pos);
    engine::Vector3 GetNearnestAvailablePos(engine::Vector3 srcPos, engine::Vector3 targetPos);
    bool IsCanReach() const { return m_isCanReach; }

private:
    static void MakeCatcher();
    static void Bind(UIWidget* catcher);
};

}  // namespace wc
