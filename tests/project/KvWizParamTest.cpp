// The wizard's settings file Varnquil.wiz: every field written and read back, CP932 with CRLF on
// disk, defaults for what is missing or malformed, and a read-only file still read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <tuple>

#include "foundation/KvParam.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "project/KvWizParam.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

// Every stored field, for comparing two records whole.
auto WizFields(const KvWizParam& w) {
    // The tuple holds copies, so it may be built from a temporary record. A stored field missing
    // from this list would drop out of both whole-record comparisons without any test failing.
    return std::make_tuple(w.work0Name, w.work1Name, w.workType, w.xlsType, w.viewNc, w.compPlus,
                           w.compMinus, w.baseFolder, w.workFname, w.excelFname, w.nc0Fname,
                           w.projFname, w.toolFname, w.nc1Fname, w.cam0TimeCell, w.cam0LenCell,
                           w.cam1TimeCell, w.cam1LenCell);
}

// The time stamp is compared literally, so the written bytes match only while the clock that
// WriteFile reads stands at this moment.
const std::string kWizHeader = "#\r\n# Wizzard Parameter File\r\n# 2026/12/13-09:05:07\r\n#\r\n";

class KvWizParamTest : public ::testing::Test {
protected:
    // The constructor of KvWizParam falls back on zmpFolder when the file gives no BASE-FOLDER, so
    // this path is what the default cases expect as baseFolder.
    KvWizParamTest() : settings_(KvParam::DefaultsOnly{}) { settings_.zmpFolder = "/data/jobs"; }

    // Line ends are written as the caller gives them, so the CRLF belongs in the argument. The
    // ASSERT leaves only this helper, and a test goes on after a failed write.
    void WriteWiz(const std::string& utf8) {
        ASSERT_TRUE(vq::WriteFileAtomically(KvWizParam::GetFilePath(data_.Path()),
                                            vq::Utf8ToCp932Lenient(utf8)));
    }
    // A file that cannot be read gives an empty string, so the comparison in the test fails
    // instead of the access to the optional.
    std::string WizBytes() const {
        return vq::ReadWholeFile(KvWizParam::GetFilePath(data_.Path())).value_or("");
    }

    // Declared first, so the context is there before the folder and the settings are made and
    // outlives both.
    vqtest::TestContext ctx_;
    vqtest::TempFolder data_;
    KvParam settings_;
};

TEST_F(KvWizParamTest, EveryFieldIsWrittenInCp932WithCrlfAndReadBackTheSame) {
    KvWizParam wiz(settings_, data_.Path());
    wiz.work0Name = "素材";
    wiz.work1Name = "製品 形状";
    wiz.workType = 1;
    wiz.xlsType = 2;
    wiz.viewNc = 1;
    wiz.compPlus = 0.25;
    // The two compensations differ in size to cover both number forms: 0.25 is written as
    // 0.250000, while -0.0005 goes out with an exponent as -5.000000e-04.
    wiz.compMinus = -0.0005;
    wiz.baseFolder = "/data/加工/ジョブ";
    wiz.workFname = "1-形状";
    wiz.excelFname = "3-指示書";
    wiz.nc0Fname = "2-CAM";
    wiz.projFname = "10-プロジェクト";
    wiz.toolFname = "11-工具";
    wiz.nc1Fname = "12-最適化";
    wiz.cam0TimeCell = 41;
    wiz.cam0LenCell = 42;
    wiz.cam1TimeCell = 7;
    wiz.cam1LenCell = 8;
    ASSERT_TRUE(wiz.WriteFile());

    // Key order, blanks around the equals sign and line ends all count, because the whole file is
    // compared as CP932 bytes.
    const std::string expected = kWizHeader +
                                 "WORK0-NAME = 素材\r\n"
                                 "WORK1-NAME = 製品 形状\r\n"
                                 "WORK-TYPE = 1\r\n"
                                 "XLS-TYPE = 2\r\n"
                                 "VIEW-NC = 1\r\n"
                                 "COMP-PLUS = 0.250000\r\n"
                                 "COMP-MINUS = -5.000000e-04\r\n"
                                 "BASE-FOLDER = /data/加工/ジョブ\r\n"
                                 "WORK-FNAME = 1-形状\r\n"
                                 "EXCEL-FNAME = 3-指示書\r\n"
                                 "NC0-FNAME = 2-CAM\r\n"
                                 "PROJ-FNAME = 10-プロジェクト\r\n"
                                 "TOOL-FNAME = 11-工具\r\n"
                                 "NC1-FNAME = 12-最適化\r\n"
                                 "CAM0-TIMECELL = 41\r\n"
                                 "CAM0-LENCELL = 42\r\n"
                                 "CAM1-TIMECELL = 7\r\n"
                                 "CAM1-LENCELL = 8\r\n";
    EXPECT_EQ(WizBytes(), vq::Utf8ToCp932Lenient(expected));

    // Constructing a second record reads the file just written. The doubles are compared exactly,
    // which works because 0.25 and -0.0005 both survive six decimals; a value such as 1/3 would
    // not.
    const KvWizParam back(settings_, data_.Path());
    EXPECT_EQ(WizFields(back), WizFields(wiz));
}

