#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "nc/simulation/KvWorkScript.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"

namespace {

// The project side of the script lines: two maps and the work file in a folder.
class FakeHost : public KvWorkScriptHost {
public:
    KvZmap2& Work() override { return work; }
    KvZmap2& Scratch() override { return scratch; }
    std::string WorkPath() const override { return folder.File("work.zmp"); }
    std::string ProjectFolder() const override { return folder.File(""); }
    void SetTurnedWorkPath(const std::string& path) override { turnedPath = path; }
    void CompareWorkWithScratch() override { ++compared; }
    void ReportScriptError(const std::string& text) override { errors.push_back(text); }

    vqtest::TempFolder folder;
    KvZmap2 work;
    KvZmap2 scratch;
    std::string turnedPath;
    int compared = 0;
    std::vector<std::string> errors;
};

// A 20 x 10 mm block, 5 high, with a step cut into one end so that turning shows.
void MakeCutBlock(KvZmap2& map) {
    ASSERT_EQ(map.CreateBox(ZmapCode::kStock, 20, 10, 5, 0.5f, 0, 0, 0, 0), 1);
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx / 4; ++ix) map.Heights()[map.Index(ix, iy)] = 2.0f;
    }
    map.UpdateMinMax();
}

std::vector<float> HeightsOf(const KvZmap2& map) {
    return {map.Heights().begin(), map.Heights().end()};
}

TEST(KvWorkScript, TurningTwiceGivesTheWorkBack) {
    FakeHost host;
    KvZmap2 cut;
    MakeCutBlock(cut);
    ASSERT_EQ(cut.Save(host.WorkPath()), 1);
    ASSERT_EQ(cut.Save(host.folder.File("work-A.zmp")), 1);
    ASSERT_EQ(host.work.Load(host.WorkPath()), 1);
    KvWorkScript script(host);

    ASSERT_EQ(script.Run("WORK TURN X 0 0 2.5"), KvWorkScript::kDone);
    EXPECT_EQ(host.turnedPath, host.folder.File("work-R.zmp"));
    KvZmap2 once;
    ASSERT_EQ(once.Load(host.turnedPath), 1);
    EXPECT_NE(HeightsOf(once), HeightsOf(cut));

    // The turned work, turned again about the same pivot, is the work it came from.
    ASSERT_EQ(host.work.Load(host.turnedPath), 1);
    ASSERT_EQ(script.Run("WORK TURN X 0 0 2.5"), KvWorkScript::kDone);
    KvZmap2 twice;
    ASSERT_EQ(twice.Load(host.turnedPath), 1);
    EXPECT_EQ(HeightsOf(twice), HeightsOf(cut));
    EXPECT_TRUE(host.errors.empty());
}

// The work starts again as its stock block turned over about the line through the pivot's X and
// Z (its Y only goes into the turned map's header), as the turned work itself is: the block of
// MakeCutBlock (cells 0.25 .. 19.75 in X, base 0, top 5) about X 30, Z 8 has its cells from
// 2 x 30 - 19.75 = 40.25 on, its base at 2 x 8 - 5 = 11 and its top at 2 x 8 - 0 = 16. A turn
// about Y turns it the same way: the turned work and the block it is cut from must agree.
TEST(KvWorkScript, TurningRestartsTheStockBlockTurnedAboutThePivot) {
    for (const auto& [line, axis] :
         {std::pair{"WORK TURN X 30 7 8", 1}, std::pair{"WORK TURN Y 30 7 8", 2}}) {
        SCOPED_TRACE(line);
        FakeHost host;
        MakeCutBlock(host.work);
        ASSERT_EQ(host.work.Save(host.WorkPath()), 1);
        KvWorkScript script(host);
        ASSERT_EQ(script.Run(line), KvWorkScript::kDone);
        EXPECT_TRUE(host.errors.empty());

        const KvZmapHeader& block = host.work.Header();
        EXPECT_FLOAT_EQ(block.originX, 40.25f);
        EXPECT_FLOAT_EQ(block.originY, 0.25f);
        EXPECT_FLOAT_EQ(block.baseZ, 11);
        EXPECT_FLOAT_EQ(block.maxZ, 16);
        EXPECT_EQ(block.turnOverAxis, 0);
        for (float h : host.work.Heights()) ASSERT_FLOAT_EQ(h, 16);

        // The work as it was, turned: its step (2 high at X below 5) now lies at X above 55.
        KvZmap2 turned;
        ASSERT_EQ(turned.Load(host.turnedPath), 1);
        EXPECT_EQ(turned.Header().turnOverAxis, axis);
        EXPECT_FLOAT_EQ(turned.Header().originX, 40.25f);
        EXPECT_FLOAT_EQ(turned.Header().baseZ, 11);
        EXPECT_FLOAT_EQ(turned.Heights()[turned.Index(0, 0)], 16 - 5);
        EXPECT_FLOAT_EQ(turned.Heights()[turned.Index(turned.Header().nx - 1, 0)], 16 - 2);
    }
}

