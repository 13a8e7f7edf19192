// wc_test_xwindow MODE TITLE: waits for the X window titled TITLE on
// $DISPLAY and does to it what another program would: "close" asks it to
// close as a window manager does (WM_DELETE_WINDOW), "destroy" destroys it.
// Exit 0 done, 2 no display or bad arguments, 3 no such window within 20 s.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

Window Find(Display* d, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return w;
    }
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = Find(d, kids[i], title);
    if (kids) XFree(kids);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    if (mode != "close" && mode != "destroy") return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    Window w = 0;
    for (int i = 0; i < 400 && !w; ++i) {
        w = Find(d, DefaultRootWindow(d), argv[2]);
        if (!w) usleep(50000);
    }
    if (!w) {
        std::fprintf(stderr, "wc_test_xwindow: no window \"%s\"\n", argv[2]);
        return 3;
    }
    // Let the client draw a few frames into it first.
    usleep(500000);
    if (mode == "destroy") {
        XDestroyWindow(d, w);
    } else {
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
