// The toolkit's component kinds as template fields: the bundle tool's
// encoder takes in-range values and refuses out-of-range ones naming the
// field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "tests/ui/toolkit/ToolkitFixture.h"

namespace uitest {
namespace {

// Pushes small JSON templates through the bundle tool's encoder and checks its verdict on the
// fields of one component at a time. SetUp registers the engine's component kinds once the base
// fixture is up, before anything is encoded. A table row gives a component type, its fields and
// the expected outcome; Encode wraps them in a one-object template and hands back the encoder's
// result, field name and message. The test compares the result and, for a refusal, the field that
// was blamed.
class TemplateFieldsTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        engine::RegisterEngineComponents();
    }
    // Encodes a one-object template with one component of `type` holding `fields`.
    bool Encode(const std::string& type, const nlohmann::json& fields, std::string& field, std::string& error) {
        // The extra pair of braces makes "components" an array with one object in it. A brace list
        // whose items are all string-keyed pairs would become a JSON object instead.
        nlohmann::json t = {{"root", {{"name", "R"}, {"components", {{{"type", type}, {"fields", fields}}}}}}};
        std::vector<std::uint8_t> out;
        // The callback answers true for whatever asset it is asked about, so no row can fail
        // because an asset is absent.
        return engine::EncodeTemplateJson(t, [](engine::AssetType, const std::string&) { return true; }, out, field,
                                          error);
    }
};

TEST_F(TemplateFieldsTest, OutOfRangeFieldsAreRefusedByName) {
    struct Case {
        const char* type;
        nlohmann::json fields;
        bool ok;
        const char* field;
    };
    // Accepted values sit beside refused ones: mDepth passes at -999 and is refused at -5000,
    // mFillAmount passes at 0.5 and is refused at 1.5. Each refused row carries a single field, so
    // there is no doubt which name must be reported.
    const Case cases[] = {
        {"UIWidget", {{"mWidth", 200}, {"mHeight", 40}, {"mDepth", -999}, {"mColor", {1, 1, 1, 0.5}}}, true, ""},
        {"UIWidget", {{"mWidth", 0}}, false, "mWidth"},
        {"UIWidget", {{"mDepth", -5000}}, false, "mDepth"},
        {"UIWidget", {{"mColor", {2, 0, 0, 1}}}, false, "mColor"},
        {"UIPanel", {{"startingRenderQueue", 9000}}, false, "startingRenderQueue"},
        {"UIPanel", {{"mClipping", "SoftClip"}, {"mClipSoftness", {4, 4}}}, true, ""},
        {"UIPanel", {{"mClipSoftness", {-1, 4}}}, false, "mClipSoftness"},
        {"UIRoot", {{"manualHeight", 0}}, false, "manualHeight"},
        {"Camera", {{"fieldOfView", 0}}, false, "fieldOfView"},
        {"Camera", {{"orthographic", true}, {"orthographicSize", 1}, {"clearFlags", "Depth"}}, true, ""},
        {"UISprite", {{"mType", "Sliced"}, {"mFillAmount", 0.5}, {"mWidth", 40}, {"mSpriteName", "a"}}, true, ""},
        {"UISprite", {{"mFillAmount", 1.5}}, false, "mFillAmount"},
        {"UISprite", {{"mFlip", "Sideways"}}, false, "mFlip"},
        {"UITexture", {{"mBorder", {-1, 0, 0, 0}}}, false, "mBorder"},
        {"UITexture", {{"mType", "MirroredSimple"}, {"mBorder", {4, 4, 4, 4}}, {"mFixedAspect", true}}, true, ""},
        {"UIAtlas", {{"mPixelSize", 10}}, false, "mPixelSize"},
    };
    for (const Case& c : cases) {
        // Fresh strings for each row, so a name left by an earlier refusal cannot satisfy a later
        // one.
        std::string field, error;
        bool ok = Encode(c.type, c.fields, field, error);
        EXPECT_EQ(ok, c.ok) << c.type << " " << c.fields.dump() << ": " << error;
        if (!c.ok) {
            // A substring match, so the encoder may report a longer path around the field name.
            EXPECT_NE(field.find(c.field), std::string::npos) << field << " / " << error;
        }
    }
}

}  // namespace
}  // namespace uitest
