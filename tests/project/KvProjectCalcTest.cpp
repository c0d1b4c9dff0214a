// The calculation run over a whole project as a user sets one up: the project file, its work,
// its tool, holder and machine files, a program with a sub-program call and a split program.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/KvMaterialTable.h"
#include "nc/optimise/KvNCOptimize.h"
#include "nc/program/KvNCData.h"
#include "nc/reports/KvErrorFile.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "project/KvProjectCalc.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/CalcFixtureProject.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

// Asks to stop once a progress text containing the trigger was shown; with fail, throws there
// instead, as a fault in the run would.
class CancellingProgress : public KvCalcRunProgress {
public:
    void Show(const std::string&) override {}
    void Hide() override {}
    void SetText(const std::string& text) override {
        if (trigger.empty() || text.find(trigger) == std::string::npos) return;
        if (fail) throw std::logic_error("a fault in the middle of the run");
        pending = true;
    }
    void SetPos(int) override {}
    bool TakeCancelRequest() override { return std::exchange(pending, false); }

    std::string trigger;
    bool fail = false;
    bool pending = false;
};

class KvProjectCalcTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    KvProjectCalcTest() {
        settings.htmlError = 0;
        settings.calcCsv = 1;
        settings.createCsv = 1;
        settings.optCheck = 1;
        settings.checkInitPos = 1;
        settings.projectFolder = 0;  // the load reports beside their programs
    }

    // Writes the fixture and opens it as the main program does.
    void Open() {
        fixture.Write(folder.Path());
        ASSERT_EQ(machine.LoadFile(vq::AppendPath(fixture.ToolFolder(), "mill.mcn")), 1);
        ASSERT_EQ(tools.ReadToolFile(vq::AppendPath(fixture.ToolFolder(), "Varnquil.tld")), 1);
        ASSERT_EQ(holders.ReadFile(vq::AppendPath(fixture.ToolFolder(), "Varnquil.hld")), 1);
        KvProjectEnv env = Env();
        env.tools = &tools;
        env.holders = &holders;
        project = std::make_unique<KvProject>(env);
        ASSERT_EQ(project->ReadFile(fixture.ProjectPath()), 1);
        ASSERT_EQ(project->LoadPrograms(), 1);
        ASSERT_EQ(project->CountValidPrograms(), 5);
        workBefore = vq::ReadWholeFile(fixture.WorkPath());
    }

    KvCalcRunResult Run(bool batchMode = true) {
        return RunProjectCalculation({.project = *project,
                                      .settings = settings,
                                      .machine = &machine,
                                      .tools = tools,
                                      .holders = holders,
                                      .work = work,
                                      .materials = materials,
                                      .progress = &progress,
                                      .batchMode = batchMode});
    }

    std::string ReportText() const {
        const auto bytes = vq::ReadWholeFile(vq::AppendPath(folder.Path(), "job.lst"));
        return bytes ? vq::Cp932ToUtf8Lenient(*bytes) : std::string();
    }
    // Every file the run writes, whether or not it exists.
    std::vector<std::string> Outputs() const {
        std::vector<std::string> out{
            vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc")),
            vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc"), ".csv"),
            vqtest::CalcFixture::Optimized(fixture.NcPath("finish.nc")),
            vq::AppendPath(folder.Path(), "job-OPT.csv"),
            MakeNumberedPath(fixture.WorkPath(), 1),
            MakeNumberedPath(fixture.WorkPath(), 5),
        };
        for (const std::string& part : fixture.finishParts) {
            out.push_back(vqtest::CalcFixture::Optimized(part));
            out.push_back(vqtest::CalcFixture::Optimized(part, ".csv"));
        }
        return out;
    }

    vqtest::TempFolder folder;
    vqtest::CalcFixture fixture;
    KvToolLibrary tools;
    KvHolderLibrary holders;
    KvMaterialTable materials;
    std::unique_ptr<KvProject> project;
    CancellingProgress progress;
    std::optional<std::string> workBefore;
};

