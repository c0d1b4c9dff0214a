// The main program's window as it starts, seen in the picture its snapshot hook writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/KvRegistry.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(VarnquilWindow, StartsWithItsMenuBarAndStatusBar) {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry("VARNQUIL_REGISTRY_DIR", folder.File("registry"));
    {
        // Accepted before, so no agreement question covers the window.
        KvRegistry store;
        ASSERT_EQ(store.Open(false), 1);
        store.WriteInt("Confirm", 1300);
    }
    const std::string program = folder.File("Varnquil");
    std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program);
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("Varnquil.ini"),
                                        "#\r\n# Parameter File\r\n#\r\nWINDOW-WIDTH = 0\r\n"));
    // A file on the command line: no start picture over the window.
    const std::string nc = folder.File("part.nc");
    ASSERT_TRUE(vq::WriteFileAtomically(nc, "G00X0Y0Z10\r\nG01Z-1F100\r\nG01X10\r\nM30\r\n"));
    const std::string png = folder.File("window.png");
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "8:" + png);
    EXPECT_EQ(vq::RunProgram({program, nc}, 60000), 0);

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    // A width of 0 in the settings is widened to the usable minimum.
    EXPECT_GE(picture.Width(), 640);
    EXPECT_GE(picture.Height(), 480);
    EXPECT_GT(picture.DarkPixels({0, 0, 200, 20}, 120), 20) << "the menu bar's heading";
    // The three panes of the status bar along the bottom edge, framed in grey.
    const int bottom = picture.Height() - 20;
    EXPECT_GT(picture.DarkPixels({0, bottom, picture.Width(), 20}, 200), picture.Width())
        << "the status bar's pane frames";
}

}  // namespace
