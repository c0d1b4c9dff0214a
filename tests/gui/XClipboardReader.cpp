// Kept apart from the tests: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>

#include "tests/gui/GuiTestSupport.h"

namespace vqtest {

// Another X client pastes: it asks the CLIPBOARD owner for the text as UTF-8 and waits for the
// answer while the host runs frames (the owner answers from its loop).
std::optional<std::string> ReadClipboard(vq::GuiHost& host, const std::string& target) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom type = XInternAtom(display, target.c_str(), False);
    const Atom property = XInternAtom(display, "VARNQUIL_PASTE", False);
    XConvertSelection(display, clipboard, type, property, window, CurrentTime);
    XFlush(display);
    std::optional<std::string> text;
    bool answered = false;
    RunUntil(host, [&] {
        XEvent event;
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type != SelectionNotify) continue;
            answered = true;
            if (event.xselection.property == None) continue;
            Atom actual = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType,
                                   &actual, &format, &count, &after, &data) == Success &&
                data && actual == type && format == 8) {
                text = std::string(reinterpret_cast<char*>(data), count);
            }
            if (data) XFree(data);
        }
        return answered;
    });
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}

}  // namespace vqtest
