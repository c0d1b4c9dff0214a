#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/KvMatrix4.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCViewData.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/support/RecordingGLCalls.h"

namespace {

using Calls = std::vector<std::string>;
using Rgb = KvFeedColor::Rgb;

std::string Text(const KvCoordPoint& p) {
    return nctest::Num(p[0].mm) + " " + nctest::Num(p[1].mm) + " " + nctest::Num(p[2].mm);
}

class KvNCViewDataTest : public nctest::NcFixture {
protected:
    // The calls compiled into the list, between its NewList and EndList.
    Calls List(unsigned id) const {
        Calls out;
        bool inside = false;
        for (const std::string& call : gl.calls) {
            if (call == "NewList " + std::to_string(id)) {
                inside = true;
                out.clear();
            } else if (inside && call == "EndList") {
                inside = false;
            } else if (inside) {
                out.push_back(call);
            }
        }
        return out;
    }
    // The vertices of a list, in millimetres.
    static std::vector<std::array<double, 3>> Vertices(const Calls& list) {
        std::vector<std::array<double, 3>> out;
        for (const std::string& call : list) {
            double x, y, z;
            if (std::sscanf(call.c_str(), "Vertex %lf %lf %lf", &x, &y, &z) == 3) {
                out.push_back({std::round(x * 1e6) / 1e3, std::round(y * 1e6) / 1e3,
                               std::round(z * 1e6) / 1e3});
            }
        }
        return out;
    }

    KvNCViewEnv Env(const KvGLHandle& handle = {}) {
        return {.state = state,
                .machine = &machine,
                .programs = slots,
                .rapidFeed = 6000,
                .gl = handle};
    }
    KvCoordPoint Build(KvNCData& program, const KvCoordOffset& start,
                       const KvGLHandle& handle = {}) {
        KvCoordPoint position = QuantizePoint(start);
        EXPECT_EQ(program.CalcViewData(position, Env(handle)), 1);
        return position;
    }

    // A program of one valid block of the motion along X from the origin: `pieces` sub-segments
    // `spacing` mm apart, then the block's own end.
    KvNCData& Straight(int motion, int pieces, double spacing) {
        KvNCData& p = NewProgram(0);
        p.ReserveBlocks(1);
        p.blockCount = 1;
        KvNCBlock& b = p.blocks[0];
        b.motionCode = static_cast<std::uint8_t>(motion);
        b.axisMask = 7;
        for (int i = 0; i < pieces; ++i) {
            b.SetSegment(i, motion, QuantizePoint({(i + 1) * spacing, 0, 0}), 99, 100);
        }
        b.SetMove(motion, QuantizePoint({(pieces + 1) * spacing, 0, 0}), 99, 100);
        p.SetValid(1);
        return p;
    }

