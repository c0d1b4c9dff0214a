// The model-to-Z-map panel on the dialog manager: its menu command, the models the open-file
// dispatch hands it (STL, IGES, STEP through a converter script), and "実行" stamping the model
// into a new work map or onto the work.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvZMapNCDlg.h"
#include "shell/panels/KvZMapSTLDlg.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/StlBoxFiles.h"

namespace {

using ZMSTLD = KvZMapSTLDlg;

constexpr char kCreated[] = " を作成しました。";
constexpr char kZMapSTLDlgOverwrite[] = "上書きしますか？";

// Cells of a map with material, and the volume they hold above the map's base.
struct Filled {
    int stock = 0;
    int jig = 0;
    double volume = 0;
};

Filled Measure(const std::string& path) {
    KvZmap2 map;
    EXPECT_EQ(map.Load(path), 1) << path;
    Filled filled;
    const KvZmapHeader& h = map.Header();
    for (std::size_t i = 0; i < map.Codes().size(); ++i) {
        const std::uint16_t code = map.Codes()[i];
        if (code == ZmapCode::kEmpty) continue;
        filled.stock += code == ZmapCode::kStock;
        filled.jig += code == ZmapCode::kJig;
        filled.volume += (map.Heights()[i] - h.baseZ) * h.pitchX * h.pitchY;
    }
    return filled;
}

class KvZMapSTLDlgTest : public testing::Test {
protected:
    KvZMapSTLDlgTest() {
        KvParam& settings = f.Main().Settings();
        std::filesystem::create_directory(f.folder.File("work"));
        settings.zmpFolder = f.folder.File("work");
        settings.projectFolder = 0;
        settings.stlExpand = 0;
        settings.transUse = 1;
        settings.transExe = WriteConverter();
        // The machine panel looks for the settings' machine, which these tests do without.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
    }
    ~KvZMapSTLDlgTest() override { EXPECT_TRUE(f.ctx.Messages().AllAnswered()); }

    // A converter that writes the box in "cad.stl" as the model's STL, or fails when there is
    // none.
    std::string WriteConverter() {
        const std::string path = f.folder.File("convert.sh");
        const std::string box = f.folder.File("cad.stl");
        EXPECT_TRUE(vq::WriteFileAtomically(
            path,
            "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
            "cp '" +
                box + "' \"$out\"\n"));
        ::chmod(path.c_str(), 0755);
        return path;
    }

    ZMSTLD& Panel() { return dynamic_cast<ZMSTLD&>(*menu->Panel(KvPanel::kModelConversion)); }
    KvProject& Project() { return f.Main().Project(); }
    std::string WorkFile(const std::string& name) { return f.folder.File("work/" + name); }

    // The panel on show with the model of the file in it, pitch 1.
    vq::DialogDriver Open(const std::string& path) {
        menu->OnMenuCommand(KvCmd::kStlConvert);
        EXPECT_EQ(menu->Active(), &Panel());
        EXPECT_EQ(Panel().OpenModelFile(path, true), 1);
        vq::DialogDriver ui(Panel());
        ui.SetText(ZMSTLD::kPitch, "1");
        return ui;
    }

