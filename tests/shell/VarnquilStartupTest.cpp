// The start-up routine with a fake window side: what is opened, asked and shown, and how the
// program ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "nc/reports/KvErrorFile.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "project/KvWorkData.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/KvConfirmDlg.h"
#include "shell/app/VarnquilStartup.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using vqtest::ShellFixture;

// Drives RunVarnquil inside the test process through StartWith, with a window side and a
// calculation that only record or fail on request. Passing a window side gives a window start,
// judged by the order of its recorded calls; passing null gives a batch run, judged by whether
// RunAll was reached. The outcome is read from the return value, the exit codes the fixture
// gathers, the captured standard error and the stored agreement. A batch test that should reach
// the calculation must first accept the agreement and write its files with WriteBatchProject.
class FakeView : public VarnquilView {
public:
    void SetPaneText(int, const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void Redraw() override {}
    void FitView() override {}
    KvGLHandle GL() override { return {}; }
    KvWorkMeshBuilder* Meshes() override { return nullptr; }
    void SetToolMode(int, bool) override {}
    void SetNcMode(int) override {}
    void HidePicks() override {}
};

// Notes its requests as strings in the order they come, so a test sees both what was asked and
// what was left out.
class FakeWindowSide : public VarnquilWindowSide {
public:
    VarnquilView* OpenWindow(VarnquilGL&, const std::string& title, int width, int height,
                             const std::vector<std::string>&) override {
        calls.push_back("open " + title + " " + std::to_string(width) + "x" +
                        std::to_string(height));
        // The view stays a member of this object, so the fake must outlive the start that uses the
        // pointer.
        return &view;
    }
    void ShowStartPicture() override { calls.push_back("start picture"); }
    // Returns at once, as if the window had been closed, so that a window start runs through to
    // its end.
    int RunMainLoop(VarnquilGL&) override {
        calls.push_back("loop");
        return 0;
    }

    FakeView view;
    std::vector<std::string> calls;
};

class RecordingCalc : public KvCalcLauncher {
public:
    int RunAll(KvProject&) override {
        ++runs;
        return result;
    }
    int runs = 0;
    // 1 is a run that succeeded and 0 one that failed, the reverse of the program's exit codes.
    int result = 1;
};

// The agreement dialog of the start-up, answered with the button.
void AnswerAgreement(ShellFixture& f, int button) {
    // The answer is set up before the start and used only once the dialog opens, after this
    // function has returned; that is why button is captured by value.
    f.ctx.Dialogs().ExpectModal(KvConfirmDlg::kTemplateId, [button](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(KvConfirmDlg::kText), AgreementText());
        EXPECT_FALSE(ui.IsVisible(KvConfirmDlg::kClose)) << "only the viewer closes";
        ui.Click(button);
    });
}

// Gives 0 both when the registry does not open and when no answer is stored, so 0 means that the
// question is still open.
int StoredConfirm() {
    KvRegistry registry;
    int value = 0;
    if (registry.Open(true)) registry.ReadInt("Confirm", 0, value);
    return value;
}

// Puts a program path in front of args, as a command line has it, so tests pass only what follows.
// The window and calc are borrowed and must live until the call returns.
int StartWith(ShellFixture& f, std::vector<std::string> args, VarnquilWindowSide* window,
              KvCalcLauncher* calc = nullptr) {
    args.insert(args.begin(), "/opt/varnquil/Varnquil");
    VarnquilStartup startup{f.Env(), window};
    startup.env.calculation = calc;
    return RunVarnquil(f.ctx.Context(), args, startup);
}

TEST(VarnquilStartup, WindowStartAsksTheAgreementOnceAndShowsTheStartPicture) {
    ShellFixture f;
    FakeWindowSide window;
    AnswerAgreement(f, vq::IdOk);
    EXPECT_EQ(StartWith(f, {}, &window), 0);
    ASSERT_EQ(window.calls.size(), 3u);
    // rfind from position 0 matches only at the start of the string, which leaves the window size
    // after the title unchecked.
    EXPECT_EQ(window.calls[0].rfind("open Varnquil (x64) ", 0), 0u);
    EXPECT_EQ(window.calls[1], "start picture");
    EXPECT_EQ(window.calls[2], "loop");
    EXPECT_TRUE(IsAgreementAccepted());
    EXPECT_EQ(StoredConfirm(), kAgreementAccepted);

    // Accepted: not asked again; a file on the command line gives the title and means no start
    // picture.
    FakeWindowSide again;
    const std::string program = f.Write("part.nc", {"G00X0Y0Z10", "M30"});
    EXPECT_EQ(StartWith(f, {program}, &again), 0);
    ASSERT_EQ(again.calls.size(), 2u);
    EXPECT_EQ(again.calls[0].rfind("open " + program + " ", 0), 0u);
    EXPECT_EQ(again.calls[1], "loop");
}

