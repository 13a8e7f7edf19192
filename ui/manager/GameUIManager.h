#pragma once
// The window manager: the component on the UI root through which the
// scripts open and close their windows by panel index. A window is an
// instance of a window template (ui/manager/UIResourceManager's window
// side), kept at alpha 0 under the UI root until its widgets have their
// atlases and textures, then revealed; the scripts hear
// "OnWindowLoadCallback" when the object exists and "OnWindowDisplay" one
// late frame after the reveal. It also owns the UI root with its camera and
// screen fit, the four pools of ready widgets the widget factories draw
// from, and the per-frame UI work the driver asks of it. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/task/Task.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

// The component the manager adds to every window root: the window's
// identity and the late frame in which it tells the scripts it is shown.
class GameUIPanelBase : public engine::Behaviour {
public:
    int PanelIndex = -1;
    std::string layoutName;
    int groupId = -1;
    bool mResourceReady = false;
    std::int64_t dispayFrameCount = 0;
    bool mCanOpen = false;
    bool mDisplayed = false;

    void LateUpdate() override;
};

class GameUIManager : public engine::Behaviour {
public:
    // One open request, owned by the manager's maps.
    struct StaticWindow : std::enable_shared_from_this<StaticWindow> {
        std::string LayoutName;
        int PanelIndex = -1;
        int WindowGroup = -1;
        float TimeOut = 0;
        float ShowTime = -1;
        bool LayoutReady = false;
        bool PanelResourceReady = false;
        bool Loading = true;
        engine::Ref<engine::GameObject> OBJ;
        engine::Ref<UIRect> panelRoot;
        engine::Ref<GameUIPanelBase> PanelBase;
        bool ResourceInit = false;
        std::vector<engine::Ref<UISprite>> sprites;
        std::vector<engine::Ref<UITexture>> textures;
        std::vector<engine::Ref<UILabel>> labels;
        // Objects of later openings of the same open panel index: the
        // registry keeps the first request, and closing the index destroys
        // these with it, so none stays in the scene unowned.
        std::vector<engine::Ref<engine::GameObject>> laterObjects;

        bool operator==(const StaticWindow& o) const {
            return LayoutName == o.LayoutName && PanelIndex == o.PanelIndex;
        }
        void LoadWindowError();
        // The group check; it does not depend on the request it runs on.
        void CheckWindowGroup(int group);
        void LayoutReadyCallback();
        void InitWindowResource();
    };
    using WindowPtr = std::shared_ptr<StaticWindow>;
    using WindowList = std::vector<WindowPtr>;

    // ---- the instance
    static GameUIManager* instance();
    static void CreateInstance();

    engine::Ref<engine::GameObject> uiRoot;
    engine::Ref<engine::GameObject> uiCamera;
    engine::Ref<UIRoot> uiRootComponent;
    engine::Ref<engine::CameraComponent> camera;
    engine::Ref<UICamera> mUICamera;
    engine::Ref<engine::Transform> uiTemplate;
    engine::Ref<engine::GameObject> uiPoolRoot;
    float rate = 2;
    int mWidth = 1440;
    int mHeight = 720;

    // Requests whose template has not arrived and open windows, by panel
    // index; the loading map keeps the order of the requests.
    std::vector<std::pair<int, WindowPtr>> mLoadingWindow;
    std::map<int, WindowPtr> mUIStaticWindows;
    static inline std::map<int, WindowList> mWindowGroupShowList;
    std::map<int, WindowList> mWaitingOpenWindows;
    std::map<int, int> mWaitingOpenGroup;
    int WindowGroupKey = 0;

    std::vector<engine::Ref<UIButton>> mUIButtonPool;
    std::vector<engine::Ref<UISprite>> mSpritePool;
    std::vector<engine::Ref<UILabel>> mLabelPool;
    std::vector<engine::Ref<UITexture>> mTexturePool;
    static inline int UIPoolSize = 100;
    bool mRefilling = false;

    // ---- scripts
    // NaN time-outs count as 0; missing arrays as empty.
    void OpenWindow(const std::string& layout, int panelIndex, float timeOut,
                    const std::vector<std::string>& dependAtlas, const std::vector<std::string>& dependIcon);
    void CloseWindow(int panelIndex);
    bool IsBigSizePanel(int panelIndex, int thresholdWidth, int thresholdHeight);

    // ---- the window side of the resource manager
    void LoadWindowCallBack(engine::GameObject* winObj, const std::string& windowName);
    void CheckWindowOpen(int group);

    // ---- the pools (the hub's four pool hooks)
    UIButton* GetButtonFromPool();
    UISprite* GetSpriteFromPool();
    UILabel* GetLabelFromPool();
    UITexture* GetUITextureFromPool();

    // ---- the driver
    void OnUpdate();
    void OnLateUpdate();

    void Init();
    void AdptScreen();

    // The object's name without "(Clone)", as windows and template copies
    // are named.
    static void StripClone(engine::GameObject* go);

    // The loading request of a panel index, or null.
    WindowPtr LoadingWindow(int panelIndex) const;

    GameUIManager();
    ~GameUIManager() override;
    void OnDestroy() override;

private:
    void InitWindow(engine::GameObject* windowObj, const WindowPtr& window);
    void RemoveLoading(int panelIndex);
    void DropWaitingGroup(int group);
    bool PoolsShort() const;
    engine::Task CreateUI();
};

}  // namespace wc
