// The stock panel on the dialog manager of the real main object: its menu command and the
// project panel's "新規作成", a box and a cylinder made the work, stock added to the work, the
// refusals and a failed save that leave the work as it was, the automatic pitch, and the stock
// box taken from the NC motion range.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvZMapNCDlg.h"
#include "shell/panels/KvZmpDlg.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/WithoutWriteRights.h"
#include "tests/support/ZmapVolume.h"

namespace {

using ZD = KvZmpDlg;
using RD = KvZMapNCDlg;

constexpr char kStockCreated[] = " を作成いたしました。";

class KvZmpDlgTest : public testing::Test {
protected:
    KvZmpDlgTest() {
        KvParam& settings = f.Main().Settings();
        std::filesystem::create_directory(f.folder.File("work"));
        settings.zmpFolder = f.folder.File("work");
        settings.projectFolder = 0;
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
    }
    ~KvZmpDlgTest() override { EXPECT_TRUE(f.ctx.Messages().AllAnswered()); }

    ZD& Panel() { return dynamic_cast<ZD&>(*menu->Panel(KvPanel::kStockBox)); }
    KvProject& Project() { return f.Main().Project(); }
    KvZmap2& Work() { return f.Main().WorkMap(); }
    std::string WorkFile(const std::string& name) { return f.folder.File("work/" + name); }

    // The panel on show through its menu command, without the automatic pitch.
    vq::DialogDriver Open() {
        menu->OnMenuCommand(KvCmd::kWorkNew);
        EXPECT_EQ(menu->Active(), &Panel());
        vq::DialogDriver ui(Panel());
        if (ui.Checked(ZD::kAutoPitch)) ui.Click(ZD::kAutoPitch);
        return ui;
    }
    // A box of the sizes at the home point, as the user types it.
    static void TypeBox(vq::DialogDriver& ui, const std::string& name, double x, double y, double z,
                        const std::string& pitch) {
        ui.Click(ZD::kBox).Click(ZD::kLeftBottom);
        ui.SetText(ZD::kFileName, name).SetText(ZD::kSizeX, std::to_string(x));
        ui.SetText(ZD::kSizeY, std::to_string(y)).SetText(ZD::kSizeZ, std::to_string(z));
        ui.SetText(ZD::kPitch, pitch);
    }
    // The box 100 x 50 x 20 at the origin, pitch 1, made the work as "stock".
    void MakeWork() {
        vq::DialogDriver ui = Open();
        TypeBox(ui, "stock", 100, 50, 20, "1");
        f.ctx.Messages().Expect(WorkFile("stock.zmp") + kStockCreated, vq::IdOk);
        ui.Click(vq::IdOk);
    }

