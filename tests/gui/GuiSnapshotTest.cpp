#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/AppContext.h"
#include "platform/Process.h"
#include "platform/gui/GuiHost.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/sample/SampleShell.h"
#include "tests/support/TempFolder.h"

namespace {

using vqsample::SamplePanel;

TEST(GuiSnapshot, SamplePanelLiesOverTheViewInItsColours) {
    vqtest::TempFolder folder;
    const std::string png = folder.File("sample.png");
    vq::AppContext context;
    vq::ScopedContext scope(context);
    vq::GuiHost host(context, {"snapshot", 1024, 720});
    vqsample::SampleShell shell(host);
    host.RequestSnapshot(6, png);
    ASSERT_EQ(host.Run(), 0);

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    ASSERT_EQ(picture.Width(), 1024);
    ASSERT_EQ(picture.Height(), 720);
    const vq::Rect view = host.ViewArea();
    EXPECT_EQ(picture.At(view.x + 10, view.y + 10), vqtest::RgbOf(vqsample::kViewColor));
    EXPECT_EQ(picture.At(view.Right() - 10, view.Bottom() - 10),
              vqtest::RgbOf(vqsample::kViewColor));

    // The colour button's face, left of its centred label, inside its raised edge.
    const vq::Rect button = shell.panel.ItemScreenRect(SamplePanel::kReport);
    EXPECT_EQ(picture.At(button.x + 5, button.y + button.height / 2),
              vqtest::RgbOf(vqsample::kReportFace));
    EXPECT_GT(picture.DarkPixels(button.Deflated(4)), 20) << "the label is drawn";
    // A Japanese label is drawn as strokes, not left blank.
    EXPECT_GT(picture.DarkPixels(shell.panel.ItemScreenRect(SamplePanel::kCheck)), 20);
}

int xErrors = 0;

int CountXError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

// Windows of one process one after another, as a test program makes them: each is drawn whole,
// and the server refuses none of their requests.
TEST(GuiSnapshot, LaterWindowsOfTheProcessAreDrawnWithoutXErrors) {
    vqtest::TempFolder folder;
    xErrors = 0;
    XErrorHandler before = nullptr;
    for (int i = 0; i < 4; ++i) {
        const std::string png = folder.File("window-" + std::to_string(i) + ".png");
        vq::AppContext context;
        vq::ScopedContext scope(context);
        vq::GuiHost host(context, {"snapshot", 640, 480});
        // The window's own handler, which only notes an error, comes back afterwards.
        const XErrorHandler previous = XSetErrorHandler(CountXError);
        if (i == 0) before = previous;
        vqsample::SampleShell shell(host);
        host.RequestSnapshot(4, png);
        ASSERT_EQ(host.Run(), 0);
        const vqtest::Picture picture(png);
        ASSERT_TRUE(picture.Loaded()) << i;
        const vq::Rect view = host.ViewArea();
        EXPECT_EQ(picture.At(view.x + 10, view.y + 10), vqtest::RgbOf(vqsample::kViewColor)) << i;
    }
    XSetErrorHandler(before);
    EXPECT_EQ(xErrors, 0);
}

TEST(GuiSnapshot, TheHookOfTheEnvironmentDrawsFramesWritesThePictureAndEnds) {
    vqtest::TempFolder folder;
    const std::string png = folder.File("hook.png");
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "4:" + png);
    EXPECT_EQ(vq::RunProgram({std::string(VARNQUIL_TEST_HELPER_DIR) + "/GuiSample"}, 60000), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    EXPECT_EQ(picture.Width(), 1024);
    EXPECT_EQ(picture.Height(), 720);
    // Left of the panels, below the menu bar: the 3-D area.
    EXPECT_EQ(picture.At(40, 300), vqtest::RgbOf(vqsample::kViewColor));
}

TEST(GuiSnapshot, AMalformedHookIsRefusedWithItsReason) {
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "many:/tmp/x.png");
    vq::AppContext context;
    try {
        vq::GuiHost host(context, {"bad hook", 320, 200});
        FAIL() << "the host started";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("frames:path"), std::string::npos) << e.what();
    }
}

TEST(GuiSnapshot, TextsBringTheGlyphsTheyNeedIntoTheFont) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    vq::GuiHost host(context, {"glyphs", 320, 200});
    // Symbols of Japanese texts outside the baked Japanese ranges: circled numbers, arrows, the
    // reference mark, and a kanji of the vendor extension.
    const char32_t rare[] = {U'①', U'→', U'※', U'﨑'};
    for (char32_t c : rare) EXPECT_FALSE(host.HasGlyph(c));
    EXPECT_TRUE(host.HasGlyph(U'工'));
    host.AddGlyphs("①→※ 﨑");
    int frames = 0;
    host.RunUntil([&] { return ++frames > 2; });
    for (char32_t c : rare) EXPECT_TRUE(host.HasGlyph(c));
}

}  // namespace
