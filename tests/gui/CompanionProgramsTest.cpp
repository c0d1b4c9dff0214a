// Blankmaker's dialog, Clampconv's message box and Meshrelay's window in the GUI host, seen in the
// pictures their snapshot hook writes (the hook ends the program as a user closing the window
// would).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// Pixels of the picture in the colour of the anchor picture's marks (red, whatever the
// filtering of the scaled picture did to its edges).
int RedPixels(const vqtest::Picture& picture) {
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const vqtest::Rgb c = picture.At(x, y);
            count += c.r > 180 && c.g < 80 && c.b < 80;
        }
    }
    return count;
}

TEST(CompanionPrograms, BlankmakerShowsItsDialogAndAClosedWindowWritesNothing) {
    vqtest::TempFolder folder;
    const std::string program = folder.File("Blankmaker");
    std::filesystem::copy_file(VARNQUIL_BLANKMAKER_PROGRAM, program);
    const std::string png = folder.File("dialog.png");
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "20:" + png);
    EXPECT_EQ(vq::RunProgram({program}, 60000), 1);
    EXPECT_FALSE(vq::FileExists(folder.File("Blankmaker.ini")));

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    EXPECT_GT(RedPixels(picture), 100) << "the anchor picture's five marks";
    EXPECT_GT(picture.DarkPixels({0, 0, picture.Width(), picture.Height()}), 500) << "the labels";
}

TEST(CompanionPrograms, ClampconvShowsItsResultInAMessageBox) {
    vqtest::TempFolder folder;
    const std::string program = folder.File("Clampconv");
    std::filesystem::copy_file(VARNQUIL_CLAMPCONV_PROGRAM, program);
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("A.txt"), "10 0\r\n10 20\r\n"));
    const std::string png = folder.File("box.png");
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "20:" + png);
    EXPECT_EQ(vq::RunProgram({program, folder.File("A.txt")}, 60000), 0);
    EXPECT_TRUE(vq::FileExists(folder.File("Clampconv.hld")));

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    EXPECT_GT(picture.DarkPixels({0, 0, picture.Width(), picture.Height()}), 200)
        << "the counts' text";
}

TEST(CompanionPrograms, MeshrelayShowsItsWindowOnTheSharedFolder) {
    vqtest::TempFolder folder;
    vqtest::TempFolder share;
    const std::string program = folder.File("Meshrelay");
    std::filesystem::copy_file(VARNQUIL_MESHRELAY_PROGRAM, program);
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("Meshrelay.ini"),
                                        "CHECK-FOLDER = " + share.Path() + "\r\n"));
    const std::string png = folder.File("window.png");
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "20:" + png);
    EXPECT_EQ(vq::RunProgram({program}, 60000), 0);

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    EXPECT_GT(picture.DarkPixels({0, 0, picture.Width(), picture.Height()}), 300)
        << "the buttons' and columns' labels";
}

}  // namespace