    vqtest::RecordingGLCalls gl;
    KvGLContext glContext{gl};
    std::vector<KvNCData*> slots;
};

// Main program: 40 mm down at rapid, 10 mm down at F100, 40 mm along X at F200 (divided into
// four pieces), a counter-clockwise R10 quarter arc at F200, 10 mm up at rapid, the sub-program,
// and a rapid over the 3-4-5 diagonal of 50 mm from where the sub-program ends. The sub-program,
// started at (50, 10, 10): 5 mm down and 20 mm along Y at F50, 5 mm up at rapid.
TEST_F(KvNCViewDataTest, LengthsTimesAndPathBoxOfAProgramWithASubProgram) {
    KvNCData& main = Load({"O1", "G90 G00 X0 Y0 Z10.", "G01 Z0 F100", "X40. F200",
                           "G03 X50. Y10. R10.", "G00 Z10.", "M98 P100", "G00 X10. Y0", "M30"},
                          0);
    KvNCData& sub = Load({"O100", "G01 Z5. F50", "Y30.", "G00 Z10.", "M99"}, 1);
    ASSERT_EQ(main.blocks[3].SegCount(), 3);
    slots = {&main, &sub};

    EXPECT_EQ(Text(Build(main, {0, 0, 50}, glContext.MakeHandle())), "10 0 10");

    const double arc = 5 * std::numbers::pi;
    EXPECT_NEAR(main.view.rapidLength, 40 + 10 + 50, 1e-9);
    EXPECT_NEAR(main.view.feedLength, 10 + 40 + arc, 0.005);
    EXPECT_NEAR(main.view.rapidTime, 100.0 / 6000, 1e-12);
    EXPECT_NEAR(main.view.feedTime, 10.0 / 100 + (40 + arc) / 200, 0.00003);
    EXPECT_EQ(main.view.pathBox, (std::array<double, 6>{0, 0, 0, 50, 10, 10}));
    EXPECT_EQ(main.view.highestZ, 10);
    EXPECT_EQ(Text(main.displayOrigin), "0 0 50");

    EXPECT_EQ(Text(sub.displayOrigin), "50 10 10");
    EXPECT_NEAR(sub.view.rapidLength, 5, 1e-9);
    EXPECT_NEAR(sub.view.feedLength, 25, 1e-9);
    EXPECT_NEAR(sub.view.feedTime, 0.5, 1e-12);
    EXPECT_EQ(sub.view.pathBox, (std::array<double, 6>{50, 10, 5, 50, 30, 10}));
    EXPECT_EQ(state.subCalls.count, 0);

    // The sub-program's lists are compiled apart: no list is begun inside another, and each
    // program's cutting list holds its own moves only.
    int open = 0;
    for (const std::string& call : gl.calls) {
        if (call.starts_with("NewList")) {
            EXPECT_EQ(open, 0);
            ++open;
        }
        if (call == "EndList") --open;
    }
    EXPECT_EQ(Vertices(List(sub.DisplayList())),
              (std::vector<std::array<double, 3>>{
                  {50, 10, 5}, {50, 10, 10}, {50, 20, 5}, {50, 10, 5}, {50, 30, 5}, {50, 20, 5}}));
    for (const auto& v : Vertices(List(main.DisplayList()))) EXPECT_NE(v[2], 5);
}

TEST_F(KvNCViewDataTest, ListsHoldTheRapidAndCuttingStripsInMetres) {
    settings.calcDefaults.ncColor = 1;
    KvNCData& p = Load({"G00 X10. Y0 Z10.", "G01 Z0 F500", "X20. F1000", "X30."});
    Build(p, {0, 0, 10}, glContext.MakeHandle());
    EXPECT_EQ(List(p.rapidList.DisplayList()),
              (Calls{"Color 0.9 0.2 0.2", "Enable 2852", "LineStipple 1 61680", "Begin 3",
                     "Vertex 0.01 0 0.01", "Vertex 0 0 0.01", "End"}));
    // Coloured by feed: a new colour only where the feed changes.
    EXPECT_EQ(
        List(p.DisplayList()),
        (Calls{"Disable 2852", "Color 0 0.989899 1", "Begin 3", "Vertex 0.01 0 0",
               "Vertex 0.01 0 0.01", "End", "Color 0 1 0", "Begin 3", "Vertex 0.02 0 0",
               "Vertex 0.01 0 0", "End", "Begin 3", "Vertex 0.03 0 0", "Vertex 0.02 0 0", "End"}));
    // The rapid list's vertices count in the program's box, not in the path box.
    EXPECT_EQ(p.BoxMin(), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(p.BoxMax(), (std::array<double, 3>{30, 0, 10}));
    EXPECT_EQ(p.view.pathBox, (std::array<double, 6>{10, 0, 0, 30, 0, 10}));
}

TEST_F(KvNCViewDataTest, WithoutGLNothingIsCompiledAndEverythingIsMeasured) {
    KvNCData& p = Load({"G00 X10. Y0 Z10.", "G01 Z0 F500"});
    Build(p, {0, 0, 10});
    EXPECT_EQ(p.DisplayList(), 0u);
    EXPECT_NEAR(p.view.rapidLength, 10, 1e-9);
    EXPECT_NEAR(p.view.feedLength, 10, 1e-9);
}

TEST_F(KvNCViewDataTest, FirstMoveAtFeedStartsAtTheStartPositionInBothPasses) {
    KvNCData& p = Load({"G01 X10. Y0 Z0 F100", "G00 Z5."});
    Build(p, {0, 0, 5}, glContext.MakeHandle());
    EXPECT_EQ(Vertices(List(p.DisplayList())),
              (std::vector<std::array<double, 3>>{{10, 0, 0}, {0, 0, 5}}));
    EXPECT_EQ(Vertices(List(p.rapidList.DisplayList())),
              (std::vector<std::array<double, 3>>{{10, 0, 5}, {10, 0, 0}}));
}

// A T word's block is no move of its own; a work offset moves every later point.
TEST_F(KvNCViewDataTest, NotesOfABlockDecideWhatIsDrawnAndWhere) {
    machine.work.offsets[0] = {100, 0, 0};
    KvNCData& p = Load({"G00 X10. Y0 Z0", "T2 G00 X50.", "G01 X60. F100", "G54", "G01 X70."});
    Build(p, {0, 0, 0}, glContext.MakeHandle());
    // The cutting pass starts with the offset in force at the start, not with the G54 that the
    // rapid pass met, and the offset applies from its block on.
    EXPECT_EQ(
        Vertices(List(p.DisplayList())),
        (std::vector<std::array<double, 3>>{{60, 0, 0}, {10, 0, 0}, {170, 0, 0}, {60, 0, 0}}));
    EXPECT_NEAR(p.view.rapidLength, 10, 1e-9);
    EXPECT_EQ(state.workOffset[0].mm, 100);
}

// In one colour a divided straight move of three or more pieces is one line; a finely divided
// arc is drawn in chords over every K-th piece and the last.
TEST_F(KvNCViewDataTest, OneColourDrawsDividedMovesWithFewerLines) {
    struct Case {
        int motion, pieces;
        double spacing;
        int colourMode, step, strips;
    };
    const Case cases[] = {
        {kMotionArcCw, 30, 0.25, 0, 4, 8},  {kMotionArcCcw, 18, 1.0, 0, 2, 10},
        {kMotionArcCw, 30, 20.0, 0, 1, 31}, {kMotionArcCw, 2, 0.25, 0, 1, 3},
        {kMotionArcCw, 30, 0.25, 1, 1, 31}, {kMotionLinear, 3, 5.0, 0, 0, 1},
        {kMotionLinear, 2, 5.0, 0, 1, 3},   {kMotionLinear, 3, 5.0, 1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.motion) + " " + std::to_string(c.pieces) + " " +
                     std::to_string(c.spacing) + " colour " + std::to_string(c.colourMode));
        gl.calls.clear();
        KvNCData& p = Straight(c.motion, c.pieces, c.spacing);
        p.calc.ncColor = c.colourMode;
        Build(p, {0, 0, 0}, glContext.MakeHandle());
        const auto vertices = Vertices(List(p.DisplayList()));
        ASSERT_EQ(vertices.size(), 2u * c.strips);
        // The first line ends at the step-th piece (a straight move drawn whole: at its end);
        // the last one at the block's end.
        const double firstEnd = c.step == 0 ? (c.pieces + 1) * c.spacing : c.step * c.spacing;
        EXPECT_NEAR(vertices[0][0], firstEnd, 1e-9);
        EXPECT_NEAR(vertices[vertices.size() - 2][0], (c.pieces + 1) * c.spacing, 1e-9);
        // Pieces get their measured lengths only when every piece is drawn.
        EXPECT_EQ(p.blocks[0].GetSegment(0).length, c.step == 1 ? c.spacing : 99);
    }
}

TEST_F(KvNCViewDataTest, FeedColourScale) {
    KvFeedColor scale(10, 1000, 10000);
    struct Case {
        int feed;
        Rgb rgb;
    };
    const Case cases[] = {
        {5, {0, 0, 1}},    {10, {0, 0, 1}},    {505, {0, 1, 1}},   {1000, {0, 1, 0}},
        {5500, {1, 1, 0}}, {10000, {1, 0, 0}}, {20000, {1, 0, 0}}, {257, {0, 0.49899f, 1}},
    };
    for (const Case& c : cases) {
        const Rgb rgb = scale.ColourOf(c.feed);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 1e-5) << c.feed;
    }
    // A low feed at or above the middle one, and a high one at or below it, are moved off it.
    KvFeedColor squeezed(2000, 1000, 500);
    EXPECT_EQ(squeezed.ColourOf(999), (Rgb{0, 0, 1}));
    EXPECT_EQ(squeezed.ColourOf(1001), (Rgb{1, 0, 0}));