// The product map beside the work ("-A") follows the turn into its own file ("-S"), turned about
// the same pivot as the work: MakeCutBlock's product (cells 0.25 .. 19.75, 5 high with the first
// quarter at 2) about X 30, Z 8 has its first cell at 2 x 30 - 19.75 = 40.25, where the end that
// was 5 high is now 2 x 8 - 5 = 11, and its last cell, the step's end, at 2 x 8 - 2 = 14.
TEST(KvWorkScript, TurningTurnsTheProductMapAboutTheSamePivot) {
    FakeHost host;
    MakeCutBlock(host.work);
    ASSERT_EQ(host.work.Save(host.WorkPath()), 1);
    KvZmap2 product;
    MakeCutBlock(product);
    ASSERT_EQ(product.Save(host.folder.File("work-A.zmp")), 1);
    KvWorkScript script(host);
    ASSERT_EQ(script.Run("WORK TURN X 30 7 8"), KvWorkScript::kDone);
    EXPECT_TRUE(host.errors.empty());

    KvZmap2 turned;
    ASSERT_EQ(turned.Load(host.folder.File("work-S.zmp")), 1);
    const KvZmapHeader& h = turned.Header();
    EXPECT_EQ(h.turnOverAxis, 1);
    EXPECT_FLOAT_EQ(h.pivotX, 30);
    EXPECT_FLOAT_EQ(h.pivotZ, 8);
    EXPECT_FLOAT_EQ(h.originX, 40.25f);
    EXPECT_FLOAT_EQ(h.baseZ, 11);
    EXPECT_FLOAT_EQ(turned.Heights()[turned.Index(0, 0)], 11);
    EXPECT_FLOAT_EQ(turned.Heights()[turned.Index(h.nx - 1, h.ny - 1)], 14);
    // The product the project keeps is left as it was.
    KvZmap2 kept;
    ASSERT_EQ(kept.Load(host.folder.File("work-A.zmp")), 1);
    EXPECT_EQ(HeightsOf(kept), HeightsOf(product));
}

TEST(KvWorkScript, CheckLoadsTheProductMapAndComparesTheWork) {
    FakeHost host;
    KvZmap2 product;
    MakeCutBlock(product);
    ASSERT_EQ(product.Save(host.folder.File("work-B.zmp")), 1);
    KvWorkScript script(host);
    EXPECT_EQ(script.Run("WORK CHECK B"), KvWorkScript::kDone);
    EXPECT_EQ(host.compared, 1);
    EXPECT_EQ(HeightsOf(host.scratch), HeightsOf(product));
    EXPECT_EQ(host.work.Header().mapKind, 2);  // shown as a comparison
    // A product that is not there is an error, and nothing is compared.
    EXPECT_EQ(script.Run("WORK CHECK C"), KvWorkScript::kFailed);
    EXPECT_EQ(host.compared, 1);
    EXPECT_EQ(host.errors.size(), 1u);
}

