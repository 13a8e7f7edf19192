/*
 * Plays a byte script against a single text input field and checks the field after each step. The
 * first three bytes choose whether an on-screen keyboard exists, the validation mode and the
 * character limit; the rest drive up to 64 steps. A step posts an input event, calls the field
 * directly or alters the scripted keyboard, then one frame runs and Check tests the field's value
 * and selection. The engine and toolkit keep static state, so it is reset before each input, and
 * the keyboard opener is removed again at the end.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/helpers/ZAndroidKeyboard.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/time/Time.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UILoader.h"

namespace {

// A keyboard with no device behind it: its state is plain public members, which the fuzz loop
// overwrites between frames and the overrides report back.
class ScriptedKeyboard : public wc::TouchScreenKeyboard {
public:
    bool on = true, fin = false, cancel = false;
    std::string txt;
    bool active() const override { return on; }
    void set_active(bool v) override { on = v; }
    std::string text() const override { return txt; }
    void set_text(const std::string& t) override { txt = t; }
    bool done() const override { return fin; }
    bool wasCanceled() const override { return cancel; }
};

// Hands out the input from front to back, with n always the count of bytes left at p. Byte gives 0
// once the input has run out, so a step cut short still completes with zero arguments.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    // Takes a length byte modulo 24 and cuts it to what is left: a length byte of 30 asks for 6
    // bytes, and gets 4 if only 4 remain.
    std::string Bytes() {
        std::size_t len = Byte() % 24;
        if (len > n) len = n;
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Holds the rules that must be true after any step: the value respects the limit, surrogates come
// in pairs, validating it again changes nothing, and the selection lies inside the text.
void Check(wc::UIInput* f) {
    const std::u16string v = f->value();
    // The limit counts UTF-16 units, so a character outside the basic plane uses two. A limit of 0
    // turns this test off.
    if (f->characterLimit > 0 && static_cast<int>(v.size()) > f->characterLimit) std::abort();
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (IsHigh(v[i]) && !(i + 1 < v.size() && IsLow(v[i + 1]))) std::abort();
        if (IsLow(v[i]) && !(i > 0 && IsHigh(v[i - 1]))) std::abort();
    }
    if (f->Validate(v) != v) std::abort();
    // While a composition is under way the caret may sit inside it, past
    // the committed value.
    const int n = static_cast<int>(v.size() + wc::UIInput::mLastIME.size());
    // Prints the numbers first because abort itself reports none of them.
    if (f->mSelectionStart < 0 || f->mSelectionStart > n || f->mSelectionEnd < 0 || f->mSelectionEnd > n)
        std::fprintf(stderr, "selection %d..%d of %d\n", f->mSelectionStart, f->mSelectionEnd, n);
    if (f->mSelectionStart < 0 || f->mSelectionStart > n || f->mSelectionEnd < 0 || f->mSelectionEnd > n) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Time keeps the address of this clock, so it must outlive the single call.
    static engine::TestClock clock;
    static engine::FrameLoop loop;
    static bool once = [] {
        engine::Time::SetClock(&clock);
        wc::RegisterWidgetToolkit();
        loop.SetInputStep([] { engine::Input::BeginFrame(); });
        return true;
    }();
    (void)once;
    engine::Scene::DestroyAll();
    engine::Input::Reset();
    wc::UICamera::ResetStatics();
    wc::UIInput::ResetStatics();
    wc::ZAndroidKeyboard::Reset();
    std::shared_ptr<ScriptedKeyboard> kb;
    const bool phone = size > 0 && (data[0] & 1);
    // The opener captures kb by reference, so kb follows the keyboard opened last and stays null
    // until one is opened.
    wc::ZAndroidKeyboard::opener = phone ? wc::ZAndroidKeyboard::Opener([&kb](const std::string& t, bool) {
        kb = std::make_shared<ScriptedKeyboard>();
        kb->txt = t;
        return kb;
    })
                                         : wc::ZAndroidKeyboard::Opener();
    Reader r{data, size};
    // Skips the byte already read above as the keyboard flag.
    r.Byte();
    auto* go = engine::GameObject::Create("Field");
    auto* f = go->AddComponent<wc::UIInput>();
    f->validation = static_cast<wc::UIInput::Validation>(r.Byte() % 7);
    f->characterLimit = r.Byte() % 12;
    auto frame = [&] {
        clock.Advance(1.0 / 30);
        loop.RunFrame();
    };
    frame();
    f->set_isSelected(true);
    f->OnSelect(true);
    // Each step uses at least one byte, and the cap of 64 bounds the frames run for a long input.
    for (int steps = 0; r.n && steps < 64; ++steps) {
        engine::InputEvent e;
        switch (r.Byte() % 10) {
            case 0:
                e.kind = engine::InputEventKind::Text;
                e.text = r.Bytes();
                engine::Input::Post(e);
                break;
            case 1:
                e.kind = engine::InputEventKind::Composition;
                e.text = r.Bytes();
                engine::Input::Post(e);
                break;
            case 2:
            case 3: {
                static const int keys[] = {8, 13, 9, 27, 306, 271, 330, 331};
                e.kind = r.Byte() & 1 ? engine::InputEventKind::KeyUp : engine::InputEventKind::KeyDown;
                e.id = keys[r.Byte() % 8];
                engine::Input::Post(e);
                break;
            }
            // Builds UTF-16 units directly, so lone surrogates can be inserted: bytes 3D D8 00 DE
            // form a pair, while 3D D8 alone is half of one. The casts to uint8_t stop a signed
            // char from filling the upper bits.
            case 4: {
                const std::string raw = r.Bytes();
                std::u16string units;
                for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
                    units.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                          (static_cast<std::uint8_t>(raw[i + 1]) << 8)));
                f->Insert(units);
                break;
            }
            case 5: f->set_valueUtf8(r.Bytes()); break;
            case 6:
                // Subtracting 8 gives -8 to 247, which reaches positions before the start and far
                // past the end.
                f->set_cursorPosition(static_cast<int>(r.Byte()) - 8);
                f->set_selectionStart(static_cast<int>(r.Byte()) - 8);
                break;
            case 7:
                if (f->isSelected()) f->RemoveFocus();
                else f->set_isSelected(true), f->OnSelect(true);
                break;
            case 8:
                // Without an open keyboard no argument bytes are read, so the next byte becomes
                // the next step's choice.
                if (kb) {
                    const std::uint8_t b = r.Byte();
                    kb->txt = r.Bytes();
                    kb->on = b & 1;
                    kb->fin = b & 2;
                    kb->cancel = b & 4;
                }
                break;
            default: f->mSelectionStart = f->mSelectionEnd = static_cast<int>(f->value().size()); break;
        }
        frame();
        Check(f);
    }
    engine::Scene::DestroyAll();
    // The stored opener refers to the local kb, so it must be dropped before this function
    // returns.
    wc::ZAndroidKeyboard::opener = nullptr;
    wc::ZAndroidKeyboard::Reset();
    return 0;
}