    Rgb colour{};
    EXPECT_TRUE(scale.Select(1000, colour));
    EXPECT_EQ(colour, (Rgb{0, 1, 0}));
    EXPECT_FALSE(scale.Select(1000, colour));
    EXPECT_FALSE(scale.Select(0, colour));
    EXPECT_TRUE(scale.Select(1000, colour));
}

TEST_F(KvNCViewDataTest, StartPositionOutOfDateBeyondOneMicrometreStep) {
    KvNCData& p = Load({"G01 X10. Y0 Z0 F100"});
    Build(p, {0, 0, 10});
    p.CompareStartPosition(QuantizePoint({0, 0.001, 10}));
    EXPECT_EQ(p.view.outOfDate, 0);
    p.CompareStartPosition(QuantizePoint({0, 0, 10.002}));
    EXPECT_EQ(p.view.outOfDate, 1);
    p.CompareStartPosition(QuantizePoint({0, 0, 10}));
    EXPECT_EQ(p.view.outOfDate, 1);
    Build(p, {0, 0, 10.002});
    EXPECT_EQ(p.view.outOfDate, 0);
}

TEST_F(KvNCViewDataTest, MergeBoundsWidensByThePathBoxOfValidPrograms) {
    KvNCData& p = Load({"G00 X0 Y0 Z10.", "G01 X-5. Y20. Z-1. F100"});
    std::array<double, 6> box{0, 0, 0, 1, 1, 1};
    EXPECT_EQ(p.MergeBounds(box), 0);  // nothing drawn yet
    Build(p, {0, 0, 10});
    EXPECT_EQ(p.MergeBounds(box), 1);
    EXPECT_EQ(box, (std::array<double, 6>{-5, 0, -1, 1, 20, 10}));
    p.SetValid(0);
    box = {0, 0, 0, 1, 1, 1};
    EXPECT_EQ(p.MergeBounds(box), 0);
    EXPECT_EQ(box, (std::array<double, 6>{0, 0, 0, 1, 1, 1}));
    // Clearing the program empties the path box.
    p.ClearProgram(false);
    p.SetValid(1);
    EXPECT_EQ(p.MergeBounds(box), 0);
    EXPECT_TRUE(p.view.PathBoxEmpty());
}

