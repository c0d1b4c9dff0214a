// Picking in the 3-D view without a window: a move of a loaded program, a point of the work
// surface, nothing, the two-shape distance, and the work-edit range after a zoom.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCState.h"
#include "project/KvProject.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/KvSelect.h"
#include "shell/view/KvZmapMeshBuilder.h"
#include "shell/view/VarnquilPick.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

// The start of a status text's first point.
std::string FormatStart(const KvCoordPoint& p) {
    char text[80];
    std::snprintf(text, sizeof text, "%.4lf %.4lf %.4lf", p[0].mm, p[1].mm, p[2].mm);
    return text;
}

// A 20 x 20 mm square at Z -1 with its plunge, one block per side.
const std::vector<std::string> kSquare = {"G00X0.Y0.Z10.", "G01Z-1.F100", "G01X20.F250", "G01Y20.",
                                          "G01X0.",        "G01Y0.",      "M30"};

class RecordingPanels : public KvPickPanels, public KvZMapEditRange {
public:
    bool FollowsPicks() override { return follows; }
    void SetToolPosition(const Vec3d& p) override { toolAt = p; }
    void PlaceToolOnAxis(const Vec3d& p, const Vec3d& n) override {
        toolAt = p;
        normal = n;
    }
    void ResetRange() override { calls.push_back("Reset"); }
    void SetDisplayRange(const Vec3d& c, double factor) override {
        calls.push_back("Range");
        centre = c;
        rangeFactor = factor;
    }

    bool follows = false;
    Vec3d toolAt{-1, -1, -1}, normal{}, centre{};
    double rangeFactor = 0;
    std::vector<std::string> calls;
};

class VarnquilPickTest : public ::testing::Test {
protected:
    VarnquilPickTest()
        : main(fixture.Main()),
          view(main.Settings()),
          state(main.Settings(), [this](int pane, const std::string& t) { panes[pane] = t; }),
          pick(VarnquilPickEnv{
              .settings = main.Settings(),
              .view = view,
              .state = state,
              .project = main.Project(),
              .nc = main.NCState(),
              .select = select,
              .measure = measure,
              .meshes = meshes,
              .work = main.WorkMap(),
              .product = main.ProductMap(),
              .reference = main.ReferenceMap(),
              .pane = [this](int pane, const std::string& t) { panes[pane] = t; },
              .clipboard = [this](const std::string& t) { clipboard.push_back(t); },
              .redisplay = [this] { ++redisplays; },
              .editRange = &panels,
          }) {
        pick.SetPanels(&panels);
        state.SetToolMode(KvDisplayState::kWork | KvDisplayState::kNcPaths, true);
        state.SetNcMode(13);
        view.Reshape(400, 400);
        view.ViewTop();
        view.centre = {10.0f, 10.0f, 0.0f};
        view.zoom = view.defaultZoom = 40.0f;  // 50 mm across the window: 8 pixels a millimetre
        Frame();
    }
    void Frame() {
        view.SetProjection();
        view.SetModelView();
    }
    void LoadSquare() {
        ASSERT_EQ(main.OpenFile(fixture.Write("square.nc", kSquare), false,
                                VarnquilGL::kReportCheck, false),
                  1);
    }
    // A flat work map of 20 x 20 one-millimetre cells at Z 5 and its display mesh.
    void BuildWork() {
        KvZmap2& map = main.WorkMap();
        KvZmapHeader& h = map.Header();
        h.nx = h.ny = 21;
        h.pitchX = h.pitchY = 1.0f;
        h.baseZ = 0;
        h.gridFileWord = 7;
        ASSERT_TRUE(map.Allocate(1, ZmapCode::kStock, 0));
        for (float& z : map.Heights()) z = 5.0f;
        map.UpdateMinMax();
        ASSERT_FALSE(meshes.BuildMesh(map, {}, false).empty());
    }
    int PickAt(const Vec3d& model, int kind = VarnquilPick::kEverything) {
        const auto w = view.ToWindow(model);
        return pick.PickPoint(static_cast<int>(std::lround(w[0])),
                              static_cast<int>(std::lround(w[1])), kind);
    }