TEST(KvWorkScript, MalformedLinesAreReportedAndChangeNothing) {
    const char* const malformed[] = {"WORK",
                                     "WORK LOAD",
                                     "WORK ADD",
                                     "WORK TURN X 1 2",
                                     "WORK TURN Z 0 0 0",
                                     "WORK TURN X 0 0 a",
                                     "WORK MIRROR",
                                     "WORK MIRROR 1 2",
                                     "WORK CHECK",
                                     "WORK CHECK AB"};
    for (const char* line : malformed) {
        SCOPED_TRACE(line);
        FakeHost host;
        MakeCutBlock(host.work);
        const std::vector<float> before = HeightsOf(host.work);
        KvWorkScript script(host);
        EXPECT_EQ(script.Run(line), KvWorkScript::kMalformed);
        EXPECT_EQ(host.errors.size(), 1u);
        EXPECT_EQ(HeightsOf(host.work), before);
    }
    FakeHost host;
    KvWorkScript script(host);
    for (const char* line : {"# WORK LOAD a", "WORK FOO 1", "G01 X1.", ""}) {
        EXPECT_EQ(script.Run(line), KvWorkScript::kIgnored) << line;
    }
    EXPECT_TRUE(host.errors.empty());
}

TEST(KvWorkScript, TurningWithoutAProductMapTurnsTheWorkOnly) {
    FakeHost host;
    MakeCutBlock(host.work);
    ASSERT_EQ(host.work.Save(host.WorkPath()), 1);
    KvWorkScript script(host);
    EXPECT_EQ(script.Run("WORK TURN X 0 0 2.5"), KvWorkScript::kDone);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(vq::FileExists(host.folder.File("work-R.zmp")));
    EXPECT_FALSE(vq::FileExists(host.folder.File("work-S.zmp")));
}

TEST(KvWorkScript, LoadAddAndMirror) {
    FakeHost host;
    KvZmap2 block;
    MakeCutBlock(block);
    // A name is the rest of the line, blanks inside included.
    ASSERT_EQ(block.Save(host.folder.File("left part.zmp")), 1);
    KvWorkScript script(host);
    ASSERT_EQ(script.Run("WORK LOAD left part  "), KvWorkScript::kDone);
    EXPECT_EQ(HeightsOf(host.work), HeightsOf(block));
    ASSERT_EQ(script.Run("WORK ADD left part"), KvWorkScript::kDone);
    EXPECT_EQ(HeightsOf(host.work), HeightsOf(block));  // the union with itself
    // Adding a lower block keeps the higher of each cell: the step (2 high) rises to the added
    // 3.5, the rest stays at 5.
    KvZmap2 low;
    ASSERT_EQ(low.CreateBox(ZmapCode::kStock, 20, 10, 3.5f, 0.5f, 0, 0, 0, 0), 1);
    ASSERT_EQ(low.Save(host.folder.File("low.zmp")), 1);
    ASSERT_EQ(script.Run("WORK ADD low"), KvWorkScript::kDone);
    const KvZmapHeader& h = host.work.Header();
    EXPECT_FLOAT_EQ(host.work.Heights()[host.work.Index(0, 0)], 3.5f);
    EXPECT_FLOAT_EQ(host.work.Heights()[host.work.Index(h.nx - 1, 0)], 5);
    // Mirrored about Z 2.5, end for end: the far end (5) comes first at 2 x 2.5 - 5 = 0, the
    // step (3.5) last at 2 x 2.5 - 3.5 = 1.5.
    ASSERT_EQ(script.Run("WORK MIRROR 2.5"), KvWorkScript::kDone);
    EXPECT_FLOAT_EQ(host.work.Header().pivotZ, 2.5f);
    EXPECT_FLOAT_EQ(host.work.Heights()[host.work.Index(0, 0)], 0);
    EXPECT_FLOAT_EQ(host.work.Heights()[host.work.Index(h.nx - 1, 0)], 1.5f);
    EXPECT_TRUE(host.errors.empty());

    // Names are files of the project folder: a folder part is refused.
    for (const char* line : {"WORK LOAD ../left part", "WORK ADD sub/left part", "WORK LOAD ..",
                             "WORK ADD C:left part"}) {
        EXPECT_EQ(script.Run(line), KvWorkScript::kMalformed) << line;
    }
    EXPECT_EQ(host.errors.size(), 4u);
}

}  // namespace
