// Real X input (xdotool, through the X test extension) against the sample window: what a user
// does with the mouse and the keyboard reaches the right control, and nothing else.

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "foundation/KvRunningDlg.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxDialog.h"
#include "platform/gui/GuiHost.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/XDragSource.h"
#include "tests/gui/sample/SampleShell.h"

namespace {

using vqsample::SamplePanel;

class GuiInput : public ::testing::Test {
protected:
    GuiInput() : host(context, {"gui input", 1024, 720}), shell(host), x(host) {}

    void SetUp() override {
        int frames = 0;
        vqtest::RunUntil(host, [&] { return ++frames > 5; });
    }

    vq::Rect Item(int id) const { return shell.panel.ItemScreenRect(id); }

    template <class T>
    T* Shown() const {
        for (vq::Window* w : host.Windows()) {
            if (auto* t = dynamic_cast<T*>(w); t && t->IsVisible()) return t;
        }
        return nullptr;
    }

    vq::AppContext context;
    vq::ScopedContext scope{context};
    vq::GuiHost host;
    vqsample::SampleShell shell;
    vqtest::XInput x;
};

TEST_F(GuiInput, AClickOpensAModalMessageBoxAndItsLoopReturnsTheAnswer) {
    // While the box is open (a nested loop inside the button's handler), click its "いいえ".
    vqtest::XInput answer(host);
    bool clicked = false;
    shell.everyFrame = [&] {
        auto* box = Shown<vq::MessageBoxDialog>();
        if (!box || clicked) return;
        clicked = true;
        const vq::Rect no = box->ItemScreenRect(vq::IdNo);
        answer.Start({"mousemove", "--window", "%w", std::to_string(no.x + no.width / 2),
                      std::to_string(no.y + no.height / 2), "click", "1"});
    };
    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kAsk)));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.panel.lastAnswer != 0; }));
    EXPECT_EQ(shell.panel.lastAnswer, vq::IdNo);
    EXPECT_EQ(Shown<vq::MessageBoxDialog>(), nullptr);
    EXPECT_TRUE(shell.viewMouse.empty()) << "clicks on the panel and the box stay there";
}

// A dialog taller than the main window, its buttons at the bottom under a large button that
// fills the rest.
class TallDialog : public vq::Dialog {
public:
    static constexpr int kBehind = 1001;

    TallDialog()
        : Dialog(
              {4001,
               "Tall",
               200,
               600,
               {{kBehind, vq::ControlKind::PushButton, "behind", {7, 7, 186, 570}},
                {vq::IdOk, vq::ControlKind::PushButton, "OK", {40, 580, 50, 14}},
                {vq::IdCancel, vq::ControlKind::PushButton, "キャンセル", {110, 580, 50, 14}}}}) {
        On(vq::Notify::Click, kBehind, [this] { ++behindClicks; });
    }
    int behindClicks = 0;
};

TEST_F(GuiInput, ADialogTallerThanTheWindowKeepsItsButtonsAtTheBottomOfItsFrame) {
    TallDialog dialog;
    vq::Rect frame;
    std::vector<vq::LayoutFault> faults;
    int shownFrames = 0;
    std::chrono::steady_clock::time_point clickedAt;
    vqtest::XInput click(host);
    // Looked at and clicked while the dialog's own loop runs; an action a frame keeps frames
    // coming.
    shell.everyFrame = [&] {
        host.Post([] {});
        if (!dialog.IsCreated() || !dialog.IsVisible() || ++shownFrames < 4) return;
        if (click.Started()) {
            // A click that missed: the dialog ends, the test fails below.
            if (std::chrono::steady_clock::now() - clickedAt > std::chrono::seconds(20)) {
                dialog.EndDialog(-1);
            }
            return;
        }
        frame = host.FrameOf(dialog);
        faults = host.CheckLayout(dialog);
        // キャンセル lies as far above the frame's bottom as above the client's.
        const vq::Rect client = dialog.Placement();
        const vq::Rect cancel = dialog.ItemRect(vq::IdCancel);
        const int y = frame.Bottom() - (client.height - cancel.y) + cancel.height / 2;
        const int x = frame.x + cancel.x + cancel.width / 2;
        clickedAt = std::chrono::steady_clock::now();
        click.Start(
            {"mousemove", "--window", "%w", std::to_string(x), std::to_string(y), "click", "1"});
    };
    int answer = 0;
    host.Post([&] { answer = dialog.DoModal(); });
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return answer != 0; }));
    // The frame fills the work area and the client scrolls in it; the click at the row ended the
    // dialog and reached nothing of what scrolls behind the row.
    EXPECT_EQ(frame.height, host.WorkArea().height);
    EXPECT_LT(frame.height, dialog.Placement().height);
    EXPECT_TRUE(faults.empty()) << faults.front().text << " " << faults.front().problem;
    EXPECT_EQ(answer, vq::IdCancel);
    EXPECT_EQ(dialog.behindClicks, 0);
}

