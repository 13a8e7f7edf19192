// Typing into a focused one-line field of 200 characters whose label clamps
// its content: each keystroke's label refresh (validation, the visible
// part's offset, the caret) against setting the label's text directly and
// laying it out, in the same run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/Font.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"

namespace {

// A dynamic font "plain" made from the system's DejaVu Sans.
std::shared_ptr<engine::AssetBundle> PlainFontBundle() {
    static const std::vector<std::uint8_t> ttf = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }();
    engine::BundleContents c;
    c.name = "plain";
    engine::Font font("plain", ttf, 16);
    c.entries.push_back({"plain", engine::AssetType::Font, engine::EncodeFont(font)});
    std::vector<std::uint8_t> bytes;
    std::string error;
    engine::WriteBundle(c, bytes, error);
    return engine::AssetBundle::LoadFromMemory(bytes, "plain");
}

struct Field200 {
    engine::TestClock clock;
    engine::FrameLoop loop;
    wc::UILabel* label = nullptr;
    wc::UIInput* field = nullptr;
    std::u16string text;

    Field200() {
        engine::Scene::DestroyAll();
        wc::UICamera::ResetStatics();
        wc::UIInput::ResetStatics();
        engine::Time::SetClock(&clock);
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        wc::UIPanel::selfLateUpdate = true;
        wc::UILabel::ResetStatics();
        wc::BrimText::ResetSettings();
        wc::UILabel::loadBuiltin = [](const std::string&, engine::AssetType) { return std::shared_ptr<engine::Object>(); };
        // A fresh bundle per request: the label unloads what it was given.
        wc::ResCommon::instance().getbundleInStreamingAsset = [](const std::string&) { return PlainFontBundle(); };
        auto* panel = engine::GameObject::Create("Panel")->AddComponent<wc::UIPanel>();
        label = wc::UILabel::Create(panel->gameObject(), u"Name", 20, "plain");
        label->set_overflowMethod(wc::UILabel::Overflow::ClampContent);
        label->set_maxLineCount(1);
        label->set_width(300);
        label->set_height(30);
        auto* go = engine::GameObject::Create("Field");
        go->transform()->SetParent(panel->transform(), false);
        field = go->AddComponent<wc::UIInput>();
        field->set_label(label);
        for (int i = 0; i < 200; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
        Frame();
        field->set_value(text);
        field->OnSelect(true);
        Frame();
        Frame();
    }
    ~Field200() {
        wc::UIInput::ResetStatics();
        wc::UICamera::ResetStatics();
        engine::Scene::DestroyAll();
        wc::UILabel::loadBuiltin = nullptr;
        wc::UILabel::ResetStatics();
        engine::Time::SetClock(nullptr);
    }
    void Frame() {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
};

void BM_TypeIntoClampedField200(benchmark::State& state) {
    Field200 f;
    state.counters["shown"] = static_cast<double>(f.label->text().size());
    state.counters["printed"] = f.label->printedSizeVector().x;
    state.counters["font"] = f.label->trueTypeFont() ? 1 : 0;
    bool add = true;
    for (auto _ : state) {
        // One keystroke at the end, then one backspace: the length stays 200.
        if (add) f.field->Insert(u"q");
        else f.field->Insert(u"");
        if (!add) f.field->mSelectionStart = f.field->mSelectionEnd = 199;
        add = !add;
        benchmark::DoNotOptimize(f.label->processedText().size());
    }
}
BENCHMARK(BM_TypeIntoClampedField200);

// Baseline: the label's text set directly to the same kind of text.
void BM_SetLabelText200(benchmark::State& state) {
    Field200 f;
    f.field->RemoveFocus();
    std::u16string a = f.text, b = f.text;
    b.back() = u'q';
    bool flip = false;
    for (auto _ : state) {
        f.label->set_text(flip ? a : b);
        flip = !flip;
        benchmark::DoNotOptimize(f.label->processedText().size());
    }
}
BENCHMARK(BM_SetLabelText200);

}  // namespace
