// The toolkit's components wired to each other in a window template: each
// reference lands on the right object of every copy, and one that names the
// wrong thing is left empty with a warning while the rest still work.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/core/Debug.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/UIAnchor.h"
#include "ui/toolkit/UIButtonScale.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UIKeyNavigation.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UIToggle.h"

namespace uitest {
namespace {

using engine::GameObject;
using nlohmann::json;

// Engine log lines while alive.
struct Log {
    Log() {
        // The lambda captures this, so a Log has to stay at the address where it was built for as
        // long as it is registered. The returned id is what the destructor needs to unregister it.
        id = engine::Debug::AddReceiver([this](const std::string& text, const std::string&, engine::LogType type) {
            all.push_back(text);
            // An error goes into both lists: all keeps the full output in order, errors is the
            // part a test can require to be empty.
            if (type == engine::LogType::Error) errors.push_back(text);
        });
    }
    // Without this the engine would go on calling a lambda that points at a dead object.
    ~Log() { engine::Debug::RemoveReceiver(id); }
    std::vector<std::string> all, errors;
    std::uint64_t id = 0;
};

// Both lists default to empty arrays, not null, so a leaf such as Node("Knob") has the same three
// keys as a full node.
json Node(const std::string& name, json components = json::array(), json children = json::array()) {
    return {{"name", name}, {"components", std::move(components)}, {"children", std::move(children)}};
}
json Comp(const std::string& type, json fields = json::object()) { return {{"type", type}, {"fields", std::move(fields)}}; }

class TemplateRefsTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        engine::RegisterEngineComponents();
    }
    void TearDown() override {
        // Both tests load a bundle named "window"; unloading here, before the base fixture goes
        // down, keeps one test's bundle from lingering into the next.
        engine::AssetBundle::UnloadAllAssetBundles(true);
        ToolkitTest::TearDown();
    }
    // Takes the whole route from tool to game: the JSON is encoded to a payload, the payload
    // becomes the "Window" entry of a bundle, and the bundle's bytes are loaded from memory. The
    // EXPECT checks let the steps run on after a failure and the load can give null, so callers
    // assert on the result before using it.
    std::shared_ptr<GameObject> LoadTemplate(const json& root) {
        std::vector<std::uint8_t> payload;
        std::string field, error;
        // No asset callback is given: the references in these templates are paths to objects of
        // the template itself.
        EXPECT_TRUE(engine::EncodeTemplateJson(json{{"root", root}}, {}, payload, field, error)) << field << ": " << error;
        engine::BundleContents c;
        c.name = "window";
        c.entries.push_back({"Window", engine::AssetType::GameObject, payload});
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
        bundle_ = engine::AssetBundle::LoadFromMemory(bytes, "window");
        return bundle_ ? bundle_->LoadAsset<GameObject>("Window") : nullptr;
    }
    // Paths start below the root, so "Bar/Back/Knob" means Window, Bar, Back, Knob. Only the
    // input's label path varies, which lets a test spoil that one reference and keep all the
    // others as they are.
    static json WindowTemplate(const std::string& inputLabel) {
        // Lists of one are spelled json::array({...}), because a single json value in plain braces
        // may be taken as a copy of that value instead of an array around it. Lists of two objects
        // or more have no such ambiguity.
        return Node(
            "Window", {Comp("UIPanel"), Comp("UIScrollView", {{"movement", "Vertical"}, {"verticalScrollBar", "Bar"}})},
            {Node("Bar", json::array({Comp("UIScrollBar", {{"mFG", "Bar/Fore"}, {"mBG", "Bar/Back"}, {"thumb", "Bar/Back/Knob"}})}),
                  {Node("Fore", json::array({Comp("UISprite")})),
                   Node("Back", json::array({Comp("UISprite")}), json::array({Node("Knob")}))}),
             Node("Button", {Comp("UIButtonScale", {{"tweenTarget", "Button/Face"}}), Comp("UIKeyNavigation", {{"onDown", "Input"}})},
                  json::array({Node("Face", json::array({Comp("UISprite")}))})),
             Node("Input", json::array({Comp("UIInput", {{"label", inputLabel}})}),
                  json::array({Node("Label", json::array({Comp("UILabel")}))})),
             Node("Check", {Comp("UIToggle", {{"activeSprite", "Check/Mark"}}), Comp("UIAnchor", {{"container", "Bar"}})},
                  json::array({Node("Mark", json::array({Comp("UISprite")}))}))});    }

