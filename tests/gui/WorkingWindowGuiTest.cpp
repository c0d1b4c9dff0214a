// The main window through a working day on the sample project, as a CAM engineer uses it: real
// keys and clicks on the tool bar, the panels and the view, and what the window and the project's
// files show afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "platform/DialogDriver.h"
#include "platform/Encoding.h"
#include "platform/MessageBoxDialog.h"
#include "platform/Process.h"
#include "project/KvProject.h"
#include "shell/menu/KvMenu32.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvCalcMiniDlg.h"
#include "shell/panels/KvGraphDlg.h"
#include "shell/panels/KvNCErrorDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvZMapSTLDlg.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/VarnquilPick.h"
#include "shell/window/VarnquilGuiView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/SampleWindowParts.h"
#include "tests/support/BatchRun.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TextLines.h"
#include "tooling/KvCalcTool.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolDlg2.h"

namespace {

namespace fs = std::filesystem;

// Tool bar buttons.
constexpr int kNewProjectButton = 1411;
constexpr int kProjectDetailButton = 1413;
constexpr int kNewWorkButton = 1415;
constexpr int kModelButton = 1418;
constexpr int kCalcButton = 1421;
constexpr int kGraphButton = 1422;
constexpr int kOnOffButton = 1429;
constexpr int kToolsButton = 1430;
constexpr int kHolderSetsButton = 1431;
constexpr int kChuckHoldersButton = 1432;
constexpr int kMachineButton = 1433;
constexpr int kEnvironmentButton = 1434;
constexpr int kViewMeasureButton = 1435;

bool Overlap(const vq::Rect& a, const vq::Rect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files of the folder whose names start with the prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) found.push_back(name);
    }
    return found;
}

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
    // Where each button of the tool bar is on the screen, in the table's order.
    std::vector<std::string> ButtonPlaces() {
        std::vector<std::string> places;
        for (const KvMenu32::Button& button : KvMenu32::kButtons) {
            const vq::Rect r = Bar().ItemScreenRect(button.control);
            places.push_back(std::to_string(button.control) + " at " + std::to_string(r.x) + ", " +
                             std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
                             std::to_string(r.height));
        }
        return places;
    }
    // The tool bar's buttons that lie under the frame of the window.
    std::vector<int> CoveredButtons(const vq::Window& window) {
        std::vector<int> covered;
        const vq::Rect frame = host.FrameOf(window);
        for (const KvMenu32::Button& button : KvMenu32::kButtons) {
            if (Overlap(Bar().ItemScreenRect(button.control), frame)) {
                covered.push_back(button.control);
            }
        }
        return covered;
    }
    std::string ReportPath() const { return folder.File("sample/sample.htm"); }
    // A real click on the calculation panel's "開始"; true once the run has told its end in the
    // panel's status line.
    bool RunFromPanel(KvCalcDlg& calc) {
        const std::string before = calc.StatusText();
        if (!x.ClickCentre(calc.ItemScreenRect(vq::IdOk))) return false;
        return vqtest::RunUntil(
            host, [&] { return !calc.StatusText().empty() && calc.StatusText() != before; }, 600);
    }
    // The sample opened, the calculation panel opened with its button, and the sample calculated
    // with a click on the panel's "開始".
    testing::AssertionResult RunSample() {
        if (!OpenSample()) return testing::AssertionFailure() << "the sample did not open";
        if (OpenWithButton(kCalcButton) != menu->CalcPanel()) {
            return testing::AssertionFailure() << "the calculation panel did not open";
        }
        if (!RunFromPanel(*menu->CalcPanel())) {
            return testing::AssertionFailure() << "the run did not end";
        }
        if (!fs::exists(folder.File("sample/nc/pocket-rough-OPT.nc"))) {
            return testing::AssertionFailure() << "the run wrote no optimised program";
        }
        return testing::AssertionSuccess();
    }
    // One failure for each fault of the window's layout.
    void ExpectWhole(vq::Window& panel) {
        for (const vq::LayoutFault& f : host.CheckLayout(panel)) {
            ADD_FAILURE() << "template " << f.templateId << ", control " << f.control << " \""
                          << f.text << "\" " << f.problem;
        }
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

// The compact panel, from the calculation panel's "＿", has a tab for every ten of the MAX-PROC
// steps (100 by default), as the calculation panel has.
TEST_F(WorkingWindow, TheCompactPanelPagesTheStepsOfTheSettings) {
    KvDialogBase* calc = OpenWithButton(kCalcButton);
    ASSERT_EQ(calc, menu->CalcPanel());
    ASSERT_TRUE(x.ClickCentre(calc->ItemScreenRect(KvCalcDlg::kCompact)));
    KvCalcMiniDlg* compact = menu->CompactPanel();
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return compact->IsVisible(); }));
    const int pages = main.Settings().maxProc / 10;
    ASSERT_EQ(pages, 10);
    const vq::Control& tabs = compact->Item(KvCalcMiniDlg::kTabs);
    ASSERT_EQ(tabs.ItemCount(), pages);
    EXPECT_EQ(tabs.ItemText(0), "1-10");
    EXPECT_EQ(tabs.ItemText(pages - 1), "91-100");
    EXPECT_EQ(calc->Item(KvCalcDlg::kTabs).ItemCount(), pages);
}

