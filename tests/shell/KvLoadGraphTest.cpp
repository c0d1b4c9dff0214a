#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "shell/panels/KvLoadGraph.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

constexpr vq::ColorRef kLoadGraphBack = 0xF0F0F0;
constexpr vq::ColorRef kOrig = KvLoadGraph::kOriginalColor;
constexpr vq::ColorRef kOpt = KvLoadGraph::kOptimisedColor;

const char kHeader[] =
    "積算時間(sec),積算距離(mm),1刃切削体積(mm3),最適化体積(mm3),送り速度,最適化速度,行番号,NC\n";

// Three moves of 10 mm: loads 1, 2, 1 before and 0.5, 1, 0.5 after.
std::string ThreeRows() {
    return std::string(kHeader) +
           "0.600,10.000,1.000000,0.500000,1000,2000,1,G01X10,(10.0000 0.0000 0.0000)\n"
           "1.200,20.000,2.000000,1.000000,1000,2000,2,G01X20,(20.0000 0.0000 0.0000)\n"
           "1.800,30.000,1.000000,0.500000,1000,2000,3,G01X30,(30.0000 0.0000 0.0000)\n";
}

KvLoadGraph Graph() {
    KvLoadGraph graph;
    graph.SetSize(20, 10);
    graph.Clear(kLoadGraphBack);
    return graph;
}

KvLoadGraph::Options Unsmoothed() {
    KvLoadGraph::Options options;
    options.smoothing = 0;
    options.background = kLoadGraphBack;
    return options;
}

TEST(KvLoadGraphTest, ThreeRowsDrawAtKnownPixels) {
    KvLoadGraph graph = Graph();
    ASSERT_EQ(graph.Draw(ThreeRows(), Unsmoothed()), KvLoadGraph::kDrawn);
    EXPECT_FLOAT_EQ(graph.ScaleMaximum(), 2.0f);
    EXPECT_DOUBLE_EQ(graph.LargestOriginal(), 2.0);
    EXPECT_DOUBLE_EQ(graph.LargestOptimised(), 1.0);

    // {x, y, colour} of the normal image (row 0 at the top, load growing upwards).
    struct Case {
        int x, y;
        vq::ColorRef color;
    };
    const Case cases[] = {
        {0, 9, kOpt},
        {0, 8, kLoadGraphBack},  // no row yet: level 0
        {6, 4, kOrig},
        {6, 5, kOrig},
        {6, 6, kOpt},
        {6, 8, kOpt},
        {6, 3, kLoadGraphBack},  // 10 mm
        {9, 4, kOrig},
        {9, 6, kOpt},
        {9, 5, kLoadGraphBack},  // repeats column 6
        {13, 0, kOrig},
        {13, 3, kOrig},
        {13, 4, kOpt},
        {13, 6, kLoadGraphBack},  // 20 mm, load 2
        {19, 0, kOrig},
        {19, 4, kOpt},
        {19, 1, kLoadGraphBack},  // the end is not placed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graph.Pixel(0, c.x, c.y), c.color) << c.x << "," << c.y;
    }
    // The columns name the lines behind them; empty columns the line before in "x1" and none
    // in "x10".
    EXPECT_EQ(graph.LineOfColumn(0, 0, 6), 0);
    EXPECT_EQ(graph.LineOfColumn(0, 0, 10), 0);
    EXPECT_EQ(graph.LineOfColumn(0, 0, 13), 1);
    EXPECT_EQ(graph.LineOfColumn(0, 0, 19), 1);
    EXPECT_EQ(graph.LineOfColumn(1, 60, 6), 0);
    EXPECT_EQ(graph.LineOfColumn(1, 60, 7), -1);
    EXPECT_EQ(graph.LineOfColumn(1, 130, 3), 1);
}

