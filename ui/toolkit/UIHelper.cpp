/*
 * Defines the shared string buffer, the script stack print and the reset of the toolkit's switches
 * and hooks.
 */
#include "ui/toolkit/UIHelper.h"

#include "script/LuaScriptMgr.h"

namespace wc {

// Built on first use with room for 400 characters. Callers share one string, so its content stays
// until someone clears it.
std::string& UIHelper::StringBuffer() {
    static std::string sb = [] {
        std::string s;
        s.reserve(400);
        return s;
    }();
    return sb;
}

void UIHelper::PrintLuaStack() { LuaScriptMgr::GetInstance().DoString("loginfo(debug.traceback())"); }

// Repeats the header's initial values by hand, so a changed default must be changed here too.
// StringBuffer keeps its content.
void UIHelper::ResetForTests() {
    UIUseAsynDecode = true;
    openWindowSyn = true;
    widgetMaxDepth = 950;
    betterListTrimNeverDown = false;
    OnlyUseDynamicFont = false;
    is_open_hook = false;
    openInterceptChar = false;
    OpenDynamicIcon = false;
    openUIProfiler = openDetailProfiler = openPanelProfiler = openUIRectProfiler = openUIRichLabelProfiler = false;
    openReportStatics = false;
    ForceOpenFrameCount = 25;
    IsHorizontal = GameRunning = IsWebglRuntime = false;
    isOpenRecord = betterlist_size = 0;
    createContent = false;
    uiCamera.reset();
    uiRoot.reset();
    doLuaString = nullptr;
    callLuaFunction = nullptr;
    getTransparentVersion = nullptr;
    findShader = nullptr;
    getDefaultIconTexture = nullptr;
    getDefaultAtlasTexture = nullptr;
}

}  // namespace wc
