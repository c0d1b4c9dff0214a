// The main window's 3-D area in this process, on the GUI host: a work map and a program drawn in
// their colours at known points, the picture kept while nothing changes, and what is drawn over it
// (the box zoom's band, the measure line's length).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/KvPalette.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/gui/GuiHost.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/view/VarnquilPick.h"
#include "shell/window/VarnquilGuiView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/FakeHostServices.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvToolDlg.h"

namespace {

// A dark blue-grey background: red 0x20, green 0x30, blue 0x40.
constexpr int kBackground = 0x403020;

class VarnquilViewTest : public ::testing::Test {
protected:
    VarnquilViewTest() {
        EXPECT_TRUE(vq::WriteFileAtomically(
            folder.File("Varnquil.ini"),
            "#\r\n# Parameter File\r\n#\r\nBG-COLOR = " + std::to_string(kBackground) + "\r\n"));
        VarnquilEnv env;
        env.exitProgram = [](int code) { ADD_FAILURE() << "exit " << code; };
        env.settingsFile = folder.File("Varnquil.ini");
        env.programFolder = folder.Path();
        main = std::make_unique<VarnquilGL>(context, env, false);
        host = std::make_unique<vq::GuiHost>(context, vq::GuiHostOptions{"view", 800, 600});
        // As in the program: a status bar under the 3-D area and a column of panels beside it.
        host->SetStatusPanes({0, 180, 220});
        host->SetPanelColumn(200);
        view = std::make_unique<VarnquilGuiView>(*host, *main);
        main->SetView(view.get());
    }
    ~VarnquilViewTest() override {
        main->SetToolWindow(nullptr);
        toolWindow.reset();
        main->SetView(nullptr);
        view.reset();
        host.reset();
    }

    // The tool window, its preview drawn by the view; the dialog itself stays out of the picture.
    KvToolDlg& OpenToolWindow() {
        toolWindow = std::make_unique<KvToolDlg>(
            main->Settings(), KvToolWindowEnv{.shell = shellServices, .gl = view->GL()},
            KvLibraryPlace{&main->Project(), main->Settings().toolFolder}, main->Tools(),
            main->Holders());
        toolWindow->Create();
        toolWindow->Show(false);
        main->SetToolWindow(toolWindow.get());
        return *toolWindow;
    }

    // A tool "T10" of diameter 10 in the library, for the tool window's preview.
    bool AddToolT10() {
        KvToolRecord tool;
        tool.name = "T10";
        tool.diam = 10;
        tool.length = 60;
        tool.edge = 10;
        tool.realLen = 30;
        return main->Tools().AppendTool(tool);
    }

    // A work map of 40 x 40 one-millimetre cells of stock at Z 5, from (8, 8): the axes at the
    // origin stay in sight. With a step, the cells from X 28 on are at Z 3.
    void OpenWork(bool step = false) {
        KvZmap2 map;
        KvZmapHeader& h = map.Header();
        h.nx = h.ny = 41;
        h.originX = h.originY = 8.0;
        h.pitchX = h.pitchY = 1.0f;
        h.baseZ = 0;
        ASSERT_TRUE(map.Allocate(1, ZmapCode::kStock, 5.0f));
        for (int iy = 0; step && iy < h.ny; ++iy) {
            for (int ix = 20; ix < h.nx; ++ix) map.Heights()[map.Index(ix, iy)] = 3.0f;
        }
        map.UpdateMinMax();
        const std::string path = folder.File("work.zmp");
        ASSERT_EQ(map.Save(path), 1);
        ASSERT_EQ(main->OpenFile(path, false, VarnquilGL::kReportCheck, false), 1);
    }
    // A 20 x 20 mm square at Z 8, over the work.
    void OpenProgram() {
        const std::string path = folder.File("square.nc");
        ASSERT_TRUE(
            vq::WriteFileAtomically(path,
                                    "G00X10.Y10.Z20.\r\nG01Z8.F100\r\nG01X30.\r\nG01Y30.\r\n"
                                    "G01X10.\r\nG01Y10.\r\nM30\r\n"));
        ASSERT_EQ(main->OpenFile(path, false, VarnquilGL::kReportCheck, false), 1);
    }
    void Frames(int count) {
        int frames = 0;
        host->RunUntil([&] { return ++frames > count; });
    }
    // The window pixel of a model point.
    std::array<int, 2> Pixel(const Vec3d& model) {
        const auto at = view->View().ToWindow(model);
        const vq::Rect area = host->ViewArea();
        return {area.x + static_cast<int>(std::floor(at[0])),
                area.y + static_cast<int>(std::floor(at[1]))};
    }
    vqtest::Picture Snapshot() {
        const std::string png = folder.File("view.png");
        host->RequestSnapshot(2, png);
        host->Run();
        return vqtest::Picture(png);
    }
    // Whether a pixel of the colour lies within a pixel of the point.
    static bool Near(const vqtest::Picture& picture, std::array<int, 2> at, vqtest::Rgb colour) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (picture.At(at[0] + dx, at[1] + dy) == colour) return true;
            }
        }
        return false;
    }

    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    vq::AppContext context;
    vq::ScopedContext scope{context};
    std::unique_ptr<VarnquilGL> main;
    std::unique_ptr<vq::GuiHost> host;
    std::unique_ptr<VarnquilGuiView> view;
    vqtest::FakeShellServices shellServices;
    std::unique_ptr<KvToolDlg> toolWindow;  // once opened
};