TEST(VarnquilStartup, AgreementLaterGoesOnAndDeclinedEndsWithZero) {
    ShellFixture f;
    FakeWindowSide later;
    AnswerAgreement(f, vq::IdCancel);
    EXPECT_EQ(StartWith(f, {"/FILE"}, &later), 0);
    EXPECT_FALSE(IsAgreementAccepted());
    EXPECT_EQ(later.calls.back(), "loop");
    // Nothing was stored: the next start asks again.
    FakeWindowSide next;
    AnswerAgreement(f, vq::IdCancel);
    EXPECT_EQ(StartWith(f, {"/FILE"}, &next), 0);
    // Confirms that the dialogs set up so far were shown, so the second start did ask again.
    EXPECT_TRUE(f.ctx.Dialogs().AllRun());
    EXPECT_EQ(StoredConfirm(), 0);

    FakeWindowSide declined;
    AnswerAgreement(f, KvConfirmDlg::kDecline);
    f.ctx.Messages().Expect("Varnquil を終了します。", vq::IdOk);
    EXPECT_EQ(StartWith(f, {}, &declined), 0);
    EXPECT_EQ(f.exitCodes, std::vector<int>{0});
    EXPECT_EQ(declined.calls.size(), 1u) << "only the window was opened";
}

TEST(VarnquilStartup, BatchEndsWithOneWhenTheProjectCannotBeUsed) {
    ShellFixture f;
    f.ctx.Context().SetMessages(nullptr);  // boxes go to standard error, as in a real batch run
    AcceptAgreement();
    RecordingCalc calc;
    const std::string missing = f.folder.File("gone.prb");
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartWith(f, {missing}, nullptr, &calc), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ファイルが見つかりません。"),
              std::string::npos);
    EXPECT_EQ(f.exitCodes, std::vector<int>{1});

    const std::string broken = f.Write("broken.prb", {"PROCESS = 0"});
    // The fixture gathers exit codes across starts; clearing them leaves only those of the second
    // run.
    f.exitCodes.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartWith(f, {broken}, nullptr, &calc), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(broken), std::string::npos);
    ASSERT_FALSE(f.exitCodes.empty());
    // Only the last code is compared, so this check does not fix how many were reported.
    EXPECT_EQ(f.exitCodes.back(), 1);
    EXPECT_EQ(calc.runs, 0);
}

// An empty project a batch run can open, with its settings and machine; its path.
std::string WriteBatchProject(ShellFixture& f) {
    const std::string project = f.folder.File("job.prb");
    VarnquilGL& main = f.Main();
    EXPECT_EQ(main.Project().WriteFile(project), 1);
    // The machine the project names, which a batch run must be able to read, in a tool folder
    // of the test's own: the default one is the working folder, which other tests share and
    // expect without a machine file.
    main.Settings().toolFolder = f.folder.Path();
    EXPECT_EQ(main.Settings().WriteFile(*f.Env().settingsFile), 1);
    // Default machine settings are enough, but the path must be formed from the project's own
    // machineFile, or the run would look for another file.
    EXPECT_EQ(KvMachineSettings().SaveFile(
                  KvMachineSettings::MakeFilePath(f.folder.Path(), main.Project().machineFile)),
              1);
    // Drops the object that wrote the files, so the start has to read them from disk. The
    // reference main is invalid from here on, so this comes after its last use.
    f.main.reset();
    return project;
}

TEST(VarnquilStartup, BatchRunsTheCalculationAndEndsWithItsOutcome) {
    ShellFixture f;
    f.ctx.Context().SetMessages(nullptr);
    AcceptAgreement();
    const std::string project = WriteBatchProject(f);
    RecordingCalc calc;
    EXPECT_EQ(StartWith(f, {project}, nullptr, &calc), 0);
    EXPECT_EQ(calc.runs, 1);
    EXPECT_EQ(f.exitCodes, std::vector<int>{0});

    // The same project is run again with a launcher that reports failure: its 0 must become exit
    // code 1.
    calc.result = 0;
    f.exitCodes.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartWith(f, {project}, nullptr, &calc), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.exitCodes, std::vector<int>{1});
}

// A run that fails as a fault of ours would, once its error report has a line and an output is
// half written.
class FailingCalc : public KvCalcLauncher {
public:
    int RunAll(KvProject& project) override {
        KvErrorFile* report = project.GetErrorFile(true);
        EXPECT_NE(report, nullptr);
        // Kept before the throw, because the test reads the report after the run, when it has no
        // project to ask for the path.
        reportPath = project.GetErrorFilePath();
        if (report) report->AddText(0, "THE RUN SO FAR");
        // A local on purpose: the exception destroys it while unwinding, with the output open and
        // unfinished.
        vq::AtomicFileWriter output(outputPath);
        EXPECT_TRUE(output.Open());
        output.Write("half of a program");
        raise();
        // Reached only if raise returns. The 1 counts as success, so the exit code would be 0 and
        // the test would fail.
        return 1;
    }