    vqtest::ShellFixture f;
    std::unique_ptr<KvGLMenu> menu;
};

// Both forms of STL: the panel measures the box, "実行" stamps it into a new map named after the
// model, which becomes the project's work and holds the box's volume.
TEST_F(KvZMapSTLDlgTest, AnStlBoxBecomesTheWorkMapWithItsVolume) {
    ASSERT_TRUE(menu->IsCommandEnabled(KvCmd::kStlConvert));
    const vqtest::StlPoint lo{-2.5, 3, 1}, hi{27.5, 23, 11};
    ASSERT_TRUE(vqtest::WriteAsciiStlBox(f.folder.File("ascii.stl"), lo, hi));
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("binary.stl"), lo, hi));
    for (const char* name : {"ascii", "binary"}) {
        SCOPED_TRACE(name);
        vq::DialogDriver ui = Open(f.folder.File(std::string(name) + ".stl"));
        EXPECT_EQ(ui.Text(ZMSTLD::kSizeX), "30");
        EXPECT_EQ(ui.Text(ZMSTLD::kSizeY), "20");
        EXPECT_EQ(ui.Text(ZMSTLD::kSizeZ), "10");
        EXPECT_EQ(ui.Text(ZMSTLD::kOriginX), "-2.5");
        EXPECT_EQ(ui.Text(ZMSTLD::kOriginZ), "1");
        EXPECT_EQ(ui.Text(ZMSTLD::kZmpFile), name);
        const std::string output = WorkFile(std::string(name) + ".zmp");
        f.ctx.Messages().Expect(output + kCreated, vq::IdOk);
        ui.Click(vq::IdOk);
        EXPECT_FALSE(Panel().IsVisible());
        EXPECT_EQ(Project().workPath, output);

        KvZmap2 map;
        ASSERT_EQ(map.Load(output), 1);
        EXPECT_FLOAT_EQ(map.Header().originX, -3);
        EXPECT_FLOAT_EQ(map.Header().baseZ, 1);
        EXPECT_GE(map.Header().nx, 31);
        const Filled filled = Measure(output);
        EXPECT_EQ(filled.jig, 0);
        // A cell is in when its centre is: the box's area within a row of cells either way.
        EXPECT_NEAR(filled.volume, 30 * 20 * 10, (30 + 20) * 2 * 10);
    }
}

// Added to the work as a jig, a second box marks only its own cells as jig; the work's stock
// stays stock and the work keeps its file name.
TEST_F(KvZMapSTLDlgTest, AJigAddedToTheWorkCodesOnlyItsOwnCells) {
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("stock.stl"), {0, 0, 0}, {20, 20, 10}));
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("clamp.stl"), {25, 0, 0}, {30, 20, 5}));
    vq::DialogDriver ui = Open(f.folder.File("stock.stl"));
    f.ctx.Messages().Expect(WorkFile("stock.zmp") + kCreated, vq::IdOk);
    ui.Click(vq::IdOk);
    const Filled stock = Measure(WorkFile("stock.zmp"));

    Open(f.folder.File("clamp.stl"));
    ui.Click(ZMSTLD::kAddToWork);
    EXPECT_FALSE(ui.IsEnabled(ZMSTLD::kPitch));
    EXPECT_TRUE(ui.IsEnabled(ZMSTLD::kKeepSize));
    ui.SetText(ZMSTLD::kZmpFile, "stock").Click(ZMSTLD::kJig);
    f.ctx.Messages().Expect(kZMapSTLDlgOverwrite, vq::IdOk);
    f.ctx.Messages().Expect(WorkFile("stock.zmp") + kCreated, vq::IdOk);
    ui.Click(vq::IdOk);
    const Filled both = Measure(WorkFile("stock.zmp"));
    EXPECT_EQ(both.stock, stock.stock);
    EXPECT_GT(both.jig, 0);
    EXPECT_NEAR(both.volume - stock.volume, 5 * 20 * 5, (5 + 20) * 2 * 5);
    EXPECT_EQ(Project().workPath, WorkFile("stock.zmp"));
}

