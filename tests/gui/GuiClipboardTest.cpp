// The desktop's clipboard as the host fills it: another program pastes what was copied.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/AppContext.h"
#include "platform/gui/GuiHost.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

// Asks for the clipboard as another X client would, in the given target, while the host runs
// its frames; the text, or nothing when the owner refused.
std::optional<std::string> Paste(vq::GuiHost& host, const char* targetName) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom target = XInternAtom(display, targetName, False);
    const Atom property = XInternAtom(display, "VARNQUIL_PASTE", False);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XFlush(display);
    std::optional<std::string> text;
    bool answered = false;
    vqtest::RunUntil(host, [&] {
        XEvent event;
        while (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
            answered = true;
            if (event.xselection.property == None) continue;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType,
                                   &type, &format, &count, &after, &value) == Success &&
                value) {
                text = std::string(reinterpret_cast<const char*>(value), count);
                XFree(value);
            }
        }
        return answered;
    });
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}

TEST(GuiClipboard, AnotherProgramPastesTheCopiedText) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    vq::GuiHost host(context, {"clipboard", 320, 200});
    const std::string text = "ワーク [7] ( 12.3333 15.6667 5.0000 ) : ピッチ 1.0000";
    host.CopyToClipboard(text);
    EXPECT_EQ(host.ClipboardText(), text);
    EXPECT_EQ(Paste(host, "UTF8_STRING"), text);
    EXPECT_EQ(Paste(host, "STRING"), text) << "the same bytes for an older client";
    EXPECT_EQ(Paste(host, "image/png"), std::nullopt) << "nothing else is offered";

    host.CopyToClipboard("F1200");
    EXPECT_EQ(Paste(host, "UTF8_STRING"), std::string("F1200"));
}

}  // namespace
