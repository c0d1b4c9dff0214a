// The main window through a working day on the sample project, as a CAM engineer uses it: real
// keys and clicks on the tool bar, the panels and the view, and what the window and the project's
// files show afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/menu/KvMenu32.h"
#include "shell/panels/KvCalcDlg.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/SampleWindowParts.h"

namespace {

// Tool bar buttons.
constexpr int kCalcButton = 1421;

class WorkingWindow : public testing::Test, protected vqtest::SampleWindowParts {
protected:
    explicit WorkingWindow(int width = 1280, int height = 800, const std::string& settings = {})
        : SampleWindowParts("working day", width, height, settings) {}

    KvMenu32& Bar() { return *window.ToolBar(); }
    // A real click on a tool bar button.
    bool ClickButton(int control) { return x.ClickCentre(Bar().ItemScreenRect(control)); }
    // The panel on show once the button's command has made it the active one.
    KvDialogBase* OpenWithButton(int control) {
        KvDialogBase* before = menu->Active();
        if (!ClickButton(control)) return nullptr;
        vqtest::RunUntil(host, [&] { return menu->Active() != before && menu->Active(); });
        Frames(3);
        return menu->Active();
    }
};

// Escape closes the panel that has the keys and the menu that is open, and leaves the keys to the
// 3-D area, whose Escape asks to quit; the tool bar stays, Escape or Enter.
TEST_F(WorkingWindow, EscapeClosesThePanelAndTheMenuButNeverTheToolBar) {
    vqtest::BoxAnswers answers(host, vq::IdCancel);
    KvDialogBase* calc = OpenWithButton(kCalcButton);
    ASSERT_EQ(calc, menu->CalcPanel());
    // A blank spot of the panel, between the status line and the bottom edge.
    const vq::Rect panel = calc->ScreenRect();
    ASSERT_TRUE(x.Click(panel.x + 3, panel.Bottom() - 3));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return host.KeyboardDialog() == calc; }));
    ASSERT_TRUE(x.Key("Escape"));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !calc->IsVisible(); }));
    EXPECT_TRUE(host.ViewHasFocus());
    ASSERT_TRUE(x.Key("Escape"));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !answers.texts.empty(); }));
    EXPECT_EQ(answers.texts, std::vector<std::string>{"終了しますか？"});
    EXPECT_TRUE(Bar().IsVisible());

    // The tool bar itself with the keys: Escape and Enter leave it on show.
    ASSERT_TRUE(x.Click(Bar().ScreenRect().Right() - 2, Bar().ScreenRect().y + 1));
    vqtest::RunUntil(host, [&] { return host.KeyboardDialog() == &Bar(); });
    ASSERT_TRUE(x.Key("Escape"));
    ASSERT_TRUE(x.Key("Return"));
    Frames(3);
    EXPECT_TRUE(Bar().IsVisible());
    EXPECT_FALSE(Bar().RestoreWindow().IsVisible());

    // The file menu opened from its heading, then Escape: the place of its entries shows the
    // 3-D area again, as a place beside it does.
    const int barHeight = host.WorkArea().y;
    ASSERT_TRUE(x.Click(20, barHeight / 2));
    ASSERT_TRUE(x.Key("Escape"));
    const std::string png = folder.File("menu.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    const int below = Bar().ScreenRect().Bottom() + 40;
    ASSERT_LT(below + 10, host.ViewArea().Bottom());
    EXPECT_EQ(picture.At(24, below), picture.At(260, below)) << "the file menu's entries";
    EXPECT_EQ(picture.At(24, below + 10), picture.At(260, below + 10));
}

}  // namespace
