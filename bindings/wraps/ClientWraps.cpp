// The client driver's classes as the scripts see them: the global
// constants, the quality tiers and their records, the synchronous loader,
// the update-screen helpers and the loading panel.
#include "bindings/wraps/ClientWraps.h"

#include <memory>
#include <string>
#include <tuple>

#include "client/CommonConst.h"
#include "client/HardWareQuality.h"
#include "client/loading/SyncResLoader.h"
#include "client/loading/UILoadPanel.h"
#include "client/updateres/UpdateRes.h"
#include "core/log/ZLog.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UIWidget.h"

namespace wc::bind {
namespace {

using Record = HardWareQuality::QualityInfo;

// ---- UpdateRes ------------------------------------------------------------------------------------

// Both sizes are passed by reference: the script hands two places and gets
// the width and the height back.
std::tuple<float, float> UrScreenSize(float x, float y) {
    // x and y are this function's own copies. ScreenSize writes its answer over them, so the tuple
    // has to be built after the call; the numbers the script passed in are not read again here.
    UpdateRes::ScreenSize(x, y);
    return {x, y};
}
// Backs the Ctor entry in UpdateResWrap. The object is held by a shared_ptr, so it is freed when
// its last holder lets go.
std::shared_ptr<UpdateRes> UrNew() { return std::make_shared<UpdateRes>(); }

// ---- HardWareQuality ----------------------------------------------------------------------------------

// The record of the tier in force is the host's own: a script that changes
// it changes what the host reads.
auto HqGetQualityInfo() { return Unowned{&HardWareQuality::GetQualityInfo()}; }

// A tier always has a record: a missing one is refused and the record in
// force stays, so the host never reads a tier without settings.
bool HasRecord(const std::shared_ptr<Record>& info, const char* call) {
    // The setters below dereference the pointer as soon as this returns true, so a null must be
    // turned away here. An empty shared_ptr tests false and falls through to the log.
    if (info) return true;
    // call fills {0}. A null given to HqSetLow logs "HardWareQuality.SetLowQualityInfo: no
    // QualityInfo given, the tier keeps its record", which names the function the script used.
    ZLog::LogError("HardWareQuality.{0}: no QualityInfo given, the tier keeps its record", call);
    return false;
}
// Unlike the level and camera functions, which HardWareQualityWrap binds directly, the three
// record setters go through wrappers, because a shared_ptr from the script can be null while the
// host setter takes the record itself.
void HqSetHigh(std::shared_ptr<Record> info) {
    // The text has to match the name registered in HardWareQualityWrap. Nothing checks this, and a
    // mismatch would show up just as a misleading log line.
    if (HasRecord(info, "SetHighQualityInfo")) HardWareQuality::SetHighQualityInfo(*info);
}
// Same steps as HqSetHigh for the medium tier. A refused call returns to the script normally, so
// the log line is the one sign that nothing was set.
void HqSetMedium(std::shared_ptr<Record> info) {
    if (HasRecord(info, "SetMediumQualityInfo")) HardWareQuality::SetMediumQualityInfo(*info);
}
// Same steps for the low tier. The test comes first in each of the three, since *info on an empty
// pointer is undefined behaviour.
void HqSetLow(std::shared_ptr<Record> info) {
    if (HasRecord(info, "SetLowQualityInfo")) HardWareQuality::SetLowQualityInfo(*info);
}

// ---- HardWareQuality.QualityInfo --------------------------------------------------------------------------

std::shared_ptr<Record> QiNew() { return std::make_shared<Record>(); }
// The record keeps a QualityVector2, while the scripts work with engine::Vector2, so the getter
// builds a new vector from the two numbers. Changing x on the vector that was read leaves the
// record as it was; the script has to assign the whole vector back.
engine::Vector2 QiAoiRadis(Record& r) { return engine::Vector2(r.mSceneEffectAoiRadis.x, r.mSceneEffectAoiRadis.y); }
// Both components are replaced together. To change y alone from (30, 20) to (30, 25), a script
// reads the vector, sets y to 25 and assigns it, which stores x = 30 again along with the new y.
void QiSetAoiRadis(Record& r, engine::Vector2 v) { r.mSceneEffectAoiRadis = QualityVector2{v.x, v.y}; }

// ---- SyncResLoader and CommonConst ------------------------------------------------------------------------

std::shared_ptr<SyncResLoader> SrNew() { return std::make_shared<SyncResLoader>(); }
// Instances carry nothing; every value is static.
std::shared_ptr<CommonConst> CcNew() { return std::make_shared<CommonConst>(); }

}  // namespace

// Functions, the constructor and the root variable are bound straight to UpdateRes except for
// ScreenSize, which goes through UrScreenSize because its results come back through reference
// parameters. The string in each entry is the name the scripts use, so renaming one breaks the
// scripts that call it.
ClassReg UpdateResWrap() {
    using U = UpdateRes;
    // The declaration comes first because the return statement below asks for the same type
    // through LuaType::Of. Each function of this kind keeps that order.
    LuaType::Declare<U>("UpdateRes");
    return {LuaType::Of<U>(), LuaType::Root(), "UpdateRes", false,
            {
                Fn<U, "SetColor", &UpdateRes::SetColor>(),
                Fn<U, "PlayBGMusic", &UpdateRes::PlayBGMusic>(),
                Fn<U, "ScreenSize", &UrScreenSize>(),
                Fn<U, "SetTransformLocalScale", &UpdateRes::SetTransformLocalScale>(),
                Fn<U, "SetTransformLocalPos", &UpdateRes::SetTransformLocalPos>(),
                Fn<U, "LoadTextureFromPng", &UpdateRes::LoadTextureFromPng>(),
                Fn<U, "SetTextureBorder", &UpdateRes::SetTextureBorder>(),
                Ctor<U, &UrNew>(),
                ToStringFn(),
                Var<U, "root", &UpdateRes::root>(),
                ClassTypeEntry<U>(),
            }};
}

// There is no Ctor entry here, so this table offers scripts no way to make a HardWareQuality
// object; they call its functions and read its variables on the class. The records it takes and
// returns are described to the scripts by QualityInfoWrap, so the two tables are needed together.
ClassReg HardWareQualityWrap() {
    using H = HardWareQuality;
    // The alias H names the same class in the declaration, in LuaType::Of and in the entries.
    // Mixing in another class would attach an entry to the wrong type.
    LuaType::Declare<H>("HardWareQuality");
    return {LuaType::Of<H>(), LuaType::Root(), "HardWareQuality", false,
            {
                Fn<H, "SetFirstQualityLevel", &HardWareQuality::SetFirstQualityLevel>(),
                Fn<H, "SetPlayerQualityLevel", &HardWareQuality::SetPlayerQualityLevel>(),
                Fn<H, "SetCameraQuality", &HardWareQuality::SetCameraQuality>(),
                Fn<H, "SetHighQualityInfo", &HqSetHigh>(),
                Fn<H, "SetMediumQualityInfo", &HqSetMedium>(),
                Fn<H, "SetLowQualityInfo", &HqSetLow>(),
                Fn<H, "GetQualityInfo", &HqGetQualityInfo>(),
                Fn<H, "SupportAnimationInstance", &HardWareQuality::SupportAnimationInstance>(),
                ToStringFn(),
                Var<H, "cpuCores", &HardWareQuality::cpuCores>(),
                Var<H, "processorFreq", &HardWareQuality::processorFreq>(),
                ClassTypeEntry<H>(),
            }};
}

// A script makes a record with the Ctor entry, fills in its fields and passes it to one of the
// three Set...QualityInfo functions of HardWareQuality. A field added to the record stays out of
// the scripts' reach until it gets a Var line here. Most fields are bound by member pointer;
// mSceneEffectAoiRadis needs a getter and a setter because its type differs on the two sides.
ClassReg QualityInfoWrap() {
    using Q = Record;
    // The declared name carries the outer class, while the table returned below uses the short
    // name "QualityInfo"; the outer part corresponds to the module the header names for this
    // class.
    LuaType::Declare<Q>("HardWareQuality.QualityInfo");
    return {LuaType::Of<Q>(), LuaType::Root(), "QualityInfo", false,
            {
                Ctor<Q, &QiNew>(),
                ToStringFn(),
                Var<Q, "mCameraClipFar", &Q::mCameraClipFar>(),
                Var<Q, "mObjectLayerClipDistance", &Q::mObjectLayerClipDistance>(),
                Var<Q, "mMonsterLayerCullDistance", &Q::mMonsterLayerCullDistance>(),
                Var<Q, "mNPCLayerCullDistance", &Q::mNPCLayerCullDistance>(),
                Var<Q, "mStaticEffectLayerCullDistance", &Q::mStaticEffectLayerCullDistance>(),
                Var<Q, "mTargetFrameRate", &Q::mTargetFrameRate>(),
                Var<Q, "mParticleBalanceCount", &Q::mParticleBalanceCount>(),
                Var<Q, "mUpdateFrequency", &Q::mUpdateFrequency>(),
                Var<Q, "mWornTime", &Q::mWornTime>(),
                Var<Q, "mSceneEffectAoiRadis", &QiAoiRadis, &QiSetAoiRadis>(),
                Var<Q, "mMemoryBaselineRatio", &Q::mMemoryBaselineRatio>(),
                Var<Q, "mGCWeightThreshold", &Q::mGCWeightThreshold>(),
                ClassTypeEntry<Q>(),
            }};
}

// LoadTextureFromPng also appears in UpdateResWrap, but there it is bound to UpdateRes's own
// function. The entries belong to separate tables, so a change to one does not touch the other.
ClassReg SyncResLoaderWrap() {
    using S = SyncResLoader;
    // The type has no base given here, which agrees with LuaType::Root() in the returned table.
    LuaType::Declare<S>("SyncResLoader");
    return {LuaType::Of<S>(), LuaType::Root(), "SyncResLoader", false,
            {
                Fn<S, "LoadTextureFromRes", &SyncResLoader::LoadTextureFromRes>(),
                Fn<S, "LoadTextureFromPng", &SyncResLoader::LoadTextureFromPng>(),
                Ctor<S, &SrNew>(),
                ToStringFn(),
                ClassTypeEntry<S>(),
            }};
}

// Most entries bind a static variable by its address, so a script reads and writes the host's own
// value. The last three go through functions: IsIosShenhe has a getter and a setter, while
// LuaUIWebpScale and LuaOpenScrollViewTextureAntiAliasing have nullptr in the getter's place,
// which leaves them with a setter alone.
ClassReg CommonConstWrap() {
    using C = CommonConst;
    // Declared before the long list so that the type exists by the time the entries are gathered.
    // A name in the list must be spelled like the script's, even where the spelling is odd, as in
    // SceneConfigMinCachecCnt.
    LuaType::Declare<C>("CommonConst");
    // The values the scripts reach, in the class's declaration order. Layer
    // ids, camera depths, height steps and the host-only switches are not
    // among them: the scripts can neither read nor change those.
    return {LuaType::Of<C>(), LuaType::Root(), "CommonConst", false,
            {
                Fn<C, "SetDecodeTextureThreadCount", &CommonConst::SetDecodeTextureThreadCount>(),
                Fn<C, "initLayers", &CommonConst::initLayers>(),
                Ctor<C, &CcNew>(),
                ToStringFn(),
                Var<C, "TemplateFactoryCacheTime", &C::TemplateFactoryCacheTime>(),
                Var<C, "FactorySubTimeAfterChangeScene", &C::FactorySubTimeAfterChangeScene>(),
                Var<C, "ModelResSubTimeAfterChangeScene", &C::ModelResSubTimeAfterChangeScene>(),
                Var<C, "ModelResCacheTime", &C::ModelResCacheTime>(),
                Var<C, "ModelLeastResCacheTime", &C::ModelLeastResCacheTime>(),
                Var<C, "MainRoleResExtraCacheTime", &C::MainRoleResExtraCacheTime>(),
                Var<C, "PlayerResExtraCacheTime", &C::PlayerResExtraCacheTime>(),
                Var<C, "PetResExtraCacheTime", &C::PetResExtraCacheTime>(),
                Var<C, "MountResExtraCacheTime", &C::MountResExtraCacheTime>(),
                Var<C, "WingResExtraCacheTime", &C::WingResExtraCacheTime>(),
                Var<C, "ModelUseEmptyDummyGameObject", &C::ModelUseEmptyDummyGameObject>(),
                Var<C, "TemplateFactoryWarningCount", &C::TemplateFactoryWarningCount>(),
                Var<C, "SceneTileReleaseNumPerFrame", &C::SceneTileReleaseNumPerFrame>(),
                Var<C, "SceneTileResCacheTime", &C::SceneTileResCacheTime>(),
                Var<C, "KovelResCacheTime", &C::KovelResCacheTime>(),
                Var<C, "SceneTileResCacheTimeWhenCacheCntReachMax", &C::SceneTileResCacheTimeWhenCacheCntReachMax>(),
                Var<C, "SceneTileResCheckTime", &C::SceneTileResCheckTime>(),
                Var<C, "SceneTileResMaxCacheCnt", &C::SceneTileResMaxCacheCnt>(),
                Var<C, "SceneTileResMinCacheCnt", &C::SceneTileResMinCacheCnt>(),
                Var<C, "SceneConfigMinCachecCnt", &C::SceneConfigMinCachecCnt>(),
                Var<C, "SceneConfigCacheTime", &C::SceneConfigCacheTime>(),
                Var<C, "SceneConfigCheckTime", &C::SceneConfigCheckTime>(),
                Var<C, "OpenAnimationInstance", &C::OpenAnimationInstance>(),
                Var<C, "TotalTime", &C::TotalTime>(),
                Var<C, "FlyWordTime", &C::FlyWordTime>(),
                Var<C, "TimerQuestTime", &C::TimerQuestTime>(),
                Var<C, "GameLoopTime", &C::GameLoopTime>(),
                Var<C, "BattleTime", &C::BattleTime>(),
                Var<C, "GameNetTime", &C::GameNetTime>(),
                Var<C, "EventSystemTime", &C::EventSystemTime>(),
                Var<C, "LoadingTime", &C::LoadingTime>(),
                Var<C, "ChatTime", &C::ChatTime>(),
                Var<C, "GCTime", &C::GCTime>(),
                Var<C, "OtherTime", &C::OtherTime>(),
                Var<C, "BatchCallBackCntEachFrame", &C::BatchCallBackCntEachFrame>(),
                Var<C, "MaxConcurrentWWWCnt", &C::MaxConcurrentWWWCnt>(),
                Var<C, "MaxOneFrameCompleteWWWCount", &C::MaxOneFrameCompleteWWWCount>(),
                Var<C, "BundleDelayUnLoadFrame", &C::BundleDelayUnLoadFrame>(),
                Var<C, "AutoHandleUnLoadUnusedAssetTime", &C::AutoHandleUnLoadUnusedAssetTime>(),
                Var<C, "TextureDecodeInThreadSizeThreshold", &C::TextureDecodeInThreadSizeThreshold>(),
                Var<C, "MaxOneFrameDecodeTextureCount", &C::MaxOneFrameDecodeTextureCount>(),
                Var<C, "MaxGameObjectReleaseOneFrame", &C::MaxGameObjectReleaseOneFrame>(),
                Var<C, "EnableStatDebugInfo", &C::EnableStatDebugInfo>(),
                Var<C, "OpenFPSPanel", &C::OpenFPSPanel>(),
                Var<C, "UploadProfilerUrl", &C::UploadProfilerUrl>(),
                Var<C, "CollectLaunchRecordUrl", &C::CollectLaunchRecordUrl>(),
                Var<C, "BackGDownloadCntPerF", &C::BackGDownloadCntPerF>(),
                Var<C, "OpenFXCountLimit", &C::OpenFXCountLimit>(),
                Var<C, "HDRAvatarUseAntiAliasing", &C::HDRAvatarUseAntiAliasing>(),
                Var<C, "AvatarUseAntiAliasing", &C::AvatarUseAntiAliasing>(),
                Var<C, "Avatar3DCameraUse24Depth", &C::Avatar3DCameraUse24Depth>(),
                Var<C, "OpenAsyncLoadAnimation", &C::OpenAsyncLoadAnimation>(),
                Var<C, "UseDefaultBackgroundLoadingPriority", &C::UseDefaultBackgroundLoadingPriority>(),
                Var<C, "BackgroundLoadingPriority", &C::BackgroundLoadingPriority>(),
                Var<C, "HandleLowMemoryWarning", &C::HandleLowMemoryWarning>(),
                Var<C, "HandleLowMemoryWarningInterval", &C::HandleLowMemoryWarningInterval>(),
                Var<C, "CommonModelAnimationFadeTime", &C::CommonModelAnimationFadeTime>(),
                Var<C, "CommonCircleShadowOffsetY", &C::CommonCircleShadowOffsetY>(),
                Var<C, "OpenDebugModule", &C::OpenDebugModule>(),
                Var<C, "IsCheckProtocolAlign", &C::IsCheckProtocolAlign>(),
                Var<C, "LuaObjectStatistic", &C::LuaObjectStatistic>(),
                Var<C, "EngineVersion", &C::EngineVersion>(),
                Var<C, "PrintWxMemory", &C::PrintWxMemory>(),
                Var<C, "Enable2DMapPathAnalysis", &C::Enable2DMapPathAnalysis>(),
                Var<C, "IsIosShenhe", &CommonConst::IsIosShenhe, &CommonConst::SetIsIosShenhe>(),
                Var<C, "LuaUIWebpScale", nullptr, &CommonConst::SetLuaUIWebpScale>(),
                Var<C, "LuaOpenScrollViewTextureAntiAliasing", nullptr,
                    &CommonConst::SetLuaOpenScrollViewTextureAntiAliasing>(),
                ClassTypeEntry<C>(),
            }};
}

// The one class in this group with a base other than Root. Names missing from its own entries can
// be found in the table of engine::Behaviour, as the base walk in UtIsMemExist does. It has an
// equality entry and no constructor entry, so scripts get the panel through Instance instead of
// making one.
ClassReg UILoadPanelWrap() {
    using P = UILoadPanel;
    // The base is given twice, here as a template argument and below as
    // LuaType::Of<engine::Behaviour>(). The two have to agree, so change them together.
    LuaType::Declare<P, engine::Behaviour>("UILoadPanel");
    return {LuaType::Of<P>(), LuaType::Of<engine::Behaviour>(), "UILoadPanel", false,
            {
                Fn<P, "Destroy", &UILoadPanel::Destroy>(),
                // The loading view's answer to the update prompt (true:
                // download over mobile data); false when none was waiting.
                Fn<P, "AnswerConfirmUpdate", &UILoadPanel::AnswerConfirmUpdate>(),
                EqEntry<P>(),
                ToStringFn(),
                Var<P, "Instance", &UILoadPanel::Instance>(),
                ClassTypeEntry<P>(),
            }};
}

}  // namespace wc::bind