// The tool changer's tool choice (工具ホルダ, then 工具選択 of a pocket) lists the tools the
// program holds, those of the sample's own tool file, as the tool window does.
TEST_F(WorkingWindow, TheToolChangersToolChoiceListsTheToolsTheProgramHolds) {
    ASSERT_TRUE(OpenSample());
    const std::span<const KvToolRecord> tools = main.Tools().Tools();
    ASSERT_EQ(tools.size(), 3u);
    KvDialogBase* calcPanel = OpenWithButton(kCalcButton);
    ASSERT_EQ(calcPanel, menu->CalcPanel());
    KvCalcDlg& calc = *menu->CalcPanel();
    KvCalcTool& changer = calc.ToolChangerDialog();
    KvToolDlg2& picker = calc.ToolPicker();
    vqtest::XInput choose(host);
    std::vector<std::string> listed;
    bool listedOnce = false;
    // Inside the two modal loops: the pocket's 工具選択 clicked, the picker's list read, both
    // dialogs cancelled.
    const int timer = host.Timers().SetTimer(100, [&] {
        if (picker.IsVisible() && !picker.HasEnded()) {
            if (listedOnce) return;
            listedOnce = true;
            const vq::Control& list = picker.ToolPage().Item(KvToolSetDlg::kList);
            for (int row = 0; row < list.RowCount(); ++row) listed.push_back(list.Cell(row, 2));
            picker.UserCommand(vq::IdCancel);
        } else if (changer.IsVisible() && !changer.HasEnded()) {
            if (!choose.Started()) {
                const vq::Rect r = changer.AtcPage().ItemScreenRect(KvMachineATC::kFirstSelect);
                choose.Start({"mousemove", "--window", "%w", std::to_string(r.x + r.width / 2),
                              std::to_string(r.y + r.height / 2), "click", "1"});
            } else if (listedOnce) {
                changer.UserCommand(vq::IdCancel);
            }
        }
    });
    ASSERT_TRUE(x.ClickCentre(calc.ItemScreenRect(KvCalcDlg::kToolHolder)));
    EXPECT_TRUE(vqtest::RunUntil(host, [&] { return listedOnce && !changer.IsVisible(); }));
    host.Timers().KillTimer(timer);
    ASSERT_TRUE(choose.Started());
    EXPECT_TRUE(choose.Finish());
    std::vector<std::string> names;
    for (const KvToolRecord& tool : tools) names.push_back(tool.name);
    EXPECT_EQ(listed, names);
}

// The tool list's columns, for each of the sample's tools: the mark, the number "%5d", the name,
// the type's name and diameter, corner radius, angle and, under "工具長", the stick-out, each
// "%6.3lf". The stick-out is the length the tool stands out of its holder, the one that counts on
// the machine; the record's tool length (75 for D10-FLAT, 35 out) is edited on the page.
TEST_F(WorkingWindow, TheToolListShowsEachColumnOfTheRecord) {
    ASSERT_TRUE(OpenSample());
    ASSERT_NE(OpenWithButton(kToolsButton), nullptr);
    KvToolDlg* toolWindow = main.ToolWindow();
    ASSERT_NE(toolWindow, nullptr);
    const vq::Control& list = toolWindow->ToolPage().Item(KvToolSetDlg::kList);
    const std::span<const KvToolRecord> tools = main.Tools().Tools();
    ASSERT_EQ(list.RowCount(), static_cast<int>(tools.size()));
    const char* const types[] = {"フラット", "ボール",       "ラジアス",
                                 "ドリル",   "チャンファー", "テーパー",
                                 "丸チップ", "角チップ",     "レンズ・バレル"};
    auto fixed = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%6.3f", value);
        return std::string(text);
    };
    bool flatSeen = false;
    for (int row = 0; row < list.RowCount(); ++row) {
        const KvToolRecord& tool = tools[static_cast<std::size_t>(row)];
        SCOPED_TRACE(tool.name);
        char number[16];
        std::snprintf(number, sizeof number, "%5d", tool.no);
        EXPECT_EQ(list.Cell(row, 0), tool.mark ? "*" : "");
        EXPECT_EQ(list.Cell(row, 1), number);
        EXPECT_EQ(list.Cell(row, 2), tool.name);
        EXPECT_EQ(list.Cell(row, 3), types[tool.type]);
        EXPECT_EQ(list.Cell(row, 4), fixed(tool.diam));
        EXPECT_EQ(list.Cell(row, 5), fixed(tool.rad));
        EXPECT_EQ(list.Cell(row, 6), fixed(tool.ang));
        EXPECT_EQ(list.Cell(row, 7), fixed(tool.realLen));
        if (tool.name == "D10-FLAT") {
            flatSeen = true;
            EXPECT_EQ(list.Cell(row, 7), "35.000");
            EXPECT_EQ(tool.length, 75.0);
        }
    }
    EXPECT_TRUE(flatSeen);
}

