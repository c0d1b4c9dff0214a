// The real program given an instruction sheet, without a display: with settings that calculate a
// sheet at once and show no window it builds the project, saves it beside the sheet, calculates
// it and ends with the run's code; a sheet it refuses ends with one and its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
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

TEST_F(VarnquilSheetBatch, ASheetPointingOutsideItsFolderEndsWithOne) {
    AcceptAgreement();
    WriteSheet({"加工指示書,,50", "1,..\\..\\etc\\passwd,D10-FLAT"});
    const BatchRun run = Run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("指示書のセルが指示書のフォルダの外を指しています。"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(vq::FileExists(folder_.File("job.prj")));
}

}  // namespace
