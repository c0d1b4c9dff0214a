/*
 * Checks the shank outline built above a tool's cutting edge, then checks that the tool page's
 * preview and the calculation run derive the same cutter from one tool record. The profile tests
 * call BuildShankProfile directly and compare rows of size and height. The comparison tests send a
 * table of tools down both routes, BuildToolAssembly for the run and a real tool page for the
 * preview, and compare the two outlines field by field. The last test measures the preview's
 * bounding box.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "nc/run/KvCalcToolAssembly.h"
#include "tests/support/ShankTools.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvCutterShape.h"
#include "tooling/KvToolSetDlg.h"

namespace {

using vqtest::FlatTool;
using vqtest::TaperTool;

// Reduces each row to its size and its height above the tip, so whole profiles compare in one
// check; the rows' other fields are left out.
std::vector<std::pair<float, float>> SizesAndHeights(const std::vector<KvHolderSection>& rows) {
    std::vector<std::pair<float, float>> out;
    for (const KvHolderSection& row : rows) out.emplace_back(row.sizeA, row.z);
    return out;
}

TEST(ShankProfileTest, StraightShankGivesTwoRowsBelowTheHolder) {
    KvToolRecord tool = FlatTool(10, 10, 30);
    std::vector<KvHolderSection> rows;
    ASSERT_TRUE(BuildShankProfile(tool, 10, rows));
    // A shank of constant width needs just its two ends: the top of the 10 mm cutting length and
    // the stick-out at 30.
    const std::vector<std::pair<float, float>> expected{{10.0f, 10.0f}, {10.0f, 30.0f}};
    EXPECT_EQ(SizesAndHeights(rows), expected);
    for (const KvHolderSection& row : rows) EXPECT_EQ(row.partBits, 0x10000u);
}

TEST(ShankProfileTest, CuttingLengthReachingTheStickOutGivesNoProfile) {
    KvToolRecord tool = FlatTool(10, 30, 30);
    // Starts with one stale row, to show that the call clears the list and does not append to it.
    // An empty profile still counts as success.
    std::vector<KvHolderSection> rows{KvHolderSection{}};
    ASSERT_TRUE(BuildShankProfile(tool, 30, rows));
    EXPECT_TRUE(rows.empty());
}

TEST(ShankProfileTest, TaperShankStacksNeckTaperAndShank) {
    KvToolRecord tool = TaperTool(45);
    tool.tLowDiam = 5.8;
    std::vector<KvHolderSection> rows;
    ASSERT_TRUE(BuildShankProfile(tool, 8, rows));
    // tan 45 = 1: the taper rises (10 - 5.8) / 2 = 2.1 above the neck.
    ASSERT_EQ(rows.size(), 4u);
    // The neck keeps its 5.8 from the cutting length at 8 up to the taper's start at 20, the taper
    // widens to 10 at 22.1, and the shank runs on to 60.
    EXPECT_FLOAT_EQ(rows[0].sizeA, 5.8f);
    EXPECT_FLOAT_EQ(rows[0].z, 8.0f);
    EXPECT_FLOAT_EQ(rows[1].z, 20.0f);
    EXPECT_FLOAT_EQ(rows[2].sizeA, 10.0f);
    EXPECT_NEAR(rows[2].z, 22.1f, 1e-4);
    EXPECT_FLOAT_EQ(rows[3].sizeA, 10.0f);
    EXPECT_FLOAT_EQ(rows[3].z, 60.0f);
}

// The tool window's preview and the calculation run take one tool record to the same cutter
// and shank: the fields that describe the tool agree, only the placement differs.
class PreviewShowsTheRunsCutterTest : public vqtest::ToolFolderFixture {
protected:
    // The outline the run builds its assembly from (no added paths, so the edge is the
    // cutting length).
    KvCutterOutline RunOutline(KvToolRecord tool, int centreFlag) {
        const KvToolAssemblyEnv env{.settings = param_};
        const KvCalcSetData block;
        KvBuiltToolAssembly built =
            BuildToolAssembly(env, tool, {}, 0, 0, 0.05, 0.1, block, centreFlag, 0, nullptr);
        EXPECT_TRUE(built);
        return built.cutter;
    }

    // Opens the tool page on the tool and previews it as the tool window does; the holder's
    // distance above the tip.
    double Preview(KvToolRecord tool, int centreFlag) {
        // A new page for each tool keeps earlier tools out of its library. It stays in page_ so
        // that the test can read the preview afterwards.
        page_ = std::make_unique<KvToolSetDlg>(param_, ToolEnv(), nullptr, false);
        // The tool has to be in the library before SelectTool can find it by name, and the preview
        // is built from the fields that the selection fills.
        page_->Library().AppendTool(tool);
        page_->Create();
        page_->ShowPanel();
        EXPECT_TRUE(page_->SelectTool(tool.name));
        double corner = 0;
        return page_->BuildPreview(0, 0, 0, 0, 0, centreFlag, 0, corner,
                                   [](double angle) { return angle; });
    }

    // The outline the tool page's preview builds from the tool shown in its fields.
    KvCutterOutline PreviewOutline(const KvToolRecord& tool, int centreFlag) {
        // Preview must run first, since it builds the triangles and the outline read below.
        EXPECT_GT(Preview(tool, centreFlag), 0);
        EXPECT_FALSE(page_->Preview().Triangles().empty());
        // Without an outline an empty one is returned, so the comparison fails by its values
        // instead of through a null pointer.
        return page_->PreviewOutline() ? *page_->PreviewOutline() : KvCutterOutline{};
    }

    std::unique_ptr<KvToolSetDlg> page_;
};

struct ToolCase {
    const char* name;
    KvToolRecord tool;
    // Cases that leave this out are given by their tip; 1 asks for the centre.
    int centreFlag = 0;
};

// The edge is 10 and the stick-out 30, which leaves 20 mm of shank unless a case changes the edge.
KvToolRecord Kind(int type, double diameter, double radius) {
    KvToolRecord tool = FlatTool(diameter, 10, 30);
    tool.type = type;
    tool.rad = radius;
    return tool;
}

std::vector<ToolCase> ToolCases() {
    KvToolRecord strayAngle = Kind(KvToolRecord::kFlat, 10, 0);
    strayAngle.ang = 5;  // a flat cutter ignores it; the record keeps it
    KvToolRecord drill = Kind(KvToolRecord::kDrill, 8, 0);
    drill.ang = 118;
    KvToolRecord taper = Kind(KvToolRecord::kTaper, 4, 0);
    taper.ang = 3;
    taper.tType = KvToolRecord::kTaperShank;
    taper.tStart = 15;
    taper.tDiam = 10;
    taper.tAng = 20;
    // Narrower than the 4 mm cutter, so the neck must take its width from this field and not from
    // the cutter.
    taper.tLowDiam = 3.5;
    KvToolRecord narrowShank = Kind(KvToolRecord::kFlat, 10, 0);
    narrowShank.tDiam = 8;
    KvToolRecord wideShank = Kind(KvToolRecord::kFlat, 6, 0);
    wideShank.tDiam = 10;
    KvToolRecord nose = Kind(KvToolRecord::kBall, 6, 3);
    nose.tType = KvToolRecord::kTaperShank;
    nose.tStart = 12;
    nose.tDiam = 12;
    nose.tUpdiam = 8;
    nose.tAng = 30;
    // The end length lies between the taper's start at 12 and the stick-out at 30, and the upper
    // diameter of 8 between the ball's 6 and the shank's 12.
    nose.tpNoseLen = 25;
    KvToolRecord reachesStickOut = Kind(KvToolRecord::kFlat, 10, 0);
    // Equal to the stick-out, so no shank is left, as in the profile test with a cutting length of
    // 30.
    reachesStickOut.edge = 30;
    return {
        {"flat", Kind(KvToolRecord::kFlat, 10, 0)},
        {"flat with an angle", strayAngle},
        {"ball", Kind(KvToolRecord::kBall, 6, 3)},
        {"ball from its centre", Kind(KvToolRecord::kBall, 6, 3), 1},
        {"radius", Kind(KvToolRecord::kCornerRadius, 10, 1)},
        {"radius from its centre", Kind(KvToolRecord::kCornerRadius, 10, 1), 1},
        {"radius without a radius", Kind(KvToolRecord::kCornerRadius, 10, 0), 1},
        {"drill", drill},
        {"taper with a lower diameter", taper},
        {"shank narrower than the cutter", narrowShank},
        {"shank wider than the cutter", wideShank},
        {"taper end length", nose},
        {"edge reaching the stick-out", reachesStickOut},
    };
}

TEST_F(PreviewShowsTheRunsCutterTest, EveryFieldThatDescribesTheToolAgrees) {
    param_.optRadiusCen = 1;  // radius tools too are given by their corner centre when asked
    for (const ToolCase& c : ToolCases()) {
        // Names the tool in a failure, since every case runs through the same checks.
        SCOPED_TRACE(c.name);
        const KvCutterOutline run = RunOutline(c.tool, c.centreFlag);
        const KvCutterOutline preview = PreviewOutline(c.tool, c.centreFlag);
        const KvToolAssembly::Shape& a = run.shape;
        const KvToolAssembly::Shape& b = preview.shape;
        // Compared exactly, without a tolerance: both routes must reach the same values, not
        // merely close ones.
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.diameter, b.diameter);
        EXPECT_EQ(a.secondSize, b.secondSize);
        EXPECT_EQ(a.angle, b.angle);
        EXPECT_EQ(a.cuttingLength, b.cuttingLength);
        EXPECT_EQ(a.insertHeight, b.insertHeight);
        EXPECT_EQ(a.insertWidth, b.insertWidth);
        EXPECT_EQ(a.barrelHeight, b.barrelHeight);
        EXPECT_EQ(a.barrelRadius, b.barrelRadius);
        EXPECT_EQ(a.lensRadius, b.lensRadius);
        EXPECT_EQ(a.pivotZ, b.pivotZ);
        EXPECT_EQ(a.referenceFlag, b.referenceFlag);
        EXPECT_EQ(SizesAndHeights(run.shank), SizesAndHeights(preview.shank));
    }
}

TEST_F(PreviewShowsTheRunsCutterTest, ThePreviewsShankEndsAtTheStickOutWhereTheHolderSits) {
    KvToolRecord tool = Kind(KvToolRecord::kFlat, 6, 0);
    tool.tDiam = 10;
    // The returned holder distance equals the tool's stick-out, and the drawn shank has to end at
    // the same height or a gap would show below the holder.
    EXPECT_DOUBLE_EQ(Preview(tool, 0), 30);
    EXPECT_NEAR(page_->Preview().BoxMax()[2], 30, 1e-3);
    // The shank's 10 mm, not the cutter's 6, from the edge up.
    EXPECT_NEAR(page_->Preview().BoxMax()[0], 5, 1e-3);
}

}  // namespace