// Cancel at the overwrite question keeps the file as it was; an empty name and adding to a
// project without work are refused with their messages, nothing written.
TEST_F(KvZMapSTLDlgTest, RefusedStampingsLeaveTheFilesAsTheyWere) {
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("part.stl"), {0, 0, 0}, {10, 10, 10}));
    ASSERT_TRUE(vq::WriteFileAtomically(WorkFile("part.zmp"), "old"));
    vq::DialogDriver ui = Open(f.folder.File("part.stl"));
    f.ctx.Messages().Expect(kZMapSTLDlgOverwrite, vq::IdCancel);
    ui.Click(vq::IdOk);
    EXPECT_EQ(vq::ReadWholeFile(WorkFile("part.zmp")).value_or(""), "old");
    EXPECT_TRUE(Project().workPath.empty());

    f.ctx.Messages().Expect("ファイル名が入力されていません。", vq::IdOk);
    ui.SetText(ZMSTLD::kZmpFile, "").Click(vq::IdOk);
    f.ctx.Messages().Expect("プロジェクトのワークが作成されていません。", vq::IdOk);
    ui.SetText(ZMSTLD::kZmpFile, "other").Click(ZMSTLD::kAddToWork).Click(vq::IdOk);
    EXPECT_FALSE(vq::FileExists(WorkFile("other.zmp")));
    EXPECT_TRUE(Panel().IsVisible());
}

// "ジグ" and "高硬度材" exclude each other, as do the two turns; a turn moves the origin.
TEST_F(KvZMapSTLDlgTest, ExclusiveBoxesAndTurnsOfTheModel) {
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("part.stl"), {1, 2, 3}, {11, 22, 33}));
    vq::DialogDriver ui = Open(f.folder.File("part.stl"));
    ui.Click(ZMSTLD::kJig).Click(ZMSTLD::kHard);
    EXPECT_EQ(ui.Checked(ZMSTLD::kJig), 0);
    EXPECT_EQ(ui.Checked(ZMSTLD::kHard), 1);
    ui.Click(ZMSTLD::kJig);
    EXPECT_EQ(ui.Checked(ZMSTLD::kHard), 0);

    struct Turn {
        int box;
        const char* x;
        const char* y;
        const char* z;
    };
    const Turn turns[] = {{ZMSTLD::kFlipX, "1", "-22", "-33"}, {ZMSTLD::kFlipY, "-11", "2", "-33"}};
    for (const Turn& turn : turns) {
        ui.Click(turn.box);
        EXPECT_EQ(ui.Checked(turn.box == ZMSTLD::kFlipX ? ZMSTLD::kFlipY : ZMSTLD::kFlipX), 0);
        EXPECT_EQ(ui.Text(ZMSTLD::kOriginX), turn.x);
        EXPECT_EQ(ui.Text(ZMSTLD::kOriginY), turn.y);
        EXPECT_EQ(ui.Text(ZMSTLD::kOriginZ), turn.z);
    }
}

// IGES and STEP models reach the panel through the open-file dispatch and the converter; on a
// project with a work they are offered as a jig added to it. A converter that makes no STL is
// reported and the panel keeps its model.
TEST_F(KvZMapSTLDlgTest, CadModelsFromTheDispatchGoThroughTheConverter) {
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("cad.stl"), {0, 0, 0}, {40, 30, 20}));
    for (const char* name : {"model.igs", "model.STEP"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(vq::WriteFileAtomically(f.folder.File(name), "model"));
        EXPECT_EQ(f.Main().OpenFile(f.folder.File(name), false, VarnquilGL::kReportCheck, false),
                  VarnquilGL::kOpenNotDone);
        ASSERT_EQ(menu->Active(), &Panel());
        vq::DialogDriver ui(Panel());
        EXPECT_EQ(ui.Text(ZMSTLD::kModelFile), f.folder.File("model.stl"));
        EXPECT_EQ(ui.Text(ZMSTLD::kSizeX), "40");
        EXPECT_EQ(ui.Text(ZMSTLD::kZmpFile), "model");
    }
    Project().workPath = WorkFile("stock.zmp");
    ASSERT_TRUE(vq::WriteFileAtomically(f.folder.File("jig.igs"), "jig"));
    f.Main().OpenFile(f.folder.File("jig.igs"), false, VarnquilGL::kReportCheck, false);
    vq::DialogDriver ui(Panel());
    EXPECT_EQ(ui.Checked(ZMSTLD::kAddToWork), 1);
    EXPECT_EQ(ui.Checked(ZMSTLD::kJig), 1);

    std::filesystem::remove(f.folder.File("cad.stl"));
    ASSERT_TRUE(vq::WriteFileAtomically(f.folder.File("broken.igs"), "broken"));
    f.ctx.Messages().Expect("STL ファイルが作成されませんでした (変換プログラムの終了コード 1)",
                            vq::IdOk);
    f.Main().OpenFile(f.folder.File("broken.igs"), false, VarnquilGL::kReportCheck, false);
    EXPECT_EQ(ui.Text(ZMSTLD::kModelFile), f.folder.File("jig.stl"));
}

