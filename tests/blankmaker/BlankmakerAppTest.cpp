#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "blankmaker/BlankmakerApp.h"
#include "blankmaker/BlankmakerDlg.h"
#include "blankmaker/BlankmakerMessages.h"
#include "blankmaker/KvBlankParam.h"
#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/blankmaker/BlankmakerTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using D = BlankmakerDlg;
using Mode = BlankmakerCommand::Mode;

TEST(BlankmakerCommandLine, ArgumentsChooseTheModeAndTheLastMayBeTheTolerance) {
    struct Case {
        std::vector<std::string> args;
        Mode mode;
        const char* input;
        const char* output;
        double tolerance;
    };
    const Case cases[] = {
        {{}, Mode::kInteractive, "", "", 1.0},
        {{"tol=0.5"}, Mode::kInteractive, "", "", 0.5},
        {{"grid.ruz"}, Mode::kRuz, "grid.ruz", "", 1.0},
        {{"/d/grid.RUZ", "o.zmp", "TOL=2"}, Mode::kRuz, "/d/grid.RUZ", "o.zmp", 2.0},
        {{"grid.Ruz"}, Mode::kParameterFile, "grid.Ruz", "", 1.0},
        {{"block.prm", "ignored.zmp"}, Mode::kParameterFile, "block.prm", "", 1.0},
        {{"tol=abc"}, Mode::kParameterFile, "tol=abc", "", 1.0},
        {{"tol=0.5", "grid.ruz"}, Mode::kParameterFile, "tol=0.5", "", 1.0},
    };
    for (const Case& c : cases) {
        const BlankmakerCommand command = ParseBlankmakerCommand(c.args);
        const std::string args = c.args.empty() ? "" : c.args.front();
        EXPECT_EQ(command.mode, c.mode) << args;
        EXPECT_EQ(command.input, c.input) << args;
        EXPECT_EQ(command.output, c.output) << args;
        EXPECT_EQ(command.tolerance, c.tolerance) << args;
    }
}

class BlankmakerRun : public ::testing::Test {
protected:
    int Run(const std::vector<std::string>& args) {
        return RunBlankmaker(ParseBlankmakerCommand(args), dir.File("Blankmaker"));
    }

    std::string BoxFile(const std::string& workName, double sizeX = 100) {
        const std::string path = dir.File("box.prm");
        vqtest::WriteTextFile(path, "WORK-NAME = " + workName +
                                        "\nSIZE-X = " + std::to_string(sizeX) +
                                        "\nSIZE-Y = 50\nSIZE-Z = 20\nPITCH = 1\n");
        return path;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
};

TEST_F(BlankmakerRun, DialogOkSavesTheSettingsThenMakesTheStock) {
    vqtest::WriteTextFile(dir.File("Blankmaker.ini"),
                          "WORK-NAME = " + dir.File("old.zmp") + "\nSIZE-X = 100\n");
    ctx.Dialogs().ExpectModal(D::kTemplateId, [](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(D::kFileName), "old.zmp");
        ui.SetText(D::kSizeY, "50").SetText(D::kSizeZ, "20").SetText(D::kPitch, "1");
        ui.SetText(D::kFileName, "block.dat").Click(vq::IdOk);
    });
    const std::string zmp = dir.File("block.zmp");
    ctx.Messages().Expect(
        "[" + zmp + "] を作成しました\n直方体 100 x 50 x 20 mm、ピッチ 1 mm、101 x 51 セル",
        vq::IdOk);
    EXPECT_EQ(Run({}), KvBlankParam::kWritten);
    EXPECT_EQ(vqtest::LoadMap(zmp)->Header().nx, 101);
    KvBlankParam saved;
    ASSERT_EQ(saved.LoadIni(dir.File("Blankmaker")), 1);
    EXPECT_EQ(saved.workName, zmp);
    EXPECT_EQ(saved.sizeY, 50);
}

TEST(BlankmakerMessage, SuccessSaysWhatWasMade) {
    struct Case {
        const char* what;
        const char* file;
        const char* made;
    };
    const Case cases[] = {
        {"a split box, its two sides together",
         "TYPE = 0\nCENTER-SIZE = 1\nSIZE-X = 60\nSIZE-XM = 40\nSIZE-Y = 30.5\nSIZE-YM = 20\n"
         "SIZE-Z = 12.25\nPITCH = 0.5\n",
         "直方体 100 x 50.5 x 12.25 mm、ピッチ 0.5 mm、201 x 102 セル"},
        {"a cylinder", "TYPE = 1\nDIAM = 10\nSIZE-Z = 20\nPITCH = 0.25\n",
         "円柱 直径 10 mm 高さ 20 mm、ピッチ 0.25 mm、41 x 41 セル"},
    };
    for (const Case& c : cases) {
        KvTextReader in;
        in.OpenBytes(std::string("WORK-NAME = /stock/s.zmp\n") + c.file);
        KvBlankParam param;
        param.ReadKeys(in);
        ASSERT_EQ(param.Check(), KvBlankParam::kWritten) << c.what;
        EXPECT_EQ(CreatedText(param), std::string("[/stock/s.zmp] を作成しました\n") + c.made)
            << c.what;
    }
}

