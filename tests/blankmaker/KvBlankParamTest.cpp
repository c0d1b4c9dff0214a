/*
 * Follows a blank's parameters from text to stock map: reading keys, writing the settings file,
 * checking the values, and building and saving the grid. ReadText and Box make records in memory,
 * while tests that need files work in a temporary folder. Check, BuildStock and CreateZmap answer
 * with the same set of status values, and CreateZmap can still refuse a record that Check has
 * passed. Grids have one node more per axis than there are pitches, which is where sizes such as
 * 101 by 51 come from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "blankmaker/KvBlankParam.h"
#include "foundation/KvTextReader.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/blankmaker/BlankmakerTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

// Encodes the text as CP932 first, since the reader works on the bytes of a file. The record
// starts out empty, so a key that is absent or not accepted shows up as zero.
KvBlankParam ReadText(const std::string& utf8) {
    KvTextReader in;
    in.OpenBytes(vq::Utf8ToCp932(utf8).value());
    KvBlankParam param;
    param.ReadKeys(in);
    return param;
}

// The box of the parameter file of the first example: 100 x 50 x 20 at pitch 1.
KvBlankParam Box(const std::string& workName = "out.zmp") {
    // Fields not set here stay zero: a box at home 0, without split, whose lower left corner is
    // the map's origin.
    KvBlankParam param;
    param.sizeX = 100;
    param.sizeY = 50;
    param.sizeZ = 20;
    param.pitch = 1;
    param.workName = workName;
    return param;
}

TEST(BlankParamFile, LinesSetTheirKeysAndTheBoxHeightIsTheCylinderHeight) {
    struct Case {
        const char* text;
        std::function<double(const KvBlankParam&)> field;
        double expected;
    };
    const auto diamZ = [](const KvBlankParam& p) { return p.diamZ; };
    const auto sizeX = [](const KvBlankParam& p) { return p.sizeX; };
    const auto pitch = [](const KvBlankParam& p) { return p.pitch; };
    // SIZE-Z also sets the cylinder height, so the later of SIZE-Z and DIAM-Z wins: 5 followed by
    // 20 gives 20. SIZE-XM must not be taken for SIZE-X, whose name it begins with. A value that
    // is no number leaves the earlier one, so "abc" after 2 keeps 2. Keys with no blank or two
    // blanks before the equals sign are not recognised, and the pitch stays 0.
    const Case cases[] = {
        {"SIZE-Z = 20\n", diamZ, 20},
        {"SIZE-Z = 20\nDIAM-Z = 5\n", diamZ, 5},
        {"DIAM-Z = 5\nSIZE-Z = 20\n", diamZ, 20},
        {"SIZE-XM = 3\n", sizeX, 0},
        {"SIZE-X = 3\nSIZE-XM = 4\n", sizeX, 3},
        {"PITCH = 2\nPITCH = abc\n", pitch, 2},
        {"PITCH = 2\nPITCH = 0.5\n", pitch, 0.5},
        {"# PITCH = 3\nPITCH=3\nPITCH  = 3\n", pitch, 0},
        {"PITCH = 1e-04\n", pitch, 0.0001},
        {"PITCH = nan\n", pitch, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.field(ReadText(c.text)), c.expected) << c.text;
    }
}

TEST(BlankParamFile, WorkNameIsTheRestOfTheLineAsANativePath) {
    // The drive is dropped and the backslashes turned, the blank inside the name is kept and those
    // at the end of the line are cut.
    EXPECT_EQ(ReadText("WORK-NAME = C:\\在庫\\a b.zmp  \n").workName, "/在庫/a b.zmp");
    // An empty name is a value, unlike an unreadable number: it clears the name set by the line
    // before.
    EXPECT_EQ(ReadText("WORK-NAME = x.zmp\nWORK-NAME = \n").workName, "");
    // A name that is too long is cut to the limit instead of being refused.
    const std::string longName(1100, 'a');
    EXPECT_EQ(ReadText("WORK-NAME = " + longName + "\n").workName.size(),
              KvBlankParam::kMaxPathBytes);
}

TEST(BlankParamFile, SettingsFileIsWrittenBesideTheProgramInKeyOrder) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    KvBlankParam param;
    // LoadIni has to come before SaveIni even when there is no file yet: it reports 0 but still
    // records the path, with ".ini" added, that SaveIni writes to.
    EXPECT_EQ(param.LoadIni(dir.File("Blankmaker")), 0);  // none yet: all fields stay zero
    EXPECT_EQ(param.settingsPath, dir.File("Blankmaker.ini"));
    param.workName = "/在庫/ブロック.zmp";
    param.type = KvBlankParam::kCylinder;
    param.homeX = 10;
    param.homeY = -5.5;
    param.sizeX = 100;
    param.sizeY = 50;
    param.sizeZ = 20;
    // The pitch alone is written with an exponent. With six fixed decimals a pitch of 0.00001234
    // would come back as 0.000012.
    param.pitch = 0.0005;
    param.diam = 12;
    param.diamZ = 30;
    param.center = KvBlankParam::kRightTop;
    param.centerSize = 1;
    param.sizeXm = 2;
    ASSERT_EQ(param.SaveIni(), 1);

    // The file is compared byte for byte, so key order, number formats and the comment lines all
    // count. The time is a literal here, which matches only while the clock is held at that
    // moment.
    const std::string expected =
        "#\n# Parameter File\n# 2026/12/13-09:05:07\n#\n"
        "WORK-NAME = /在庫/ブロック.zmp\nTYPE = 1\nHOME-X = 10.000000\nHOME-Y = -5.500000\n"
        "HOME-Z = 0.000000\nSIZE-X = 100.000000\nSIZE-Y = 50.000000\nSIZE-Z = 20.000000\n"
        "PITCH = 5.000000e-04\nDIAM = 12.000000\nDIAM-Z = 30.000000\nCENTER = 3\n"
        "CENTER-SIZE = 1\nSIZE-XM = 2.000000\nSIZE-YM = 0.000000\n";
    std::string crlf;
    for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Blankmaker.ini")), vq::Utf8ToCp932(crlf));

    // Read into a new record, so each value compared below must have come from the file. The
    // numbers were chosen to survive the written precision, which allows exact comparison.
    KvBlankParam back;
    ASSERT_EQ(back.LoadIni(dir.File("Blankmaker")), 1);
    EXPECT_EQ(back.workName, param.workName);
    EXPECT_EQ(back.type, param.type);
    EXPECT_EQ(back.homeY, param.homeY);
    EXPECT_EQ(back.pitch, param.pitch);
    EXPECT_EQ(back.diamZ, param.diamZ);  // DIAM-Z comes after SIZE-Z
    EXPECT_EQ(back.center, param.center);
    EXPECT_EQ(back.centerSize, param.centerSize);
    EXPECT_EQ(back.sizeXm, param.sizeXm);
}

// Check reports one status even when several values are bad, so the order of its checks is part of
// the contract: pitch 0 together with height 0 must report the pitch.
TEST(BlankParamCheck, FirstFailingCheckGivesTheStatus) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(KvBlankParam&)> change;
        int expected;
    };
    // A pitch that is not a number compares false with everything, so a plain "below the limit"
    // test would let it through. The axis limit counts pitches: 2000 / 0.001 is 2 million. The
    // product counts as well: 500 / 0.01 and 800 / 0.01 give 50001 by 80001 nodes, about 4
    // billion, though neither axis is too long by itself.
    const Case cases[] = {
        {"the box", [](KvBlankParam&) {}, KvBlankParam::kWritten},
        {"pitch 0", [](KvBlankParam& p) { p.pitch = 0; }, KvBlankParam::kPitchTooSmall},
        {"pitch not a number", [&](KvBlankParam& p) { p.pitch = nan; },
         KvBlankParam::kPitchTooSmall},
        {"pitch before size", [](KvBlankParam& p) { p.pitch = 0, p.sizeZ = 0; },
         KvBlankParam::kPitchTooSmall},
        {"box height 0", [](KvBlankParam& p) { p.sizeZ = 0; }, KvBlankParam::kSizeTooSmall},
        {"pitch 0.001 over 2000", [](KvBlankParam& p) { p.pitch = 0.001, p.sizeX = 2000; },
         KvBlankParam::kTooManyCells},
        {"no WORK-NAME", [](KvBlankParam& p) { p.workName.clear(); }, KvBlankParam::kNoWorkName},
        // Each axis below a million pitches, together far more cells than a map takes.
        {"50001 x 80001 cells",
         [](KvBlankParam& p) { p.pitch = 0.01, p.sizeX = 500, p.sizeY = 800; },
         KvBlankParam::kTooManyCells},
        {"split minus side beyond the cell limit",
         [](KvBlankParam& p) { p.centerSize = 1, p.sizeXm = 1e7; }, KvBlankParam::kTooManyCells},
        {"split minus side too short for a grid",
         [](KvBlankParam& p) { p.centerSize = 1, p.sizeXm = -1e9; }, KvBlankParam::kWritten},
        {"cylinder without diameter", [](KvBlankParam& p) { p.type = KvBlankParam::kCylinder; },
         KvBlankParam::kSizeTooSmall},
        {"cylinder ignores the box sizes",
         [](KvBlankParam& p) {
             // The box width of 0 would fail for a box; only diameter and height decide here.
             p.type = KvBlankParam::kCylinder, p.sizeX = 0, p.diam = 10, p.diamZ = 5;
         },
         KvBlankParam::kWritten},
        {"cylinder diameter of 2 million pitches",
         [](KvBlankParam& p) {
             p.type = KvBlankParam::kCylinder, p.diam = 2000, p.diamZ = 5, p.pitch = 0.001;
         },
         KvBlankParam::kTooManyCells},
        {"TYPE 7 is a box",
         [](KvBlankParam& p) { p.type = 7, p.sizeX = 0, p.diam = 10, p.diamZ = 5; },
         KvBlankParam::kSizeTooSmall},
    };
    for (const Case& c : cases) {
        // Starts from a passing box for every row, so the change made next is the sole reason for
        // the status.
        KvBlankParam param = Box();
        c.change(param);
        EXPECT_EQ(param.Check(), c.expected) << c.what;
    }
}

TEST(BlankStock, BoxParameterFileGivesA101By51MapOfStockAtItsTop) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    // No CENTER and no split are given, so the home point becomes the map's origin directly.
    vqtest::WriteTextFile(dir.File("box.prm"),
                          "# the first example\nWORK-NAME = " + dir.File("box.zmp") +
                              "\nTYPE = 0\nHOME-X = 10\nHOME-Y = 20\nHOME-Z = 5\nSIZE-X = 100\n"
                              "SIZE-Y = 50\nSIZE-Z = 20\nPITCH = 1\n");
    KvBlankParam param;
    ASSERT_EQ(param.LoadFile(dir.File("box.prm")), 1);
    ASSERT_EQ(param.CreateZmap(), KvBlankParam::kWritten);

    const auto map = vqtest::LoadMap(dir.File("box.zmp"));
    ASSERT_TRUE(map->HasGrid());
    // The whole header is compared, so a field that creation sets without being listed here makes
    // the test fail.
    KvZmapHeader expected;  // a new map's header but for the grid's fields
    expected.nx = 101;
    expected.ny = 51;
    expected.pitchX = expected.pitchY = 1.0f;
    expected.originX = 10.0f;
    expected.originY = 20.0f;
    // The stock stands on HOME-Z: the base is 5 and the top 5 + 20 = 25.
    expected.baseZ = expected.minZ = 5.0f;
    expected.maxZ = 25.0f;
    expected.defaultCode = 1;
    EXPECT_EQ(map->Header(), expected);

    ASSERT_EQ(map->DumpText(dir.File("box.txt")), 1);
    const std::string dump = vq::ReadWholeFile(dir.File("box.txt")).value();
    std::vector<std::string> lines;
    // Takes only text that ends in CRLF, so a last line without its line end would be missing from
    // the count below.
    for (std::size_t at = 0, end; (end = dump.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
        lines.push_back(dump.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 101u * 51u);
    for (const std::string& line : lines) {
        ASSERT_NE(line.find(" : 1 25.000"), std::string::npos) << line;
    }
    EXPECT_EQ(lines.front(), "0 0 : 1 25.000");
    // X runs fastest in the dump: entries 0 to 100 are the first row, and entry 101 begins the
    // second.
    EXPECT_EQ(lines[101], "0 1 : 1 25.000");
    EXPECT_EQ(lines.back(), "100 50 : 1 25.000");
}

TEST(BlankStock, AnchorAndSplitPlaceTheOrigin) {
    struct Case {
        int center;
        int split;
        float originX;
        float originY;
        int nx;
    };
    // The anchor says which point of the 100 by 50 box lies at home: the centre moves the origin
    // by half of each size, right by -100 and top by -50. An unknown anchor such as 9 acts as the
    // lower left corner. With the split the origin is minus the two minus sizes, and X spans 20 +
    // 30 = 50 pitches, hence 51 nodes.
    const Case cases[] = {
        {KvBlankParam::kLeftBottom, 0, 0, 0, 101},
        {KvBlankParam::kCentre, 0, -50, -25, 101},
        {KvBlankParam::kLeftTop, 0, 0, -50, 101},
        {KvBlankParam::kRightTop, 0, -100, -50, 101},
        {KvBlankParam::kRightBottom, 0, -100, 0, 101},
        {9, 0, 0, 0, 101},
        // Split: 30 to the plus side and 20 to the minus side, whatever the anchor.
        {KvBlankParam::kRightTop, 1, -20, -5, 51},
    };
    for (const Case& c : cases) {
        KvBlankParam param = Box();
        param.center = c.center;
        param.centerSize = c.split;
        // With the split on, sizeX means the plus side only, so it is set anew together with the
        // minus sizes.
        if (c.split) param.sizeX = 30, param.sizeXm = 20, param.sizeYm = 5;
        KvZmap2 map;
        ASSERT_EQ(param.BuildStock(map), KvBlankParam::kWritten);
        EXPECT_EQ(map.Header().originX, c.originX) << c.center << " " << c.split;
        EXPECT_EQ(map.Header().originY, c.originY) << c.center << " " << c.split;
        EXPECT_EQ(map.Header().nx, c.nx) << c.center << " " << c.split;
    }
}

TEST(BlankStock, CylinderTakesTheCellsWithinItsCircle) {
    KvBlankParam param = ReadText("TYPE = 1\nDIAM = 10\nSIZE-Z = 5\nPITCH = 1\nCENTER = 1\n");
    KvZmap2 map;
    ASSERT_EQ(param.BuildStock(map), KvBlankParam::kWritten);
    const KvZmapHeader& h = map.Header();
    ASSERT_EQ(h.nx, 11);
    ASSERT_EQ(h.ny, 11);
    EXPECT_EQ(h.originX, -5.0f);
    EXPECT_EQ(h.originY, -5.0f);
    EXPECT_EQ(h.maxZ, 5.0f);  // the height is SIZE-Z: there is no DIAM-Z
    int inside = 0;
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const int x = ix - 5;
            const int y = iy - 5;
            // Integer distances from the centre node (5, 5) avoid rounding on the rim, which
            // belongs to the stock: offset (3, 4) gives exactly 25 and is inside, (4, 4) gives 32
            // and is outside.
            const bool expected = x * x + y * y <= 25;
            const std::ptrdiff_t i = map.Index(ix, iy);
            EXPECT_EQ(map.Codes()[i], expected ? 1 : 0) << ix << "," << iy;
            // Cells outside the circle are still part of the grid; they carry code 0 and the base
            // height.
            EXPECT_EQ(map.Heights()[i], expected ? 5.0f : 0.0f) << ix << "," << iy;
            inside += expected;
        }
    }
    EXPECT_EQ(inside, 81);  // the lattice points of a disc of radius 5
}

TEST(BlankStock, TypeOtherThanOneBuildsABox) {
    KvBlankParam param = Box();
    param.type = 7;
    // Valid cylinder sizes that differ from the box's: built as a cylinder, the map would have 5
    // nodes along X and a top of 2 instead of 101 and 20.
    param.diam = 4;
    param.diamZ = 2;
    KvZmap2 map;
    ASSERT_EQ(param.BuildStock(map), KvBlankParam::kWritten);
    EXPECT_EQ(map.Header().nx, 101);
    EXPECT_EQ(map.Header().maxZ, 20.0f);
    // A box fills the grid to its corners, where a disc would leave cells with code 0.
    EXPECT_EQ(std::count(map.Codes().begin(), map.Codes().end(), 1), 101 * 51);
}

TEST(BlankStock, RefusalsWriteNoFile) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    // Passes the checks but is narrower than a stock may be.
    KvBlankParam narrow = Box(dir.File("narrow.zmp"));
    narrow.sizeX = 0.05;
    EXPECT_EQ(narrow.Check(), KvBlankParam::kWritten);
    // Passing Check is no promise that a map gets built, so callers have to look at the status of
    // CreateZmap as well.
    EXPECT_EQ(narrow.CreateZmap(), KvBlankParam::kExtentTooSmall);
    EXPECT_FALSE(vq::FileExists(dir.File("narrow.zmp")));

    KvBlankParam nameless = Box("");
    EXPECT_EQ(nameless.CreateZmap(), KvBlankParam::kNoWorkName);
    EXPECT_FALSE(vq::FileExists(dir.File("out.zmp")));

    KvBlankParam fine = Box(dir.File("fine.zmp"));
    fine.pitch = 0.001;
    fine.sizeX = 2000;
    EXPECT_EQ(fine.CreateZmap(), KvBlankParam::kTooManyCells);
    EXPECT_FALSE(vq::FileExists(dir.File("fine.zmp")));

    // Saving does not create the folder it needs; a missing one is reported as a failed save.
    EXPECT_EQ(Box(dir.File("missing/out.zmp")).CreateZmap(), KvBlankParam::kSaveFailed);
}

}  // namespace
