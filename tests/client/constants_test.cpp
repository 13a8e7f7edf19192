// Layer resolution, the values the scripts reach, the write-through
// properties, and the quality tiers with their camera cull distances.
#include <algorithm>
#include <set>

#include "tests/client/ClientFixture.h"

namespace wc::test {
namespace {

TEST_F(ClientTest, LayersResolveOnceAndPlayerKindsShareOneLayer) {
    using engine::LayerMask;
    const int airWall = LayerMask::NameToLayer("AirWall");
    ASSERT_GE(airWall, 0);
    // With its name cleared, the layer can no longer be looked up, so AirWallLayer must become -1
    // while the other layers resolve as usual.
    LayerMask::SetLayerName(airWall, "");  // a scene without that layer
    CommonConst::initLayers();
    EXPECT_EQ(CommonConst::DefaultLayer, 0);
    EXPECT_EQ(CommonConst::TerrainLayer, LayerMask::NameToLayer("Terrain"));
    EXPECT_EQ(CommonConst::ShadowOnlyLayer, LayerMask::NameToLayer("Shadow_Only"));
    EXPECT_EQ(CommonConst::UIDown2Layer, LayerMask::NameToLayer("UI_DOWN_2"));
    const int player = LayerMask::NameToLayer("Player");
    ASSERT_GE(player, 0);
    // All five ids come from the one layer named "Player". Code that tells these kinds apart
    // therefore cannot do it by layer.
    for (int id : {CommonConst::UserLayer, CommonConst::PlayerLayer, CommonConst::MonsterLayer, CommonConst::NpcLayer,
                   CommonConst::ItemLayer})
        EXPECT_EQ(id, player);
    EXPECT_EQ(CommonConst::AirWallLayer, -1);

    // A second call changes nothing, even after a layer id was changed.
    CommonConst::TerrainLayer = 3;
    // The name is back, yet AirWallLayer stays -1 below. Once DefaultLayer has been resolved, a
    // further initLayers call does no lookups, so a layer missing at the first call stays missing.
    LayerMask::SetLayerName(airWall, "AirWall");
    CommonConst::initLayers();
    EXPECT_EQ(CommonConst::TerrainLayer, 3);
    EXPECT_EQ(CommonConst::AirWallLayer, -1);
}

// DefaultLayer doubles as the mark that the lookup has been done. While it is -1, each initLayers
// call resolves the layers again.
TEST_F(ClientTest, LayersResolveAgainWhileDefaultIsMissing) {
    using engine::LayerMask;
    const int water = LayerMask::NameToLayer("Water");
    // Taking the name from layer 0 keeps DefaultLayer at -1, which leaves the lookup open for the
    // second call.
    LayerMask::SetLayerName(0, "");
    LayerMask::SetLayerName(water, "");
    CommonConst::initLayers();
    EXPECT_EQ(CommonConst::DefaultLayer, -1);
    EXPECT_EQ(CommonConst::WaterLayer, -1);
    // Only Water gets its name back. DefaultLayer is still -1, so the next call looks everything
    // up again and now finds Water.
    LayerMask::SetLayerName(water, "Water");
    CommonConst::initLayers();
    EXPECT_EQ(CommonConst::WaterLayer, water);
}

TEST_F(ClientTest, ScriptsReachExactlyTheMarkedValues) {
    std::set<std::string> names;
    // Collects the names the table offers to scripts. The two lists below are samples from each
    // side: names that must be present and names that must be absent.
    for (const auto& f : CommonConst::ScriptFields()) names.insert(std::string(f.name));
    for (const char* reachable : {"TemplateFactoryCacheTime", "SceneTileResMaxCacheCnt", "KovelResCacheTime",
                                  "MaxConcurrentWWWCnt", "HandleLowMemoryWarning", "HandleLowMemoryWarningInterval",
                                  "AutoHandleUnLoadUnusedAssetTime", "UploadProfilerUrl", "OpenDebugModule",
                                  "EngineVersion", "TotalTime", "OtherTime", "Enable2DMapPathAnalysis"})
        EXPECT_TRUE(names.count(reachable)) << reachable;
    for (const char* hidden : {"DefaultLayer", "UILayer", "MainUICameraDepth", "StartHeight", "mIsIosShenhe",
                               "PlatUrl", "ShenheEndTime", "ForceEffectTextureShare", "UIWebpScale", "LuaMgrTime",
                               "LuaMemroySize", "OpenScrollViewTextureAntiAliasing", "CheckAvatarLeak", "MaxAvatarCount",
                               "OpenOBB"})
        EXPECT_FALSE(names.count(hidden)) << hidden;

    // A write through the table is the value every subsystem reads.
    for (const auto& f : CommonConst::ScriptFields()) {
        // The table holds typed pointers to the real variables. std::get throws if a field is
        // listed with another type, so these two lines also fix MaxConcurrentWWWCnt as an int and
        // ModelResCacheTime as a float.
        if (f.name == "MaxConcurrentWWWCnt") *std::get<int*>(f.ref) = 3;
        if (f.name == "ModelResCacheTime") *std::get<float*>(f.ref) = 12.5f;
    }
    EXPECT_EQ(CommonConst::MaxConcurrentWWWCnt, 3);
    EXPECT_FLOAT_EQ(CommonConst::ModelResCacheTime, 12.5f);
    // The reset goes to the same variable that was written through the table: 3 becomes 10 again.
    CommonConst::ResetToDefaults();
    EXPECT_EQ(CommonConst::MaxConcurrentWWWCnt, 10);
}

TEST_F(ClientTest, WriteOnlyPropertiesAlsoSetTheHookHub) {
    // One call has to reach two places, the CommonConst value and the copy in the ResCommon
    // singleton. A reader of either one must see 0.5.
    CommonConst::SetLuaUIWebpScale(0.5f);
    CommonConst::SetLuaOpenScrollViewTextureAntiAliasing(true);
    EXPECT_FLOAT_EQ(CommonConst::UIWebpScale, 0.5f);
    EXPECT_FLOAT_EQ(ResCommon::instance().UIWebpScale, 0.5f);
    EXPECT_TRUE(CommonConst::OpenScrollViewTextureAntiAliasing);
    EXPECT_TRUE(ResCommon::instance().OpenScrollViewTextureAntiAliasing);
    CommonConst::SetIsIosShenhe(true);
    EXPECT_TRUE(CommonConst::mIsIosShenhe);
    // Both values live in objects that outlast the test, so without these two calls 0.5 and true
    // could reach later tests.
    CommonConst::SetLuaUIWebpScale(1.0f);
    CommonConst::SetLuaOpenScrollViewTextureAntiAliasing(false);
}

// Levels are held to the range 0 to 3: 7 acts as 3 and -2 acts as 0. Movie has no record of its
// own and uses the high one, so four tiers share three records.
TEST_F(ClientTest, QualityLevelsClampAndChooseTheirRecord) {
    struct Case {
        int level;
        HardWareQuality::QualityLevelType tier;
        // Compared by address, which shows that the very record is returned and not a copy with
        // equal values.
        HardWareQuality::QualityInfo* record;
        const char* line;
    };
    using L = HardWareQuality::QualityLevelType;
    const Case cases[] = {
        {7, L::Movie, &HardWareQuality::mHighQuality, "---------PlayerQualityLevel: Movie -level ---------------"},
        {3, L::Movie, &HardWareQuality::mHighQuality, "---------PlayerQualityLevel: Movie -level ---------------"},
        {2, L::High, &HardWareQuality::mHighQuality, "---------PlayerQualityLevel: High -level ---------------"},
        {1, L::Medium, &HardWareQuality::mMediumQuality, "---------PlayerQualityLevel: Medium -level ---------------"},
        {0, L::Low, &HardWareQuality::mLowQuality, "---------PlayerQualityLevel: Low -level ---------------"},
        {-2, L::Low, &HardWareQuality::mLowQuality, "---------PlayerQualityLevel: Low -level ---------------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Empties the log so that the line count below covers this case alone. Two neighbouring
        // cases expect the same line.
        events_.clear();
        HardWareQuality::SetPlayerQualityLevel(c.level);
        EXPECT_EQ(HardWareQuality::mPlayerQualityLevel, c.tier);
        EXPECT_EQ(&HardWareQuality::GetQualityInfo(), c.record);
        EXPECT_EQ(HardWareQuality::engineQualityLevel, static_cast<int>(c.tier));
        EXPECT_EQ(HardWareQuality::enginePixelLightCount, 2);
        EXPECT_EQ(Count(c.line), 1);
    }
    // The first level is clamped in the same way, 9 to Movie, but is kept in a field of its own.
    HardWareQuality::SetFirstQualityLevel(9);
    EXPECT_EQ(HardWareQuality::mFirstQualityLevel, L::Movie);
    // Level 3 answers from the high record, so a value written straight into that record is what
    // the getter returns.
    HardWareQuality::mHighQuality.mParticleBalanceCount = 120;
    HardWareQuality::SetPlayerQualityLevel(3);
    EXPECT_EQ(HardWareQuality::GetParticleBalanceCount(), 120);
}

TEST_F(ClientTest, CameraCullDistancesFollowTheRecordOnlyForResolvedLayers) {
    const auto terrain = static_cast<std::size_t>(engine::LayerMask::NameToLayer("Terrain"));
    const auto player = static_cast<std::size_t>(engine::LayerMask::NameToLayer("Player"));
    const auto effect = static_cast<std::size_t>(engine::LayerMask::NameToLayer("Effect"));
    // A reference to the live array, so each check below sees the latest distances without
    // fetching them again.
    auto& cull = HardWareQuality::mainCameraLayerCullDistances;
    // The camera has to exist before the first call; otherwise the zeros could come from the
    // missing camera and not from the unresolved layers.
    MakeCamera();

    // Before the layers are resolved nothing changes.
    HardWareQuality::SetCameraQuality();
    EXPECT_TRUE(std::all_of(cull.begin(), cull.end(), [](float d) { return d == 0; }));

    CommonConst::initLayers();
    // Setting the level also applies the record to the camera. That is where the 45 checked
    // further down comes from.
    HardWareQuality::SetPlayerQualityLevel(1);
    HardWareQuality::QualityInfo medium;
    // Five different distances, so the value found in a layer's slot tells which field was written
    // there.
    medium.mTerrainLayerCullDistance = 11;
    medium.mStaticEffectLayerCullDistance = 12;
    medium.mMonsterLayerCullDistance = 13;
    medium.mNPCLayerCullDistance = 14;
    medium.mObjectLayerClipDistance = 15;
    HardWareQuality::SetMediumQualityInfo(medium);
    // The new record answers at once; the camera changes at the next call.
    EXPECT_FLOAT_EQ(HardWareQuality::GetQualityInfo().mTerrainLayerCullDistance, 11);
    // Replacing the record does not touch the camera: the slot keeps 45 until SetCameraQuality
    // copies 11 into it.
    EXPECT_FLOAT_EQ(cull[terrain], 45);
    HardWareQuality::SetCameraQuality();
    EXPECT_FLOAT_EQ(cull[terrain], 11);
    EXPECT_FLOAT_EQ(cull[effect], 12);
    EXPECT_FLOAT_EQ(cull[player], 15);  // monster, NPC and item share "Player"; the item distance is written last
    EXPECT_FLOAT_EQ(cull[0], 0);   // other layers keep theirs
}

TEST_F(ClientTest, CameraCullDistancesNeedAMainCamera) {
    // The layers are resolved here, which leaves the missing camera as the one reason for the
    // distances to stay 0.
    CommonConst::initLayers();
    HardWareQuality::SetCameraQuality();
    for (float d : HardWareQuality::mainCameraLayerCullDistances) EXPECT_FLOAT_EQ(d, 0);
}

TEST_F(ClientTest, ScriptsReachTheMarkedRecordFields) {
    std::set<std::string> names;
    for (const auto& f : HardWareQuality::ScriptRecordFields()) names.insert(std::string(f.name));
    for (const char* hidden : {"mTerrainLayerCullDistance", "mFxUpdateFrequency", "mFxTemplateLiveTime"})
        EXPECT_FALSE(names.count(hidden)) << hidden;
    // Fixes the size of the script table. Adding or removing a reachable field means changing this
    // number too.
    EXPECT_EQ(names.size(), 12u);
    // A script write lands in the record the host reads.
    HardWareQuality::QualityInfo info;
    for (const auto& f : HardWareQuality::ScriptRecordFields()) {
        // The table stores pointers to members, so one entry serves any record; here it writes
        // into the local one. std::get would throw if the field were listed with a type other than
        // float.
        if (f.name == "mWornTime") info.*std::get<float HardWareQuality::QualityInfo::*>(f.member) = 99;
    }
    // No level is set in this test. The value can be read back because the low record is the one
    // in force at this point.
    HardWareQuality::SetLowQualityInfo(info);
    EXPECT_FLOAT_EQ(HardWareQuality::GetQualityInfo().mWornTime, 99);
}

TEST_F(ClientTest, DeviceFactsAndTheMetalFlag) {
    struct Case {
        const char* version;
        bool metal;
    };
    // The word is searched for anywhere in the version text and without regard to case, so "apple
    // METAL api" counts as Metal. An empty version does not.
    for (Case c : {Case{"Metal 2", true}, Case{"apple METAL api", true}, Case{"OpenGL ES 3.0", false}, Case{"", false}}) {
        SCOPED_TRACE(c.version);
        // The hook keeps its own copy of the text, since it stays installed after this pass of the
        // loop has ended.
        engine::SystemInfo::Get().graphicsDeviceVersion = [v = std::string(c.version)] { return v; };
        // Init stores what the hook returns at that moment, so it has to run again after each
        // replacement.
        HardWareQuality::Init();
        EXPECT_EQ(HardWareQuality::isMetalGraphicAPI, c.metal);
        EXPECT_EQ(HardWareQuality::graphicsDeviceVersion, c.version);
    }
    HardWareQuality::PrintDeviceInfo();
    EXPECT_EQ(Count("graphicsDeviceName = recording, graphicsDeviceVersion = "), 1);
}

}  // namespace
}  // namespace wc::test
