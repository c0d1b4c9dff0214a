// The desktop's clipboard as the host fills it: another program pastes what was copied.

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <optional>
#include <string>

#include "platform/AppContext.h"
#include "platform/gui/GuiHost.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

// Who reads the owner's connection first once the request is on it: the host's own frames, or
// GLUT's event pass (which the host also runs, and which drops events it has no use for).
enum class FirstReader { kHost, kGlut };

// Asks for the clipboard as another X client would, in the given target, while the host runs
// its frames; the text, or nothing when the owner refused.
std::optional<std::string> Paste(vq::GuiHost& host, const char* targetName,
                                 FirstReader first = FirstReader::kHost) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom target = XInternAtom(display, targetName, False);
    const Atom property = XInternAtom(display, "VARNQUIL_PASTE", False);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XFlush(display);
    if (first == FirstReader::kGlut) {
        // Once the server has answered this client it has also sent the owner its request.
        XSync(display, False);
        pollfd own{ConnectionNumber(glXGetCurrentDisplay()), POLLIN, 0};
        poll(&own, 1, 10'000);
        glutMainLoopEvent();
    }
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

// GLUT reads the same connection as the host and throws away what it has no use for; a paste
// whose request GLUT's event pass reads first is answered all the same.
TEST(GuiClipboard, APasteThatGlutReadsFirstIsAnswered) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    vq::GuiHost host(context, {"clipboard", 320, 200});
    host.CopyToClipboard("S12000 M03");
    for (const char* target : {"UTF8_STRING", "STRING"}) {
        EXPECT_EQ(Paste(host, target, FirstReader::kGlut), std::string("S12000 M03")) << target;
    }
}

}  // namespace
