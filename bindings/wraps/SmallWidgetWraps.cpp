// The depth helper, the polygon widget, the texture scroller, the colour
// flash and the plain button type for the scripts.
#include <vector>

#include "bindings/wraps/Wraps.h"
#include "ui/ext/UIDepthHelper.h"
#include "ui/ext/UIPolygon.h"
#include "ui/ext/UISmallHelpers.h"

namespace wc::bind {

namespace {

using engine::GameObject;

// Each wrap in the file calls this before it looks up a type, so the order in which the wraps run
// does not matter.
void DeclareSmallTypes() {
    // Stands outside the run-once block and is therefore repeated on each call, so it has to
    // tolerate being run again.
    DeclareTweenTypes();
    // The initialiser of a local static runs once, which keeps the five types from being declared
    // a second time.
    static const bool once = [] {
        LuaType::Declare<UIDepthHelper, UIWidget>("UIDepthHelper");
        LuaType::Declare<UIPolygon, UIWidget>("UIPolygon");
        LuaType::Declare<ExUIButton, UIButton>("ExUIButton");
        LuaType::Declare<ScrollUVHelper, engine::Behaviour>("ScrollUVHelper");
        LuaType::Declare<FlashColor, engine::Behaviour>("FlashColor");
        return true;
    }();
    (void)once;
}

// Begin is a static function, so scripts call it on the class and get back the helper it returns
// for the object.
UIDepthHelper* DhBegin(GameObject* object, bool share) { return UIDepthHelper::Begin(object, share); }
void DhSetRefresh(UIDepthHelper& h, bool flag) { h.SetRefreshDrawCall(flag); }

// The points arrive as a vector of their own, converted from the script's argument. Later changes
// to the script's table therefore do not reach the polygon through it.
UIPolygon* PgCreate(GameObject* parent, std::vector<engine::Vector2> points) { return UIPolygon::Create(parent, points); }
engine::Color PgColor(UIPolygon& p) { return p.color(); }
void PgSetColor(UIPolygon& p, engine::Color c) { p.set_color(c); }

// Reads come straight from the field, while writes go through set_speedX so that the component
// learns of the change. The Y pair works the same way.
float SuSpeedX(ScrollUVHelper& s) { return s.speedX; }
void SuSetSpeedX(ScrollUVHelper& s, float v) { s.set_speedX(v); }
float SuSpeedY(ScrollUVHelper& s) { return s.speedY; }
void SuSetSpeedY(ScrollUVHelper& s, float v) { s.set_speedY(v); }

// Takes the arguments in the order colour, total, count and passes them on unchanged.
void FcInit(FlashColor& f, engine::Color c, float total, int count) { f.Init(c, total, count); }

}  // namespace

ClassReg UIDepthHelperWrap() {
    DeclareSmallTypes();
    using H = UIDepthHelper;
    return {LuaType::Of<H>(), LuaType::Of<UIWidget>(), "UIDepthHelper", false,
            {
                Fn<H, "SetRefreshDrawCall", &DhSetRefresh>(),
                Fn<H, "Begin", &DhBegin>(),
                EqEntry<H>(),
                ToStringFn(),
                ClassTypeEntry<H>(),
            }};
}

ClassReg ExUIButtonWrap() {
    DeclareSmallTypes();
    using B = ExUIButton;
    // Adds no methods or variables of its own. The entry exists so that scripts can name the type,
    // compare its objects and tell it apart from a plain UIButton.
    return {LuaType::Of<B>(), LuaType::Of<UIButton>(), "ExUIButton", false,
            {
                EqEntry<B>(),
                ToStringFn(),
                ClassTypeEntry<B>(),
            }};
}

ClassReg UIPolygonWrap() {
    DeclareSmallTypes();
    using P = UIPolygon;
    // Only "color" is exposed as a variable. The points can be given through Create alone, so a
    // script that wants another shape creates another polygon.
    return {LuaType::Of<P>(), LuaType::Of<UIWidget>(), "UIPolygon", false,
            {
                Fn<P, "Create", &PgCreate>(),
                EqEntry<P>(),
                ToStringFn(),
                Var<P, "color", &PgColor, &PgSetColor>(),
                ClassTypeEntry<P>(),
            }};
}

ClassReg ScrollUVHelperWrap() {
    DeclareSmallTypes();
    using S = ScrollUVHelper;
    return {LuaType::Of<S>(), LuaType::Of<engine::Behaviour>(), "ScrollUVHelper", false,
            {
                EqEntry<S>(),
                ToStringFn(),
                Var<S, "speedX", &SuSpeedX, &SuSetSpeedX>(),
                Var<S, "speedY", &SuSpeedY, &SuSetSpeedY>(),
                ClassTypeEntry<S>(),
            }};
}

ClassReg FlashColorWrap() {
    DeclareSmallTypes();
    using F = FlashColor;
    return {LuaType::Of<F>(), LuaType::Of<engine::Behaviour>(), "FlashColor", false,
            {
                Fn<F, "Init", &FcInit>(),
                EqEntry<F>(),
                ToStringFn(),
                ClassTypeEntry<F>(),
            }};
}

}  // namespace wc::bind