vqtest::Rgb RgbOfFloats(const float* c) {
    auto byte = [](float v) { return static_cast<unsigned char>(std::lround(v * 255.0f)); };
    return {byte(c[0]), byte(c[1]), byte(c[2])};
}

TEST_F(VarnquilViewTest, WorkAndProgramInTheirColoursAtKnownPoints) {
    OpenWork();
    OpenProgram();
    view->FitView();
    view->View().ViewTop();
    Frames(3);
    const vqtest::Picture picture = Snapshot();
    ASSERT_TRUE(picture.Loaded());

    const vq::Rect area = host->ViewArea();
    EXPECT_EQ(picture.At(area.x + 3, area.y + 3), vqtest::RgbOf(kBackground)) << "background";
    // A stock cell away from the path: the blue of stock, lit.
    const auto cell = Pixel({15.0, 40.0, 5.0});
    const vqtest::Rgb stock = picture.At(cell[0], cell[1]);
    EXPECT_LT(stock.r, 40);
    EXPECT_LT(stock.g, 40);
    EXPECT_GT(stock.b, 150);
    // The middle of the side along X at Y 10: the program's line colour over the work.
    EXPECT_TRUE(Near(picture, Pixel({20.0, 10.0, 8.0}), RgbOfFloats(GetPaletteLineColor(0))));
    // From above, the axes' X arrow runs right from the origin in red, Y up in green.
    EXPECT_TRUE(Near(picture, Pixel({5.0, 0.0, 5.0}), {255, 0, 0}));
    EXPECT_TRUE(Near(picture, Pixel({0.0, 5.0, 5.0}), {0, 255, 0}));
}

