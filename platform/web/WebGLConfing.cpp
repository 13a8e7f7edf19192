/*
 * Prepares the state that web start-up reads, of which the script package list must be filled
 * before WebResLoader::LoadWebglInitRes queues its files.
 */
#include "platform/web/WebGLConfing.h"

#include <memory>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "platform/MiniGameHelper.h"
#include "platform/Mirel3DHelper.h"
#include "platform/web/WebHooks.h"

namespace wc::web {

void WebGL_Confing::Init(int engineVersion) {
    auto helper = std::make_shared<MiniGameHelper>();
    helper->EngineVersion = engineVersion;
    MiniGameHelperInst::SetInstance(helper);
    IsWebglRuntime = false;
    IsWxRuntime = false;
    IsLocalTest = true;
    Util::Initpath();
    ZLog::OpenLog();
}

void WebGL_Confing::InitLuaPakPath() {
    LuaPakList.clear();
    // The default hook answers with an empty string, which leaves the list empty.
    const std::string names = Hooks().configString("LuaPakPathModule.pakName");
    if (names.empty()) return;
    std::string folder = FormatText("/scriptspak/{0}/", Util::GetResPlatform(false));
    std::size_t start = 0;
    // Each turn takes the piece up to the next "/", and the last piece runs to the end:
    // "a.pak/b.pak" gives two paths.
    for (;;) {
        std::size_t slash = names.find('/', start);
        LuaPakList.push_back(folder + names.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

std::string WebGL_Confing::GetPlatformFile() {
    const std::string appId = Mirel3DHelper::GetAppid();
    if (appId.empty()) return "platform/platform.lua";
    return FormatText("platform/platforms/platform_{0}.lua", appId);
}

}  // namespace wc::web
