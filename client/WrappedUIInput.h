#pragma once
// The text input widget as the web build's input plug-in sees it: an input
// field view with a content kind, a line kind, the text and a character
// limit, all read from (and the text written to) the widget itself. The
// plug-in's hooks have nothing to do on this build.
#include <string>

#include "engine/core/Object.h"
#include "ui/toolkit/UIInput.h"

namespace wc {

class WrappedUIInput {
public:
    // The plug-in's content kinds and line kinds that this view reports.
    enum class ContentType : int { Standard = 0, Password = 7 };
    enum class LineType : int { SingleLine = 0 };

    explicit WrappedUIInput(UIInput* widget) : input(widget) {}

    int _id = -1;
    // Empty once the widget is destroyed: the view then reads as an empty
    // standard field and takes no text.
    engine::Ref<UIInput> input;

    ContentType contentType() const {
        UIInput* w = input.get();
        return w && w->inputType == UIInput::InputType::Password ? ContentType::Password : ContentType::Standard;
    }
    LineType lineType() const { return LineType::SingleLine; }
    std::string text() const {
        UIInput* w = input.get();
        return w ? w->valueUtf8() : std::string();
    }
    void set_text(const std::string& value) {
        if (UIInput* w = input.get()) w->set_valueUtf8(value);
    }
    int characterLimit() const {
        UIInput* w = input.get();
        return w ? w->characterLimit : 0;
    }

    // The plug-in's hooks: no effect on this build.
    void Init() {}
    void CallSelect() {}
    void CallDeselect() {}
    void SyncText() {}
    void SyncPress() {}
};

}  // namespace wc
