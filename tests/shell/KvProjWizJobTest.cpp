// The project wizard's file work on a job folder, with the real main object (project, model
// conversion, tool library) and the real Sheetwriter; only the wizard panel's window calls are
// recorded by a host of the test.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "project/KvModelToZmap.h"
#include "project/KvProjWizJob.h"
#include "project/KvProject.h"
#include "project/KvWizParam.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/CalcTestTools.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/WizardJob.h"
#include "tests/support/XlsxBook.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

namespace fs = std::filesystem;

// The wizard panel's part: what the job asked of the window, in order.
class RecordingWizHost : public KvProjWizHost {
public:
    // Each recorded call is one plain string that the tests match exactly, so SelectPage(2, true)
    // becomes "SelectPage 2 ask". Changing the wording here breaks the expectations that spell it
    // out.
    void SelectPage(int index, bool ask) override {
        calls.push_back("SelectPage " + std::to_string(index) + (ask ? " ask" : ""));
    }
    // There are no pages to read from: the tests set the wizard's record directly before they call
    // the job.
    void TakePageValues() override {}
    void RefreshPages() override {}
    void ShowProgress(const std::string& text, int position) override {
        calls.push_back("Progress " + text + " " + std::to_string(position));
    }
    void HideProgress() override { calls.push_back("HideProgress"); }
    // The count rises before the comparison, so with cancelAtPump 3 the third call asks for the
    // stop. The default -1 is never reached, because the count starts at 0 and grows. Equality
    // holds at one call only, so a test that wants a stop in a second run has to set pumps back to
    // 0.
    bool PumpWhileWaiting() override { return ++pumps == cancelAtPump; }
    void FitView() override { calls.push_back("FitView"); }
    void Redraw() override {}
    // Two digits, the work first: "ShowShapes 10" means the work is shown and the product is not.
    void ShowShapes(bool work, bool product) override {
        calls.push_back(std::string("ShowShapes ") + (work ? "1" : "0") + (product ? "1" : "0"));
    }
    void AttachCalculation() override { calls.push_back("AttachCalculation"); }
    void RefreshProjectPanel() override { calls.push_back("RefreshProjectPanel"); }

    // Finds the call anywhere in the record so far, whatever came before or after it. A call left
    // from an earlier step satisfies it too, so a test that repeats a step has to clear calls in
    // between.
    bool Called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::vector<std::string> calls;
    int pumps = 0;
    int cancelAtPump = -1;
};

// Writes CP932 text with CR LF after each line, the last one included; an empty string gives a
// blank line. The assertion leaves only this function when the write fails: the test is marked as
// failed but the caller goes on.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ASSERT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932Lenient(text)));
}

// The reverse of WriteLines. A file that cannot be read gives no lines, blank lines come back as
// empty strings, and text after the last CR LF is dropped.
std::vector<std::string> LinesOf(const std::string& path) {
    const std::string text = vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or(""));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A job folder A12 laid out as the wizard's default sub-folders expect, a main object and the
// wizard's working record on it.
class KvProjWizJobTest : public ::testing::Test {
protected:
    // The base of all the fixture's tests: a job folder with its models, programs and tools, but
    // without 10-Varnquil. Tests that put files into that folder call PrepareProject first.
    KvProjWizJobTest() : main_(shell_.Main()), record_(main_.Settings(), shell_.folder.Path()) {
        work_ = jobs_.File("A12");
        for (const char* sub : {"1-MODEL", "2-NC", "11-Tool/S50C"}) {
            fs::create_directories(vq::AppendPath(work_, sub));
        }
        record_.workFolder = work_;
        record_.work0Name = "A12";
        record_.ncFolder = vq::AppendPath(work_, "2-NC");
        // The material's number in the tool table below: 1 is S50C, which leads the sheet load to
        // the folder 11-Tool/S50C. The numbers 0 and 2 have no row and are refused.
        record_.workType = 1;
        // Set before a job is made, because Job() reads the tool table at once.
        main_.Settings().toolFolder = tools_.Path();
        // One material and two tools. A program named with D10R05 is expected to get BALL10R from
        // the row D10R, and one named with D6 to get D6-BALL. F8 has no row here on purpose, so a
        // step can show what happens without one.
        WriteLines(tools_.File("ToolTable.csv"),
                   {"MATERIAL", "1,S50C", "TOOL", "D10R,1,BALL10R", "D6,,D6-BALL"});
    }

