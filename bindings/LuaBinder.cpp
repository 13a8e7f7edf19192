/*
 * Keeps one ordered table of class builders, grouped by script module, from which classes are both
 * registered and listed. Bind opens the global module, registers the classes without a script
 * name, then walks the table and registers what each builder returns. Tables makes the same walk
 * without a Lua state, and BoundClasses reduces its result to names, so all of them agree on the
 * order. The engine types are declared before any builder runs.
 */
#include "bindings/LuaBinder.h"

#include "bindings/EngineNames.h"
#include "bindings/Event.h"
#include "bindings/wraps/ClientWraps.h"
#include "bindings/wraps/SceneWraps.h"
#include "bindings/wraps/Wraps.h"
#include "script/LuaState.h"

namespace wc {
namespace {

using Builder = bind::ClassReg (*)();

// One script module and the functions that describe its classes. Function addresses are kept
// rather than finished tables, so that nothing is built before the engine types are declared.
struct Module {
    const char* name;  // null: the global table
    std::vector<Builder> classes;
};

// The classes in registration order. A class whose host class is not built
// yet joins its place in the order when it is.
const std::vector<Module>& Modules() {
    // Filled on the first call and shared afterwards. The order is not base class first:
    // HUDTextWrap names engine::Behaviour as its base, yet BehaviourWrap stands in the later
    // MirelEngine group. The global group does come first, so UIRectWrap, for one, runs before the
    // module "UIRect" is opened for AnchorPointWrap.
    static const std::vector<Module> modules = {
        {nullptr,
         {
             &bind::ProtocalWrap,
             &bind::UIRectWrap,
             &bind::UIWidgetWrap,
             &bind::UILabelWrap,
             &bind::UISpriteWrap,
             &bind::UIAnchorWrap,
             &bind::UITextureWrap,
             &bind::UISliderWrap,
             &bind::ZLogWrap,
             &bind::UIBasicSpriteWrap,
             &bind::UpdateResWrap,
             &bind::UIPanelWrap,
             &bind::UIProgressBarWrap,
             &bind::UIEventListenerWrap,
             &bind::UIDepthHelperWrap,
             &bind::WDeviceWrap,
             &bind::UploadFileWrap,
             &bind::UIButtonWrap,
             &bind::ExUIButtonWrap,
             &bind::BrimToolsWrap,
             &bind::BrimMathWrap,
             &bind::UIRootWrap,
             &bind::UIInputWrap,
             &bind::UIAtlasWrap,
             &bind::UIPolygonWrap,
             &bind::UIDrawCallWrap,
             &bind::UIToggleWrap,
             &bind::UICameraWrap,
             &bind::TweenAlphaWrap,
             &bind::TweenColorWrap,
             &bind::UITweenerWrap,
             &bind::TweenFOVWrap,
             &bind::TweenOrthoSizeWrap,
             &bind::TweenPositionWrap,
             &bind::TweenRotationWrap,
             &bind::TweenScaleWrap,
             &bind::TweenLettersWrap,
             &bind::TweenBlinkWrap,
             &bind::UIButtonScaleWrap,
             &bind::UIDragScrollViewWrap,
             &bind::UIGridWrap,
             &bind::UIScrollBarWrap,
             &bind::UIScrollViewWrap,
             &bind::UIRichlabelWrap,
             &bind::UIScrollViewSystemWrap,
             &bind::UIExFrameASpriteWrap,
             &bind::UIDragObjectWrap,
             &bind::UIHelperWrap,
             &bind::ScrollUVHelperWrap,
             &bind::HUDTextWrap,
             &bind::BlurScreenWrap,
             &bind::UtilWrap,
             &bind::NetManagerWrap,
             &bind::GameUIManagerWrap,
             &bind::UIResourceManagerWrap,
             &bind::ModelDataWrap,
             &bind::ModelDataManagerWrap,
             &bind::HardWareQualityWrap,
             &bind::HttpManagerWrap,
             &bind::CSceneFxManagerWrap,
             &bind::FxManagerWrap,
             &bind::SceneFxBuildInfoWrap,
             &bind::SceneFxWrap,
             &bind::VisualPropertyInfoWrap,
             &bind::SceneLoadHelperWrap,
             &bind::TerrainHelperWrap,
             &bind::PrefabSceneLoadManagerWrap,
             &bind::PoolManagerWrap,
             &bind::ShaderManagerWrap,
             &bind::SyncResLoaderWrap,
             &bind::InputEventManagerWrap,
             &bind::AvatarManagerWrap,
             &bind::MyAvatarWrap,
             &bind::MapInstanceWrap,
             &bind::AoiWrap,
             &bind::CommonConstWrap,
             &bind::NoticePushWrap,
             &bind::ImagePickerWrap,
             &bind::SoundRecorderWrap,
             &bind::HeartbeatThreadWrap,
             &bind::UIFollowTargetWrap,
             &bind::StatHelperWrap,
             &bind::PlatformSDKWrap,
             &bind::soundManagerWrap,
             &bind::AsyncResLoaderWrap,
             &bind::AStarPointWrap,
             &bind::KovelLoaderWrap,
             &bind::CSSleepManagerWrap,
             &bind::WXHelperWrap,
             &bind::FWMovementWrap,
             &bind::UILoadPanelWrap,
             &bind::UIPopupListWrap,
             &bind::FlashColorWrap,
             &bind::KovelEventHandlerWrap,
             &bind::UIWidgetContainerWrap,
         }},
        {"MirelEngine",
         {&bind::GameObjectWrap, &bind::TransformWrap, &bind::BehaviourWrap, &bind::ComponentWrap,
          &bind::Texture2DWrap, &bind::TextureWrap, &bind::TimeWrap, &bind::RenderTextureWrap, &bind::KeyframeWrap,
          &bind::AnimationCurveWrap, &bind::AnimationWrap, &bind::AnimationClipWrap, &bind::AudioSourceWrap, &bind::AudioClipWrap,
          &bind::AudioBehaviourWrap, &bind::MeshWrap, &bind::ShaderWrap, &bind::MaterialWrap, &bind::CameraWrap, &bind::Matrix4x4Wrap, &bind::RectWrap,
          &bind::AnimatorWrap, &bind::MeshFilterWrap, &bind::MaterialPropertyBlockWrap,
          &bind::ColliderWrap, &bind::BoxColliderWrap, &bind::RendererWrap, &bind::MeshRendererWrap}},
        {"CookieManagerSpace", {&bind::CookieManagerWrap}},
        {"Mirel", {&bind::SkeletonAnimationWrap, &bind::SkeletonRendererWrap}},
        {"GameClient",
         {&bind::ColliderObjWrap, &bind::PhysicWorldWrap, &bind::PhysicWorldFloatWrap, &bind::PhysicWorldFloatNoTorvWrap,
          &bind::RenderObjWrap, &bind::RenderObjGroupWrap, &bind::FlashTextWrap}},
        {"UIRect", {&bind::AnchorPointWrap}},
        {"TweenLetters", {&bind::AnimationPropertiesWrap}},
        {"HardWareQuality", {&bind::QualityInfoWrap}},
        {"soundManager", {&bind::ClipDataWrap}},
    };
    return modules;
}

}  // namespace

void LuaBinder::Bind(LuaState& L) {
    // Has to come first: builders ask for types they do not declare themselves, such as
    // engine::Behaviour as the base of HUDText.
    bind::DeclareEngineTypes();
    // The global module stays open until the last EndModule, so each named module is opened inside
    // it.
    L.BeginModule(nullptr);
    bind::RegisterEventObject(L);
    // These classes are not in Modules(), so Tables and BoundClasses do not list them. Scripts
    // meet them as values, for example the state that indexing an animation gives, and they are
    // registered ahead of the classes that hand them out.
    for (const bind::ClassReg& held : bind::SkeletalHeldTypes()) bind::RegisterUnnamed(L, held);
    for (const bind::ClassReg& held : bind::AnimationHeldTypes()) bind::RegisterUnnamed(L, held);
    for (const Module& m : Modules()) {
        // The group with a null name goes straight into the global module that is already open.
        // Opening and closing must stay paired under the same condition, or the groups that follow
        // would land in the wrong module.
        if (m.name) L.BeginModule(m.name);
        // A builder does more than return a table: AnimationWrap, for one, also declares its host
        // types when it is the first to need them.
        for (Builder b : m.classes) bind::Register(L, b());
        if (m.name) L.EndModule();
    }
    L.EndModule();
}

// Runs every builder again and touches no Lua state, so it works with or without an earlier Bind.
// Where both run in one process, the declarations inside the builders are reached twice and have
// to stand repetition.
std::vector<LuaBinder::Table> LuaBinder::Tables() {
    bind::DeclareEngineTypes();
    std::vector<Table> out;
    // A null module name becomes "", because a std::string cannot be made from a null pointer.
    // AvatarManagerWrap thus yields module "" and name "AvatarManager".
    for (const Module& m : Modules())
        for (Builder b : m.classes) out.push_back({m.name ? m.name : "", b()});
    return out;
}

// Builds every full registration table only to copy two strings from each, so callers that need
// the list often should keep it.
std::vector<LuaBinder::Bound> LuaBinder::BoundClasses() {
    std::vector<Bound> out;
    for (const Table& t : Tables()) out.push_back({t.module, t.cls.name});
    return out;
}

}  // namespace wc
