/*
 * Keeps one lazily created wrapper and one platform keyboard, both static, and works out the
 * covered area from the window frame.
 */
#include "core/helpers/ZAndroidKeyboard.h"

namespace wc {

namespace {
std::unique_ptr<ZAndroidKeyboard>& Instance() {
    static std::unique_ptr<ZAndroidKeyboard> inst;
    return inst;
}
}  // namespace

ZAndroidKeyboard* ZAndroidKeyboard::instance() {
    if (!Instance()) Instance() = std::make_unique<ZAndroidKeyboard>();
    return Instance().get();
}

ZAndroidKeyboard* ZAndroidKeyboard::Open(const std::string& initialText, int, bool, bool, bool secure, bool,
                                         const std::string&, int) {
    ZAndroidKeyboard* k = instance();
    // Replaces the keyboard held before; without an opener it becomes null.
    mKeyboard = opener ? opener(initialText, secure) : nullptr;
    return k;
}

ZAndroidKeyboard::Rect ZAndroidKeyboard::GetKeyboardRect() {
    Rect r;
    if (!mKeyboard || !mKeyboard->visible() || !windowFrame) return r;
    WindowFrame f;
    if (!windowFrame(f)) return r;
    ScreenHeight = f.height;
    // With height 2000, visible bottom 1400 and visible top 50, d is 600, y 1400 and the height
    // 650, so akeyboardheight gives 830. If nothing is covered, the rectangle stays zero.
    const int d = f.height - f.visibleBottom;
    r.y = d > 0 ? f.visibleBottom : 0;
    r.height = r.y > 0 ? d + f.visibleTop : 0;
    r.width = r.y > 0 ? f.width : 0;
    return r;
}

int ZAndroidKeyboard::akeyboardheight() {
    const int h = GetKeyboardRect().height;
    return h > 0 ? h + 180 : 0;
}

void ZAndroidKeyboard::Reset() {
    mKeyboard.reset();
    Instance().reset();
    hideInput = false;
}

}  // namespace wc