TEST_F(GuiInput, QTypedIntoAnEditReachesTheEditAndNotTheView) {
    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kSpeed)));
    ASSERT_TRUE(
        vqtest::RunUntil(host, [&] { return shell.panel.FocusId() == SamplePanel::kSpeed; }));
    ASSERT_TRUE(x.Key("End"));
    ASSERT_TRUE(x.Type("q"));
    ASSERT_TRUE(vqtest::RunUntil(
        host, [&] { return shell.panel.Item(SamplePanel::kSpeed).Text() == "12000q"; }));
    EXPECT_TRUE(shell.viewKeys.empty());

    // With the 3-D area clicked, the same key goes there, and the edit keeps its text.
    const vq::Rect view = host.ViewArea();
    ASSERT_TRUE(x.Click(view.x + 100, view.y + 100));
    ASSERT_TRUE(x.Type("q"));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !shell.viewKeys.empty(); }));
    EXPECT_EQ(shell.viewKeys.front().key, 'q');
    EXPECT_EQ(shell.panel.Item(SamplePanel::kSpeed).Text(), "12000q");
    ASSERT_EQ(shell.viewMouse.size(), 2u);
    EXPECT_EQ(shell.viewMouse[0].button, GLUT_LEFT_BUTTON);
    EXPECT_EQ(shell.viewMouse[0].x, 100);
    EXPECT_EQ(shell.viewMouse[0].y, 100);
}

TEST_F(GuiInput, TabMovesOnWithTheTypedValuesAndEnterAppliesThem) {
    // The name starts empty: what is typed is the whole name. (Selecting the old text with
    // Ctrl+A is the text field's own business and not what this checks.)
    shell.panel.name.clear();
    ASSERT_TRUE(shell.panel.UpdateData(false));
    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kName)));
    ASSERT_TRUE(
        vqtest::RunUntil(host, [&] { return shell.panel.FocusId() == SamplePanel::kName; }));
    ASSERT_TRUE(x.Type("drill"));
    ASSERT_TRUE(x.Key("Tab"));
    ASSERT_TRUE(x.Type("15000"));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.panel.applied == 1; }));
    EXPECT_EQ(shell.panel.name, "drill");
    EXPECT_EQ(shell.panel.speed, 15000);
    EXPECT_TRUE(shell.viewKeys.empty());
}

TEST_F(GuiInput, WhileBusyOnlyTheProgressWindowsCancelIsTaken) {
    shell.panel.busySteps = 1500;
    int phase = 0;
    vqtest::XInput during(host);
    shell.everyFrame = [&] {
        auto* progress = Shown<KvRunningDlg>();
        if (phase == 0 && progress) {
            // A click on another button of the panel waits; then the cancel button.
            phase = 1;
            const vq::Rect ask = Item(SamplePanel::kAsk);
            const vq::Rect cancel = progress->ItemScreenRect(vq::IdCancel);
            during.Start({"mousemove", "--window", "%w", std::to_string(ask.x + ask.width / 2),
                          std::to_string(ask.y + ask.height / 2), "click", "1", "sleep", "0.5",
                          "mousemove", "--window", "%w",
                          std::to_string(cancel.x + cancel.width / 2),
                          std::to_string(cancel.y + cancel.height / 2), "click", "1"});
        } else if (phase == 1 && Shown<vq::MessageBoxDialog>()) {
            // The cancel button's question: Enter answers its default, Yes.
            phase = 2;
            during.Start({"key", "Return"});
        }
    };
    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kRun)));
    ASSERT_TRUE(vqtest::RunUntil(
        host, [&] { return shell.panel.busyRuns == 1 && !Shown<KvRunningDlg>(); }, 30));
    EXPECT_EQ(phase, 2);
    EXPECT_TRUE(shell.panel.busyCancelled);
    EXPECT_EQ(shell.panel.lastAnswer, 0) << "the panel's other button was not taken while busy";
    // Afterwards the panel takes clicks again.
    shell.everyFrame = {};
    vqtest::XInput answer(host);
    shell.everyFrame = [&] {
        if (Shown<vq::MessageBoxDialog>() && !answer.Started()) answer.Start({"key", "Escape"});
    };
    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kAsk)));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.panel.lastAnswer != 0; }));
    EXPECT_EQ(shell.panel.lastAnswer, vq::IdCancel);
}

