#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "platform/PictureImages.h"
#include "shell/panels/KvGraphCalcDlg.h"
#include "shell/panels/KvGraphDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tooling/KvToolLibrary.h"

namespace {

using GD = KvGraphDlg;
constexpr vq::ColorRef kBack = 0xF0F0F0;

class FakeCalc : public KvGraphCalcServices {
public:
    bool UpdateToolByName(const KvToolRecord&) override { return true; }
    bool SaveToolFile() override { return true; }
    std::string OptimizeProcess(int, KvNCData&) override { return "opt.nc"; }
};

class FakeGraphServices : public KvGraphDlgServices {
public:
    FakeGraphServices() {
        nc = std::make_unique<KvNCData>(0, defaults);
        nc->SetFileName("/work/P1.nc");
        nc->toolName = "BALL-6";
        nc->targetVolume = 0.5;
        nc->blockCount = 3;
        nc->flags.simulated = 1;
        KvToolRecord ball;
        ball.name = "BALL-6";
        ball.cutVolume = 0.5;
        library.AppendTool(ball);
        std::ofstream(csv)
            << "積算時間(sec),積算距離(mm),1刃切削体積(mm3),最適化体積(mm3),送り速度,"
               "最適化速度,行番号,NC\n"
               "0.600,10.000,1.000000,0.500000,1000,2000,1,A,(1 0 0)\n"
               "1.200,20.000,2.000000,1.000000,1000,2000,2,B,(2 0 0)\n"
               "1.800,30.000,1.000000,0.500000,1000,2000,3,C,(3 0 0)\n";
    }
    KvNCData* Program(int slot) override { return slot == 0 ? nc.get() : nullptr; }
    std::string CsvName(KvNCData&) override { return csv; }
    double MachiningMinutes(KvNCData&) override { return 12.34; }
    KvToolLibrary& Tools() override { return library; }
    KvGraphCalcServices& CalcServices() override { return calc; }
    std::string ShowPickedLine(int process, int line) override {
        picked.push_back({process, line});
        return std::to_string(line + 1) + " 行目";
    }
    void ActivatePrevious() override { ++previous; }
    void StoreSmoothing(double mm) override { smoothing = mm; }