// A model converted to a ZMP file named by its whole path is saved there, becomes the work, and
// is shown whole in the view, which the user had zoomed into a corner of the old work.
TEST_F(WorkingWindow, AConversionToATypedPathSavesThereAndShowsTheNewWork) {
    vqtest::BoxAnswers answers(host, vq::IdOk);
    ASSERT_TRUE(OpenSample());
    // A block as large as the sample's, the view zoomed into a corner of it with the wheel.
    const std::string stl = folder.File("block.stl");
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(stl, {0, 0, 0}, {120, 90, 30}));
    const vq::Rect area = host.ViewArea();
    ASSERT_TRUE(x.Run({"mousemove", "--window", "%w", std::to_string(area.x + area.width / 4),
                       std::to_string(area.y + area.height / 2), "click", "--repeat", "12", "4"}));
    Frames(3);
    auto* panel = dynamic_cast<KvZMapSTLDlg*>(OpenWithButton(kModelButton));
    ASSERT_NE(panel, nullptr);
    // The file button's choice.
    ASSERT_EQ(panel->OpenModelFile(stl, false), 1);
    Frames(3);
    const std::string typed = folder.File("parts/block.zmp");
    fs::create_directories(folder.File("parts"));
    ASSERT_TRUE(x.ClickCentre(panel->ItemScreenRect(KvZMapSTLDlg::kZmpFile)));
    ASSERT_TRUE(x.Key("ctrl+a"));
    ASSERT_TRUE(x.Type(typed));
    ASSERT_TRUE(x.ClickCentre(panel->ItemScreenRect(vq::IdOk)));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !answers.texts.empty(); }));
    Frames(3);
    EXPECT_EQ(answers.texts, std::vector<std::string>{typed + " を作成しました。"});
    ASSERT_TRUE(fs::exists(typed));
    EXPECT_EQ(main.Project().workPath, typed);

    const KvView& view = window.View()->View();
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const double cx : {0.0, 120.0}) {
        for (const double cy : {0.0, 90.0}) {
            for (const double cz : {0.0, 30.0}) {
                const auto p = view.ToWindow({cx, cy, cz});
                left = std::min(left, p[0]);
                right = std::max(right, p[0]);
                top = std::min(top, p[1]);
                bottom = std::max(bottom, p[1]);
            }
        }
    }
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(right, area.width);
    EXPECT_LE(bottom, area.height);
    // Fitted, not merely somewhere inside: the box spans a good part of the area.
    EXPECT_GT(std::max((right - left) / area.width, (bottom - top) / area.height), 0.3);
}

// A second "開始" with every step done has nothing to calculate: the refusal is told, and the
// report of the run that took place stays byte for byte, its temporary gone, also at the end of
// the program.
TEST_F(WorkingWindow, ARefusedStartKeepsTheLastReport) {
    ASSERT_TRUE(RunSample());
    KvCalcDlg& calc = *menu->CalcPanel();
    const std::string report = ReadBytes(ReportPath());
    ASSERT_GT(report.size(), 1000u);

    vqtest::BoxAnswers answers(host, vq::IdOk);
    ASSERT_TRUE(x.ClickCentre(calc.ItemScreenRect(vq::IdOk)));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !answers.texts.empty(); }));
    EXPECT_EQ(answers.texts, std::vector<std::string>{"最適化する工程がありません。"});
    Frames(3);
    EXPECT_EQ(FilesStartingWith(folder.File("sample"), "sample.htm.tmp"),
              std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(ReportPath()), report);
    main.ExitProgram(0);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(ReadBytes(ReportPath()), report);
}

// The window's close box during a run asks as when idle; yes stops the run at its next step, and
// the program ends once it has stopped, its report whole.
TEST_F(WorkingWindow, ClosingTheWindowDuringARunStopsItCleanly) {
    ASSERT_TRUE(OpenSample());
    KvDialogBase* calcPanel = OpenWithButton(kCalcButton);
    ASSERT_EQ(calcPanel, menu->CalcPanel());
    KvCalcDlg& calc = *menu->CalcPanel();
    vqtest::BoxAnswers answers(host, vq::IdOk);
    // The close box, once the run shows its progress: the run's pumps take it.
    const std::function<void()> pump = context.Pump();
    bool sent = false;
    context.SetPump([&] {
        if (!sent && calc.ProgressDialog().IsVisible()) {
            sent = vqtest::SendCloseRequest(host.NativeWindow());
            // The run waits here until the window has taken the request: on a fast machine it
            // would otherwise end before the request comes back from the X server.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (sent && answers.texts.empty() && std::chrono::steady_clock::now() < deadline) {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        pump();
    });
    ASSERT_TRUE(RunFromPanel(calc));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !exitCodes.empty(); }));
    context.SetPump(pump);
    EXPECT_EQ(answers.texts, std::vector<std::string>{"終了しますか？"});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(calc.StatusText(), "計算を中断しました。");
    EXPECT_EQ(FilesStartingWith(folder.File("sample"), "sample.htm.tmp"),
              std::vector<std::string>{});
    const std::string report = vq::Cp932ToUtf8Lenient(ReadBytes(ReportPath()));
    EXPECT_NE(report.find("計算を中断しました。"), std::string::npos);
    EXPECT_TRUE(report.ends_with("</html>\r\n")) << "the page's end";
}

