// The main program's window as it starts, seen in the picture its snapshot hook writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvRegistry.h"
#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/BitmapFiles.h"
#include "tests/support/RuzGrid.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// A copy of the main program in the folder, with the usage agreement accepted before and the
// machine file in its tool folder, so that no question or message covers the window.
std::string PrepareProgram(vqtest::TempFolder& folder) {
    KvRegistry store;
    EXPECT_EQ(store.Open(false), 1);
    store.WriteInt("Confirm", 1300);
    KvMachineSettings machine;
    EXPECT_EQ(machine.SaveFile(folder.File("default.mcn")), 1);
    const std::string program = folder.File("Varnquil");
    std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program);
    return program;
}

// An 800 x 600 window with a dark blue-grey background: red 0x20, green 0x30, blue 0x40.
bool WriteViewSettings(vqtest::TempFolder& folder) {
    return vq::WriteFileAtomically(
        folder.File("Varnquil.ini"),
        "#\r\n# Parameter File\r\n#\r\nWINDOW-WIDTH = 800\r\nWINDOW-HEIGHT = 600\r\n"
        "BG-COLOR = 4206624\r\nTOOL-FOLDER = " +
            folder.Path() + "\r\n");
}

TEST(VarnquilWindow, StartsWithItsMenuBarAndStatusBar) {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry("VARNQUIL_REGISTRY_DIR", folder.File("registry"));
    const std::string program = PrepareProgram(folder);
    ASSERT_TRUE(vq::WriteFileAtomically(
        folder.File("Varnquil.ini"),
        "#\r\n# Parameter File\r\n#\r\nWINDOW-WIDTH = 0\r\nTOOL-FOLDER = " + folder.Path() +
            "\r\n"));
    // A file on the command line: no start picture over the window.
    const std::string nc = folder.File("part.nc");
    ASSERT_TRUE(vq::WriteFileAtomically(nc, "G00X0.Y0.Z10.\r\nG01Z-1.F100\r\nG01X10.\r\nM30\r\n"));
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

// The 3-D area after a program was opened: the background colour of the settings and the three
// axis arrows in their colours over it.
TEST(VarnquilWindow, DrawsTheViewWithItsAxes) {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry("VARNQUIL_REGISTRY_DIR", folder.File("registry"));
    const std::string program = PrepareProgram(folder);
    ASSERT_TRUE(WriteViewSettings(folder));
    const std::string nc = folder.File("part.nc");
    ASSERT_TRUE(vq::WriteFileAtomically(
        nc, "G00X0.Y0.Z10.\r\nG01Z-1.F100\r\nG01X10.\r\nG01Y10.\r\nG01X0.\r\nG01Y0.\r\nM30\r\n"));
    const std::string png = folder.File("view.png");
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "8:" + png);
    EXPECT_EQ(vq::RunProgram({program, nc}, 60000), 0);

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    // Below the floating tool bar, which wraps into a column of rows at this width, and above
    // the status bar.
    const vqtest::Rgb corner = picture.At(10, picture.Height() - 60);
    EXPECT_EQ(corner.r, 0x20);
    EXPECT_EQ(corner.g, 0x30);
    EXPECT_EQ(corner.b, 0x40);
    int red = 0, green = 0, blue = 0;
    for (int y = 40; y < picture.Height() - 40; ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const vqtest::Rgb c = picture.At(x, y);
            red += c.r == 255 && c.g == 0 && c.b == 0;
            green += c.r == 0 && c.g == 255 && c.b == 0;
            blue += c.r == 0 && c.g == 0 && c.b == 255;
        }
    }
    EXPECT_GT(red, 20) << "the X axis";
    EXPECT_GT(green, 20) << "the Y axis";
    EXPECT_GT(blue, 20) << "the Z axis";
}

// A RUZ grid given on the command line with no project open: the program makes a new project in
// a folder of its own under the work folder and converts the grid into its work beside it.
TEST(VarnquilWindow, ARuzGridOnTheCommandLineBecomesTheWorkOfANewProject) {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry("VARNQUIL_REGISTRY_DIR", folder.File("registry"));
    const std::string program = PrepareProgram(folder);
    std::filesystem::create_directories(folder.File("work"));
    ASSERT_TRUE(
        vq::WriteFileAtomically(folder.File("Varnquil.ini"),
                                "#\r\n# Parameter File\r\n#\r\nTOOL-FOLDER = " + folder.Path() +
                                    "\r\nZMP-FOLDER = " + folder.File("work") + "\r\n"));
    const std::string grid = folder.File("stock.RUZ");
    ASSERT_TRUE(vq::WriteFileAtomically(grid, vqtest::RuzGrid()));
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "8:" + folder.File("ruz.png"));
    EXPECT_EQ(vq::RunProgram({program, grid}, 60000), 0);

    KvZmap2 work;
    ASSERT_EQ(work.Load(folder.File("work/NewProject/NewProject.zmp")), 1) << "the grid, converted";
    EXPECT_EQ(work.Header().nx, 4);
    EXPECT_EQ(work.Header().ny, 2);
    EXPECT_TRUE(vq::FileExists(folder.File("work/NewProject/NewProject.prj")));
}

// A model or a picture given on the command line with no project: shown as the work shape, fitted
// into the view. The STL box's faces are white, lit a grey of their own each; the picture's relief
// takes its pixels' colour. With VARNQUIL_KEEP_PICTURE=FILE the STL's picture is kept there.
TEST(VarnquilWindow, AnStlOrAPictureOnTheCommandLineIsShownAsTheWorkShape) {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry("VARNQUIL_REGISTRY_DIR", folder.File("registry"));
    const std::string program = PrepareProgram(folder);
    ASSERT_TRUE(WriteViewSettings(folder));
    const std::string stl = folder.File("box.stl");
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(stl, {0, 0, 0}, {60, 40, 30}));
    // An 8 x 8 picture, all red.
    ASSERT_TRUE(
        vq::WriteFileAtomically(folder.File("red.bmp"), vqtest::Bitmap24(8, 8, [](int, int) {
                                    return std::array<std::uint8_t, 3>{0xe0, 0, 0};
                                })));

    struct Case {
        std::string file;
        std::function<bool(const vqtest::Rgb&)> shape;
    };
    const Case cases[] = {
        {stl, [](const vqtest::Rgb& c) { return c.r == c.g && c.g == c.b && c.r > 60; }},
        {folder.File("red.bmp"),
         [](const vqtest::Rgb& c) { return c.r > 60 && c.g < 20 && c.b < 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string png = c.file + ".png";
        vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "8:" + png);
        EXPECT_EQ(vq::RunProgram({program, c.file}, 60000), 0);
        const vqtest::Picture picture(png);
        ASSERT_TRUE(picture.Loaded());
        // Below the menu and the floating tool bar, above the status bar, left of the panels.
        int shape = 0, shades = 0;
        std::set<int> greys;
        for (int y = 200; y < picture.Height() - 40; ++y) {
            for (int x = 0; x < picture.Width() - 250; ++x) {
                const vqtest::Rgb colour = picture.At(x, y);
                if (!c.shape(colour)) continue;
                ++shape;
                if (greys.insert(colour.r).second) ++shades;
            }
        }
        EXPECT_GT(shape, 5000) << "the shape fills much of the view";
        if (c.file == stl) {
            EXPECT_GE(shades, 2) << "its faces lit each their own way";
            if (const char* keep = std::getenv("VARNQUIL_KEEP_PICTURE")) {
                std::filesystem::copy_file(png, keep,
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
    }
}

}  // namespace