    vqtest::ShellFixture fixture;
    VarnquilGL& main;
    KvView view;
    KvDisplayState state;
    KvSelect select{KvGLHandle{}};
    KvTempGeom measure{KvGLHandle{}};
    KvZmapMeshBuilder meshes;
    RecordingPanels panels;
    std::map<int, std::string> panes;
    std::vector<std::string> clipboard;
    int redisplays = 0;
    VarnquilPick pick;
};

TEST_F(VarnquilPickTest, AMoveOfTheFixturePathGivesItsBlockAndText) {
    LoadSquare();
    main.Settings().infoClip = 1;
    panels.follows = true;
    // Beside the side along Y at X 20, within the radius of ten pixels. The block is drawn in
    // two pieces: the text names the piece that was hit, with the whole block's length.
    EXPECT_EQ(PickAt({20.6, 8.0, -1.0}), VarnquilPick::kMove);
    const std::string text =
        "データ 1:4 [G01Y20.]  ( 20.0000 0.0000 -1.0000 )->( 20.0000 10.0000 -1.0000 ) F250 "
        "20.000mm";
    EXPECT_EQ(panes[0], text);
    EXPECT_EQ(clipboard, std::vector<std::string>{text});
    Vec3d picked{};
    ASSERT_EQ(select.GetPickPoint(picked), 1);
    EXPECT_EQ(picked, (Vec3d{20, 20, -1})) << "the highlight runs to the block's end";
    EXPECT_EQ(panels.toolAt, (Vec3d{20, 10, -1})) << "the tool preview follows the pick";
    EXPECT_TRUE(view.pending) << "rotation about the picked point is prepared";
    EXPECT_EQ(view.pendingCentre, (Vec3f{20, 20, -1}));
    EXPECT_GT(redisplays, 0);

    // The nearest of two moves wins: closer to the side along X at Y 20 than to the one at X 20.
    EXPECT_EQ(PickAt({19.0, 20.3, -1.0}), VarnquilPick::kMove);
    EXPECT_EQ(panes[0].rfind("データ 1:5 [G01X0.]", 0), 0u) << panes[0];

    // A hidden program, or original programs not shown, is not picked.
    state.SetNcMode(2);
    EXPECT_EQ(PickAt({20.6, 8.0, -1.0}), VarnquilPick::kNothing);
    state.SetNcMode(1);
    main.Project().Process(0).SetVisible(0);
    EXPECT_EQ(PickAt({20.6, 8.0, -1.0}), VarnquilPick::kNothing);
}

