/*
 * Takes a window request from script call to visible panel and back. OpenWindow files the request
 * under its panel index and a fresh group number, LoadWindowCallBack matches the arriving object
 * to it by layout name, and InitWindow registers it as open. CheckWindowGroup starts the widgets
 * once both layout and resources are ready, and in synchronous mode a counter per group holds back
 * the reveal until CheckWindowOpen has brought it to zero. CloseWindow and LoadWindowError can cut
 * in at different stages, so each clears the lists that stage has filled. Separately, OnUpdate
 * refills the widget pools over many frames.
 */
#include "ui/manager/GameUIManager.h"

#include <algorithm>
#include <cmath>

#include "core/log/ZLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Screen.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaScriptMgr.h"
#include "ui/manager/UIResourceHooks.h"
#include "ui/manager/UIResourceManager.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UITweener.h"

namespace wc {

namespace {

// The first manager constructed claims this pointer, and only the one holding it clears it again.
// The pool hooks and the window requests read it at the moment of use, so each of them has to cope
// with null.
GameUIManager* gManager = nullptr;

template <class T> std::vector<engine::Ref<T>> Collect(engine::GameObject* root) {
    std::vector<engine::Ref<T>> out;
    for (T* w : root->GetComponentsInChildren<T>(false)) {
        // Resets the flag on each widget as it is gathered, so this is more than a query.
        w->dirty = false;
        out.emplace_back(w);
    }
    return out;
}

// Takes from the back, so the newest widget goes out first. The widget leaves the pool for good,
// and null means the pool ran dry.
template <class T> T* TakeLast(std::vector<engine::Ref<T>>& pool) {
    while (!pool.empty()) {
        T* w = pool.back().get();
        pool.pop_back();
        if (!w) continue;  // destroyed while pooled
        w->gameObject()->SetActive(true);
        return w;
    }
    return nullptr;
}

}  // namespace

void GameUIManager::StripClone(engine::GameObject* go) {
    std::string name = go->name();
    // Searches again after each removal, so copies of copies are covered: "Bag(Clone)(Clone)" ends
    // as "Bag". The 7 is the length of "(Clone)".
    for (std::size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
    go->set_name(name);
}

// ---------------------------------------------------------------- window component

void GameUIPanelBase::LateUpdate() {
    if (!mResourceReady || mDisplayed || !mCanOpen) return;
    // The count is the frame in which InitWindowResource ran. With 100 stored there, the scripts
    // are told in frame 101 at the earliest, and later if the group is revealed later.
    if (engine::Time::frameCount() <= dispayFrameCount) return;
    // Both flags change before the script runs, so the notice goes out once per component, even if
    // the script's own work leads back here.
    mDisplayed = true;
    mCanOpen = false;
    LuaScriptMgr::GetInstance().CallLuaFunction("OnWindowDisplay", PanelIndex);
}

// ---------------------------------------------------------------- instance

GameUIManager::GameUIManager() {
    if (!gManager) gManager = this;
}

GameUIManager::~GameUIManager() {
    if (gManager == this) gManager = nullptr;
}

void GameUIManager::OnDestroy() {
    if (gManager != this) return;
    gManager = nullptr;
    // This list is static and would outlive the manager, keeping its requests alive for the next
    // one, so it is emptied by hand.
    mWindowGroupShowList.clear();
    ResCommon& hub = ResCommon::instance();
    hub.getButtonFromPool = nullptr;
    hub.getSpriteFromPool = nullptr;
    hub.getLabelFromPool = nullptr;
    hub.getUITexturePool = nullptr;
}

GameUIManager* GameUIManager::instance() { return gManager; }

void GameUIManager::CreateInstance() {
    ZLog::Log("GameUIManager Init");
    if (gManager) return;
    if (engine::GameObject* old = engine::GameObject::Find("UI Root")) old->SetActive(false);
    UIPanel* panel = BrimTools::CreateUI(false, engine::LayerMask::NameToLayer("UI"));
    if (!panel) return;
    panel->transform()->set_localPosition({-2000, -2000, 0});
    panel->set_depth(2);
    panel->rebuildBoundingBox = true;
    engine::GameObject* root = panel->transform()->root()->gameObject();
    // The holder keeps window templates dormant: switched off, so a kept
    // template's widgets never start or draw.
    engine::GameObject* holder = engine::GameObject::Create("Layout Template");
    holder->SetActive(false);
    engine::Object::DontDestroyOnLoad(root);
    engine::Object::DontDestroyOnLoad(holder);
    GameUIManager* m = root->AddComponent<GameUIManager>();
    if (!m) return;
    gManager = m;
    // Must be set before Init, as must gManager, so that the hooks Init installs already find a
    // manager to ask.
    m->uiTemplate = holder->transform();
    m->Init();
    UILabel::ChangeFontParent();
}

void GameUIManager::Init() {
    ResCommon& hub = ResCommon::instance();
    // The hooks look the manager up on each call instead of capturing it, so a call made after it
    // has gone yields null and not a dangling pointer.
    hub.getButtonFromPool = [] { return gManager ? gManager->GetButtonFromPool() : nullptr; };
    hub.getSpriteFromPool = [] { return gManager ? gManager->GetSpriteFromPool() : nullptr; };
    hub.getLabelFromPool = [] { return gManager ? gManager->GetLabelFromPool() : nullptr; };
    hub.getUITexturePool = [] { return gManager ? gManager->GetUITextureFromPool() : nullptr; };

    uiRoot = gameObject();
    engine::Transform* camT = uiRoot ? uiRoot->transform()->Find("Camera") : nullptr;
    uiCamera = camT ? camT->gameObject() : nullptr;
    uiRootComponent = uiRoot ? uiRoot->GetComponent<UIRoot>() : nullptr;
    if (engine::GameObject* cam = uiCamera.get()) {
        mUICamera = cam->GetComponent<UICamera>();
        camera = cam->GetComponent<engine::CameraComponent>();
        if (engine::CameraComponent* c = camera.get()) {
            UIHelper::uiCamera = engine::Ref<engine::Object>(c);
            // Clearing depth alone leaves the picture of cameras drawn earlier in place, so the UI
            // is laid over the scene.
            c->clearFlags = engine::CameraClearFlags::Depth;
            c->depth = UIResourceHooks::Get().mainUICameraDepth();
            cam->set_tag("GuiCamera");
            c->allowHDR = false;
            c->allowMSAA = false;
            c->cullingMask = engine::LayerMask::GetMask({"UI", "UI_UP"});
            c->useOcclusionCulling = false;
        }
    }
    engine::GameObject* pool = engine::GameObject::Create("UIPoolRoot");
    pool->AddComponent<UIPanel>();
    // The pool root stays inactive, which keeps pooled widgets dormant even though their own
    // objects may be active. A widget taken out shows only after its new owner moves it under an
    // active parent.
    pool->SetActive(false);
    if (uiRoot) pool->transform()->SetParent(uiRoot->transform(), false);
    pool->transform()->set_localScale({1, 1, 1});
    uiPoolRoot = pool;

    UIResourceHooks::Get().readConfigNumber("GameView.width", mWidth);
    UIResourceHooks::Get().readConfigNumber("GameView.height", mHeight);
    // Zero or negative sizes from the configuration fall back to 1440 by 720, which also keeps the
    // division below from having a zero divisor.
    if (mWidth <= 0) mWidth = 1440;
    if (mHeight <= 0) mHeight = 720;
    rate = static_cast<float>(mWidth) / static_cast<float>(mHeight);
    AdptScreen();
}

// Picks the one axis the UI is fitted to by comparing the design ratio with the screen's. With a
// 1440 by 720 design, rate is 2: a horizontal 2400 by 1080 screen gives about 2.22 and fits
// height, while 1920 by 1080 gives about 1.78 and fits width. Sorting the sides first makes the
// result independent of which side the screen reports as its width. A screen size of zero leaves
// the ratio at 0 and fits width.
void GameUIManager::AdptScreen() {
    UIRoot* root = uiRootComponent.get();
    if (!uiRoot || !root) return;
    root->scalingStyle = UIRoot::Scaling::Constrained;
    root->manualWidth = mWidth;
    root->manualHeight = mHeight;
    root->fitWidth = false;
    root->fitHeight = false;
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    const float longSide = std::max(w, h), shortSide = std::min(w, h);
    float ratio = 0;
    if (longSide > 0 && shortSide > 0)
        ratio = UIResourceHooks::Get().isHorizontal() ? longSide / shortSide : shortSide / longSide;
    if (rate < ratio) root->fitHeight = true;
    else root->fitWidth = true;
    ZLog::Log("Key Path:uiroot.scalingStyle={0} \t fitWidth={1} \t fitHeight:{2}\t", std::string("Constrained"),
              root->fitWidth, root->fitHeight);
    ZLog::Log("Key Path:uiroot width={0}\tHeight ={1}", root->manualWidth, root->manualHeight);
}

// ---------------------------------------------------------------- opening

GameUIManager::WindowPtr GameUIManager::LoadingWindow(int panelIndex) const {
    for (const auto& [index, w] : mLoadingWindow)
        if (index == panelIndex) return w;
    return nullptr;
}

void GameUIManager::RemoveLoading(int panelIndex) {
    std::erase_if(mLoadingWindow, [&](const auto& e) { return e.first == panelIndex; });
}

void GameUIManager::OpenWindow(const std::string& layout, int panelIndex, float timeOut,
                               const std::vector<std::string>& dependAtlas, const std::vector<std::string>& dependIcon) {
    if (layout.empty()) {
        ZLog::Log("[key path err!]layout is empty!");
        return;
    }
    if (!std::isfinite(timeOut)) timeOut = 0;
    UIResourceManager* res = UIResourceManager::instance();
    if (res) {
        res->loadPanelRefAtlas = dependAtlas;
        res->loadPanelRefIcon = dependIcon;
    }
    auto window = std::make_shared<StaticWindow>();
    window->LayoutName = layout;
    window->PanelIndex = panelIndex;
    window->TimeOut = timeOut;
    window->ShowTime = engine::Time::realtimeSinceStartup();
    // A panel index still loading keeps its first request: only the time-out is updated, nothing
    // is loaded again, and the new layout name is ignored. An index that is already open is not
    // stopped here; InitWindow deals with that case.
    if (WindowPtr loading = LoadingWindow(panelIndex)) {
        loading->TimeOut = timeOut;
        return;
    }
    // Every request gets a group of its own, so group numbers are not reused during the life of
    // this manager.
    window->WindowGroup = ++WindowGroupKey;
    mWindowGroupShowList[window->WindowGroup] = WindowList{window};
    // The request has to be listed before LoadWindow is called, since LoadWindowCallBack searches
    // this list and would destroy an object it cannot match.
    mLoadingWindow.emplace_back(panelIndex, window);
    window->PanelResourceReady = false;
    if (res) res->LoadWindow(window);
}

// Matches by layout name, so one arriving object can serve several panel indexes that share a
// layout. A lone request takes the object itself; with more, each takes a copy and the original is
// destroyed. An object whose request was closed while loading finds no match and is destroyed too.
void GameUIManager::LoadWindowCallBack(engine::GameObject* winObj, const std::string& windowName) {
    // Matches are copied out first because RemoveLoading erases from the list being searched.
    WindowList waiting;
    for (const auto& [_, w] : mLoadingWindow)
        if (w->LayoutName == windowName) waiting.push_back(w);
    if (waiting.empty() || !winObj) {
        if (winObj) engine::Object::Destroy(winObj);
        ZLog::LogError("[Key path: err happens!] window {0} arrived with nobody to take it: {1}", windowName,
                       std::string(waiting.empty() ? "windowList.Count=0" : "windoObj = null"));
        return;
    }
    if (waiting.size() == 1) {
        RemoveLoading(waiting.front()->PanelIndex);
        InitWindow(winObj, waiting.front());
        return;
    }
    for (const WindowPtr& w : waiting) {
        RemoveLoading(w->PanelIndex);
        InitWindow(engine::GameObject::Instantiate(winObj), w);
    }
    engine::Object::Destroy(winObj);
}

void GameUIManager::InitWindow(engine::GameObject* windowObj, const WindowPtr& window) {
    if (!windowObj) {
        ZLog::LogError("[Key path: err happens!] in int window {0} object is null", window->LayoutName);
        return;
    }
    StripClone(windowObj);
    if (engine::GameObject* root = uiRoot.get()) {
        windowObj->set_layer(root->layer());
        windowObj->transform()->SetParent(root->transform(), false);
    }
    GameUIPanelBase* base = windowObj->AddComponent<GameUIPanelBase>();
    base->PanelIndex = window->PanelIndex;
    base->layoutName = window->LayoutName;
    window->PanelBase = base;
    window->Loading = false;
    window->OBJ = windowObj;
    window->panelRoot = windowObj->GetComponent<UIRect>();
    if (auto it = mUIStaticWindows.find(window->PanelIndex); it == mUIStaticWindows.end()) {
        mUIStaticWindows.emplace(window->PanelIndex, window);
    } else {
        ZLog::LogError("[Key path: err happens!]Warning...........Show Panel may error {0}", window->LayoutName);
        // The index is already open, so the first request stays registered and is pointed at the
        // newest component. The new object is noted in laterObjects, through which CloseWindow
        // finds and destroys it.
        it->second->PanelBase = base;
        it->second->laterObjects.emplace_back(windowObj);
    }
    // Comes last because it calls into the scripts: by now the window is registered, so a script
    // that closes it at once is able to find it.
    window->LayoutReadyCallback();
}

void GameUIManager::StaticWindow::LayoutReadyCallback() {
    engine::GameObject* obj = OBJ.get();
    if (UIRect* r = panelRoot.get()) r->set_alpha(0);
    LayoutReady = true;
    if (obj) {
        // Widgets are gathered before the script callback, so those a script adds during it are
        // not in these lists and are not counted for the reveal.
        sprites = Collect<UISprite>(obj);
        textures = Collect<UITexture>(obj);
        labels = Collect<UILabel>(obj);
    }
    LuaScriptMgr::GetInstance().CallLuaFunction("OnWindowLoadCallback", PanelIndex, obj);
    // Layout and resources may become ready in either order. If the resources are still
    // outstanding, the group check has to come from whoever sets PanelResourceReady later.
    if (PanelResourceReady) CheckWindowGroup(WindowGroup);
}

void GameUIManager::StaticWindow::CheckWindowGroup(int group) {
    GameUIManager* m = gManager;
    auto it = mWindowGroupShowList.find(group);
    if (it == mWindowGroupShowList.end()) return;
    for (const WindowPtr& w : it->second)
        if (!w->LayoutReady || !w->PanelResourceReady) return;
    // The group leaves the list before its widgets start, so a script
    // called meanwhile that checks the group again cannot start it twice.
    WindowList windows = std::move(it->second);
    mWindowGroupShowList.erase(it);
    // One extra hold keeps the counter above zero while the windows of the group are being
    // started; the CheckWindowOpen call below releases it.
    if (m) ++m->mWaitingOpenGroup[group];
    for (const WindowPtr& w : windows) w->InitWindowResource();
    if (m) m->CheckWindowOpen(group);
}

// Starts the window's widgets. In synchronous mode the window stays hidden and holds are counted
// for it; otherwise it is shown at once, before its atlases and textures have been requested.
void GameUIManager::StaticWindow::InitWindowResource() {
    GameUIManager* m = gManager;
    engine::GameObject* obj = OBJ.get();
    if (!obj || !m) return;
    ResourceInit = true;
    const bool syn = UIHelper::openWindowSyn;
    GameUIPanelBase* base = PanelBase.get();
    const int group = WindowGroup;
    if (syn) {
        // shared_from_this needs the request to be owned by a shared_ptr, which OpenWindow ensures
        // by using make_shared.
        m->mWaitingOpenWindows[group].push_back(shared_from_this());
        int& pending = m->mWaitingOpenGroup[group];
        // One hold for the window itself plus one for each sprite and texture; labels do not delay
        // the reveal. Take two sprites, one already with an atlas, and one texture: the group's
        // hold of 1 becomes 5, the finished sprite brings it to 4, and the two closing
        // CheckWindowOpen calls bring it to 2. Those two stand for the sprite and texture still
        // loading.
        pending += 1 + static_cast<int>(sprites.size()) + static_cast<int>(textures.size());
        if (base) base->groupId = group;
    } else {
        if (base) base->mCanOpen = true;
        if (UIRect* r = panelRoot.get()) r->set_alpha(1);
    }
    // The collected widgets are dropped once started.
    auto sp = std::move(sprites);
    auto tx = std::move(textures);
    auto lb = std::move(labels);
    // A moved-from vector is valid but its content is unspecified, so clearing makes sure that the
    // lists are empty.
    sprites.clear();
    textures.clear();
    labels.clear();
    for (auto& ref : sp) {
        UISprite* s = ref.get();
        if (s && !s->atlas()) {
            s->groupIndex = group;
            s->InitAtlas();
            // Reached for a destroyed widget or one that already has its atlas. Nothing will load
            // for it, so its hold is given back here; otherwise the group would stay hidden.
            s->CreatePanel();
        } else if (syn) {
            --m->mWaitingOpenGroup[group];
        }
    }
    for (auto& ref : tx) {
        UITexture* t = ref.get();
        if (t && !t->mainTexture()) {
            t->groupIndex = group;
            t->GetTexture();
            t->CreatePanel();
        } else if (syn) {
            --m->mWaitingOpenGroup[group];
        }
    }
    for (auto& ref : lb)
        if (UILabel* l = ref.get(); l && !l->mainTexture()) l->CreatePanel();
    if (UIPanel* panel = obj->GetComponent<UIPanel>()) panel->RebuildAllDrawCalls();
    if (base) {
        base->mResourceReady = true;
        base->dispayFrameCount = engine::Time::frameCount();
    }
    // Releases the window's own hold, which kept the count from running out before all its widgets
    // had been gone through.
    if (syn) m->CheckWindowOpen(group);
}

// Gives back one hold and, on the last one, reveals all waiting windows of the group together. A
// group with no counter, such as one dropped by CloseWindow, is ignored, so late calls do no harm.
void GameUIManager::CheckWindowOpen(int group) {
    auto count = mWaitingOpenGroup.find(group);
    if (count == mWaitingOpenGroup.end()) return;
    if (--count->second > 0) return;
    auto list = mWaitingOpenWindows.find(group);
    if (list == mWaitingOpenWindows.end()) return;
    // The list is taken out and both entries are erased before the reveal, so a further call for
    // this group finds nothing to do.
    WindowList windows = std::move(list->second);
    mWaitingOpenWindows.erase(list);
    mWaitingOpenGroup.erase(group);
    for (const WindowPtr& w : windows) {
        UIRect* r = w->panelRoot.get();
        // Without its root rect a window is neither shown nor allowed to report itself as
        // displayed.
        if (!r) continue;
        r->set_alpha(1);
        if (GameUIPanelBase* base = w->PanelBase.get()) base->mCanOpen = true;
    }
}

void GameUIManager::DropWaitingGroup(int group) {
    mWaitingOpenGroup.erase(group);
    mWaitingOpenWindows.erase(group);
}

// ---------------------------------------------------------------- closing

void GameUIManager::CloseWindow(int panelIndex) {
    if (WindowPtr loading = LoadingWindow(panelIndex)) {
        const int group = loading->WindowGroup;
        if (auto it = mWindowGroupShowList.find(group); it != mWindowGroupShowList.end()) {
            std::erase(it->second, loading);
            if (it->second.empty()) mWindowGroupShowList.erase(it);
            else {
                // The withdrawn request may have been the last one the others were waiting for, so
                // the group is checked again. Testing the first window is just a shortcut, as
                // CheckWindowGroup tests them all.
                WindowPtr first = it->second.front();
                if (first->LayoutReady && first->PanelResourceReady) first->CheckWindowGroup(group);
            }
        }
        RemoveLoading(panelIndex);
        return;
    }
    auto it = mUIStaticWindows.find(panelIndex);
    if (it == mUIStaticWindows.end() || !it->second->OBJ) return;
    // This copy keeps the request alive after the registry entry is erased, as its objects are
    // still needed below.
    WindowPtr window = it->second;
    mUIStaticWindows.erase(it);
    // With the counter gone, widgets that finish loading later cannot trigger a reveal of the
    // closed window.
    if (UIHelper::openWindowSyn) DropWaitingGroup(window->WindowGroup);
    if (GameUIPanelBase* base = window->PanelBase.get()) engine::Object::Destroy(base);
    engine::Object::Destroy(window->OBJ.get());
    for (auto& later : window->laterObjects)
        if (engine::GameObject* go = later.get()) engine::Object::Destroy(go);
    if (UIResourceManager* res = UIResourceManager::existing()) res->TryUnloadUIResouce(false);
}

void GameUIManager::StaticWindow::LoadWindowError() {
    GameUIManager* m = gManager;
    if (!m) return;
    m->RemoveLoading(PanelIndex);
    if (UIHelper::openWindowSyn) m->DropWaitingGroup(WindowGroup);
    auto it = mWindowGroupShowList.find(WindowGroup);
    if (it == mWindowGroupShowList.end()) return;
    const auto before = it->second.size();
    // Requests with the same layout and panel index count as equal and are removed along with this
    // one.
    std::erase_if(it->second, [this](const WindowPtr& w) { return w.get() == this || *w == *this; });
    if (it->second.size() == before) return;
    if (it->second.empty()) {
        mWindowGroupShowList.erase(it);
        return;
    }
    // The remaining windows may all have been ready except for the failed one, so they get their
    // chance to start now.
    CheckWindowGroup(WindowGroup);
}

// A single sprite or texture must reach both limits. With limits of 1000 by 600, a widget of 1200
// by 500 does not count, while one of exactly 1000 by 600 does. An index that is not open, or
// whose root has no panel, gives false.
bool GameUIManager::IsBigSizePanel(int panelIndex, int thresholdWidth, int thresholdHeight) {
    auto it = mUIStaticWindows.find(panelIndex);
    if (it == mUIStaticWindows.end()) return false;
    engine::GameObject* obj = it->second->OBJ.get();
    UIPanel* panel = obj ? obj->GetComponent<UIPanel>() : nullptr;
    if (!panel) return false;
    for (UIWidget* w : panel->widgets) {
        if (!w || (w->widgetType() != UIWidget::WidgetType::Sprite && w->widgetType() != UIWidget::WidgetType::Texture)) continue;
        if (w->width() >= thresholdWidth && w->height() >= thresholdHeight) return true;
    }
    return false;
}

// ---------------------------------------------------------------- pools

UIButton* GameUIManager::GetButtonFromPool() { return TakeLast(mUIButtonPool); }
UISprite* GameUIManager::GetSpriteFromPool() { return TakeLast(mSpritePool); }
UILabel* GameUIManager::GetLabelFromPool() { return TakeLast(mLabelPool); }
UITexture* GameUIManager::GetUITextureFromPool() { return TakeLast(mTexturePool); }

// The texture pool is left out, so a shortage of textures alone does not start a refill.
bool GameUIManager::PoolsShort() const {
    const auto n = static_cast<std::size_t>(UIPoolSize);
    return mUIButtonPool.size() < n || mSpritePool.size() < n || mLabelPool.size() < n;
}

// Adds up to three widgets per short pool and then waits a frame, which spreads the cost. From
// empty pools with a target of 100, 34 rounds give 102 of each, provided that none is taken
// meanwhile. Textures are topped up along the way but do not keep the loop running.
engine::Task GameUIManager::CreateUI() {
    const auto n = static_cast<std::size_t>(UIPoolSize);
    for (;;) {
        // Fetched anew each round because the pool root may have been destroyed while the task
        // waited for the next frame.
        engine::GameObject* pool = uiPoolRoot.get();
        if (!pool) break;
        const int layer = uiRoot ? uiRoot->layer() : 0;
        if (mUIButtonPool.size() < n) {
            for (int i = 0; i < 3; ++i)
                if (UIButton* b = UIButton::Create(pool)) {
                    BrimTools::SetLayer(b->gameObject(), layer);
                    if (UILabel* l = b->gameObject()->GetComponentInChildren<UILabel>(true)) l->set_text(u"");
                    mUIButtonPool.emplace_back(b);
                }
        } else if (mSpritePool.size() >= n && mLabelPool.size() >= n) {
            break;
        }
        if (mTexturePool.size() < n)
            for (int i = 0; i < 3; ++i)
                if (UITexture* t = UITexture::Create(pool)) mTexturePool.emplace_back(t);
        if (mSpritePool.size() < n)
            for (int i = 0; i < 3; ++i)
                if (UISprite* s = UISprite::Create("sprite", pool)) {
                    BrimTools::SetLayer(s->gameObject(), layer);
                    mSpritePool.emplace_back(s);
                }
        if (mLabelPool.size() < n)
            for (int i = 0; i < 3; ++i)
                if (UILabel* l = UILabel::Create(pool)) {
                    BrimTools::SetLayer(l->gameObject(), layer);
                    mLabelPool.emplace_back(l);
                }
        co_await engine::NextFrame{};
    }
    // Both ways out of the loop lead here, so OnUpdate can start another refill later.
    mRefilling = false;
}

// ---------------------------------------------------------------- frames

void GameUIManager::OnUpdate() {
    UITweener::UpdateTweener();
    UIResourceHooks::Get().updateAllScrollView();
    const std::int64_t frame = engine::Time::frameCount();
    // Looks every 15 frames and skips the first 60, so frame 75 is the earliest start. mRefilling
    // keeps a second refill from running beside the first.
    if (frame % 15 == 0 && frame > 60 && !mRefilling && PoolsShort()) {
        mRefilling = true;
        StartTask(CreateUI());
    }
}

void GameUIManager::OnLateUpdate() {
    if (UIPanel::selfLateUpdate) UIPanel::selfLateUpdate = false;
    // HUD texts are updated before the panels, so their changes precede the panel pass of the same
    // frame.
    UIResourceHooks::Get().updateHudTexts();
    UIPanel::UpdatePanel();
}

}  // namespace wc
