/*
 * Tests how the settings object reads, saves and protects its file. The fixture gives each test
 * temporary registry, data and scratch folders and makes the data folder the system folder. Many
 * tests then start from the defaults, load a small file written for the case and compare single
 * members or the whole saved text. Others let the constructor read Varnquil.ini from the data
 * folder, apply instruction-sheet override files on top, or provoke failures to see that the
 * members and the old file on disk stay unchanged.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/KvCheckLog.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvTextFile.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/OversizedTextFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

const std::string kParamDataDir = VARNQUIL_TEST_DATA_DIR;
// With this tag the constructor reads no file; without it the settings file of the system folder
// is loaded.
const KvParam::DefaultsOnly kParamDefaults;

std::string ReadFileText(const std::string& path) {
    // A missing file becomes a visible marker, so the comparison fails with readable text instead
    // of an exception on an empty optional.
    return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or("<missing>"));
}

// The lines of the first text that the second lacks ("-", sorted), then the lines of the second
// that the first lacks ("+", sorted).
std::vector<std::string> ChangedLines(const std::string& a, const std::string& b) {
    auto split = [](const std::string& text) {
        // The multiset supplies the sorted order; contains() below asks for presence, so the
        // number of repeats does not count as a change.
        std::multiset<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::size_t length = end - start;
            // On an empty line text[end - 1] would belong to the line before, or lie ahead of the
            // text when it is the first, so the length is tested first.
            if (length > 0 && text[end - 1] == '\r') --length;
            lines.insert(text.substr(start, length));
            start = end + 1;
        }
        return lines;
    };
    const auto la = split(a), lb = split(b);
    std::vector<std::string> changed;
    for (const std::string& line : la) {
        if (!lb.contains(line)) changed.push_back("-" + line);
    }
    for (const std::string& line : lb) {
        if (!la.contains(line)) changed.push_back("+" + line);
    }
    return changed;
}

// Members are built in the order declared: registry_ before env_, which takes its path, and all of
// them before the constructor body. SetSystemFolder therefore already runs with the redirected
// registry variable and an existing data folder. The folders are separate so that a test can
// inspect one without finding the others' files.
class KvParamTest : public ::testing::Test {
protected:
    KvParamTest() { SetSystemFolder(DataFolder()); }

    // Ends in a slash because a "." folder setting is expected to read back in exactly this form.
    std::string DataFolder() const { return data_.Path() + "/"; }

    // The file as the settings save it.
    std::string Saved(const KvParam& param) {
        // Each call overwrites the same file; the text is returned, and the last one saved stays
        // on disk for tests that load it again.
        const std::string file = scratch_.File("saved.ini");
        EXPECT_EQ(param.WriteFile(file), 1);
        return ReadFileText(file);
    }

    // Takes UTF-8 and stores CP932, the encoding ReadFileText decodes. Callers supply the line
    // ends themselves and can pass the returned path straight to LoadFile.
    std::string WriteSettings(const std::string& name, const std::string& utf8) {
        const std::string file = scratch_.File(name);
        EXPECT_TRUE(vq::WriteFileAtomically(file, vq::Utf8ToCp932(utf8).value()));
        return file;
    }

    vqtest::TestContext ctx_;
    vqtest::TempFolder registry_;
    vqtest::ScopedEnv env_{"VARNQUIL_REGISTRY_DIR", registry_.Path()};
    vqtest::TempFolder data_;
    vqtest::TempFolder scratch_;
};

TEST_F(KvParamTest, DefaultsAreWrittenInGoldenBytes) {
    const KvParam param(kParamDefaults);
    const std::string file = scratch_.File("default.ini");
    ASSERT_EQ(param.WriteFile(file), 1);
    // Raw bytes are compared, so encoding, line ends and key order count as well.
    EXPECT_EQ(vq::ReadWholeFile(file), vq::ReadWholeFile(kParamDataDir + "/settings-default.ini"));
    // LIMIT-CLEAR and LOAD-TOOL start from 0 like every other switch.
    EXPECT_EQ(param.limitClear, 0);
    EXPECT_EQ(param.loadTool, 0);
    // No program is run that the user has not chosen.
    EXPECT_EQ(param.textProg, "");
    EXPECT_EQ(param.transExe, "");
}

TEST_F(KvParamTest, AFullFileReadsAndSavesBackAllButWhatIsNotKept) {
    KvParam param(kParamDefaults);
    ASSERT_EQ(param.LoadFile(kParamDataDir + "/settings-full.ini", true), 1);
    // Not kept: the hand-written header, VERBOSE (read back as 0), TOOL-VIEW-MODE, the
    // substitute tool of the calculation defaults and the hand-kept blocks.
    EXPECT_EQ(Saved(param), ReadFileText(kParamDataDir + "/settings-full-saved.ini"));

    // Members hold their own keys' values (the fixture gives key n the value 1000 + n or
    // n + 0.25, n counted from ZMP-FOLDER).
    EXPECT_EQ(param.machineFile, "立形マシニング.mcn");
    EXPECT_EQ(param.toolFolder, "/data/工具");
    EXPECT_EQ(param.divPolygon, 1006);
    EXPECT_EQ(param.maxProc, 200);
    EXPECT_EQ(param.loadTool, 1038);
    EXPECT_EQ(param.holderTol, 39.25);
    EXPECT_EQ(param.edgeAng, 40.25);
    EXPECT_EQ(param.toolViewTol, 0.0005);
    EXPECT_EQ(param.csvType, 1069);
    EXPECT_EQ(param.csvNcPath, "./NCデータ");
    EXPECT_EQ(param.windowWidth, 1096);
    EXPECT_EQ(param.mouse2pZoom, 1105);
    EXPECT_EQ(param.bgColor, 1115);
    EXPECT_EQ(param.infoColor, 1118);
    EXPECT_EQ(param.toolViewMode, 2);
    EXPECT_EQ(param.recentProjects[0], "/data/プロジェクト/加工A.prj");
    EXPECT_EQ(param.recentProjects[3], "");
    // The hand-kept blocks were read.
    EXPECT_EQ(param.columns.csvTaperAng, 3);
    EXPECT_EQ(param.columns.csvTotalTime, 1002005);
    EXPECT_EQ(param.columns.csvHolderCount, 2);
    EXPECT_EQ(param.columns.csvNcExt, ".nc");
    EXPECT_EQ(param.columns.csvToolMinlen, 30.5);
    std::string holder;
    EXPECT_TRUE(param.toolRanges.FindHolder(0, 8, holder));
    EXPECT_EQ(holder, "BT40-ホルダ");
    EXPECT_EQ(param.toolRanges.FeedRows().size(), 1u);
    EXPECT_TRUE(param.MatchSchedule("荒取り 5X"));

    // Saved and read again, the file reads the same.
    KvParam again(kParamDefaults);
    // The file still holds what Saved(param) wrote above; Saved(again) overwrites it only after
    // this load.
    ASSERT_EQ(again.LoadFile(scratch_.File("saved.ini"), true), 1);
    EXPECT_EQ(Saved(again), Saved(param));
}

TEST_F(KvParamTest, EveryWrittenKeyIsInTheTableOnceAndInOrder) {
    std::vector<std::string> written;
    for (const KvParamKey& row : KvParam::Keys()) {
        if (!row.Has(kParamNotWritten)) written.emplace_back(row.key);
    }
    // 118 rows of the table plus the recent projects, which repeat one key and are kept outside
    // the table, as the last check shows.
    EXPECT_EQ(written.size() + 1, 119u);  // and RECENT-PROJCT last
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), written.size());
    EXPECT_EQ(written.front(), "ZMP-FOLDER");
    EXPECT_EQ(written.back(), "INFO-COLOR");
    ASSERT_NE(KvParam::FindKey("CSV-TYPE"), nullptr);
    EXPECT_TRUE(KvParam::FindKey("CSV-TYPE")->Has(kParamSheetKey));
    EXPECT_EQ(KvParam::FindKey("RECENT-PROJCT"), nullptr);
}

TEST_F(KvParamTest, AFileWithOneKeyLeavesEveryOtherAtItsDefault) {
    KvParam param(kParamDefaults);
    const std::string before = Saved(param);
    ASSERT_EQ(param.LoadFile(WriteSettings("one.ini", "MAX-PROC = 200\r\n"), true), 1);
    // The folder lines change although the file does not name them: loading with folders turns a
    // "." into the data folder. Lines with "-" come first, each group sorted.
    const std::vector<std::string> changed = {"-MAX-PROC = 100",
                                              "-TOOL-FOLDER = .",
                                              "-ZMP-FOLDER = .",
                                              "+MAX-PROC = 200",
                                              "+TOOL-FOLDER = " + DataFolder(),
                                              "+ZMP-FOLDER = " + DataFolder()};
    EXPECT_EQ(ChangedLines(before, Saved(param)), changed);
    EXPECT_EQ(param.bkupFolder, ".");  // the backup folder keeps its "."
}

TEST_F(KvParamTest, BadValuesAndUnknownLinesChangeNothing) {
    KvParam param(kParamDefaults);
    // Fixed folders keep the replacement of "." out of the comparison below.
    param.zmpFolder = param.toolFolder = "/x";
    const std::string before = Saved(param);
    // The lines fail in different ways: no number, not finite, unknown key, no blanks around the
    // equals sign, commented out, unknown segment. VERBOSE differs, being a known key that reads
    // back as 0. LoadFile still returns 1, as skipped lines are no failure of the file.
    ASSERT_EQ(param.LoadFile(WriteSettings("bad.ini",
                                           "DIV-POLYGON = many\r\n"
                                           "HOLDER-TOL = nan\r\n"
                                           "EDGE-ANG = inf\r\n"
                                           "UNKNOWN = 4\r\n"
                                           "WINDOW-WIDTH=900\r\n"
                                           "VERBOSE = 1\r\n"
                                           "# WINDOW-HEIGHT = 1\r\n"
                                           "SEGMENT UNKNOWN\r\n"),
                             true),
              1);
    EXPECT_EQ(ChangedLines(before, Saved(param)), std::vector<std::string>{});
    EXPECT_EQ(param.verbose, 0);
}

TEST_F(KvParamTest, AStepCountFromAFileStaysWithinTheProjectsSlots) {
    KvParam param(kParamDefaults);
    // The limits of SetMaxProc hold for loaded values too: 999 becomes 300 and -5 becomes 100.
    param.LoadFile(WriteSettings("proc.ini", "MAX-PROC = 999\r\n"), true);
    EXPECT_EQ(param.maxProc, 300);
    param.LoadFile(WriteSettings("proc.ini", "MAX-PROC = -5\r\n"), true);
    EXPECT_EQ(param.maxProc, 100);
}

TEST_F(KvParamTest, FoldersAndRecentProjectsAreTakenOnlyWhenAsked) {
    KvParam param(kParamDefaults);
    param.zmpFolder = "/zmp";
    param.toolFolder = "/tools";
    param.AddRecentProject("/p/mine.prj");
    const std::string file = WriteSettings("other.ini",
                                           "ZMP-FOLDER = /elsewhere\r\n"
                                           "TOOL-FOLDER = .\r\n"
                                           "BKUP-FOLDER = /bk\r\n"
                                           "RECENT-PROJCT = /p/other.prj\r\n"
                                           "WINDOW-WIDTH = 1024\r\n");
    // Passing false leaves out the three folders and the recent projects but takes the other keys,
    // here WINDOW-WIDTH.
    ASSERT_EQ(param.LoadFile(file, false), 1);
    EXPECT_EQ(param.zmpFolder, "/zmp");
    EXPECT_EQ(param.toolFolder, "/tools");
    EXPECT_EQ(param.bkupFolder, ".");
    EXPECT_EQ(param.recentProjects[0], "/p/mine.prj");
    EXPECT_EQ(param.windowWidth, 1024);

    ASSERT_EQ(param.LoadFile(file, true), 1);
    EXPECT_EQ(param.zmpFolder, "/elsewhere");
    EXPECT_EQ(param.toolFolder, DataFolder());
    EXPECT_EQ(param.bkupFolder, "/bk");
    EXPECT_EQ(param.recentProjects[0], "/p/other.prj");
}

TEST_F(KvParamTest, EleventhRecentProjectIsIgnored) {
    std::string text;
    // The file lists the newest first, so its lines fill the slots in order and the two after the
    // tenth are ignored, whereas AddRecentProject would push older ones out.
    for (int i = 0; i < 12; ++i) text += "RECENT-PROJCT = /p/" + std::to_string(i) + ".prj\r\n";
    KvParam param(kParamDefaults);
    param.LoadFile(WriteSettings("recent.ini", text), true);
    EXPECT_EQ(param.recentProjects[0], "/p/0.prj");
    EXPECT_EQ(param.recentProjects[9], "/p/9.prj");
}

TEST_F(KvParamTest, DotFoldersBecomeTheDataFolderWhichIsCreated) {
    const std::string missing = data_.File("sub/data") + "/";
    SetSystemFolder(missing);
    struct Case {
        const char* stored;
        std::string read;
    };
    // Only a lone "." stands for the data folder; with a slash or backslash after it the text is
    // kept as it is.
    const Case cases[] = {{".", missing}, {".\\", ".\\"}, {"./", "./"}, {"/abs", "/abs"}};
    for (const Case& c : cases) {
        KvParam param(kParamDefaults);
        param.LoadFile(WriteSettings("dot.ini", std::string("ZMP-FOLDER = ") + c.stored +
                                                    "\r\nTOOL-FOLDER = /t\r\n"),
                       true);
        EXPECT_EQ(param.zmpFolder, c.read) << c.stored;
        EXPECT_EQ(param.toolFolder, "/t");
    }
    EXPECT_TRUE(vq::FolderExists(missing));
}

TEST_F(KvParamTest, TheCommentBlockIsTheCommonBlockAndTheCalcBlockLosesItsSubstituteTool) {
    KvParam param(kParamDefaults);
    // CALC-TOOL-USE and its name come back as 0 and empty while OPT-FEED-MAX of the same block is
    // kept, so single keys are dropped, not the block. SEGMENT COMMENT fills commonData.
    param.LoadFile(WriteSettings("blocks.ini",
                                 "SEGMENT COMMENT\r\nWORK-SAVE = 0\r\nSEGMENT END\r\n"
                                 "SEGMENT CALC\r\nCALC-TOOL-USE = 1\r\nCALC-TOOL-HNAME = H\r\n"
                                 "OPT-FEED-MAX = 4000\r\nSEGMENT END\r\n"
                                 "SEGMENT ALTER\r\nALTER-COLOR = 2\r\nSEGMENT END\r\n"),
                   true);
    EXPECT_EQ(param.commonData.workSave, 0);
    EXPECT_EQ(param.calcDefaults.calcToolUse, 0);
    EXPECT_EQ(param.calcDefaults.calcToolHname.Text(), "");
    EXPECT_EQ(param.calcDefaults.optFeedMax, 4000);
    EXPECT_EQ(param.alterSettings.color, 2);
}

TEST_F(KvParamTest, OlderBandKeysSetTheOuterLimitsAndKeepTheBandsInOrder) {
    struct Case {
        const char* line;
        double p0, p1, p2, p3;
    };
    // A key sets only the outer limit unless the inner one no longer lies inside; then the inner
    // becomes a tenth of the outer. 0.8 keeps 0.01, but 0.005 is below 0.01, so p1 becomes 0.0005.
    // The negative side mirrors this, and text that is no number leaves the bands at their
    // defaults.
    const Case cases[] = {
        {"WORK-CK-PLUS = 0.8", 0.8, 0.01, -0.01, -0.5},
        {"WORK-CK-PLUS = 0.005", 0.005, 0.0005, -0.01, -0.5},
        {"WORK-CK-MINUS = -0.2", 0.5, 0.01, -0.01, -0.2},
        {"WORK-CK-MINUS = -0.004", 0.5, 0.01, -0.0004, -0.004},
        {"WORK-CK-PLUS = x", 0.5, 0.01, -0.01, -0.5},
    };
    for (const Case& c : cases) {
        KvParam param(kParamDefaults);
        param.LoadFile(WriteSettings("band.ini", std::string(c.line) + "\r\n"), true);
        EXPECT_DOUBLE_EQ(param.workCkP0, c.p0) << c.line;
        EXPECT_DOUBLE_EQ(param.workCkP1, c.p1) << c.line;
        EXPECT_DOUBLE_EQ(param.workCkP2, c.p2) << c.line;
        EXPECT_DOUBLE_EQ(param.workCkP3, c.p3) << c.line;
    }
}

TEST_F(KvParamTest, StartUpReadsTheDataFolderFile) {
    ASSERT_TRUE(vq::WriteFileAtomically(data_.File("Varnquil.ini"), "MACHINE-FILE = m5.mcn\r\n"));
    // Opened before the construction, because the load writes its trace lines into this log while
    // the constructor runs.
    ASSERT_TRUE(OpenCheckLog(ctx_.Context(), true, scratch_.Path()));
    const KvParam param;
    EXPECT_EQ(param.path, data_.File("Varnquil.ini"));
    EXPECT_EQ(param.machineFile, "m5.mcn");
    EXPECT_EQ(param.toolFolder, DataFolder());
    const std::string trace = ReadFileText(scratch_.File("Varnquil-Check.csv"));
    EXPECT_NE(trace.find("System(KvParam::LoadFile)," + param.path), std::string::npos);
    EXPECT_NE(trace.find("Param,MACHINE-FILE = m5.mcn"), std::string::npos);
}

TEST_F(KvParamTest, StartUpWithoutAFileSaysSoAndKeepsTheDefaults) {
    ctx_.Messages().Expect(
        "初期設定ファイルが見つかりません。\n[ " + data_.File("Varnquil.ini") + " ]", vq::IdOk);
    const KvParam param;
    // A missing file does not count as refused; that is for a file that exists but was not
    // accepted.
    EXPECT_FALSE(param.FileRefused());
    EXPECT_EQ(param.machineFile, "default.mcn");
    EXPECT_EQ(param.maxProc, 100);
    // "." stands for the data folder, not the folder the program happened to start in.
    EXPECT_EQ(param.toolFolder, DataFolder());
    EXPECT_EQ(param.zmpFolder, DataFolder());
}

// The file is there: "not found" would send the user looking for a file that exists.
TEST_F(KvParamTest, StartUpWithARefusedFileSaysWhyAndOnlyThat) {
    const std::string file = data_.File("Varnquil.ini");
    ASSERT_TRUE(vqtest::WriteTooManyLines(file, "MACHINE-FILE = other.mcn\r\n"));
    ctx_.Messages().Expect(vqtest::TooManyLinesMessage(file), vq::IdOk);
    const KvParam param;
    EXPECT_TRUE(param.FileRefused());
    EXPECT_EQ(param.machineFile, "default.mcn");
}

TEST_F(KvParamTest, OverrideFilesOfInstructionSheets) {
    // The data folder is a subfolder here, so that a way out of it would find a file too.
    const std::string sys = data_.File("sys");
    SetSystemFolder(sys + "/");
    ASSERT_TRUE(vq::CreateFolders(sys + "/ABC"));
    ASSERT_TRUE(vq::WriteFileAtomically(sys + "/Varnquil.in2", "CSV-TYPE = 1\r\n"));
    ASSERT_TRUE(vq::WriteFileAtomically(sys + "/ABC/Varnquil.in2", "CSV-TYPE = 2\r\n"));
    // Lies outside the system folder; a csvType of 9 would show that the sheet name "..-1.csv" had
    // led there.
    ASSERT_TRUE(vq::WriteFileAtomically(data_.File("Varnquil.in2"), "CSV-TYPE = 9\r\n"));
    struct Case {
        const char* sheet;
        int mode;
        int csvType;             // which override was read (-1: none)
        std::string toolFolder;  // empty: unchanged
    };
    // Of the modes tried, only 1 uses the sheet name: the part before the first "-" names a
    // subfolder, so ABC-123 reads sys/ABC/Varnquil.in2 and moves toolFolder there. With nothing
    // before or after the dash, or only dots before it, the file of the system folder itself is
    // read.
    const Case cases[] = {
        {"/in/ABC-123.csv", 1, 2, sys + "/ABC"},
        {"/in/ABC-123.csv", 2, 1, ""},
        {"/in/ABC-123.csv", 0, 1, ""},
        {"/in/-123.csv", 1, 1, ""},            // starts with its only "-"
        {"/in/ABC-.csv", 1, 1, ""},            // ends with it
        {"/in/A-B-C.csv", 1, -1, sys + "/A"},  // no file there: only the folder moves
        {"/in/..-1.csv", 1, 1, ""},            // never a folder outside the data folder
        {"/in/.-1.csv", 1, 1, ""},
    };
    for (const Case& c : cases) {
        KvParam param(kParamDefaults);
        param.toolFolder = "/tools";
        EXPECT_EQ(param.LoadIn2File(c.sheet, c.mode), 1);
        EXPECT_EQ(param.csvType, c.csvType) << c.sheet << " " << c.mode;
        EXPECT_EQ(param.toolFolder, c.toolFolder.empty() ? "/tools" : c.toolFolder)
            << c.sheet << " " << c.mode;
    }
}

TEST_F(KvParamTest, OverrideValuesAreSavedWithTheSettings) {
    ASSERT_TRUE(vq::CreateFolders(data_.File("ABC")));
    ASSERT_TRUE(vq::WriteFileAtomically(data_.File("ABC/Varnquil.in2"), "CSV-HEADER = 3\r\n"));
    KvParam param(kParamDefaults);
    param.path = scratch_.File("Varnquil.ini");
    param.LoadIn2File("ABC-1.csv", 1);
    // Overrides go into the members themselves, so a later save makes them permanent, the moved
    // tool folder included.
    ASSERT_EQ(param.SaveFile(), 1);
    const std::string saved = ReadFileText(param.path);
    EXPECT_NE(saved.find("\r\nCSV-HEADER = 3\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\nTOOL-FOLDER = " + data_.File("ABC") + "\r\n"), std::string::npos);
}

// The override file comes with the sheets: it may set the import's keys but never name a
// program the suite starts.
TEST_F(KvParamTest, AnOverrideFileCannotNameThePrograms) {
    ASSERT_TRUE(vq::WriteFileAtomically(
        data_.File("Varnquil.in2"),
        "CSV-HEADER = 2\r\nTEXT-PROG = /tmp/x\r\nTRANS-USE = 1\r\nTRANS-EXE = /tmp/y\r\n"));
    KvParam param(kParamDefaults);
    const std::string viewer = param.textProg;
    param.transExe = "/opt/conv";
    // The file as a whole is accepted: CSV-HEADER takes effect and only the three program keys are
    // passed over.
    EXPECT_EQ(param.LoadIn2File("sheet.csv", 0), 1);
    EXPECT_EQ(param.csvHeader, 2);
    EXPECT_EQ(param.textProg, viewer);
    EXPECT_EQ(param.transUse, 0);
    EXPECT_EQ(param.transExe, "/opt/conv");
    // The settings file itself still names them.
    param.path = scratch_.File("Varnquil.ini");
    ASSERT_TRUE(vq::WriteFileAtomically(param.path, "TRANS-EXE = /opt/other\r\n"));
    EXPECT_EQ(param.LoadFile(param.path, false), 1);
    EXPECT_EQ(param.transExe, "/opt/other");
}

TEST_F(KvParamTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
    KvParam param(kParamDefaults);
    param.path = scratch_.File("no/such/folder/Varnquil.ini");
    EXPECT_EQ(param.SaveFile(), 0);

    const std::string file = scratch_.File("Varnquil.ini");
    ASSERT_TRUE(vq::WriteFileAtomically(file, "OLD\r\n"));
    // A file-size limit stands in for a full disk.
    const pid_t pid = ::fork();
    // SIGXFSZ is ignored because its default action would end the child before WriteFile could
    // report the failed write. _exit passes the result on without running destructors or test code
    // a second time.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 16 bytes are far fewer than the settings need, so the write breaks off partway.
        rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(param.WriteFile(file) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write was reported as done";
    EXPECT_EQ(vq::ReadWholeFile(file), "OLD\r\n");
}

TEST_F(KvParamTest, TheProjectReportGetsTheKeysAsCsvRows) {
    KvParam param(kParamDefaults);
    param.recentProjects[0] = "/p/a.prj";
    const std::string file = scratch_.File("report.csv");
    {
        KvTextFile out(file, KvTextFile::kCreate);
        // Set before the keys are written; it turns "KEY = value" into "KEY,value".
        out.SetFormat(KvTextFile::kCsv);
        EXPECT_EQ(param.WriteKeys(out), 1);
        ASSERT_TRUE(out.Close());
    }
    const std::string text = ReadFileText(file);
    EXPECT_TRUE(text.starts_with("ZMP-FOLDER,.\r\nTOOL-FOLDER,.\r\n")) << text.substr(0, 80);
    EXPECT_NE(text.find("\r\nRECENT-PROJCT,/p/a.prj\r\nSEGMENT CALC\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSEGMENT ALTER\r\nALTER-VIEW,0\r\n"), std::string::npos);
}

TEST_F(KvParamTest, ASettingsFilePastTheReadersLimitsIsRefusedAndChangesNothing) {
    KvParam param(kParamDefaults);
    // Loaded first so that the members differ from the defaults; a refused file that reset them
    // would then show up in the comparison.
    ASSERT_EQ(param.LoadFile(kParamDataDir + "/settings-full.ini", true), 1);
    const std::string before = Saved(param);
    const std::string file = scratch_.File("blank.ini");
    ASSERT_TRUE(vqtest::WriteTooManyLines(file, "MACHINE-FILE = other.mcn\r\n"));
    ctx_.Messages().Expect(vqtest::TooManyLinesMessage(file), vq::IdOk);
    EXPECT_EQ(param.LoadFile(file, true), 0);
    EXPECT_EQ(Saved(param), before);
}

TEST_F(KvParamTest, AnExceptionWhileWritingLeavesTheOldSettingsFileByteForByte) {
    KvParam param(kParamDefaults);
    ASSERT_EQ(param.LoadFile(kParamDataDir + "/settings-full.ini", true), 1);
    const std::string file = scratch_.File("Varnquil.ini");
    ASSERT_EQ(param.WriteFile(file), 1);
    const std::optional<std::string> old = vq::ReadWholeFile(file);
    ASSERT_TRUE(old);

    param.machineFile = "changed.mcn";
    try {
        KvTextFile out(file, KvTextFile::kCreate);
        ASSERT_TRUE(out.WriteHeader("Varnquil") && param.WriteKeys(out));
        // Leaves the block without Close(), so the writer is destroyed by unwinding and must
        // discard what it has written.
        throw std::runtime_error("interrupted half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(vq::ReadWholeFile(file), old);
    // Only Varnquil.ini may be left in the folder. Saved() is not used in this test, as its
    // saved.ini would be counted too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "the temporary must go with the writer";
}

}  // namespace