TEST(KvLoadGraphTest, RefusedReportsLeaveTheGraphAsItWas) {
    const std::string twoRows = std::string(kHeader) +
                                "0.600,10.000,1.000000,0.500000,1000,2000,1,G01X10,(1 0 0)\n"
                                "1.200,20.000,2.000000,1.000000,1000,2000,2,G01X20,(2 0 0)\n";
    const std::string zeroTotal = std::string(kHeader) +
                                  "0.000,0.000,1.000000,0.500000,1000,2000,1,A,(0 0 0)\n"
                                  "0.000,0.000,1.000000,0.500000,1000,2000,2,B,(0 0 0)\n"
                                  "0.000,0.000,1.000000,0.500000,1000,2000,3,C,(0 0 0)\n";
    const std::string nanTotal = ThreeRows() + "nan,nan,1.0,1.0,1000,1000,4,D,(0 0 0)\n";
    const struct {
        std::string csv;
        KvLoadGraph::Status status;
    } cases[] = {
        {twoRows, KvLoadGraph::kNotCalculated},
        {zeroTotal, KvLoadGraph::kCorrupt},
        {nanTotal, KvLoadGraph::kCorrupt},
        {kHeader, KvLoadGraph::kCorrupt},
        {"", KvLoadGraph::kCorrupt},
    };
    for (const auto& c : cases) {
        KvLoadGraph graph = Graph();
        ASSERT_EQ(graph.Draw(ThreeRows(), Unsmoothed()), KvLoadGraph::kDrawn);
        const auto before = graph.Image(0);
        EXPECT_EQ(graph.Draw(c.csv, Unsmoothed()), c.status) << c.csv;
        EXPECT_EQ(graph.Image(0), before);
        EXPECT_FLOAT_EQ(graph.ScaleMaximum(), 2.0f);
    }
}

TEST(KvLoadGraphTest, ZeroLoadsLieOnTheBottomRow) {
    std::string csv = kHeader;
    for (int i = 1; i <= 5; ++i) {
        csv += std::to_string(i) + ".0," + std::to_string(i * 10) + ".0,0.0,0.0,1000,1000," +
               std::to_string(i) + ",G01,(0 0 0)\n";
    }
    KvLoadGraph graph = Graph();
    ASSERT_EQ(graph.Draw(csv, Unsmoothed()), KvLoadGraph::kDrawn);
    EXPECT_EQ(graph.ScaleMaximum(), 0.0f);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(graph.Pixel(0, x, 9), kOpt) << x;
        EXPECT_EQ(graph.Pixel(0, x, 8), kLoadGraphBack) << x;
    }
    EXPECT_EQ(graph.SliderPosition(0.5), 0);
    EXPECT_EQ(graph.VolumeAtSlider(0), 0.0);
}

TEST(KvLoadGraphTest, SmoothingWeighsNeighboursByLengthAndKeepsLongSegments) {
    KvSmoothWindow window;
    KvSmoothWindow::Centre centre;
    // Unit segments with a lone load of 10 in the centre: a window of 2.5 mm reaches two
    // neighbours on each side (the one that crosses the reach counts in full).
    window.Reset(2.5f);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(window.TakeCentre(centre), i >= 11) << i;
        window.Push(i, static_cast<float>(i + 1), i == 10 ? 10.0f : 0.0f, i == 10 ? 4.0f : 0.0f);
    }
    ASSERT_TRUE(window.TakeCentre(centre));
    EXPECT_EQ(centre.line, 10);
    EXPECT_FLOAT_EQ(centre.distance, 11.0f);
    EXPECT_FLOAT_EQ(centre.original, 2.0f);
    EXPECT_FLOAT_EQ(centre.optimised, 0.8f);

    // A centre move longer than the window keeps its own load; a full window drops its oldest.
    window.Reset(2.5f);
    for (int i = 0; i < 25; ++i) {
        const bool longOne = i == 14;
        window.Push(i, i * 1.0f + (i >= 14 ? 5.0f : 0.0f), longOne ? 7.0f : 1.0f, 3.0f);
    }
    EXPECT_EQ(window.count, 21);
    ASSERT_TRUE(window.TakeCentre(centre));
    EXPECT_EQ(centre.line, 14);
    EXPECT_FLOAT_EQ(centre.original, 7.0f);
    EXPECT_FLOAT_EQ(centre.optimised, 3.0f);
}