// A new run empties the status line: the last run's closing text is no news of it. What the
// line says is looked at in every pump of the run while its progress window shows.
TEST_F(WorkingWindow, ANewRunEmptiesTheStatusLineWhileItGoesOn) {
    ASSERT_TRUE(RunSample());
    KvCalcDlg& calc = *menu->CalcPanel();
    const std::string closing = calc.StatusText();
    ASSERT_FALSE(closing.empty());
    // Every step again.
    ASSERT_TRUE(x.ClickCentre(calc.ItemScreenRect(KvCalcDlg::kAllOn)));
    const std::function<void()> pump = context.Pump();
    std::vector<std::string> seen;
    context.SetPump([&] {
        if (calc.ProgressDialog().IsVisible()) seen.push_back(calc.StatusText());
        pump();
    });
    ASSERT_TRUE(x.ClickCentre(calc.ItemScreenRect(vq::IdOk)));
    const bool ended = vqtest::RunUntil(
        host, [&] { return !seen.empty() && !calc.StatusText().empty(); }, 600);
    context.SetPump(pump);
    ASSERT_TRUE(ended);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::string()),
              static_cast<std::ptrdiff_t>(seen.size()))
        << "the status line said \"" << closing << "\" during the run";
    EXPECT_EQ(calc.StatusText(), closing);
}

// The close box and a Return pressed for its question reach the window together: the question
// comes first and takes the Return, which presses nothing behind it (the calculation panel has
// the keys, and its default button "開始" would run every step again).
TEST_F(WorkingWindow, TheQuitQuestionTakesTheReturnThatCameWithTheCloseBox) {
    ASSERT_TRUE(RunSample());
    KvCalcDlg& calc = *menu->CalcPanel();
    ASSERT_TRUE(x.ClickCentre(calc.ItemScreenRect(KvCalcDlg::kAllOn)));
    ASSERT_EQ(host.KeyboardDialog(), &calc);
    const std::string report = ReadBytes(ReportPath());
    // Should the question not take the Return, it would wait for an answer: it is refused once
    // the guard time is up, so that the test ends.
    std::vector<std::string> unanswered;
    const int guard = host.Timers().SetTimer(vqtest::kGuardSeconds * 1000 / 2, [&] {
        for (vq::Window* window : host.Windows()) {
            auto* box = dynamic_cast<vq::MessageBoxDialog*>(window);
            if (!box || !box->IsVisible() || box->HasEnded()) continue;
            unanswered.push_back(box->Item(vq::MessageBoxDialog::kText).Text());
            box->UserCommand(vq::IdCancel);
        }
    });
    // Both are in the server before the window reads either: no frame runs meanwhile.
    ASSERT_TRUE(vqtest::SendCloseRequest(host.NativeWindow()));
    ASSERT_EQ(vq::RunProgram({vqtest::XInput::kXdotool, "key", "Return"}, 30 * 1000), 0);
    host.CatchUpWithServer();
    const bool ended = vqtest::RunUntil(host, [&] { return !exitCodes.empty(); });
    host.Timers().KillTimer(guard);
    EXPECT_TRUE(ended);
    EXPECT_EQ(unanswered, std::vector<std::string>{});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(ReadBytes(ReportPath()), report) << "the Return ran the calculation again";
}

// After a run the calculation panel and the load graph show the run's figures: every text whole,
// no control over another (the graph's legend beside its scale).
TEST_F(WorkingWindow, AfterARunThePanelsShowTheirFiguresWhole) {
    ASSERT_TRUE(RunSample());
    Frames(3);
    ExpectWhole(*menu->CalcPanel());
    auto* graph = dynamic_cast<KvGraphDlg*>(OpenWithButton(kGraphButton));
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->IsVisible());
    // The first step's curves with their scales.
    vq::DialogDriver(*graph).Select(KvGraphDlg::kProcessList, 0);
    Frames(3);
    ASSERT_FALSE(graph->Item(KvGraphDlg::kLoadTop).Text().empty());
    ExpectWhole(*graph);
    // The project panel's information on a program and on its optimised one, line by line.
    KvDialogBase* project = OpenWithButton(kProjectDetailButton);
    ASSERT_NE(project, nullptr);
    vq::DialogDriver(*project).Select(KvProjDlg::kNcList, 2);
    Frames(3);
    ASSERT_NE(project->Item(KvProjDlg::kNcInfo).Text().find("pocket-rough"), std::string::npos);
    ExpectWhole(*project);
}

