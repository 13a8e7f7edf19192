#pragma once
// Values the client configuration reads for subsystems that keep them as
// their own static settings (widget toolkit, UI resources, diagnostics,
// constants, downloads). Each group is named after the class that owns the
// setting; the owner reads its group here (or the driver copies it over)
// once the configuration has been read.
#include <string>

namespace wc {

struct ConfigTargets {
    struct UIHelperValues {
        bool IsHorizontal = false;
        bool openReportStatics = false;
        bool is_open_hook = false;
        bool OnlyUseDynamicFont = false;
        // The pooled lists never shrink their buffers.
        bool betterListTrimNeverDown = false;
    } UIHelper;
    // Store review and the platform address (the global constants).
    struct CommonConstValues {
        bool mIsIosShenhe = false;
        int ShenheEndTime = 0;
        std::string PlatUrl;
        // Icons of "Dynamic" paths go through the runtime icon atlas.
        bool OpenDynamicIcon = false;
    } CommonConst;
    struct MiniGameHelperValues {
        std::string UpLoadClientLogUrl;
    } MiniGameHelper;
    struct StatHelperValues {
        bool NeedShowErrorWindow = false;
        bool m_upload_lua_error = false;
    } StatHelper;
    struct ClientProxyValues {
        bool m_upload_host_error = false;
    } wClientProxy;
    struct PlatformMsgHandlerValues {
        bool is_open_zlcrash = false;
    } PlatformMsgHandler;
    // Thread settings of the HTTP and download workers and the unzipper.
    struct ThreadValues {
        int threadNum = 0;
        int threadStackSize = 0;
    } HttpAccessor;
    // The built-in values, kept when the configuration lacks a key.
    struct LabelSDFValues {
        float baselineCorrection = 12;
        float advanceCorrection = 0.7f;
        float sdfSpaceMultiplier = 2;
        float effect_advance = 1.001f;
    } UILabelSDFExt;
    struct PanelValues {
        bool EnableStaticBatch = false;
    } UIPanel;
    struct ResourceCacheValues {
        double MinResCacheTime = 0;
        double MaxResCacheTime = 0;
        double ResCacheTime = 0;
        double IconCacheTime = 0;
    } UIResourceManager;
    struct LabelValues {
        std::string ForceDefaultFontName;
        int autoUseBitmapMaxFontSize = 0;
    } UILabel;
    struct DrawCallValues {
        bool useConstBounds = false;
    } UIDrawCall;
    struct BrimTextValues {
        char standardChar = ')';
        std::string standardString = ")_-";
    } BrimText;
};

}  // namespace wc
