/*
 * Checks how version data is found for a program file and passed on. An object with nothing loaded
 * is queried first, then loads succeed or fail by the file's name and presence, and finally the
 * installed version travels through the application context into a CSV header. The program files
 * hold a single byte, so the version data cannot come from their content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "foundation/KvTextFile.h"
#include "foundation/KvVersionInfo.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

TEST(KvVersionInfo, NothingLoadedGivesEmptyTextsAndZeroVersions) {
    KvVersionInfo info;
    EXPECT_EQ(info.GetString("ProductName"), "");
    // Starting from nines shows that the call really writes zeros instead of leaving the array
    // alone.
    int v[4] = {9, 9, 9, 9};
    info.GetFileVersion(v);
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0);
    KvFixedFileInfo fixed;
    EXPECT_EQ(info.GetFixedInfo(fixed), 0);
}

TEST(KvVersionInfo, LoadsTheBlockOfASuiteProgramOnly) {
    vqtest::TempFolder dir;
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("Blankmaker"), "x"));
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("other"), "x"));
    KvVersionInfo info;
    // This file exists, so it is the name that gets it refused; the next failing load has a suite
    // name but no file.
    EXPECT_EQ(info.Load(dir.File("other")), 0);
    EXPECT_EQ(info.Translation(), 0u);
    EXPECT_EQ(info.Load(dir.File("missing/Varnquil")), 0);
    ASSERT_EQ(info.Load(dir.File("Blankmaker")), 1);
    EXPECT_EQ(info.Translation(), 0x041103A4u);
    EXPECT_EQ(info.GetString("ProductName"), "Varnquil");
    // Asking for a translation other than the loaded one gives an empty text, not the loaded
    // value.
    EXPECT_EQ(info.GetString("ProductName", 0x04090000u), "");
    EXPECT_EQ(info.GetString("NoSuchValue"), "");

    int file[4];
    info.GetFileVersion(file);
    KvFixedFileInfo fixed;
    ASSERT_EQ(info.GetFixedInfo(fixed), 1);
    EXPECT_EQ(fixed.signature, 0xFEEF04BDu);
    // The fixed record packs major.minor into the high word and build.revision into the low.
    EXPECT_EQ(fixed.fileVersionMS, static_cast<unsigned>(file[0] << 16 | file[1]));
    // For example, a build of 3 and a revision of 4 give 0x00030004.
    EXPECT_EQ(fixed.fileVersionLS, static_cast<unsigned>(file[2] << 16 | file[3]));
    char text[64];
    std::snprintf(text, sizeof text, "%d, %d, %d, %d", file[0], file[1], file[2], file[3]);
    EXPECT_EQ(info.GetString("FileVersion"), text);
}

// A program's main installs its own version, and the CSV files it writes carry the suite's
// version in their header rather than 0,0,0,0.
TEST(KvVersionInfo, TheProgramsVersionReachesTheCsvHeader) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("Varnquil"), "x"));
    // A refused install must leave the context's version at zeros.
    EXPECT_EQ(InstallProgramVersion(ctx.Context(), dir.File("other")), 0);
    EXPECT_EQ(ctx.Context().programVersion, (std::array<int, 4>{0, 0, 0, 0}));
    ASSERT_EQ(InstallProgramVersion(ctx.Context(), dir.File("Varnquil")), 1);

    KvTextFile out(dir.File("report.csv"), KvTextFile::kCreate);
    out.SetFormat(KvTextFile::kCsv);
    ASSERT_EQ(out.WriteHeader(), 1);
    // Closed before the file is read back, so that buffered output has reached it.
    ASSERT_TRUE(out.Close());
    std::string version = VARNQUIL_VERSION;
    std::replace(version.begin(), version.end(), '.', ',');
    EXPECT_EQ(vq::ReadWholeFile(dir.File("report.csv")).value(),
              "==== SYSTEM DATA ====\r\nVERSION," + version + "\r\nDATE,2026,12,13,9,5,7\r\n");
}

}  // namespace
