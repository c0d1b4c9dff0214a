// What the user sees in the default main window (800 x 600), probed in the pictures the host
// writes: the tool window's lists show every tool and holder of the sample's tool file, check
// boxes without a caption show their whole box, a message box shows every line of a long path,
// and the main program's tool bar lies inside its window.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/MessageBoxDialog.h"
#include "platform/Process.h"
#include "platform/Timer.h"
#include "platform/gui/GuiHost.h"
#include "shell/KvCalcDlg.h"
#include "shell/KvGLMenu.h"
#include "shell/KvMenuCommands.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvHolderSetDlg.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolSetDlg.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The rows of a report list as the host draws them: the header first, then one row for each
// line of text, as high as the font's line and the cell padding.
struct ListRows {
    vq::Rect list;
    int rowHeight;
    vq::Rect Row(int row) const {
        return {list.x + 4, list.y + 1 + (row + 1) * rowHeight, list.width - 24, rowHeight};
    }
};

struct ToolList {
    const char* name;
    int tab;
    bool toolPage;  // else the holder page
    int listId;
    int rows;
};

// The main program's panels in a window of the default size.
class MainPanelsGui : public testing::Test, protected vqtest::MainProgramParts {
protected:
    MainPanelsGui() : MainProgramParts("panels", kWidth, kHeight) {}
};

class ToolWindowGui : public MainPanelsGui, public testing::WithParamInterface<ToolList> {};

