/*
 * Drives the progress bar and the text of the first screen. Loading code reports its share through
 * SetProgressValue, which maps it onto one static progress value, and LateUpdate eases the slider
 * towards that value and picks a tip by the slider's position. EnterErrorState switches the label
 * to a red message, which LateUpdate then keeps in place of the tips. The split of the bar and the
 * tips come from the script table "PlatformTable" and are cached in statics until ResetStatics.
 */
#include "client/firstscreen/FirstScreenCtrlProgress.h"

#include <algorithm>
#include <cmath>

#include "client/config/ClientInfo.h"
#include "core/log/ZLog.h"
#include "fx/FxManager.h"
#include "core/text/Format.h"
#include "core/util/WebGL_Confing.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "platform/MiniGameHelper.h"
#include "script/LuaScriptMgr.h"

namespace wc {

FirstScreenCtrlProgress* FirstScreenCtrlProgress::Instance = nullptr;
float FirstScreenCtrlProgress::mProgress = 0;
int FirstScreenCtrlProgress::mLoadingInfoRandom = 0;
bool FirstScreenCtrlProgress::StopTimeLog = false;
float FirstScreenCtrlProgress::hostLoadingPercentage = -1;
std::optional<std::vector<std::string>> FirstScreenCtrlProgress::mLoadingInfo;

namespace {

constexpr const char* kPlatformTableMissing = "获取PlatformTable.common.loadingDesc失败，webgl平台请检查是否能连上服务器";

const std::map<int, std::string>& ErrorTexts() {
    static const std::map<int, std::string> texts = {
        {0, "远程版本文件下载失败, 请检查网络连接是否正常"},
        {1, "远程版本文件解析失败, 请尝试重进游戏"},
        {2, "读取platform文件失败, 请尝试删除游戏后重进游戏"},
        {3, "读取EngineConfig文件失败, 请尝试删除游戏后重进游戏"},
        {4, "下载Lua文件失败, 请检查网络连接是否正常"},
        {5, "下载文件MD5校验失败, 请尝试清理缓存后重进游戏"},
        {6, ""},
        {7, "请求MobileConfig失败, 请检查网络连接是否正常"},
    };
    return texts;
}

const engine::Color kRed{1, 0, 0, 1};
const engine::Color kWhite{1, 1, 1, 1};

}  // namespace

FirstScreenCtrlProgress* FirstScreenCtrlProgress::Attach(engine::GameObject* camera) {
    if (!camera) return nullptr;
    return camera->AddComponent<FirstScreenCtrlProgress>();
}

void FirstScreenCtrlProgress::Awake() { Instance = this; }

void FirstScreenCtrlProgress::OnEnable() {
    // Only the displayed value goes back to zero; mProgress is kept, so LateUpdate eases the bar
    // up again to the progress already reached.
    if (mSlider) mSlider->value = 0;
}

// Joins the state's fixed text and the caller's detail as "text:detail", or uses whichever of the
// two is present. State 6 has an empty text, so it shows the detail alone, and the undefined-error
// text appears only when both are empty.
void FirstScreenCtrlProgress::EnterErrorState(FirstScreenErrorState state, const std::string& additionErrorInfo) {
    inErrorState = true;
    mErrorInfoDic = ErrorTexts();
    std::string tableText;
    auto it = mErrorInfoDic.find(static_cast<int>(state));
    if (it != mErrorInfoDic.end()) tableText = it->second;
    if (!tableText.empty() && !additionErrorInfo.empty()) {
        mErrorInfo = FormatText("{0}:{1}", tableText, additionErrorInfo);
    } else if (!tableText.empty()) {
        mErrorInfo = tableText;
    } else if (additionErrorInfo.empty()) {
        mErrorInfo = "未定义错误";
    } else {
        mErrorInfo = additionErrorInfo;
    }
    // The label is written at once because LateUpdate returns before its error branch when there
    // is no slider.
    if (mLabel) {
        mLabel->text = mErrorInfo;
        mLabel->color = kRed;
    }
}

// Returns the part of the bar that belongs to the host stage, which is one minus the Lua share in
// the table. A negative cached value means it has not been read yet.
float FirstScreenCtrlProgress::HostLoadingPercentage() {
    if (hostLoadingPercentage >= 0) return hostLoadingPercentage;
    LuaTablePtr common = LuaScriptMgr::GetInstance().GetLuaTable("PlatformTable.common", false);
    if (!common) {
        ZLog::LogError(kPlatformTableMissing);
        // Without the table the host stage takes the whole bar. The value is cached, so a table
        // that loads later does not change the split until ResetStatics.
        hostLoadingPercentage = 1;
        return hostLoadingPercentage;
    }
    LuaValue share = common->Get("luaLoadingPercentage");
    hostLoadingPercentage = 1.0f - static_cast<float>(share.Number());
    return hostLoadingPercentage;
}

// Places a stage's own 0 to 1 value on the common bar. With a Lua share of 0.3 the host part is
// 0.7, so Host at 0.5 gives 0.35 and Lua at 0.5 gives 0.7 + 0.3 * 0.5 = 0.85.
void FirstScreenCtrlProgress::SetProgressValue(FirstScreenCtrlProgressType type, float value) {
    const float c = HostLoadingPercentage();
    switch (type) {
        case FirstScreenCtrlProgressType::Host:
            mProgress = c * value;
            break;
        case FirstScreenCtrlProgressType::Lua:
            mProgress = c + (1 - c) * value;
            break;
        default:
            break;
    }
}

const std::vector<std::string>& FirstScreenCtrlProgress::LoadingInfo() {
    if (mLoadingInfo) return *mLoadingInfo;
    // The list is created before the read, so a missing table leaves it empty but present: the
    // error is logged once and not again on each frame.
    mLoadingInfo.emplace();
    const char* listName = MiniGameHelperInst::Inst().HasKey("FirstEnter") ? "PlatformTable.common.SecondLoadingDesc"
                                                                        : "PlatformTable.common.FirstLoadingDesc";
    LuaTablePtr tips = LuaScriptMgr::GetInstance().GetLuaTable(listName, false);
    if (!tips) {
        ZLog::LogError(kPlatformTableMissing);
    } else {
        for (const LuaValue& entry : tips->ToArray()) {
            if (const std::string* s = entry.Get<std::string>())
                mLoadingInfo->push_back(*s);
            else if (entry.Is<double>())
                mLoadingInfo->push_back(FormatArg(entry.Number()).ToString());
            else
                mLoadingInfo->push_back(std::string());
        }
    }
    // The mark is set only after HasKey has chosen the list; set earlier, it would make the first
    // start show the second list.
    MiniGameHelperInst::Inst().SetInt("FirstEnter", 1);
    return *mLoadingInfo;
}

void FirstScreenCtrlProgress::LateUpdate() {
    mProgress = std::clamp(mProgress, 0.0f, 1.0f);
    if (!mSlider) return;
    // The slider covers a fraction of the remaining gap per frame: 0.02 seconds gives a tenth of
    // it. The clamp makes a frame of 0.2 seconds or longer land on the target instead of passing
    // it.
    const float step = std::clamp(engine::Time::deltaTime() * 5.0f, 0.0f, 1.0f);
    mSlider->value += (mProgress - mSlider->value) * step;
    if (inErrorState) {
        if (mLabel) {
            mLabel->color = kRed;
            mLabel->text = mErrorInfo;
        }
        return;
    }
    if (!mLabel) return;
    mLabel->color = kWhite;
    const std::vector<std::string>& tips = LoadingInfo();
    if (tips.empty()) return;
    const int count = static_cast<int>(tips.size());
    // With 4 tips a slider at 0.5 gives index 2, and a full slider gives 4, which the clamp below
    // brings back to the last tip, 3.
    int index = static_cast<int>(std::nearbyint(mSlider->value * static_cast<float>(count)));
    index = std::clamp(index, 0, count - 1);
    mLabel->text = tips[static_cast<std::size_t>(index)];
}

void FirstScreenCtrlProgress::ShowLoadingInfo() {
    // The bar, tips and buttons are built only on the web build; here the
    // first screen is the platform's own splash.
    if (!WebGL_Confing::IsWebglRuntime) return;
    ZLog::LogWarning("ShowLoadingInfo: the web first screen is not built by this client");
}

void FirstScreenCtrlProgress::OnDestroy() {
    StopTimeLog = true;
    // Awake lets a newer component take over Instance, so an older one destroyed afterwards must
    // not clear it.
    if (Instance == this) Instance = nullptr;
    // The effect loads held back while the first screen showed start now.
    FxManager::OnFirstScreenClose();
    mSlider.reset();
    mLabel.reset();
}

// The -1 and the empty optional make the next use read the split and the tips from the script
// table again.
void FirstScreenCtrlProgress::ResetStatics() {
    Instance = nullptr;
    mProgress = 0;
    mLoadingInfoRandom = 0;
    StopTimeLog = false;
    hostLoadingPercentage = -1;
    mLoadingInfo.reset();
}

}  // namespace wc