    // Makes a new job over the same record, project and settings at each call. What one job leaves
    // for the next therefore lives in record_ and the main object, not in the job.
    KvProjWizJob Job() {
        KvProjWizEnv env{.record = record_,
                         .project = main_.Project(),
                         .settings = main_.Settings(),
                         .stlConverter = main_.ModelToZmap(),
                         .tools = &main_.Tools(),
                         .programFolder = bin_.Path()};
        // Taken when the job is made, so a test has to set timeoutMs_ before it calls Job().
        env.sheetwriterTimeoutMs = timeoutMs_;
        // As the wizard does when it is made.
        KvProjWizJob job(env, host_);
        job.ReadToolTable();
        return job;
    }

    std::string Model(const std::string& name) const {
        return vq::AppendPath(vq::AppendPath(work_, "1-MODEL"), name);
    }
    std::string Nc(const std::string& name) const { return vq::AppendPath(record_.ncFolder, name); }
    // The folder is the wizard's default name for the project's sub-folder; a test that changed
    // projFname could not use this helper.
    std::string ProjectFile(const std::string& name) const {
        return vq::AppendPath(vq::AppendPath(work_, "10-Varnquil"), name);
    }

    // The real Sheetwriter where the main program looks for it.
    void InstallSheetwriter() {
        // The copy keeps the program's permissions, so it can be run. It throws when a Sheetwriter
        // is already there, so a test calls this once or removes the old one first.
        fs::copy_file(VARNQUIL_SHEETWRITER_PROGRAM, bin_.File("Sheetwriter"));
    }
    // A stand-in that keeps its arguments and ends with the shell commands' exit code.
    void InstallStandIn(const std::string& commands) {
        const std::string path = bin_.File("Sheetwriter");
        // The arguments are written one to a line before the commands run, so the file "args"
        // exists even when the script then fails or hangs. Each run replaces it, and a test sees
        // the last run's arguments only.
        ASSERT_TRUE(vq::WriteFileAtomically(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" +
                                                      bin_.File("args") + "\"\n" + commands +
                                                      "\n"));
        // The script has to be executable, or the job would report that the program cannot be run
        // instead of the exit code under test.
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    std::vector<std::string> StandInArgs() const {
        std::vector<std::string> args;
        const std::string text = vq::ReadWholeFile(bin_.File("args")).value_or("");
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            args.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return args;
    }

    void WriteJobTools() { vqtest::WriteWizardJobTools(vq::AppendPath(work_, "11-Tool/S50C")); }

    // Declared first because main_ and record_ are initialised from it, in the order of
    // declaration. It is also destroyed last, after everything that refers to the main object.
    vqtest::ShellFixture shell_;
    VarnquilGL& main_;
    KvWizParam record_;
    RecordingWizHost host_;
    vqtest::TempFolder jobs_;
    vqtest::TempFolder tools_;
    vqtest::TempFolder bin_;
    std::string work_;
    // Long enough that a working Sheetwriter is not cut off; the test of a hanging one lowers it
    // to 1000.
    int timeoutMs_ = 60000;
};

// The paths are built from the record alone, so no files are needed. A Windows folder comes out in
// the platform's form: "D:\jobs\A12" loses its drive and becomes "/jobs/A12", then the sub-folder
// and the file name follow.
TEST(KvProjWizJobPaths, TheJobsFilesFollowItsFolderAndSubFolderNames) {
    vqtest::TestContext ctx;
    vqtest::TempFolder data;
    const KvParam settings{KvParam::DefaultsOnly{}};
    KvWizParam record(settings, data.Path());
    record.workFolder = "D:\\jobs\\A12";
    record.work0Name = "A12";
    EXPECT_EQ(KvProjWizJob::ProjectFile(record), "/jobs/A12/10-Varnquil/A12.prj");
    EXPECT_EQ(KvProjWizJob::ShapeMapPath(record, false), "/jobs/A12/10-Varnquil/A12.zmp");
    EXPECT_EQ(KvProjWizJob::ShapeMapPath(record, true), "/jobs/A12/10-Varnquil/PRODUCT.zmp");
    // With no sub-folder name the project lies in the work folder itself, and the trailing slash
    // must not lead to a doubled one.
    record.projFname.clear();
    record.workFolder = "/jobs/A12/";
    EXPECT_EQ(KvProjWizJob::ProjectFile(record), "/jobs/A12/A12.prj");

    // Case and the kind of slash do not matter, but the whole path has to agree: a longer ending
    // or another folder makes it a different file.
    EXPECT_TRUE(KvProjWizJob::IsSameFile("C:\\Jobs\\A12\\Work.ZMP", "c:/jobs/a12/work.zmp"));
    EXPECT_FALSE(KvProjWizJob::IsSameFile("/jobs/A12/work.zmp", "/jobs/A12/work.zmp.bak"));
    EXPECT_FALSE(KvProjWizJob::IsSameFile("/jobs/A12/work.zmp", "/jobs/A13/work.zmp"));

    // Minutes become hours, minutes and seconds, with the rest of a second cut off. 125.5 is 2 h 5
    // min 30 s; 59.999 is 59 min 59.94 s and stays "0:59:59" instead of being rounded up to an
    // hour.
    const std::pair<double, const char*> times[] = {
        {125.5, "2:05:30"}, {0, "0:00:00"}, {59.999, "0:59:59"}, {61.25, "1:01:15"}};
    for (const auto& [minutes, text] : times) {
        EXPECT_EQ(KvProjWizJob::FormatTime(minutes), text) << minutes;
    }
}

TEST_F(KvProjWizJobTest, PrepareProjectSavesTheProjectInTheJobsProjectFolder) {
    record_.sheetPath = Model("sheet.xlsx");
    ASSERT_TRUE(Job().PrepareProject());
    const std::string file = ProjectFile("A12.prj");
    EXPECT_EQ(main_.Project().GetPath(), file);
    EXPECT_EQ(main_.Project().naming.name, "A12");
    EXPECT_TRUE(host_.Called("RefreshProjectPanel"));
    // The job's state went with it.
    main_.Project().wizard = {};
    // The wizard state was emptied just before, so the values checked next can come from the saved
    // file only.
    ASSERT_EQ(main_.Project().ReadFile(file), 1);
    EXPECT_EQ(main_.Project().wizard.sheet, Model("sheet.xlsx"));
    EXPECT_EQ(main_.Project().wizard.baseFolder, work_);

    // Without a work folder nothing is saved and the first page is shown.
    record_.workFolder.clear();
    // An expected message is set up with its answer before the call that raises it.
    shell_.ctx.Messages().Expect("フォルダ名が指定されていません。", vq::IdOk);
    EXPECT_FALSE(Job().PrepareProject());
    EXPECT_TRUE(host_.Called("SelectPage 0 ask"));
}

TEST_F(KvProjWizJobTest, ShapesAreConvertedCopiedOrTakenIntoTheJobsMaps) {
    ASSERT_TRUE(Job().PrepareProject());
    ASSERT_TRUE(vqtest::WriteAsciiStlBox(Model("stock.stl"), {0, 0, 0}, {40, 30, 20}));
    record_.work = {Model("stock.stl"), 0, 1, {10, 0, 5}, 1};
    // The same model without a translation, so any difference between the two maps comes from the
    // work's shift of 10 in X and 5 in Z.
    record_.product = {Model("stock.stl"), 0, 0, {}, 0};
    // A result of 1 does not mean that both shapes were taken: the last case below also returns 1
    // although its copy fails. The shape's own converted flag tells.
    EXPECT_EQ(Job().LoadShapes(), 1);

    // Both converted from the one model; the work shifted by its translation.
    const std::string workMap = ProjectFile("A12.zmp");
    const std::string productMap = ProjectFile("PRODUCT.zmp");
    EXPECT_EQ(record_.work.converted, 1);
    EXPECT_EQ(record_.product.converted, 1);
    EXPECT_EQ(main_.Project().workPath, workMap);
    EXPECT_EQ(main_.Project().ProductDisplay().FilePath(), productMap);
    EXPECT_TRUE(host_.Called("ShowShapes 10"));
    KvZmap2 work, product;
    ASSERT_EQ(work.Load(workMap), 1);
    ASSERT_EQ(product.Load(productMap), 1);
    EXPECT_NEAR(work.Header().maxZ - product.Header().maxZ, 5.0, 1e-4);
    EXPECT_NEAR(work.Header().originX - product.Header().originX, 10.0, 1e-4);
    EXPECT_EQ(main_.Project().wizard.transWork1, 1);
    EXPECT_EQ(main_.Project().wizard.transWork2, 1);

    // A Z-map of another folder over the job's existing one: asked first.
    const std::string productBytes = vq::ReadWholeFile(productMap).value();
    const std::string other = Model("other.zmp");
    // The work's map differs from the product's by the translation, so comparing bytes shows
    // whether the product's map was kept or overwritten.
    fs::copy_file(workMap, other);
    struct Case {
        std::string path;
        int answer;  // to the overwrite question; 0: none asked
        bool converted;
        std::string bytesAfter;
    };
    const std::string otherBytes = vq::ReadWholeFile(other).value();
    // The cases build on each other and their order matters. The first leaves the product's map as
    // it was, the second puts the other map in its place, and the last two expect those bytes to
    // be still there.
    const Case cases[] = {
        {other, vq::IdNo, true, productBytes},              // the job's map is kept and taken
        {other, vq::IdYes, true, otherBytes},               // copied over it
        {ProjectFile("product.ZMP"), 0, true, otherBytes},  // the job's own map, other case
        {Model("none.zmp"), vq::IdYes, false, otherBytes},  // a copy that fails
    };
    for (const Case& c : cases) {
        record_.product.path = c.path;
        // A shape already converted is left alone by LoadShapes, so the flag goes back to 0 to
        // have the new path looked at.
        record_.product.converted = 0;
        if (c.answer != 0) {
            shell_.ctx.Messages().Expect("製品形状 ZMP が存在します。上書きしますか。", c.answer);
        }
        // The failing copy brings two messages, the overwrite question and then the failure. The
        // old map must survive it although the user said yes.
        if (!c.converted) {
            shell_.ctx.Messages().Expect("製品形状 ZMP ファイルが作成できませんでした。", vq::IdOk);
        }
        EXPECT_EQ(Job().LoadShapes(), 1);
        EXPECT_EQ(record_.product.converted, c.converted ? 1 : 0) << c.path;
        EXPECT_EQ(vq::ReadWholeFile(productMap).value(), c.bytesAfter) << c.path;
    }
    // The converted work was left alone all along.
    EXPECT_EQ(main_.Project().workPath, workMap);
}

TEST_F(KvProjWizJobTest, TheSheetsJobRowsBecomeTheProjectsStepsThroughSheetwriter) {
    InstallSheetwriter();
    WriteJobTools();
    ASSERT_TRUE(Job().PrepareProject());
    record_.sheetPath = Model("sheet.xlsx");
    // Row 1 is a heading and gives no step. In this sheet type column A holds the program, B the
    // tool number and O, P, Q the origin; rows 3 and 4 leave the origin empty.
    ASSERT_TRUE(vqtest::WriteXlsxBook(
        record_.sheetPath, "指示書1",
        {"A1=NC", "A2=A12-01-D10R05-UP1.nc", "B2=3", "O2=10", "P2=20", "Q2=50",
         "A3=A12-02-D6-UP.nc", "B3=4", "A4=A12-03-F8-UP.nc", "B4=5"}));
    WriteLines(Nc("A12-01-D10R05-UP1.nc"), vqtest::WizardCutProgram("X60.", 1000));
    WriteLines(Nc("A12-02-D6-UP.nc"), vqtest::WizardCutProgram("Y40.", 500));

    KvProjWizJob job = Job();
    ASSERT_EQ(job.ToolTable().Tools().size(), 2u);
    // The third row's program is missing: told, and the sheet counts as not loaded.
    shell_.ctx.Messages().Expect("NC ファイルがありません。\nNo.3 [" + Nc("A12-03-F8-UP.nc") + "]",
                                 vq::IdOk);
    // A missing program is no failure of the call: it returns 1 but leaves sheetLoaded at 0, and
    // that makes the next call read the sheet again.
    ASSERT_EQ(job.LoadSheet(), 1);
    EXPECT_EQ(record_.sheetLoaded, 0);
    const std::string toolFolder = vq::AppendPath(work_, "11-Tool/S50C");
    EXPECT_EQ(record_.toolFolder, toolFolder);
    EXPECT_EQ(main_.Project().wizard.toolFolder, toolFolder);
    // Each line gives the sheet, the row, the program, the three origin values, the tool number
    // and NONE. Empty cells stay empty fields, and the row whose program is missing is listed as
    // well.
    EXPECT_EQ(vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(ProjectFile("XLS-Load.csv")).value()),
              "1, 2, A12-01-D10R05-UP1.nc, 10, 20, 50, 3, NONE\r\n"
              "1, 3, A12-02-D6-UP.nc, , , , 4, NONE\r\n"
              "1, 4, A12-03-F8-UP.nc, , , , 5, NONE\r\n");