TEST_F(KvNCViewDataTest, PickReturnsTheBlockOfTheNearestPiece) {
    KvNCData& p = Load({"G00 X0 Y0 Z10.", "G01 Z0 F100", "X30.", "Y20."});
    KvPathPick pick;
    pick.point = {12, 0.5, 0};
    pick.start = QuantizePoint({0, 0, 10});
    pick.best = 1;
    const KvMatrix4 identity;
    EXPECT_EQ(p.PickSegment(identity, pick), 2);
    EXPECT_EQ(pick.block, &p.blocks[2]);
    EXPECT_DOUBLE_EQ(pick.best, 0.5);
    EXPECT_EQ(pick.segment, (std::array<double, 6>{10, 0, 0, 20, 0, 0}));

    // Nothing nearer than the best distance so far: outputs untouched.
    pick.point = {12, 0.7, 0};
    EXPECT_EQ(p.PickSegment(identity, pick), -1);
    EXPECT_EQ(pick.block, &p.blocks[2]);

    // Seen from the side (turned about X) the plunge lies in the plane of the view.
    KvMatrix4 side;
    side.SetRotation(90, 1);
    pick = KvPathPick{};
    pick.point = {0.2, 0, 4};
    pick.start = QuantizePoint({0, 0, 10});
    pick.best = 1;
    EXPECT_EQ(p.PickSegment(side, pick), 1);
    EXPECT_NEAR(pick.best, 0.2, 1e-9);
}