TEST_P(ToolWindowGui, TheListShowsEveryRecordOfTheToolFile) {
    const ToolList& c = GetParam();
    menu->OnMenuCommand(KvCmd::kTools);
    auto* window = dynamic_cast<KvToolDlg*>(menu->Panel(KvPanel::kTools));
    ASSERT_NE(window, nullptr);
    window->SelectTab(c.tab);
    vq::Dialog& page = c.toolPage ? static_cast<vq::Dialog&>(window->ToolPage())
                                  : static_cast<vq::Dialog&>(window->HolderPage());
    ASSERT_EQ(page.Item(c.listId).RowCount(), c.rows);

    const std::string png = folder.File("tools.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    const ListRows rows{page.ItemScreenRect(c.listId), 16};
    ASSERT_LE(rows.Row(c.rows).Bottom(), rows.list.Bottom()) << "room for one more row";
    for (int row = 0; row < c.rows; ++row) {
        EXPECT_GT(picture.DarkPixels(rows.Row(row)), 40) << c.name << " row " << row;
    }
    EXPECT_EQ(picture.DarkPixels(rows.Row(c.rows)), 0) << c.name << ": no row after the last";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ToolWindowGui,
    testing::Values(ToolList{"tools", 0, true, KvToolSetDlg::kList, 3},
                    ToolList{"holders", 2, false, KvHolderSetDlg::kHolderList, 2}),
    [](const testing::TestParamInfo<ToolList>& list) { return std::string(list.param.name); });

// A box is as wide as its frame is high; one without a caption in a narrower rectangle shrinks
// to fit it rather than losing its right edge: the box's border shows on both sides inside the
// rectangle.
TEST_F(MainPanelsGui, ACheckBoxWithoutCaptionShowsItsWholeBox) {
    KvDialogBase* panel = menu->Panel(KvPanel::kCalc);
    ASSERT_NE(panel, nullptr);
    menu->Activate(panel, true);
    const std::string png = folder.File("panel.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    // The calculation check (15 pixels for a 16-pixel box) and the disabled tilt mark (12), of
    // the last row: the tool bar floats over the panel's top rows in so small a window.
    const int boxes[] = {KvCalcDlg::kCalcChecks.back(),
                         KvCalcDlg::kFirstTilt + KvCalcDlg::kRows - 1};
    for (const int box : boxes) {
        const vq::Rect r = panel->ItemScreenRect(box);
        const int middle = r.y + r.height / 2;
        const vqtest::Rgb border = picture.At(r.x, middle);
        ASSERT_NE(border, picture.At(r.x - 1, middle)) << box << ": the box's left edge";
        int right = r.x;
        for (int x = r.x + 1; x < r.Right(); ++x) {
            if (picture.At(x, middle) == border) right = x;
        }
        EXPECT_GE(right, r.x + r.width / 2) << box << ": the box's right edge";
    }
}

// A box of a long path without blanks: every line the text wraps into is drawn inside the box,
// and nothing below the last.
TEST(MessageBoxGui, ALongPathWrapsAndEveryLineIsShown) {
    vqtest::TempFolder folder;
    vq::AppContext context;
    vq::ScopedContext scope(context);
    vq::GuiHost host(context, {"Varnquil (x64) - /home/user/projects/sample.prj", kWidth, kHeight});
    const std::string text =
        "加工機ファイルが見つかりません。\n[ /home/user/Documents/Varnquil/machines/"
        "horizontal-centres/a-machine-with-a-rather-long-name/settings/default.mcn ]";
    const std::string png = folder.File("box.png");
    // Once the box is on show (inside its modal loop), check it and take its picture.
    std::vector<vq::LayoutFault> faults;
    vq::Rect textRect, boxRect, okButton;
    std::string shownText;
    bool shown = false;
    const int timer = host.Timers().SetTimer(100, [&] {
        for (vq::Window* w : host.Windows()) {
            auto* box = dynamic_cast<vq::MessageBoxDialog*>(w);
            if (shown || !box || !box->IsVisible()) continue;
            shown = true;
            faults = host.CheckLayout(*box);
            textRect = box->ItemScreenRect(vq::MessageBoxDialog::kText);
            shownText = box->Item(vq::MessageBoxDialog::kText).Text();
            boxRect = box->ScreenRect();
            okButton = box->ItemScreenRect(vq::IdOk);
            host.RequestSnapshot(3, png);
        }
    });
    host.Post([&] { vq::ShowMessage(text, vq::MbOk | vq::MbIconWarning); });
    host.Run();
    host.Timers().KillTimer(timer);
    ASSERT_TRUE(shown);
    for (const vq::LayoutFault& fault : faults) {
        ADD_FAILURE() << fault.control << " \"" << fault.text << "\": " << fault.problem;
    }
    // Every character of the text is in the box, its path broken after separators.
    std::string joined = shownText;
    std::erase(joined, '\n');
    std::string expected = text;
    std::erase(expected, '\n');
    EXPECT_EQ(joined, expected);
    const int lines = static_cast<int>(std::count(shownText.begin(), shownText.end(), '\n')) + 1;
    EXPECT_GE(lines, 3) << "the path wraps";
    EXPECT_NE(shownText.find("horizontal-centres/\n"), std::string::npos) << shownText;
    const int lineHeight = host.MeasureText("A", 0).height;
    EXPECT_LE(host.MeasureText(shownText, 0).width, textRect.width);
    EXPECT_LE(boxRect.Right(), kWidth);

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    for (int line = 0; line < lines; ++line) {
        const vq::Rect band{textRect.x, textRect.y + line * lineHeight, textRect.width, lineHeight};
        EXPECT_GT(picture.DarkPixels(band), 20) << "line " << line;
    }
    const vq::Rect below{textRect.x, textRect.y + lines * lineHeight, textRect.width,
                         okButton.y - textRect.y - lines * lineHeight};
    EXPECT_EQ(picture.DarkPixels(below), 0) << "nothing below the last line";
}

// The main program in a window of the default size: the tool bar wraps its buttons so that the
// last of them (the measuring family, in its own colour) lies inside the window.
TEST(DefaultWindowGui, TheToolBarLiesInsideTheWindow) {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry("VARNQUIL_REGISTRY_DIR", folder.File("registry"));
    KvRegistry store;
    ASSERT_EQ(store.Open(false), 1);
    store.WriteInt("Confirm", 1300);
    KvMachineSettings machine;
    ASSERT_EQ(machine.SaveFile(folder.File("default.mcn")), 1);
    const std::string program = folder.File("Varnquil");
    std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program);
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("Varnquil.ini"),
                                        "#\r\n# Parameter File\r\n#\r\nWINDOW-WIDTH = 800\r\n"
                                        "WINDOW-HEIGHT = 600\r\nTOOL-FOLDER = " +
                                            folder.Path() + "\r\n"));
    const std::string nc = folder.File("part.nc");
    ASSERT_TRUE(vq::WriteFileAtomically(nc, "G00X0.Y0.Z10.\r\nG01Z-1.F100\r\nM30\r\n"));
    const std::string png = folder.File("window.png");
    vqtest::ScopedEnv hook("VARNQUIL_GUI_SNAPSHOT", "8:" + png);
    EXPECT_EQ(vq::RunProgram({program, nc}, 60000), 0);

    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    ASSERT_EQ(picture.Width(), kWidth);
    // The measuring buttons' face colour, 0x808020.
    int measuring = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            measuring += picture.At(x, y) == vqtest::Rgb{0x20, 0x80, 0x80};
        }
    }
    EXPECT_GT(measuring, 6 * 100) << "the six measuring buttons";
}

}  // namespace
