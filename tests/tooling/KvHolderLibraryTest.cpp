/*
 * Checks a library of tool holders and holder sets: its text file, its rules for adding, replacing
 * and deleting, the stacking of holders into section rows, and the choice of the file it loads and
 * saves. Small builders make holders and sets in memory, while other helpers reduce results to
 * plain lists that compare in one line. File tests write short texts, read them, and often write
 * the library out and read it into a second one. Stacking can also mark what it uses, and a
 * partial write depends on those marks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/KvErrorCause.h"
#include "foundation/KvParam.h"
#include "geometry/KvMeshSlicer.h"
#include "geometry/KvStlMesh.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/support/WithoutWriteRights.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvSectionRows.h"

namespace {

const std::string kHolderFile = std::string(VARNQUIL_TEST_DATA_DIR) + "/Varnquil.hld";
constexpr const char* kLimitText = "ホルダの本数の上限を超えました。";

std::vector<std::string> HolderNames(const KvHolderLibrary& library) {
    std::vector<std::string> names;
    for (const KvHolder& holder : library.Holders()) names.push_back(holder.name);
    return names;
}

std::vector<float> Heights(const KvSectionRows& out) {
    std::vector<float> z;
    for (const KvHolderSection& s : out.Rows()) z.push_back(s.z);
    return z;
}

std::vector<float> Sizes(const KvSectionRows& out) {
    std::vector<float> sizes;
    for (const KvHolderSection& s : out.Rows()) sizes.push_back(s.sizeA);
    return sizes;
}

// Leaves the derived sizes unset, since AddHolder updates them in the stored copy. A test that
// looks at such a holder before adding it would not see its height or base diameter.
KvHolder HolderOfSteps(const std::string& name, std::vector<std::pair<double, double>> zd) {
    KvHolder holder;
    holder.name = name;
    for (auto [z, d] : zd) {
        KvHolderSegment& row = holder.rows.emplace_back();
        row.z = z;
        row.diameter = d;
    }
    return holder;
}

// Counts a slot even when its holder name is empty, so a set with gaps can be handed to AddGroup.
// The caller must give no more pairs than a set has slots.
KvHolderGroup Set(const std::string& name, std::vector<std::pair<std::string, double>> slots) {
    KvHolderGroup set;
    set.name = name;
    for (const auto& [holder, height] : slots) {
        set.holders[set.count] = holder;
        set.heights[set.count++] = height;
    }
    return set;
}

class KvHolderLibraryTest : public vqtest::ToolFolderFixture {};

TEST_F(KvHolderLibraryTest, TheHolderFileIsReadAndWrittenBackInTheSameBytes) {
    KvHolderLibrary library;
    // The result is a success flag, not a count: 1 here although four holders are read, and 0 for
    // a missing file.
    ASSERT_EQ(library.ReadFile(kHolderFile), 1);
    const KvPartNames& parts = library.PartNames();
    EXPECT_EQ(parts.count, 3);
    EXPECT_EQ(parts.names[2], "ホルダ本体");
    // The tenth name is set although count is 3. It also survives files with one name or none, and
    // gives way when a file supplies a tenth name.
    EXPECT_EQ(parts.names[9], "センター部");
    EXPECT_EQ(HolderNames(library), (std::vector<std::string>{"ＢＴ４０－ＥＲ３２", "角ホルダ",
                                                              "半円柱", "アタッチメント"}));

    auto holders = library.Holders();
    EXPECT_EQ(holders[0].minClamp, 20);
    EXPECT_EQ(holders[0].height, 90);
    EXPECT_EQ(holders[0].baseDiameter, 40);
    EXPECT_EQ(holders[0].stepCount, 3);
    EXPECT_EQ(holders[1].rows[0].kind, KvHolderSegment::kRectangle);
    EXPECT_EQ(holders[1].rows[0].ySize, 20);
    EXPECT_EQ(holders[1].rows[0].centreY, -2.25);
    EXPECT_EQ(holders[2].rows[1].kind, KvHolderSegment::kHalfRound);
    EXPECT_EQ(holders[2].angle2, 45);
    ASSERT_EQ(holders[3].RowCount(), 2);
    EXPECT_EQ(holders[3].rows[0].PointCount(), 4);
    EXPECT_EQ(holders[3].rows[1].points[2], (KvHolderSegment::Point2{-25, 0}));

    ASSERT_EQ(library.SetCount(), 2);
    const KvHolderGroup& set = library.Sets()[0];
    EXPECT_EQ(set.name, "ＳＥＴ－Ａ");
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.holders[1], "ＢＴ４０－ＥＲ３２");
    EXPECT_EQ(set.heights[1], 60);
    // Such a small height has to come back out in the form it was read, or the byte comparison
    // below fails.
    EXPECT_EQ(library.Sets()[1].heights[0], 0.0001);

    const std::string saved = dir_.File("saved.hld");
    // With true the whole library is written; with false, just the holders and sets marked as
    // used.
    ASSERT_EQ(library.WriteFile(saved, true), 1);
    // Comparing raw bytes also catches changes in spacing, encoding or number format that a second
    // read would accept.
    EXPECT_EQ(Read(saved), Read(kHolderFile));
}

TEST_F(KvHolderLibraryTest, AShorterFileLeavesNothingOfTheLibraryReadBefore) {
    KvHolderLibrary library;
    ASSERT_EQ(library.ReadFile(kHolderFile), 1);
    // Reuses a holder name and a set name of the first file but leaves out their clamp length and
    // slots. Values kept from the earlier read would therefore show up in the checks below.
    const std::string shorter = WriteFile("short.hld",
                                          "NUMNAME = 1\nDATA = 部位\nCOUNT = 1\n"
                                          "NAME = ＢＴ４０－ＥＲ３２\nNUMSEG = 1\nDATA = 0 0 0 30\n"
                                          "# (END OF SEGMENT)\nSEGMENT GROUP\nCOUNTGRP = 1\n"
                                          "NAME = ＳＥＴ－Ａ\nSEGMENT END\n");
    ASSERT_EQ(library.ReadFile(shorter), 1);
    ASSERT_EQ(library.HolderCount(), 1);
    const KvHolder& holder = library.Holders()[0];
    EXPECT_EQ(holder.minClamp, 0);  // 20 before
    EXPECT_EQ(holder.RowCount(), 1);
    ASSERT_EQ(library.SetCount(), 1);
    EXPECT_EQ(library.Sets()[0].count, 0);
    EXPECT_EQ(library.Sets()[0].holders[0], "");  // "角ホルダ" before
    EXPECT_EQ(library.Sets()[0].heights[0], 0);
    EXPECT_EQ(library.PartNames().count, 1);
    EXPECT_EQ(library.PartNames().names[1], "");
    EXPECT_EQ(library.PartNames().names[9], "センター部");
    EXPECT_FALSE(library.CheckGroup("傾斜セット"));

    // A missing file leaves the library as it is.
    EXPECT_EQ(library.ReadFile(dir_.File("missing.hld")), 0);
    EXPECT_EQ(library.HolderCount(), 1);
}

TEST_F(KvHolderLibraryTest, CountsAreTakenAsFarAsTheFileHoldsThem) {
    KvHolderLibrary library;
    // A nameless block is not counted and takes nothing into the next holder's slot; COUNTGRP
    // promises a set the file does not hold.
    const std::string text =
        "NUMNAME = 12\nDATA = p1\nDATA = p2\nDATA = p3\nDATA = p4\nDATA = p5\nDATA = p6\n"
        "DATA = p7\nDATA = p8\nDATA = p9\nDATA = p10\nDATA = p11\nDATA = p12\n"
        "COUNT = 2\nMIN_CLAMP = 5\nNUMSEG = 1\nDATA = 0 0 0 10\n# (END OF SEGMENT)\n"
        "NAME = B\nNUMSEG = 0\n# (END OF SEGMENT)\nSEGMENT GROUP\nCOUNTGRP = 3\n"
        "NAME = S1\nNUMNAME = 1\nDATA = B\nHEIGHT = 10\n# (END OF SEGMENT)\n"
        "NAME = S2\nNUMNAME = 0\n# (END OF SEGMENT)\nSEGMENT END\n";
    ASSERT_EQ(library.ReadFile(WriteFile("counts.hld", text)), 1);
    // Twelve names are promised and present, but ten fit. The tenth, p10, takes the place of the
    // standing last name, and p11 and p12 are dropped.
    EXPECT_EQ(library.PartNames().count, 10);
    EXPECT_EQ(library.PartNames().names[9], "p10");
    EXPECT_EQ(HolderNames(library), std::vector<std::string>{"B"});
    // The clamp value 5 and the single row belong to the nameless block before B. Finding them
    // here would mean that the reader carried a half-read holder over.
    EXPECT_EQ(library.Holders()[0].minClamp, 0);
    EXPECT_EQ(library.Holders()[0].RowCount(), 0);
    EXPECT_EQ(library.SetCount(), 2);

    // Huge counts read what is there; negative ones read nothing.
    const std::string huge = "NUMNAME = 0\nCOUNT = 2147483647\nNAME = A\n# (END OF SEGMENT)\n";
    // The count is the largest 32-bit int, so reading has to stop at the end of the text and must
    // not set aside memory for what the count promises.
    ASSERT_EQ(library.ReadFile(WriteFile("huge.hld", huge)), 1);
    EXPECT_EQ(library.HolderCount(), 1);
    const std::string hugeSets = "NUMNAME = 0\nCOUNT = 0\nCOUNTGRP = 2147483647\nNAME = S\n";
    ASSERT_EQ(library.ReadFile(WriteFile("hugeSets.hld", hugeSets)), 1);
    // COUNT = 0 also removes the holder A left by the read before.
    EXPECT_EQ(library.HolderCount(), 0);
    EXPECT_EQ(library.SetCount(), 1);
    const std::string negative =
        "NUMNAME = 0\nCOUNT = -1\nNAME = A\n# e\nCOUNTGRP = -5\nNAME = S\n";
    ASSERT_EQ(library.ReadFile(WriteFile("negative.hld", negative)), 1);
    EXPECT_EQ(library.HolderCount(), 0);
    EXPECT_EQ(library.SetCount(), 0);
}

TEST_F(KvHolderLibraryTest, PartNamesEndEarlyAtADataLineBeforeTheirCount) {
    KvHolderLibrary library;
    // The part-name scan uses up the lines to the first DATA line, COUNT among them; the
    // search for COUNT then runs to the end of the file, past COUNTGRP.
    const std::string text = "COUNT = 1\nDATA = x\nNAME = A\n# e\nCOUNTGRP = 1\nNAME = S\n";
    // The read still reports success, although neither part names, holders nor sets were taken
    // from the text.
    ASSERT_EQ(library.ReadFile(WriteFile("early.hld", text)), 1);
    EXPECT_EQ(library.PartNames().count, 0);
    EXPECT_EQ(library.PartNames().names[0], "");
    EXPECT_EQ(library.PartNames().names[9], "センター部");
    EXPECT_EQ(library.HolderCount(), 0);
    EXPECT_EQ(library.SetCount(), 0);
}

TEST_F(KvHolderLibraryTest, AFileBeyondTheCapacityKeepsTheFirstAndSaysSo) {
    // Room for two holders and one set.
    KvHolderLibrary library(2, 1);
    // One message is expected although both limits are passed: three holders for two places and
    // two sets for one.
    ctx_.Messages().Expect(kLimitText, vq::IdOk);
    const std::string text =
        "NUMNAME = 0\nCOUNT = 3\nNAME = A\n# e\nNAME = B\n# e\nNAME = C\n# e\nCOUNTGRP = 2\nNAME = "
        "S1\n"
        "NUMNAME = 0\nNAME = S2\nNUMNAME = 0\n";
    ASSERT_EQ(library.ReadFile(WriteFile("big.hld", text)), 1);
    EXPECT_EQ(HolderNames(library), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(library.SetCount(), 1);
    EXPECT_EQ(library.Sets()[0].name, "S1");

    EXPECT_EQ(library.AddHolder(HolderOfSteps("D", {})), -1);
    EXPECT_EQ(library.AddHolder(HolderOfSteps("A", {{0, 1}})), -1);  // full: even a replacement
    EXPECT_EQ(library.AddGroup(Set("S9", {})), -1);
    EXPECT_EQ(library.AddGroup(Set("S1", {{"A", 3}})), 0);  // a set of that name is replaced
    EXPECT_EQ(library.Sets()[0].count, 1);
}

TEST_F(KvHolderLibraryTest, HoldersAreAddedReplacedAndFoundByName) {
    KvHolderLibrary library;
    // The answer is 0 for a new holder and 1 for a replaced one, not an index: B is the second
    // holder and also gives 0.
    EXPECT_EQ(library.AddHolder(HolderOfSteps("A", {{0, 40}, {10, 30}})), 0);
    EXPECT_EQ(library.AddHolder(HolderOfSteps("B", {{0, 20}})), 0);
    EXPECT_EQ(library.AddHolder(HolderOfSteps("A", {{0, 50}})), 1);
    // The replaced holder keeps its place in front of B.
    EXPECT_EQ(HolderNames(library), (std::vector<std::string>{"A", "B"}));
    KvHolder found;
    ASSERT_TRUE(library.FindHolder("A", found));
    EXPECT_EQ(found.baseDiameter, 50);  // the stored copy's sizes were updated
    // Names are compared with regard to case.
    EXPECT_FALSE(library.FindHolder("a", found));
    EXPECT_EQ(library.FindHolderIndex("B"), 1);
}

TEST_F(KvHolderLibraryTest, SetsAreCompactedReplacedAndDeletedFromTheEnd) {
    KvHolderLibrary library;
    KvHolderGroup gaps = Set("S", {{"A", 20}, {"", 7}, {"B", 15}});
    // Unlike AddHolder, this returns the set's index: 0 for S, 1 for T, and 0 again when S is
    // replaced.
    EXPECT_EQ(library.AddGroup(gaps), 0);
    const KvHolderGroup& stored = library.Sets()[0];
    // The nameless slot is dropped together with its height 7, so the count falls from 3 to 2 and
    // B moves up with its 15.
    EXPECT_EQ(stored.count, 2);
    EXPECT_EQ(stored.holders[1], "B");
    EXPECT_EQ(stored.heights[1], 15);
    EXPECT_EQ(library.AddGroup(Set("T", {})), 1);
    EXPECT_EQ(library.AddGroup(Set("S", {{"C", 1}})), 0);
    EXPECT_EQ(library.Sets()[0].holders[0], "C");
    // The replacement has one slot, and the second is cleared instead of keeping the old B.
    EXPECT_EQ(library.Sets()[0].holders[1], "");

    // Two sets of one name (as a file may hold them): the last goes first.
    library.Sets()[1].name = "S";
    // Removes one set per call even when several share the name, and returns -1 once none is left.
    // C in first place shows that the later one went.
    EXPECT_EQ(library.DeleteGroup("S"), 1);
    EXPECT_EQ(library.Sets()[0].holders[0], "C");
    EXPECT_EQ(library.DeleteGroup("S"), 0);
    EXPECT_EQ(library.DeleteGroup("S"), -1);
}

class KvHolderShapeTest : public KvHolderLibraryTest {
protected:
    KvHolderShapeTest() {
        // The data is chosen for the cutting cases. A has rows at 0, 10 and 30, so a cut at 20
        // falls between two rows. B ends at 10, so a height of 15 reaches beyond its last row. X
        // is in no holder's name, which leaves AX without its second holder and XB without its
        // first.
        library_.AddHolder(HolderOfSteps("A", {{0, 40}, {10, 32}, {30, 32}}));
        library_.AddHolder(HolderOfSteps("B", {{0, 60}, {10, 60}}));
        KvHolder tilted = HolderOfSteps("T", {{0, 10}});
        tilted.angle2 = 30;
        library_.AddHolder(tilted);
        KvHolderGroup ab = Set("AB", {{"A", 20}, {"B", 15}});
        ab.angle1 = 45;
        library_.AddGroup(ab);
        library_.AddGroup(Set("AX", {{"A", 20}, {"X", 15}}));
        library_.AddGroup(Set("XB", {{"X", 5}, {"B", 0}}));
    }
    KvHolderLibrary library_;
    // Neither angle can be taken for a result before a call has written it.
    double angle1_ = -1;
    double angle2_ = -1;
};

TEST_F(KvHolderShapeTest, ASetStacksItsHoldersEachCutAtItsHeight) {
    KvSectionRows out(200);
    // A gives rows at 0 and 10 plus a cut row at 20; B gives 0 and 10 plus a row at 15, all raised
    // by 20. That makes six rows. Passing 1 as the last argument also marks the set and its
    // holders as used.
    EXPECT_EQ(library_.GroupToShape("AB", 99, out, angle1_, angle2_, 1), 6);
    // A from z 0 cut at 20, then B raised by 20 and cut at 15; the base z has no effect.
    EXPECT_EQ(Heights(out), (std::vector<float>{0, 10, 20, 20, 30, 35}));
    // The cut row of A has the diameter 32 found on both sides of it, and the added end of B
    // repeats its last 60. The two rows at z 20 form the step from 32 to 60.
    EXPECT_EQ(Sizes(out), (std::vector<float>{40, 32, 32, 60, 60, 60}));
    EXPECT_EQ(angle1_, 45);
    EXPECT_EQ(angle2_, 0);
    EXPECT_TRUE(library_.CheckGroup("AB"));

    // A missing holder adds neither rows nor height; the set's angles come back even when 0.
    KvSectionRows missing(200);
    EXPECT_EQ(library_.GroupToShape("AX", 0, missing, angle1_, angle2_, 0), 3);
    EXPECT_EQ(Heights(missing), (std::vector<float>{0, 10, 20}));
    // The call before left 45 here, so the 0 shows that the angle is written and not skipped for
    // an upright set.
    EXPECT_EQ(angle1_, 0);
    EXPECT_FALSE(library_.CheckGroup("AX"));
    KvSectionRows first(200);
    EXPECT_EQ(library_.GroupToShape("XB", 0, first, angle1_, angle2_, 0), 2);
    // X would have been 5 high, but B still starts at 0. B's own height of 0 leaves it uncut, with
    // both rows.
    EXPECT_EQ(Heights(first), (std::vector<float>{0, 10}));

    KvSectionRows none(200);
    // A value from outside the library shows that an unknown set name resets the angle.
    angle1_ = 7;
    EXPECT_EQ(library_.GroupToShape("none", 0, none, angle1_, angle2_, 1), 0);
    EXPECT_EQ(angle1_, 0);
}

TEST_F(KvHolderShapeTest, AnExtraHolderGoesWholeOnTopOfTheStack) {
    KvSectionRows out(200);
    const KvHolderGroup& set = library_.Sets()[0];
    // The extra A is not cut at 20 as in the set: its rows 0, 10 and 30 land at 35, 45 and 65. Six
    // rows of the set and three more make nine.
    EXPECT_EQ(library_.StackGroup(set, 0, out, angle1_, angle2_, 0, "A"), 9);
    EXPECT_EQ(Heights(out), (std::vector<float>{0, 10, 20, 20, 30, 35, 35, 45, 65}));
    // The angle is still that of the set; the extra holder does not replace it.
    EXPECT_EQ(angle1_, 45);

    // The run's table bounds the stack; what did not fit is counted.
    KvSectionRows small(4);
    // Of the nine rows four fit, and the return value counts those; CutOff reports the other five.
    EXPECT_EQ(library_.StackGroup(set, 0, small, angle1_, angle2_, 0, "A"), 4);
    EXPECT_EQ(Heights(small), (std::vector<float>{0, 10, 20, 20}));
    EXPECT_EQ(small.CutOff(), 5);
}

TEST_F(KvHolderShapeTest, AHoldersAnglesCountOnlyWhenItIsTilted) {
    KvSectionRows out(200);
    // For a single holder the second argument does raise the rows: T's row at 0 comes out at 5,
    // whereas a set ignores it.
    EXPECT_EQ(library_.HolderToShape("T", 5, out, angle1_, angle2_, 0), 1);
    EXPECT_EQ(angle1_, 0);
    EXPECT_EQ(angle2_, 0);  // ANGLE2 30, but ANGLE1 0
    EXPECT_EQ(Heights(out), std::vector<float>{5});
    // Holders() gives access to the stored holder itself, so this change is seen by the next call.
    // T is the third holder.
    library_.Holders()[2].angle1 = 10;
    EXPECT_EQ(library_.HolderToShape("T", 5, out, angle1_, angle2_, 0), 1);
    EXPECT_EQ(angle1_, 10);
    EXPECT_EQ(angle2_, 30);
    EXPECT_EQ(library_.HolderToShape("none", 5, out, angle1_, angle2_, 0), 0);
    // An unknown holder gives no rows and also clears the 10 left by the call before.
    EXPECT_EQ(angle1_, 0);
}

TEST_F(KvHolderShapeTest, TheRunsUsedFlagsChooseWhatIsExported) {
    KvSectionRows out(200);
    // Marks the set AB and, through it, the holders A and B. With T from the next call that makes
    // three holders and one set.
    library_.GroupToShape("AB", 0, out, angle1_, angle2_, 1);
    library_.HolderToShape("T", 0, out, angle1_, angle2_, 1);
    // Passing 0 adds no mark, and it does not take away the mark B already has.
    library_.HolderToShape("B", 0, out, angle1_, angle2_, 0);  // taken without marking
    EXPECT_EQ(library_.CountUsed(0), 3);
    EXPECT_EQ(library_.CountUsed(1), 1);

    const std::string path = dir_.File("project.hld");
    ASSERT_EQ(library_.WriteFile(path, false), 1);
    KvHolderLibrary exported;
    ASSERT_EQ(exported.ReadFile(path), 1);
    // The holders come out in library order, not in the order they were used. The sets AX and XB
    // were not marked and stay behind.
    EXPECT_EQ(HolderNames(exported), (std::vector<std::string>{"A", "B", "T"}));
    ASSERT_EQ(exported.SetCount(), 1);
    EXPECT_EQ(exported.Sets()[0].name, "AB");

    library_.ClearUsedFlags();
    EXPECT_EQ(library_.CountUsed(0), 0);
    EXPECT_EQ(library_.CountUsed(1), 0);
    const std::string unused = dir_.File("unused.hld");
    // With nothing marked the call still reports success, but it creates no file.
    EXPECT_EQ(library_.WriteFile(unused, false), 1);
    EXPECT_FALSE(vq::FileExists(unused));
}

TEST_F(KvHolderLibraryTest, PartNamesNameTheBitsOfAnError) {
    KvHolderLibrary library;
    ASSERT_EQ(library.ReadFile(kHolderFile), 1);
    std::string text = "x ";
    // The second argument is the bit of the first part name, and each higher bit stands for the
    // next name. 0x80000 is 0x20000 shifted by two, so it picks names[2]. The names are appended,
    // each with a trailing blank, and the result counts them.
    EXPECT_EQ(library.PartNames().MaskToText(0x20000 | 0x80000, 0x20000, text), 2);
    EXPECT_EQ(text, "x チャック ホルダ本体 ");

    // Without part names the bit 0x20000 adds no text; with them, 0x40000 gives the second name.
    EXPECT_EQ(GetErrorCauseText(0x20000 | 0x400, nullptr), "ホルダ が干渉しました。");
    EXPECT_EQ(GetErrorCauseText(0x40000 | 0x400, &library.PartNames()),
              "ナット ホルダ が干渉しました。");
}

// An ASCII STL of the side faces of a square prism of half-width `half` from z0 to z1.
std::string PrismStl(double half, double z0, double z1) {
    const double c[4][2] = {{half, half}, {-half, half}, {-half, -half}, {half, -half}};
    std::string text = "solid prism\n";
    auto facet = [&text](std::initializer_list<std::array<double, 3>> vertices) {
        text += "facet normal 0 0 0\nouter loop\n";
        for (const auto& v : vertices) {
            text += "vertex " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
                    std::to_string(v[2]) + "\n";
        }
        text += "endloop\nendfacet\n";
    };
    for (int i = 0; i < 4; ++i) {
        const double* a = c[i];
        // The remainder joins the last corner to the first, so four corners give four closed
        // sides.
        const double* b = c[(i + 1) % 4];
        // Splits the side along the diagonal from a at z0 to b at z1. A horizontal slice between
        // the ends therefore crosses both triangles, eight for the whole prism.
        facet({{a[0], a[1], z0}, {b[0], b[1], z0}, {b[0], b[1], z1}});
        facet({{a[0], a[1], z0}, {b[0], b[1], z1}, {a[0], a[1], z1}});
    }
    return text + "endsolid prism\n";
}

TEST_F(KvHolderLibraryTest, APolygonHolderHasOneRowPerSliceLevel) {
    // A model read from STL and sliced every 10 mm.
    const std::string stl = dir_.File("prism.stl");
    // The prism reaches 1 mm beyond the first and last slice level, so the slices at 0 and 20 pass
    // through the sides and not along their end edges.
    ASSERT_TRUE(vq::WriteFileAtomically(stl, PrismStl(15, -1, 21)));
    KvStlMesh mesh;
    ASSERT_EQ(mesh.ReadFile(stl), KvStlMesh::kRead);
    // From 0 to 20 in steps of 10: three levels, and so three rows below.
    KvMeshSlicer slicer(0, 20, 10);
    for (int i = 0; i < mesh.TriangleCount(); ++i) slicer.SliceTriangle(mesh.Triangle(i), 0);
    KvHolderLibrary library;
    // 1 means stored, 0 that the slicer holds nothing, and -1 that the library is full. The 5 is
    // the part index given to the rows.
    ASSERT_EQ(library.AddPolygonHolder("アタッチ", slicer, 5), 1);
    KvHolder holder;
    ASSERT_TRUE(library.FindHolder("アタッチ", holder));
    ASSERT_EQ(holder.RowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const KvHolderSegment& row = holder.rows[i];
        EXPECT_EQ(row.kind, KvHolderSegment::kPolygon);
        EXPECT_EQ(row.part, 5);
        EXPECT_EQ(row.z, 10.0 * i);
        // Eight triangles are crossed at a level but four points remain, so the crossing of the
        // diagonal in the middle of a straight side is not kept as a point.
        ASSERT_EQ(row.PointCount(), 4);
        // Every level starts at the same corner, so consecutive polygons line up.
        EXPECT_EQ(row.points[0], holder.rows[0].points[0]);
        // A corner lies 15 times the root of 2 from the axis. A point along a side would be
        // nearer, so this accepts corners alone.
        for (const auto& p : row.points)
            EXPECT_NEAR(std::hypot(p[0], p[1]), 15 * std::sqrt(2.0), 1e-9);
    }
    // The height comes from the last slice level, not from the model's own length of 22.
    EXPECT_EQ(holder.height, 20);

    // The polygon holder goes through the file and into section rows.
    const std::string path = dir_.File("poly.hld");
    ASSERT_EQ(library.WriteFile(path, true), 1);
    KvHolderLibrary reread;
    ASSERT_EQ(reread.ReadFile(path), 1);
    KvSectionRows out(10);
    double a1 = 0, a2 = 0;
    EXPECT_EQ(reread.HolderToShape("アタッチ", 0, out, a1, a2, 0), 3);
    EXPECT_EQ(out.Rows()[2].points.size(), 4u);
    // The row's part index becomes one bit, counted from 0x20000: index 5 gives 0x400000.
    EXPECT_EQ(out.Rows()[1].partBits, 0x20000u << 5);

    // Nothing to slice, or a full library: nothing stored.
    KvMeshSlicer empty(0, 20, 10);
    EXPECT_EQ(library.AddPolygonHolder("空", empty, 0), 0);
    // A library without room refuses even the first holder.
    KvHolderLibrary full(0);
    EXPECT_EQ(full.AddPolygonHolder("アタッチ", slicer, 5), -1);
    EXPECT_EQ(full.HolderCount(), 0);
}

TEST_F(KvHolderLibraryTest, AProjectsOwnHoldersAreSavedBackWithABackupBesideThem) {
    const std::string shared = dir_.File("tools/Varnquil.hld");
    ASSERT_TRUE(vq::WriteFileAtomically(shared, Read(kHolderFile)));
    const std::string own = WriteFile("work/p1.hld", "NUMNAME = 0\nCOUNT = 1\nNAME = 専用\n# e\n");
    ctx_.project.path = dir_.File("work/p1.prj");
    // With this flag the file beside the project is used, named after it: p1.prj leads to p1.hld.
    // With 0 it is the shared file in the tools folder.
    ctx_.project.ownToolFile = 1;

    KvHolderLibrary library;
    ASSERT_EQ(library.LoadHolderFile(Place()), 1);
    EXPECT_EQ(library.FilePath(), own);
    library.AddHolder(HolderOfSteps("追加", {{0, 10}}));
    ASSERT_EQ(library.SaveHolderFile(Place()), 1);
    // Saving goes back to the file that was loaded, so the shared one keeps its bytes.
    EXPECT_EQ(Read(shared), Read(kHolderFile));
    // The backup holds the content from before the save. The file on disk is CP932 while the text
    // here is UTF-8, so the expected text is converted first.
    EXPECT_EQ(Read(dir_.File("work/p1Max.hld")),
              vq::Utf8ToCp932("NUMNAME = 0\nCOUNT = 1\nNAME = 専用\n# e\n").value());
    KvHolderLibrary reread;
    ASSERT_EQ(reread.ReadFile(own), 1);
    EXPECT_EQ(HolderNames(reread), (std::vector<std::string>{"専用", "追加"}));

    // The shared file; a larger backup stays.
    ctx_.project.ownToolFile = 0;
    ASSERT_EQ(library.LoadHolderFile(Place()), 1);
    EXPECT_EQ(library.FilePath(), shared);
    const std::string backup = dir_.File("tools/VarnquilMax.hld");
    // Written by hand to be larger than the holder file, so the save below has a bigger backup
    // that it must not replace.
    ASSERT_TRUE(vq::WriteFileAtomically(backup, std::string(100000, 'b')));
    ASSERT_EQ(library.SaveHolderFile(Place()), 1);
    EXPECT_EQ(Read(backup), std::string(100000, 'b'));
    EXPECT_EQ(Read(shared), Read(kHolderFile));

    // Sets alone are not saved.
    KvHolderLibrary setsOnly;
    setsOnly.AddGroup(Set("S", {}));
    // Reports success without writing. Otherwise a library without holders would replace the
    // shared file's holders with nothing.
    EXPECT_EQ(setsOnly.SaveHolderFile(Place()), 1);
    EXPECT_EQ(Read(shared), Read(kHolderFile));
}

// The holders in memory are saved only into the file they were read from.
TEST_F(KvHolderLibraryTest, AFailedLoadLeavesTheHoldersWithTheFileTheyCameFrom) {
    const std::string shared = dir_.File("tools/Varnquil.hld");
    ASSERT_TRUE(vq::WriteFileAtomically(shared, Read(kHolderFile)));
    KvHolderLibrary library;
    ASSERT_EQ(library.LoadHolderFile(Place()), 1);
    const std::vector<std::string> names = HolderNames(library);
    // Both loads fail with 0. They must leave the path as well as the holders, because a later
    // save writes to that path; a new path with the old holders would put them into another
    // project's file.
    EXPECT_EQ(LoadFromProjectsWithoutFiles([&] { return library.LoadHolderFile(Place()); }),
              (std::vector<int>{0, 0}));
    EXPECT_EQ(library.FilePath(), shared);
    EXPECT_EQ(HolderNames(library), names);

    library.AddHolder(HolderOfSteps("追加", {{0, 10}}));
    ASSERT_EQ(library.SaveHolderFile(Place()), 1);
    // Listing the folder shows that the save made no file for the projects whose loads failed.
    EXPECT_EQ(Files(), (std::vector<std::string>{"tools/Varnquil.hld", "tools/VarnquilMax.hld"}));
    KvHolderLibrary reread;
    ASSERT_EQ(reread.ReadFile(shared), 1);
    EXPECT_EQ(HolderNames(reread).back(), "追加");
}

TEST_F(KvHolderLibraryTest, AFailedSaveIsReportedAndLeavesTheFile) {
    const std::string folder = dir_.File("tools");
    const std::string file = folder + "/Varnquil.hld";
    // This text is nothing the library would write, so finding it afterwards shows that the failed
    // save did not touch the file.
    ASSERT_TRUE(vq::WriteFileAtomically(file, "old"));
    KvHolderLibrary library;
    library.AddHolder(HolderOfSteps("A", {{0, 10}}));
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        folder, [&] { return library.SaveHolderFile(Place()); }, 0, {}));
    EXPECT_EQ(Read(file), "old");
}

}  // namespace