TEST_F(KvWizParamTest, AnEmptyBaseFolderStaysEmptyWhenTheSettingsHaveNoneEither) {
    // This must come before the record is constructed, since the constructor takes its fallback
    // folder from the settings.
    settings_.zmpFolder.clear();
    const KvWizParam wiz(settings_, data_.Path());
    ASSERT_TRUE(wiz.WriteFile());
    // The line ends on both sides pin the whole line: the key, the equals sign, one blank and
    // nothing after it.
    EXPECT_NE(WizBytes().find("\r\nBASE-FOLDER = \r\n"), std::string::npos);
    EXPECT_EQ(WizFields(KvWizParam(settings_, data_.Path())), WizFields(wiz));
}

struct WizReadCase {
    const char* what;
    const char* file;  // nullptr: no file
    // A file with malformed values still counts as read and gives 1; only the row without a file
    // gives 0.
    int read;          // ReadFile's result
    // The %s stands for the file's path, known only once the row's folder exists. With nullptr no
    // message is expected.
    const char* message;
    int cam0TimeCell;
    double compMinus;
    const char* baseFolder;
};

// The rows use plain LF, so the reader has to accept that as well as CRLF. In the Windows row the
// drive goes and the backslashes turn, C:\jobs\2026 becoming /jobs/2026. In the last row a bad
// value leaves what was there before: COMP-MINUS stays at the -0.2 of the earlier line, not at the
// default -1.0.
const WizReadCase kWizReads[] = {
    {"no file: defaults, nothing said", nullptr, 0, nullptr, 33, -1.0, "/data/jobs"},
    {"the header only: defaults, the base folder from the settings",
     "#\n# Wizzard Parameter File\n#\n", 1, nullptr, 33, -1.0, "/data/jobs"},
    {"values, comments, blank lines and unknown keys",
     "# note\n\nCAM0-TIMECELL = 12  \nOLD-KEY = 3\nCOMP-MINUS = -0.5\nBASE-FOLDER = /x\n", 1,
     nullptr, 12, -0.5, "/x"},
    {"a folder stored on Windows", "BASE-FOLDER = C:\\jobs\\2026\n", 1, nullptr, 33, -1.0,
     "/jobs/2026"},
    {"values that do not scan keep their defaults and are named",
     "CAM0-TIMECELL = abc\nCOMP-MINUS = -0.2\nCOMP-MINUS = nan\n", 1,
     "ウィザード設定ファイルに読めない値があります。既定値を使います。\n%s\n"
     "CAM0-TIMECELL = abc\nCOMP-MINUS = nan",
     33, -0.2, "/data/jobs"},
};

TEST_F(KvWizParamTest, MissingAndMalformedFilesGiveDefaultsAndBadValuesAreNamed) {
    for (const WizReadCase& c : kWizReads) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so no row finds the file of the one before.
        vqtest::TempFolder data;
        const std::string path = KvWizParam::GetFilePath(data.Path());
        if (c.file) {
            ASSERT_TRUE(vq::WriteFileAtomically(path, c.file));
        }
        std::string message = c.message ? c.message : "";
        if (const auto at = message.find("%s"); at != std::string::npos) {
            message.replace(at, 2, path);
        }
        // Has to be queued before the next line, because the constructor already reads the file
        // and reports bad values.
        if (c.message) ctx_.Messages().Expect(message, vq::IdOk);
        KvWizParam wiz(settings_, data.Path());
        EXPECT_TRUE(ctx_.Messages().AllAnswered());
        EXPECT_EQ(wiz.cam0TimeCell, c.cam0TimeCell);
        EXPECT_EQ(wiz.compMinus, c.compMinus);
        EXPECT_EQ(wiz.baseFolder, c.baseFolder);
        // No row sets these two names, so they show that fields the file does not mention keep
        // their defaults.
        EXPECT_EQ(wiz.work1Name, "PRODUCT");
        EXPECT_EQ(wiz.nc1Fname, "12-NC");

        // The explicit read reports the same bad values a second time and needs its own answer. It
        // is made because the constructor cannot return the result.
        if (c.message) ctx_.Messages().Expect(message, vq::IdOk);
        EXPECT_EQ(wiz.ReadFile(), c.read);
    }
}

