#pragma once
// The quality tier and what the device offers. The scripts choose the tier
// and fill the three tuning records (Low, Medium, High; the Movie tier uses
// the High record); the host reads the current record for camera cull
// distances, pool and effect ageing, the particle budget and memory handling.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wc {

struct QualityVector2 {
    float x = 0;
    float y = 0;
};

// One tier's tuning record (`HardWareQuality.QualityInfo`); the defaults of
// a new record.
struct HardWareQualityInfo {
    float mCameraClipFar = 120;
    float mTerrainLayerCullDistance = 45;
    float mObjectLayerClipDistance = 35;
    float mMonsterLayerCullDistance = 35;
    float mNPCLayerCullDistance = 35;
    float mStaticEffectLayerCullDistance = 30;
    int mTargetFrameRate = 30;
    std::int16_t mParticleBalanceCount = 60;
    float mFxUpdateFrequency = 2;
    float mFxTemplateLiveTime = 4;
    float mUpdateFrequency = 5;
    float mWornTime = 15;
    QualityVector2 mSceneEffectAoiRadis{70, 80};
    float mMemoryBaselineRatio = -1;
    int mGCWeightThreshold = 400;
};

class HardWareQuality {
public:
    enum class QualityLevelType { Low = 0, Medium = 1, High = 2, Movie = 3 };

    using Vector2 = QualityVector2;
    using QualityInfo = HardWareQualityInfo;

    static inline QualityLevelType mPlayerQualityLevel = QualityLevelType::Low;
    static inline QualityLevelType mFirstQualityLevel = QualityLevelType::Low;
    static inline QualityInfo mHighQuality;
    static inline QualityInfo mMediumQuality;
    static inline QualityInfo mLowQuality;

    // Device facts filled by Init.
    static inline std::string deviceModel;
    static inline std::string processorType;
    static inline std::string graphicsDeviceVersion;
    static inline std::string graphicsDeviceName;
    static inline int systemMemorySize = 0;
    static inline int graphicsMemorySize = 0;
    static inline bool supportRenderTextureARGBHalf = false;
    static inline bool supportRenderTextureRGB111110Float = false;
    static inline bool supportRenderTextureDefaultHDR = false;
    static inline bool supportTextureRGBAHalf = false;
    static inline bool isMetalGraphicAPI = false;
    // Kept for the scripts; the host does not fill them.
    static inline int processorCount = 0;
    static inline int cpuCores = 0;
    static inline double processorFreq = 0;
    static inline int graphicsPixelFillrate = 0;
    static inline bool supportImageEffects = true;
    static inline bool supportRenderTexture = true;
    static inline int supportStencilBuffer = 1;
    static inline bool bCanOpen = true;

    // What the engine was last told: its quality level and per-pixel light
    // count, and the main camera's cull distance per layer (0: the far clip).
    static inline int engineQualityLevel = 0;
    static inline int enginePixelLightCount = 0;
    static inline std::array<float, 32> mainCameraLayerCullDistances{};

    // Host side.
    static void Init();
    static void PrintDeviceInfo();
    static std::int16_t GetParticleBalanceCount() { return GetQualityInfo().mParticleBalanceCount; }
    static void SetQualitySetting(int level) { engineQualityLevel = level; }
    static void SetPixelLightCount(int count) { enginePixelLightCount = count; }
    static void SetQualityRelateProperty() {}

    // Reachable from the scripts.
    static void SetFirstQualityLevel(int level);
    static void SetPlayerQualityLevel(int level);
    static void SetHighQualityInfo(const QualityInfo& info) { mHighQuality = info; }
    static void SetMediumQualityInfo(const QualityInfo& info) { mMediumQuality = info; }
    static void SetLowQualityInfo(const QualityInfo& info) { mLowQuality = info; }
    // The record of the tier in force (High serves High and Movie).
    static QualityInfo& GetQualityInfo();
    // Cull distances of the main camera from the current record.
    static void SetCameraQuality();
    static bool SupportAnimationInstance() { return bCanOpen; }

    static const char* LevelName(QualityLevelType level);

    // The record fields the scripts read and write, for the binding layer.
    using RecordFieldRef = std::variant<float QualityInfo::*, int QualityInfo::*, std::int16_t QualityInfo::*,
                                        QualityVector2 QualityInfo::*>;
    struct RecordField {
        std::string_view name;
        RecordFieldRef member;
    };
    static const std::vector<RecordField>& ScriptRecordFields();
    // Tier, records, device facts and engine settings back to the start.
    static void ResetToDefaults();
};

}  // namespace wc