    // Must be set before the run: calling an empty std::function throws std::bad_function_call,
    // and the text would not match.
    std::function<void()> raise;
    std::string outputPath;
    std::string reportPath;
};

struct FaultCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void()> raise;
    std::string text;  // what the program says of it
};

// Only the first text comes from the exception itself. The wording of what() for bad_alloc depends
// on the library, and an int has none, so those two texts are the program's own.
const FaultCase kFaults[] = {
    {"StandardException", [] { throw std::logic_error("a move it had not cut ahead"); },
     "a move it had not cut ahead"},
    {"MemoryRanOut", [] { throw std::bad_alloc(); }, "out of memory"},
    {"NoStandardException", [] { throw 42; }, "an exception of an unknown kind"},
};

class VarnquilStartupFault : public testing::TestWithParam<FaultCase> {};

// Whatever escapes the batch run ends the program with exit code 1 and a line naming what
// failed, on standard error and in the error report, which is put in place with what the run
// wrote so far; the output under way leaves no temporary behind.
TEST_P(VarnquilStartupFault, BatchRunEndsWithOneTellsWhatFailedAndKeepsItsReport) {
    ShellFixture f;
    f.ctx.Context().SetMessages(nullptr);
    AcceptAgreement();
    const std::string project = WriteBatchProject(f);
    FailingCalc calc;
    calc.raise = GetParam().raise;
    calc.outputPath = f.folder.File("job-OPT.nc");
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartWith(f, {project}, nullptr, &calc), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.exitCodes, std::vector<int>{1});
    // For MemoryRanOut this ends in "job.prb failed: out of memory". Standard error has it after
    // "Varnquil: "; the report is searched for the line alone.
    const std::string line = "the calculation of " + project + " failed: " + GetParam().text;
    EXPECT_NE(said.find("Varnquil: " + line + "\n"), std::string::npos) << said;

    // The report is decoded from code page 932 before the search. If it cannot be read, the text
    // is empty and the checks below fail with the path.
    const std::string report =
        vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(calc.reportPath).value_or(""));
    EXPECT_NE(report.find("THE RUN SO FAR"), std::string::npos) << calc.reportPath;
    EXPECT_NE(report.find(line), std::string::npos) << report;
    for (const auto& entry : std::filesystem::directory_iterator(f.folder.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    // The final name must stay free, since half a program under it would look like a finished one.
    EXPECT_FALSE(vq::FileExists(calc.outputPath));
}

INSTANTIATE_TEST_SUITE_P(Faults, VarnquilStartupFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VarnquilStartup, AFaultInTheWindowEndsWithOneAndTellsWhatFailed) {
    class FailingWindowSide : public FakeWindowSide {
    public:
        int RunMainLoop(VarnquilGL&) override { throw std::runtime_error("a broken handler"); }
    };
    ShellFixture f;
    // Accepted beforehand so that no dialog comes between opening the window and the loop that
    // throws.
    AcceptAgreement();
    FailingWindowSide window;
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartWith(f, {"/FILE"}, &window), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Varnquil: the work in the window failed: a broken handler\n"),
              std::string::npos);
    EXPECT_EQ(f.exitCodes, std::vector<int>{1});
}

TEST(VarnquilStartup, BatchWithoutAcceptedAgreementEndsWithOne) {
    ShellFixture f;
    RecordingCalc calc;
    // The content does not matter: the run has to end over the agreement, with the calculation not
    // started.
    const std::string project = f.Write("job.prb", {"x"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartWith(f, {project}, nullptr, &calc), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("usage agreement"), std::string::npos);
    EXPECT_EQ(f.exitCodes, std::vector<int>{1});
    EXPECT_EQ(calc.runs, 0);
}

TEST(VarnquilStartup, WindowSizeIsClampedToTheScreenAndAMinimum) {
    // Nothing asked for is raised to the minimum of 640 x 480, while 4000 x 3000 below is cut to
    // the screen's 1920 x 1080.
    EXPECT_EQ(VarnquilGL::ClampWindowSize(0, 0, 1920, 1080), (std::array<int, 2>{640, 480}));
    EXPECT_EQ(VarnquilGL::ClampWindowSize(4000, 3000, 1920, 1080),
              (std::array<int, 2>{1920, 1080}));
    // A screen of 0 x 0 sets no upper limit, so 1000 x 700 passes unchanged.
    EXPECT_EQ(VarnquilGL::ClampWindowSize(1000, 700, 0, 0), (std::array<int, 2>{1000, 700}));
}

}  // namespace
