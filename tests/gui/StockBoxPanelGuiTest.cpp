// The stock box and cylinder panel as the user sees it in the main window: the whole panel inside
// the window and the caption of every label, radio button, check box and button drawn.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvZmpDlg.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"

namespace {

using Z = KvZmpDlg;

class StockBoxPanelGui : public testing::Test, protected vqtest::MainProgramParts {
protected:
    StockBoxPanelGui() : MainProgramParts("stockbox", 1280, 900) {}
};

TEST_F(StockBoxPanelGui, EveryCaptionIsDrawnInsideTheWindow) {
    menu->OnMenuCommand(KvCmd::kWorkNew);
    auto* panel = dynamic_cast<Z*>(menu->Panel(KvPanel::kStockBox));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(menu->Active(), panel);
    panel->SetFileName("stock");
    const std::string png = folder.File("stock.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    if (const char* keep = std::getenv("VARNQUIL_KEEP_PICTURE")) {
        std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
    }
    const int captions[] = {Z::kFileNameLabel, Z::kBox,           Z::kCylinder,    Z::kHomeLabel,
                            Z::kLeftBottom,    Z::kCentre,        Z::kLeftTop,     Z::kRightTop,
                            Z::kRightBottom,   Z::kSizeLabel,     Z::kSplit,       Z::kMinusLabel,
                            Z::kAutoPitch,     Z::kNcRange,       Z::kFeedLabel,   Z::kNewWork,
                            Z::kAddToWork,     Z::kDiameterLabel, Z::kHeightLabel, vq::IdOk,
                            vq::IdCancel};
    for (const int id : captions) {
        const vq::Rect r = panel->ItemScreenRect(id);
        EXPECT_GE(r.x, 0) << id;
        EXPECT_GE(r.y, 0) << id;
        EXPECT_LE(r.Right(), picture.Width()) << id;
        EXPECT_LE(r.Bottom(), picture.Height()) << id;
        EXPECT_GT(picture.DarkPixels(r, 100), 10) << id << ": its caption";
    }
    // The plus-side label belongs to the split, which is off: drawn, but faded.
    const vq::Rect plus = panel->ItemScreenRect(Z::kPlusLabel);
    EXPECT_EQ(picture.DarkPixels(plus, 100), 0);
    EXPECT_GT(picture.DarkPixels(plus, 200), 10);
    // The file name typed into the panel is shown.
    EXPECT_GT(picture.DarkPixels(panel->ItemScreenRect(Z::kFileName), 100), 10);
}

}  // namespace