// One project gives one report whoever runs it: the real program in batch mode and the window
// calculate the sample's batch project from the same data folder, each on a fresh copy in the
// same place, and write the same report but for the line that dates it. The window is the
// program's as main() makes it, at the size its settings give, and runs the project as a user
// goes: the project panel's "計算設定へ" (which makes the project's start the default of new
// projects, a setting the batch run never changes), then the calculation panel's "開始".
class OneReportWindow : public WorkingWindow {
protected:
    OneReportWindow() : WorkingWindow(1280, 800, "WINDOW-WIDTH = 1280\r\nWINDOW-HEIGHT = 800\r\n") {
        InstallProgramVersion(context, VARNQUIL_MAIN_PROGRAM);
        fs::copy(sample, pristine, fs::copy_options::recursive);
        project = sample + "/sample.prb";
    }
    // The sample as it was before the batch run.
    void FreshSample() {
        fs::remove_all(sample);
        fs::copy(pristine, sample, fs::copy_options::recursive);
    }
    // The report's lines against the batch run's, all but the date.
    void ExpectOneReport(const std::vector<std::string>& batchLines) {
        const std::vector<std::string> windowLines = vqtest::FileLines(report);
        ASSERT_EQ(windowLines.size(), batchLines.size());
        int dates = 0;
        for (std::size_t i = 0; i < batchLines.size(); ++i) {
            if (batchLines[i].starts_with("DATE,") && windowLines[i].starts_with("DATE,")) {
                ++dates;
                continue;
            }
            EXPECT_EQ(windowLines[i], batchLines[i]) << "line " << i + 1;
        }
        EXPECT_EQ(dates, 1);
    }

    const std::string sample = folder.File("sample");
    const std::string pristine = folder.File("pristine");
    const std::string report = sample + "/sample-OPT.csv";
};

TEST_F(OneReportWindow, TheBatchRunAndTheWindowWriteOneReport) {
    const vqtest::BatchRun batch =
        vqtest::RunWithoutDisplay({VARNQUIL_MAIN_PROGRAM, project}, folder.File("stderr.txt"));
    ASSERT_EQ(batch.exitCode, 0) << batch.errors;
    const std::vector<std::string> batchLines = vqtest::FileLines(report);
    // The start the project file gives, and the machine it names, by its name.
    for (const char* line : {"TOOL-INIT-Z,100.000000", "MACHINE-NAME,sample"}) {
        EXPECT_NE(std::ranges::find(batchLines, line), batchLines.end()) << line;
    }

    FreshSample();
    ASSERT_TRUE(OpenSample());
    KvDialogBase* projectPanel = OpenWithButton(kProjectDetailButton);
    ASSERT_EQ(projectPanel, menu->Panel(KvPanel::kProject));
    ASSERT_TRUE(x.ClickCentre(projectPanel->ItemScreenRect(vq::IdOk)));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return menu->Active() == menu->CalcPanel(); }));
    Frames(3);
    ASSERT_TRUE(RunFromPanel(*menu->CalcPanel()));
    ExpectOneReport(batchLines);
}

// With the sheet variant that sets stock per step (CSV-TYPE 4) the calculation panel shows its
// "ストック設定" button, beside the page tabs, not over them.
class SheetVariantWindow : public WorkingWindow {
protected:
    SheetVariantWindow() : WorkingWindow(1280, 800, "CSV-TYPE = 4\r\n") {}
};

TEST_F(SheetVariantWindow, TheStockButtonLiesBesideThePageTabs) {
    ASSERT_EQ(main.Settings().GetCsvType(), 4);
    KvDialogBase* calcPanel = OpenWithButton(kCalcButton);
    ASSERT_EQ(calcPanel, menu->CalcPanel());
    ASSERT_TRUE(calcPanel->Item(KvCalcDlg::kStock).IsVisible());
    ExpectWhole(*calcPanel);
}

// A pick tells what it hit in the status bar; a new project has nothing of it left to tell.
TEST_F(WorkingWindow, ANewProjectForgetsTheLastPick) {
    ASSERT_TRUE(OpenSample());
    menu->Activate(nullptr, false);
    Frames(3);
    // The sample block's top, left of the pocket.
    const auto p = window.View()->View().ToWindow({5, 45, 40});
    const vq::Rect area = host.ViewArea();
    ASSERT_TRUE(
        x.Run({"mousemove", "--window", "%w", std::to_string(area.x + static_cast<int>(p[0])),
               std::to_string(area.y + static_cast<int>(p[1])), "click", "3"}));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !host.PaneText(0).empty(); }));

    vqtest::BoxAnswers answers(host, vq::IdYes);
    ASSERT_TRUE(ClickButton(kNewProjectButton));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !answers.texts.empty(); }));
    Frames(3);
    EXPECT_EQ(answers.texts, std::vector<std::string>{"現在のプロジェクトを閉じて良いですか"});
    EXPECT_EQ(host.PaneText(0), "");
}