TEST_F(KvNCViewDataTest, ProjectPointOnSegment) {
    struct Case {
        std::array<double, 3> a, b;
        double x, y;
        int result;
        double footX, footY, distance;
    };
    const Case cases[] = {
        // Along X: strictly between the ends only.
        {{0, 0, 0}, {10, 0, 0}, 4, 2, 1, 4, 0, 2},
        {{0, 0, 0}, {10, 0, 0}, 0, 2, 0, 0, 0, 0},
        {{0, 0, 0}, {10, 0, 0}, 10, 2, 0, 0, 0, 0},
        // Along Y, backwards.
        {{3, 10, 0}, {3, 0, 0}, 1, 5, 1, 3, 5, 2},
        {{3, 10, 0}, {3, 0, 0}, 1, 10, 0, 0, 0, 0},
        // Oblique: both ends are taken, beyond them nothing.
        {{0, 0, 0}, {4, 4, 0}, 0, 2, 1, 1, 1, std::sqrt(2.0)},
        {{0, 0, 0}, {4, 4, 0}, 0, 0, 1, 0, 0, 0},
        {{0, 0, 0}, {4, 4, 0}, 4, 4, 1, 4, 4, 0},
        {{0, 0, 0}, {4, 4, 0}, 5, 5, 0, 0, 0, 0},
        // A point, seen along the view: no segment.
        {{1, 1, 0}, {1, 1, 5}, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double fx = 0, fy = 0, d = 0;
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        ASSERT_EQ(ProjectPointOnSegment(c.a, c.b, c.x, c.y, fx, fy, d), c.result);
        if (c.result == 0) continue;
        EXPECT_NEAR(fx, c.footX, 1e-9);
        EXPECT_NEAR(fy, c.footY, 1e-9);
        EXPECT_NEAR(d, c.distance, 1e-9);
    }
}

TEST_F(KvNCViewDataTest, ErrorMarksOverErrorMovesAndOverloadedPieces) {
    KvNCData& p = Load({"G00 X0 Y0 Z0", "G01 X10. F3000", "X11.", "X12. F1000"});
    p.blocks[1].errorFlags = 0x100;
    // 2 teeth x 1000 rpm x 0.01 mm3 per tooth over 1 mm that removes 0.01 mm3: 2000 mm/min.
    p.teeth = 2;
    p.spindle = 1000;
    p.targetVolume = 0.01;
    for (int b : {2, 3}) p.blocks[b].calcVolume = 0.01f;

    EXPECT_EQ(p.DrawError(glContext.MakeHandle(), 100), 1);
    EXPECT_EQ(p.errorList.IsValid(), 1);
    EXPECT_EQ(List(p.errorList.DisplayList()),
              (Calls{"LineWidth 5", "Color 0.9 0.2 0.2", "Begin 1", "Vertex 0 0 0",
                     "Vertex 0.01 0 0", "End", "Color 0.2 0.2 0.9", "Begin 1", "Vertex 0.01 0 0",
                     "Vertex 0.011 0 0", "End", "LineWidth 1"}));

    // At 160 % the block at F3000 is within what the tool takes (3200).
    gl.calls.clear();
    p.DrawError(glContext.MakeHandle(), 160);
    EXPECT_EQ(Vertices(List(p.errorList.DisplayList())).size(), 2u);

    // Without OVER-LOAD only error moves; without them the list ends invalid.
    p.blocks[1].errorFlags = 0;
    p.DrawError(KvGLHandle{}, 0);
    EXPECT_EQ(p.errorList.IsValid(), 0);
}

}  // namespace
