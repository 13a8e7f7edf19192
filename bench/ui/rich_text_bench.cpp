// Rich text: a chat window of 200 rich labels (about 60 characters with two
// or three tags each) parsed, built into nodes and laid out into their node
// widgets, against 200 plain labels taking and measuring the same
// characters; and markup of nested unclosed tags (depth 30 and 5,000)
// against flat markup of the same length and tag count.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/text/DynamicFont.h"
#include "resource/bundle/ResCommon.h"
#include "ui/builtin/BuiltinResources.h"
#include "ui/ext/MiniHtmlParser.h"
#include "ui/ext/UIRichlabel.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"

namespace {

constexpr int kLabels = 200;

// Two chat lines of about 60 characters with their markup, and the same
// characters without it.
const std::u16string kRich[2] = {
    u"<font color=\"#FFCC00\">[World]</font> <b>Aldric</b>: anyone up for the dungeon run now?",
    u"<font color=\"#66CCFF\">[Guild]</font> <stroke>Mira</stroke>: meet at the north gate in ten",
};
const std::u16string kPlain[2] = {
    u"[World] Aldric: anyone up for the dungeon run now?",
    u"[Guild] Mira: meet at the north gate in ten",
};

struct ChatScene {
    std::vector<wc::UIRichlabel*> rich;
    std::vector<wc::UILabel*> plain;
    bool ok = false;
    ChatScene() {
        engine::Scene::DestroyAll();
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        wc::ResCommon::instance().getbundleInStreamingAsset = [](const std::string&) {
            return std::shared_ptr<engine::AssetBundle>();
        };
        wc::UILabel::ResetStatics();
        wc::UIRichlabel::ResetPool();
        wc::InstallBuiltinResources();
        // The default font's dynamic half (characters the distance-field
        // font lacks) is the system's font.
        auto info = std::make_shared<wc::UILabel::FontInfo>();
        info->font = engine::DynamicFont::Fallback();
        if (!info->font) return;
        wc::UILabel::fontPair[wc::UILabel::DefaultFontName()] = info;
        auto* panel = engine::GameObject::Create("Chat")->AddComponent<wc::UIPanel>();
        for (int i = 0; i < kLabels; ++i) {
            wc::UIRichlabel* r = wc::UIRichlabel::Create(panel->gameObject(), u"", 300, 40);
            rich.push_back(r);
            wc::UILabel* l = wc::UILabel::Create(panel->gameObject(), u"", 18, wc::UILabel::DefaultFontName());
            plain.push_back(l);
        }
        ok = wc::UILabel::GetSDFFont(wc::UILabel::DefaultFontName(), false) != nullptr;
    }
    ~ChatScene() {
        rich.clear();
        plain.clear();
        engine::Scene::DestroyAll();
        wc::UIRichlabel::ResetPool();
        wc::UILabel::ResetStatics();
    }
};

void BM_ChatWindowRichLabels(benchmark::State& state) {
    ChatScene scene;
    if (!scene.ok) {
        state.SkipWithError("no default font");
        return;
    }
    int turn = 0;
    wcbench::Paired(
        state, kLabels,
        [&] {
            ++turn;
            for (int i = 0; i < kLabels; ++i) {
                wc::UIRichlabel* r = scene.rich[i];
                r->set_text(kRich[(i + turn) & 1]);
                r->Init();
                r->ReLayout();
            }
            benchmark::DoNotOptimize(scene.rich.back()->mLineList.size());
        },
        [&] {
            for (int i = 0; i < kLabels; ++i) {
                wc::UILabel* l = scene.plain[i];
                l->set_text(kPlain[(i + turn) & 1]);
                l->processedText();
                l->MakePixelPerfect();
            }
            benchmark::DoNotOptimize(scene.plain.back()->width());
        });
}
BENCHMARK(BM_ChatWindowRichLabels)->Unit(benchmark::kMillisecond);

// Nested unclosed tags: every tag's body runs to the end of the text.
std::u16string Unclosed(int tags) {
    std::u16string s;
    for (int i = 0; i < tags; ++i) s += u"<b>xxxxx";
    return s;
}
// The same length and tag count, each tag closed at once.
std::u16string Flat(int tags) {
    std::u16string s;
    for (int i = 0; i < tags; ++i) s += u"<b>x</b>";
    return s;
}

void BM_UnclosedMarkupAgainstFlat(benchmark::State& state) {
    const int tags = static_cast<int>(state.range(0));
    const std::u16string nested = Unclosed(tags), flat = Flat(tags);
    wc::MiniHtmlParser parser;
    wcbench::Paired(
        state, 1,
        [&] { benchmark::DoNotOptimize(parser.Parse(nested).size()); },
        [&] { benchmark::DoNotOptimize(parser.Parse(flat).size()); });
}
BENCHMARK(BM_UnclosedMarkupAgainstFlat)->Arg(30)->Arg(5000);

}  // namespace

