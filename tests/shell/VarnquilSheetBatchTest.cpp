// The real program given an instruction sheet, without a display: with settings that calculate a
// sheet at once and show no window it builds the project, saves it beside the sheet, calculates
// it and ends with the run's code; a sheet it refuses ends with one and its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::BatchRun;
using vqtest::RunWithoutDisplay;

class VarnquilSheetBatch : public testing::Test {
protected:
    VarnquilSheetBatch() {
        std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        job_.processes = {{"slot.nc",
                           "",
                           {"%", "O0001", "G90 G00 X20. Y20. Z30. S8000", "G01 Z8. F400",
                            "X50. F800", "Y40.", "X20.", "Y20.", "G00 Z30.", "M30", "%"},
                           {}}};
        job_.Write(folder_.Path());
        // Variant 1: one header line with the home height, steps of number, NC file and tool;
        // the NC files lie in nc/ beside the sheet, the work is the Z-map of the sheet's name.
        const std::vector<std::string> settings{"#",
                                                "# Parameter File",
                                                "#",
                                                "PROJECT-FOLDER = 0",
                                                "TOOL-FOLDER = " + job_.ToolFolder(),
                                                "MACHINE-FILE = mill.mcn",
                                                "CSV-TYPE = 1",
                                                "CSV-WINDOW = 0",
                                                "CSV-AUTO-CALC = 1",
                                                "CSV-HEADER = 1",
                                                "CSV-NO-POS = 0",
                                                "CSV-NC-POS = 1",
                                                "CSV-TOOL-POS = 2",
                                                "CSV-HOMEZ-POS = 1000002",
                                                "CSV-NC-USE = 1",
                                                "CSV-NC-PATH = .\\nc"};
        vqtest::BatchProject::WriteLines(folder_.File("Varnquil.ini"), settings);
        std::filesystem::rename(job_.WorkPath(), folder_.File("job.zmp"));
    }

    void WriteSheet(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(sheet_, vq::Utf8ToCp932(text).value()));
    }

    BatchRun Run() { return RunWithoutDisplay({program_, sheet_}, folder_.File("stderr.txt")); }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    vqtest::BatchProject job_;
    std::string program_ = folder_.File("Varnquil");
    std::string sheet_ = folder_.File("job.csv");
};

TEST_F(VarnquilSheetBatch, TheSheetBecomesAProjectThatIsCalculated) {
    AcceptAgreement();
    WriteSheet({"加工指示書,,50", "1,slot.nc,D10-FLAT"});
    const BatchRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(vq::FileExists(job_.Optimized("slot.nc"))) << run.errors;
    const std::string project = vq::ReadFileUpTo(folder_.File("job.prj"), 1 << 20).bytes;
    for (const char* line : {"TOOL-INIT-Z = 50.000000\r\n", "TOOLNAME = D10-FLAT\r\n",
                             "NC-FILE = .\\nc\\\\slot.nc\r\n", "ZMP-FILE = .\\\\job.zmp\r\n"}) {
        EXPECT_NE(project.find(line), std::string::npos) << line << "\n" << project;
    }
}

// A sheet that names folders elsewhere (a shared drive): its NC folder, its data file and its
// CAD product model are read there, and what the import makes goes beside the sheet: the
// model's STL, its conversion cache and the converter's log, and the results for the data file.
TEST_F(VarnquilSheetBatch, ASheetReadsFromFoldersElsewhereAndWritesOnlyBesideItself) {
    AcceptAgreement();
    vqtest::TempFolder share;
    std::filesystem::create_directory(share.File("nc"));
    std::filesystem::rename(folder_.File("nc/slot.nc"), share.File("nc/slot.nc"));
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("steps.csv"), "1,slot.nc,D10-FLAT\r\n"));
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("part.igs"), "an IGES model\r\n"));
    // The converter makes the model a 60 x 40 x 20 mm box on the stock.
    const std::string box = folder_.File("box.stl");
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(box, {20, 20, 0}, {80, 60, 20}));
    const std::string converter = folder_.File("converter.sh");
    ASSERT_TRUE(vq::WriteFileAtomically(
        converter,
        "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n  [ \"$1\" = -o ] && out=\"$2\"\n"
        "  [ \"$1\" = -log ] && log=\"$2\"\n  shift\ndone\nprintf 'log' > \"$log\"\ncp '" +
            box + "' \"$out\"\n"));
    std::filesystem::permissions(converter, std::filesystem::perms::owner_all);
    std::string ini = vq::ReadWholeFile(folder_.File("Varnquil.ini")).value();
    ini += "TRANS-USE = 1\r\nTRANS-EXE = " + converter +
           "\r\nCSV-IGES-POS = 1000003\r\nSEGMENT COLUMN\r\nCSV-NC-FOLDER = (E1)\r\n"
           "DATA-CSV = " +
           share.File("steps.csv") + "\r\nSEGMENT END\r\n";
    ASSERT_TRUE(vq::WriteFileAtomically(folder_.File("Varnquil.ini"), ini));
    WriteSheet({"加工指示書,,50," + share.File("part.igs") + "," + share.File("nc")});

    const BatchRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The program was read where it lies; the run's outputs follow the machine's naming.
    EXPECT_TRUE(vq::FileExists(share.File("nc/slot-OPT.nc"))) << run.errors;
    for (const char* made :
         {"part.stl", "part.stl.rep", "part.log", "job-A.zmp", "steps-ZVK.csv"}) {
        EXPECT_TRUE(vq::FileExists(folder_.File(made))) << made;
    }
    std::vector<std::string> shared;
    for (const auto& entry : std::filesystem::directory_iterator(share.Path())) {
        shared.push_back(entry.path().filename().string());
    }
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(shared, (std::vector<std::string>{"nc", "part.igs", "steps.csv"}))
        << "the import writes nothing where the sheet only reads";
}

TEST_F(VarnquilSheetBatch, ASheetPointingOutsideItsFolderEndsWithOne) {
    AcceptAgreement();
    WriteSheet({"加工指示書,,50", "1,..\\..\\etc\\passwd,D10-FLAT"});
    const BatchRun run = Run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("指示書のセル B2 の NC ファイル (\"..\\..\\etc\\passwd\") が NC "
                              "フォルダ [ " +
                              folder_.File("nc") +
                              " ] の外を指しています。読み込みを中止します。\n[ " + sheet_ + " ]"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(vq::FileExists(folder_.File("job.prj")));
}

}  // namespace
