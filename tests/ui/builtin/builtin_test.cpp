// The embedded built-in bundle: the default distance-field font, the digits
// art font and their textures, read by path as the labels read them.
#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/builtin/BuiltinResources.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILabelSDFExt.h"

namespace uitest {
namespace {

using wc::UILabel;

// Label statics outlive a single test, so they are reset before the built-in resources are
// installed and again on the way out. The base fixture is set up first and torn down last.
class BuiltinTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        UILabel::ResetStatics();
        wc::InstallBuiltinResources();
    }
    void TearDown() override {
        UILabel::ResetStatics();
        // The bundle pointer is a static too and is dropped explicitly, before the base fixture
        // goes.
        UILabel::builtinBundle = nullptr;
        ToolkitTest::TearDown();
    }
};

// The raw bytes are parsed first, so a damaged bundle fails with the reader's own message instead
// of as a null bundle or a missing asset.
TEST_F(BuiltinTest, TheBundleIsIntactAndHoldsEveryPathTheLabelsRead) {
    engine::BundleView view;
    std::string error;
    ASSERT_TRUE(engine::ReadBundle(wc::BuiltinBundleBytes(), view, error)) << error;
    auto bundle = wc::LoadBuiltinBundle();
    ASSERT_NE(bundle, nullptr);
    struct Case {
        const char* path;
        engine::AssetType type;
    };
    // Each path is asked for with the type it should have. EXPECT rather than ASSERT lets one run
    // list all the paths that fail.
    for (const auto& c : std::vector<Case>{{"Font/semibold_sdf", engine::AssetType::GameObject},
                                           {"Font/semibold_sdf_fa", engine::AssetType::Font},
                                           {"Font/semibold_sdf_t", engine::AssetType::Texture2D},
                                           {"Font/ArtFont_num_bitmap", engine::AssetType::GameObject},
                                           {"Font/rsl_num_t7", engine::AssetType::Texture2D}})
        EXPECT_NE(bundle->LoadAsset(c.path, c.type), nullptr) << c.path;
}

// The ASSERTs guard the pointers that the following lines dereference; the plain property checks
// use EXPECT so that they are all reported.
TEST_F(BuiltinTest, SemiboldIsADistanceFieldFontDrawnWithTheSdfShader) {
    wc::UIFont* f = UILabel::GetSDFFont("semibold", false);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isUsingSDF());
    EXPECT_GT(f->sdf()->glyphCount(), 150);
    EXPECT_TRUE(f->sdf()->HasCharacter(u'A'));
    // An accented Latin letter (U+00E9) is in the font, while the ideograph U+4E00 is not.
    EXPECT_TRUE(f->sdf()->HasCharacter(u'\u00e9'));
    EXPECT_FALSE(f->sdf()->HasCharacter(u'\u4e00'));
    EXPECT_EQ(f->defaultSize(), 20);
    ASSERT_NE(f->material(), nullptr);
    // Compared with the label extension's own constant, so the font asset and the code have to
    // agree on the shader name.
    EXPECT_EQ(f->material()->shader()->name(), wc::UILabelSDFExt::defaultFontShaderName);
    ASSERT_NE(f->material()->mainTexture(), nullptr);
    EXPECT_EQ(f->material()->mainTexture()->name(), "semibold_sdf_t");
    EXPECT_EQ(UILabel::GetSDFFont("semibold_sdf", false), f);  // the suffix names the same font
}

// The art font comes through the same lookup as the distance-field one, but it keeps its glyphs in
// bmFont() and reports isUsingSDF() as false.
TEST_F(BuiltinTest, TheDigitsArtFontHasItsGlyphsAndPicture) {
    wc::UIFont* f = UILabel::GetSDFFont("ArtFont_num", true);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isUsingSDF());
    // Thirteen characters must exist: ten digits, plus, minus and percent. The cast is needed for
    // the message, since a char16_t cannot be written to a narrow stream.
    for (char16_t ch : std::u16string(u"0123456789+-%")) EXPECT_TRUE(f->bmFont().ExistChar(ch)) << char(ch);
    EXPECT_FALSE(f->bmFont().ExistChar(u'a'));
    EXPECT_EQ(f->defaultSize(), 32);
    ASSERT_NE(f->material(), nullptr);
    EXPECT_EQ(f->material()->shader()->name(), "Unlit/Transparent Colored");
    auto tex = f->material()->mainTexture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 512);
    // The art font has no dynamic counterpart, so this lookup gives null.
    EXPECT_EQ(UILabel::GetDynamicFont("ArtFont_num"), nullptr);
}

}  // namespace
}  // namespace uitest
