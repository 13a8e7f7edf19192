// The rich-text label and the frame-animated sprite for the scripts. Texts
// cross as UTF-8; alignments and play styles as their numbers.
#include "bindings/wraps/Wraps.h"
#include "ui/ext/UIExFrameASprite.h"
#include "ui/ext/UIRichlabel.h"
#include "ui/toolkit/BrimText.h"

namespace wc::bind {

namespace {

using engine::GameObject;

// Both wraps in this namespace call this first, in either order, so neither depends on the other
// having run. The toolkit types are declared ahead of the two classes, which name UIWidget and
// UISprite as their bases.
void DeclareRichTypes() {
    DeclareToolkitTypes();
    // A function-local static is initialised once, so the second wrap to arrive skips both Declare
    // calls. DeclareToolkitTypes stands outside this guard and runs on every call.
    static const bool once = [] {
        LuaType::Declare<UIRichlabel, UIWidget>("UIRichlabel");
        LuaType::Declare<UIExFrameASprite, UISprite>("UIExFrameASprite");
        return true;
    }();
    (void)once;
}

// The text is converted from UTF-8 before the label sees it, the same step RlSetText takes, so a
// text set at creation and one set later go through the same conversion.
UIRichlabel* RlCreate(GameObject* parent, std::string text, int width, int height) {
    return UIRichlabel::Create(parent, BrimText::FromUtf8(text), width, height);
}
// The id is the key the script picks; it passes the same number to RlRemoveCallback to take the
// function off again.
void RlAddCallback(UIRichlabel& l, int id, LuaFunctionPtr f) { l.AddCallback(id, std::move(f)); }
void RlRemoveCallback(UIRichlabel& l, int id) { l.RemoveCallback(id); }
// Reading takes the field directly, but writing goes through set_layoutCallback, so the label's
// own setter runs on each assignment from a script.
LuaFunctionPtr RlLayout(UIRichlabel& l) { return l.layoutCallback; }
void RlSetLayout(UIRichlabel& l, LuaFunctionPtr f) { l.set_layoutCallback(std::move(f)); }
int RlInterval(UIRichlabel& l) { return l.lineInterval(); }
void RlSetInterval(UIRichlabel& l, int v) { l.set_lineInterval(v); }
int RlAlign(UIRichlabel& l) { return static_cast<int>(l.align()); }
void RlSetAlign(UIRichlabel& l, int v) {
    // Valid alignments start at -1, not 0. Values -1 to 2 are cast and set; a 3 is dropped
    // silently and the label keeps the alignment it had. Widen the range if UIHAlign grows.
    if (v >= -1 && v <= 2) l.set_align(static_cast<UIHAlign>(v));
}
int RlDepth(UIRichlabel& l) { return l.depth(); }
void RlSetDepth(UIRichlabel& l, int v) { l.set_depth(v); }
// Converts back to UTF-8, the reverse of RlSetText, so the scripts never handle the label's
// internal text form.
std::string RlText(UIRichlabel& l) { return BrimText::ToUtf8(l.text()); }
void RlSetText(UIRichlabel& l, std::string v) { l.set_text(BrimText::FromUtf8(v)); }

UIExFrameASprite* FsCreate(std::string name, GameObject* parent, std::string atlas, std::string sprite) {
    return UIExFrameASprite::Create(name, parent, atlas, sprite);
}
// Takes a frame count where FsCreate takes a sprite name. Both put the name before the parent,
// unlike RlCreate, which starts with the parent.
UIExFrameASprite* FsCreateEffect(std::string name, GameObject* parent, std::string atlas, int frameCount) {
    return UIExFrameASprite::CreateFrameEffect(name, parent, atlas, frameCount);
}
void FsClear(UIExFrameASprite& s) { s.Clear(); }
void FsAdd(UIExFrameASprite& s, std::string name) { s.AddSprite(name); }
void FsInterval(UIExFrameASprite& s, float v) { s.SetIntervalSec(v); }
int FsStyle(UIExFrameASprite& s) { return static_cast<int>(s.playStyle()); }
void FsSetStyle(UIExFrameASprite& s, int v) {
    // Only 0, 1 and 2 reach the cast. A script that sets 5 gets no error and reads back the
    // earlier style from FsStyle.
    if (v >= 0 && v <= 2) s.set_playStyle(static_cast<UIExFrameASprite::PlayStyle>(v));
}
int FsWidth(UIExFrameASprite& s) { return s.width(); }
void FsSetWidth(UIExFrameASprite& s, int v) { s.set_width(v); }
int FsHeight(UIExFrameASprite& s) { return s.height(); }
void FsSetHeight(UIExFrameASprite& s, int v) { s.set_height(v); }

}  // namespace

ClassReg UIRichlabelWrap() {
    DeclareRichTypes();
    using L = UIRichlabel;
    // The base given here must match the one in DeclareRichTypes, UIWidget for the label, because
    // the relation is stated in both places.
    return {LuaType::Of<L>(), LuaType::Of<UIWidget>(), "UIRichlabel", false,
            {
                Fn<L, "RemoveCallback", &RlRemoveCallback>(),
                Fn<L, "AddCallback", &RlAddCallback>(),
                Fn<L, "Create", &RlCreate>(),
                EqEntry<L>(),
                ToStringFn(),
                Var<L, "layoutCallback", &RlLayout, &RlSetLayout>(),
                Var<L, "lineInterval", &RlInterval, &RlSetInterval>(),
                Var<L, "align", &RlAlign, &RlSetAlign>(),
                Var<L, "depth", &RlDepth, &RlSetDepth>(),
                Var<L, "text", &RlText, &RlSetText>(),
                ClassTypeEntry<L>(),
            }};
}

ClassReg UIExFrameASpriteWrap() {
    DeclareRichTypes();
    using S = UIExFrameASprite;
    return {LuaType::Of<S>(), LuaType::Of<UISprite>(), "UIExFrameASprite", false,
            {
                Fn<S, "CreateFrameEffect", &FsCreateEffect>(),
                Fn<S, "Create", &FsCreate>(),
                Fn<S, "Clear", &FsClear>(),
                Fn<S, "AddSprite", &FsAdd>(),
                Fn<S, "SetIntervalSec", &FsInterval>(),
                EqEntry<S>(),
                ToStringFn(),
                Var<S, "playStyle", &FsStyle, &FsSetStyle>(),
                Var<S, "width", &FsWidth, &FsSetWidth>(),
                Var<S, "height", &FsHeight, &FsSetHeight>(),
                ClassTypeEntry<S>(),
            }};
}

}  // namespace wc::bind
