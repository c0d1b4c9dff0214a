/*
 * Tests the stock maker from its command line to the files, messages and statuses it leaves. Most
 * tests call Run, which parses the arguments and runs the program's code in this process, with
 * dialogs and message boxes answered by expectations that are registered beforehand. The last two
 * start the built program instead and check exit codes, and the final one also standard error,
 * time and memory. Files are written to a temporary folder held by the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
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
#include "tests/support/BatchRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using D = BlankmakerDlg;
using Mode = BlankmakerCommand::Mode;

// The rows fix how arguments are told apart. A tolerance counts only as the last argument and only
// if its number reads: "tol=abc", or "tol=0.5" before another argument, is taken as the name of a
// parameter file. The extension is matched as .ruz or .RUZ, so "grid.Ruz" is a parameter file too.
// An output name is kept for a .ruz input and dropped for a parameter file, and the tolerance is
// 1.0 when none is given.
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
    // The second argument stands for the program's own path; its settings are read from and
    // written to that path with .ini added, so they stay in the temporary folder.
    int Run(const std::vector<std::string>& args) {
        return RunBlankmaker(ParseBlankmakerCommand(args), dir.File("Blankmaker"));
    }

    // Writes the same box.prm at each call, so a second call replaces the file the first one
    // returned. Make the next file only after the run that reads the former one.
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
    // SIZE-X is given here and never typed in the dialog, so the 100 mm in the message below
    // proves that the settings were loaded.
    vqtest::WriteTextFile(dir.File("Blankmaker.ini"),
                          "WORK-NAME = " + dir.File("old.zmp") + "\nSIZE-X = 100\n");
    ctx.Dialogs().ExpectModal(D::kTemplateId, [](vq::DialogDriver& ui) {
        // The file name field shows the name without its folder. The result below lands in the
        // same folder although only "block.dat" is typed, and its extension becomes .zmp.
        EXPECT_EQ(ui.Text(D::kFileName), "old.zmp");
        ui.SetText(D::kSizeY, "50").SetText(D::kSizeZ, "20").SetText(D::kPitch, "1");
        ui.SetText(D::kFileName, "block.dat").Click(vq::IdOk);
    });
    const std::string zmp = dir.File("block.zmp");
    // Cells are counted at both ends of an axis: 100 mm at pitch 1 gives 100 + 1 = 101, and 50 mm
    // gives 51.
    ctx.Messages().Expect(
        "[" + zmp + "] を作成しました\n直方体 100 x 50 x 20 mm、ピッチ 1 mm、101 x 51 セル",
        vq::IdOk);
    EXPECT_EQ(Run({}), KvBlankParam::kWritten);
    EXPECT_EQ(vqtest::LoadMap(zmp)->Header().nx, 101);
    KvBlankParam saved;
    ASSERT_EQ(saved.LoadIni(dir.File("Blankmaker")), 1);
    // The settings hold the finished path, not the "block.dat" that was typed.
    EXPECT_EQ(saved.workName, zmp);
    EXPECT_EQ(saved.sizeY, 50);
}

TEST(BlankmakerMessage, SuccessSaysWhatWasMade) {
    struct Case {
        const char* what;
        const char* file;
        const char* made;
    };
    // With CENTER-SIZE = 1 the two sides of an axis add up: 60 + 40 = 100 and 30.5 + 20 = 50.5 mm.
    // At pitch 0.5 that makes 200 + 1 = 201 and 101 + 1 = 102 cells. The cylinder's diameter
    // counts along both axes: 10 / 0.25 + 1 = 41.
    const Case cases[] = {
        {"a split box, its two sides together",
         "TYPE = 0\nCENTER-SIZE = 1\nSIZE-X = 60\nSIZE-XM = 40\nSIZE-Y = 30.5\nSIZE-YM = 20\n"
         "SIZE-Z = 12.25\nPITCH = 0.5\n",
         "直方体 100 x 50.5 x 12.25 mm、ピッチ 0.5 mm、201 x 102 セル"},
        {"a cylinder", "TYPE = 1\nDIAM = 10\nSIZE-Z = 20\nPITCH = 0.25\n",
         "円柱 直径 10 mm 高さ 20 mm、ピッチ 0.25 mm、41 x 41 セル"},
    };
    for (const Case& c : cases) {
        // The keys are read from memory and only checked, no stock is made, so the /stock folder
        // need not exist.
        KvTextReader in;
        in.OpenBytes(std::string("WORK-NAME = /stock/s.zmp\n") + c.file);
        KvBlankParam param;
        param.ReadKeys(in);
        ASSERT_EQ(param.Check(), KvBlankParam::kWritten) << c.what;
        EXPECT_EQ(CreatedText(param), std::string("[/stock/s.zmp] を作成しました\n") + c.made)
            << c.what;
    }
}

// A tolerance alone still opens the dialog. Closing it returns 1, which differs from the 0 of a
// written stock, and leaves no settings file behind.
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
    // A size that fails the check brings two messages, its own and the general one; a folder that
    // cannot be written to brings the general one alone.
    const Case cases[] = {
        {"0.05",
         "",
         KvBlankParam::kExtentTooSmall,
         {"サイズが間違っています。", "ファイルが作成できません"}},
        {"100", "/no/such/folder", KvBlankParam::kSaveFailed, {"ファイルが作成できません"}},
    };
    for (const Case& c : cases) {
        // Without this, the second row would find the settings file of the first and its check for
        // a saved file would prove nothing. On the first row there is nothing to remove, and the
        // result is ignored.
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
    // The parameter file gives the output path itself, and neither the dialog nor the settings
    // file takes part.
    const std::string box = BoxFile(dir.File("box.zmp"));
    EXPECT_EQ(Run({box}), KvBlankParam::kWritten);
    EXPECT_EQ(vqtest::LoadMap(dir.File("box.zmp"))->Header().ny, 51);
    EXPECT_FALSE(vq::FileExists(dir.File("Blankmaker.ini")));

    ctx.Messages().Expect("サイズが間違っています。", vq::IdOk);
    // A width of 0.05 mm is above the 0.000001 limit for a size, so it does not end as
    // kSizeTooSmall; at pitch 1 it has a status of its own.
    EXPECT_EQ(Run({BoxFile(dir.File("narrow.zmp"), 0.05)}), KvBlankParam::kExtentTooSmall);
}

// Each failed check of a parameter file is told with the key and the value that failed it and
// the file, so that a run from a script says why it made nothing.
TEST_F(BlankmakerRun, ParameterFileFailuresSayWhichValueOfWhichFile) {
    struct Case {
        const char* what;
        std::string lines;
        int status;
        std::string why;
    };
    const std::string work = "WORK-NAME = " + dir.File("s.zmp") + "\n";
    // Numbers that were read are printed anew, so 1e-9 appears as 1e-09 and 1e30 as 1e+30, while a
    // value that did not read is quoted as the file has it. kTooManyCells stands for two limits,
    // and only the text tells them apart: 1e30 mm at pitch 1 breaks the one per axis, while
    // 1000001 x 1000001, about 10^12 cells, breaks the one for the whole grid.
    const Case cases[] = {
        {"no output path", "SIZE-X = 100\nSIZE-Y = 50\nSIZE-Z = 20\nPITCH = 1\n",
         KvBlankParam::kNoWorkName, "ファイル名が指定されていません（WORK-NAME）"},
        // Values that are no finite numbers do not read: the field keeps its zero.
        {"a pitch that is no number",
         work + "SIZE-X = 100\nSIZE-Y = 50\nSIZE-Z = 20\nPITCH = nan\n",
         KvBlankParam::kPitchTooSmall,
         "ピッチが小さすぎます（PITCH = 0、0.000001 以上の数値が必要です）\n"
         "数値として読めない値は使われません（PITCH = nan）"},
        {"a size that is no number", work + "SIZE-X = 100\nSIZE-Y = inf\nSIZE-Z = 20\nPITCH = 1\n",
         KvBlankParam::kSizeTooSmall,
         "サイズが小さすぎます（SIZE-Y = 0、0.000001 以上の数値が必要です）\n"
         "数値として読めない値は使われません（SIZE-Y = inf）"},
        {"a pitch below the smallest", work + "SIZE-X = 1\nSIZE-Y = 1\nSIZE-Z = 1\nPITCH = 1e-9\n",
         KvBlankParam::kPitchTooSmall,
         "ピッチが小さすぎます（PITCH = 1e-09、0.000001 以上の数値が必要です）"},
        {"a cylinder without height", work + "TYPE = 1\nDIAM = 10\nPITCH = 1\n",
         KvBlankParam::kSizeTooSmall,
         "サイズが小さすぎます（DIAM-Z = 0、0.000001 以上の数値が必要です）"},
        {"a size of 1e30 mm", work + "SIZE-X = 1e30\nSIZE-Y = 50\nSIZE-Z = 20\nPITCH = 1\n",
         KvBlankParam::kTooManyCells,
         "ピッチの数が 1 方向に上限の 1000000 を超えます（SIZE-X = 1e+30、PITCH = 1）"},
        // 10^6 pitches along each axis pass the axes' limit, not the grid's.
        {"10^6 pitches along X and Y",
         work + "SIZE-X = 1000000\nSIZE-Y = 1000000\nSIZE-Z = 20\nPITCH = 1\n",
         KvBlankParam::kTooManyCells,
         "セルの数が上限の 268435456 を超えます（1000001 x 1000001 セル）"},
        {"an output folder that does not exist",
         "WORK-NAME = " + dir.File("none/s.zmp") +
             "\nSIZE-X = 10\nSIZE-Y = 5\nSIZE-Z = 2\nPITCH = 1\n",
         KvBlankParam::kSaveFailed, "[" + dir.File("none/s.zmp") + "] に書き込めません"},
    };
    const std::string prm = dir.File("stock.prm");
    for (const Case& c : cases) {
        vqtest::WriteTextFile(prm, c.lines);
        // The message has three parts in this order: the general failure, the reason with its key
        // and value, and the parameter file in brackets.
        ctx.Messages().Expect("ファイルが作成できません\n" + c.why + "\n[ " + prm + " ]", vq::IdOk);
        EXPECT_EQ(Run({prm}), c.status) << c.what;
        EXPECT_FALSE(vq::FileExists(dir.File("s.zmp"))) << c.what;
    }
    // A file that cannot be read leaves the pitch zero; the message tells the file instead.
    ctx.Messages().Expect(
        "ファイルが作成できません\nファイルが見つかりません。\n[ " + dir.File("missing.prm") + " ]",
        vq::IdOk);
    EXPECT_EQ(Run({dir.File("missing.prm")}), KvBlankParam::kPitchTooSmall);
    // A folder with a .prm name exists but cannot be read as a file. Its message comes without the
    // general first line, yet the status is the same as for a missing file, since the pitch stays
    // zero here too.
    ASSERT_TRUE(vq::CreateFolders(dir.File("folder.prm")));
    ctx.Messages().Expect(
        "ファイルではないため読み込めません。（フォルダ）\n[ " + dir.File("folder.prm") + " ]",
        vq::IdOk);
    EXPECT_EQ(Run({dir.File("folder.prm")}), KvBlankParam::kPitchTooSmall);
}

TEST_F(BlankmakerRun, FailedConversionIsToldAndReturned) {
    // The number in brackets is the status that Run returns. No output was named, so the message
    // shows the input's path with .zmp in place of .ruz.
    ctx.Messages().Expect("RUZ 変換エラー [-2]\nファイル名 : " + dir.File("none.zmp") +
                              "\nファイルが見つかりません。\n[ " + dir.File("none.ruz") + " ]",
                          vq::IdOk);
    EXPECT_EQ(Run({dir.File("none.ruz")}), kRuzUnreadable);
    vqtest::RuzGrid nan;
    // Each height is made NaN while the rest of the grid keeps its defaults, so the heights alone
    // cause the refusal.
    nan.height = [](int, int) { return std::numeric_limits<float>::quiet_NaN(); };
    nan.Write(dir.File("nan.ruz"));
    ctx.Messages().Expect("RUZ 変換エラー [-3]\nファイル名 : " + dir.File("nan.zmp") +
                              "\nRUZ ファイルに有限の数値でないセルの高さがあります。\n[ " +
                              dir.File("nan.ruz") + " ]",
                          vq::IdOk);
    EXPECT_EQ(Run({dir.File("nan.ruz")}), kRuzBadSize);
    EXPECT_FALSE(vq::FileExists(dir.File("nan.zmp")));

    vqtest::RuzGrid grid;
    grid.Write(dir.File("g.ruz"));
    // A second argument replaces the output name that would come from the input.
    EXPECT_EQ(Run({dir.File("g.ruz"), dir.File("g2.zmp")}), kRuzConverted);
    EXPECT_TRUE(vqtest::LoadMap(dir.File("g2.zmp"))->HasGrid());
}

// The program itself: its statuses reach the shell as exit codes modulo 256, and the argument
// modes show no window (their messages go to standard error).
TEST_F(BlankmakerRun, ProgramExitCodesAreTheStatusesModulo256) {
    // These runs are separate processes, so the fixture's message expectations do not reach them.
    // Negative statuses wrap round: -2 for an unreadable .ruz leaves as 256 - 2 = 254, and -3 for
    // a refused grid as 253.
    const std::string program = VARNQUIL_BLANKMAKER_PROGRAM;
    EXPECT_EQ(vq::RunProgram({program, BoxFile(dir.File("p.zmp"))}, 60000), 0);
    EXPECT_TRUE(vqtest::LoadMap(dir.File("p.zmp"))->HasGrid());
    EXPECT_EQ(vq::RunProgram({program, BoxFile("")}, 60000), 246);
    EXPECT_EQ(vq::RunProgram({program, dir.File("none.ruz")}, 60000), 254);
    // A grid whose pitch is no number: refused, as a parameter file with it is.
    vqtest::RuzGrid grid;
    // Here the pitch is NaN and the heights are left alone, the reverse of the conversion test
    // above; both end with the same status.
    grid.pitchX = std::numeric_limits<float>::quiet_NaN();
    grid.Write(dir.File("nan.ruz"));
    EXPECT_EQ(vq::RunProgram({program, dir.File("nan.ruz")}, 60000), 253);
    EXPECT_FALSE(vq::FileExists(dir.File("nan.zmp")));
}

// Hostile inputs to the program, one row each: it ends at once (within 10 s and 2 GB), with
// its status as exit code and on standard error the reason and the file; nothing is written.
TEST_F(BlankmakerRun, ProgramRefusesHostileInputsFastAndSaysWhyOnStandardError) {
    struct Row {
        const char* what;
        // A function, so that the input is made only when its row's turn comes.
        std::function<std::string()> prepare;  // the argument
        int exitCode;
        std::string message;
    };
    // The one output path that the .prm rows name, which lets a single check after each run cover
    // them.
    const std::string out = dir.File("out.zmp");
    auto prm = [&](const std::string& name, const std::string& lines) {
        vqtest::WriteTextFile(dir.File(name), "WORK-NAME = " + out + "\n" + lines);
        return dir.File(name);
    };
    auto ruz = [&](const std::string& name, const vqtest::RuzGrid& grid) {
        grid.Write(dir.File(name));
        return dir.File(name);
    };
    // Opening a named pipe for reading normally waits for a writer, and none ever comes here. The
    // program has to notice the kind of file first; if it waited, the deadline would end the run
    // and the row would fail.
    auto fifo = [&](const std::string& name) {
        EXPECT_EQ(::mkfifo(dir.File(name).c_str(), 0600), 0);
        return dir.File(name);
    };
    // 253 appears for both kinds of input with different meanings: kRuzBadSize for a .ruz,
    // kPitchTooSmall for a .prm. A .prm that is missing or a pipe also ends with 253, because
    // nothing was read and the pitch stays zero. 252 is kSizeTooSmall and 251 kTooManyCells.
    const Row rows[] = {
        {"a .ruz whose heights are no numbers",
         [&] {
             vqtest::RuzGrid grid;
             grid.nx = grid.ny = 50;
             grid.height = [](int, int) { return std::numeric_limits<float>::quiet_NaN(); };
             return ruz("nan.ruz", grid);
         },
         253, "RUZ ファイルに有限の数値でないセルの高さがあります。"},
        {"a .ruz that is a named pipe", [&] { return fifo("pipe.ruz"); }, 254,
         "ファイルではないため読み込めません。（名前付きパイプ）"},
        {"a .prm with a pitch that is no number",
         [&] { return prm("nan.prm", "SIZE-X = 100\nSIZE-Y = 50\nSIZE-Z = 20\nPITCH = nan\n"); },
         253,
         "（PITCH = 0、0.000001 以上の数値が必要です）\n"
         "数値として読めない値は使われません（PITCH = nan）"},
        {"a .prm with a size that is no number",
         [&] { return prm("nans.prm", "SIZE-X = nan\nSIZE-Y = 50\nSIZE-Z = 20\nPITCH = 1\n"); },
         252, "数値として読めない値は使われません（SIZE-X = nan）"},
        {"a .prm with a size of 1e30 mm",
         [&] { return prm("huge.prm", "SIZE-X = 1e30\nSIZE-Y = 50\nSIZE-Z = 20\nPITCH = 1\n"); },
         251, "SIZE-X = 1e+30"},
        {"a .prm of 10^6 pitches along X and Y",
         [&] {
             return prm("wide.prm", "SIZE-X = 1000000\nSIZE-Y = 1000000\nSIZE-Z = 20\nPITCH = 1\n");
         },
         251, "セルの数が上限の 268435456 を超えます"},
        {"a .prm that does not exist", [&] { return dir.File("missing.prm"); }, 253,
         "ファイルが見つかりません。\n[ " + dir.File("missing.prm") + " ]"},
        {"a .prm that is a named pipe", [&] { return fifo("pipe.prm"); }, 253,
         "ファイルではないため読み込めません。（名前付きパイプ）\n[ " + dir.File("pipe.prm") +
             " ]"},
    };
    for (const Row& row : rows) {
        const std::string arg = row.prepare();
        // The program runs with no display, so a mode that tried to open a window could not pass
        // unnoticed. Its standard error is collected through stderr.txt.
        const vqtest::BatchRun run =
            vqtest::RunWithoutDisplay({VARNQUIL_BLANKMAKER_PROGRAM, arg}, dir.File("stderr.txt"),
                                      vqtest::RunLimits{.memoryMb = 2048, .deadlineSeconds = 10});
        std::printf("hostile input: %-45s exit %3d %6.2f s %7.1f MB\n", row.what, run.exitCode,
                    run.seconds, static_cast<double>(run.peakBytes) / (1 << 20));
        EXPECT_FALSE(run.timedOut) << row.what;
        EXPECT_EQ(run.exitCode, row.exitCode) << row.what << "\n" << run.errors;
        // The rows hold only a telling part of the message, so it is searched for, and the whole
        // output is printed if it is absent.
        EXPECT_NE(run.errors.find(row.message), std::string::npos) << row.what << "\n"
                                                                   << run.errors;
        // 2048 MB is 2048 x 2^20 = 2^31 bytes, one more than a 32-bit int can hold, hence the
        // 64-bit type before the shift.
        EXPECT_LT(run.peakBytes, std::uint64_t{2048} << 20) << row.what;
        EXPECT_FALSE(vq::FileExists(out)) << row.what;
        // The name that the first row's nan.ruz would be converted to, as no output is passed.
        EXPECT_FALSE(vq::FileExists(dir.File("nan.zmp"))) << row.what;
    }
}

}  // namespace
