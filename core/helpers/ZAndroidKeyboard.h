#pragma once
// The wrapper of the platform's touch-screen keyboard. One platform
// keyboard is open at a time (kept in a static); the wrapper reads and
// writes its text and state and measures how much of the window it
// covers. The platform provides the keyboard through `opener` and the
// window's frame through `windowFrame`; a desktop build sets neither, so
// no keyboard ever opens there (the input field then takes typed text
// directly). Tests install a scripted keyboard.
#include <functional>
#include <memory>
#include <string>

namespace wc {

// One open platform keyboard.
class TouchScreenKeyboard {
public:
    virtual ~TouchScreenKeyboard() = default;
    virtual bool active() const = 0;
    virtual void set_active(bool on) = 0;
    virtual std::string text() const = 0;
    virtual void set_text(const std::string& text) = 0;
    virtual bool done() const = 0;
    virtual bool wasCanceled() const = 0;
    // Whether the platform shows the keyboard now.
    virtual bool visible() const { return active(); }
};

class ZAndroidKeyboard {
public:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The window as the platform reports it: the decor view's height and
    // width and the visible display frame's bottom and top.
    struct WindowFrame {
        int height = 0, width = 0, visibleBottom = 0, visibleTop = 0;
    };

    // Opens a platform keyboard (text, secure) for the text.
    using Opener = std::function<std::shared_ptr<TouchScreenKeyboard>(const std::string& text, bool secure)>;
    static inline Opener opener;
    static inline std::function<bool(WindowFrame&)> windowFrame;
    // Whether this build can open a touch-screen keyboard at all.
    static bool supported() { return static_cast<bool>(opener); }
    // Whether the platform's keyboard asks for its own text line to be
    // hidden (set by the input field before it opens one).
    static inline bool hideInput = false;

    static inline std::shared_ptr<TouchScreenKeyboard> mKeyboard;

    // Creates the wrapper on first use and opens the platform keyboard
    // with the text and the secure flag (default layout, no
    // autocorrection, one line, no alert, no placeholder: the other
    // arguments are not used).
    static ZAndroidKeyboard* Open(const std::string& initialText, int type, bool correction, bool multiline, bool secure,
                                  bool alert, const std::string& placeholder, int keyboardtype);
    static ZAndroidKeyboard* instance();

    bool active() const { return mKeyboard && mKeyboard->active(); }
    void set_active(bool on) {
        if (!on && mKeyboard) mKeyboard->set_active(false);
    }
    std::string text() const { return mKeyboard ? mKeyboard->text() : std::string(); }
    void set_text(const std::string& t) {
        if (mKeyboard) mKeyboard->set_text(t);
    }
    bool done() const { return mKeyboard && mKeyboard->done(); }
    bool wasCanceled() const { return mKeyboard && mKeyboard->wasCanceled(); }
    Rect GetKeyboardRect();
    // The covered height plus 180 while a keyboard covers the window, else 0.
    int akeyboardheight();
    void SetPosition(int, int) {}

    int ScreenHeight = 0;

    // Drops the wrapper and the keyboard (tests).
    static void Reset();
};

}  // namespace wc