TEST(KvLoadGraphTest, ALongSegmentKeepsItsLoadAndWeighsInFullOnItsShortNeighbours) {
    // Over 30 mm with a 1 mm window: two 1 mm moves at load 1, an 18 mm move at load 4, a 1 mm
    // move at load 1 and a last 9 mm move at load 1 (optimised always half).
    const std::string csv = std::string(kHeader) +
                            "0.1,1.000,1.000000,0.500000,1000,2000,1,A,(1 0 0)\n"
                            "0.2,2.000,1.000000,0.500000,1000,2000,2,B,(2 0 0)\n"
                            "1.8,20.000,4.000000,2.000000,1000,2000,3,C,(20 0 0)\n"
                            "1.9,21.000,1.000000,0.500000,1000,2000,4,D,(21 0 0)\n"
                            "2.8,30.000,1.000000,0.500000,1000,2000,5,E,(30 0 0)\n";
    KvLoadGraph::Options options = Unsmoothed();
    options.smoothing = 1.0;
    KvLoadGraph graph = Graph();
    ASSERT_EQ(graph.Draw(csv, options), KvLoadGraph::kDrawn);
    // The long move is not averaged away: it sets the scale.
    EXPECT_FLOAT_EQ(graph.ScaleMaximum(), 4.0f);
    EXPECT_DOUBLE_EQ(graph.LargestOriginal(), 4.0);
    EXPECT_DOUBLE_EQ(graph.LargestOptimised(), 2.0);

    // Column 1 (move B) averages 1 mm of A, its own 1 mm and all 18 mm of C: 3.7 and 1.85;
    // column 14 (move D) takes all of C and E: 82/28 and 41/28. Columns without a move of
    // their own repeat the one before.
    struct Case {
        int x, y;
        vq::ColorRef color;
    };
    const Case cases[] = {
        {0, 6, kOrig},
        {0, 8, kOpt},
        {0, 7, kLoadGraphBack},
        {0, 9, kLoadGraphBack},  // A: 1 and 0.5
        {1, 0, kOrig},
        {1, 3, kOrig},
        {1, 4, kOpt},
        {1, 7, kOpt},
        {1, 8, kLoadGraphBack},
        {5, 0, kOrig},
        {5, 4, kOpt},
        {5, 1, kLoadGraphBack},
        {5, 5, kLoadGraphBack},  // repeats B
        {13, 0, kOrig},
        {13, 4, kOpt},
        {13, 1, kLoadGraphBack},  // C: 4 and 2
        {14, 1, kOrig},
        {14, 2, kOrig},
        {14, 5, kOpt},
        {14, 0, kLoadGraphBack},
        {14, 3, kLoadGraphBack},
        {17, 2, kOrig},
        {17, 5, kOpt},
        {17, 1, kLoadGraphBack},  // repeats D
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graph.Pixel(0, c.x, c.y), c.color) << c.x << "," << c.y;
    }
    const struct {
        int column, line;
    } lines[] = {{0, 0}, {1, 1}, {12, 1}, {13, 2}, {14, 3}, {19, 3}};
    for (const auto& l : lines) {
        EXPECT_EQ(graph.LineOfColumn(0, 0, l.column), l.line) << l.column;
    }
}

TEST(KvLoadGraphTest, ClicksMapThroughTheImageRectangleAtAnyDpi) {
    KvLoadGraph graph = Graph();
    ASSERT_EQ(graph.Draw(ThreeRows(), Unsmoothed()), KvLoadGraph::kDrawn);
    // The frame's place at 96 and at 144 DPI: the same image pixel names the same line.
    const struct { int left, top; } frames[] = {{50, 52}, {76, 79}};
    for (const auto& f : frames) {
        int x = -1;
        int y = -1;
        ASSERT_TRUE(KvGraphImagePoint(f.left + 1 + 13, f.top + 1 + 2, f.left, f.top, 20, 10, x, y));
        EXPECT_EQ(x, 13);
        EXPECT_EQ(y, 2);
        KvLoadGraph::Marker marker;
        ASSERT_TRUE(graph.Pick(0, 0, x, y, kLoadGraphBack, marker));
        EXPECT_EQ(marker.x, 13);
        EXPECT_EQ(marker.y, 0);  // moved to the top of the run
        EXPECT_EQ(graph.LineOfColumn(0, 0, marker.x), 1);
        EXPECT_FALSE(KvGraphImagePoint(f.left, f.top, f.left, f.top, 20, 10, x, y));
        EXPECT_FALSE(KvGraphImagePoint(f.left + 21, f.top + 5, f.left, f.top, 20, 10, x, y));
    }
}

