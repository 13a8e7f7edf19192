// Labels: font choice by name (distance-field, dynamic, fallback), sizes,
// effect copies, the pooled SDF material, processing and the queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/ui/toolkit/LabelFixture.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIDrawCall.h"

namespace uitest {
namespace {

using wc::UILabel;
using Effect = UILabel::Effect;

TEST_F(LabelTest, SizesOfResizingLabelsFollowTheLineHeight) {
    struct Case {
        std::string font;
        std::u16string text;
        int spacingY;
        int height;
    };
    // The spacing counts once for each line, the last one included: two lines at size 20 with
    // spacing 4 give 2 * (20 + 4) = 48, not 44.
    const std::vector<Case> cases = {
        {"semibold", u"a", 0, 20}, {"semibold", u"a\nb", 0, 40}, {"semibold", u"a\nb", 4, 48},
        {"plain", u"a", 0, 20},    {"plain", u"a\nb", 0, 40},    {"plain", u"a\nb", 4, 48},
    };
    for (const auto& c : cases) {
        UILabel* l = NewLabel(c.text, 20, c.font);
        l->set_spacingY(c.spacingY);
        // Called directly, so the height is up to date without running a frame.
        l->ProcessText();
        EXPECT_EQ(l->overflowMethod(), UILabel::Overflow::ResizeFreely);
        EXPECT_EQ(l->height(), c.height) << c.font << " " << wc::BrimText::ToUtf8(c.text) << " " << c.spacingY;
    }
}

TEST_F(LabelTest, ResizedLabelsDrawInsideTheirRectangle) {
    struct Case {
        wc::UIWidget::Pivot pivot;
        std::string font;
    };
    // The pivots put the rectangle to different sides of the label's origin, so the vertices have
    // to follow the same offset as the rectangle does.
    for (const auto& c : std::vector<Case>{{wc::UIWidget::Pivot::Center, "semibold"},
                                           {wc::UIWidget::Pivot::Right, "plain"},
                                           {wc::UIWidget::Pivot::TopLeft, "semibold"}}) {
        UILabel* l = NewLabel(u"centred text", 20, c.font);
        l->set_pivot(c.pivot);
        l->MarkAsChanged();
        Frame();
        // Without this the loop below could pass by checking no vertices at all.
        ASSERT_GT(l->geometry.verts.size, 0);
        // x and z are the left and right edges of the rectangle; the vertical extent is not
        // checked here.
        engine::Vector4 d = l->drawingDimensions();
        for (int i = 0; i < l->geometry.verts.size; ++i) {
            EXPECT_GE(l->geometry.verts.buffer[i].x, d.x - 4) << c.font;  // SDF boxes hold their spread
            EXPECT_LE(l->geometry.verts.buffer[i].x, d.z + 4) << c.font;
        }
    }
}

TEST_F(LabelTest, LabelsMadeByKindNameFindTheirFontAtStart) {
    auto* l = dynamic_cast<UILabel*>(wc::BrimTools::AddChildComp("UILabel", panel->gameObject()));
    ASSERT_NE(l, nullptr);
    // The fields are written directly, so no setter runs that could look the font up. It has to be
    // found during the first frame.
    l->mFontName = "semibold";  // as a template stores it
    l->mOverflow = UILabel::Overflow::ResizeFreely;
    l->mText = u"abc";
    Frame();
    EXPECT_NE(l->bitmapFont(), nullptr);
    // Three glyphs with one quad of four vertices each.
    EXPECT_EQ(l->geometry.verts.size, 12);
    EXPECT_EQ(l->height(), 16);
}

TEST_F(LabelTest, TheFontFollowsTheCharactersOfTheText) {
    UILabel* l = NewLabel(u"abc");
    ASSERT_NE(l->bitmapFont(), nullptr);
    EXPECT_TRUE(l->bitmapFont()->isUsingSDF());
    EXPECT_EQ(l->trueTypeFont(), nullptr);
    ASSERT_NE(l->material(), nullptr);
    EXPECT_EQ(l->material()->shader()->name(), wc::UILabelSDFExt::defaultFontShaderName);
    // One character that the font lacks moves the whole label to the dynamic font, not just that
    // character. A label has one kind of font or the other, and the other getter gives null.
    l->set_text(u"ab\u4e00");  // not in the distance-field font
    EXPECT_EQ(l->bitmapFont(), nullptr);
    ASSERT_NE(l->trueTypeFont(), nullptr);
    Frame();
    EXPECT_GT(l->geometry.verts.size, 0);
    // The choice is made again in the setter, so the distance-field font is back before any frame
    // is run.
    l->set_text(u"back");
    EXPECT_NE(l->bitmapFont(), nullptr);
    EXPECT_EQ(l->trueTypeFont(), nullptr);
    // A name without a distance-field font draws with its dynamic font.
    UILabel* p = NewLabel(u"abc", 20, "plain");
    EXPECT_EQ(p->bitmapFont(), nullptr);
    ASSERT_NE(p->trueTypeFont(), nullptr);
}

TEST_F(LabelTest, SettersClampAndNormalise) {
    UILabel* l = NewLabel(u"a");
    // Sizes are held to the range 0 to 256, both ends included.
    l->set_fontSize(300);
    EXPECT_EQ(l->fontSize(), 256);
    l->set_fontSize(-5);
    EXPECT_EQ(l->fontSize(), 0);
    struct Case {
        Effect set;
        Effect read;
    };
    // Outline and Outline8 both read back as Outline16, so code that compares the style after
    // setting it must expect the changed value. Shadow and Outline32 are kept as set.
    for (auto c : std::vector<Case>{{Effect::Outline8, Effect::Outline16},
                                    {Effect::Outline, Effect::Outline16},
                                    {Effect::Shadow, Effect::Shadow},
                                    {Effect::Outline32, Effect::Outline32}}) {
        l->set_effectStyle(c.set);
        EXPECT_EQ(l->effectStyle(), c.read);
    }
    // Both dilate values have a floor of 0.5: 0.2 and 0.1 are raised to it, while 2 lies above it
    // and is kept.
    l->set_effectOutlineDilate(0.2f);
    EXPECT_FLOAT_EQ(l->effectOutlineDilate(), 0.5f);
    l->set_effectUnderlayDilate(0.1f);
    EXPECT_FLOAT_EQ(l->effectUnderlayDilate(), 0.5f);
    l->set_effectOutlineDilate(2);
    EXPECT_FLOAT_EQ(l->effectOutlineDilate(), 2);
}

TEST_F(LabelTest, MissingFontsAreLookedUpOnce) {
    wctest::LogCapture log;
    NewLabel(u"a", 20, "nosuch");
    NewLabel(u"b", 20, "nosuch");
    // Two labels but one request: the failed lookup is remembered, and the message is logged once
    // as well.
    EXPECT_EQ(builtinRequests["Font/nosuch_sdf"], 1);
    EXPECT_EQ(log.Count("[keypath] GetSDFFont Font not exist nosuch_sdf"), 1u);
    // A font whose object went away with its scene is loaded again.
    NewLabel(u"abc");
    EXPECT_EQ(builtinRequests["Font/semibold_sdf"], 1);
    engine::Scene::DestroyAll();
    // The panel went with the scene, so a new one is needed before the next label can be made.
    panel = NewPanel();
    NewLabel(u"abc");
    EXPECT_EQ(builtinRequests["Font/semibold_sdf"], 2);
    EXPECT_EQ(builtinRequests["Font/nosuch_sdf"], 1);
    // A missing font bundle is asked for again next time (the first time
    // also for a distance-field asset in it).
    EXPECT_EQ(bundleRequests["/assetbundle/android/gui/Font/nosuch.mirel3d"], 3);
}

// A font made by wfont and placed as the game's font bundle, as a TTF would
// be, draws as a distance-field font at the size the bundle gives it.
TEST_F(LabelTest, AGameFontBundleHoldingADistanceFieldAssetDraws) {
    wctest::LogCapture log;
    UILabel* l = NewLabel(u"abc", 20, "mybold");
    // A fallback would leave bitmapFont() null and still draw text, so this is checked before
    // anything is read from the font.
    ASSERT_NE(l->bitmapFont(), nullptr) << "the label fell back";
    EXPECT_TRUE(l->bitmapFont()->isUsingSDF());
    EXPECT_EQ(l->trueTypeFont(), nullptr);
    // The label asks for size 20, yet the font keeps the size stored with it.
    EXPECT_EQ(l->bitmapFont()->defaultSize(), 16);
    ASSERT_NE(l->material(), nullptr);
    ASSERT_NE(l->material()->mainTexture(), nullptr);
    EXPECT_EQ(l->material()->mainTexture()->name(), "mybold_sdf_t");
    Frame();
    EXPECT_EQ(l->geometry.verts.size, 12);
    EXPECT_EQ(log.Count("Font not exist"), 0u);
    EXPECT_EQ(log.Count("load error"), 0u);
    // A second label shares the font without loading it again.
    UILabel* m = NewLabel(u"cab", 20, "mybold");
    EXPECT_EQ(m->bitmapFont(), l->bitmapFont());
}

TEST_F(LabelTest, FontNamesNeverLeaveTheirFolder) {
    // The names cover a parent folder, both kinds of slash, a colon and an embedded zero byte. The
    // last one needs its length of 5 given, since a plain literal would end at the zero and become
    // the harmless-looking "se".
    const std::vector<std::string> names = {"../semibold", "a/b", "a\\b", "c:semibold", std::string("se\0mi", 5)};
    for (const auto& n : names) {
        wctest::LogCapture log;
        // The label starts with a font that works, so the two nulls below show that a refused name
        // also drops the font it had.
        UILabel* l = NewLabel(u"a", 20, "plain");
        // The map has one entry for each path, so an unchanged size means that no new path was
        // asked for.
        int before = static_cast<int>(builtinRequests.size());
        l->set_FontName(n);
        EXPECT_EQ(l->bitmapFont(), nullptr);
        EXPECT_EQ(l->trueTypeFont(), nullptr);
        EXPECT_EQ(static_cast<int>(builtinRequests.size()), before);
        EXPECT_EQ(log.Count("font name refused"), 1u) << n;
        for (const auto& [path, count] : bundleRequests) EXPECT_EQ(path.find(".."), std::string::npos);
    }
}

TEST_F(LabelTest, LabelsOfOneFontShareOnePooledMaterialThatOutlivesThePool) {
    UILabel* a = NewLabel(u"abc");
    UILabel* b = NewLabel(u"def");
    Frame();
    ASSERT_NE(a->material(), nullptr);
    EXPECT_EQ(a->material(), b->material());
    // One material for both labels lets them go into one draw call.
    ASSERT_EQ(panel->drawCalls.size, 1);
    // Different effects still share the draw call: they are per vertex.
    b->set_effectStyle(Effect::Shadow);
    Frame();
    EXPECT_EQ(panel->drawCalls.size, 1);
    UILabel* other = NewLabel(u"xyz", 20, "plain");
    // Placed above both distance-field labels, so that its different material adds one draw call
    // after theirs and does not split them.
    other->set_depth(b->depth() + 1);
    Frame();
    EXPECT_EQ(panel->drawCalls.size, 2);
    // Holding a reference keeps this material alive for the comparisons below, whatever the pool
    // does.
    std::shared_ptr<engine::Material> first = a->material();
    // 180 s later the pool lets go; the labels still draw with it.
    wc::ResCommon::GlobalNowTime += 200;
    // Moving the clock on is not enough by itself; frames have to run for the pool to let its
    // entry go.
    for (int i = 0; i < 40; ++i) Frame();
    UILabel* c = NewLabel(u"ghi");
    // Marks the material as dirty so that the label fetches one again, by now from a pool without
    // the old entry.
    c->MarkMatDirty();
    c->MarkAsChanged();
    Frame();
    EXPECT_NE(c->material(), first);
    EXPECT_EQ(a->material(), first);
    EXPECT_FALSE(first->IsDestroyed());
    // Only the material is new. The glyph texture is the same one, so old and new labels draw from
    // the same atlas.
    EXPECT_EQ(first->mainTexture(), c->material()->mainTexture());
}

TEST_F(LabelTest, EffectCopiesMultiplyTheQuads) {
    struct Case {
        Effect effect;
        int factor;
    };
    // The factor is the number of quads drawn for each glyph. For "ab", with 8 vertices at factor
    // 1, Shadow gives 16, Outline16 gives 8 * 18 = 144 and Outline32 gives 8 * 34 = 272.
    const std::vector<Case> cases = {
        {Effect::None, 1}, {Effect::Shadow, 2}, {Effect::Outline16, 18}, {Effect::Outline32, 34},
        {Effect::OutlineAndShadow, 18},
    };
    for (const auto& c : cases) {
        UILabel* l = NewLabel(u"ab", 20, "plain");
        l->set_effectStyle(c.effect);
        Frame();
        EXPECT_EQ(l->geometry.verts.size, 8 * c.factor) << static_cast<int>(c.effect);
        EXPECT_EQ(l->geometry.cols.size, l->geometry.verts.size);
    }
    // The shadow is the effect colour; the copy on top keeps the text colour.
    UILabel* s = NewLabel(u"a", 20, "plain");
    s->set_effectStyle(Effect::Shadow);
    s->set_effectColor({1, 0, 0, 1});
    Frame();
    ASSERT_EQ(s->geometry.cols.size, 8);
    // The copies come first in the buffer and the face last, so that the face is drawn over them:
    // vertices 0 to 3 are the shadow and 4 to 7 the text.
    EXPECT_EQ(s->geometry.cols.buffer[0], (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(s->geometry.cols.buffer[4], (engine::Color32{255, 255, 255, 255}));
    // On the distance-field font the shader draws the effect: no copies.
    UILabel* d = NewLabel(u"ab");
    d->set_effectStyle(Effect::Outline16);
    Frame();
    EXPECT_EQ(d->geometry.verts.size, 8);
    // The third uv set has one entry for each vertex and must stay the same length as the vertex
    // list.
    EXPECT_EQ(d->geometry.uv3s.size, 8);
}

TEST_F(LabelTest, CopiesPastTheVertexLimitDrawNothing) {
    wctest::LogCapture log;
    std::u16string text(2000, u'a');
    UILabel* l = NewLabel(text, 20, "plain");
    l->set_overflowMethod(UILabel::Overflow::ClampContent);
    // The rectangle is large enough to hold all 2000 glyphs, so clamping cuts none of them. With
    // 34 quads each they would need 2000 * 4 * 34 = 272000 vertices.
    l->SetDimensions(100000, 100000);
    l->set_effectStyle(Effect::Outline32);
    Frame();
    // The label draws nothing at all rather than a part of its glyphs.
    EXPECT_EQ(l->geometry.verts.size, 0);
    EXPECT_TRUE(log.Has("Too many vertices on one panel, verts count:"));
}

TEST_F(LabelTest, MarkupTakesNoRoomInALabel) {
    UILabel* plain = NewLabel(u"ab", 20, "plain");
    UILabel* red = NewLabel(u"[ff0000]ab", 20, "plain");
    UILabel* bad = NewLabel(u"[ff00g0]ab", 20, "plain");
    Frame();
    EXPECT_EQ(red->width(), plain->width());
    EXPECT_EQ(red->geometry.verts.size, 8);
    // "g" is not a hex digit, so the brackets are ordinary text: all ten characters are drawn, 10
    // * 4 = 40 vertices.
    EXPECT_EQ(bad->geometry.verts.size, 40);
}

TEST_F(LabelTest, ShrinkingStepsDownByTwo) {
    struct Case {
        std::u16string text;
        float scale;
    };
    // 40 x 20 pixels: "aaaa" at size 16 does not fit on one line of the
    // test width; the loop tries 16, 14, ... and stops at 2 at the latest.
    const std::vector<Case> cases = {{u"ab", 1}, {std::u16string(400, u'a'), 2.0f / 16}};
    // The 400 letters do not fit at any size, so the loop runs down to its last step: 2 / 16 =
    // 0.125.
    for (const auto& c : cases) {
        UILabel* l = NewLabel(c.text, 16, "plain");
        l->set_overflowMethod(UILabel::Overflow::ShrinkContent);
        l->SetDimensions(40, 20);
        l->ProcessText();
        EXPECT_FLOAT_EQ(l->mScale, c.scale) << wc::BrimText::ToUtf8(c.text).size();
    }
    UILabel* l = NewLabel(u"abcdefgh", 16, "plain");
    l->set_overflowMethod(UILabel::Overflow::ShrinkContent);
    l->SetDimensions(40, 20);
    l->ProcessText();
    float s = l->mScale;
    // Eight letters fit somewhere between the full size and the smallest one, so both bounds are
    // strict.
    EXPECT_LT(s, 1);
    EXPECT_GT(s, 2.0f / 16);
    EXPECT_FLOAT_EQ(s * 16, std::round(s * 16));
    // The scale times 16 is the size that was tried, and steps of two from 16 leave only even
    // whole numbers. A stop at size 10, for example, would give the scale 0.625.
    EXPECT_EQ(static_cast<int>(std::round(s * 16)) % 2, 0);
}

TEST_F(LabelTest, DynamicGlyphsAreTheFontRenderersGlyphs) {
    UILabel* l = NewLabel(u"Wa", 20, "plain");
    engine::DynamicFont* f = l->trueTypeFont();
    ASSERT_NE(f, nullptr);
    engine::CharacterInfo w, a;
    // The glyphs are requested at the label's size before their measures are read, as the measures
    // depend on the size.
    f->RequestCharactersInTexture("Wa", 20);
    ASSERT_TRUE(f->GetCharacterInfo(U'W', w, 20));
    ASSERT_TRUE(f->GetCharacterInfo(U'a', a, 20));
    l->SetDimensions(1000, 100);
    // Clamped in a rectangle far wider than the text, so that neither shrinking nor wrapping moves
    // the glyphs that are measured.
    l->set_overflowMethod(UILabel::Overflow::ClampContent);
    l->set_pivot(wc::UIWidget::Pivot::TopLeft);
    Frame();
    ASSERT_EQ(l->geometry.verts.size, 8);
    // The second glyph starts one advance of the first further on.
    float x0 = l->geometry.verts.buffer[0].x - static_cast<float>(w.minX);
    float x1 = l->geometry.verts.buffer[4].x - static_cast<float>(a.minX);
    EXPECT_NEAR(x1 - x0, w.advance, 1.0f);
    // Vertices 0 and 2 are opposite corners of the quad, so their x values differ by the glyph's
    // width.
    EXPECT_NEAR(l->geometry.verts.buffer[2].x - l->geometry.verts.buffer[0].x, w.maxX - w.minX, 1.0f);
}

TEST_F(LabelTest, WordsLinksAndCarets) {
    // The indices count the raw text with its markup: the space after "hello" is 5, the tag takes
    // 6 to 15, "world" 16 to 20, and "again" starts at 28.
    UILabel* l = NewLabel(u"hello [url=site]world[/url] again", 20, "plain");
    struct WordCase {
        int index;
        std::u16string word;
    };
    // Index 5 is the space and still belongs to the word before it, and 6, the bracket of the tag,
    // already gives "world". An index outside the text gives an empty word.
    for (const auto& c : std::vector<WordCase>{{0, u"hello"}, {3, u"hello"}, {5, u"hello"}, {6, u"world"}, {-1, u""}, {1000, u""}})
        EXPECT_EQ(l->GetWordAtCharacterIndex(c.index), c.word) << c.index;
    EXPECT_EQ(l->GetUrlAtCharacterIndex(18), u"site");
    // The opening tag itself counts as part of the link, so its first bracket already gives the
    // address.
    EXPECT_EQ(l->GetUrlAtCharacterIndex(6), u"site");
    EXPECT_EQ(l->GetUrlAtCharacterIndex(2), u"");
    EXPECT_EQ(l->GetUrlAtCharacterIndex(30), u"");
    UILabel* two = NewLabel(u"ab\ncd", 20, "plain");
    // The line break is character 2, so the second line starts at 3. Moving down from 1 keeps the
    // column and lands on 3 + 1 = 4.
    EXPECT_EQ(two->GetCharacterIndex(1, UILabel::CaretKey::DownArrow), 4);
    EXPECT_EQ(two->GetCharacterIndex(4, UILabel::CaretKey::UpArrow), 1);
    // There is no line above the first, so the caret stays at the start.
    EXPECT_EQ(two->GetCharacterIndex(0, UILabel::CaretKey::UpArrow), 0);
    // The end of the first line is the position before its line break, not after it.
    EXPECT_EQ(two->GetCharacterIndex(1, UILabel::CaretKey::End), 2);
    EXPECT_EQ(two->GetCharacterIndex(4, UILabel::CaretKey::Home), 3);
}

// Label data saved before labels had a size: a 100 x 100 label whose scale
// is its font size, with line limits and a shrink flag of their own.
TEST_F(LabelTest, OlderLabelDataBecomesFontSizeSizeAndOverflowAtStart) {
    struct Case {
        int maxW, maxH;
        bool shrink;
        UILabel::Overflow overflow;
        int width, height;  // 0: not fixed by the old data
    };
    using O = UILabel::Overflow;
    // A width limit alone fixes the width and lets the height grow. With both limits the content
    // is clamped, or shrunk if the flag is set. With no limit the label sizes itself to its text.
    for (Case c : {Case{300, 0, false, O::ResizeHeight, 300, 0}, Case{300, 50, false, O::ClampContent, 300, 50},
                   Case{300, 50, true, O::ShrinkContent, 300, 50}, Case{0, 0, false, O::ResizeFreely, 0, 0}}) {
        auto* go = engine::GameObject::Create("Old");
        go->transform()->SetParent(panel->transform(), false);
        // The scale carries the old font size: 24 here becomes the font size, and the scale goes
        // back to one.
        go->transform()->set_localScale({24, 24, 1});
        auto* l = go->AddComponent<UILabel>();
        l->set_FontName("plain");
        l->set_text(u"abc");
        l->mMaxLineWidth = c.maxW;
        l->mMaxLineHeight = c.maxH;
        l->mShrinkToFit = c.shrink;
        // The fields above are set before the first frame, because the old data is converted when
        // the label starts.
        Frame();
        EXPECT_EQ(go->transform()->localScale(), engine::Vector3::one()) << c.maxW << "," << c.maxH;
        EXPECT_EQ(l->fontSize(), 24) << c.maxW << "," << c.maxH;
        EXPECT_EQ(l->overflowMethod(), c.overflow) << c.maxW << "," << c.maxH << "," << c.shrink;
        if (c.width) {
            EXPECT_EQ(l->width(), c.width);
        } else {
            // Below the 100 that the old label started with, which shows that the width was worked
            // out anew from "abc".
            EXPECT_LT(l->width(), 100) << "sized to its text";
        }
        if (c.height) {
            EXPECT_EQ(l->height(), c.height);
        }
        // The old limits and the flag are cleared once they are carried over, so they cannot act a
        // second time.
        EXPECT_EQ(l->mMaxLineWidth, 0);
        EXPECT_EQ(l->mMaxLineHeight, 0);
        EXPECT_FALSE(l->mShrinkToFit);
    }
    // A label of today at unit scale keeps its settings.
    UILabel* now = NewLabel(u"abc", 20, "plain");
    now->set_overflowMethod(O::ShrinkContent);
    // A leftover line limit alone does not make a label count as old: at unit scale, Start()
    // changes neither its overflow nor its font size.
    now->mMaxLineWidth = 300;
    now->Start();
    EXPECT_EQ(now->overflowMethod(), O::ShrinkContent);
    EXPECT_EQ(now->fontSize(), 20);
}

}  // namespace
}  // namespace uitest
