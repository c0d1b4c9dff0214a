// The load graph panel on the screen: its picture reaches the window as a texture inside the
// frame, and a real click on a curve names the line behind it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "platform/gui/GuiHost.h"
#include "shell/panels/KvGraphDlg.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvToolLibrary.h"

namespace {

constexpr vq::ColorRef kBack = 0xE0D8D0;

class GraphServices : public KvGraphDlgServices, public KvGraphCalcServices {
public:
    explicit GraphServices(std::string csvPath) : csv(std::move(csvPath)) {
        nc = std::make_unique<KvNCData>(0, defaults);
        nc->SetFileName("/work/P1.nc");
        nc->toolName = "BALL-6";
        nc->blockCount = 3;
    }
    KvNCData* Program(int slot) override { return slot == 0 ? nc.get() : nullptr; }
    std::string CsvName(KvNCData&) override { return csv; }
    double MachiningMinutes(KvNCData&) override { return 1.0; }
    KvToolLibrary& Tools() override { return library; }
    KvGraphCalcServices& CalcServices() override { return *this; }
    std::string ShowPickedLine(int, int line) override {
        picked.push_back(line);
        return std::to_string(line + 1) + " 行目";
    }
    void ActivatePrevious() override {}
    void StoreSmoothing(double) override {}
    bool UpdateToolByName(const KvToolRecord&) override { return false; }
    bool SaveToolFile() override { return false; }
    std::string OptimizeProcess(int, KvNCData&) override { return {}; }

    std::string csv;
    KvCalcSetData defaults;
    std::unique_ptr<KvNCData> nc;
    KvToolLibrary library;
    std::vector<int> picked;
};

TEST(LoadGraphGui, ThePictureLiesInItsFrameAndARealClickNamesTheLine) {
    vqtest::TempFolder folder;
    const std::string csv = folder.File("P1.csv");
    // Three moves of 10 mm; the second twice as loaded as the others, each optimised to half.
    ASSERT_TRUE(
        vq::WriteFileAtomically(csv,
                                "time,distance,volume,optimised,feed,optimised feed,line,NC\r\n"
                                "0.600,10.000,1.000000,0.500000,1000,2000,1,A,(1 0 0)\r\n"
                                "1.200,20.000,2.000000,1.000000,1000,2000,2,B,(2 0 0)\r\n"
                                "1.800,30.000,1.000000,0.500000,1000,2000,3,C,(3 0 0)\r\n"));
    vq::AppContext context;
    vq::ScopedContext scope(context);
    vq::GuiHost host(context, {"load graph", 1024, 720});
    GraphServices services(csv);
    KvGraphDlg graph(services, 0.0, kBack);
    graph.Create();
    const vq::Rect work = host.WorkArea();
    graph.MoveTo(work.x + 20, work.y + 20);
    graph.ShowPanel();
    graph.ActivatePanel();
    vq::DialogDriver(graph).Select(KvGraphDlg::kProcessList, 0);
    ASSERT_EQ(graph.Process(), 1);
    int frames = 0;
    vqtest::RunUntil(host, [&] { return ++frames > 5; });

    // The second move's column, at the top of the picture: only the original curve reaches it.
    const KvLoadGraph& curve = graph.Graph();
    const int column = 20 * curve.Width() / 30;
    const vq::Rect frame = graph.ItemScreenRect(KvGraphDlg::kPicture);
    vqtest::XInput x(host);
    ASSERT_TRUE(x.Click(frame.x + 1 + column, frame.y + 1));
    EXPECT_TRUE(vqtest::RunUntil(host, [&] { return !services.picked.empty(); }));
    ASSERT_EQ(services.picked, std::vector<int>{1});

    const std::string png = folder.File("graph.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    // The one-pixel border and the empty area above the first move show the background.
    EXPECT_EQ(picture.At(frame.x, frame.y + frame.height / 2), vqtest::RgbOf(kBack));
    EXPECT_EQ(picture.At(frame.x + 1 + 5, frame.y + 1 + curve.Height() / 2), vqtest::RgbOf(kBack));
    // The original curve at its top, beside the click's marker.
    EXPECT_EQ(picture.At(frame.x + 1 + column + 3, frame.y + 1),
              vqtest::RgbOf(KvLoadGraph::kOriginalColor));
    // The optimised curve at half the height in the same column.
    const int half = curve.Height() - 1 - static_cast<int>(curve.Height() / 2.0 + 0.5);
    EXPECT_EQ(picture.At(frame.x + 1 + column, frame.y + 1 + half),
              vqtest::RgbOf(KvLoadGraph::kOptimisedColor));
    // The marker's red pixels round the picked point.
    EXPECT_EQ(picture.At(frame.x + 1 + column, frame.y + 1 + 1 - 1),
              vqtest::RgbOf(KvLoadGraph::kMarkerColor));
    // The legend's line samples in the curves' colours, and the scales' numbers beside the
    // picture.
    const vq::Rect original = graph.ItemScreenRect(KvGraphDlg::kOriginalLegend);
    const vq::Rect optimised = graph.ItemScreenRect(KvGraphDlg::kOptimisedLegend);
    EXPECT_EQ(picture.At(original.x + 2, original.y + 1),
              vqtest::RgbOf(KvLoadGraph::kOriginalColor));
    EXPECT_EQ(picture.At(optimised.x + 2, optimised.y + 1),
              vqtest::RgbOf(KvLoadGraph::kOptimisedColor));
    for (const int scale : {KvGraphDlg::kLoadTop, KvGraphDlg::kLoadBottom,
                            KvGraphDlg::kDistanceStart, KvGraphDlg::kDistanceEnd}) {
        EXPECT_GT(picture.DarkPixels(graph.ItemScreenRect(scale)), 10) << scale;
    }
}

}  // namespace
