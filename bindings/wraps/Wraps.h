#pragma once
// The registration tables of the bound classes, one builder per class. Each
// builder also names the class's host type for the scripts (its full name).
#include "bindings/Binding.h"

namespace wc::bind {

// Global module.
ClassReg ProtocalWrap();
ClassReg ZLogWrap();
ClassReg UtilWrap();
ClassReg NetManagerWrap();
ClassReg HeartbeatThreadWrap();
ClassReg HttpManagerWrap();
ClassReg UploadFileWrap();
ClassReg AsyncResLoaderWrap();
ClassReg AoiWrap();
ClassReg PlatformSDKWrap();
ClassReg WDeviceWrap();
ClassReg NoticePushWrap();
ClassReg ImagePickerWrap();
ClassReg SoundRecorderWrap();
ClassReg CSSleepManagerWrap();
ClassReg StatHelperWrap();
ClassReg WXHelperWrap();
ClassReg soundManagerWrap();
ClassReg ModelDataWrap();
ClassReg ModelDataManagerWrap();
ClassReg VisualPropertyInfoWrap();
ClassReg PoolManagerWrap();
ClassReg CSceneFxManagerWrap();
ClassReg FxManagerWrap();
ClassReg SceneFxBuildInfoWrap();
ClassReg SceneFxWrap();
ClassReg UIResourceManagerWrap();
ClassReg GameUIManagerWrap();
ClassReg BlurScreenWrap();
ClassReg InputEventManagerWrap();
ClassReg UIFollowTargetWrap();
ClassReg AvatarManagerWrap();
ClassReg MyAvatarWrap();
ClassReg HUDTextWrap();
// The depth helper, the polygon widget and the small helpers.
ClassReg UIDepthHelperWrap();
ClassReg ExUIButtonWrap();
ClassReg UIPolygonWrap();
ClassReg ScrollUVHelperWrap();
ClassReg FlashColorWrap();
ClassReg KovelLoaderWrap();
ClassReg KovelEventHandlerWrap();
ClassReg SkeletonAnimationWrap();
ClassReg SkeletonRendererWrap();
// Host types the scripts hold without a class name (RegisterUnnamed).
std::vector<ClassReg> SkeletalHeldTypes();

// The widget toolkit core (global, and module "UIRect").
void DeclareToolkitTypes();
ClassReg UIRectWrap();
ClassReg AnchorPointWrap();
ClassReg UIWidgetWrap();
ClassReg UILabelWrap();
ClassReg UIBasicSpriteWrap();
ClassReg UISpriteWrap();
ClassReg UITextureWrap();
ClassReg UIAtlasWrap();
ClassReg UIPanelWrap();
ClassReg UIDrawCallWrap();
ClassReg UIRootWrap();
ClassReg UICameraWrap();
ClassReg UIEventListenerWrap();
ClassReg UIWidgetContainerWrap();
// Anchors, drag objects, toggles, input fields.
ClassReg UIAnchorWrap();
ClassReg UIDragObjectWrap();
ClassReg UIToggleWrap();
ClassReg UIInputWrap();
ClassReg UIPopupListWrap();
ClassReg UIHelperWrap();
ClassReg BrimToolsWrap();
ClassReg BrimMathWrap();

// Tweens and the controls built on them (TweenWraps.cpp).
void DeclareTweenTypes();
ClassReg UITweenerWrap();
ClassReg TweenAlphaWrap();
ClassReg TweenColorWrap();
ClassReg TweenFOVWrap();
ClassReg TweenOrthoSizeWrap();
ClassReg TweenPositionWrap();
ClassReg TweenRotationWrap();
ClassReg TweenScaleWrap();
ClassReg TweenBlinkWrap();
ClassReg TweenLettersWrap();
ClassReg AnimationPropertiesWrap();
ClassReg UIButtonWrap();
ClassReg UIButtonScaleWrap();
ClassReg UIProgressBarWrap();
ClassReg UISliderWrap();
ClassReg UIScrollBarWrap();
ClassReg UIScrollViewWrap();

// The rich-text label and the frame-animated sprite (RichTextWraps.cpp).
ClassReg UIRichlabelWrap();
ClassReg UIExFrameASpriteWrap();
// The recycling list view (ScrollSystemWraps.cpp).
ClassReg UIScrollViewSystemWrap();
ClassReg UIDragScrollViewWrap();
ClassReg UIGridWrap();
ClassReg KeyframeWrap();
ClassReg AnimationCurveWrap();

// Module "MirelEngine".
ClassReg GameObjectWrap();
ClassReg TransformWrap();
ClassReg CameraWrap();
ClassReg MeshWrap();
ClassReg MaterialWrap();
ClassReg Matrix4x4Wrap();
ClassReg RectWrap();
ClassReg BehaviourWrap();
ClassReg ComponentWrap();
ClassReg Texture2DWrap();
ClassReg TextureWrap();
ClassReg RenderTextureWrap();
ClassReg ShaderWrap();
ClassReg TimeWrap();
ClassReg AudioSourceWrap();
ClassReg AudioClipWrap();
ClassReg AudioBehaviourWrap();
// The legacy animation component and animation clips (AnimationWraps.cpp),
// and the state type their indexer hands out.
ClassReg AnimationWrap();
ClassReg AnimationClipWrap();
std::vector<ClassReg> AnimationHeldTypes();
// The animator, mesh filters, renderers, property blocks and colliders
// (ModelEngineWraps.cpp).
void DeclareModelEngineTypes();
ClassReg AnimatorWrap();
ClassReg MeshFilterWrap();
ClassReg MaterialPropertyBlockWrap();
ClassReg ColliderWrap();
ClassReg BoxColliderWrap();
ClassReg RendererWrap();
ClassReg MeshRendererWrap();

// Module "CookieManagerSpace".
ClassReg CookieManagerWrap();

// Module "GameClient".
ClassReg ColliderObjWrap();
ClassReg PhysicWorldWrap();
ClassReg PhysicWorldFloatNoTorvWrap();
ClassReg PhysicWorldFloatWrap();
ClassReg RenderObjWrap();
ClassReg RenderObjGroupWrap();
ClassReg FlashTextWrap();

// Module "soundManager".
ClassReg ClipDataWrap();

// Names the engine types for the scripts and links their bases; runs once.
void DeclareEngineTypes();

}  // namespace wc::bind
