/*
 * Forwards script calls to two places: device figures come from Mirel3DHelper, the rest goes to
 * the mini-game host bridge fetched anew through Host() on each call. Nothing is cached here and
 * results are handed back unchanged. Callbacks are moved into the bridge, so this layer keeps no
 * reference to a script function. Only LoadVideo checks for a mini-game runtime itself; the other
 * calls leave that to the bridge.
 */
#include "platform/UtilPlatform.h"

#include "core/util/Util.h"
#include "platform/MiniGameHelper.h"
#include "platform/Mirel3DHelper.h"

namespace wc {
namespace {
MiniGameHelper& Host() { return MiniGameHelperInst::Inst(); }
}  // namespace

float UtilPlatform::GetMemoryVail() { return Mirel3DHelper::memory_vail(); }
std::int64_t UtilPlatform::GetSDCardAvailaleSize() { return Mirel3DHelper::getSDCardAvailaleSize(); }
std::string UtilPlatform::GetWXBenchmarkLevel() { return Mirel3DHelper::GetBenchmarkLevel(); }
std::string UtilPlatform::GetHardWareOSType() { return Mirel3DHelper::GetHardwareOS(); }
void UtilPlatform::SetCanvasSize(float scale) { Mirel3DHelper::SetCanvas2RawScreenSize(scale); }
std::string UtilPlatform::GetWXPlatform() { return Host().GetPlatForm(); }

void UtilPlatform::LoadVideo(const std::string& video, engine::GameObject* parent, LuaFunctionPtr playcb,
                             LuaFunctionPtr endcb, LuaFunctionPtr errcb, engine::Vector2 startPos,
                             engine::Vector2 size) {
    // On this return none of the three callbacks is called, so a script must not wait for endcb or
    // errcb outside a mini-game.
    if (!Util::IsMiniGame()) return;
    Host().PlayVideoByWX(video, parent, startPos, size, std::move(playcb), std::move(endcb), std::move(errcb));
}

void UtilPlatform::DestroyWxVideo() { Host().StopWxVideo(); }
void UtilPlatform::ClearAllWxCache() { Host().ClearAllWxCache(); }
// Saves on each call, so the value does not depend on a later save at quit; a script storing many
// keys pays for one save per key.
void UtilPlatform::SetStrPlayerPrefs(const std::string& key, const std::string& value) {
    Host().SetString(key, value);
    Host().Save();
}
void UtilPlatform::UploadCurrentWxLog() { Host().UploadCurrentWxLog(); }
void UtilPlatform::UploadLastWxLog() { Host().UploadLastWxLog(); }
// What the host returns goes to the startTask hook; the caller gets no result and no sign of when
// the upload ends.
void UtilPlatform::UploadLastWxLogCoroutine() { Util::hooks.startTask(Host().UploadLastWxLogCoroutine()); }
std::int64_t UtilPlatform::GetMonoHeapSize() { return Mirel3DHelper::getNativeHeapAllocateBytes(); }
std::string UtilPlatform::SetJsInterval(int delay, LuaFunctionPtr func, int lifeTime) {
    return Host().OnJsSetInterval(delay, std::move(func), lifeTime);
}
void UtilPlatform::ClearJsInterval(const std::string& key) { Host().OnJsClearInterval(key); }
void UtilPlatform::OnMinigameHideCallback(LuaFunctionPtr func) { Host().OnMinigameHideCallback(std::move(func)); }
void UtilPlatform::OnMinigameShowCallback(LuaFunctionPtr func) { Host().OnMinigameShowCallback(std::move(func)); }
double UtilPlatform::GetMinigameWindowStatusBarHeight() { return Host().GetMinigameWindowStatusBarHeight(); }
std::int64_t UtilPlatform::GetDynamicMemorySize() { return Host().GetDynamicMemorySize(); }
int UtilPlatform::CreateGameClub(const std::string& imagePath, int left, int top, int width, int height,
                                 bool onlyOne, const std::string& openLink, LuaFunctionPtr clickFunc) {
    return Host().CreateGameClub(imagePath, left, top, width, height, onlyOne, openLink, std::move(clickFunc));
}
void UtilPlatform::RemoveGameClub(int index) { Host().RemoveGameClub(index); }
void UtilPlatform::GetGameClubData(const std::string& subKey, LuaFunctionPtr successAction) {
    Host().GetGameClubData(subKey, std::move(successAction));
}
void UtilPlatform::CheckIsAddedToMyMiniProgram(LuaFunctionPtr callback) {
    Host().CheckIsAddedToMyMiniProgram(std::move(callback));
}

}  // namespace wc