TEST_F(BlankmakerRun, DialogCancelEndsWithOneAndWritesNothing) {
    ctx.Dialogs().ExpectModal(D::kTemplateId, [](vq::DialogDriver& ui) { ui.Close(); });
    EXPECT_EQ(Run({"tol=0.5"}), 1);
    EXPECT_FALSE(vq::FileExists(dir.File("Blankmaker.ini")));
}

TEST_F(BlankmakerRun, DialogFailuresAreToldAfterTheSettingsAreSaved) {
    struct Case {
        const char* sizeX;
        const char* folder;
        int status;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"0.05",
         "",
         KvBlankParam::kExtentTooSmall,
         {"サイズが間違っています。", "ファイルが作成できません"}},
        {"100", "/no/such/folder", KvBlankParam::kSaveFailed, {"ファイルが作成できません"}},
    };
    for (const Case& c : cases) {
        std::remove(dir.File("Blankmaker.ini").c_str());
        ctx.Dialogs().ExpectModal(D::kTemplateId, [&](vq::DialogDriver& ui) {
            ui.SetText(D::kSizeX, c.sizeX).SetText(D::kSizeY, "50").SetText(D::kSizeZ, "20");
            ui.SetText(D::kPitch, "1").SetText(D::kFileName, dir.File("s.zmp"));
            ui.SetText(D::kFolder, c.folder).Click(vq::IdOk);
        });
        for (const std::string& text : c.messages) ctx.Messages().Expect(text, vq::IdOk);
        EXPECT_EQ(Run({}), c.status) << c.sizeX;
        EXPECT_TRUE(vq::FileExists(dir.File("Blankmaker.ini"))) << c.sizeX;
        EXPECT_FALSE(vq::FileExists(dir.File("s.zmp"))) << c.sizeX;
    }
}

TEST_F(BlankmakerRun, ParameterFileIsOnlyReadAndTheStatusReturned) {
    const std::string box = BoxFile(dir.File("box.zmp"));
    EXPECT_EQ(Run({box}), KvBlankParam::kWritten);
    EXPECT_EQ(vqtest::LoadMap(dir.File("box.zmp"))->Header().ny, 51);
    EXPECT_FALSE(vq::FileExists(dir.File("Blankmaker.ini")));

    EXPECT_EQ(Run({BoxFile("")}), KvBlankParam::kNoWorkName);
    EXPECT_EQ(Run({dir.File("missing.prm")}), KvBlankParam::kPitchTooSmall);
    ctx.Messages().Expect("サイズが間違っています。", vq::IdOk);
    EXPECT_EQ(Run({BoxFile(dir.File("narrow.zmp"), 0.05)}), KvBlankParam::kExtentTooSmall);
}

TEST_F(BlankmakerRun, FailedConversionIsToldAndReturned) {
    ctx.Messages().Expect("RUZ 変換エラー [-2]\nファイル名 : " + dir.File("none.zmp"), vq::IdOk);
    EXPECT_EQ(Run({dir.File("none.ruz")}), kRuzUnreadable);

    vqtest::RuzGrid grid;
    grid.Write(dir.File("g.ruz"));
    EXPECT_EQ(Run({dir.File("g.ruz"), dir.File("g2.zmp")}), kRuzConverted);
    EXPECT_TRUE(vqtest::LoadMap(dir.File("g2.zmp"))->HasGrid());
}

// The program itself: its statuses reach the shell as exit codes modulo 256, and the argument
// modes show no window (their messages go to standard error).
TEST_F(BlankmakerRun, ProgramExitCodesAreTheStatusesModulo256) {
    const std::string program = VARNQUIL_BLANKMAKER_PROGRAM;
    EXPECT_EQ(vq::RunProgram({program, BoxFile(dir.File("p.zmp"))}, 60000), 0);
    EXPECT_TRUE(vqtest::LoadMap(dir.File("p.zmp"))->HasGrid());
    EXPECT_EQ(vq::RunProgram({program, BoxFile("")}, 60000), 246);
    EXPECT_EQ(vq::RunProgram({program, dir.File("none.ruz")}, 60000), 254);
    // A grid whose pitch is no number: refused, as a parameter file with it is.
    vqtest::RuzGrid grid;
    grid.pitchX = std::numeric_limits<float>::quiet_NaN();
    grid.Write(dir.File("nan.ruz"));
    EXPECT_EQ(vq::RunProgram({program, dir.File("nan.ruz")}, 60000), 253);
    EXPECT_FALSE(vq::FileExists(dir.File("nan.zmp")));
}

}  // namespace