TEST_F(GuiInput, ClosingTheWindowAsksTheShellFirst) {
    vqtest::XInput answer(host);
    const char* reply = "Escape";
    shell.everyFrame = [&] {
        if (Shown<vq::MessageBoxDialog>() && !answer.Started()) answer.Start({"key", reply});
    };
    ASSERT_TRUE(vqtest::SendCloseRequest(host.NativeWindow()));
    ASSERT_TRUE(vqtest::RunUntil(
        host, [&] { return shell.closeRequests == 1 && !Shown<vq::MessageBoxDialog>(); }));
    EXPECT_FALSE(host.Quitting()) << "cancelled: the program goes on";

    answer.Reset();
    reply = "Return";
    ASSERT_TRUE(vqtest::SendCloseRequest(host.NativeWindow()));
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(shell.closeRequests, 2);
}

TEST_F(GuiInput, ControlsAnswerTheMouse) {
    // A report list row, its column header, the other tab, a radio button and a check box.
    const vq::Rect tools = Item(SamplePanel::kTools);
    const int rowHeight = 16;  // a 12-pixel line and the cell padding
    ASSERT_TRUE(x.Click(tools.x + 120, tools.y + rowHeight * 3 + rowHeight / 2));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] {
        return shell.panel.Item(SamplePanel::kTools).Selection() == 2;
    })) << shell.panel.Item(SamplePanel::kTools).Selection();
    ASSERT_TRUE(x.Click(tools.x + 80, tools.y + rowHeight / 2));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.panel.sortColumn == 1; }));

    const vq::Rect tabs = Item(SamplePanel::kTabs);
    ASSERT_TRUE(x.Click(tabs.x + 60, tabs.y + 8));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.panel.Page(1).IsVisible(); }));
    EXPECT_FALSE(shell.panel.Page(0).IsVisible());

    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kConventional)));
    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kCheck)));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] {
        return shell.panel.Item(SamplePanel::kConventional).Check() == 1 &&
               shell.panel.Item(SamplePanel::kCheck).Check() == 0;
    }));
    EXPECT_EQ(shell.panel.Item(SamplePanel::kClimb).Check(), 0);

    // A double click on a row presses the default button.
    ASSERT_TRUE(x.Run({"mousemove", "--window", "%w", std::to_string(tools.x + 120),
                       std::to_string(tools.y + rowHeight * 2 + rowHeight / 2), "click", "--repeat",
                       "2", "--delay", "50", "1"}));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.panel.applied == 1; }));
    EXPECT_EQ(shell.panel.Item(SamplePanel::kTools).Selection(), 1);
    EXPECT_EQ(shell.panel.direction, 1);
    EXPECT_EQ(shell.panel.check, 0);
}

TEST_F(GuiInput, RestingOnAHintButtonShowsItsHintAndLeavingHidesIt) {
    const vq::Rect ask = Item(SamplePanel::kAsk);
    ASSERT_TRUE(x.Run(
        {"mousemove", "--window", "%w", std::to_string(ask.x + 5), std::to_string(ask.y + 5)}));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.panel.AskHint().IsHintShown(); }));
    ASSERT_TRUE(x.Run(
        {"mousemove", "--window", "%w", std::to_string(ask.x - 200), std::to_string(ask.y + 5)}));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !shell.panel.AskHint().IsHintShown(); }));
}