TEST_F(KvProjectCalcTest, FixtureProjectIsOptimisedCheckedReportedAndJoined) {
    Open();
    const std::optional<std::string> projectBefore = vq::ReadWholeFile(fixture.ProjectPath());
    const KvCalcRunResult result = Run();
    EXPECT_EQ(result.status, KvCalcRunStatus::kFinished);
    EXPECT_LT(result.level, 3) << ReportText();
    EXPECT_TRUE(exitCodes.empty());
    // The report is closed once the run is over; a batch run leaves the project file alone.
    EXPECT_EQ(project->ErrorFile(), nullptr);
    EXPECT_EQ(vq::ReadWholeFile(fixture.ProjectPath()), projectBefore);

    // Every output is there; the sub-program ran inside the pocket and has none of its own.
    for (const std::string& path : Outputs()) EXPECT_TRUE(vq::FileExists(path)) << path;
    EXPECT_FALSE(vq::FileExists(vqtest::CalcFixture::Optimized(fixture.NcPath("sub.nc"))));
    EXPECT_TRUE(project->Process(1).flags.doneAsSubProgram);

    // The optimisation check passed on every optimised program.
    for (int i : {0, 2, 3, 4}) {
        const KvNCData& optimized = project->Optimized(i);
        EXPECT_TRUE(optimized.IsValid()) << i;
        EXPECT_TRUE(optimized.flags.simulated) << i;
        EXPECT_FALSE(optimized.flags.faulty) << i;
    }
    const std::string report = ReportText();
    EXPECT_EQ(report.find("システム・エラー"), std::string::npos) << report;
    EXPECT_NE(report.find("計算を終了しました。"), std::string::npos) << report;

    // The optimised pocket keeps its call and runs a new feed.
    const std::string pocket = vq::Cp932ToUtf8Lenient(
        *vq::ReadWholeFile(vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc"))));
    EXPECT_NE(pocket.find("M98 P1000"), std::string::npos) << pocket;
    EXPECT_EQ(pocket.find("F800"), std::string::npos) << pocket;

    // The joined program is its parts one after the other.
    std::string parts;
    for (const std::string& part : fixture.finishParts) {
        parts += *vq::ReadWholeFile(vqtest::CalcFixture::Optimized(part));
    }
    EXPECT_EQ(*vq::ReadWholeFile(vqtest::CalcFixture::Optimized(fixture.NcPath("finish.nc"))),
              parts);

    const std::string csv =
        vq::Cp932ToUtf8Lenient(*vq::ReadWholeFile(vq::AppendPath(folder.Path(), "job-OPT.csv")));
    EXPECT_NE(csv.find("pocket"), std::string::npos) << csv;
}

// A run started from the panel saves the project with its optimised programs and puts the
// tools and holders it used beside the project file.
TEST_F(KvProjectCalcTest, AnInteractiveRunSavesTheProjectAndExportsItsTools) {
    settings.optLoad = 1;
    Open();
    const std::string before = *vq::ReadWholeFile(fixture.ProjectPath());
    ASSERT_EQ(before.find("OPTNC-FILE"), std::string::npos);
    EXPECT_EQ(Run(false).status, KvCalcRunStatus::kFinished);

    const std::string saved = *vq::ReadWholeFile(fixture.ProjectPath());
    EXPECT_NE(saved.find("OPTNC-FILE"), std::string::npos) << saved;
    const std::string stem = fixture.ProjectPath().substr(0, fixture.ProjectPath().size() - 3);
    KvToolLibrary exported;
    ASSERT_EQ(exported.ReadToolFile(stem + "tld"), 1);
    EXPECT_GT(exported.Tools().size(), 0u);
    EXPECT_TRUE(vq::FileExists(stem + "hld"));
    EXPECT_EQ(tools.CountExportFlags(), 0);

    // The saved project opens again with the run's optimised programs named.
    KvProject reopened(Env());
    ASSERT_EQ(reopened.ReadFile(fixture.ProjectPath()), 1);
    EXPECT_EQ(reopened.Optimized(0).FilePath(),
              vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc")));
}

struct RefusalCase {
    const char* name;
    std::function<void(vqtest::CalcFixture&)> setup;
    const char* message;  // "<tools>" stands for the fixture's tool folder
};

class KvProjectCalcRefusalTest : public KvProjectCalcTest,
                                 public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KvProjectCalcRefusalTest, StopsWithItsMessageAndWritesNothing) {
    GetParam().setup(fixture);
    Open();
    std::string message = GetParam().message;
    if (const std::size_t at = message.find("<tools>"); at != std::string::npos) {
        message.replace(at, 7, fixture.ToolFolder());
    }
    ctx.Messages().Expect(message, vq::IdOk);
    const KvCalcRunResult result = Run();
    EXPECT_EQ(result.status, KvCalcRunStatus::kRefused);
    for (const std::string& path : Outputs()) EXPECT_FALSE(vq::FileExists(path)) << path;
    EXPECT_EQ(vq::ReadWholeFile(fixture.WorkPath()), workBefore);
}

const RefusalCase kRefusals[] = {
    {"MissingTool", [](vqtest::CalcFixture& f) { f.pocketTool = "D12-NONE"; },
     "工具が登録されていません。 [NO:1 工具名:D12-NONE]\n工具ファイル [ <tools>/Varnquil.tld ]"},
    {"ToolWithoutHolder", [](vqtest::CalcFixture& f) { f.d6WithoutHolder = true; },
     "工具にホルダが登録されていません。 [NO:3 工具名:D6-BALL]"},
    {"StartBelowTheWork", [](vqtest::CalcFixture& f) { f.startZ = 5; },
     "工具初期位置がワークより低い位置です。 [NO:1]"},
    {"TaperAngleZero", [](vqtest::CalcFixture& f) { f.taperAngle = 0; },
     "テーパ角度が間違っています。"},
};

INSTANTIATE_TEST_SUITE_P(Checks, KvProjectCalcRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvProjectCalcTest, CancelAfterTheFirstStepKeepsItsOutputsWhole) {
    Open();
    progress.trigger = "[1 / 5] 終了処理";
    const KvCalcRunResult result = Run();
    EXPECT_EQ(result.status, KvCalcRunStatus::kCancelled);
    const std::string written = vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc"));
    // The first step's program is complete: it reads back to its end.
    const std::string pocket = vq::Cp932ToUtf8Lenient(*vq::ReadWholeFile(written));
    EXPECT_NE(pocket.find("M30"), std::string::npos) << pocket;
    EXPECT_TRUE(project->Optimized(0).IsValid());
    EXPECT_TRUE(
        vq::FileExists(vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc"), ".csv")));
    // Nothing of the steps after it, and no joined program of parts never optimised.
    for (const std::string& part : fixture.finishParts) {
        EXPECT_FALSE(vq::FileExists(vqtest::CalcFixture::Optimized(part))) << part;
    }
    EXPECT_FALSE(vq::FileExists(vqtest::CalcFixture::Optimized(fixture.NcPath("finish.nc"))));
    EXPECT_NE(ReportText().find("計算を中断しました。"), std::string::npos) << ReportText();
}

// A run that a fault stops half way writes no project report: the one an earlier run left goes
// before the fault reaches the program's last guard, and the run's error report says so.
TEST_F(KvProjectCalcTest, AFaultInTheRunDropsTheProjectReportOfAnEarlierRun) {
    Open();
    const std::string earlier = vq::AppendPath(folder.Path(), "job-OPT.csv");
    ASSERT_TRUE(vq::WriteFileAtomically(earlier, "THE REPORT OF AN EARLIER RUN\r\n"));
    progress.trigger = "[3 / 5] 終了処理";
    progress.fail = true;
    EXPECT_THROW(Run(), std::logic_error);
    EXPECT_FALSE(vq::FileExists(earlier));
    ASSERT_NE(project->ErrorFile(), nullptr) << "the program's guard closes it";
    project->CloseErrorFile();
    EXPECT_NE(ReportText().find("前回の計算のプロジェクトレポートを削除しました。"),
              std::string::npos)
        << ReportText();
}

// A later optimisation of one step (the load graph's recalculation) with a new target volume:
// the program and its load report are written again, and the run's report keeps what the run
// wrote, with the step's section after it. Only the window recalculates a step: a batch run
// gives its programs back once they are written.
TEST_F(KvProjectCalcTest, OneStepOptimisedAgainAppendsToTheRunsReport) {
    Open();
    ASSERT_EQ(Run(false).status, KvCalcRunStatus::kFinished);
    ASSERT_EQ(project->ErrorFile(), nullptr);
    const std::string runReport = ReportText();
    const std::string written = vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc"));
    const std::string csv = vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc"), ".csv");
    ASSERT_TRUE(std::filesystem::remove(written));
    ASSERT_TRUE(std::filesystem::remove(csv));

    KvNCData& pocket = project->Process(0);
    pocket.targetVolume /= 2;
    const KvStepOptimization done = OptimizeProjectStep({.project = *project,
                                                         .settings = settings,
                                                         .machine = &machine,
                                                         .tools = tools,
                                                         .holders = holders,
                                                         .work = work,
                                                         .materials = materials},
                                                        0, project->AppendErrorFile());
    project->CloseErrorFile();
    EXPECT_GE(done.result, kOptimizeWritten);
    EXPECT_EQ(done.outputName, written);
    EXPECT_TRUE(vq::FileExists(written));
    EXPECT_TRUE(vq::FileExists(csv));
    EXPECT_TRUE(project->Optimized(0).IsValid());

    const std::string report = ReportText();
    EXPECT_EQ(report.rfind(runReport, 0), 0u) << report;
    EXPECT_NE(report.find("pocket.nc", runReport.size()), std::string::npos) << report;
}

}  // namespace