// The load graph names a line and the error list a move, without a click into the view.
TEST_F(VarnquilPickTest, LinesAndErrorMovesNamedFromPanelsAreMarked) {
    LoadSquare();
    main.Settings().infoClip = 1;
    KvNCData& square = main.Project().Process(0);
    square.SetVisible(0);
    // The side along Y from the end of the block before; the hidden program is shown.
    ASSERT_TRUE(pick.MarkProgramLine(0, 3));
    EXPECT_TRUE(square.IsVisible());
    const std::string text =
        "データ 1:4 [G01Y20.]  ( 20.0000 0.0000 -1.0000 )->( 20.0000 20.0000 -1.0000 ) F250 "
        "20.000mm";
    EXPECT_EQ(panes[0], text);
    EXPECT_EQ(clipboard, std::vector<std::string>{text});
    Vec3d picked{};
    ASSERT_EQ(select.GetPickPoint(picked), 1);
    EXPECT_EQ(picked, (Vec3d{20, 20, -1}));
    EXPECT_TRUE(view.pending);
    // The first block starts at the program's start position.
    ASSERT_TRUE(pick.MarkProgramLine(0, 0));
    KvCoordPoint start{};
    main.Project().GetStartPosition(0, start);
    EXPECT_EQ(panes[0].rfind("データ 1:1 [G00X0.Y0.Z10.]  ( " + FormatStart(start), 0), 0u)
        << panes[0];
    // No such line or slot: nothing changes.
    panes[0] = "kept";
    EXPECT_FALSE(pick.MarkProgramLine(0, square.blockCount));
    EXPECT_FALSE(pick.MarkProgramLine(300, 0));
    EXPECT_EQ(panes[0], "kept");

    // An error move: the segment is highlighted and the tool preview switched on.
    pick.MarkSegment({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(select.PickKind(), KvSelect::kMove);
    ASSERT_EQ(select.GetPickPoint(picked), 1);
    EXPECT_EQ(picked, (Vec3d{4, 5, 6}));
    EXPECT_TRUE(state.flags & KvDisplayState::kToolPreview);
}

TEST_F(VarnquilPickTest, BesideTheMovesTheWorkSurfaceIsPicked) {
    LoadSquare();
    BuildWork();
    // 3 mm from every move; in the triangle A (12, 15), D (13, 16), B (12, 16) of its cell.
    EXPECT_EQ(PickAt({12.3, 15.6, 5.0}), VarnquilPick::kSurface);
    EXPECT_EQ(panes[0], "ワーク [7] ( 12.3333 15.6667 5.0000 ) : ピッチ 1.0000 元ピッチ 1.0000");
    EXPECT_TRUE(clipboard.empty()) << "INFO-CLIP is off";
    EXPECT_EQ(select.PickKind(), KvSelect::kSurface);

    // Kind 2 picks the work surface only, also right over a move.
    EXPECT_EQ(PickAt({19.7, 10.4, 5.0}, VarnquilPick::kWorkSurface), VarnquilPick::kSurface);
    EXPECT_EQ(panes[0].rfind("ワーク [7] ( 19.6667 ", 0), 0u) << panes[0];
}

TEST_F(VarnquilPickTest, NothingShownNothingPicked) {
    BuildWork();
    select.SetSegmentPick({0, 0, 0}, {1, 1, 1});
    panes[0] = "old";
    state.SetToolMode(KvDisplayState::kWork, false);
    EXPECT_EQ(PickAt({12.3, 15.6, 5.0}), VarnquilPick::kNothing);
    EXPECT_EQ(panes[0], "");
    EXPECT_EQ(select.IsVisible(), 0);
    EXPECT_TRUE(view.pending);
}

TEST_F(VarnquilPickTest, TwoShapesGiveTheirDistanceAndStartOver) {
    LoadSquare();
    BuildWork();
    main.Settings().infoColor = 0x00FF00;
    ASSERT_EQ(PickAt({20.6, 8.0, -1.0}), VarnquilPick::kMove);
    ASSERT_TRUE(select.StoreFirstPick());
    ASSERT_EQ(PickAt({12.3, 15.6, 5.0}), VarnquilPick::kSurface);
    pick.MeasureBetweenPicks();
    // The surface's first corner (12, 15, 5) to the side from (20, 0) to (20, 20) at Z -1.
    EXPECT_EQ(measure.LabelText(), "10.000");
    EXPECT_EQ(measure.IsVisible(), 1);
    EXPECT_EQ(select.IsVisible(), 0);
    EXPECT_FALSE(select.HasFirstPick());

    pick.SetPickMode(-1);
    EXPECT_EQ(measure.IsVisible(), 0);
    EXPECT_EQ(pick.PickMode(), VarnquilPick::kShapeInfo) << "-1 keeps the mode";
}

TEST_F(VarnquilPickTest, TheWorkEditRangeFollowsAZoomIn) {
    BuildWork();
    main.Settings().autoZoom = 1;
    view.drag.zoomStart = 40.0f;
    view.defaultZoom = 10.0f;
    pick.RefreshZMapEditRange();
    EXPECT_EQ(panels.calls, std::vector<std::string>{"Reset"}) << "nothing picked";

    ASSERT_EQ(PickAt({12.3, 15.6, 5.0}), VarnquilPick::kSurface);
    panels.calls.clear();
    pick.RefreshZMapEditRange();
    EXPECT_EQ(panels.calls, std::vector<std::string>{"Range"});
    EXPECT_NEAR(panels.centre[0], 12.3333, 1e-3);
    EXPECT_DOUBLE_EQ(panels.rangeFactor, 0.25);

    panels.calls.clear();
    view.zoom = 35.0f;  // below 0.9 of the zoom at the drag's start: zoomed out
    pick.RefreshZMapEditRange();
    EXPECT_EQ(panels.calls, std::vector<std::string>{"Reset"});

    panels.calls.clear();
    main.Settings().autoZoom = 0;
    pick.RefreshZMapEditRange();
    EXPECT_TRUE(panels.calls.empty());
}

}  // namespace
