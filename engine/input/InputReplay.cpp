/*
 * Reads a script of timed input lines and posts each event when its time comes. Load reads the
 * file and passes it to Parse, which checks every line and yields either the complete list or an
 * error with no lines. Start then sets the zero point, and Pump walks through the list with next_.
 * Pump relies on the ascending times that Parse enforces, since it stops at the first line that is
 * not yet due.
 */
#include "engine/input/InputReplay.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// Reads one line word by word. It only views the text, which must outlive it and the words it
// returns.
struct Cursor {
    std::string_view s;
    std::size_t p = 0;
    void Space() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    }
    // Skips blanks first, so afterwards p is at the next word; Parse uses that to look for a
    // comment sign.
    bool End() {
        Space();
        return p >= s.size();
    }
    // Returns an empty word at the end of the line, which Number and Int reject, so missing fields
    // need no check of their own.
    std::string_view Word() {
        Space();
        std::size_t b = p;
        while (p < s.size() && s[p] != ' ' && s[p] != '\t') ++p;
        return s.substr(b, p - b);
    }
};

// The whole word must be a number: "1.5x" fails, and so does "+1", as from_chars takes no plus
// sign. It does read "inf" and "nan", hence the isfinite test. out may have been written even when
// this returns false.
bool Number(std::string_view w, double& out) {
    if (w.empty()) return false;
    auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && ptr == w.data() + w.size() && std::isfinite(out);
}

// Both bounds are inclusive. "3.0" fails because parsing stops at the point.
bool Int(std::string_view w, int& out, int lo, int hi) {
    if (w.empty()) return false;
    auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && ptr == w.data() + w.size() && out >= lo && out <= hi;
}

// Whether text is well-formed UTF-8: no stray or missing continuation byte,
// no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The length follows from the lead byte. C0 and C1 could only start overlong forms and F5
        // upwards would pass U+10FFFF, so they get 0, as do stray continuation bytes.
        const std::size_t len = c < 0x80                 ? 1
                                : c >= 0xC2 && c <= 0xDF ? 2
                                : c >= 0xE0 && c <= 0xEF ? 3
                                : c >= 0xF0 && c <= 0xF4 ? 4
                                                         : 0;
        if (len == 0 || i + len > text.size()) return false;
        // The mask strips the length bits from the lead byte. For E2 82 AC it leaves 2, and the
        // two continuation bytes turn that into 0x82 and then 0x20AC.
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Two-byte overlongs are already excluded by the lead byte. Here E0 80 80 fails as
        // overlong and ED A0 80 as the surrogate 0xD800.
        const bool overlongOrSurrogate = len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF));
        if (overlongOrSurrogate || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        i += len;
    }
    return true;
}

// A quoted text with \" and \\ escapes; the rest of the line must be empty.
bool Quoted(Cursor& c, std::string& out, std::string& why) {
    c.Space();
    // The comma expression stores the reason and returns false.
    if (c.p >= c.s.size() || c.s[c.p] != '"') return why = "text must be in double quotes", false;
    ++c.p;
    out.clear();
    while (c.p < c.s.size() && c.s[c.p] != '"') {
        char ch = c.s[c.p++];
        // An escape consumes both characters, so an escaped quote does not end the loop. Any other
        // escape, such as \n, is an error.
        if (ch == '\\') {
            if (c.p >= c.s.size() || (c.s[c.p] != '"' && c.s[c.p] != '\\'))
                return why = "only \\\" and \\\\ are escapes", false;
            ch = c.s[c.p++];
        }
        out.push_back(ch);
    }
    // The loop ended without meeting a quote. What follows a closing quote is checked by Parse.
    if (c.p >= c.s.size()) return why = "text has no closing quote", false;
    ++c.p;
    return true;
}

// Largest absolute X or Y, so negative positions are accepted too.
constexpr double kMaxCoordinate = 100000;

}  // namespace