TEST(KvLoadGraphTest, PickingFindsCurvesNearbyAndMarksTheFrame) {
    KvLoadGraph graph = Graph();
    ASSERT_EQ(graph.Draw(ThreeRows(), Unsmoothed()), KvLoadGraph::kDrawn);
    KvLoadGraph::Marker marker;
    // Two pixels above the run of column 9 (rows 4..8) still finds it.
    ASSERT_TRUE(graph.Pick(0, 0, 9, 2, kLoadGraphBack, marker));
    EXPECT_EQ(marker.x, 9);
    EXPECT_EQ(marker.y, 4);
    EXPECT_FALSE(graph.Pick(0, 0, 3, 2, kLoadGraphBack, marker));
    EXPECT_EQ(marker.x, -1);

    // The marker on the top row moves to row 1; its ring sits round frame pixel (x+1, y+1).
    ASSERT_TRUE(graph.Pick(0, 0, 13, 0, kLoadGraphBack, marker));
    const auto frame = graph.Compose(0, 0, marker, kLoadGraphBack);
    EXPECT_EQ(marker.y, 1);
    auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * 22 + x]; };
    EXPECT_EQ(at(13, 1), KvLoadGraph::kMarkerColor);
    EXPECT_EQ(at(15, 3), KvLoadGraph::kMarkerColor);
    EXPECT_EQ(at(14, 2), kOrig);          // the centre keeps the curve
    EXPECT_EQ(at(0, 0), kLoadGraphBack);  // the border
    EXPECT_EQ(at(7, 5), graph.Pixel(0, 6, 4));
}

TEST(KvLoadGraphTest, SlidersAndWideOffset) {
    KvLoadGraph graph = Graph();
    ASSERT_EQ(graph.Draw(ThreeRows(), Unsmoothed()), KvLoadGraph::kDrawn);
    EXPECT_DOUBLE_EQ(graph.VolumeAtSlider(0), 2.0);
    EXPECT_DOUBLE_EQ(graph.VolumeAtSlider(100), 0.02);
    EXPECT_EQ(graph.SliderPosition(0.5), 75);
    EXPECT_EQ(graph.SliderPosition(5.0), 0);
    EXPECT_EQ(graph.WideOffset(3), 0);
    EXPECT_EQ(graph.WideOffset(55), 100);
    EXPECT_EQ(graph.WideOffset(100), 180);
}

TEST(KvLoadGraphTest, ReportFilesSayWhyNothingIsDrawn) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    KvLoadGraph graph = Graph();
    const std::string missing = dir.File("none.csv");
    ctx.Messages().Expect("負荷計算がおこなわれていません。\n[ " + missing + " ]", vq::IdOk);
    EXPECT_FALSE(KvDrawLoadReport(graph, missing, Unsmoothed()));

    const std::string corrupt = dir.File("zero.csv");
    std::ofstream(corrupt) << kHeader << "0.000,0.000,1.0,1.0,1000,1000,1,A,(0 0 0)\n";
    ctx.Messages().Expect("負荷計算データが壊れています。", vq::IdOk);
    EXPECT_FALSE(KvDrawLoadReport(graph, corrupt, Unsmoothed()));

    const std::string good = dir.File("good.csv");
    std::ofstream(good) << ThreeRows();
    EXPECT_TRUE(KvDrawLoadReport(graph, good, Unsmoothed()));
    EXPECT_TRUE(ctx.Messages().AllAnswered());
}

}  // namespace