// Opening another project leaves nothing of the one before on screen: not the tool and holder
// the error list showed at an error's move, not the move it marked, not the user's pick, not the
// user's measurement and its length, not the error list nor the step, block and program of the
// error it showed; and the new project's own calculation brings none of them back.
TEST_F(WorkingWindow, ASecondProjectShowsNothingOfTheFirst) {
    const std::string second = folder.File("second");
    fs::copy(folder.File("sample"), second, fs::copy_options::recursive);
    // The first project's roughing goes down into the uncut block at rapid, at three places
    // along its first row, before it starts.
    const std::string rough = folder.File("sample/nc/pocket-rough.nc");
    std::string text = ReadBytes(rough);
    const std::size_t start = text.find("S7000 M03");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = text.find('\n', start);
    text.insert(end + 1,
                "G00 Z20.\r\nZ43.\r\nX50.\r\nZ20.\r\nZ43.\r\nX75.\r\nZ20.\r\nZ43.\r\nX25.\r\n");
    std::ofstream(rough, std::ios::binary | std::ios::trunc) << text;

    ASSERT_TRUE(RunSample());
    KvNCErrorDlg* errors = menu->ErrorPanel();
    ASSERT_NE(errors, nullptr);
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return menu->Active() == errors; }));
    ASSERT_GE(errors->Errors().Count(), 3);
    // The panel's "→" twice: its third error.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(x.ClickCentre(errors->ItemScreenRect(KvNCErrorDlg::kNext)));
    }
    Frames(3);
    ASSERT_EQ(errors->Item(KvNCErrorDlg::kNumber).Text(), "3");
    ASSERT_EQ(errors->Item(KvNCErrorDlg::kFile).Text(), "pocket-rough.nc");
    ASSERT_NE(errors->Item(KvNCErrorDlg::kBlock).Text(), "");
    VarnquilGuiView& view = *window.View();
    EXPECT_TRUE(view.State().flags & KvDisplayState::kToolPreview) << "the error's tool";
    EXPECT_TRUE(view.Select().IsVisible()) << "the error's move";
    // A pick of the user's own: the block's top, left of the pocket.
    const auto p = view.View().ToWindow({5, 45, 40});
    const vq::Rect area = host.ViewArea();
    ASSERT_TRUE(
        x.Run({"mousemove", "--window", "%w", std::to_string(area.x + static_cast<int>(p[0])),
               std::to_string(area.y + static_cast<int>(p[1])), "click", "3"}));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !host.PaneText(0).empty(); }));
    ASSERT_TRUE(view.Select().IsVisible());

    // A measurement of the user's own across the background left of the block, "２点間距離
    // (ビュー)" and the right button dragged down; the line and its length are drawn in the
    // settings' colour, an orange nothing of the sample has.
    const auto at = [&](int x, int y) {
        return std::vector<std::string>{"mousemove", "--window", "%w", std::to_string(area.x + x),
                                        std::to_string(area.y + y)};
    };
    const vqtest::Rgb info = vqtest::RgbOf(static_cast<vq::ColorRef>(main.Settings().infoColor));
    const auto measurePixels = [&] {
        const std::string png = folder.File("measure.png");
        if (!host.SnapshotNow(png)) return -1;
        const vqtest::Picture picture(png);
        int found = 0;
        for (int y = area.y; y < area.Bottom(); ++y) {
            for (int x = area.x; x < area.Right(); ++x) {
                const vqtest::Rgb c = picture.At(x, y);
                found += std::abs(c.r - info.r) < 40 && std::abs(c.g - info.g) < 40 &&
                         std::abs(c.b - info.b) < 40;
            }
        }
        return found;
    };
    ASSERT_TRUE(ClickButton(kViewMeasureButton));
    ASSERT_TRUE(
        vqtest::RunUntil(host, [&] { return view.Pick().PickMode() == VarnquilPick::kViewPlane; }));
    const int left = area.width / 8;
    std::vector<std::string> drag = at(left, area.height / 3);
    drag.insert(drag.end(), {"mousedown", "3"});
    for (const std::string& word : at(left, area.height * 2 / 3)) drag.push_back(word);
    drag.insert(drag.end(), {"mouseup", "3"});
    ASSERT_TRUE(x.Run(drag));
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return view.Measure().IsVisible() != 0; }));
    const std::string length = view.Measure().LabelText();
    ASSERT_NE(length, "");
    // The pointer moving on across the view leaves the measurement as the release left it.
    ASSERT_TRUE(x.Run(at(area.width / 2, area.height / 2)));
    Frames(3);
    EXPECT_EQ(view.Measure().LabelText(), length);
    EXPECT_GT(measurePixels(), area.height / 4) << "the line and its length on screen";

    const auto expectNothingOfTheFirst = [&](const std::string& when) {
        SCOPED_TRACE(when);
        // The pointer back over the view, where the measurement was.
        ASSERT_TRUE(x.Run(at(left, area.height / 2)));
        ASSERT_TRUE(x.Run(at(area.width / 2, area.height / 2)));
        Frames(3);
        EXPECT_FALSE(view.State().flags & KvDisplayState::kToolPreview) << "the error's tool";
        EXPECT_FALSE(view.Select().IsVisible()) << "the pick's highlight";
        EXPECT_FALSE(view.Measure().IsVisible()) << "the measurement";
        EXPECT_EQ(measurePixels(), 0) << "the measurement's line and length";
        EXPECT_EQ(host.PaneText(0), "");
        // The error list as its command shows it: empty, with no error's step, block or program.
        menu->OnMenuCommand(KvCmd::kErrorList);
        Frames(3);
        ASSERT_EQ(menu->Active(), errors);
        EXPECT_EQ(errors->Item(KvNCErrorDlg::kCount).Text(), "0");
        EXPECT_EQ(errors->Item(KvNCErrorDlg::kNumber).Text(), "1");
        EXPECT_EQ(errors->Item(KvNCErrorDlg::kProcess).Text(), "");
        EXPECT_EQ(errors->Item(KvNCErrorDlg::kBlock).Text(), "");
        EXPECT_EQ(errors->Item(KvNCErrorDlg::kFile).Text(), "");
        EXPECT_EQ(errors->Item(KvNCErrorDlg::kCause).Text(), "エラーはありません。");
        EXPECT_FALSE(view.State().flags & KvDisplayState::kToolPreview) << "the error's tool";
        ASSERT_TRUE(x.ClickCentre(errors->ItemScreenRect(vq::IdCancel)));
        ASSERT_TRUE(vqtest::RunUntil(host, [&] { return !errors->IsVisible(); }));
    };
    // Opened as a dropped file is.
    ASSERT_EQ(main.OpenFile(second + "/sample.prj", true, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenDone);
    Frames(3);
    EXPECT_EQ(errors->Errors().Count(), 0);
    expectNothingOfTheFirst("opened");
    // Its own run finds no errors: nothing shows the error list's tool again.
    KvDialogBase* calc = OpenWithButton(kCalcButton);
    ASSERT_EQ(calc, menu->CalcPanel());
    ASSERT_TRUE(RunFromPanel(*menu->CalcPanel()));
    Frames(3);
    EXPECT_EQ(menu->CalcPanel()->StatusText(), "計算を終了しました。");
    expectNothingOfTheFirst("calculated");
}

