// Blankmaker's dialog, Clampconv's message box and Meshrelay's window in the GUI host, seen in the
// pictures their snapshot hook writes (the hook ends the program as a user closing the window
// would), and Meshrelay at work on its shared folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "meshrelay/MeshrelayConverter.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/meshrelay/MeshrelayTestSupport.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/TempFolder.h"

namespace {

// Pixels of the picture in the colour of the anchor picture's marks (red, whatever the
// filtering of the scaled picture did to its edges).
int RedPixels(const vqtest::Picture& picture) {
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const vqtest::Rgb c = picture.At(x, y);
            // The comparison counts as 0 or 1, and its limits are strict: a pixel of (200, 60, 60)
            // adds one, while (180, 0, 0) adds nothing.
            count += c.r > 180 && c.g < 80 && c.b < 80;
        }
    }
    return count;
}

TEST(CompanionPrograms, BlankmakerShowsItsDialogAndAClosedWindowWritesNothing) {
    vqtest::TempFolder folder;
    const std::string program = folder.File("Blankmaker");
    // The program runs from a copy in the test's own folder, so the check for an ini file beside
    // it sees only what this run left there.
    std::filesystem::copy_file(VARNQUIL_BLANKMAKER_PROGRAM, program);
    const std::string png = folder.File("dialog.png");
    // Set before the launch, because a child process takes its environment when it starts.
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "20:" + png);
    EXPECT_EQ(vq::RunProgram({program}, 60000), 1);
    EXPECT_FALSE(vq::FileExists(folder.File("Blankmaker.ini")));

    const vqtest::Picture picture(png);
    // Stops the test here, as pixel counts mean nothing without a picture.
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
    // The result is expected beside the program and its input, under the program's name and not
    // that of A.txt.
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
    // Written before the launch so that the settings are in place when the program starts; they
    // point it at a share apart from its own folder.
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("Meshrelay.ini"),
                                        "CHECK-FOLDER = " + share.Path() + "\r\n"));
    const std::string png = folder.File("window.png");
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "20:" + png);
    // Closing this window counts as a normal end, 0, where Blankmaker's closed dialog gives 1.
    EXPECT_EQ(vq::RunProgram({program}, 60000), 0);

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    EXPECT_GT(picture.DarkPixels({0, 0, picture.Width(), picture.Height()}), 300)
        << "the buttons' and columns' labels";
}

// Waits until the file exists; false after a minute.
bool AppearsSoon(const std::string& path) {
    // The steady clock keeps the limit at a minute even if the system time is changed during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!vq::FileExists(path)) {
        // The loop looks for the file before the deadline, so one that appears during the last
        // sleep still counts as found.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

TEST(CompanionPrograms, MeshrelayTakesRequestsWrittenWhileItRunsAndKeepsWhyOneFailed) {
    vqtest::TempFolder folder;
    vqtest::TempFolder share;
    const std::string program = folder.File("Meshrelay");
    std::filesystem::copy_file(VARNQUIL_MESHRELAY_PROGRAM, program);
    const std::string converter =
        vqtest::MakeFakeConverter(folder.Path(), vqtest::FakeBehaviour::kWritesStl);
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("Meshrelay.ini"),
                                        "CHECK-FOLDER = " + share.Path() + "\r\nTRANS-APPR = " +
                                            converter + "\r\nCHECK-INT = 1\r\n"));
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("part.stp"), "ISO-10303-21;"));
    vq::ChildProcess meshrelay;
    // Start comes back while the program runs, unlike RunProgram above, so the requests below can
    // be written during its work.
    ASSERT_TRUE(meshrelay.Start({program}));

    // The first answer shows the server at work on its checks; the next requests come after it.
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("first.req"),
                                        "FILE = " + share.File("part.stp") + "\r\n"));
    ASSERT_TRUE(AppearsSoon(share.File("first.end")));
    // Nothing creates gone.stp, so this request has to fail; the answer file is awaited for it all
    // the same.
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("missing.req"),
                                        "FILE = " + share.File("gone.stp") + "\r\n"));
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("second.req"),
                                        "FILE = " + share.File("part.stp") + "\r\nCPU = PC02\r\n"));
    EXPECT_TRUE(AppearsSoon(share.File("missing.end")));
    EXPECT_TRUE(AppearsSoon(share.File("second.end")));
    // The failed request must not have ended the server.
    EXPECT_TRUE(meshrelay.Running());
    // Ended before the log is read, so that the server is not left running after the test.
    meshrelay.Terminate();

    // The history as a client reads it, entry by entry.
    const std::string log = vqtest::ReadClientFile(share.File("Trans.log"));
    std::vector<std::string> entries;
    for (std::size_t at = log.find("\n#\nFILE = "); at != std::string::npos;) {
        // Searching from at + 1 keeps the separator at the current position from being found
        // again.
        const std::size_t next = log.find("\n#\nFILE = ", at + 1);
        // An entry stops before the newline that opens the next separator: with separators at 0
        // and 40 it takes characters 0 to 39. The added newline closes its last line again for the
        // whole-line searches below. For the last entry next is npos, and substr cuts the
        // oversized length to the end of the log.
        entries.push_back(log.substr(at, next - at) + "\n");
        at = next;
    }
    ASSERT_EQ(entries.size(), 3u) << log;
    int failed = 0;
    for (const std::string& entry : entries) {
        // The closing newline makes the whole line match, not just the start of a longer path.
        const bool missing =
            entry.find("FILE = " + share.File("gone.stp") + "\n") != std::string::npos;
        failed += missing;
        const std::string outcome = missing ? std::string("STATUS = 1\nSRF") : "STATUS = 0\nSRF";
        // A request that succeeded keeps an empty reason; with the newline added in the search,
        // any text after "REASON = " fails the check.
        const std::string reason = missing ? std::string("REASON = ") + kNoModelText : "REASON = ";
        EXPECT_NE(entry.find(outcome), std::string::npos) << entry;
        EXPECT_NE(entry.find(reason + "\n"), std::string::npos) << entry;
    }
    // Entries are told apart by their FILE line, so their order in the log does not matter, only
    // that one of the three failed.
    EXPECT_EQ(failed, 1);
}

}  // namespace
