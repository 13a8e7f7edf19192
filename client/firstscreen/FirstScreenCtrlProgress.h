#pragma once
// The first screen before the loading panel takes over. On every build it is
// the channel of start-up failures (EnterErrorState) and collects the
// progress the host and the scripts report; the bar it moves exists only on
// the web build, which builds it in code (ShowLoadingInfo).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "core/util/Util.h"
#include "engine/core/MathColor.h"

namespace wc {

using FirstScreenCtrlProgressType = Util::FirstScreenCtrlProgressType;

// The slider and the label of the web build's bar.
struct FirstScreenSlider {
    float value = 0;
};
struct FirstScreenLabel {
    std::string text;
    engine::Color color{1, 1, 1, 1};
};

class FirstScreenCtrlProgress : public engine::Behaviour {
public:
    enum class FirstScreenErrorState : int {
        DownLoadRemoteFileError = 0,
        ParseRemoteFileError = 1,
        ReadPlatformError = 2,
        ReadEngineConfigError = 3,
        DownLoadLuaPakError = 4,
        CheckLuaMD5Error = 5,
        LuaProgressError = 6,
        ConfigRequestError = 7,
    };

    static FirstScreenCtrlProgress* Instance;
    static float mProgress;
    static int mLoadingInfoRandom;
    static bool StopTimeLog;

    // Attaches the component to the first-screen camera object (the driver
    // does this when the scene has "FirstScreenCamera").
    static FirstScreenCtrlProgress* Attach(engine::GameObject* camera);

    void EnterErrorState(FirstScreenErrorState state, const std::string& additionErrorInfo);
    static void SetProgressValue(FirstScreenCtrlProgressType type, float value);
    // The web build's bar, tips and buttons; nothing on this build.
    void ShowLoadingInfo();

    // The host's share of the bar: 1 − "luaLoadingPercentage" of the
    // platform table, read on first use.
    static float HostLoadingPercentage();
    // The tips, read on first use.
    static const std::vector<std::string>& LoadingInfo();

    bool inErrorState = false;
    std::string mErrorInfo;
    std::map<int, std::string> mErrorInfoDic;
    // The bar's slider and label (web build); absent here.
    std::shared_ptr<FirstScreenSlider> mSlider;
    std::shared_ptr<FirstScreenLabel> mLabel;

    // Back to the start values (tests).
    static void ResetStatics();

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    static float hostLoadingPercentage;
    static std::optional<std::vector<std::string>> mLoadingInfo;
};

}  // namespace wc
