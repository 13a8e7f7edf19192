// Text: 200 labels of 40 characters laid out and printed on the built-in
// distance-field font, against a bare loop writing the same glyph quads
// from the same metrics into the same six streams; and wrapping a
// 5,000-character chat text against a plain loop summing its advances.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "resource/bundle/ResCommon.h"
#include "ui/builtin/BuiltinResources.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILabelSDFExt.h"
#include "ui/toolkit/UILoader.h"

namespace {

// Measures two jobs of the text code, each beside simpler baselines: turning short labels into
// vertex streams, and wrapping a long chat text. Each benchmark builds a LabelScene, which sets up
// the font and the labels and resets the shared label statics when it goes. The label benchmarks
// reuse their streams from pass to pass, while the chat benchmarks need the scene only for its
// font. The wrapping settings are static too, so they are reset before and after use.
constexpr int kLabels = 200;
const std::u16string kLine = u"The quick brown fox jumps over lazy dogs";  // 40 characters

// Six parallel streams with one entry per vertex in each, so they have to be cleared and filled
// together.
struct Streams {
    wc::BetterListVector3 v, n;
    wc::BetterListVector2 u, u2;
    wc::BetterListColor32 c;
    wc::BetterListVector4 u3;
    void Clear() {
        v.Clear();
        n.Clear();
        u.Clear();
        u2.Clear();
        c.Clear();
        u3.Clear();
    }
};

// Works on the global scene, so only one may exist at a time. The font can come back null, which
// the label benchmarks test before they time anything.
struct LabelScene {
    std::vector<wc::UILabel*> labels;
    wc::UIFont* font = nullptr;
    LabelScene() {
        engine::Scene::DestroyAll();
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        // Answers every bundle request with null, so the scene does not depend on bundle files on
        // disk.
        wc::ResCommon::instance().getbundleInStreamingAsset = [](const std::string&) {
            return std::shared_ptr<engine::AssetBundle>();
        };
        wc::UILabel::ResetStatics();
        wc::InstallBuiltinResources();
        font = wc::UILabel::GetSDFFont("semibold", false);
        for (int i = 0; i < kLabels; ++i) {
            auto* l = engine::GameObject::Create("Label")->AddComponent<wc::UILabel>();
            // The bare loop has this size of 20 written into its scale, so the two must change
            // together.
            l->mFontSize = 20;
            l->mOverflow = wc::UILabel::Overflow::ResizeFreely;
            l->set_FontName("semibold");
            l->set_text(kLine);
            labels.push_back(l);
        }
    }
    ~LabelScene() {
        labels.clear();
        engine::Scene::DestroyAll();
        wc::UILabel::ResetStatics();
    }
};

void LayoutAndPrint(LabelScene& scene, Streams& s) {
    s.Clear();
    for (wc::UILabel* l : scene.labels) {
        // Called outright in each pass although the text stays the same, so that the time covers
        // layout as well as printing.
        l->ProcessText();
        l->OnFill(s.v, s.u, s.c, &s.u2, &s.u3, &s.n);
    }
    benchmark::DoNotOptimize(s.v.buffer);
}

void BM_LabelsLayoutAndPrint(benchmark::State& state) {
    LabelScene scene;
    if (!scene.font || !scene.labels[0]->bitmapFont()) {
        state.SkipWithError("no distance-field font");
        return;
    }
    Streams s;
    for (auto _ : state) LayoutAndPrint(scene, s);
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_LabelsLayoutAndPrint);

// Baseline: each label's glyph quads straight from the font's table, with
// the scale, texture rectangle and SDF data the printer computes.
void BareQuads(const wc::SDFFontAsset& a, Streams& s) {
    // Scale from the font's own point size to the labels' 20. With a pointSize of 40 and a
    // faceScale of 1, f is 0.5 and corr is baselineCorrection * 0.75.
    const float f = 20.0f / a.pointSize * a.faceScale;
    const float W = a.atlasWidth, H = a.atlasHeight;
    const float corr = wc::UILabelSDFExt::baselineCorrection * (f + f * f);
    const float adv = wc::UILabelSDFExt::advanceCorrection;
    const engine::Color32 col{255, 255, 255, 255};
    s.Clear();
    for (int l = 0; l < kLabels; ++l) {
        int n = static_cast<int>(kLine.size());
        // Reserves 160 vertices for all 40 characters, though the 7 spaces add none: the other 33
        // make 132 when every glyph is found.
        s.v.AllocateMoreWithSize(s.v.size + 4 * n);
        s.u.AllocateMoreWithSize(s.u.size + 4 * n);
        s.c.AllocateMoreWithSize(s.c.size + 4 * n);
        s.u2.AllocateMoreWithSize(s.u2.size + 4 * n);
        s.u3.AllocateMoreWithSize(s.u3.size + 4 * n);
        s.n.AllocateMoreWithSize(s.n.size + 4 * n);
        float x = 0;
        for (char16_t ch : kLine) {
            const wc::SDFFontAsset::Glyph* g = a.Find(ch);
            // A character missing from the table adds neither a quad nor an advance.
            if (!g) continue;
            float m = ch == u' ' ? wc::UILabelSDFExt::sdfSpaceMultiplier : 1.0f;
            float advance = m * g->xAdvance * adv;
            if (ch != u' ') {
                // The quad reaches one atlas unit past the glyph on each side, hence the offset -
                // 1 and the size + 2. The texture rectangle grows alike: a glyph at x 11 that is
                // 20 wide covers 10 to 32, which is 22 units.
                float x0 = x + f * (g->xOffset - 1), y1 = f * (g->yOffset + 1) - corr;
                float x1 = x0 + f * (g->width + 2), y0 = y1 - f * (g->height + 2);
                float l0 = (g->x - 1) / W, r0 = (g->x + g->width + 1) / W;
                // Atlas rows count down from the top while v counts up, so the glyph's top edge
                // gets the larger v.
                float t0 = 1 - (g->y - 1) / H, b0 = 1 - (g->y + g->height + 1) / H;
                s.v.Add(engine::Vector3{x0, y0, 0});
                s.v.Add(engine::Vector3{x0, y1, 0});
                s.v.Add(engine::Vector3{x1, y1, 0});
                s.v.Add(engine::Vector3{x1, y0, 0});
                s.u.Add(engine::Vector2{l0, b0});
                s.u.Add(engine::Vector2{l0, t0});
                s.u.Add(engine::Vector2{r0, t0});
                s.u.Add(engine::Vector2{r0, b0});
                engine::Vector2 sd{0, 20 * 0.08f * f};
                for (int k = 0; k < 4; ++k) {
                    s.c.Add(col);
                    s.u2.Add(sd);
                    s.u3.Add(engine::Vector4{0, 0, 0, 0});
                    s.n.Add(engine::Vector3{1, -1, 0});
                }
            }
            x += advance;
        }
    }
    benchmark::DoNotOptimize(s.v.buffer);
}

void BM_LabelsBareQuads(benchmark::State& state) {
    LabelScene scene;
    if (!scene.font) {
        state.SkipWithError("no distance-field font");
        return;
    }
    Streams s;
    for (auto _ : state) BareQuads(*scene.font->sdf(), s);
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_LabelsBareQuads);

// The two above taken in turns.
void BM_PairedLabelsAgainstBareQuads(benchmark::State& state) {
    LabelScene scene;
    if (!scene.font || !scene.labels[0]->bitmapFont()) {
        state.SkipWithError("no distance-field font");
        return;
    }
    // Separate streams, so that clearing or growing one side's buffers leaves the other's alone.
    Streams printed, bare;
    wcbench::Paired(
        state, kLabels, [&] { LayoutAndPrint(scene, printed); }, [&] { BareQuads(*scene.font->sdf(), bare); });
}
BENCHMARK(BM_PairedLabelsAgainstBareQuads);

std::u16string ChatText() {
    std::u16string t;
    int i = 0;
    // Three messages make 75 + 74 + 74 = 223 characters, and the 68th takes the text to 5,055. The
    // cut to 5,000 falls inside that one, 19 characters in. No line breaks are added, so wrapping
    // gets one long paragraph.
    while (t.size() < 5000) {
        t += (i % 3 == 0) ? u"[ff8040]Player" : u"[40c0ff]Guide";
        t += u"[-]: see you at the north gate after the raid, bring potions ";
        ++i;
    }
    t.resize(5000);
    return t;
}

void BM_WrapChatText(benchmark::State& state) {
    LabelScene scene;
    const std::u16string text = ChatText();
    wc::BrimText::ResetSettings();
    // These settings are static and shared by all users of BrimText. They are in place before
    // Update() runs, and the reset after the loop comes while the scene's font still exists.
    wc::BrimText::bitmapFont = scene.font;
    wc::BrimText::fontSize = scene.font->defaultSize();
    wc::BrimText::encoding = true;
    wc::BrimText::regionWidth = 400;
    wc::BrimText::Update();
    std::u16string out;
    for (auto _ : state) {
        wc::BrimText::WrapText(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    wc::BrimText::ResetSettings();
    // Counts characters, 5,000 per pass, so the rates of the three chat benchmarks can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_WrapChatText);

// Baseline: the advances of every character summed from the same table.
void BM_SumChatAdvances(benchmark::State& state) {
    LabelScene scene;
    const std::u16string text = ChatText();
    const wc::SDFFontAsset& a = *scene.font->sdf();
    for (auto _ : state) {
        float sum = 0;
        // Markup is summed like other text, so the eight characters of [ff8040] count too.
        for (char16_t ch : text)
            if (const wc::SDFFontAsset::Glyph* g = a.Find(ch)) sum += g->xAdvance * wc::UILabelSDFExt::advanceCorrection;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_SumChatAdvances);

// Second baseline: the same sum through the engine's width query, the one
// measurement wrapping cannot do without.
void BM_SumChatGlyphWidths(benchmark::State& state) {
    LabelScene scene;
    const std::u16string text = ChatText();
    wc::BrimText::ResetSettings();
    wc::BrimText::bitmapFont = scene.font;
    wc::BrimText::fontSize = scene.font->defaultSize();
    wc::BrimText::Update();
    for (auto _ : state) {
        float sum = 0;
        // 0 means that no character came before; after that, each width is asked for together with
        // the preceding character.
        int prev = 0;
        for (char16_t ch : text) {
            sum += wc::BrimText::GetGlyphWidth(ch, prev);
            prev = ch;
        }
        benchmark::DoNotOptimize(sum);
    }
    wc::BrimText::ResetSettings();
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_SumChatGlyphWidths);

}  // namespace