    // Read again once the program is there.
    WriteLines(Nc("A12-03-F8-UP.nc"), vqtest::WizardCutProgram("X-30.", 800));
    ASSERT_EQ(job.LoadSheet(), 1);
    EXPECT_EQ(record_.sheetLoaded, 1);
    const KvProject& project = main_.Project();
    EXPECT_EQ(project.processCount, 3);
    EXPECT_EQ(project.common.initSepa, 0);
    // The project's common origin comes from the first step, here 10 in X and 50 in Z.
    EXPECT_EQ(project.common.toolInitX, 10);
    EXPECT_EQ(project.common.toolInitZ, 50);
    struct Step {
        const char* file;
        int toolNo;
        const char* tool;
        double x, y, z;
    };
    // F8 is not in the tool table, so the step takes the name found in its program's file name.
    // The later steps get 0 for their empty origin cells and do not inherit 10, 20, 50 from the
    // first.
    const Step steps[] = {{"A12-01-D10R05-UP1.nc", 3, "BALL10R", 10, 20, 50},
                          {"A12-02-D6-UP.nc", 4, "D6-BALL", 0, 0, 0},
                          {"A12-03-F8-UP.nc", 5, "F8", 0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        const KvNCData& program = project.Process(k);
        const Step& step = steps[k];
        EXPECT_TRUE(program.IsValid()) << k;
        EXPECT_EQ(program.FilePath(), Nc(step.file)) << k;
        EXPECT_EQ(program.toolNo, step.toolNo) << k;
        EXPECT_EQ(program.toolName, step.tool) << k;
        EXPECT_EQ(program.calc.toolInitSx, step.x) << k;
        EXPECT_EQ(program.calc.toolInitSy, step.y) << k;
        EXPECT_EQ(program.calc.toolInitSz, step.z) << k;
    }
    EXPECT_TRUE(host_.Called("AttachCalculation"));

    // Loaded: the next run takes the project as it is, without Sheetwriter.
    fs::remove(bin_.File("Sheetwriter"));
    // With Sheetwriter gone, a second reading would fail with a message; the result 1 shows that
    // sheetLoaded was enough.
    EXPECT_EQ(job.LoadSheet(), 1);

    // The next job starts from an empty project; the wizard's choices stay.
    job.ResetJob();
    // The reference taken earlier is to the main object's own project, so it shows the reset state
    // here.
    EXPECT_FALSE(project.Process(0).IsValid());
    EXPECT_EQ(project.wizard, KvWizardState{});
    EXPECT_TRUE(record_.sheetPath.empty());
    EXPECT_EQ(record_.sheetLoaded, 0);
    EXPECT_EQ(record_.workType, 1);
}

// The origin and the tool number come whole from the book's cells, fractions as the values
// they stand for; a cell that holds no number stops the load with the cell named, before any of
// the open project's steps is let go.
TEST_F(KvProjWizJobTest, SheetNumbersAreReadWholeOrRefusedNamingTheCell) {
    InstallSheetwriter();
    WriteJobTools();
    ASSERT_TRUE(Job().PrepareProject());
    record_.sheetPath = Model("sheet.xlsx");
    WriteLines(Nc("A12-01-D10R05-UP1.nc"), vqtest::WizardCutProgram("X60.", 1000));
    WriteLines(Nc("A12-02-D6-UP.nc"), vqtest::WizardCutProgram("Y40.", 500));
    // Type 0 is read from columns A, B and O to Q. Type 1 has the origin as one text in G2, the
    // program in D3 and the tool number in J3.
    struct Case {
        int xlsType;
        std::vector<std::string> cells;
        const char* refusedCell;  // null: taken
        const char* refusedText;
        double x = 0, y = 0, z = 0;  // the first step's origin when taken
        int toolNo = 0;
        int secondToolNo = -1;  // -1: one step only
    };
    // The taken cases come first so that the refused ones find a project with a step to preserve.
    // "2 1/2" in an origin is 2.5, but "1 1/2" as a tool number is refused because a tool number
    // has to be whole. In the case of B4 the empty row 3 does not end the reading: row 4 is still
    // checked and named correctly.
    const Case cases[] = {
        {0,
         {"A2=A12-01-D10R05-UP1.nc", "B2=3", "O2|# ?/?=100.25", "P2|# ?/?=0.5", "Q2=-3/8",
          "A3=A12-02-D6-UP.nc", "B3=12.0"},
         nullptr,
         nullptr,
         100 + 1.0 / 4,
         1.0 / 2,
         -3.0 / 8,
         3,
         12},
        {1,
         {"G2=(2 1/2, -7/8, 40)", "D3=A12-01-D10R05-UP1.nc", "J3=5"},
         nullptr,
         nullptr,
         2 + 1.0 / 2,
         -7.0 / 8,
         40,
         5,
         -1},
        {0, {"A2=A12-01-D10R05-UP1.nc", "B2=3", "O2=10", "P2=12mm"}, "P2", "12mm"},
        {0, {"A2=A12-01-D10R05-UP1.nc", "B2=3", "O2=100 1/4 mm"}, "O2", "100 1/4 mm"},
        {0, {"A2=A12-01-D10R05-UP1.nc", "B2=3", "A4=A12-02-D6-UP.nc", "B4=12mm"}, "B4", "12mm"},
        {0, {"A2=A12-01-D10R05-UP1.nc", "B2=1 1/2"}, "B2", "1 1/2"},
        // Too long for a number: refused whole, not cut to its first 31 digits.
        {0,
         {"A2=A12-01-D10R05-UP1.nc", "B2=3", "O2=" + std::string(33, '1') + ".5"},
         "O2",
         "111111111111111111111111111111111.5"},
        {1, {"D3=A12-01-D10R05-UP1.nc", "J3=T5"}, "J3", "T5"},
    };
    KvProject& project = main_.Project();
    for (const Case& c : cases) {
        const std::string label = c.cells.back();
        record_.xlsType = c.xlsType;
        // Without this the second case would return at once with the first one's project, and the
        // new book would never be read.
        record_.sheetLoaded = 0;
        ASSERT_TRUE(vqtest::WriteXlsxBook(record_.sheetPath, c.xlsType == 0 ? "指示書1" : "Sheet1",
                                          c.cells));
        // The open project's state is noted before the load. The refusal has to come before the
        // first change, so each of these values must be the same afterwards.
        if (c.refusedCell) {
            const int steps = project.processCount;
            const std::string first = project.Process(0).FilePath();
            const double firstX = project.Process(0).calc.toolInitSx;
            const double homeY = project.common.toolInitY;
            shell_.ctx.Messages().Expect(std::string("指示書のシート 1 のセル ") + c.refusedCell +
                                             " は数値ではありません (\"" + c.refusedText +
                                             "\")。読み込みを中止します。\n[ " +
                                             vq::ToNativePath(record_.sheetPath) + " ]",
                                         vq::IdOk);
            // Unlike a missing program, a cell that is no number makes the call itself fail with
            // 0.
            EXPECT_EQ(Job().LoadSheet(), 0) << label;
            EXPECT_EQ(record_.sheetLoaded, 0) << label;
            EXPECT_EQ(project.processCount, steps) << label;
            EXPECT_TRUE(project.Process(0).IsValid()) << label;
            EXPECT_EQ(project.Process(0).FilePath(), first) << label;
            EXPECT_EQ(project.Process(0).calc.toolInitSx, firstX) << label;
            EXPECT_EQ(project.common.toolInitY, homeY) << label;
            continue;
        }
        ASSERT_EQ(Job().LoadSheet(), 1) << label;
        EXPECT_EQ(record_.sheetLoaded, 1) << label;
        // Compared exactly: the expected values are whole numbers, halves, quarters and eighths,
        // which a double holds without rounding.
        EXPECT_EQ(project.common.toolInitX, c.x) << label;
        EXPECT_EQ(project.common.toolInitY, c.y) << label;
        EXPECT_EQ(project.common.toolInitZ, c.z) << label;
        const KvNCData& program = project.Process(0);
        EXPECT_EQ(program.toolNo, c.toolNo) << label;
        EXPECT_EQ(program.calc.toolInitSx, c.x) << label;
        EXPECT_EQ(program.calc.toolInitSy, c.y) << label;
        EXPECT_EQ(program.calc.toolInitSz, c.z) << label;
        // The second case has one step after a case with two, so this also shows that a step of
        // the earlier sheet does not stay behind.
        EXPECT_EQ(project.processCount, c.secondToolNo < 0 ? 1 : 2) << label;
        if (c.secondToolNo < 0) continue;
        // "12.0" is tool 12; the empty origin cells are 0.
        EXPECT_EQ(project.Process(1).toolNo, c.secondToolNo) << label;
        EXPECT_EQ(project.Process(1).calc.toolInitSx, 0) << label;
        EXPECT_EQ(project.Process(1).calc.toolInitSz, 0) << label;
    }
}

TEST_F(KvProjWizJobTest, TheResultsGoBackIntoTheSheetThroughSheetwriter) {
    InstallSheetwriter();
    ASSERT_TRUE(Job().PrepareProject());
    record_.sheetPath = Model("sheet.xlsx");
    ASSERT_TRUE(
        vqtest::WriteXlsxBook(record_.sheetPath, "指示書1",
                              {"A2=A12-01-D10-UP.nc", "B2=1", "A3=A12-02-D10-UP.nc", "B3=2"}));
    // A cut of 2000 mm at 1000 mm/min takes 2 minutes, and the next one, 1500 mm at 500 mm/min,
    // takes 3; the lengths in the sheet are in metres.
    WriteLines(Nc("A12-01-D10-UP.nc"), vqtest::WizardCutProgram("X2000.", 1000));
    WriteLines(Nc("A12-02-D10-UP.nc"), vqtest::WizardCutProgram("Y1500.", 500));
    KvProjWizJob job = Job();
    ASSERT_EQ(job.LoadSheet(), 1);
    // Neither step has an optimised program, so the columns for "after" are expected to repeat
    // those for "before".
    ASSERT_EQ(job.WriteBackSheet(), 1);

    // The book's copy read back: times and lengths before and after (no optimised programs)
    // in the columns of the shape-part sheet, AG to AJ.
    EXPECT_EQ(vqtest::WizardResultCells(record_.sheetPath, bin_.File("cells")),
              "0:02:00,2,0:02:00,2\n"
              "0:03:00,1.5,0:03:00,1.5\n");
}

// Three steps, the second without an optimised program: each line carries the load line and
// both results, the first the totals of rapid and cutting moves.
TEST_F(KvProjWizJobTest, XlsSaveHoldsEachStepsResultsAndTheTotals) {
    InstallStandIn("exit 0");
    ASSERT_TRUE(Job().PrepareProject());
    record_.sheetPath = Model("sheet.xlsx");
    const std::vector<std::string> rows{"1, 2, a.nc, , , , 1, NONE", "1, 3, b.nc, , , , 2, NONE",
                                        "2, 2, c.nc, , , , 3, NONE"};
    // The remark and the blank line must not count as steps, or the results of the second and
    // third programs would be joined to the wrong load lines.
    WriteLines(ProjectFile("XLS-Load.csv"), {rows[0], "# a remark", rows[1], "", rows[2]});
    KvProject& project = main_.Project();
    project.common.toolInitZ = 10;
    const std::vector<std::string> programs[] = {vqtest::WizardCutProgram("X2000.", 1000),
                                                 vqtest::WizardCutProgram("Y1500.", 500),
                                                 vqtest::WizardCutProgram("X250.", 100)};
    for (int k = 0; k < 3; ++k) {
        const std::string path = Nc("p" + std::to_string(k) + ".nc");
        WriteLines(path, programs[k]);
        project.Process(k).SetFileName(path);
        ASSERT_TRUE(project.LoadProgram(k));
    }
    // No sheet was loaded here, so the number of steps is set by hand to match the three programs.
    project.processCount = 3;
    // The same cut at four times the feed: 2000 mm at 4000 mm/min takes 30 seconds instead of 2
    // minutes. The third step goes from 2:30 to 1:15 with its feed doubled.
    WriteLines(Nc("o0.nc"), vqtest::WizardCutProgram("X2000.", 4000));
    WriteLines(Nc("o2.nc"), vqtest::WizardCutProgram("X250.", 200));
    ASSERT_EQ(project.LoadOptimizedNC(0, Nc("o0.nc")), 1);
    ASSERT_EQ(project.LoadOptimizedNC(2, Nc("o2.nc")), 1);

    // The first line ends with the totals. Before: 2.01 + 1.51 + 0.26 m of cutting is about 3.8 m,
    // and 2.01 + 3.01 + 2.51 min about 7.5 min. After: the same length, and 0.51 + 3.01 + 1.26
    // min, about 4.8 min. The second step counts with its original time in both.
    ASSERT_EQ(Job().WriteBackSheet(), 1);
    // Lengths: 10 mm plunge + the cut (m); times: plunge 0.01 min + the cut; each rapid move
    // of 10 mm up adds to the totals only.
    EXPECT_EQ(
        LinesOf(ProjectFile("XLS-Save.csv")),
        (std::vector<std::string>{rows[0] + ", 0:02:00, 2.0, 0:00:30, 2.0, 3.8, 7.5, 3.8, 4.8",
                                  rows[1] + ", 0:03:00, 1.5, 0:03:00, 1.5",
                                  rows[2] + ", 0:02:30, 0.3, 0:01:15, 0.3"}));
    // The third argument is the sheet type plus 10 for a write-back: 10 for type 0 and 11 for type
    // 1. The last two arguments also change with the type.
    EXPECT_EQ(StandInArgs(),
              (std::vector<std::string>{record_.sheetPath, ProjectFile("XLS-Save.csv"), "10", "33",
                                        "34"}));
    record_.xlsType = 1;
    ASSERT_EQ(Job().WriteBackSheet(), 1);
    EXPECT_EQ(StandInArgs(),
              (std::vector<std::string>{record_.sheetPath, ProjectFile("XLS-Save.csv"), "11", "22",
                                        "23"}));
}

// A Sheetwriter that fails, hangs or is stopped: told, and nothing of its files is taken.
TEST_F(KvProjWizJobTest, AFailingSheetwriterIsToldAndNothingIsClaimed) {
    ASSERT_TRUE(Job().PrepareProject());
    record_.sheetPath = Model("sheet.xlsx");
    // What an earlier run left: a load file naming a step.
    WriteLines(ProjectFile("XLS-Load.csv"), {"1, 2, old.nc, , , , 1, NONE"});
    // The old load file's program really exists, so using that file by mistake would give a valid
    // step and be caught by the checks on the project.
    WriteLines(Nc("old.nc"), vqtest::WizardCutProgram("X10.", 100));
    struct Case {
        const char* commands;  // empty: no Sheetwriter at all
        int timeoutMs;
        int cancelAtPump;
        std::string text;
    };
    // The hanging script runs far longer than the 1 second allowed in the third case. In the
    // fourth the limit is a full minute, so the stop can come from the third pump only.
    const Case cases[] = {
        {"exit 1", 60000, -1, "変換プログラムがエラーで終了しました。（終了コード 1）"},
        {"", 60000, -1, "変換プログラムが実行できません。"},
        {"exec sleep 30", 1000, -1, "変換プログラムが 1 秒以内に終了しないため中止しました。"},
        {"exec sleep 30", 60000, 3, "変換プログラムを中止しました。"},
    };
    for (const Case& c : cases) {
        // Removing a file that is not there is no error, and for the case without commands this
        // leaves no program at all.
        fs::remove(bin_.File("Sheetwriter"));
        if (*c.commands != '\0') InstallStandIn(c.commands);
        timeoutMs_ = c.timeoutMs;
        host_.pumps = 0;
        host_.cancelAtPump = c.cancelAtPump;
        shell_.ctx.Messages().Expect(c.text, vq::IdOk);
        EXPECT_EQ(Job().LoadSheet(), 0) << c.commands;
        EXPECT_EQ(record_.sheetLoaded, 0) << c.commands;
        EXPECT_EQ(main_.Project().processCount, 0) << c.commands;
        EXPECT_TRUE(main_.Project().Process(0).FilePath().empty()) << c.commands;
        // The write-back is a run of its own; without the reset the count would already be past 3
        // and the stop would not come.
        host_.pumps = 0;
        shell_.ctx.Messages().Expect(c.text, vq::IdOk);
        EXPECT_EQ(Job().WriteBackSheet(), 0) << c.commands;
    }
}

// The conditions are checked one after the other before Sheetwriter is started, and for the sheet
// and the material the user is sent to page 2.
TEST_F(KvProjWizJobTest, ASheetLoadNeedsASheetAMaterialAndTheMaterialsToolFolder) {
    InstallStandIn("exit 0");
    // One job serves all the cases: it sees each change made to record_ between the calls.
    KvProjWizJob job = Job();
    struct Case {
        std::string sheet;
        int material;
        std::string text;
        bool toPage2;
    };
    const Case cases[] = {
        {"", 1, "加工指示書が指定されていません。", true},
        {Model("sheet.xlsx"), 0, "材質が指定されていません。", true},
        {Model("sheet.xlsx"), 2, "材質が指定されていません。", true},  // not in the table
    };
    for (const Case& c : cases) {
        // The earlier case's page change would otherwise satisfy the check below.
        host_.calls.clear();
        record_.sheetPath = c.sheet;
        record_.workType = c.material;
        shell_.ctx.Messages().Expect(c.text, vq::IdOk);
        EXPECT_EQ(job.LoadSheet(), 0) << c.text;
        EXPECT_EQ(host_.Called("SelectPage 2 ask"), c.toPage2) << c.text;
    }
    // A valid material again, with the last case's sheet path still set, so that the missing tool
    // folder is what stops the load.
    record_.workType = 1;
    // This removes an empty folder only, so the test must not put the job's tools into it.
    fs::remove(vq::AppendPath(work_, "11-Tool/S50C"));
    shell_.ctx.Messages().Expect(
        "工具フォルダがありません。\n[ " + vq::AppendPath(work_, "11-Tool/S50C") + " ]", vq::IdOk);
    EXPECT_EQ(job.LoadSheet(), 0);
    EXPECT_FALSE(vq::FileExists(bin_.File("args")));  // Sheetwriter never ran
}

}  // namespace
