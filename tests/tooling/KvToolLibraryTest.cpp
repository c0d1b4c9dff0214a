/*
 * Checks how KvToolLibrary reads tool files, writes them back and edits the tools in memory. The
 * tests build small tool files as text or copy the sample file into a temporary folder, load them,
 * and compare the tools, the return codes and the bytes on disk. The read, write, load and save
 * calls return 1 for success and 0 for failure, while lookups and appends return a bool. A library
 * remembers the file it was read from, and later saves depend on that path, so the order of load,
 * edit and save matters in many tests. The last tests fill a holder library as well and check the
 * links from tools to holders.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/support/FakeHostServices.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WithoutWriteRights.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

// The sample file holds five tools and is only read here; tests that save work on copies in a
// temporary folder, because other tests compare against its exact bytes.
const std::string kToolFile = std::string(VARNQUIL_TEST_DATA_DIR) + "/Varnquil.tld";
constexpr const char* kToolLibraryLimitText = "工具の本数の上限を超えました。";

// Returns the names in library order, so one comparison checks the count, the order and the
// content together.
std::vector<std::string> ToolLibraryNames(const KvToolLibrary& library) {
    std::vector<std::string> names;
    for (const KvToolRecord& tool : library.Tools()) names.push_back(tool.name);
    return names;
}

// A tool file of the given records ("NAME = A\nDIAM = 3\n# \n" and the like) after a header.
std::string ToolText(const std::string& header, const std::vector<std::string>& records) {
    // The header is passed through unchanged, so a test can announce a COUNT that differs from the
    // number of records. Each record must end with its own newline, since the segment line is
    // appended directly to it.
    std::string text = header;
    for (const std::string& record : records) text += record + "# (END OF SEGMENT)\n";
    return text;
}

class KvToolLibraryTest : public vqtest::ToolFolderFixture {};

TEST_F(KvToolLibraryTest, TheToolFileIsReadAndWrittenBackInTheSameBytes) {
    KvToolLibrary library;
    // The five tools that follow are chosen to differ: a flat one with a holder, a ball, a radius,
    // a taper and one with calculation data. Together they exercise plain, nested and fractional
    // fields.
    ASSERT_EQ(library.ReadToolFile(kToolFile), 1);
    EXPECT_EQ(library.Version(), 1000);
    EXPECT_EQ(ToolLibraryNames(library),
              (std::vector<std::string>{"フラット１０", "ボール６", "RADIUS-10.0R1.0",
                                        "テーパー２°", "専用パラメータ工具"}));
    auto tools = library.Tools();
    EXPECT_EQ(tools[0].holder, "ＢＴ４０－ＥＲ３２");
    EXPECT_EQ(tools[0].cutVolume, 0.0005);
    EXPECT_EQ(tools[0].autoCv, 1);
    EXPECT_EQ(tools[1].type, KvToolRecord::kBall);
    EXPECT_EQ(tools[1].holderSet, 1);
    EXPECT_EQ(tools[1].mark, 1);
    EXPECT_EQ(tools[2].rad, 1);
    EXPECT_EQ(tools[3].type, KvToolRecord::kTaper);
    EXPECT_EQ(tools[3].tType, KvToolRecord::kTaperShank);
    EXPECT_EQ(tools[3].tLowDiam, 3.5);
    EXPECT_EQ(tools[4].no, 7);
    EXPECT_EQ(tools[4].calcData, 1);
    EXPECT_EQ(tools[4].calc.optFeedMax, 3000);
    EXPECT_EQ(tools[4].calc.toolAngle1, 15);
    EXPECT_EQ(tools[4].lensR, 2.5);
    // The highest number is not the count: the fifth tool carries number 7.
    EXPECT_EQ(library.HighestNumber(), 7);

    const std::string saved = dir_.File("saved.tld");
    ASSERT_EQ(library.WriteToolFile(saved, true), 1);
    // Comparing whole files also covers fields, header lines and text encoding that the
    // expectations above do not name.
    EXPECT_EQ(Read(saved), Read(kToolFile));
}

TEST_F(KvToolLibraryTest, AShorterFileLeavesNothingOfTheToolsReadBefore) {
    KvToolLibrary library;
    ASSERT_EQ(library.ReadToolFile(kToolFile), 1);
    // The second read goes into the same library on purpose: five tools must give way to one, with
    // no field surviving from the record that stood in the same position.
    ASSERT_EQ(library.ReadToolFile(WriteFile(
                  "short.tld", ToolText("COUNT = 1\n", {"NAME = 新しい工具\nDIAM = 3\n"}))),
              1);
    ASSERT_EQ(library.Count(), 1);
    const KvToolRecord& tool = library.Tools()[0];
    // A default record with only the file's two fields and the number set is the reference. The
    // number is 1 because the file gives no NO and the tool stands first.
    KvToolRecord fresh;
    fresh.name = "新しい工具";
    fresh.diam = 3;
    fresh.no = 1;
    EXPECT_TRUE(tool.Equals(fresh));
    EXPECT_EQ(tool.holder, "");  // the first tool before had a holder and a cut amount
    EXPECT_EQ(tool.cutVolume, 0);
    EXPECT_EQ(tool.volSpin, 0);
    // The header has no VERSION, so the 1000 of the earlier file falls back to 0.
    EXPECT_EQ(library.Version(), 0);
}

TEST_F(KvToolLibraryTest, CountsVersionsAndNumbersFromTheFile) {
    KvToolLibrary library;
    // More announced than held; numbers 0 take their place; no VERSION: straight shanks had no
    // shank diameter.
    const std::string three =
        ToolText("# c\nCOUNT = 5\n", {"NAME = A\nT_DIAM = 6\n", "NO = 9\nNAME = B\nT_DIAM = 6\n",
                                      "NAME = C\nT_TYPE = 1\nT_DIAM = 6\n"});
    ASSERT_EQ(library.ReadToolFile(WriteFile("three.tld", three)), 1);
    ASSERT_EQ(ToolLibraryNames(library), (std::vector<std::string>{"A", "B", "C"}));
    // A tool without NO gets its position in the file, not the next free number: C stands third
    // and becomes 3 although B before it already has 9.
    EXPECT_EQ(library.Tools()[0].no, 1);
    EXPECT_EQ(library.Tools()[1].no, 9);
    EXPECT_EQ(library.Tools()[2].no, 3);
    // In a file without VERSION the T_DIAM of 6 is dropped for A, which gives no T_TYPE, but kept
    // for C, whose T_TYPE is 1.
    EXPECT_EQ(library.Tools()[0].tDiam, 0);
    EXPECT_EQ(library.Tools()[2].tDiam, 6);

    // A huge count reads only what the file holds; a negative one and none read nothing.
    const std::string huge = ToolText("VERSION = 1000\nCOUNT = 2147483647\n", {"NAME = A\n"});
    // 2147483647 is the largest signed 32-bit value, so the count cannot be trusted for a loop or
    // an allocation; reading has to end with the records.
    ASSERT_EQ(library.ReadToolFile(WriteFile("huge.tld", huge)), 1);
    EXPECT_EQ(library.Count(), 1);
    // Negative, absent and non-numeric counts are all successful reads that leave an empty
    // library, although a record follows the header and a tool was loaded before.
    for (const char* header : {"COUNT = -3\n", "VERSION = 1000\n", "COUNT = x\n"}) {
        ASSERT_EQ(library.ReadToolFile(WriteFile("none.tld", ToolText(header, {"NAME = A\n"}))), 1);
        EXPECT_EQ(library.Count(), 0) << header;
    }

    // A missing file leaves the library as it was.
    ASSERT_EQ(library.ReadToolFile(WriteFile("one.tld", ToolText("COUNT = 1\n", {"NAME = A\n"}))),
              1);
    // Unlike a file with no usable count, a failed read returns 0 and keeps both the tools and the
    // remembered path.
    EXPECT_EQ(library.ReadToolFile(dir_.File("missing.tld")), 0);
    EXPECT_EQ(ToolLibraryNames(library), std::vector<std::string>{"A"});
    EXPECT_EQ(library.FilePath(), dir_.File("one.tld"));
}

TEST_F(KvToolLibraryTest, AFileBeyondTheCapacityKeepsTheFirstToolsAndSaysSo) {
    KvToolLibrary library(2);
    // The expectation is registered before the read because the message appears during it. The
    // read still counts as a success, with A and B kept and C left out.
    ctx_.Messages().Expect(kToolLibraryLimitText, vq::IdOk);
    const std::string text = ToolText("COUNT = 3\n", {"NAME = A\n", "NAME = B\n", "NAME = C\n"});
    ASSERT_EQ(library.ReadToolFile(WriteFile("three.tld", text)), 1);
    EXPECT_EQ(ToolLibraryNames(library), (std::vector<std::string>{"A", "B"}));

    // Announcing more than the capacity says nothing while the file holds no more.
    const std::string two = ToolText("COUNT = 3\n", {"NAME = A\n", "NAME = B\n"});
    ASSERT_EQ(library.ReadToolFile(WriteFile("two.tld", two)), 1);
    EXPECT_EQ(library.Count(), 2);
    KvToolRecord extra;
    extra.name = "X";
    // At capacity AppendTool refuses through its return value and leaves the two tools alone.
    EXPECT_FALSE(library.AppendTool(extra));
    EXPECT_EQ(library.Count(), 2);
}

TEST_F(KvToolLibraryTest, LookupsUpdatesAndAppendsByName) {
    KvToolLibrary library;
    ASSERT_EQ(library.ReadToolFile(kToolFile), 1);
    KvToolRecord copy;
    // The last argument chooses whether the found tool is marked for export: 0 only copies it out,
    // 1 also sets the flag in the library.
    ASSERT_TRUE(library.GetToolByName("ボール６", copy, 0));
    EXPECT_EQ(copy.diam, 6);
    EXPECT_EQ(library.CountExportFlags(), 0);
    ASSERT_TRUE(library.GetToolByName("ボール６", copy, 1));
    EXPECT_EQ(copy.exportFlag, 0);  // the library's tool is marked, not the copy
    EXPECT_EQ(library.Tools()[1].exportFlag, 1);
    // Names must match exactly: neither a leading part of the name nor the full name with a
    // trailing space finds the tool.
    EXPECT_FALSE(library.GetToolByName("ボール", copy, 1));
    EXPECT_FALSE(library.GetToolByName("ボール６ ", copy, 1));

    // The changed number shows what an update may touch: the tool is found by name, takes the new
    // diameter 6.5 and keeps its own number 2.
    copy.no = 99;
    copy.diam = 6.5;
    ASSERT_TRUE(library.UpdateToolByName(copy));
    EXPECT_EQ(library.Tools()[1].no, 2);
    EXPECT_EQ(library.Tools()[1].diam, 6.5);
    copy.name = "unknown";
    EXPECT_FALSE(library.UpdateToolByName(copy));

    KvToolRecord added;
    added.name = "追加";
    ASSERT_TRUE(library.AppendTool(added));
    // The new number is the highest one plus one, 7 + 1 = 8, not the position 6. It is also
    // written back into the caller's record.
    EXPECT_EQ(added.no, 8);
    EXPECT_EQ(library.Tools()[5].no, 8);
    EXPECT_EQ(library.HighestNumber(), 8);

    // The index is zero-based. With six tools 5 is the last valid one, so 6 and -1 are turned down
    // with 0.
    EXPECT_EQ(library.SetToolHolder(5, "H"), 1);
    EXPECT_EQ(library.Tools()[5].holder, "H");
    EXPECT_EQ(library.SetToolHolder(6, "H"), 0);
    EXPECT_EQ(library.SetToolHolder(-1, "H"), 0);
}

TEST_F(KvToolLibraryTest, OnlyMarkedToolsAreExported) {
    KvToolLibrary library;
    ASSERT_EQ(library.ReadToolFile(kToolFile), 1);
    const std::string path = dir_.File("project.tld");
    // With false only marked tools are written, with true the whole library. Having nothing to
    // write is no failure, so the result is still 1.
    ASSERT_EQ(library.WriteToolFile(path, false), 1);
    EXPECT_FALSE(vq::FileExists(path));  // nothing marked: no file

    KvToolRecord tool;
    // The tools are marked in reverse order to show that the exported file follows the library's
    // order and not the order of marking.
    library.GetToolByName("RADIUS-10.0R1.0", tool, 1);
    library.GetToolByName("フラット１０", tool, 1);
    ASSERT_EQ(library.WriteToolFile(path, false), 1);
    library.ClearExportFlags();
    EXPECT_EQ(library.CountExportFlags(), 0);

    KvToolLibrary exported;
    ASSERT_EQ(exported.ReadToolFile(path), 1);
    EXPECT_EQ(ToolLibraryNames(exported),
              (std::vector<std::string>{"フラット１０", "RADIUS-10.0R1.0"}));
    // Index 1 in the export is index 2 in the library, because the unmarked ball tool between them
    // was left out.
    EXPECT_TRUE(exported.Tools()[1].Equals(library.Tools()[2]));
}

TEST_F(KvToolLibraryTest, AProjectsOwnToolsAreSavedBackToTheProjectsFile) {
    // The shared library and a project that keeps its own tools.
    const std::string shared = dir_.File("tools/Varnquil.tld");
    ASSERT_TRUE(vq::WriteFileAtomically(shared, Read(kToolFile)));
    // A project's own tool file shares the project's folder and base name: work/p1.prj goes with
    // work/p1.tld.
    const std::string own = WriteFile("work/p1.tld", ToolText("VERSION = 1000\nCOUNT = 1\n",
                                                              {"NO = 1\nNAME = 専用\nDIAM = 4\n"}));
    ctx_.project.path = dir_.File("work/p1.prj");
    ctx_.project.ownToolFile = 1;
    // Kept now because the save overwrites this file; the backup is compared with it afterwards.
    const std::string ownBefore = Read(own);

    KvToolLibrary library;
    ASSERT_EQ(library.LoadToolFile(Place()), 1);
    EXPECT_EQ(library.FilePath(), own);
    KvToolRecord tool;
    tool.name = "もう一本";
    ASSERT_TRUE(library.AppendTool(tool));
    ASSERT_EQ(library.SaveToolFile(Place()), 1);
    EXPECT_EQ(Read(shared), Read(kToolFile));  // the shared library is untouched

    KvToolLibrary reread;
    ASSERT_EQ(reread.ReadToolFile(own), 1);
    EXPECT_EQ(ToolLibraryNames(reread), (std::vector<std::string>{"専用", "もう一本"}));
    EXPECT_EQ(Read(dir_.File("work/p1Max.tld")), ownBefore);  // the backup lies beside it

    // Without own tools the shared file of the project's tool folder, else of TOOL-FOLDER.
    ctx_.project.ownToolFile = 0;
    ASSERT_EQ(library.LoadToolFile(Place()), 1);
    EXPECT_EQ(library.FilePath(), shared);
    EXPECT_EQ(library.Count(), 5);
    // The project's tool folder takes precedence once it is set, even though it holds no file. The
    // load then fails and does not fall back to the shared file.
    ctx_.project.toolFolder = dir_.File("projectTools");
    EXPECT_EQ(library.LoadToolFile(Place()), 0);  // none there yet: the library stays
    EXPECT_EQ(library.Count(), 5);
    EXPECT_EQ(library.SavePath(Place()), shared);  // and belongs where it was read
}

// The tools in memory are saved only into the file they were read from: a file that could not
// be read never receives another library.
TEST_F(KvToolLibraryTest, AFailedLoadLeavesTheToolsWithTheFileTheyCameFrom) {
    const std::string shared = dir_.File("tools/Varnquil.tld");
    ASSERT_TRUE(vq::WriteFileAtomically(shared, Read(kToolFile)));
    KvToolLibrary library;
    ASSERT_EQ(library.LoadToolFile(Place()), 1);
    // Both loads fail, and neither may move the remembered path; otherwise the save below would
    // put the shared tools into a project's file.
    EXPECT_EQ(LoadFromProjectsWithoutFiles([&] { return library.LoadToolFile(Place()); }),
              (std::vector<int>{0, 0}));
    EXPECT_EQ(library.FilePath(), shared);
    EXPECT_EQ(library.Count(), 5);

    KvToolRecord tool;
    tool.name = "追加";
    ASSERT_TRUE(library.AppendTool(tool));
    ASSERT_EQ(library.SaveToolFile(Place()), 1);
    // The listing must be complete: besides the shared file only its backup may appear, so nothing
    // was created for the projects that had no file.
    EXPECT_EQ(Files(), (std::vector<std::string>{"tools/Varnquil.tld", "tools/VarnquilMax.tld"}));
    EXPECT_EQ(Read(dir_.File("tools/VarnquilMax.tld")), Read(kToolFile));
    KvToolLibrary reread;
    ASSERT_EQ(reread.ReadToolFile(shared), 1);
    EXPECT_EQ(reread.Count(), 6);
    EXPECT_EQ(reread.Tools()[5].name, "追加");
}

TEST_F(KvToolLibraryTest, TheBackupKeepsTheLargestFileEverReplaced) {
    const std::string file = dir_.File("tools/Varnquil.tld");
    const std::string backup = dir_.File("tools/VarnquilMax.tld");
    ASSERT_TRUE(vq::WriteFileAtomically(file, Read(kToolFile)));
    KvToolLibrary library;
    ASSERT_EQ(library.LoadToolFile(Place()), 1);
    // The load gives the library both its tools and its path. From here on the files are replaced
    // behind its back, and each save writes the loaded tools again.
    ASSERT_EQ(library.SavePath(Place()), file);

    // A smaller backup is replaced by the file being overwritten.
    ASSERT_TRUE(vq::WriteFileAtomically(file, std::string(12000, 'f')));
    // Only the sizes decide: the 12000 bytes about to be overwritten exceed the 10000 of the
    // backup and take its place. The filler letters show which file ended up where.
    ASSERT_TRUE(vq::WriteFileAtomically(backup, std::string(10000, 'b')));
    ASSERT_EQ(library.SaveToolFile(Place()), 1);
    EXPECT_EQ(Read(backup), std::string(12000, 'f'));
    EXPECT_EQ(Read(file), Read(kToolFile));

    // A larger backup stays.
    ASSERT_TRUE(vq::WriteFileAtomically(file, std::string(12000, 'f')));
    ASSERT_TRUE(vq::WriteFileAtomically(backup, std::string(14000, 'b')));
    // Now 14000 exceeds 12000, so the backup stays, but the file itself is still overwritten with
    // the tools.
    ASSERT_EQ(library.SaveToolFile(Place()), 1);
    EXPECT_EQ(Read(backup), std::string(14000, 'b'));
    EXPECT_EQ(Read(file), Read(kToolFile));

    // An empty library writes and moves nothing; with nothing loaded it belongs to the shared
    // file.
    KvToolLibrary empty;
    EXPECT_EQ(empty.SavePath(Place()), file);
    ASSERT_TRUE(vq::WriteFileAtomically(file, "old"));
    // The save reports 1 although it writes nothing, so a library without tools cannot wipe out an
    // existing file.
    EXPECT_EQ(empty.SaveToolFile(Place()), 1);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Read(backup), std::string(14000, 'b'));
}

TEST_F(KvToolLibraryTest, AFailedSaveIsReportedAndLeavesTheFiles) {
    const std::string folder = dir_.File("tools");
    const std::string file = folder + "/Varnquil.tld";
    ASSERT_TRUE(vq::WriteFileAtomically(file, "old"));
    KvToolLibrary library;
    KvToolRecord tool;
    tool.name = "T";
    // One tool is needed, since saving an empty library succeeds without touching the disk and
    // would not reach the failure.
    library.AppendTool(tool);
    // Both routes are tried: SaveToolFile works out the path from the place, and WriteToolFile is
    // given it. Afterwards the old content must remain, with no backup left behind.
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(folder, [&] { return library.SaveToolFile(Place()); },
                                              0, {}));
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        folder, [&] { return library.WriteToolFile(file, true); }, 0, {}));
    EXPECT_EQ(Read(file), "old");
    EXPECT_FALSE(vq::FileExists(folder + "/VarnquilMax.tld"));
}

// The library reads and writes only where the place handed in says: it works in a program that
// has installed no application context and provides no settings or project.
TEST(KvToolLibraryWithoutContext, LoadsAndSavesWhereThePlaceHandedInSays) {
    // Confirms the precondition. If settings were still installed by something else, the test
    // could pass without showing that the place alone is enough.
    ASSERT_EQ(vq::Context().Find<KvPanelSettings>(), nullptr);
    vqtest::TempFolder dir;
    const std::string shared = dir.File("Varnquil.tld");
    ASSERT_TRUE(vq::WriteFileAtomically(shared, vq::ReadWholeFile(kToolFile).value()));

    // No project: the shared file of the tool folder handed in.
    KvToolLibrary library;
    // A null project is allowed in the place; the folder beside it then decides alone.
    ASSERT_EQ(library.LoadToolFile({nullptr, dir.Path()}), 1);
    EXPECT_EQ(library.FilePath(), shared);
    EXPECT_EQ(library.Count(), 5);

    // A project that keeps its own tools: its file, which the save then creates.
    vqtest::FakeProjectServices project;
    project.path = dir.File("p1.prj");
    project.ownToolFile = 1;
    const KvLibraryPlace place{&project, dir.Path()};
    KvToolLibrary own;
    // The shared file exists in the same folder, yet the load fails: a project that keeps its own
    // tools does not fall back to it.
    EXPECT_EQ(own.LoadToolFile(place), 0);
    EXPECT_EQ(own.SavePath(place), shared);  // nothing read: it belongs to the shared file
    KvToolRecord extra;
    extra.name = "専用";
    ASSERT_TRUE(library.AppendTool(extra));
    // Writing the other library to p1.tld, five sample tools plus one, gives the project its file,
    // so the same load that failed before now succeeds.
    ASSERT_EQ(library.WriteToolFile(dir.File("p1.tld"), true), 1);
    ASSERT_EQ(own.LoadToolFile(place), 1);
    EXPECT_EQ(own.FilePath(), dir.File("p1.tld"));
    EXPECT_EQ(own.Count(), 6);
    // Read before the save, which replaces the file; the backup has to hold exactly this content.
    const std::optional<std::string> before = vq::ReadWholeFile(dir.File("p1.tld"));
    ASSERT_EQ(own.SaveToolFile(place), 1);
    EXPECT_TRUE(vq::ReadWholeFile(dir.File("p1Max.tld")) == before);  // the backup beside it
    KvToolLibrary reread;
    ASSERT_EQ(reread.ReadToolFile(dir.File("p1.tld")), 1);
    EXPECT_EQ(ToolLibraryNames(reread).back(), "専用");
}

// Sets up one holder "H", one holder set "S" and six tools that cover the kinds of link: t1 and t2
// name an existing entry but carry the wrong holderSet flag, t3 names nothing, and t4 to t6 name
// entries found in neither list. A holderSet of 1 means a set, 0 a single holder.
class KvToolHolderLinksTest : public KvToolLibraryTest {
protected:
    KvToolHolderLinksTest() {
        KvHolder holder;
        holder.name = "H";
        holders_.AddHolder(holder);
        KvHolderGroup set;
        set.name = "S";
        holders_.AddGroup(set);
        // Only the first element spells out std::tuple; it fixes the type of the list, and the
        // braces after it are converted to that type.
        for (auto [name, holderName, flag] : {std::tuple{"t1", "H", 1},
                                              {"t2", "S", 0},
                                              {"t3", "", 0},
                                              {"t4", "gone", 0},
                                              {"t5", "lost", 1},
                                              {"t6", "missing", 0}}) {
            KvToolRecord tool;
            tool.name = name;
            tool.holder = holderName;
            tool.holderSet = flag;
            // The library starts empty, so appending numbers the tools 1 to 6 in this order. The
            // questions expected below rely on those numbers.
            library_.AppendTool(tool);
        }
    }
    // Builds the full text of the question asked for a tool whose holder is missing. Yes clears
    // the name and goes on, No keeps it and goes on, Cancel ends the check.
    static std::string Question(int no, const std::string& tool, const std::string& holder) {
        return "工具に登録されているホルダデータがありません。\n工具 No " + std::to_string(no) +
               " 工具名 [ " + tool + " ] ホルダ名 [ " + holder +
               " ]\n\nホルダ名をクリアしますか？\n　はい：クリアして次の工具へ\n"
               "　いいえ：そのまま次の工具へ\n　キャンセル：チェックを終了する";
    }

    KvHolderLibrary holders_;
    KvToolLibrary library_;
};

TEST_F(KvToolHolderLinksTest, WrongKindsAreTurnedRoundAndMissingNamesAsked) {
    // The questions come in tool order, one answer of each kind. None is expected for t3, whose
    // empty name is not a missing holder, nor for t1 and t2, whose flags are corrected without
    // asking.
    ctx_.Messages().Expect(Question(4, "t4", "gone"), vq::IdYes);
    ctx_.Messages().Expect(Question(5, "t5", "lost"), vq::IdNo);
    ctx_.Messages().Expect(Question(6, "t6", "missing"), vq::IdCancel);
    // The result is 0 here, where the last question is cancelled; the batch run below goes through
    // to the end and returns 1.
    EXPECT_EQ(library_.CheckHolderLinks(holders_), 0);
    auto tools = library_.Tools();
    EXPECT_EQ(tools[0].holderSet, 0);  // "H" is a holder
    EXPECT_EQ(tools[1].holderSet, 1);  // "S" is a set
    // Only the tool answered with Yes loses its holder name; No and Cancel both leave it as it
    // was.
    EXPECT_EQ(tools[3].holder, "");
    EXPECT_EQ(tools[4].holder, "lost");
    EXPECT_EQ(tools[5].holder, "missing");
}

TEST_F(KvToolHolderLinksTest, BatchModeClearsNothing) {
    std::vector<std::string> shown;
    vq::BatchMessageService batch;
    // The sink stores into a local vector by reference, so the vector has to outlive the calls to
    // the service.
    batch.SetSink([&shown](const std::string& text) { shown.push_back(text); });
    ctx_.Context().SetMessages(&batch);
    EXPECT_EQ(library_.CheckHolderLinks(holders_), 1);
    // One message each for t4, t5 and t6: in batch mode the check does not stop early, and the
    // names stay as they were.
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(library_.Tools()[3].holder, "gone");
    EXPECT_EQ(library_.Tools()[5].holder, "missing");
    // The batch service is a local object, so the context must be pointed back at the fixture's
    // messages before it is destroyed. The checks above are EXPECT rather than ASSERT, so a
    // failing one still reaches this line.
    ctx_.Context().SetMessages(&ctx_.Messages());
}

}  // namespace
