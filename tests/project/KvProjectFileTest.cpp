/*
 * Drives project files through reading, opening and writing in a scratch folder, and checks both
 * the fields that result and the bytes that reach the disk. A test starts from the copied sample
 * or from a few key lines written by ProjectFile, then calls ReadFile, which records what the file
 * names, or OpenProject, which also loads the programs. Expected message boxes are queued with
 * their answers before the call that raises them. The settings, batch flag, exit codes and
 * converter requests belong to the fixture, so a test sets them before the read that depends on
 * them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "project/KvStlConversion.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/RecordingGLCalls.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvLibraryFiles.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so a test may rename, overwrite or delete
// files without disturbing the next one.
class KvProjectFileTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    // The members are built before this body runs, so the project already exists when the files
    // are copied. That works because nothing is read from the folder until a test asks for it.
    KvProjectFileTest() {
        fs::copy(fs::path(VARNQUIL_TEST_DATA_DIR) / "fixture", folder.Path(),
                 fs::copy_options::recursive);
        // The work Z-map of the fixture: a small box stock.
        KvZmap2 stock;
        // The size matters beyond this line: 40 x 30 at pitch 2 gives 20 x 15 = 300 cells, and the
        // test of spoiled product maps computes byte offsets from that count.
        stock.CreateBox(1, 40, 30, 20, 2, 0, 0, 0, 0);
        stock.Save(folder.File("work.zmp"));
        // Differs from the ALTER-LAST = 0 expected in the sample's written copy, so a 0 found
        // there cannot be this setting showing through.
        settings.alterSettings.last = 1;
    }

    // What the project dialog does after reading: the NC programs named are loaded.
    void LoadPrograms(KvProject& p) {
        for (int i = 0; i < p.processCount; ++i) {
            KvNCData& program = p.Process(i);
            // A slot left empty by a gap in the process numbers has no path and is passed over,
            // but the others still load under their own index i, not under a running count.
            if (!program.FilePath().empty())
                LoadProgram(program, p.NCRunEnv(), program.FilePath(), i, -1, 0, 0);
        }
    }

    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. A file that
    // cannot be read comes back as an empty string, so the caller's comparison or search fails
    // instead of throwing.
    std::string Write(const std::string& name) {
        EXPECT_EQ(project.WriteFile(folder.File(name)), 1);
        return vq::ReadWholeFile(folder.File(name)).value_or("");
    }

    // A project file in the folder with the lines.
    std::string ProjectFile(const std::string& name, const std::string& lines) {
        // A name used again replaces the earlier file, which the tests that loop over cases rely
        // on. The lines here end in \n while written projects are searched for \r\n, so reading
        // has to accept both endings.
        const std::string path = folder.File(name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, lines));
        return path;
    }

    // Must stay above project: members are destroyed in reverse order, so the folder outlives the
    // project that holds paths into it.
    vqtest::TempFolder folder;
    KvProject project{Env()};
};

// Two rounds are needed. The first shows that nothing in the sample is lost or reformatted; the
// second shows that a file the project wrote itself can be read and gives the same bytes under
// another name.
TEST_F(KvProjectFileTest, TheFixtureProjectReadsAndWritesBackToTheSameBytes) {
    ASSERT_EQ(project.ReadFile(folder.File("sample.prj")), 1);
    EXPECT_EQ(project.processCount, 3);
    LoadPrograms(project);
    const std::string first = Write("copy.prj");
    // Byte equality also fixes the key order, the number formats and the line ends, so a change to
    // any of them in the writer shows up here.
    EXPECT_EQ(first, vq::ReadWholeFile(folder.File("sample.prj")).value_or(""));

    KvProject again(Env());
    ASSERT_EQ(again.ReadFile(folder.File("copy.prj")), 1);
    LoadPrograms(again);
    ASSERT_EQ(again.WriteFile(folder.File("again.prj")), 1);
    EXPECT_EQ(vq::ReadWholeFile(folder.File("again.prj")).value_or(""), first);

    // Paths are stored relative to the project file; everything else as it was read.
    for (const char* line :
         {"MACHINE-FILE = mill.mcn\r\n", "ZMP-FILE = .\\\\work.zmp\r\n", "ALTER-LAST = 0\r\n",
          "TOOL-NAME = D6-BALL\r\n", "NC-COUNT = 3\r\n", "#\r\nPROCESS = 2\r\n",
          "NC-FILE = .\\nc\\\\p3.nc\r\nSEGMENT CALC\r\n", "TOOLX-TOL = 0.020000\r\n",
          "WIZ-TOOL-FOLDER = .\\tools\\\\\r\n", "ZMP-FILE2 = \r\n"}) {
        EXPECT_NE(first.find(line), std::string::npos) << line;
    }
    // Newest first: again.prj was written last and so stands ahead of copy.prj, which was written
    // and read before it.
    EXPECT_EQ(settings.recentProjects[0], folder.File("again.prj"));
    EXPECT_EQ(settings.recentProjects[1], folder.File("copy.prj"));
}

// Counts the meshes asked for; each is empty.
class CountingMeshes : public KvWorkMeshBuilder {
public:
    // One triangle of the first three cells.
    std::span<const KvWorkItem> BuildMesh(KvZmap2&, const KvMeshWindow&, bool) override {
        // The span points into the items member, so this object must stay alive, and items
        // unchanged, for as long as a display uses the result.
        ++builds;
        return items;
    }
    std::span<const KvWorkItem> BuildCompareMesh(KvZmap2&, KvZmap2&, int, int, float,
                                                 const KvMeshWindow&) override {
        // Counted like the other builds but handed back without items, so a comparison build would
        // raise the total without adding anything to draw.
        ++builds;
        return {};
    }
    int builds = 0;
    // A single item with cells 0, 1 and 2 makes three vertices, which is where the 3 in the
    // expected draw call comes from.
    std::vector<KvWorkItem> items{KvWorkItem{{0, 1, 2}, {0, 0, 0}, 1, 0}};
};

// Reading a project file replaces the work and product displays: the new ones draw with the
// view's context the project was given, as the old ones did.
TEST_F(KvProjectFileTest, AnOpenedProjectsWorkIsDrawnWithTheViewItWasGiven) {
    vqtest::RecordingGLCalls gl;
    const KvGLContext glContext(gl);
    CountingMeshes meshes;
    // Has to come before OpenProject: the displays made while reading take over the context and
    // mesh builder the project holds at that moment.
    project.AttachDrawing(glContext.MakeHandle(), &meshes);
    ASSERT_EQ(project.OpenProject(folder.File("sample.prj")), 1);
    // The sample's ZMP-FILE2 is empty, so there is no product to build and the single build
    // belongs to the work.
    EXPECT_EQ(meshes.builds, 1);
    EXPECT_NE(project.WorkDisplay().outline.DisplayList(), 0u);
    // The surface is drawn from its arrays, with the view's calls.
    gl.calls.clear();
    // The record was emptied just before, so the count covers this draw alone and not the calls
    // made while opening.
    project.WorkDisplay().Draw();
    // 4 is GL_TRIANGLES and 3 the number of vertices: one triangle, drawn once.
    EXPECT_EQ(gl.Count("DrawArrays 4 3"), 1);
}

// Shows that relative paths are resolved against the folder of the project file being read, not
// against the place where the project used to lie.
TEST_F(KvProjectFileTest, AProjectOpenedFromAnotherFolderFindsItsFilesThere) {
    const std::string moved = folder.File("moved");
    fs::create_directory(moved);
    for (const char* entry : {"sample.prj", "work.zmp", "nc", "tools"}) {
        // A rename leaves nothing behind, so a path still resolved against the old folder would
        // point at no file.
        fs::rename(folder.File(entry), moved + "/" + entry);
    }
    ASSERT_EQ(project.ReadFile(moved + "/sample.prj"), 1);
    EXPECT_EQ(project.workPath, moved + "/work.zmp");
    EXPECT_EQ(project.WorkDisplay().FilePath(), moved + "/work.zmp");
    EXPECT_EQ(project.Process(1).FilePath(), moved + "/nc/p2.nc");
    // Folders are kept with their closing slash, unlike the file paths above, so a file name can
    // be appended directly.
    EXPECT_EQ(project.wizard.ncFolder, moved + "/nc/");
    EXPECT_EQ(project.GetToolFolder(), moved + "/tools/");
    // The tool folder took effect: the tools, holders and machine come from there.
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"ReloadToolLibrary", "RefreshToolsAndMachine"}));
    // Built from the project and the tool folder setting, so the two library checks below fail if
    // reading did not lead the lookup to the moved folder.
    const KvLibraryPlace place{&project, settings.toolFolder};
    EXPECT_TRUE(vq::FileExists(LibraryFilePath(place, ".tld")));
    EXPECT_TRUE(vq::FileExists(LibraryFilePath(place, ".hld")));
    EXPECT_TRUE(vq::FileExists(
        KvMachineSettings::MakeFilePath(project.GetToolFolder(), project.machineFile)));
    EXPECT_EQ(project.atcTable.GetEntry(2)->toolName, "D8-DRILL");
    EXPECT_EQ(project.Process(2).toolNo, 3);
    // Start points are in micrometres: 100000 is 100 mm.
    EXPECT_EQ(project.Process(0).startPoint[2].units, 100000);
}

// A refused file must leave no trace, even of keys that stand before the faulty line. Each case is
// read over the open sample, and the sample's values are checked again afterwards.
TEST_F(KvProjectFileTest, ABadProjectFileLeavesTheOpenProjectWhole) {
    ASSERT_EQ(project.ReadFile(folder.File("sample.prj")), 1);
    struct Case {
        const char* name;
        std::string lines;
        const char* message;
    };
    // The machine name comes first so that it has already been met when the count turns out too
    // high; machineFile must still be mill.mcn. The 101 numbers all lie within 1 to 300, so it is
    // the limit on processes that refuses this file, not the range check.
    std::string many = "MACHINE-FILE = other.mcn\n";
    for (int i = 1; i <= 101; ++i) {
        many += "PROCESS = " + std::to_string(i) + "\nNC-FILE = /nc/" + std::to_string(i) + ".nc\n";
    }
    const Case cases[] = {
        {"zero.prj", "MATERIAL = X\nPROCESS = 0\nTOOLNAME = T\n",
         "プロジェクトファイルの工程番号が範囲外です。(1 - 300)\nPROCESS = 0"},
        {"beyond.prj", "PROCESS = 301\nNC-FILE = /nc/a.nc\n",
         "プロジェクトファイルの工程番号が範囲外です。(1 - 300)\nPROCESS = 301"},
        {"unreadable.prj", "PROCESS = x\n",
         "プロジェクトファイルの工程番号が範囲外です。(1 - 300)\nPROCESS = x"},
        {"many.prj", many,
         "最大工程数を超えるプロジェクトです。(101 工程)\n環境設定の最大工程数を変更して再起動"
         "してください。"},
    };
    for (const Case& c : cases) {
        // Queued before the read, since the message is raised inside ReadFile. The text quotes the
        // offending line just as the file has it, also when the value is not a number.
        ctx.Messages().Expect(c.message, vq::IdOk);
        EXPECT_EQ(project.ReadFile(ProjectFile(c.name, c.lines)), 0) << c.name;
        EXPECT_EQ(project.GetPath(), folder.File("sample.prj")) << c.name;
        EXPECT_EQ(project.machineFile, "mill.mcn") << c.name;
        EXPECT_EQ(project.material, "S50C") << c.name;
        EXPECT_EQ(project.processCount, 3) << c.name;
        EXPECT_EQ(project.Process(0).toolName, "D10-FLAT") << c.name;
    }
    // A file that does not exist also gives 0, but no message is queued for it here.
    EXPECT_EQ(project.ReadFile(folder.File("missing.prj")), 0);
    EXPECT_EQ(project.processCount, 3);
}

// The limit counts the processes a project may have, not one fewer: one over it is refused above.
TEST_F(KvProjectFileTest, AProjectOfExactlyTheProcessLimitOpensWhole) {
    // Taken from the settings rather than written as a number, so the test follows the configured
    // limit.
    const int limit = settings.maxProc;
    std::string lines;
    for (int i = 1; i <= limit; ++i) {
        // Without the C++ escapes the stored path reads .\nc\\p7.nc, with backslashes and a
        // doubled one before the file name. It must come back as nc/p7.nc under the project's
        // folder. Reading only records the name: the fixture has no p4.nc, for instance.
        lines += "PROCESS = " + std::to_string(i) + "\nNC-FILE = .\\nc\\\\p" + std::to_string(i) +
                 ".nc\n";
    }
    ASSERT_EQ(project.ReadFile(ProjectFile("full.prj", lines)), 1);
    EXPECT_EQ(project.processCount, limit);
    EXPECT_EQ(project.Process(limit - 1).FilePath(),
              folder.File("nc/p" + std::to_string(limit) + ".nc"));
}

// Process numbers fix the slots: number n goes to slot n - 1, so 1 and 3 fill slots 0 and 2 while
// slot 1 stays empty. The count therefore reaches to the last slot with a file, here 3, although
// only two programs exist.
TEST_F(KvProjectFileTest, AGapInProcessNumbersLeavesItsSlotEmpty) {
    ASSERT_EQ(project.ReadFile(ProjectFile("gap.prj",
                                           "PROCESS = 1\nNC-FILE = .\\nc\\\\p1.nc\n"
                                           "PROCESS = 3\nNC-FILE = .\\nc\\\\p3.nc\n"
                                           "PROCESS = 4\nTOOLNAME = T4\n")),
              1);
    EXPECT_EQ(project.processCount, 3);  // the last group names no file
    EXPECT_EQ(project.Process(1).FilePath(), "");
    EXPECT_EQ(project.Process(2).FilePath(), folder.File("nc/p3.nc"));
    LoadPrograms(project);
    const std::string written = Write("gap-out.prj");
    // The number is kept on writing. Closing the gap would move p3.nc to slot 1 when the file is
    // next read.
    EXPECT_NE(written.find("PROCESS = 3\r\n"), std::string::npos);
    EXPECT_EQ(written.find("PROCESS = 2\r\n"), std::string::npos);
    // The count is of the programs written, not of the slots up to the last one.
    EXPECT_NE(written.find("NC-COUNT = 2\r\n"), std::string::npos);
}

// Each head key lands in its own field and is written back from it: values that differ from
// key to key and from the defaults tell a key read into its neighbour's field.
TEST_F(KvProjectFileTest, TheHeadKeysAreReadIntoTheirOwnFieldsAndWrittenBack) {
    // The same strings serve as input and as expected output, so they have to be spelled the way
    // the writer spells them, such as ALTER-TOL with six decimals.
    const char* lines[] = {"ALTER-PROC = 4",         "ALTER-VIEW = 1",  "ALTER-SIDE = 2",
                           "ALTER-LAST = 3",         "ALTER-COLOR = 6", "ALTER-TOL = 0.250000",
                           "BURR-ERASE = 1",         "BURR-COLOR = 9",  "MATERIAL = SKD11",
                           "MACHINE-FILE = five.mcn"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    ASSERT_EQ(project.ReadFile(ProjectFile("head.prj", text)), 1);
    EXPECT_EQ(project.alterProcess, 4);
    EXPECT_EQ(project.alter.view, 1);
    EXPECT_EQ(project.alter.side, 2);
    EXPECT_EQ(project.alter.last, 3);
    EXPECT_EQ(project.alter.color, 6);
    EXPECT_DOUBLE_EQ(project.alter.tol, 0.25);
    EXPECT_EQ(project.alter.burrErase, 1);
    EXPECT_EQ(project.alter.burrColor, 9);
    EXPECT_EQ(project.material, "SKD11");
    EXPECT_EQ(project.machineFile, "five.mcn");
    const std::string written = Write("head-out.prj");
    for (const char* line : lines) {
        EXPECT_NE(written.find(std::string(line) + "\r\n"), std::string::npos) << line;
    }
}

// A tool number is kept up to 9999; one past it or below 0 names no tool.
TEST_F(KvProjectFileTest, AToolNumberOutsideZeroTo9999IsReadAsNone) {
    // 9999 and 10000 sit on either side of the upper bound, and -1 lies just below the lower one.
    // A number out of range becomes 0 and the file still opens.
    const std::pair<const char*, int> cases[] = {
        {"9999", 9999}, {"10000", 0}, {"-1", 0}, {"12", 12}};
    std::string text;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each process names an NC file, since a trailing group without one would not be counted.
        // The same file may serve all four.
        text += "PROCESS = " + std::to_string(i + 1) + "\nT-NO = " + cases[i].first +
                "\nNC-FILE = .\\nc\\\\p1.nc\n";
    }
    ASSERT_EQ(project.ReadFile(ProjectFile("tno.prj", text)), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(project.Process(static_cast<int>(i)).toolNo, cases[i].second) << cases[i].first;
    }
}

// With INIT-SEPA = 1 each process starts from its own TOOL-INIT-S* (whether its block comes
// after its NC-FILE or before it), else from the common TOOL-INIT-*; start points are kept in
// micrometres.
TEST_F(KvProjectFileTest, AProcessStartsFromItsOwnPointOnlyWhenTheProjectSaysSo) {
    // Process 1 has its block after NC-FILE and process 2 before it. The six values all differ, so
    // a mixed-up axis or process is visible.
    const std::string processes =
        "PROCESS = 1\nNC-FILE = .\\nc\\\\p1.nc\nSEGMENT CALC\nTOOL-INIT-SX = 11\n"
        "TOOL-INIT-SY = 22\nTOOL-INIT-SZ = 33\nSEGMENT END\n"
        "PROCESS = 2\nSEGMENT CALC\nTOOL-INIT-SX = 44\nTOOL-INIT-SY = 55\n"
        "TOOL-INIT-SZ = 66\nSEGMENT END\nNC-FILE = .\\nc\\\\p2.nc\n";
    // With 1, process 1 starts at its own X of 11 mm, kept as 11000. With 0 the same blocks are
    // still in the file, but both processes take the common 1, 2, 3 mm, kept as 1000, 2000, 3000.
    const struct {
        int initSepa;
        std::array<int, 3> first, second;  // micrometres
    } cases[] = {{1, {11000, 22000, 33000}, {44000, 55000, 66000}},
                 {0, {1000, 2000, 3000}, {1000, 2000, 3000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initSepa);
        const std::string text = "SEGMENT COMMON\nINIT-SEPA = " + std::to_string(c.initSepa) +
                                 "\nTOOL-INIT-X = 1\nTOOL-INIT-Y = 2\nTOOL-INIT-Z = 3\n"
                                 "SEGMENT END\n" +
                                 processes;
        // Both cases are read into the same project, so the second also shows that the separate
        // starts of the first do not linger.
        ASSERT_EQ(project.ReadFile(ProjectFile("start.prj", text)), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(project.Process(0).startPoint[k].units, c.first[k]) << k;
            EXPECT_EQ(project.Process(1).startPoint[k].units, c.second[k]) << k;
        }
    }
}

TEST_F(KvProjectFileTest, TheNcListKeepsTheSlotOfEveryLineAcrossAGap) {
    ASSERT_EQ(project.ReadFile(ProjectFile("gap.prj",
                                           "PROCESS = 1\nNC-FILE = .\\nc\\\\p1.nc\n"
                                           "PROCESS = 3\nNC-FILE = .\\nc\\\\p3.nc\n")),
              1);
    const std::vector<KvNcListLine> lines = project.NcListLines();
    ASSERT_EQ(lines, (std::vector<KvNcListLine>{{0, "p1.nc"}, {2, "p3.nc"}}));
    // Editing the second line edits p3's step, not the empty slot 1.
    project.Process(lines[1].slot).calc.toolInitSz = 77;
    LoadPrograms(project);
    const std::string written = Write("gap-out.prj");
    KvProject reopened{Env()};
    ASSERT_EQ(reopened.ReadFile(folder.File("gap-out.prj")), 1);
    EXPECT_EQ(reopened.Process(2).calc.toolInitSz, 77);
    // Slot 1 would hold the 77 if the edit had gone by list position instead of by slot.
    EXPECT_NE(reopened.Process(1).calc.toolInitSz, 77);
}

// Traces the order through each edit: p1, p2, p3 becomes p1, p3, p2 after the swap, then p3, p2
// after the removal. The project read back must show that same order without a gap.
TEST_F(KvProjectFileTest, AddedMovedAndRemovedProgramsReopenInTheSameSlots) {
    for (const char* name : {"p1.nc", "p2.nc", "p3.nc"}) {
        // For a name newly added the expected answer is -1, not the 1 that the other calls give on
        // success.
        ASSERT_EQ(project.AddNCName(folder.File(std::string("nc/") + name)), -1);
    }
    ASSERT_EQ(project.LoadPrograms(), 1);
    // Each program the first of its own file, as the panel's load leaves them.
    for (int i = 0; i < 3; ++i) project.Process(i).firstSlot = i;
    ASSERT_EQ(project.SwapProcesses(2, 1), 1);  // p3 one line up
    ASSERT_EQ(project.RemoveNC(0), 1);          // p1 removed
    const std::vector<KvNcListLine> expected{{0, "p3.nc"}, {1, "p2.nc"}};
    ASSERT_EQ(project.NcListLines(), expected);
    Write("edited.prj");

    KvProject reopened{Env()};
    ASSERT_EQ(reopened.ReadFile(folder.File("edited.prj")), 1);
    EXPECT_EQ(reopened.NcListLines(), expected);
    ASSERT_EQ(reopened.LoadPrograms(), 1);
    EXPECT_EQ(reopened.CountValidPrograms(), 2);
    // Each program is still the first of its own file at its new slot.
    EXPECT_EQ(reopened.Process(0).firstSlot, 0);
    EXPECT_EQ(reopened.Process(1).firstSlot, 1);
}

// The file a program was split from is named once, by its first part: opening the project
// splits each named file again.
TEST_F(KvProjectFileTest, ASplitFileIsNamedOnlyByItsFirstPart) {
    // firstSlot decides which keys are written. When it equals the program's own slot (cases 0 and
    // 2), both the source and the number appear; when it points to an earlier slot (case 1), only
    // the number does; with -1 the program comes from no split and neither is written.
    struct Case {
        int firstSlot;
        const char* source;
        const char* keys;  // what the process's group holds before its other keys
    } cases[] = {
        {0, "nc/two.nc", "ORG-NC-FILE = .\\nc\\\\two.nc\r\nORG-NC-NO = 0\r\n"},
        {0, "nc/two.nc", "ORG-NC-NO = 0\r\n"},
        {2, "nc/three.nc", "ORG-NC-FILE = .\\nc\\\\three.nc\r\nORG-NC-NO = 2\r\n"},
        {-1, "", ""},
    };
    // The fixture has only three programs, and the case without a split needs a fourth slot.
    fs::copy_file(folder.File("nc/p1.nc"), folder.File("nc/p4.nc"));
    for (const char* name : {"p1.nc", "p2.nc", "p3.nc", "p4.nc"}) {
        ASSERT_EQ(project.AddNCName(folder.File(std::string("nc/") + name)), -1);
    }
    ASSERT_EQ(project.LoadPrograms(), 1);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        project.Process(i).firstSlot = c.firstSlot;
        project.Process(i).sourceFile = *c.source ? folder.File(c.source) : "";
    }
    const std::string written = Write("split-out.prj");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The line end belongs to the search text, so that a number cannot match merely the
        // beginning of a longer one, as 1 would in 10.
        const std::string process = "#\r\nPROCESS = " + std::to_string(i + 1) + "\r\n";
        const std::size_t at = written.find(process);
        ASSERT_NE(at, std::string::npos);
        const std::size_t from = at + process.size();
        const std::size_t next = written.find("#\r\n", from);
        // If no further # line follows, next is npos and the length is huge; substr then stops at
        // the end of the text, so the last group is cut correctly too.
        const std::string group = written.substr(from, next - from);
        EXPECT_EQ(group.substr(0, std::string_view(cases[i].keys).size()), cases[i].keys);
        // The search starts behind the expected keys, so it catches an ORG-NC key that is written
        // twice or further down. With no keys expected it covers the whole group.
        EXPECT_EQ(group.find("ORG-NC", std::string_view(cases[i].keys).size()), std::string::npos);
    }
}

TEST_F(KvProjectFileTest, TheStartPositionIsTakenFromTheProgramsReturnPositions) {
    // Each text is the last move before M30 and so the program's return position. The X values of
    // the first two differ by 0.00005 mm; the third differs from the first by 10 mm in Z.
    const char* ends[] = {"X10.12345 Y20. Z100.", "X10.1234 Y20. Z100.", "X10.12345 Y20. Z90."};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "nc/r" + std::to_string(i) + ".nc";
        ASSERT_TRUE(vq::WriteFileAtomically(
            folder.File(name),
            std::string("G90 G00 X0 Y0 Z50\nG01 Z-1 F300\nG00 ") + ends[i] + "\nM30\n"));
        ASSERT_EQ(project.AddNCName(folder.File(name)), -1);
    }
    ASSERT_EQ(project.LoadPrograms(), 1);

    // Recognisable values, so that answering No can be shown to leave the caller's position as it
    // was.
    KvCoordOffset start{1, 2, 3};
    ctx.Messages().Expect("NC の復帰位置から工具初期位置を計算しますか", vq::IdNo);
    EXPECT_FALSE(project.StartFromReturnPositions(start));
    EXPECT_EQ(start, (KvCoordOffset{1, 2, 3}));

    // Line 2 lies within 0.001 mm of the first; line 3 ends 10 mm lower.
    ctx.Messages().Expect("NC の復帰位置から工具初期位置を計算しますか", vq::IdYes);
    ctx.Messages().Expect("No.1 と No.3 の復帰位置が違います。(誤差 10.000mm)", vq::IdOk);
    // The differing position is only reported. The call still succeeds and takes the first
    // program's position.
    EXPECT_TRUE(project.StartFromReturnPositions(start));
    // 10.12345 is cut to three decimals, that is, to whole micrometres.
    EXPECT_DOUBLE_EQ(start[0], 10.123);
    EXPECT_DOUBLE_EQ(start[1], 20);
    EXPECT_DOUBLE_EQ(start[2], 100);

    // Without programs there is no return position. The question is still asked first, and only
    // after Yes does the refusal follow.
    KvProject empty{Env()};
    ctx.Messages().Expect("NC の復帰位置から工具初期位置を計算しますか", vq::IdYes);
    ctx.Messages().Expect("復帰位置から工具初期位置を計算できません。", vq::IdOk);
    EXPECT_FALSE(empty.StartFromReturnPositions(start));
}

// A project whose work and second program are gone.
constexpr char kHalfMissing[] =
    "ZMP-FILE = .\\gone.zmp\nPROCESS = 1\nNC-FILE = .\\nc\\\\p1.nc\n"
    "PROCESS = 2\nNC-FILE = .\\nc\\\\gone.nc\nPROCESS = 3\nNC-FILE = .\\nc\\\\p3.nc\n";
// Shared by the next two tests, which expect the same texts once as message boxes and once in the
// report file.
constexpr char kNoWorkText[] = "プロジェクトで使用しているワークファイルがありません。";
constexpr char kNoNcText[] = "プロジェクトで使用している NC ファイルがありません。";

// Missing files do not stop an open: the call still gives 1, the missing program keeps its slot as
// an invalid one, and p3.nc after it is loaded. The messages are queued with the work first, then
// the NC files.
TEST_F(KvProjectFileTest, OpeningTellsMissingFilesOnceAndLoadsTheRest) {
    ctx.Messages().Expect(kNoWorkText, vq::IdOk);
    ctx.Messages().Expect(kNoNcText, vq::IdOk);
    ASSERT_EQ(project.OpenProject(ProjectFile("half.prj", kHalfMissing)), 1);
    EXPECT_TRUE(project.Process(0).IsValid());
    EXPECT_FALSE(project.Process(1).IsValid());
    EXPECT_TRUE(project.Process(2).IsValid());
    // The project's name is its file name without folder and extension.
    EXPECT_EQ(project.naming.name, "half");
}

TEST_F(KvProjectFileTest, InBatchModeOpeningProblemsGoToTheErrorReport) {
    // With htmlError at 0 the report is half.lst, a text file beside the project and named after
    // it.
    settings.htmlError = 0;
    ctx.Context().batchMode = true;
    ASSERT_EQ(project.OpenProject(ProjectFile("half.prj", kHalfMissing)), 1);
    // A batch run has nobody to answer a box, so nothing may be shown. The empty exit codes add
    // that missing files do not end the run.
    EXPECT_TRUE(ctx.Messages().Shown().empty());
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(project.Process(2).IsValid());
    // The report has to be closed before it is read back, so that all of its text is on disk.
    project.CloseErrorFile();
    // The report is in CP932 while the texts searched for are UTF-8, so it is converted first.
    const std::string report =
        vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(folder.File("half.lst")).value_or(""));
    EXPECT_NE(report.find(kNoWorkText), std::string::npos) << report;
    EXPECT_NE(report.find(kNoNcText), std::string::npos) << report;
}

// An NC-FILE is normally followed by its CALC block. Process 1 has none, and the line read while
// looking for it, TOOLNAME, must still be handled as an ordinary key. Process 2 has its block, and
// MATERIAL after the block still reaches the project.
TEST_F(KvProjectFileTest, AnNcFileWithoutItsBlockKeepsTheKeysThatFollow) {
    ASSERT_EQ(project.ReadFile(ProjectFile("nocalc.prj",
                                           "SEGMENT COMMON\nTOOL-INIT-Z = 80\n"
                                           "SEGMENT END\nPROCESS = 1\n"
                                           "NC-FILE = .\\nc\\\\p1.nc\n"
                                           "TOOLNAME = KEPT\nPROCESS = 2\n"
                                           "NC-FILE = .\\nc\\\\p2.nc\n"
                                           "SEGMENT CALC\nTOOLX-TOL = 0.3\n"
                                           "SEGMENT END\nMATERIAL = FC250\n")),
              1);
    EXPECT_EQ(project.Process(0).toolName, "KEPT");
    // No INIT-SEPA is given, so the common Z applies: 80 mm is 80000 micrometres.
    EXPECT_EQ(project.Process(0).startPoint[2].units, 80000);
    EXPECT_EQ(project.Process(1).calc.toolxTol, 0.3);
    EXPECT_EQ(project.material, "FC250");
    EXPECT_EQ(project.processCount, 2);
}

// The setting counts at the moment of reading: the same lines are read twice, and the optimised
// program is named only the second time.
TEST_F(KvProjectFileTest, OptimisedProgramsAreNamedOnlyWhileTheSettingsLoadThem) {
    const std::string lines = "PROCESS = 1\nNC-FILE = .\\nc\\\\p1.nc\nOPTNC-FILE = .\\\\opt1.nc\n";
    settings.optLoad = 0;
    ASSERT_EQ(project.ReadFile(ProjectFile("opt.prj", lines)), 1);
    EXPECT_EQ(project.Optimized(0).FilePath(), "");
    settings.optLoad = 1;
    ASSERT_EQ(project.ReadFile(ProjectFile("opt.prj", lines)), 1);
    EXPECT_EQ(project.Optimized(0).FilePath(), folder.File("opt1.nc"));
}

TEST_F(KvProjectFileTest, AnStlBlockIsConvertedOnceTheProjectIsOpen) {
    ASSERT_EQ(project.ReadFile(ProjectFile("stl.prj",
                                           "SEGMENT STL\nSTL-FILE = .\\\\part.stl\n"
                                           "STL-PITCH = 0.5\nSTL-MATERIAL = AL\n"
                                           "STL-MATRIX = 1,0,0,10\n"
                                           "STL-MATRIX = 0,1,0,20\n"
                                           "STL-MATRIX = 0,0,1,30\n"
                                           "STL-MATRIX = 0,0,0,1\nSEGMENT END\n")),
              1);
    // ASSERT, because the next line takes the first request and would be invalid on an empty list.
    ASSERT_EQ(converter.requests.size(), 1u);
    const KvStlRequest& request = converter.requests[0];
    EXPECT_EQ(request.stlPath, folder.File("part.stl"));
    EXPECT_EQ(request.pitch, 0.5);
    EXPECT_EQ(request.material, "AL");
    EXPECT_EQ(request.transformValues, 16);
    // The matrix is stored row by row, four values each, so the shift in X ends row 0 at index 3
    // and the shift in Z ends row 2 at 2 * 4 + 3 = 11.
    EXPECT_EQ(request.matrix[3], 10);
    EXPECT_EQ(request.matrix[11], 30);
}

// Two of the four matrix rows are missing. The error goes both to the message service and to the
// report and asks for exit code 1, which the fixture only records.
TEST_F(KvProjectFileTest, AnIncompleteStlMatrixEndsABatchRunThroughTheReport) {
    ctx.Context().batchMode = true;
    settings.htmlError = 0;
    const std::string path = ProjectFile("stl2.prj",
                                         "SEGMENT STL\nSTL-FILE = .\\\\part.stl\n"
                                         "STL-MATRIX = 1,0,0,10\n"
                                         "STL-MATRIX = 0,1,0,20\nSEGMENT END\n");
    // The batch message service, which writes to standard error, stands scripted here.
    ctx.Messages().Expect("ERROR : STL 変換 ... STL-MATRIX エラー", vq::IdOk);
    ASSERT_EQ(project.ReadFile(path), 1);
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    const std::string report = vq::ReadWholeFile(folder.File("stl2.lst")).value_or("");
    EXPECT_NE(report.find("STL-MATRIX"), std::string::npos);
    // The injected exit returned: the conversion went on with the rows read.
    ASSERT_EQ(converter.requests.size(), 1u);
    // Two rows of four values were read. Index 7 ends the second row and holds its 20; index 10 is
    // the diagonal of the third row, which keeps its 1.
    EXPECT_EQ(converter.requests[0].transformValues, 8);
    EXPECT_EQ(converter.requests[0].matrix[7], 20);
    EXPECT_EQ(converter.requests[0].matrix[10], 1);  // the identity below the rows read
}

// A split file is split again wherever it lies: beside itself inside the project's folder, into
// the project's folder when it lies elsewhere (also through a link), where the step that named
// its part beside it then finds it. Nothing is written outside the project's folder.
TEST_F(KvProjectFileTest, SplitNcFilesAreSplitAgainIntoTheProjectsFolder) {
    const std::string twoPrograms =
        "%\r\nO0001\r\nG00X0Y0Z10\r\nM30\r\nO0002\r\nG00X1Y1Z10\r\nM30\r\n%\r\n";
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("nc/two.nc"), twoPrograms));
    vqtest::TempFolder outside;
    ASSERT_TRUE(vq::WriteFileAtomically(outside.File("two.nc"), twoPrograms));
    // A user's file that has the name of a part file.
    ASSERT_TRUE(vq::WriteFileAtomically(outside.File("two-L000001.nc"), "USER\r\n"));
    fs::create_directory_symlink(outside.Path(), folder.File("nc/link"));
    const std::string outsideName = fs::path(outside.Path()).filename().string();
    // The four ways to name a source: inside the project, outside by a relative path, outside by
    // an absolute path, and through a link that looks inside but leads out. Only the first gets
    // its parts beside the source.
    const struct {
        std::string stored;
        std::string source;
        std::string partsFolder;  // where the parts are made
    } cases[] = {
        {".\\nc\\\\two.nc", folder.File("nc/two.nc"), folder.File("nc")},
        {"..\\" + outsideName + "\\\\two.nc", outside.File("two.nc"), folder.Path()},
        {outside.File("two.nc"), outside.File("two.nc"), folder.Path()},
        {".\\nc\\link\\\\two.nc", folder.File("nc/link/two.nc"), folder.Path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Parts from the previous case are removed from both possible folders, so a file found
        // later must have been made by this read. Removing a file that is not there is no error.
        for (const char* part : {"/two-L000001.nc", "/two-L000005.nc"}) {
            fs::remove(folder.Path() + part);
            fs::remove(folder.File("nc") + part);
        }
        // The step of the first part names it beside its source, as the split first made it.
        ASSERT_EQ(project.ReadFile(ProjectFile(
                      "split.prj", "PROCESS = 1\nORG-NC-FILE = " + c.stored +
                                       "\nORG-NC-NO = 0\nNC-FILE = " + vq::FolderOf(c.source) +
                                       "two-L000001.nc\nPROCESS = 2\nORG-NC-NO = 0\n"
                                       "NC-FILE = .\\nc\\\\other.nc\n")),
                  1);
        // The source is kept as the path names it, so the link case stays nc/link/two.nc and is
        // not replaced by the link's target.
        EXPECT_EQ(project.Process(0).sourceFile, c.source);
        // ReadWholeFile gives an optional, so a part that was never made fails this comparison
        // instead of throwing.
        EXPECT_EQ(vq::ReadWholeFile(c.partsFolder + "/two-L000001.nc"),
                  "%\r\nO0001\r\nG00X0Y0Z10\r\nM30\r\n");
        EXPECT_TRUE(vq::FileExists(c.partsFolder + "/two-L000005.nc"));
        // Both sides are normalised, so that a doubled separator or a dot in the path does not
        // count as a difference.
        EXPECT_EQ(fs::path(project.Process(0).FilePath()).lexically_normal(),
                  fs::path(c.partsFolder + "/two-L000001.nc").lexically_normal());
        // This step carries a split number but names a file that is not one of the parts, so its
        // path stays as stored.
        EXPECT_EQ(project.Process(1).FilePath(), folder.File("nc/other.nc"));
    }
    EXPECT_EQ(vq::ReadWholeFile(outside.File("two-L000001.nc")), "USER\r\n");
    // Two entries are there from the start, two.nc and the user's file, so a third would be a part
    // written outside the project's folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path()), fs::directory_iterator()), 2)
        << "nothing written outside";
}

TEST_F(KvProjectFileTest, AProductShapeThatIsNoZmapIsRefusedWithItsName) {
    std::string passwd;
    // 40 lines of 32 bytes make 1280, more than the 1024 bytes that stand before a map's cells, so
    // the file is not refused merely for being shorter than that.
    for (int i = 0; i < 40; ++i) passwd += "root:x:0:0:root:/root:/bin/bash\n";
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("passwd"), passwd));
    ctx.Messages().Expect(
        "製品形状のファイルが Z-map ファイルではありません。\n[ " + folder.File("passwd") + " ]",
        vq::IdOk);
    ASSERT_EQ(project.ReadFile(ProjectFile("p.prj", "ZMP-FILE2 = .\\\\passwd\n")), 1);
    EXPECT_EQ(project.ProductDisplay().FilePath(), "");

    // The counterpart to the refusal: the same key with a real map is accepted, so the path was
    // left empty because of the file and not because of the key.
    ASSERT_EQ(project.ReadFile(ProjectFile("p.prj", "ZMP-FILE2 = .\\\\work.zmp\n")), 1);
    EXPECT_EQ(project.ProductDisplay().FilePath(), folder.File("work.zmp"));
}

// A product map is checked as the work is: its heights and its levels must be numbers, and
// what is no file is named for what it is. The product is then not taken, and the message says
// which file and why.
TEST_F(KvProjectFileTest, AProductMapThatIsNoSoundMapIsRefusedWithItsReason) {
    const std::string work = vq::ReadWholeFile(folder.File("work.zmp")).value();
    // Works on a copy, so each case spoils an otherwise good map in one place. The length must be
    // a multiple of 4, as whole floats are replaced; memcpy is used because a byte string promises
    // no float alignment.
    auto spoiled = [&](std::size_t offset, std::size_t length, float value) {
        std::string bytes = work;
        for (std::size_t at = offset; at < offset + length; at += 4) {
            std::memcpy(bytes.data() + at, &value, 4);
        }
        return bytes;
    };
    const std::size_t cells = 20u * 15u;  // the 40 x 30 box at pitch 2
    // Guards the offsets used below: 1024 + 6 * 300 = 2824 bytes, with the cell heights filling 4
    // * 300 = 1200 of them from byte 1024 on. If the layout changes, the test stops here rather
    // than spoiling the wrong bytes.
    ASSERT_EQ(work.size(), 1024 + 6 * cells);
    ASSERT_TRUE(
        vq::WriteFileAtomically(folder.File("nan.zmp"), spoiled(1024, 4 * cells, std::nanf(""))));
    // Replaces a single float ahead of the cells, at byte 32, and leaves every height as it was,
    // so only the check of origin and levels can refuse this map.
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("far.zmp"), spoiled(32, 4, INFINITY)));
    ASSERT_TRUE(vq::CreateFolders(folder.File("folder.zmp")));
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"nan.zmp", "有限の数値でないセルの高さがあります。"},
        {"far.zmp", "原点、基準 Z、最低 Z または最高 Z が有限の数値ではありません。"},
        {"folder.zmp", "ファイルではないため読み込めません。（フォルダ）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ctx.Messages().Expect(
            "製品形状のファイルが読み込めません。\n[ " + folder.File(c.file) + " ]\n" + c.why,
            vq::IdOk);
        // A refused product does not fail the read: the project opens with 1 and merely has no
        // product.
        ASSERT_EQ(project.ReadFile(
                      ProjectFile("p.prj", std::string("ZMP-FILE2 = .\\\\") + c.file + "\n")),
                  1);
        EXPECT_EQ(project.ProductDisplay().FilePath(), "");
    }
}

TEST_F(KvProjectFileTest, AFailedWriteChangesNothing) {
    ASSERT_EQ(project.ReadFile(folder.File("sample.prj")), 1);
    // Emptied so that an entry found after the write could only have come from the failed write.
    settings.recentProjects[0].clear();
    // The folders on this path do not exist, and writing is not expected to create them.
    EXPECT_EQ(project.WriteFile(folder.File("no/such/folder/x.prj")), 0);
    EXPECT_EQ(project.GetPath(), folder.File("sample.prj"));
    EXPECT_EQ(settings.recentProjects[0], "");
}

}  // namespace