int InputReplay::KeyByName(std::string_view n) {
    struct K {
        const char* name;
        int code;
    };
    static const K names[] = {{"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab},
                              {"return", KeyCode::Return},       {"escape", KeyCode::Escape},
                              {"space", KeyCode::Space},         {"delete", KeyCode::Delete},
                              {"up", KeyCode::UpArrow},          {"down", KeyCode::DownArrow},
                              {"right", KeyCode::RightArrow},    {"left", KeyCode::LeftArrow},
                              {"home", KeyCode::Home},           {"end", KeyCode::End},
                              {"pageup", KeyCode::PageUp},       {"pagedown", KeyCode::PageDown},
                              {"leftshift", KeyCode::LeftShift}, {"rightshift", KeyCode::RightShift},
                              {"leftctrl", KeyCode::LeftControl}, {"rightctrl", KeyCode::RightControl},
                              {"leftalt", KeyCode::LeftAlt},     {"rightalt", KeyCode::RightAlt}};
    for (const K& k : names)
        if (n == k.name) return k.code;
    // Covers f1 to f9 by offset: "f3" gives F1 + 2, which is 284.
    if (n.size() == 2 && (n[0] == 'f' || n[0] == 'F') && n[1] >= '1' && n[1] <= '9') return KeyCode::F1 + (n[1] - '1');
    // Single visible ASCII characters only; space has a name instead. Capitals become lower case
    // because key codes are, so "A" gives 97.
    if (n.size() == 1 && n[0] > 32 && n[0] < 127) {
        char c = n[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return c;
    }
    return -1;
}

bool InputReplay::Parse(std::string_view text, const std::string& name, std::vector<ReplayLine>& out,
                        std::string& error) {
    out.clear();
    int lineNo = 0;
    double lastTime = 0;
    std::size_t pos = 0;
    // A last line without a newline sets pos past the size and ends the loop. Text ending in a
    // newline yields one more, empty line, which is skipped.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string why;
        // Clears out as well, so a caller never gets the lines before the error.
        auto fail = [&](const std::string& reason) {
            error = "input replay: " + name + ":" + std::to_string(lineNo) + ": " + reason;
            out.clear();
            return false;
        };
        if (line.find('\0') != std::string_view::npos) return fail("a zero byte");
        Cursor c{line};
        if (c.End() || line[c.p] == '#') continue;
        ReplayLine r;
        std::string_view tw = c.Word();
        if (!Number(tw, r.time) || r.time < 0 || r.time > 86400) return fail("time must be seconds from 0 to 86400");
        // Equal times are allowed, and such events keep their file order.
        if (r.time < lastTime) return fail("time goes back");
        lastTime = r.time;
        const std::string_view kind = c.Word();
        auto coords = [&](Vector2& p) {
            double x = 0, y = 0;
            if (!Number(c.Word(), x) || !Number(c.Word(), y) || std::fabs(x) > kMaxCoordinate ||
                std::fabs(y) > kMaxCoordinate)
                return false;
            p = {static_cast<float>(x), static_cast<float>(y)};
            return true;
        };
        InputEvent& e = r.event;
        if (kind == "touch") {
            if (!Int(c.Word(), e.id, 0, 63)) return fail("finger must be 0 to 63");
            const std::string_view phase = c.Word();
            if (phase == "began") e.kind = InputEventKind::TouchDown;
            else if (phase == "moved") e.kind = InputEventKind::TouchMove;
            else if (phase == "ended") e.kind = InputEventKind::TouchUp;
            else if (phase == "canceled") e.kind = InputEventKind::TouchCancel;
            else return fail("touch phase must be began, moved, ended or canceled");
            if (!coords(e.position)) return fail("touch needs X and Y in pixels");
            // Without a tap count taps stays 0, and Input counts the taps itself.
            if (!c.End()) {
                int taps = 0;
                if (!Int(c.Word(), taps, 1, 100)) return fail("tap count must be 1 to 100");
                e.taps = taps;
            }
        } else if (kind == "mouse") {
            if (!Int(c.Word(), e.id, 0, 2)) return fail("mouse button must be 0, 1 or 2");
            const std::string_view st = c.Word();
            if (st == "down") e.kind = InputEventKind::MouseDown;
            else if (st == "up") e.kind = InputEventKind::MouseUp;
            else return fail("mouse button state must be down or up");
            if (!coords(e.position)) return fail("mouse needs X and Y in pixels");
        } else if (kind == "move") {
            e.kind = InputEventKind::MouseMove;
            if (!coords(e.position)) return fail("move needs X and Y in pixels");
        } else if (kind == "wheel") {
            double d = 0;
            if (!Number(c.Word(), d) || std::fabs(d) > 1000) return fail("wheel needs a delta from -1000 to 1000");
            e.kind = InputEventKind::MouseWheel;
            // The file scrolls vertically only.
            e.delta = {0, static_cast<float>(d)};
        } else if (kind == "key") {
            const std::string_view kn = c.Word();
            e.id = KeyByName(kn);
            if (e.id < 0) return fail("unknown key '" + std::string(kn) + "'");
            const std::string_view st = c.Word();
            if (st == "down") e.kind = InputEventKind::KeyDown;
            else if (st == "up") e.kind = InputEventKind::KeyUp;
            else return fail("key state must be down or up");
        } else if (kind == "text" || kind == "compose") {
            e.kind = kind == "text" ? InputEventKind::Text : InputEventKind::Composition;
            if (!Quoted(c, e.text, why)) return fail(why);
            // Text goes to fields and labels as UTF-8; broken bytes would
            // reach them as they stand.
            if (!IsUtf8(e.text)) return fail("text is not valid UTF-8");
        } else if (kind.empty()) {
            return fail("an event must follow the time");
        } else {
            return fail("unknown event '" + std::string(kind) + "'");
        }
        // Checked once for every kind of event, including anything behind a closing quote.
        if (!c.End()) return fail("unexpected text after the event");
        out.push_back(std::move(r));
    }
    return true;
}

bool InputReplay::Load(const std::string& path, std::string& error) {
    // Binary mode, so the bytes reach the checks of Parse unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "input replay: " + path + ":0: cannot be read";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    if (text.size() > (16u << 20)) {
        error = "input replay: " + path + ":0: larger than 16 MiB";
        return false;
    }
    // A newly loaded replay begins at its first line and needs its own Start. If Parse fails,
    // lines_ ends up empty.
    next_ = 0;
    started_ = false;
    return Parse(text, path, lines_, error);
}

// now must come from the same clock as the values later given to Pump.
void InputReplay::Start(double now) {
    start_ = now;
    started_ = true;
}

bool InputReplay::Pump(double now) {
    // Before Start nothing is posted, but true still tells the caller that lines are waiting.
    if (!started_) return next_ < lines_.size();
    while (next_ < lines_.size() && lines_[next_].time <= now - start_) Input::Post(lines_[next_++].event);
    return next_ < lines_.size();
}

}  // namespace engine