// A window where nothing changes draws no frame and does not draw its 3-D area again.
TEST_F(WorkingWindow, AnIdleWindowDrawsNothing) {
    ASSERT_TRUE(OpenSample());
    Frames(10);
    int wakeUps = 0;
    int frames = 0;
    int views = 0;
    host.RunUntil([&] {
        if (++wakeUps == 10) {
            frames = host.FramesDrawn();
            views = host.ViewDraws();
        }
        return wakeUps >= 30;
    });
    EXPECT_EQ(host.FramesDrawn(), frames);
    EXPECT_EQ(host.ViewDraws(), views);
    // A change is drawn.
    host.InvalidateView();
    Frames(2);
    EXPECT_GT(host.ViewDraws(), views);
}

struct WindowSize {
    int width;
    int height;
    // The screen's resolution in dots per inch.
    int dpi = 96;
    // The size the window opens with before the user gives it the one above; none when 0.
    int openedWidth = 0;
    int openedHeight = 0;

    bool Resized() const { return openedWidth > 0; }
};

class WorkingWindowSizes : private vqtest::ScreenDpi,
                           public WorkingWindow,
                           public testing::WithParamInterface<WindowSize> {
protected:
    WorkingWindowSizes()
        : ScreenDpi(GetParam().dpi),
          WorkingWindow(GetParam().Resized() ? GetParam().openedWidth : GetParam().width,
                        GetParam().Resized() ? GetParam().openedHeight : GetParam().height) {}

    // The window given the size as a user drags its edges, and settled.
    testing::AssertionResult Resize(int width, int height) {
        if (!x.Run({"windowsize", "%w", std::to_string(width), std::to_string(height)})) {
            return testing::AssertionFailure() << "xdotool failed";
        }
        if (!vqtest::RunUntil(host, [&] {
                return host.WindowArea().width == width && host.WindowArea().height == height;
            })) {
            return testing::AssertionFailure() << "the window kept its size";
        }
        Frames(5);
        return testing::AssertionSuccess();
    }
    // Every panel the tool bar opens, then those no button opens; each stands against the right
    // edge and leaves the tool bar whole and in its place.
    void ExpectEveryPanelClearOfTheBar() {
        const std::vector<std::string> places = ButtonPlaces();
        const vq::Rect work = host.WorkArea();
        const auto expectWholeBar = [&](const KvDialogBase& panel) {
            EXPECT_EQ(ButtonPlaces(), places);
            EXPECT_LE(Bar().ScreenRect().Bottom(), work.Bottom());
            // No button lies under the frame, whether it holds the whole panel or the panel
            // scrolls in it.
            EXPECT_EQ(CoveredButtons(panel), std::vector<int>{});
            const vq::Rect frame = host.FrameOf(panel);
            EXPECT_GE(frame.x, work.x);
            EXPECT_GE(frame.y, work.y);
            EXPECT_LE(frame.Bottom(), work.Bottom());
            // The frame, whether it holds the whole client area and its title bar or the client
            // scrolls in it, stands 5 pixels inside the right edge; one whose panel is taller
            // than the room it has reaches down to the work area's bottom.
            EXPECT_EQ(frame.Right(), work.Right() - 5);
            if (frame.height < panel.Placement().height + host.TitleBarPixels()) {
                EXPECT_EQ(frame.Bottom(), work.Bottom());
            }
        };
        for (const int button :
             {kCalcButton, kToolsButton, kHolderSetsButton, kChuckHoldersButton, kMachineButton,
              kEnvironmentButton, kOnOffButton, kProjectDetailButton, kNewWorkButton, kModelButton,
              kGraphButton}) {
            SCOPED_TRACE(button);
            // The three tool buttons show the tool window's pages: the panel on show may stay.
            ASSERT_TRUE(ClickButton(button));
            Frames(3);
            KvDialogBase* panel = menu->Active();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->IsVisible());
            expectWholeBar(*panel);
        }
        // The panels no button opens, as their commands and the other panels show them.
        for (int slot = 0; slot < static_cast<int>(KvPanel::kCount); ++slot) {
            KvDialogBase* panel = menu->Panel(static_cast<KvPanel>(slot));
            if (!panel) continue;
            SCOPED_TRACE(panel->TemplateId());
            menu->Activate(panel, true);
            Frames(3);
            if (!panel->IsVisible()) continue;
            expectWholeBar(*panel);
        }
        menu->Activate(nullptr, true);
        Frames(3);
        EXPECT_EQ(ButtonPlaces(), places) << "after the last panel closed";
    }
};