    vqtest::TempFolder dir;
    std::string csv = dir.File("P1.csv");
    KvCalcSetData defaults;
    std::unique_ptr<KvNCData> nc;
    KvToolLibrary library;
    FakeCalc calc;
    std::vector<std::pair<int, int>> picked;
    int previous = 0;
    double smoothing = -1;
};

TEST(KvGraphDlgTest, SelectingAProcessDrawsItsReport) {
    vqtest::TestContext ctx;
    FakeGraphServices services;
    KvGraphDlg dlg(services, 0.0, kBack);
    dlg.Create();
    vq::DialogDriver ui(dlg);
    dlg.ActivatePanel();
    ASSERT_EQ(ui.Items(GD::kProcessList), std::vector<std::string>{"[1] P1.nc ( BALL-6 )"});
    ui.Select(GD::kProcessList, 0);
    EXPECT_EQ(dlg.Process(), 1);
    EXPECT_EQ(ui.Text(GD::kOriginalMax), "2.00");
    EXPECT_EQ(ui.Text(GD::kOptimisedMax), "1.00");
    EXPECT_EQ(ui.Text(GD::kOriginalTime), "12.3");
    EXPECT_EQ(ui.Pos(GD::kLoadSlider), 75);
    EXPECT_EQ(dlg.Tool().name, "BALL-6");

    // The smoothing length reaches the settings with every draw, also one that draws nothing.
    EXPECT_EQ(services.smoothing, 0.0);
    ui.SetText(GD::kSmoothing, "2.5");
    // Both curves off: a redraw changes nothing.
    ui.Click(GD::kShowOriginal).Click(GD::kShowOptimised).Click(GD::kRedraw);
    EXPECT_EQ(ui.Text(GD::kOriginalMax), "2.00");
    EXPECT_EQ(services.smoothing, 2.5);
    ui.Click(vq::IdCancel);
    EXPECT_EQ(services.previous, 1);
}

TEST(KvGraphDlgTest, AClickNamesTheSameLineAtTwoDpiSettings) {
    for (int dpi : {96, 144}) {
        vqtest::TestContext ctx;
        ctx.Context().screenDpi = dpi;
        FakeGraphServices services;
        KvGraphDlg dlg(services, 0.0, kBack);
        dlg.Create();
        vq::DialogDriver ui(dlg);
        dlg.ActivatePanel();
        ui.Select(GD::kProcessList, 0);
        const KvLoadGraph& graph = dlg.Graph();
        // The column of the second move (20 of 30 mm) at its top row.
        const int column = 20 * graph.Width() / 30;
        ASSERT_NE(graph.Pixel(0, column, 0), kBack) << dpi;
        // The picture is as large as the frame the host draws, less its border.
        EXPECT_EQ(graph.Width() + 2, dlg.ItemRect(GD::kPicture).width) << dpi;
        // The click lands in the picture's own pixels, one inside its border.
        ui.ClickPicture(GD::kPicture, 1 + column, 1);
        ASSERT_EQ(services.picked.size(), 1u) << dpi;
        EXPECT_EQ(services.picked[0], (std::pair<int, int>{0, 1}));
        EXPECT_EQ(ui.Text(GD::kInfo), "2 行目");
        // On the border nothing is picked.
        ui.ClickPicture(GD::kPicture, 0, 1);
        EXPECT_EQ(services.picked.size(), 1u);
    }
}

// The scales name the load at the picture's top, middle and bottom and the path length at its
// ends and middle, for the view on show, in one precision each; times are in tenths of a minute.
TEST(KvGraphDlgTest, TheScalesFollowTheViewOnShow) {
    vqtest::TestContext ctx;
    FakeGraphServices services;
    KvGraphDlg dlg(services, 0.0, kBack);
    dlg.Create();
    vq::DialogDriver ui(dlg);
    const int scales[] = {GD::kLoadTop,       GD::kLoadMiddle,     GD::kLoadBottom,
                          GD::kDistanceStart, GD::kDistanceMiddle, GD::kDistanceEnd};
    auto texts = [&] {
        std::vector<std::string> shown;
        for (int id : scales) shown.push_back(ui.Text(id));
        return shown;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(), Texts(6, ""));
    EXPECT_EQ(ui.Text(GD::kOptimisedTime), "0.0");
    dlg.ActivatePanel();
    ui.Select(GD::kProcessList, 0);
    ASSERT_EQ(dlg.Graph().Width() % 2, 0);
    EXPECT_EQ(texts(), (Texts{"2.00", "1.00", "0.00", "0.0 mm", "15.0 mm", "30.0 mm"}));
    EXPECT_EQ(ui.Text(GD::kOriginalTime), "12.3");
    EXPECT_EQ(ui.Text(GD::kOptimisedTime), "0.0");
    // "x10" shows a tenth of the path, from where the scroll bar stands.
    ui.Click(GD::kScale10);
    EXPECT_EQ(texts(), (Texts{"2.00", "1.00", "0.00", "0.0 mm", "1.5 mm", "3.0 mm"}));
    ui.MoveSlider(GD::kScroll, 55);
    EXPECT_EQ(texts(), (Texts{"2.00", "1.00", "0.00", "15.0 mm", "16.5 mm", "18.0 mm"}));
    dlg.ClearGraph();
    EXPECT_EQ(texts(), Texts(6, ""));
    EXPECT_EQ(ui.Text(GD::kOriginalMax), "0.00");
}

TEST(KvGraphDlgTest, WideColumnsThatNoRowReachedNameNoLine) {
    vqtest::TestContext ctx;
    FakeGraphServices services;
    KvGraphDlg dlg(services, 0.0, kBack);
    dlg.Create();
    vq::DialogDriver ui(dlg);
    dlg.ActivatePanel();
    ui.Select(GD::kProcessList, 0);
    const int bottom = dlg.Graph().Height() - 1;
    // "x1": the first columns repeat the first line.
    ui.ClickPicture(GD::kPicture, 1, 1 + bottom);
    ASSERT_EQ(services.picked.size(), 1u);
    EXPECT_EQ(services.picked[0].second, 0);
    ui.Click(GD::kScale10);
    ui.ClickPicture(GD::kPicture, 1, 1 + bottom);
    EXPECT_EQ(services.picked.size(), 1u);
    EXPECT_EQ(ui.Text(GD::kInfo), "");
}

// The host is handed the picture as the frame shows it, again whenever it changes.
TEST(KvGraphDlgTest, ThePictureReachesTheHostWithEveryChange) {
    struct Images : vq::PictureImageService {
        void SetPictureImage(int number, int width, int height,
                             const std::vector<std::uint32_t>& rgba) override {
            last = {number, width, height};
            pixels = rgba;
            ++count;
        }
        std::array<int, 3> last{};
        std::vector<std::uint32_t> pixels;
        int count = 0;
    } images;
    vqtest::TestContext ctx;
    ctx.Context().Provide<vq::PictureImageService>(&images);
    FakeGraphServices services;
    KvGraphDlg dlg(services, 0.0, kBack);
    dlg.Create();
    vq::DialogDriver ui(dlg);
    EXPECT_EQ(ui.Item(GD::kPicture).Image(), GD::kPictureImage);
    const KvLoadGraph& graph = dlg.Graph();
    const int fw = graph.Width() + 2;
    EXPECT_EQ(images.last, (std::array<int, 3>{GD::kPictureImage, fw, graph.Height() + 2}));
    dlg.ActivatePanel();
    ui.Select(GD::kProcessList, 0);
    // Opaque, red in the low byte as in the frame's COLORREF.
    const std::vector<vq::ColorRef> frame = dlg.Frame();
    ASSERT_EQ(images.pixels.size(), frame.size());
    const int column = 20 * graph.Width() / 30;
    const std::size_t top = static_cast<std::size_t>(fw + 1 + column);
    EXPECT_EQ(frame[top], KvLoadGraph::kOriginalColor);
    EXPECT_EQ(images.pixels[top], 0xFFFF00FFu);
    EXPECT_EQ(images.pixels[0], 0xFF000000u | kBack);

    // A scale change, a click and clearing each hand it over again.
    int count = images.count;
    ui.Click(GD::kScale10);
    EXPECT_EQ(images.count, ++count);
    ui.Click(GD::kScale1).ClickPicture(GD::kPicture, 1 + column, 1);
    EXPECT_EQ(images.count, count += 2);
    // The marker round the picked point, kept off the picture's first row.
    EXPECT_EQ(images.pixels[static_cast<std::size_t>(fw + column)],
              0xFF000000u | KvLoadGraph::kMarkerColor);
    dlg.ClearGraph();
    EXPECT_EQ(images.count, ++count);
    EXPECT_EQ(images.pixels[top], 0xFF000000u | kBack);
    ctx.Context().Provide<vq::PictureImageService>(nullptr);
}

TEST(KvGraphDlgTest, ReleasingTheLoadSliderOpensTheRecalculation) {
    vqtest::TestContext ctx;
    FakeGraphServices services;
    KvGraphDlg dlg(services, 0.0, kBack);
    dlg.Create();
    vq::DialogDriver ui(dlg);
    dlg.ActivatePanel();
    ui.Select(GD::kProcessList, 0);
    ctx.Dialogs().ExpectModal(KvGraphCalcDlg::kTemplateId, [&](vq::DialogDriver& calc) {
        EXPECT_EQ(calc.Text(KvGraphCalcDlg::kNewVolume), "1");  // 50 % of 2
        calc.Click(vq::IdCancel);
    });
    ui.MoveSlider(GD::kLoadSlider, 50);
    EXPECT_EQ(ui.Pos(GD::kLoadSlider), 75);  // back at the program's target
}

}  // namespace
