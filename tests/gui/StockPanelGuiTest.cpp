// The per-process stock panel in the main window: its list shows a row for every process, with
// its stock model and material, and nothing after the last.

#include <gtest/gtest.h>

#include <string>

#include "nc/program/KvNCData.h"
#include "platform/gui/GuiHost.h"
#include "project/KvProject.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvZebStockDlg.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"

namespace {

class StockPanelGui : public testing::Test, protected vqtest::MainProgramParts {
protected:
    StockPanelGui() : MainProgramParts("stock", 1600, 1000) {}
};

TEST_F(StockPanelGui, TheListShowsEveryProcessWithItsStockAndMaterial) {
    KvProject& project = main.Project();
    // The third process gets a file name but neither stock nor material, so a row is expected for
    // such a process too.
    const char* stocks[] = {"STOCK1", "STOCK2", ""};
    for (int i = 0; i < 3; ++i) {
        KvNCData& process = project.Process(i);
        process.SetFileName(folder.File("p" + std::to_string(i + 1) + ".nc"));
        process.stockName = stocks[i];
        process.materialName = i == 2 ? "" : "S50C";
    }
    // Set before the panel is activated, since the list is expected to hold three rows right after
    // that.
    project.processCount = 3;
    KvDialogBase* panel = menu->Panel(KvPanel::kStockSettings);
    ASSERT_NE(panel, nullptr);
    menu->Activate(panel, true);
    ASSERT_EQ(panel->Item(KvZebStockDlg::kList).RowCount(), 3);

    const std::string png = folder.File("stock.png");
    // Requested before Run, because the picture is read from the file as soon as Run has returned.
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    const vq::Rect list = panel->ItemScreenRect(KvZebStockDlg::kList);
    constexpr int kRowHeight = 16;
    auto row = [&list](int n) {
        // One row height is skipped above row 0, so row 0 starts 17 pixels below the list's top
        // and row 3 starts 65 below. The strip leaves out 4 pixels on the left and 20 on the
        // right.
        return vq::Rect{list.x + 4, list.y + 1 + (n + 1) * kRowHeight, list.width - 24, kRowHeight};
    };
    for (int n = 0; n < 3; ++n) EXPECT_GT(picture.DarkPixels(row(n)), 40) << "row " << n;
    EXPECT_EQ(picture.DarkPixels(row(3)), 0) << "no row after the last";
}

}  // namespace
