#pragma once
// The toolkit-wide switches (start-up defaults, changed by the client's
// configuration and by scripts) and the hook slots through which the
// toolkit reaches services it does not own: running script text, calling
// script functions, shaders and their transparent variants, placeholder
// textures. The UI resource manager fills the hooks at start-up; every
// caller tests a hook before calling it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "script/LuaValue.h"

namespace wc {

class LuaFunction;

class UIHelper {
public:
    using DoLuaString = std::function<void(const std::string& chunk)>;
    using CallLuaFunction =
        std::function<std::optional<LuaValues>(const std::shared_ptr<LuaFunction>& func, const LuaValues& args)>;
    using GetTransparentVersion = std::function<std::shared_ptr<engine::Shader>(const std::shared_ptr<engine::Shader>&)>;
    using FindShader = std::function<std::shared_ptr<engine::Shader>(const std::string& name)>;
    using GetDefaultIconTexture = std::function<std::shared_ptr<engine::Texture2D>()>;

    // Scripts construct it ("New"); the object carries nothing.
    UIHelper() = default;

    static inline bool UIUseAsynDecode = true;
    static inline bool openWindowSyn = true;
    static inline int widgetMaxDepth = 950;
    static inline bool betterListTrimNeverDown = false;
    static inline bool OnlyUseDynamicFont = false;
    static inline bool is_open_hook = false;
    static inline bool openInterceptChar = false;
    static inline bool OpenDynamicIcon = false;
    static inline bool openUIProfiler = false;
    static inline bool openDetailProfiler = false;
    static inline bool openPanelProfiler = false;
    static inline bool openUIRectProfiler = false;
    static inline bool openUIRichLabelProfiler = false;
    static inline bool openReportStatics = false;
    static inline int ForceOpenFrameCount = 25;
    static inline bool IsHorizontal = false;
    static inline bool GameRunning = false;
    static inline bool IsWebglRuntime = false;
    static inline int isOpenRecord = 0;
    static inline int betterlist_size = 0;
    static inline bool createContent = false;
    static inline engine::Ref<engine::Object> uiCamera;
    static inline engine::Ref<engine::GameObject> uiRoot;
    static std::string& StringBuffer();

    static inline DoLuaString doLuaString;  // [optional]
    static inline CallLuaFunction callLuaFunction;  // [optional]
    static inline GetTransparentVersion getTransparentVersion;  // [optional]
    static inline FindShader findShader;  // [optional]
    static inline GetDefaultIconTexture getDefaultIconTexture;  // [optional]
    static inline GetDefaultIconTexture getDefaultAtlasTexture;  // [optional]

    // Logs the current script call stack through the script host.
    static void PrintLuaStack();
    static std::string GetStackTraceModelName() { return {}; }

    // Puts every switch back to its default and empties the hooks (tests).
    static void ResetForTests();
};

}  // namespace wc
