// The web input plug-in's view of a text input widget: what it reads and
// writes goes straight to the widget; a destroyed widget reads empty.
#include <gtest/gtest.h>

#include "client/WrappedUIInput.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace {

using wc::UIInput;
using wc::WrappedUIInput;

TEST(WrappedUIInput, ReadsAndWritesTheWidgetAndReportsItsKinds) {
    engine::GameObject* go = engine::GameObject::Create("field");
    auto* input = go->AddComponent<UIInput>();
    input->characterLimit = 12;
    WrappedUIInput view(input);
    EXPECT_EQ(view._id, -1);
    EXPECT_EQ(view.lineType(), WrappedUIInput::LineType::SingleLine);

    struct Case {
        UIInput::InputType type;
        WrappedUIInput::ContentType content;
    } cases[] = {
        {UIInput::InputType::Standard, WrappedUIInput::ContentType::Standard},
        {UIInput::InputType::AutoCorrect, WrappedUIInput::ContentType::Standard},
        {UIInput::InputType::Password, WrappedUIInput::ContentType::Password},
    };
    // One wrapper serves all the cases, so the kind has to be read from the widget at each call
    // and not kept from construction. AutoCorrect has no kind of its own here and reports
    // Standard.
    for (const Case& c : cases) {
        input->inputType = c.type;
        EXPECT_EQ(view.contentType(), c.content);
    }
    view.set_text("héllo");
    EXPECT_EQ(input->valueUtf8(), "héllo");
    input->set_valueUtf8("back");
    EXPECT_EQ(view.text(), "back");
    EXPECT_EQ(view.characterLimit(), 12);
    // The plug-in's hooks change nothing.
    view.Init();
    view.CallSelect();
    view.SyncText();
    view.SyncPress();
    view.CallDeselect();
    EXPECT_EQ(view.text(), "back");

    // The wrapper outlives its widget from here on. The values before were "back", 12 and
    // Password, the last case of the loop, so the empty text, 0 and Standard below cannot be
    // remembered ones. Writing to it must be harmless too.
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(view.text(), "");
    EXPECT_EQ(view.characterLimit(), 0);
    view.set_text("ignored");
    EXPECT_EQ(view.contentType(), WrappedUIInput::ContentType::Standard);
    // Clears what is left in the scene, so later tests in this process do not meet it.
    engine::Scene::DestroyAll();
}

}  // namespace
