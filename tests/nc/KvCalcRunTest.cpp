/*
 * Runs whole calculations over small pocket programs and checks the result, the messages, the
 * report text and the work files left on disk. Loading, simulation, stock and report are real; the
 * project, dialog and progress window are fakes that record what they are told. The fixture itself
 * stands in for feed optimisation, work scripts and materials, so a test can choose their answers
 * and see which steps reached them. A test adds its steps first, then changes settings, flags or
 * files, and calls RunIt last, because the run's environment is put together there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>

#include "geometry/KvZmap2.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCLoad.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/run/KvCalcRun.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/support/CalcTestTools.h"
#include "tests/support/FakeHostServices.h"
#include "tooling/KvHolder.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

// Top of the stock. Pocket depths are taken down from here, and uncut cells must still have this
// height.
constexpr float kTop = 10.0f;

// Lets a test stop the run at a known point: a text containing cancelOnText raises a request,
// which the run receives at its next poll and not inside SetText.
class FakeProgress : public KvCalcRunProgress {
public:
    void Show(const std::string& title) override { titles.push_back(title); }
    void Hide() override { hidden = true; }
    void SetText(const std::string& text) override {
        texts.push_back(text);
        if (cancelOnText && text.find(*cancelOnText) != std::string::npos) pendingCancel = true;
    }
    void SetPos(int) override {}
    // Reading the request clears it, so one matching text stops the run once.
    bool TakeCancelRequest() override { return std::exchange(pendingCancel, false); }

    std::vector<std::string> titles;
    std::vector<std::string> texts;
    std::optional<std::string> cancelOnText;
    bool pendingCancel = false;
    bool hidden = false;
};

// Keeps only the last status text, so a test sees the line the run ended with.
class FakeDialog : public KvCalcRunDialog {
public:
    bool IsBusy() const override { return busy; }
    void SetBusy(bool value) override { busy = value; }
    void ReadPageSelections() override {}
    void WritePageSelections() override {}
    void SetStatusText(const std::string& text) override { status = text; }

    bool busy = false;
    std::string status;
};

// The run gets this object under four interfaces, and its members are public so that the refusal
// cases, which are plain functions, can change them.
class KvCalcRunTest : public nctest::NcFixture,
                      public KvCalcRunPrograms,
                      public KvCalcFeedSteps,
                      public KvSimScript,
                      public KvCalcMaterials {
public:  // the refusal cases change the fixture
    KvCalcRunTest() {
        // The first kSteps slots hold the programs and the second kSteps the optimised ones. The
        // remainder gives both slots of a step the same number: slots 1 and kSteps + 1 are both
        // made for step 1.
        for (int i = 0; i < 2 * KvCalcRun::kSteps; ++i) {
            slots.push_back(
                std::make_unique<KvNCData>(i % KvCalcRun::kSteps, settings.calcDefaults));
        }
        settings.checkInitPos = 1;
        settings.calcCsv = 0;
        settings.optCheck = 0;
        settings.spinSet = 0;
        EXPECT_EQ(work.CreateBox(1, 100, 60, kTop, 0.5f, 0, 0, 0, 0), 1);
        project.workPath = folder.File("work.zmp");
        // The project names its work by path, so the stock has to be on disk before a run. The
        // numbered works are named after this path.
        EXPECT_EQ(work.Save(project.workPath), 1);
        AddTool("D10", KvToolRecord::kFlat, 10, 0, "H1");
        AddTool("B6", KvToolRecord::kBall, 6, 3, "H1");
        holders.AddHolder(vqtest::StraightHolder("H1"));
        naming.machine = &machine.general;
        naming.projectPath = folder.File("P.prj");
        // Each reading moves the time on by 100 ms, so the simulation's timing does not depend on
        // the speed of the computer.
        sim.clockMs = [this] { return clock += 100; };
    }

    KvToolRecord& AddTool(const std::string& name, int type, double diameter, double radius,
                          const std::string& holder) {
        KvToolRecord tool = vqtest::CalcTestTool(name, type, diameter, radius, holder);
        tools.AppendTool(tool);
        // Returns the library's record and not the local copy, so a case can still change the tool
        // after it has been added, as the taper case does.
        return tools.Tools().back();
    }

    // A pocket of the tool at the step: a plunge and a square at depth below the top.
    KvNCData& Step(int step, const std::string& tool, double depth = 2, int firstSlot = -1) {
        // With a decimal point: a bare "Z8" would be 8 µm.
        std::string z = nctest::Num(kTop - depth);
        // Depth 2 gives "8", which becomes "8."; depth 1.5 gives "8.5" and stays as it is.
        if (z.find('.') == std::string::npos) z += ".";
        // The square closes on its starting corner and the tool then lifts, so the program ends at
        // (30, 20, 20). The test of a moved end relies on that point.
        const std::vector<std::string> lines{"G90 G00 X30. Y20. Z20.",
                                             "G01 Z" + z + " F500",
                                             "X60.",
                                             "Y40.",
                                             "X30.",
                                             "Y20.",
                                             "G00 Z20."};
        const std::string path = WriteFile("s" + std::to_string(step) + ".nc", lines);
        KvNCData& program = Process(step);
        LoadProgram(program, env, path, step, firstSlot, 10, 0);
        program.toolName = tool;
        program.startPoint = QuantizePoint({0, 0, startZ});
        // The view calculation gets a copy to work on, so the program's startPoint stays as set
        // whatever happens to the argument.
        KvCoordPoint from = program.startPoint;
        program.CalcViewData(from, KvNCViewEnv{.state = state, .machine = &machine});
        // The run learns the number of steps from this count. A test that fills a slot without
        // calling Step has to raise it itself.
        ++project.programCount;
        return program;
    }

    KvCalcRunResult RunIt() {
        // Put together anew at each call, so whatever a test changed in the fixture before RunIt
        // takes effect. The shell and the tool picker are null, as no test here needs them.
        KvCalcRunEnv runEnv{.settings = settings,
                            .machine = &machine,
                            .tools = tools,
                            .holders = holders,
                            .project = project.RunProject(),
                            .messages = project,
                            .programs = *this,
                            .feeds = *this,
                            .work = work,
                            .nc = env,
                            .view = {.state = state, .machine = &machine},
                            .sim = sim,
                            .scripts = *this,
                            .materials = *this,
                            .options = options,
                            .projectPath = naming.projectPath,
                            .projectName = "P",
                            .naming = naming,
                            .shell = nullptr,
                            .dialog = &dialog,
                            .toolPicker = nullptr,
                            .progress = &progress,
                            .batchMode = batchMode};
        KvCalcRun run(runEnv);
        const KvCalcRunResult result = run.Run();
        // The report is finished before a test reads it back from disk. The pointer is still null
        // when the run was refused before it opened a report, or when opening was made to fail.
        if (report) report->Finish();
        return result;
    }

    // The messages the run showed while it ran.
    std::vector<std::string> Messages() const {
        // The fake project logs its calls as text in order. Only the error messages are picked out
        // here, with the prefix cut off.
        std::vector<std::string> out;
        const std::string prefix = "ReportError:";
        for (const std::string& call : project.calls) {
            if (call.starts_with(prefix)) out.push_back(call.substr(prefix.size()));
        }
        return out;
    }
    std::string ReportText() const {
        const std::optional<std::string> bytes = vq::ReadWholeFile(folder.File("run.lst"));
        return bytes ? vq::Cp932ToUtf8Lenient(*bytes) : std::string();
    }

    // KvCalcRunPrograms
    KvNCData& Process(int step) override { return *slots[static_cast<std::size_t>(step)]; }
    KvNCData& Optimized(int step) override {
        return *slots[static_cast<std::size_t>(KvCalcRun::kSteps + step)];
    }
    // Reads startZ at the time of the call. A case that lowers startZ after its steps were added
    // therefore changes what the run is told here, while the programs keep the startPoint they
    // were given.
    void GetStartPosition(int, KvCoordPoint& out) const override {
        out = QuantizePoint({0, 0, startZ});
    }
    // The fixture keeps ownership and the run gets a plain pointer. Null stands for a report that
    // cannot be opened.
    KvErrorFile* OpenErrorFile() override {
        if (reportFails) return nullptr;
        KvErrorReportSettings reportSettings;
        reportSettings.html = 0;
        report = KvErrorFile::Open(folder.File("run.lst"), reportSettings, {});
        return report.get();
    }
    // Only the feed optimisation loads optimised programs, and the fixture's writes none.
    int LoadOptimizedNC(int, const std::string&) override { return 0; }

    // KvCalcFeedSteps
    void SetupTool(KvNCData&, const KvToolRecord&, int) override {}
    void SetFeedFactors(KvNCData&, std::array<float, 6>&) override {}
    // Stores the factors on the program as the run passes them, narrowed to float.
    void SetFeedFactorsD(KvNCData& program, std::array<double, 6>& factors) override {
        for (std::size_t i = 0; i < factors.size(); ++i) {
            program.feedFactors[i] = static_cast<float>(factors[i]);
        }
    }
    int SetupFeedLimits(KvNCData&) override { return 1; }
    void ApplyConstantFeed(KvNCData&, double factor) override { constantFeeds.push_back(factor); }
    // Records the step and answers without writing anything. The answer is 1 unless the test sets
    // another: with 1 a join takes the part's own file, with 0 the run goes on to check the
    // optimised program, and with -1 the part counts as having no output. The routes pointer may
    // be null when the caller wants none.
    int Optimize(KvNCData& program, int step, KvErrorFile*, const KvCoordPoint&,
                 std::vector<KvNCRoute>* routes, bool) override {
        optimized.push_back(step);
        if (routes) *routes = insertedRoutes;
        (void)program;
        const auto found = optimizeResults.find(step);
        return found == optimizeResults.end() ? 1 : found->second;
    }

    // KvSimScript
    void RunScriptLine(KvNCData&, int step, const std::string& line) override {
        scriptLines.push_back(std::to_string(step) + ":" + line);
    }
    // KvCalcMaterials: sheet names are registered names.
    std::optional<std::string> ConvertMaterial(const std::string& name) const override {
        return name;
    }
    // An unregistered name gives no ratios, which the run turns into a refusal.
    std::optional<std::array<double, 6>> FindRatios(const std::string& name) const override {
        const auto found = materials.find(name);
        if (found == materials.end()) return std::nullopt;
        return found->second;
    }

    std::deque<std::unique_ptr<KvNCData>> slots;
    KvToolLibrary tools;
    KvHolderLibrary holders;
    vqtest::FakeProjectServices project;
    KvZmap2 work;
    KvSimEnv sim;
    KvOutputNaming naming;
    FakeProgress progress;
    FakeDialog dialog;
    KvCalcRunOptions options;
    std::unique_ptr<KvErrorFile> report;
    bool reportFails = false;
    bool batchMode = false;
    std::map<std::string, std::array<double, 6>> materials;
    std::vector<std::string> scriptLines;
    // Above both the stock top at 10 and the programs' highest point at 20, so the start position
    // checks pass unless a case lowers it.
    double startZ = 50;
    std::int64_t clock = 0;
    std::vector<int> optimized;
    std::map<int, int> optimizeResults;
    std::vector<KvNCRoute> insertedRoutes;  // handed out by every Optimize that asks
    std::vector<double> constantFeeds;
};

// One way to make a run refuse: setup spoils two good steps, and message is the exact text
// expected. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores and has to be unique.
struct RefusalCase {
    const char* name;
    std::function<void(KvCalcRunTest&)> setup;
    std::string message;
};

class KvCalcRunRefusalTest : public KvCalcRunTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KvCalcRunRefusalTest, StopsWithItsMessageAndLeavesEverythingAsItWas) {
    Step(0, "D10");
    Step(1, "B6", 1);
    // Comes after both steps, so that it can change programs that are already loaded.
    GetParam().setup(*this);
    // Read after setup and again after the run, to show that a refusal leaves the project's work
    // byte for byte as it was.
    const auto before = vq::ReadWholeFile(project.workPath);
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kRefused);
    EXPECT_EQ(result.refusal, GetParam().message);
    EXPECT_TRUE(Messages().empty()) << "the project tells the refusal once the run is over";
    EXPECT_TRUE(optimized.empty());
    EXPECT_FALSE(result.saveProject);
    EXPECT_FALSE(dialog.busy);
    EXPECT_FALSE(std::filesystem::exists(MakeNumberedPath(project.workPath, 1)));
    EXPECT_FALSE(std::filesystem::exists(MakeNumberedPath(project.workPath, 2)));
    EXPECT_EQ(vq::ReadWholeFile(project.workPath), before);
}

// Step numbers in the messages count from 1, so Process(1) is NO:2. The two start cases lie on
// either side of the stock top: 5 is below the top at 10, while 15 clears it but is below the
// program's height of 20.
const RefusalCase kRefusals[] = {
    {"MissingTool", [](KvCalcRunTest& t) { t.Process(1).toolName = "NONE"; },
     "工具が登録されていません。 [NO:2 工具名:NONE]"},
    {"ToolWithoutHolder",
     [](KvCalcRunTest& t) {
         t.AddTool("BARE", 0, 8, 0, "");
         t.Process(1).toolName = "BARE";
     },
     "工具にホルダが登録されていません。 [NO:2 工具名:BARE]"},
    {"HolderNotInLibrary",
     [](KvCalcRunTest& t) {
         // The tool names a holder, unlike the case before, but only H1 is in the holder library.
         t.AddTool("LOST", 0, 8, 0, "H9");
         t.Process(0).toolName = "LOST";
     },
     "ホルダが登録されていません。 [NO:1(1:0) ホルダ名:H9]"},
    {"StartBelowWork", [](KvCalcRunTest& t) { t.startZ = 5; },
     "工具初期位置がワークより低い位置です。 [NO:1]"},
    {"StartBelowProgram", [](KvCalcRunTest& t) { t.startZ = 15; },
     "工具初期位置が加工データより低い位置です。 [NO:1]"},
    {"TaperAngleZero",
     [](KvCalcRunTest& t) {
         // The shank type, start and diameter are filled in, so the zero angle is what the check
         // meets.
         KvToolRecord& tool = t.AddTool("TAPER", 0, 6, 0, "H1");
         tool.tType = KvToolRecord::kTaperShank;
         tool.tStart = 25;
         tool.tDiam = 10;
         tool.tAng = 0;
         t.Process(1).toolName = "TAPER";
     },
     "テーパ角度が間違っています。"},
    {"ParameterNotANumber", [](KvCalcRunTest& t) { t.Process(1).calc.addCut.SetValue(0, "D*"); },
     "計算パラメータが計算できません。 [NO:2]"},
    {"NothingSelected",
     [](KvCalcRunTest& t) {
         // Both steps have to be switched off; with one still active the run would have something
         // to do.
         t.Process(0).flags.active = 0;
         t.Process(1).flags.active = 0;
     },
     "最適化する工程がありません。"},
    {"NoWork", [](KvCalcRunTest& t) { t.project.workPath.clear(); },
     "プロジェクトのワークが指定されていません。"},
    {"ReportNotOpened", [](KvCalcRunTest& t) { t.reportFails = true; },
     "レポートファイルが開けません。"},
};

INSTANTIATE_TEST_SUITE_P(Checks, KvCalcRunRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvCalcRunTest, TwoStepsAreSimulatedOptimisedAndTheWorkSaved) {
    Step(0, "D10");
    Step(1, "B6", 1);
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(optimized, (std::vector<int>{0, 1}));
    // A finished step is marked as simulated and is no longer active, so it is not selected for
    // the next run.
    EXPECT_TRUE(Process(0).flags.simulated);
    EXPECT_FALSE(Process(0).flags.active);
    EXPECT_EQ(dialog.status, "計算を終了しました。");
    EXPECT_NE(ReportText().find("計算を終了しました。"), std::string::npos);
    EXPECT_TRUE(result.refusal.empty());
    EXPECT_TRUE(result.saveProject);
    EXPECT_EQ(progress.titles, std::vector<std::string>{"プロジェクト : P"});
    // The last step's work carries the pocket of step 1, 2 mm deep, on its path at (45, 20).
    KvZmap2 saved;
    // The work after a step carries the step's number counted from 1, so 2 belongs to the second
    // and last step.
    ASSERT_EQ(saved.Load(MakeNumberedPath(project.workPath, 2)), 1);
    // Step 1 follows the same path only 1 mm deep and would leave 9 there. A height of 8 shows
    // that the cut of step 0 was carried over to it. The cell checked next lies outside the tool's
    // reach and keeps the full 10.
    EXPECT_NEAR(saved.Heights()[static_cast<std::size_t>(saved.Index(89, 39))], kTop - 2, 0.05);
    EXPECT_NEAR(saved.Heights()[static_cast<std::size_t>(saved.Index(10, 10))], kTop, 0.001);
}

TEST_F(KvCalcRunTest, ATurnedOverWorkThatCannotBeSavedIsAnErrorNamedAmongTheUnwritten) {
    Step(0, "D10");
    Step(1, "B6", 1);
    // The run takes the work from its file, so the changed header is saved again. A work to be
    // turned over is written under number 0, before the works of the steps.
    work.Header().turnOverAxis = 1;
    ASSERT_EQ(work.Save(project.workPath), 1);
    // A folder of the turned work's name: its save fails as on a full disk.
    const std::string turned = MakeNumberedPath(project.workPath, 0);
    std::filesystem::create_directory(turned);
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    // A failed save does not stop the run. It still counts as finished, and the failure shows in
    // the level and in the list of unwritten files.
    EXPECT_EQ(result.level, 2);
    EXPECT_EQ(result.unwritten, std::vector<std::string>{turned});
    EXPECT_NE(ReportText().find("ワークファイルに書き込めません。 [ " + turned + " ]"),
              std::string::npos)
        << ReportText();
}

// The last work cannot be saved (a full disk): the message names it. A batch run ends there,
// before its project report is written, so the one an earlier run left goes first; a run in the
// window goes on to write its own.
class KvCalcRunLastWorkTest : public KvCalcRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KvCalcRunLastWorkTest, ThatCannotBeSavedIsNamedAndABatchRunDropsTheOldProjectReport) {
    batchMode = GetParam();
    settings.calcCsv = 1;
    Step(0, "D10");
    Step(1, "B6", 1);
    const std::string last = MakeNumberedPath(project.workPath, 2);
    std::filesystem::create_directory(last);
    RunIt();
    const std::vector<std::string>& calls = project.calls;
    // Gives the position of the first such call, or the size of the list when there is none.
    // Positions can thus be compared for order, and a value equal to the size means the call was
    // not made.
    const auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const auto told = at("ReportError:ワークファイルに書き込めません。 [ " + last + " ]");
    // Has to hold before the rest is checked, since the other calls are placed relative to this
    // message.
    ASSERT_LT(told, std::ssize(calls)) << testing::PrintToString(calls);
    if (batchMode) {
        // The old report is dropped directly before the message is told, so it is already gone
        // when the message appears.
        EXPECT_EQ(at("DiscardReport"), told - 1) << testing::PrintToString(calls);
    } else {
        EXPECT_EQ(at("DiscardReport"), std::ssize(calls)) << testing::PrintToString(calls);
        EXPECT_GT(at("WriteReport:0"), told) << testing::PrintToString(calls);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KvCalcRunLastWorkTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Batch" : "Window"; });

// Saving every step's work: a step's save that fails while a later one goes through is still an
// error, named among the run's unwritten outputs.
TEST_F(KvCalcRunTest, AnEarlierStepsWorkThatCannotBeSavedIsNamedAmongTheUnwritten) {
    // With this option the first step's work is written too, which gives its save a chance to
    // fail.
    options.saveEveryStep = 1;
    Step(0, "D10");
    Step(1, "B6", 1);
    const std::string first = MakeNumberedPath(project.workPath, 1);
    std::filesystem::create_directory(first);
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    EXPECT_EQ(result.level, 2);
    EXPECT_EQ(result.unwritten, std::vector<std::string>{first});
    EXPECT_TRUE(Messages().empty()) << "the last work was saved";
    // Asks for a regular file, because a folder of that name, like the one made for the first
    // step, would also exist.
    EXPECT_TRUE(std::filesystem::is_regular_file(MakeNumberedPath(project.workPath, 2)));
    EXPECT_NE(ReportText().find("ワークファイルに書き込めません。 [ " + first + " ]"),
              std::string::npos)
        << ReportText();
}

TEST_F(KvCalcRunTest, CancelAfterTheFirstStepKeepsItsOutputsAndSavesNoProject) {
    Step(0, "D10");
    Step(1, "B6", 1);
    // This text appears when the first of the two steps is being finished. Step 0 has then been
    // simulated and goes on to be optimised, and the stop is taken before step 1 begins.
    progress.cancelOnText = "[1 / 2] 終了処理";
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kCancelled);
    EXPECT_EQ(optimized, std::vector<int>{0});
    EXPECT_EQ(dialog.status, "計算を中断しました。");
    EXPECT_NE(ReportText().find("計算を中断しました。"), std::string::npos);
    EXPECT_FALSE(result.saveProject);
    // Without saveEveryStep the work is saved once, under the number of the last step, even though
    // only the first step was cut.
    EXPECT_TRUE(std::filesystem::exists(MakeNumberedPath(project.workPath, 2)));
}

// Stopped in the middle of its first step, a run that saves the work after every step has
// saved none: nothing failed to be written, and the project's work stays as it was.
TEST_F(KvCalcRunTest, CancelInTheFirstStepSavesNoWorkAndTellsOfNoFailure) {
    options.saveEveryStep = 1;
    Step(0, "D10");
    Step(1, "B6", 1);
    // The simulation's own line names the program; its next poll takes the stop.
    progress.cancelOnText = "s0.nc";
    const std::optional<std::string> before = vq::ReadWholeFile(project.workPath);
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kCancelled);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(MakeNumberedPath(project.workPath, 1)));
    EXPECT_EQ(vq::ReadWholeFile(project.workPath), before);
    EXPECT_EQ(dialog.status, "計算を中断しました。");
}

TEST_F(KvCalcRunTest, OptimisedProgramWhoseEndMovedIsASystemErrorAndMarkedFaulty) {
    Step(0, "D10");
    // The optimised program ends 0.002 mm away from the program's end.
    const std::string moved = WriteFile("opt.nc", {"G90 G00 X30. Y20. Z20.", "G01 Z8. F500", "X60.",
                                                   "Y40.", "X30.", "Y20.", "G00 Z20.002"});
    ASSERT_GE(LoadProgram(Optimized(0), env, moved, 0, -1, 10, 0), 1);
    // The fixture's Optimize writes nothing, so the slot is filled by hand above and the answer 0
    // makes the run compare its end with the program's. The ends differ only in Z, 20.000 against
    // 20.002, which shows at the three decimals of the report.
    optimizeResults[0] = 0;
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    EXPECT_EQ(result.level, 3);
    EXPECT_EQ(Optimized(0).flags.faulty, 1);
    const std::string text = ReportText();
    EXPECT_NE(text.find("システム・エラー：最適化 NC の終了座標値が変わっています。"),
              std::string::npos);
    EXPECT_NE(text.find("(30.000, 20.000, 20.000) -> (30.000, 20.000, 20.002)"), std::string::npos);
    EXPECT_EQ(dialog.status, "計算を終了しました。 (エラーあり)");
}

TEST_F(KvCalcRunTest, StepAfterASkippedOneStartsFromItsWorkFileOrReportsThatItCannot) {
    Step(0, "D10");
    Step(1, "B6", 1);
    Process(0).flags.active = 0;
    // A folder where the skipped step's work file belongs: it cannot be read back.
    std::filesystem::create_directory(MakeNumberedPath(project.workPath, 1));
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    // The unreadable file does not end the run: step 1 is still calculated, and the loss is told
    // in the level and the report.
    EXPECT_EQ(optimized, std::vector<int>{1});
    EXPECT_GE(result.level, 1);
    EXPECT_NE(ReportText().find("ワークファイルが読み込めません。 [NO:2 " +
                                MakeNumberedPath(project.workPath, 1) + "]"),
              std::string::npos);
}

TEST_F(KvCalcRunTest, SkippedStepLeavesTheWorkAsItWasForTheNextStep) {
    Step(0, "D10");
    Step(1, "B6", 1);
    Process(0).flags.active = 0;
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    EXPECT_EQ(result.level, 0);
    KvZmap2 skipped;
    // The skipped step still has a work file under its number. A height of 10 on the pocket's path
    // shows that it was not cut; the step would have left 8.
    ASSERT_EQ(skipped.Load(MakeNumberedPath(project.workPath, 1)), 1);
    EXPECT_NEAR(skipped.Heights()[static_cast<std::size_t>(skipped.Index(89, 39))], kTop, 0.001);
}

TEST_F(KvCalcRunTest, WithoutWorkTheFeedsAreOnlyScaledByTheMaterial) {
    Step(0, "D10");
    // An empty work path is refused in the case NoWork. Here a material name and its ratios are
    // given as well, and the run goes ahead without simulating.
    project.workPath.clear();
    project.materialName = "S50C";
    settings.csvType = 4;
    materials["S50C"] = {1.5, 1, 1, 1, 1, 1};
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    // Of the six ratios only the first, 1.5, is passed on as the constant feed factor.
    EXPECT_EQ(constantFeeds, std::vector<double>{1.5});
    EXPECT_EQ(optimized, std::vector<int>{0});
    // Uses the fixture's own path, as the project's has been cleared.
    EXPECT_FALSE(std::filesystem::exists(MakeNumberedPath(folder.File("work.zmp"), 1)));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KvCalcRunTest, WithoutWorkAnUnknownMaterialStopsTheRun) {
    Step(0, "D10");
    project.workPath.clear();
    project.materialName = "XX";
    settings.csvType = 4;
    // Another material is registered, so the refusal comes from the name not being found and not
    // from an empty list.
    materials["S50C"] = {1.5, 1, 1, 1, 1, 1};
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kRefused);
    EXPECT_EQ(result.refusal, "材質名が登録されていません。");
}

TEST_F(KvCalcRunTest, SubProgramModeOptimisesAfterAllAreSimulatedAndChecksInsertedTraverses) {
    Step(0, "D10");
    Step(1, "B6", 1);
    project.subProgramMode = 1;
    // Only step 1 reports a written program, so the inserted traverses are checked for that step,
    // although every Optimize hands them out.
    optimizeResults[1] = 0;
    // A traverse the writer inserted through the stock (top at 10).
    KvNCRoute through;
    // Z 5 is 5 mm below the stock top, and X 5 to 95 lies inside the 100 mm box, so the traverse
    // runs through material along its whole length.
    through.start = {5, 30, 5};
    through.end = {95, 30, 5};
    insertedRoutes = {through};
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    EXPECT_EQ(Process(0).blocks[0].errorFlags, 0u)
        << "the first program starts from its start position, above the stock";
    EXPECT_EQ(optimized, (std::vector<int>{0, 1}));
    EXPECT_NE(std::find(progress.texts.begin(), progress.texts.end(),
                        "[2 / 2] 終了処理 ... 出力 NC チェック 0:1"),
              progress.texts.end());
    EXPECT_GE(result.level, 1);
    EXPECT_NE(ReportText().find("ERROR : 出力 NC の水平パスの干渉 (5.000, 30.000, 5.000) - "
                                "(95.000, 30.000, 5.000)"),
              std::string::npos);
}

TEST_F(KvCalcRunTest, WorkScriptStepRunsItsLinesInPlaceOfASimulation) {
    Step(0, "D10");
    KvNCData& script = Process(1);
    ASSERT_GE(LoadProgram(script, env, WriteFile("turn.scr", {"WORK TURN X 0 0 -5.000000"}), 1, -1,
                          10, 0),
              1);
    // The script is loaded straight into its slot without Step, so it is counted here; otherwise
    // the step after it would fall outside the project.
    ++project.programCount;
    Step(2, "B6", 3);
    const KvCalcRunResult result = RunIt();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    EXPECT_EQ(result.level, 0) << ReportText();
    // The line arrives unchanged, with the step's index counted from 0, while the report numbers
    // the same step [2].
    EXPECT_EQ(scriptLines, std::vector<std::string>{"1:WORK TURN X 0 0 -5.000000"});
    EXPECT_EQ(optimized, (std::vector<int>{0, 2})) << "a script has no moves to optimise";
    EXPECT_NE(ReportText().find("[2] turn.scr"), std::string::npos) << ReportText();
}

// Splits one source file into three steps, which the run should join again into a single output.
class KvCalcRunJoinTest : public KvCalcRunTest {
protected:
    void SplitFile() {
        for (int i = 0; i < 3; ++i) {
            // All three parts get first slot 0 and the same source file, which ties them together.
            // Their depths are 1, 1.5 and 2 mm, so the files differ and a wrong order in the join
            // would show.
            KvNCData& part = Step(i, "D10", 1 + i * 0.5, 0);
            part.sourceFile = folder.File("whole.nc");
            // Unchanged parts: the join copies the parts' own files.
            part.calc.aircutMode = 0;
            part.calc.autoClearMode = 0;
            part.calc.optFeedMode = 0;
        }
        // The name is made by the same function and naming that the run is given, once the parts
        // are complete. A failed ASSERT leaves only this helper.
        joined = MakeOutputName(Process(0), kOutputSplitOptimized, naming, nullptr);
        ASSERT_FALSE(joined.empty());
    }
    std::string joined;
};

TEST_F(KvCalcRunJoinTest, JoinedProgramIsTheConcatenationOfItsParts) {
    SplitFile();
    RunIt();
    std::string expected;
    // The parts are compared as raw bytes in step order, so anything added or lost between them
    // fails the test.
    for (int i = 0; i < 3; ++i) expected += *vq::ReadWholeFile(Process(i).FilePath());
    EXPECT_EQ(vq::ReadWholeFile(joined), expected);
}

TEST_F(KvCalcRunJoinTest, PartWithoutOutputLeavesNoJoinedFileButAnErrorLine) {
    SplitFile();
    // The middle part fails while its neighbours are good. No joined file may be left, since a
    // program lacking a part would look complete.
    optimizeResults[1] = -1;
    const KvCalcRunResult result = RunIt();
    EXPECT_FALSE(std::filesystem::exists(joined));
    EXPECT_GE(result.level, 2);
    EXPECT_NE(ReportText().find("結合しません"), std::string::npos);
    EXPECT_EQ(dialog.status, "計算を終了しました。 (エラーあり)");
}

// A cancelled run writes no project report, and the one an earlier run left would read as its
// own beside its error report: it goes.
TEST_F(KvCalcRunTest, ACancelledRunDropsTheProjectReportOfAnEarlierRun) {
    // The project report is asked for, so its absence after the run is due to the cancel.
    settings.calcCsv = 1;
    Step(0, "D10");
    Step(1, "B6", 1);
    progress.cancelOnText = "[1 / 2] 終了処理";
    ASSERT_EQ(RunIt().status, KvCalcRunStatus::kCancelled);
    auto called = [&](const std::string& call) {
        return std::count(project.calls.begin(), project.calls.end(), call);
    };
    // Counts the calls instead of looking for a file, because the fake project only records them.
    // The old report has to be dropped exactly once and no new one written.
    EXPECT_EQ(called("WriteReport:0"), 0);
    EXPECT_EQ(called("DiscardReport"), 1);
}

}  // namespace