// Every panel the tool bar opens stands against the window's right edge and leaves the tool bar
// whole, and the tool bar keeps every button at its place whatever panel is on show and after it
// closed, so that the next click at a button's place lands on that button: no button lies under
// the frame of a panel, also of one too large to stand whole beside or under the bar, which
// scrolls in the room below it (and the bar keeps the room it needs to stay inside the window).
// So it is too after the user gave the window another size, with every panel made and placed at
// the first.
TEST_P(WorkingWindowSizes, ThePanelsLeaveTheToolBarWholeAndInItsPlace) {
    ASSERT_TRUE(OpenSample());
    if (GetParam().Resized()) {
        SCOPED_TRACE("as opened");
        ASSERT_NO_FATAL_FAILURE(ExpectEveryPanelClearOfTheBar());
        ASSERT_TRUE(Resize(GetParam().width, GetParam().height));
    }
    ExpectEveryPanelClearOfTheBar();
}

// The sizes of common screens; screens of a higher resolution, where the panels grow with the
// font and the calculation panel leaves the bar no column (800x600 at 100 dpi, a virtual
// screen's default, and at 144; 1024x768 at 120); and the window given another size after it
// opened: 40 pixels narrower with the tool bar as it was (the tool window, beside the bar before,
// would reach into its last column), from a large screen's size to a small one's (the bar wraps
// into more rows), and 100 pixels higher at 100 dpi with the bar as it was (the calculation
// panel, which scrolled in the room below the bar, has the room to stand whole).
INSTANTIATE_TEST_SUITE_P(
    WindowSizes, WorkingWindowSizes,
    testing::Values(WindowSize{800, 600}, WindowSize{1024, 768}, WindowSize{1280, 800},
                    WindowSize{1366, 768}, WindowSize{1600, 1000}, WindowSize{1920, 1080},
                    WindowSize{800, 600, 100}, WindowSize{800, 600, 144},
                    WindowSize{1024, 768, 120}, WindowSize{1240, 800, 96, 1280, 800},
                    WindowSize{1024, 768, 96, 1920, 1080}, WindowSize{800, 700, 100, 800, 600}),
    [](const testing::TestParamInfo<WindowSize>& size) {
        const auto name = [](int width, int height) {
            return std::to_string(width) + "x" + std::to_string(height);
        };
        const WindowSize& s = size.param;
        return (s.Resized() ? name(s.openedWidth, s.openedHeight) + "to" : "") +
               name(s.width, s.height) + (s.dpi == 96 ? "" : "at" + std::to_string(s.dpi) + "dpi");
    });

// After a run at 800 x 600 the tool bar and the calculation panel lie side by side: every
// button's picture is on the screen in its family's colour. With VARNQUIL_KEEP_PICTURE=FILE the
// picture is kept there.
class WorkingWindowSmall : public WorkingWindow {
protected:
    WorkingWindowSmall() : WorkingWindow(800, 600) {}
};

TEST_F(WorkingWindowSmall, AfterARunTheToolBarAndTheCalculationPanelLieSideBySide) {
    ASSERT_TRUE(RunSample());
    const std::string png = folder.File("side-by-side.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    if (const char* keep = std::getenv("VARNQUIL_KEEP_PICTURE")) {
        fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    }
    for (const KvMenu32::Button& button : KvMenu32::kButtons) {
        SCOPED_TRACE(button.control);
        const vq::Rect r = Bar().ItemScreenRect(button.control);
        const int x0 = r.x + (r.width - KvMenu32::kPictureSize) / 2;
        const int y0 = r.y + (r.height - KvMenu32::kPictureSize) / 2;
        // The face's bottom-left inside the cut corner; the fold button's too, though dark.
        const std::uint32_t face = KvMenu32::ButtonPicture(button.control)[static_cast<std::size_t>(
            (KvMenu32::kPictureSize - 4) * KvMenu32::kPictureSize + 3)];
        const vqtest::Rgb expected{static_cast<int>(face & 0xFF),
                                   static_cast<int>((face >> 8) & 0xFF),
                                   static_cast<int>((face >> 16) & 0xFF)};
        const vqtest::Rgb shown = picture.At(x0 + 3, y0 + KvMenu32::kPictureSize - 4);
        // A disabled button's picture is faded towards the face: its hue stays.
        if (Bar().Item(button.control).IsEnabled()) {
            EXPECT_EQ(shown, expected);
        }
    }
    EXPECT_EQ(CoveredButtons(*menu->CalcPanel()), std::vector<int>{});
}

}  // namespace
