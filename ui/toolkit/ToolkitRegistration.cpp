// The toolkit's registration: its defaults at the hook hub (the default
// provider's sprite, atlas and shader look-ups), its component kinds with
// their stored fields, and the built-in shaders it asks for.
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Physics.h"
#include "engine/render/BuiltinShaders.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/ToolkitFields.h"
#include "ui/toolkit/UIBasicSprite.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UIEventListener.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIOrthoCamera.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UIWidget.h"
#include "ui/toolkit/UIWidgetContainer.h"

namespace wc {

// Declared by hand instead of through a header, so a rename in the defining file shows up only
// when linking.
void RegisterTweenComponents();  // TweenRegistration.cpp
void RegisterFormComponents();  // UIFormsRegistration.cpp

// Fills the default hooks first, then registers shaders and listener messages, and last the
// component kinds, ending with the tween and form kinds that other files describe.
void RegisterWidgetToolkit() {
    // A reference to the shared defaults, so each assignment below replaces the hook held there.
    // The lambdas capture nothing and fetch the loader when they are called, so they stay valid
    // after this function returns.
    ResCommon::ToolkitDefaults& d = ResCommon::toolkitDefaults;
    // The atlas and the sprite list are taken by reference, so the loader can write its results
    // into the caller's variables.
    d.getsprite = [](const std::string& symbol, UIAtlas*& atlas, std::vector<std::string>& sprites, UISprite* sprite,
                     voidDelegate fun) { UILoader::instance().GetSprite(symbol, atlas, sprites, sprite, fun); };
    d.getAtlas = [](engine::GameObject* go, const std::string& name, voidDelegate fun, bool frameEffect) {
        return UILoader::instance().GetAtlas(go, name, fun, frameEffect);
    };
    d.findShader = [](const std::string& name) { return UILoader::instance().FindShader(name); };
    // With nothing to batch the requests of a frame, a widget that starts
    // asks for its atlas or texture at once.
    d.initAtlasAtOnce = [](UISprite* sprite) { sprite->InitAtlas(); };
    // Like the atlas hook above, this uses its pointer without a null test, so the caller must
    // pass an existing widget.
    d.getTextureAtOnce = [](UITexture* texture) { texture->GetTexture(); };
    engine::RegisterBuiltinShaders();
    UIEventListener::RegisterMessages();

    using engine::ComponentRegistry;
    using engine::Describe;
    // A named variable is needed because WidgetFields takes a non-const reference, which cannot
    // bind to a temporary. The kinds below chain their fields straight from the temporary instead.
    Describe<UIWidget> widget("UIWidget");
    ComponentRegistry::Register(WidgetFields(widget));
    RegisterImageWidgets();
    RegisterFontComponents();
    using RQ = UIPanel::RenderQueue;
    using C = UIDrawCall::Clipping;
    // The clip range holds the centre in x and y and the size in z and w, as the panel's
    // constraining code reads it, so the default is 300 by 200 around the origin. Clipping starts
    // as None, and ConstrainArea subtracts the softness only for SoftClip. The sorting order is
    // the one number here without a range.
    ComponentRegistry::Register(
        Describe<UIPanel>("UIPanel")
            .Field("mAlpha", &UIPanel::mAlpha, 1.0f)
            .Range(0, 1)
            .Field("mDepth", &UIPanel::mDepth, 0)
            .Range(-100000, 100000)
            .Field("mSortingOrder", &UIPanel::mSortingOrder, 0)
            .Enum("renderQueue", &UIPanel::renderQueue, RQ::Automatic,
                  {{"Automatic", RQ::Automatic}, {"StartAt", RQ::StartAt}, {"Explicit", RQ::Explicit}})
            .Field("startingRenderQueue", &UIPanel::startingRenderQueue, 3000)
            .Range(0, 5000)
            .Enum("mClipping", &UIPanel::mClipping, C::None,
                  {{"None", C::None}, {"TextureMask", C::TextureMask}, {"SoftClip", C::SoftClip},
                   {"ConstrainButDontClip", C::ConstrainButDontClip}})
            .Field("mClipRange", &UIPanel::mClipRange, engine::Vector4{0, 0, 300, 200})
            .Range(-1000000, 1000000)
            .Field("mClipSoftness", &UIPanel::mClipSoftness, engine::Vector2{4, 4})
            .Range(0, 100000)
            .Field("mClipOffset", &UIPanel::mClipOffset, engine::Vector2{})
            .Range(-1000000, 1000000)
            .Field("widgetsAreStatic", &UIPanel::widgetsAreStatic, false)
            .Field("cullWhileDragging", &UIPanel::cullWhileDragging, true)
            .Field("alwaysOnScreen", &UIPanel::alwaysOnScreen, false)
            .Field("IsScrollView", &UIPanel::IsScrollView, false));
    using S = UIRoot::Scaling;
    // The sizes start at 1, so zero and negative values lie outside the range. By default the root
    // is Flexible and fits its height but not its width.
    ComponentRegistry::Register(
        Describe<UIRoot>("UIRoot")
            .Enum("scalingStyle", &UIRoot::scalingStyle, S::Flexible,
                  {{"Flexible", S::Flexible}, {"Constrained", S::Constrained},
                   {"ConstrainedOnMobiles", S::ConstrainedOnMobiles}})
            .Field("manualWidth", &UIRoot::manualWidth, 1136)
            .Range(1, 100000)
            .Field("manualHeight", &UIRoot::manualHeight, 640)
            .Range(1, 100000)
            .Field("minimumHeight", &UIRoot::minimumHeight, 320)
            .Range(1, 100000)
            .Field("maximumHeight", &UIRoot::maximumHeight, 1536)
            .Range(1, 100000)
            .Field("fitWidth", &UIRoot::fitWidth, false)
            .Field("fitHeight", &UIRoot::fitHeight, true)
            .Field("adjustByDPI", &UIRoot::adjustByDPI, false)
            .Field("shrinkPortraitUI", &UIRoot::shrinkPortraitUI, false));
    // This kind and the next have no stored fields; registering the bare name is enough to make
    // them known to the registry.
    ComponentRegistry::Register(Describe<UIWidgetContainer>("UIWidgetContainer"));
    ComponentRegistry::Register(Describe<UIOrthoCamera>("UIOrthoCamera"));
    using ET = UICamera::EventType;
    // The mask default of -1 has every bit set, so it excludes no layer. Mouse, touch, multi-touch
    // and keyboard all start switched on, so a template has to name only the ones it turns off.
    // The drag and click thresholds share a default of 40 but are stored separately, so changing
    // one leaves the other alone.
    ComponentRegistry::Register(
        Describe<UICamera>("UICamera")
            .Enum("eventType", &UICamera::eventType, ET::UI_3D,
                  {{"World_3D", ET::World_3D}, {"UI_3D", ET::UI_3D}, {"World_2D", ET::World_2D}, {"UI_2D", ET::UI_2D}})
            .Field("eventReceiverMask", &UICamera::eventReceiverMask, -1)
            .Field("useMouse", &UICamera::useMouse, true)
            .Field("useTouch", &UICamera::useTouch, true)
            .Field("allowMultiTouch", &UICamera::allowMultiTouch, true)
            .Field("useKeyboard", &UICamera::useKeyboard, true)
            .Field("tooltipDelay", &UICamera::tooltipDelay, 1.0f)
            .Range(0, 60)
            .Field("touchDragThreshold", &UICamera::touchDragThreshold, 40.0f)
            .Range(0, 10000)
            .Field("touchClickThreshold", &UICamera::touchClickThreshold, 40.0f)
            .Range(0, 10000));
    ComponentRegistry::Register(Describe<UIEventListener>("UIEventListener"));
    // An engine type, registered here beside the toolkit's own kinds. Its default box is 1 by 1
    // with no depth.
    ComponentRegistry::Register(Describe<engine::BoxCollider>("BoxCollider")
                                    .Field("center", &engine::BoxCollider::center, engine::Vector3{})
                                    .Field("size", &engine::BoxCollider::size, engine::Vector3{1, 1, 0}));
    RegisterTweenComponents();
    RegisterFormComponents();
}

}  // namespace wc