    vqtest::ShellFixture f;
    std::unique_ptr<KvGLMenu> menu;
};

TEST_F(KvZmpDlgTest, ABoxFromTheMenuBecomesTheWork) {
    ASSERT_TRUE(menu->IsCommandEnabled(KvCmd::kWorkNew));
    MakeWork();
    EXPECT_FALSE(Panel().IsVisible());
    EXPECT_EQ(Project().workPath, WorkFile("stock.zmp"));
    const KvZmapHeader& h = Work().Header();
    EXPECT_EQ(h.nx, 101);
    EXPECT_EQ(h.ny, 51);
    EXPECT_FLOAT_EQ(h.originX, 0);
    EXPECT_FLOAT_EQ(h.maxZ, 20);
    KvZmap2 saved;
    ASSERT_EQ(saved.Load(WorkFile("stock.zmp")), 1);
    EXPECT_EQ(saved.Header().nx, 101);
    EXPECT_DOUBLE_EQ(vqtest::MaterialVolume(saved), 101.0 * 51 * 20);
}

// The project panel's "新規作成" names the stock after the project.
TEST_F(KvZmpDlgTest, TheProjectPanelHandsOverTheProjectName) {
    Project().naming.name = "job-7";
    KvProjDlg* project = menu->ProjectPanel();
    f.ctx.Messages().Expect("加工機ファイル default.mcn 読み込み時にエラーが発生しました。",
                            vq::IdOk);
    menu->Activate(project, true);
    vq::DialogDriver(*project).SetText(KvProjDlg::kName, "job-7").Click(KvProjDlg::kNewWork);
    EXPECT_EQ(menu->Active(), &Panel());
    EXPECT_EQ(vq::DialogDriver(Panel()).Text(ZD::kFileName), "job-7");
    // Cancel goes back to the project panel, which reads the machine again.
    f.ctx.Messages().Expect("加工機ファイル default.mcn 読み込み時にエラーが発生しました。",
                            vq::IdOk);
    vq::DialogDriver(Panel()).Click(vq::IdCancel);
    EXPECT_EQ(menu->Active(), project);
}

// Added to the work, a cylinder takes the work's pitch whatever the pitch field says, and the
// merged work holds both volumes.
TEST_F(KvZmpDlgTest, ACylinderAddedToTheWorkTakesTheWorksPitch) {
    MakeWork();
    const double box = vqtest::MaterialVolume(Work());
    vq::DialogDriver ui = Open();
    ui.Click(ZD::kCylinder).Click(ZD::kCentre).Click(ZD::kAddToWork);
    EXPECT_FALSE(ui.IsEnabled(ZD::kSizeX));
    EXPECT_TRUE(ui.IsEnabled(ZD::kDiameter));
    ui.SetText(ZD::kHomeX, "150").SetText(ZD::kHomeY, "25").SetText(ZD::kDiameter, "40");
    ui.SetText(ZD::kHeight, "30").SetText(ZD::kPitch, "0.25");
    f.ctx.Messages().Expect("上書きしますか？", vq::IdOk);
    f.ctx.Messages().Expect(WorkFile("stock.zmp") + kStockCreated, vq::IdOk);
    ui.Click(vq::IdOk);
    const KvZmapHeader& h = Work().Header();
    EXPECT_FLOAT_EQ(h.pitchX, 1);
    EXPECT_GE(h.originX + (h.nx - 1) * h.pitchX, 170);
    const double cylinder = std::numbers::pi * 20 * 20 * 30;
    EXPECT_NEAR(vqtest::MaterialVolume(Work()) - box, cylinder, 2 * std::numbers::pi * 20 * 1 * 30);
    EXPECT_EQ(Project().workPath, WorkFile("stock.zmp"));
}

// Every refusal says why, keeps the panel open and changes neither the work file, the work in
// memory nor the project.
TEST_F(KvZmpDlgTest, RefusalsLeaveTheWorkAsItWas) {
    MakeWork();
    const std::string before = vq::ReadWholeFile(WorkFile("stock.zmp")).value_or("");
    struct Case {
        const char* name;
        double x;
        const char* pitch;
        std::string message;
    };
    const Case cases[] = {
        {"stock", 100, "0.00005", "ピッチの値が小さすぎます。"},
        {"stock", 100, "-1", "ピッチの値が小さすぎます。"},
        {"", 100, "1", "ファイル名が入力されていません。"},
        {"other", 0.05, "1", "サイズが間違っています。"},
        {"other", 1000, "0.0001",
         "ワークが大きすぎます（10000001 × 500001 セル、上限 268435456 セル）。\n"
         "ピッチを大きくしてください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        vq::DialogDriver ui = Open();
        TypeBox(ui, c.name, c.x, 50, 20, c.pitch);
        f.ctx.Messages().Expect(c.message, vq::IdOk);
        ui.Click(vq::IdOk);
        EXPECT_TRUE(Panel().IsVisible());
        EXPECT_EQ(vq::ReadWholeFile(WorkFile("stock.zmp")).value_or(""), before);
        EXPECT_FALSE(vq::FileExists(WorkFile("other.zmp")));
        EXPECT_EQ(Project().workPath, WorkFile("stock.zmp"));
        EXPECT_EQ(Work().Header().nx, 101);
        EXPECT_FLOAT_EQ(Work().Header().pitchX, 1);
    }
    // Keeping the existing file at the question changes nothing either.
    vq::DialogDriver ui = Open();
    TypeBox(ui, "stock", 10, 10, 10, "0.5");
    f.ctx.Messages().Expect("上書きしますか？", vq::IdCancel);
    ui.Click(vq::IdOk);
    EXPECT_EQ(vq::ReadWholeFile(WorkFile("stock.zmp")).value_or(""), before);
    // The smallest pitch taken.
    TypeBox(ui, "fine", 0.1, 0.1, 1, "0.0001");
    f.ctx.Messages().Expect(WorkFile("fine.zmp") + kStockCreated, vq::IdOk);
    ui.Click(vq::IdOk);
    EXPECT_EQ(Work().Header().nx, 1001);
}

TEST_F(KvZmpDlgTest, AFailedSaveLeavesTheWorkAsItWasAndSaysSo) {
    MakeWork();
    const std::string before = vq::ReadWholeFile(WorkFile("stock.zmp")).value_or("");
    vq::DialogDriver ui = Open();
    TypeBox(ui, "bigger", 200, 50, 20, "1");
    const bool ok =
        vqtest::RunWithoutWriteRights(f.folder.File("work"),
                                      [&] {
                                          ui.Click(vq::IdOk);
                                          return Project().workPath == WorkFile("stock.zmp") &&
                                                 Work().Header().nx == 101 && Panel().IsVisible();
                                      },
                                      true, {WorkFile("bigger.zmp") + " が作成できません。"});
    EXPECT_TRUE(ok);
    EXPECT_EQ(vq::ReadWholeFile(WorkFile("stock.zmp")).value_or(""), before);
    EXPECT_FALSE(vq::FileExists(WorkFile("bigger.zmp")));
}

// Leaving a size edit recomputes the pitch from the settings' rule; a cylinder only when its
// diameter changed. The split centres the home point and enables the minus sizes.
TEST_F(KvZmpDlgTest, TheAutomaticPitchAndTheSplitFollowTheSizes) {
    KvParam& settings = f.Main().Settings();
    vq::DialogDriver ui = Open();
    ui.Click(ZD::kAutoPitch);
    ui.SetText(ZD::kSizeX, "300").SetText(ZD::kSizeY, "200").Focus(ZD::kSizeZ);
    EXPECT_DOUBLE_EQ(Panel().pitch, settings.GetWorkPitch(300, 200));
    ui.Click(ZD::kSplit);
    EXPECT_EQ(ui.Checked(ZD::kCentre), 1);
    EXPECT_TRUE(ui.IsEnabled(ZD::kMinusX));
    ui.SetText(ZD::kMinusX, "100").Focus(ZD::kSizeZ);
    EXPECT_DOUBLE_EQ(Panel().pitch, settings.GetWorkPitch(400, 200));
    ui.Click(ZD::kCylinder).SetText(ZD::kDiameter, "500").Focus(ZD::kHeight);
    EXPECT_DOUBLE_EQ(Panel().pitch, settings.GetWorkPitch(1000, 1000));
    EXPECT_FALSE(ui.IsEnabled(ZD::kMinusX));
}

// The tool paths of a contour run with the tool radius (3, from the D register) outside it:
// the range is the contour's extent plus the radius, and the margins turn it into the stock.
TEST_F(KvZmpDlgTest, TheNcMotionRangeBecomesTheStockBox) {
    vq::DialogDriver ui = Open();
    f.ctx.Messages().Expect(RD::kNoProgramText, vq::IdOk);
    ui.Click(ZD::kNcRange);

    KvAtcTable& atc = Project().atcTable;
    atc.offsetRad = 0;
    atc.SetCount(1);
    atc.GetEntry(0)->dValue = 3;
    const std::string program = f.Write(
        "contour.nc", {"G90 G00 X-20. Y-20. Z10.", "G00 Z-2.", "G42 D1 G00 X0 Y0", "G01 X40. F500",
                       "Y30.", "X0", "Y0", "G40 G00 X-20. Y-20.", "G00 Z10."});
    ASSERT_EQ(f.Main().LoadNCFile(program, false, true, false, 0), 1);
    ui.Click(ZD::kCylinder).Click(ZD::kRightTop);
    f.ctx.Dialogs().ExpectModal(RD::kTemplateId, [](vq::DialogDriver& range) {
        EXPECT_EQ(range.Text(RD::kMinX), "-3");
        EXPECT_EQ(range.Text(RD::kMaxX), "43");
        EXPECT_EQ(range.Text(RD::kMinY), "-3");
        EXPECT_EQ(range.Text(RD::kMaxY), "33");
        EXPECT_EQ(range.Text(RD::kMinZ), "-2");
        EXPECT_EQ(range.Text(RD::kMaxZ), "-2");
        range.SetText(RD::kMarginXY, "-1").SetText(RD::kMarginZPlus, "4");
        range.SetText(RD::kMarginZMinus, "3").Click(vq::IdOk);
    });
    ui.Click(ZD::kNcRange);
    EXPECT_EQ(ui.Checked(ZD::kBox), 1);
    EXPECT_EQ(ui.Checked(ZD::kLeftBottom), 1);
    EXPECT_EQ(ui.Text(ZD::kHomeX), "-2");
    EXPECT_EQ(ui.Text(ZD::kHomeY), "-2");
    EXPECT_EQ(ui.Text(ZD::kHomeZ), "-5");
    EXPECT_EQ(ui.Text(ZD::kSizeX), "44");
    EXPECT_EQ(ui.Text(ZD::kSizeY), "34");
    EXPECT_EQ(ui.Text(ZD::kSizeZ), "7");
    // Cancel keeps the fields.
    f.ctx.Dialogs().ExpectModal(RD::kTemplateId,
                                [](vq::DialogDriver& range) { range.Click(vq::IdCancel); });
    ui.Click(ZD::kNcRange);
    EXPECT_EQ(ui.Text(ZD::kSizeX), "44");
}

}  // namespace