// Without a project file an STL from the dispatch is only shown, as the work shape; once the
// project has a file the model goes to the panel to become one of its maps.
TEST_F(KvZMapSTLDlgTest, AnStlIsShownWithoutAProjectFileAndOfferedForConversionWithOne) {
    const std::string shown = f.folder.File("shown.stl");
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(shown, {0, 0, 0}, {40, 30, 20}));
    EXPECT_EQ(f.Main().OpenFile(shown, false, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenDone);
    EXPECT_EQ(Project().WorkDisplay().kind, KvWorkData::kMesh);
    EXPECT_EQ(Project().WorkDisplay().FilePath(), shown);
    EXPECT_EQ(Project().WorkDisplay().BoxMax()[0], 40);
    EXPECT_NE(menu->Active(), &Panel());
    EXPECT_FALSE(f.Main().WorkMap().HasGrid());

    const std::string program = f.Write("one.nc", {"G00X0Y0Z10", "G01Z-1F100", "M30"});
    ASSERT_EQ(f.Main().LoadNCFile(program, false, true, false, 0), 1);
    ASSERT_EQ(Project().WriteFile(f.folder.File("job.prj")), 1);
    const std::string model = f.folder.File("model.stl");
    ASSERT_TRUE(vqtest::WriteAsciiStlBox(model, {0, 0, 0}, {10, 10, 10}));
    EXPECT_EQ(f.Main().OpenFile(model, false, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenNotDone);
    ASSERT_EQ(menu->Active(), &Panel());
    EXPECT_EQ(vq::DialogDriver(Panel()).Text(ZMSTLD::kModelFile), model);
    EXPECT_EQ(Project().WorkDisplay().FilePath(), shown);
}

// "NC 動作範囲" puts the box of the tool paths, widened by the margins, into size and origin.
TEST_F(KvZMapSTLDlgTest, TheNcMotionRangeGivesSizeAndOrigin) {
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("part.stl"), {0, 0, 0}, {10, 10, 10}));
    vq::DialogDriver ui = Open(f.folder.File("part.stl"));
    f.ctx.Messages().Expect("NC プログラムが読み込まれていません。", vq::IdOk);
    ui.Click(ZMSTLD::kNcRange);
    const std::string program =
        f.Write("slot.nc", {"G90 G00 X5. Y-4. Z10.", "G01 Z-1.5 F300", "X65.", "Y6.", "G00 Z10."});
    ASSERT_EQ(f.Main().LoadNCFile(program, false, true, false, 0), 1);
    f.ctx.Dialogs().ExpectModal(KvZMapNCDlg::kTemplateId, [](vq::DialogDriver& range) {
        range.SetText(KvZMapNCDlg::kMarginXY, "2").Click(vq::IdOk);
    });
    ui.Click(ZMSTLD::kNcRange);
    EXPECT_EQ(ui.Text(ZMSTLD::kOriginX), "3");
    EXPECT_EQ(ui.Text(ZMSTLD::kOriginY), "-6");
    EXPECT_EQ(ui.Text(ZMSTLD::kOriginZ), "-1.5");
    EXPECT_EQ(ui.Text(ZMSTLD::kSizeX), "64");
    EXPECT_EQ(ui.Text(ZMSTLD::kSizeY), "14");
    EXPECT_EQ(ui.Text(ZMSTLD::kSizeZ), "11.5");
}

}  // namespace