// Seen from the front right above, the stock's top and its two sides in sight are lit each
// its own way (the light comes from the upper left, in front), both levels of a step alike, and
// the edges where faces meet are drawn dark over them: the step reads as a step.
TEST_F(VarnquilViewTest, TheStockIsShadedFaceByFaceAndItsEdgesAreDrawn) {
    OpenWork(true);
    view->FitView();
    view->View().ViewIso();
    Frames(3);
    const vqtest::Picture picture = Snapshot();
    ASSERT_TRUE(picture.Loaded());
    auto at = [&](const Vec3d& model) {
        const auto p = Pixel(model);
        return picture.At(p[0], p[1]);
    };
    const vqtest::Rgb upper = at({18, 28, 5});
    const vqtest::Rgb lower = at({38, 28, 3});
    const vqtest::Rgb front = at({18, 8, 2});   // the side facing -Y
    const vqtest::Rgb right = at({48, 28, 1});  // the side facing +X
    for (const vqtest::Rgb& face : {upper, lower, front, right}) {
        EXPECT_LT(face.r + face.g, 20) << face;  // stock blue
    }
    EXPECT_EQ(upper, lower);
    EXPECT_GT(upper.b, front.b);
    EXPECT_GT(front.b, right.b);

    auto dark = [&](const Vec3d& model) {
        const auto p = Pixel(model);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const vqtest::Rgb c = picture.At(p[0] + dx, p[1] + dy);
                if (c.r < 40 && c.g < 40 && c.b < 40) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(dark({13, 8, 5})) << "the top's front edge";
    EXPECT_TRUE(dark({48, 8, 1.5})) << "the corner in front on the right";
    EXPECT_TRUE(dark({27, 20, 5})) << "the top of the step";
    EXPECT_TRUE(dark({28, 20, 3})) << "its foot";
    EXPECT_FALSE(dark({18, 20, 5})) << "no edge inside a face";
}

TEST_F(VarnquilViewTest, ThePictureIsDrawnAgainOnlyWhenSomethingChanged) {
    OpenProgram();
    view->FitView();
    Frames(3);
    // The settings keep the window's size, not the smaller 3-D area's.
    EXPECT_EQ(main->Settings().windowWidth, 800);
    EXPECT_EQ(main->Settings().windowHeight, 600);
    EXPECT_EQ(host->ViewArea().width, 600);
    EXPECT_LT(host->ViewArea().height, 600);
    const int drawn = host->ViewDraws();
    EXPECT_GE(drawn, 1);
    Frames(5);
    EXPECT_EQ(host->ViewDraws(), drawn) << "idle frames show the kept picture";
    view->Input().Keyboard('g');  // a key that changes what is shown
    Frames(2);
    EXPECT_EQ(host->ViewDraws(), drawn + 1);
    view->DrawNow();
    EXPECT_EQ(host->ViewDraws(), drawn + 2) << "drawn at once, outside the frame";
    Frames(2);
    EXPECT_EQ(host->ViewDraws(), drawn + 2);

    // A wider panel column narrows the area: the frame that notices draws at the new size with
    // the old projection, and the view's new size draws it once more.
    host->SetPanelColumn(300);
    Frames(3);
    EXPECT_EQ(view->View().width, 500);
    EXPECT_EQ(host->ViewDraws(), drawn + 4);
}

TEST_F(VarnquilViewTest, BandAndLengthAreDrawnOverThePicture) {
    // The first frame gives the view its size, which fits the view again: the zoom below comes
    // after it, as a user's does.
    Frames(1);
    OpenProgram();
    view->FitView();
    view->View().ViewTop();
    view->View().zoom /= 4;  // the scene small in the middle, the band over the background
    main->Settings().mouse2pZoom = 1;
    main->Settings().infoColor = 0x00FFFF;  // yellow
    // A box zoom being drawn from (10, 20): the view keeps its zoom and pan meanwhile.
    view->View().drag = {KvDragState::kZoom, 10, 20, 0, 0, 0, 0, view->View().zoom};
    view->DrawRubberBand(10, 20, 110, 60);
    view->SetMeasureLine({10, 10, 8}, {30, 30, 8});
    Frames(3);
    const vqtest::Picture picture = Snapshot();
    ASSERT_TRUE(picture.Loaded());
    EXPECT_EQ(view->Measure().LabelText(), "28.284");

    const vq::Rect area = host->ViewArea();
    const vqtest::Rgb white{255, 255, 255};
    EXPECT_EQ(picture.At(area.x + 60, area.y + 20), white) << "the band's top edge";
    EXPECT_EQ(picture.At(area.x + 10, area.y + 40), white) << "its left edge";
    EXPECT_EQ(picture.At(area.x + 60, area.y + 40), vqtest::RgbOf(kBackground)) << "inside";
    // The label's strokes right of and above the line's end (and clear of its dot).
    const auto end = Pixel({30, 30, 8});
    ASSERT_TRUE(area.x <= end[0] && end[0] + 60 <= area.Right() && area.y + 20 <= end[1] &&
                end[1] < area.Bottom())
        << end[0] << " " << end[1];
    int yellow = 0;
    for (int y = end[1] - 20; y <= end[1] - 3; ++y) {
        for (int x = end[0] + 2; x < end[0] + 60; ++x) {
            const vqtest::Rgb c = picture.At(x, y);
            yellow += c.r > 200 && c.g > 200 && c.b < 60;
        }
    }
    EXPECT_GT(yellow, 15) << "the length label";
}

// Clearing the NC programs takes the pick highlight and the measure line with them: neither
// stays on screen over programs that are gone.
TEST_F(VarnquilViewTest, ClearingTheProgramsHidesThePickAndTheMeasureLine) {
    Frames(1);
    OpenProgram();
    view->FitView();
    view->View().ViewTop();
    main->Settings().infoColor = 0x00FFFF;  // yellow
    Frames(3);
    const auto side = view->View().ToWindow({20.0, 10.0, 8.0});
    ASSERT_TRUE(view->PickPoint(static_cast<int>(side[0]), static_cast<int>(side[1]),
                                VarnquilPick::kEverything));
    view->SetMeasureLine({10, 10, 8}, {30, 30, 8});
    ASSERT_EQ(view->Select().IsVisible(), 1);
    ASSERT_EQ(view->Measure().IsVisible(), 1);

    main->CloseAllNC();
    EXPECT_EQ(view->Select().IsVisible(), 0);
    EXPECT_EQ(view->Measure().IsVisible(), 0);
    Frames(3);
    const vqtest::Picture picture = Snapshot();
    ASSERT_TRUE(picture.Loaded());
    const auto end = Pixel({30, 30, 8});
    int yellow = 0;
    for (int y = end[1] - 20; y <= end[1] + 3; ++y) {
        for (int x = end[0] - 3; x < end[0] + 60; ++x) {
            const vqtest::Rgb c = picture.At(x, y);
            yellow += c.r > 200 && c.g > 200 && c.b < 60;
        }
    }
    EXPECT_EQ(yellow, 0) << "neither the line nor its length is drawn";
}

// While the tool preview flag is on, the frame draws the tool window's preview: from above, the
// end of a tool of diameter 10 standing in the middle of the square.
TEST_F(VarnquilViewTest, TheToolWindowsPreviewIsDrawnWhileItsFlagIsOn) {
    OpenProgram();
    ASSERT_TRUE(AddToolT10());
    KvToolDlg& window = OpenToolWindow();
    window.SetToolPosition(20, 20, 9, 1);
    ASSERT_FALSE(window.ToolPage().Preview().Triangles().empty());
    view->FitView();
    view->View().ViewTop();
    view->State().SetToolMode(KvDisplayState::kToolPreview, true);
    Frames(3);
    const vqtest::Picture picture = Snapshot();
    ASSERT_TRUE(picture.Loaded());
    const vqtest::Rgb background = vqtest::RgbOf(kBackground);
    const auto middle = Pixel({20.0, 20.0, 9.0});
    EXPECT_NE(picture.At(middle[0], middle[1]), background) << "the tool's end";
    const auto beside = Pixel({20.0, 27.0, 9.0});
    EXPECT_EQ(picture.At(beside[0], beside[1]), background) << "beside the tool";
}

// With only the tool preview shown, fitting the view frames the tool: its box is the box of what
// is shown.
TEST_F(VarnquilViewTest, FittingTheToolPreviewAloneFramesTheTool) {
    ASSERT_TRUE(AddToolT10());
    KvToolDlg& window = OpenToolWindow();
    // Far from the origin, where a view without a box looks.
    window.SetToolPosition(300, 250, 9, 1);
    std::array<double, 6> box{};
    window.GetPreviewBounds(box);
    ASSERT_LT(box[0], box[3]);
    view->State().SetToolMode(
        KvDisplayState::kWork | KvDisplayState::kProduct | KvDisplayState::kNcPaths, false);
    view->State().SetToolMode(KvDisplayState::kToolPreview, true);
    main->FitView();
    Frames(3);
    const KvView& fitted = view->View();
    const vq::Rect area = host->ViewArea();
    for (const double x : {box[0], box[3]}) {
        for (const double y : {box[1], box[4]}) {
            for (const double z : {box[2], box[5]}) {
                const auto at = fitted.ToWindow({x, y, z});
                EXPECT_TRUE(at[0] >= 0 && at[0] <= area.width && at[1] >= 0 && at[1] <= area.height)
                    << x << ", " << y << ", " << z << " lies at " << at[0] << ", " << at[1];
            }
        }
    }
    // Fitted, not the view of nothing: the tool's 60 mm fill 1/1.3 of the shorter side.
    const double size = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
    EXPECT_NEAR(fitted.zoom, 2000 / size / 1.3, 1e-3);
}

}  // namespace