    // Held by the fixture so that the bundle stays referenced while a test works with the template
    // loaded from it.
    std::shared_ptr<engine::AssetBundle> bundle_;
};

// Takes the same root-relative paths as the template, so a test can compare a reference with the
// object its path names. Gives null when nothing is found.
engine::GameObject* At(GameObject* root, const char* path) {
    engine::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

TEST_F(TemplateRefsTest, AnInstantiatedWindowIsWiredToItsOwnParts) {
    Log log;
    auto tpl = LoadTemplate(WindowTemplate("Input/Label"));
    ASSERT_TRUE(tpl);
    // Two copies, because references left pointing at the template or at the first copy would
    // still look filled in. Comparing addresses inside each copy tells them apart.
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        GameObject* w = GameObject::Instantiate(tpl.get());
        ASSERT_TRUE(w);
        auto* view = w->GetComponent<wc::UIScrollView>();
        auto* bar = At(w, "Bar")->GetComponent<wc::UIScrollBar>();
        ASSERT_TRUE(view && bar);
        EXPECT_EQ(view->verticalScrollBar.get(), bar);
        // The template does not name this one, so it must stay empty even though a scroll bar is
        // there.
        EXPECT_FALSE(view->horizontalScrollBar);
        EXPECT_EQ(bar->foregroundWidget(), At(w, "Bar/Fore")->GetComponent<wc::UISprite>());
        EXPECT_EQ(bar->backgroundWidget(), At(w, "Bar/Back")->GetComponent<wc::UISprite>());
        // The same style of path has to yield whatever the field holds: a Transform for thumb and
        // tweenTarget, a GameObject for onDown and container, a component for label and
        // activeSprite.
        EXPECT_EQ(bar->thumb.get(), At(w, "Bar/Back/Knob")->transform());
        EXPECT_EQ(At(w, "Button")->GetComponent<wc::UIButtonScale>()->tweenTarget.get(), At(w, "Button/Face")->transform());
        EXPECT_EQ(At(w, "Button")->GetComponent<wc::UIKeyNavigation>()->onDown.get(), At(w, "Input"));
        EXPECT_EQ(At(w, "Input")->GetComponent<wc::UIInput>()->label.get(), At(w, "Input/Label")->GetComponent<wc::UILabel>());
        EXPECT_EQ(At(w, "Check")->GetComponent<wc::UIToggle>()->activeSprite.get(),
                  At(w, "Check/Mark")->GetComponent<wc::UISprite>());
        EXPECT_EQ(At(w, "Check")->GetComponent<wc::UIAnchor>()->container.get(), At(w, "Bar"));
    }
    Frames(2);  // wired components run their frames without faults
    EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors.front());
}

TEST_F(TemplateRefsTest, AReferenceToTheWrongKindIsLeftEmptyAndTheRestStillWork) {
    Log log;
    auto tpl = LoadTemplate(WindowTemplate("Bar/Fore"));  // a sprite, not a label
    ASSERT_TRUE(tpl);
    int warnings = 0;
    // One line has to carry the field, the bad path, the wanted component, the template and the
    // object holding the reference. The count is taken before anything is instantiated, so the
    // warning must come from loading and appear once, not once per copy.
    for (const auto& line : log.all)
        if (line.find("'UIInput.label'") != std::string::npos && line.find("'Bar/Fore'") != std::string::npos &&
            line.find("without a UILabel") != std::string::npos && line.find("'Window'") != std::string::npos &&
            line.find("'Input'") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1);
    GameObject* w = GameObject::Instantiate(tpl.get());
    EXPECT_FALSE(At(w, "Input")->GetComponent<wc::UIInput>()->label);
    EXPECT_EQ(w->GetComponent<wc::UIScrollView>()->verticalScrollBar.get(), At(w, "Bar")->GetComponent<wc::UIScrollBar>());
    // The frames run with the label empty, so the input has to cope without one.
    Frames(2);
}

}  // namespace
}  // namespace uitest
