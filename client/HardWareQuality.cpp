/*
 * Keeps the quality tier, its tuning records and the device facts as static state. Init copies the
 * facts from the engine and the device layer. The player tier setter clamps its input, then
 * records the level, the camera cull distances and the light count. The distances come from the
 * record GetQualityInfo picks, so the tier must be stored first; they also need resolved layer ids
 * and a main camera.
 */
#include "client/HardWareQuality.h"

#include <algorithm>
#include <cctype>

#include "client/CommonConst.h"
#include "client/managers/Managers.h"
#include "core/helpers/StringUtil.h"
#include "core/log/ZLog.h"
#include "engine/app/SystemInfo.h"
#include "platform/WDevice.h"
#include "engine/core/GameObject.h"

namespace wc {

namespace {

// Out-of-range levels land on the nearest tier: -1 becomes Low, 7 becomes Movie.
HardWareQuality::QualityLevelType Clamp(int level) {
    return static_cast<HardWareQuality::QualityLevelType>(std::clamp(level, 0, 3));
}

}  // namespace

const char* HardWareQuality::LevelName(QualityLevelType level) {
    switch (level) {
        case QualityLevelType::Low: return "Low";
        case QualityLevelType::Medium: return "Medium";
        case QualityLevelType::High: return "High";
        case QualityLevelType::Movie: return "Movie";
    }
    // Reached only by a value outside the enum, which a cast can produce.
    return "Low";
}

void HardWareQuality::Init() {
    engine::SystemInfo& d = engine::SystemInfo::Get();
    processorType = d.processorType();
    deviceModel = WDevice::GetInstance().getDeviceModel();
    graphicsDeviceName = d.graphicsDeviceName();
    graphicsDeviceVersion = d.graphicsDeviceVersion();
    systemMemorySize = d.systemMemorySize();
    graphicsMemorySize = d.graphicsMemorySize();
    supportRenderTextureARGBHalf = d.SupportsRenderTextureFormat("ARGBHalf");
    supportRenderTextureRGB111110Float = d.SupportsRenderTextureFormat("RGB111110Float");
    supportRenderTextureDefaultHDR = d.SupportsRenderTextureFormat("DefaultHDR");
    supportTextureRGBAHalf = d.SupportsTextureFormat("RGBAHalf");
    // Lower-casing first makes the search ignore case, so "Metal" and "METAL" both match.
    isMetalGraphicAPI = StringUtil::ToLowerAscii(graphicsDeviceVersion).find("metal") != std::string::npos;
}

// Prints what Init stored, so Init has to run first; only the operating system is asked for
// afresh.
void HardWareQuality::PrintDeviceInfo() {
    ZLog::Log("This Device's cpuName = {0}, devcieModel = {1}, operateSystem = {2}", processorType, deviceModel,
              engine::SystemInfo::Get().operatingSystem());
    ZLog::Log("graphicsDeviceName = {0}, graphicsDeviceVersion = {1}", graphicsDeviceName, graphicsDeviceVersion);
    ZLog::Log("systemMemorySize = {0}, graphicsMemorySize = {1}", systemMemorySize, graphicsMemorySize);
}

void HardWareQuality::SetFirstQualityLevel(int level) {
    mFirstQualityLevel = Clamp(level);
    ZLog::Log("---------FirstQualityLevel: {0} -level ---------------", LevelName(mFirstQualityLevel));
}

void HardWareQuality::SetPlayerQualityLevel(int level) {
    mPlayerQualityLevel = Clamp(level);
    ZLog::Log("---------PlayerQualityLevel: {0} -level ---------------", LevelName(mPlayerQualityLevel));
    // Passes on the clamped level: an input of 5 is stored as Movie and recorded here as 3.
    SetQualitySetting(static_cast<int>(mPlayerQualityLevel));
    SetCameraQuality();
    SetPixelLightCount(2);
}

// Returns a reference to the shared record, so a write through it is seen by later readers; with
// Movie in force it changes High too.
HardWareQuality::QualityInfo& HardWareQuality::GetQualityInfo() {
    switch (mPlayerQualityLevel) {
        case QualityLevelType::High:
        case QualityLevelType::Movie: return mHighQuality;
        case QualityLevelType::Medium: return mMediumQuality;
        default: return mLowQuality;
    }
}

// Replacing a record does not refresh the distances; a change to the current record shows up at
// the next call.
void HardWareQuality::SetCameraQuality() {
    const QualityInfo& info = GetQualityInfo();
    // The camera is only tested for; without one the earlier distances stay as they were.
    if (!engine::GameObject::FindWithTag("MainCamera")) return;
    // Monster, NPC and item share the "Player" layer, so the last of them
    // written (the item distance) is what that layer keeps.
    const std::pair<int, float> layers[] = {
        {CommonConst::TerrainLayer, info.mTerrainLayerCullDistance},
        {CommonConst::EffectLayer, info.mStaticEffectLayerCullDistance},
        {CommonConst::MonsterLayer, info.mMonsterLayerCullDistance},
        {CommonConst::NpcLayer, info.mNPCLayerCullDistance},
        {CommonConst::ItemLayer, info.mObjectLayerClipDistance},
    };
    for (const auto& [layer, distance] : layers) {
        // Unresolved ids are -1 and are skipped, as is anything past 31, the last slot of the
        // array.
        if (layer >= 0 && layer < static_cast<int>(mainCameraLayerCullDistances.size())) {
            mainCameraLayerCullDistances[static_cast<std::size_t>(layer)] = distance;
        }
    }
}

// Pointers to members let one table serve whichever record the caller holds; the variant carries
// the field's type.
const std::vector<HardWareQuality::RecordField>& HardWareQuality::ScriptRecordFields() {
    // The terrain cull distance and the two effect ageing values are the
    // host's own.
    static const std::vector<RecordField> fields = {
        {"mCameraClipFar", &QualityInfo::mCameraClipFar},
        {"mObjectLayerClipDistance", &QualityInfo::mObjectLayerClipDistance},
        {"mMonsterLayerCullDistance", &QualityInfo::mMonsterLayerCullDistance},
        {"mNPCLayerCullDistance", &QualityInfo::mNPCLayerCullDistance},
        {"mStaticEffectLayerCullDistance", &QualityInfo::mStaticEffectLayerCullDistance},
        {"mTargetFrameRate", &QualityInfo::mTargetFrameRate},
        {"mParticleBalanceCount", &QualityInfo::mParticleBalanceCount},
        {"mUpdateFrequency", &QualityInfo::mUpdateFrequency},
        {"mWornTime", &QualityInfo::mWornTime},
        {"mSceneEffectAoiRadis", &QualityInfo::mSceneEffectAoiRadis},
        {"mMemoryBaselineRatio", &QualityInfo::mMemoryBaselineRatio},
        {"mGCWeightThreshold", &QualityInfo::mGCWeightThreshold},
    };
    return fields;
}

void HardWareQuality::ResetToDefaults() {
    mPlayerQualityLevel = QualityLevelType::Low;
    mFirstQualityLevel = QualityLevelType::Low;
    // Empty braces bring back the record's declared defaults, such as a target frame rate of 30,
    // not zeros.
    mHighQuality = {};
    mMediumQuality = {};
    mLowQuality = {};
    deviceModel.clear();
    processorType.clear();
    graphicsDeviceVersion.clear();
    graphicsDeviceName.clear();
    systemMemorySize = 0;
    graphicsMemorySize = 0;
    supportRenderTextureARGBHalf = supportRenderTextureRGB111110Float = false;
    supportRenderTextureDefaultHDR = supportTextureRGBAHalf = isMetalGraphicAPI = false;
    processorCount = cpuCores = 0;
    processorFreq = 0;
    graphicsPixelFillrate = 0;
    supportImageEffects = supportRenderTexture = true;
    supportStencilBuffer = 1;
    bCanOpen = true;
    engineQualityLevel = 0;
    enginePixelLightCount = 0;
    mainCameraLayerCullDistances.fill(0);
}

}  // namespace wc
