// NC programs and settings the batch run must refuse: the real program on a small project whose
// pocket program (or settings file) is replaced by hostile input, run in a child process with
// its memory bounded. Each is refused with its reason on standard error, the run ends with 1,
// and no optimised program is left to claim the run went well.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchRun.h"
#include "tests/support/CalcFixtureProject.h"
#include "tests/support/OversizedTextFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::BatchRun;
using vqtest::CalcFixture;

// Memory the run may take, far above what refusing needs.
constexpr int kMemoryLimitMb = 2048;

class VarnquilBatchNcLimits : public testing::Test {
protected:
    VarnquilBatchNcLimits() {
        std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        vq::WriteFileAtomically(folder_.File("Varnquil.ini"),
                                "#\r\n# Parameter File\r\n#\r\nPROJECT-FOLDER = 0\r\n");
        AcceptAgreement();
        fixture_.Write(folder_.File("calc"));
    }

    std::string Pocket() const { return fixture_.NcPath("pocket.nc"); }

    void WritePocket(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(Pocket(), text));
    }

    // Runs the project; expects the refusal with the messages and nothing written.
    void ExpectRefused(const std::vector<std::string>& messages) {
        const BatchRun run = vqtest::RunWithoutDisplayLimited(
            {program_, fixture_.ProjectPath()}, folder_.File("stderr.txt"), kMemoryLimitMb);
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        for (const std::string& message : messages) {
            EXPECT_NE(run.errors.find(message), std::string::npos) << message << "\n" << run.errors;
        }
        for (const char* name : {"pocket.nc", "finish.nc"}) {
            EXPECT_FALSE(vq::FileExists(CalcFixture::Optimized(fixture_.NcPath(name))))
                << name << "\n"
                << run.errors;
        }
    }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    CalcFixture fixture_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    std::string program_ = folder_.File("Varnquil");
};

// A run on the defaults in place of the user's settings would pass for a run on them.
TEST_F(VarnquilBatchNcLimits, ASettingsFilePastTheReadersLimitsEndsTheRun) {
    const std::string settings = folder_.File("Varnquil.ini");
    ASSERT_TRUE(vqtest::WriteTooManyLines(settings, "PROJECT-FOLDER = 0\r\n"));
    // The first line of the refusal: the program names the file by a path of its own making.
    const std::string why = vqtest::TooManyLinesMessage(settings);
    ExpectRefused({why.substr(0, why.find('\n')), "the settings file was refused"});
    const BatchRun run =
        vqtest::RunWithoutDisplay({program_, fixture_.ProjectPath()}, folder_.File("stderr.txt"));
    EXPECT_EQ(run.errors.find("初期設定ファイルが見つかりません"), std::string::npos) << run.errors;
}

TEST_F(VarnquilBatchNcLimits, AFileOfTwoHundredMegabytesIsRefusedUnread) {
    WritePocket({"%", "O0001", "G90 G00 X20. Y20. Z30.", "M30", "%"});
    // Sparse: only its size is looked at.
    std::filesystem::resize_file(Pocket(), std::uintmax_t{200} << 20);
    ExpectRefused(
        {"NC ファイルが上限の 128 MB を超えるため、読み込みません。 [ " + Pocket() + " ]"});
}

TEST_F(VarnquilBatchNcLimits, ArcsOfFiftyMetresPastThePieceLimitAreRefused) {
    std::vector<std::string> lines{"%", "O0001", "G90 G00 X0 Y0 Z30. S8000", "G01 Z8. F400"};
    lines.insert(lines.end(), 20000, "G02 X0 Y0 I50000. J0");
    lines.insert(lines.end(), {"M30", "%"});
    WritePocket(lines);
    ExpectRefused(
        {"NC の移動の分割数が上限の 10000000 を超えるため、読み込みません。 [ " + Pocket() + " ]"});
}

TEST_F(VarnquilBatchNcLimits, AnArcOfARadiusNoMachineHasIsRefused) {
    // Its chords were lost in rounding: the optimised program the run wrote failed the run's own
    // check.
    const std::string arc = "G02 X21. Y20. R1000000000000000.";
    WritePocket({"%", "O0001", "G90 G00 X20. Y20. Z30. S8000", "G01 Z8. F400", arc, "G00 Z30.",
                 "M30", "%"});
    ExpectRefused(
        {"円弧の半径が上限の 1000000 mm を超えるため、計算できません。 [NO:1 " + arc + "]"});
}

TEST_F(VarnquilBatchNcLimits, EmptyProgramsAreRefusedAsHavingNoNcData) {
    for (const std::string& text : {std::string(), std::string("\r\n  \r\n\t\r\n\r\n")}) {
        ASSERT_TRUE(vq::WriteFileAtomically(Pocket(), text));
        ExpectRefused({"NC データがありません。 [ " + Pocket() + " ]"});
    }
}

}  // namespace