TEST_F(KvWizParamTest, AFolderInPlaceOfTheFileIsReportedAndDefaultsKept) {
    const std::string path = KvWizParam::GetFilePath(data_.Path());
    // A folder at the file's own path makes the path exist without being readable as a file, which
    // is reported, unlike a missing file.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    ctx_.Messages().Expect("ファイルではないため読み込めません。（フォルダ）\n[ " + path + " ]",
                           vq::IdOk);
    const KvWizParam wiz(settings_, data_.Path());
    EXPECT_EQ(wiz.cam1LenCell, 23);
    EXPECT_EQ(wiz.baseFolder, "/data/jobs");
}

// Read by a user who may not write the file or its folder.
TEST_F(KvWizParamTest, AReadOnlyFileIsStillReadAndWritingItFails) {
    WriteWiz("CAM1-TIMECELL = 55\r\nWORK-FNAME = 形状\r\n");
    const std::string path = KvWizParam::GetFilePath(data_.Path());
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(data_.Path(),
                                              [&] {
                                                  KvWizParam wiz(settings_, data_.Path());
                                                  const bool read = wiz.workFname == "形状";
                                                  // One number carries three checks: 55 comes back
                                                  // only if the name was read, the write failed and
                                                  // the cell has the file's value. Any other outcome
                                                  // differs from the expected 55.
                                                  return read && !wiz.WriteFile() ? wiz.cam1TimeCell
                                                                                  : 0;
                                              },
                                              55, {}));
    // The failed write must leave the old content whole.
    EXPECT_EQ(vq::Cp932ToUtf8Lenient(WizBytes()), "CAM1-TIMECELL = 55\r\nWORK-FNAME = 形状\r\n");
}

// The job's state goes with the project; ending a job keeps the settings and the choices that
// outlive it.
TEST_F(KvWizParamTest, TheJobStateTravelsWithTheProjectAndEndsWithTheJob) {
    KvWizParam wiz(settings_, data_.Path());
    wiz.workFolder = "/jobs/A12";
    wiz.toolFolder = "/jobs/A12/11-Tool/S50C";
    wiz.work = {"/jobs/A12/1-MODEL/stock.stl", 1, 1, {1, 2, 3}, 0};
    wiz.product = {"/jobs/A12/1-MODEL/part.stl", 1, 1, {4, 5, 6}, 1};
    wiz.sheetPath = "/jobs/A12/1-MODEL/sheet.xlsx";
    wiz.sheetLoaded = 1;
    wiz.ncFolder = "/jobs/A12/2-NC";
    wiz.saveFolder = "/jobs/A12/12-NC";
    wiz.xlsType = 1;
    wiz.workType = 3;

    KvWizardState state;
    wiz.SaveJobTo(state);
    // The shifts set above have no place in this list; the chosen xlsType 1 and workType 3 arrive
    // as sheetType and material.
    EXPECT_EQ(state,
              (KvWizardState{"/jobs/A12", "/jobs/A12/11-Tool/S50C", "/jobs/A12/1-MODEL/stock.stl",
                             "/jobs/A12/1-MODEL/part.stl", "/jobs/A12/1-MODEL/sheet.xlsx",
                             "/jobs/A12/2-NC", "/jobs/A12/12-NC", 1, 1, 1, 1, 3}));

    KvWizParam back(settings_, data_.Path());
    // A value other than the saved 3, so that the comparison below fails if loading does not
    // overwrite it.
    back.workType = 2;
    back.LoadJobFrom(state);
    KvWizardState again;
    back.SaveJobTo(again);
    EXPECT_EQ(again, state);
    // A project saved before a material was chosen keeps the wizard's choice.
    state.material = 0;
    back.LoadJobFrom(state);
    // The 3 comes from the first load; a material of 0 is skipped, not copied.
    EXPECT_EQ(back.workType, 3);

    wiz.ClearJob();
    KvWizardState cleared;
    wiz.SaveJobTo(cleared);
    // Everything not set below must be back at the state's own defaults, so only the tool folder,
    // the sheet type and the material survive ClearJob.
    KvWizardState expected;
    expected.toolFolder = "/jobs/A12/11-Tool/S50C";
    expected.sheetType = 1;
    expected.material = 3;
    EXPECT_EQ(cleared, expected);
    EXPECT_EQ(wiz.work.shiftOn, 0);
    EXPECT_EQ(wiz.product.shift, (std::array<double, 3>{}));
    // The two flags are expected to differ, so a ClearJob that set both to the same value would
    // fail here.
    EXPECT_EQ(wiz.work.shown, 0);
    EXPECT_EQ(wiz.product.shown, 1);
    EXPECT_EQ(wiz.work0Name, "WORK");
}

}  // namespace