TEST_F(GuiInput, KeysWorkTheFocusedControl) {
    auto& panel = shell.panel;
    // Space toggles a check box, an arrow moves along a radio group and along the tabs.
    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kCheck)));
    ASSERT_TRUE(
        vqtest::RunUntil(host, [&] { return panel.Item(SamplePanel::kCheck).Check() == 0; }));
    ASSERT_TRUE(x.Key("space"));
    ASSERT_TRUE(
        vqtest::RunUntil(host, [&] { return panel.Item(SamplePanel::kCheck).Check() == 1; }));

    ASSERT_TRUE(x.ClickCentre(Item(SamplePanel::kClimb)));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return panel.FocusId() == SamplePanel::kClimb; }));
    ASSERT_TRUE(x.Key("Right"));
    ASSERT_TRUE(vqtest::RunUntil(
        host, [&] { return panel.Item(SamplePanel::kConventional).Check() == 1; }));
    EXPECT_EQ(panel.Item(SamplePanel::kClimb).Check(), 0);

    // Tab (through the dialog manager's hook) moves on from the radio group to the next stop.
    ASSERT_TRUE(x.Key("Tab"));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return panel.FocusId() == SamplePanel::kCheck; }));
    ASSERT_TRUE(x.Key("shift+Tab"));
    ASSERT_TRUE(
        vqtest::RunUntil(host, [&] { return panel.FocusId() == SamplePanel::kConventional; }));

    // Escape is the dialog's cancel: the modeless panel hides.
    ASSERT_TRUE(x.Key("Escape"));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !panel.IsVisible(); }));
    EXPECT_TRUE(shell.viewKeys.empty());
}

TEST_F(GuiInput, TheWheelOverTheViewReachesItsHandler) {
    const vq::Rect view = host.ViewArea();
    ASSERT_TRUE(x.Run({"mousemove", "--window", "%w", std::to_string(view.x + 50),
                       std::to_string(view.y + 50), "click", "4", "click", "4", "click", "5"}));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.wheelSteps == 1; }));
    // Over the panel the wheel scrolls the panel's lists, not the view.
    const vq::Rect tools = Item(SamplePanel::kTools);
    ASSERT_TRUE(x.Run({"mousemove", "--window", "%w", std::to_string(tools.x + 100),
                       std::to_string(tools.y + 40), "click", "5"}));
    int frames = 0;
    vqtest::RunUntil(host, [&] { return ++frames > 10; });
    EXPECT_EQ(shell.wheelSteps, 1);
}

TEST_F(GuiInput, FilesDroppedOnTheWindowReachTheShellInTheirOrder) {
    vqtest::XDragSource source(host.NativeWindow(),
                               "file:///tmp/a%20b.nc\r\nfile://localhost/tmp/c.prj\r\n");
    ASSERT_TRUE(source.Started());
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return source.Step(); }));
    EXPECT_TRUE(source.Accepted());
    EXPECT_TRUE(source.FinishedWithSuccess());
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return shell.dropped.size() == 2; }));
    EXPECT_EQ(shell.dropped, (std::vector<std::string>{"/tmp/a b.nc", "/tmp/c.prj"}));
    EXPECT_EQ(host.PaneText(0), "/tmp/c.prj 読み込み中");
}

// A drag source that closes before the window answers it leaves the window's answer to a window
// that no longer exists: the error the X server sends back is another program's affair, and the
// window goes on to take the next drop.
TEST_F(GuiInput, ADragSourceThatClosesBeforeTheAnswerLeavesTheWindowRunning) {
    {
        vqtest::XDragSource gone(host.NativeWindow(), "file:///tmp/gone.nc\r\n");
        ASSERT_TRUE(gone.Started());
    }
    int frames = 0;
    vqtest::RunUntil(host, [&] { return ++frames > 10; });
    vqtest::XDragSource source(host.NativeWindow(), "file:///tmp/c.prj\r\n");
    ASSERT_TRUE(source.Started());
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return source.Step(); }));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !shell.dropped.empty(); }));
    EXPECT_EQ(shell.dropped, std::vector<std::string>{"/tmp/c.prj"});
}

}  // namespace
