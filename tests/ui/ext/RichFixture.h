/*
 * Prepares fonts, an atlas and a panel for each test, then turns laid-out rich labels into strings
 * that are easy to compare. SetUp resets the shared statics before it fills the font tables and
 * the resource hooks, so tests do not see each other's settings. NewRich makes a label under the
 * panel and runs a frame; Lines and Node then read the label's line and node lists. Meanwhile the
 * hook and the layout callback append to the two logs in call order.
 */
#pragma once
// Rich labels on fonts of our own: "fixed" is a bitmap font whose printable
// ASCII characters and five CJK ideographs advance 10 pixels at the default
// size 18 (every other character is missing there), with the system's
// dynamic font under the same name. The atlas "icons" holds sprites of
// known sizes; every atlas request is logged with its frame-effect flag.
#include <memory>
#include <string>
#include <vector>

#include "engine/text/DynamicFont.h"
#include "tests/ui/toolkit/TextFixture.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/ext/ExtRegistration.h"
#include "ui/ext/UIExFrameASprite.h"
#include "ui/ext/UIRichlabel.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UILabel.h"

namespace uitest {

class RichTest : public ToolkitTest {
protected:
    struct AtlasRequest {
        std::string name;
        bool frameEffect;
    };

    void SetUp() override {
        ToolkitTest::SetUp();
        // These resets come before anything is registered below. TearDown repeats them while the
        // base fixture is still up.
        wc::UILabel::ResetStatics();
        wc::BrimText::ResetSettings();
        wc::UIRichlabel::ResetPool();
        wc::RegisterUIExtensions();
        wc::UIFont* font = NewFixedFont("fixed");
        font->mFont.mSize = 18;
        // Both font tables use the key "fixed", so the bitmap font and the dynamic one are found
        // under one name.
        wc::UILabel::sdfFontPair["fixed"] = engine::Ref<wc::UIFont>(font);
        auto info = std::make_shared<wc::UILabel::FontInfo>();
        info->font = engine::DynamicFont::Fallback();
        info->material = NewMaterial("Unlit/Text");
        // The machine may offer no fallback font. The entry is then still registered, with a null
        // font and a material without a texture.
        if (info->font) info->material->set_mainTexture(info->font->texture());
        wc::UILabel::fontPair["fixed"] = info;
        wc::UILabel::defaultFontPrefix = "fixed";

        auto* ago = engine::GameObject::Create("icons");
        // Has to be set before the AddSprite calls, which write to this member.
        atlas = ago->AddComponent<wc::UIAtlas>();
        auto mat = NewMaterial();
        mat->set_mainTexture(std::make_shared<engine::Texture2D>(128, 128));
        atlas->set_spriteMaterial(mat);
        AddSprite("s1", 25, 13);
        AddSprite("s2", 25, 13);
        AddSprite("s3", 25, 13);
        // Higher than the 40 pixels NewRich gives a label by default, and wider than half its 100.
        AddSprite("wide", 51, 49);
        AddSprite("001", 8, 8);
        AddSprite("002", 8, 8);
        AddSprite("003", 8, 8);
        auto& hub = wc::ResCommon::instance();
        // Logs the request before answering, so names that get null are recorded as well. The
        // atlas is returned directly and the delegate is never called.
        hub.getAtlas = [this](engine::GameObject*, const std::string& name, wc::voidDelegate, bool frameEffect) {
            requests.push_back({name, frameEffect});
            return name == "icons" ? atlas : nullptr;
        };
        // No sprite is ever reported as having an atlas still being decoded.
        hub.checkDecodingAtlas = [](wc::UISprite*) { return false; };
        panel = NewPanel();
    }
    void TearDown() override {
        wc::UIRichlabel::ResetPool();
        wc::UILabel::ResetStatics();
        wc::BrimText::ResetSettings();
        ToolkitTest::TearDown();
    }

    // Sets just the name and the size; the position in the texture keeps its default. The list is
    // changed from outside the atlas, which is therefore told after each addition.
    void AddSprite(const std::string& name, int w, int h) {
        auto sp = std::make_shared<wc::UISpriteData>();
        sp->name = name;
        sp->width = w;
        sp->height = h;
        atlas->spriteList().push_back(sp);
        atlas->MarkSpriteListAsChanged();
    }

    // A left-aligned rich label with its first layout done.
    wc::UIRichlabel* NewRich(const std::u16string& text, int width = 100, int height = 40) {
        // The label starts empty, and alignment, pivot and callback are set before the text, so
        // any layout of the text already uses them and is logged. Frame() then runs the first
        // layout.
        wc::UIRichlabel* l = wc::UIRichlabel::Create(panel->gameObject(), u"", width, height);
        l->set_align(wc::UIHAlign::UIAlign_AtLeft);
        l->set_pivot(wc::UIWidget::Pivot::TopLeft);
        l->onLayout = [this](wc::UIRichlabel*, int w, int h, int n) { layouts.push_back({w, h, n}); };
        l->set_text(text);
        Frame();
        return l;
    }

    // The characters shown on each line, the node widgets joined by "|".
    static std::vector<std::string> Lines(const wc::UIRichlabel& l) {
        // A line holding the text "ab" and then the sprite s1 reads "ab|<s1>"; a line without
        // nodes gives an empty string.
        std::vector<std::string> out;
        for (const auto& line : l.mLineList) {
            std::string s;
            for (const auto* w : line->mLindeNode) {
                if (!s.empty()) s += '|';
                if (const wc::UILabel* lb = w->lb.get())
                    s += wc::BrimText::ToUtf8(lb->text());
                else if (const wc::UISprite* sp = w->sp.get())
                    s += "<" + sp->spriteName() + ">";
            }
            out.push_back(s);
        }
        return out;
    }

    template <class T = wc::UIRichText>
    static const T& Node(const wc::UIRichlabel& l, std::size_t i) {
        // The cast is unchecked: T must be the node's real type or a base of it. An index past the
        // end throws std::out_of_range.
        return static_cast<const T&>(*l.mRichNodeList.at(i));
    }

    // The three numbers of one onLayout call; the defaulted comparison lets tests match whole
    // entries.
    struct Layout {
        int width, height, lines;
        bool operator==(const Layout&) const = default;
    };

    wc::UIPanel* panel = nullptr;
    wc::UIAtlas* atlas = nullptr;
    // Both logs gather entries from all labels of a test and are not cleared by NewRich.
    std::vector<AtlasRequest> requests;
    std::vector<Layout> layouts;
};

}  // namespace uitest
