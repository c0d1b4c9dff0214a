// The work-edit panel on the dialog manager: reached from the menu and the project panel, filled
// from the work file, its moves replacing the work file only once saved, the offset and the
// material, and the comparison with a product showing its coloured bands as the work.

#include <gtest/gtest.h>

#include <array>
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
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvZMapEdit.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using E = KvZMapEdit;

constexpr char kNoWork[] = "プロジェクトのワークが作成されていません。";
constexpr char kUpdated[] = " を更新しました。";
constexpr char kNotSaved[] = " が作成できません。\nワークファイルは元のままです。";

// Codes 1 to 5 of the map (index 0 counts every other code).
std::array<int, 6> BandCounts(const KvZmap2& map) {
    std::array<int, 6> counts{};
    for (std::uint16_t code : map.Codes()) ++counts[code >= 1 && code <= 5 ? code : 0];
    return counts;
}

class KvZMapEditTest : public testing::Test {
protected:
    KvZMapEditTest() {
        KvParam& settings = f.Main().Settings();
        settings.zmpFolder = f.folder.Path();
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
    }
    ~KvZMapEditTest() override { EXPECT_TRUE(f.ctx.Messages().AllAnswered()); }

    E& Panel() { return *menu->WorkEditPanel(); }
    KvProject& Project() { return f.Main().Project(); }

    // A block of 20 x 10 mm, 10 high, on the pitch, its corner at (5, 3); the project's work.
    std::string MakeWork(const std::string& name, float pitch = 1) {
        KvZmap2 map;
        EXPECT_EQ(map.CreateBox(1, 20, 10, 10, pitch, 5, 3, 0, 0), 1);
        map.SetMaterialName("S50C");
        map.SetMaterialCoefs({1.25, 1, 1, 1, 1, 0.5});
        // Saved under a short name first: the atomic writer cannot make its temporary beside
        // the longest names.
        const std::string path = f.folder.File(name);
        EXPECT_EQ(map.Save(f.folder.File("staged.zmp")), 1);
        std::filesystem::rename(f.folder.File("staged.zmp"), path);
        Project().workPath = path;
        EXPECT_EQ(Project().LoadWorkShape(path), 1);
        return path;
    }

    // The panel on show through the menu.
    vq::DialogDriver Open() {
        menu->OnMenuCommand(KvCmd::kWorkEdit);
        EXPECT_EQ(menu->Active(), &Panel());
        return vq::DialogDriver(Panel());
    }

    vqtest::ShellFixture f;
    std::unique_ptr<KvGLMenu> menu;
};

// The project panel's "編集" shows the panel filled from the work file's header and the product
// display; a quarter turn left replaces the file and the work shown, and the panel goes back.
TEST_F(KvZMapEditTest, ThePanelFillsFromTheWorkAndARotationReplacesIt) {
    // The project panel tells the machine file it cannot read each time it comes on show.
    constexpr char kNoMachine[] = "加工機ファイル default.mcn 読み込み時にエラーが発生しました。";
    KvProjDlg& project = *menu->ProjectPanel();
    f.ctx.Messages().Expect(kNoMachine, vq::IdOk);
    menu->Activate(&project, true);
    f.ctx.Messages().Expect(kNoWork, vq::IdOk);
    vq::DialogDriver(project).Click(KvProjDlg::kEditWork);
    EXPECT_EQ(menu->Active(), &project) << "nothing to edit: the panel stays hidden";

    const std::string work = MakeWork("work.zmp");
    vq::DialogDriver(project).Click(KvProjDlg::kEditWork);
    ASSERT_EQ(menu->Active(), &Panel());
    EXPECT_EQ(menu->Previous(), &project);
    vq::DialogDriver ui(Panel());
    EXPECT_EQ(ui.Text(E::kX), "5.5");
    EXPECT_EQ(ui.Text(E::kY), "3.5");
    EXPECT_EQ(ui.Text(E::kZ), "0");
    EXPECT_EQ(ui.Text(E::kMaterial), "S50C");
    EXPECT_EQ(ui.Text(E::kCoefIds[0]), "1.25");
    EXPECT_EQ(ui.Text(E::kCoefIds[5]), "0.5");

    ui.Click(E::kFlip);
    EXPECT_FALSE(ui.IsEnabled(E::kY));
    EXPECT_EQ(ui.Text(E::kX), "0");
    ui.Click(E::kMoveOrigin);
    EXPECT_TRUE(ui.IsEnabled(E::kY));
    EXPECT_EQ(ui.Text(E::kX), "5.5") << "the work's origin again";

    ui.Click(E::kRotateLeft);
    f.ctx.Messages().Expect(work + kUpdated, vq::IdOk);
    f.ctx.Messages().Expect(kNoMachine, vq::IdOk);
    ui.Click(E::kMove);
    KvZmap2 turned;
    ASSERT_EQ(turned.Load(work), 1);
    EXPECT_EQ(turned.Header().nx, 10);
    EXPECT_EQ(turned.Header().ny, 20);
    EXPECT_FLOAT_EQ(turned.Header().originX, -(3.5f + 9));
    EXPECT_EQ(f.Main().WorkMap().Header().nx, 10) << "the work shown is the turned one";
    EXPECT_EQ(Project().WorkDisplay().FilePath(), work);
    EXPECT_FALSE(Panel().IsVisible());
    EXPECT_EQ(menu->Active(), &project);
}

// A work file that cannot be replaced keeps every byte, the work shown stays, the panel says so
// and nothing is said updated.
TEST_F(KvZMapEditTest, AFailedSaveLeavesTheWorkAsItWasAndSaysSo) {
    const std::string work = MakeWork(std::string(250, 'w') + ".zmp");
    const std::string before = vq::ReadWholeFile(work).value();
    vq::DialogDriver ui = Open();
    ui.Click(E::kRotateRight);
    f.ctx.Messages().Expect(work + kNotSaved, vq::IdOk);
    ui.Click(E::kMove);
    EXPECT_EQ(vq::ReadWholeFile(work).value(), before);
    EXPECT_EQ(f.Main().WorkMap().Header().nx, 20);
    EXPECT_TRUE(Panel().IsVisible());

    ui.SetText(E::kOffsetXY, "1");
    f.ctx.Messages().Expect(work + kNotSaved, vq::IdOk);
    ui.Click(E::kOffset);
    ui.SetText(E::kMaterial, "SKD11");
    f.ctx.Messages().Expect(work + kNotSaved, vq::IdOk);
    ui.Click(E::kChangeMaterial);
    EXPECT_EQ(vq::ReadWholeFile(work).value(), before);
    EXPECT_EQ(Project().material, "");
}

// The offset grows the work by the radius on every side; the material goes into the header.
TEST_F(KvZMapEditTest, OffsetAndMaterialRewriteTheWorkFile) {
    const std::string work = MakeWork("work.zmp");
    vq::DialogDriver ui = Open();
    f.ctx.Messages().Expect("XY オフセット値が間違っています。", vq::IdOk);
    ui.Click(E::kOffset);
    ui.SetText(E::kOffsetXY, "2").SetText(E::kOffsetZ, "0");
    f.ctx.Messages().Expect("オフセットを終了しました。", vq::IdOk);
    ui.Click(E::kOffset);
    KvZmap2 grown;
    ASSERT_EQ(grown.Load(work), 1);
    EXPECT_EQ(grown.Header().nx, 24);
    EXPECT_EQ(grown.Header().ny, 14);
    EXPECT_EQ(f.Main().WorkMap().Header().nx, 24);
    EXPECT_EQ(Panel().Progress().GetPos(), 100);

    f.ctx.Messages().Expect("材質が空白です。", vq::IdOk);
    ui.SetText(E::kMaterial, "").Click(E::kChangeMaterial);
    ui.SetText(E::kMaterial, "SKD11").SetText(E::kCoefIds[1], "0.8");
    f.ctx.Messages().Expect("材質（係数）を変更しました。\n[" + work + "]", vq::IdOk);
    ui.Click(E::kChangeMaterial);
    KvZmap2 header;
    ASSERT_EQ(header.LoadHeader(work), 1);
    EXPECT_STREQ(header.Header().materialName.data(), "SKD11");
    EXPECT_FLOAT_EQ(header.Header().materialCoefs[1], 0.8f);
    EXPECT_EQ(Project().material, "SKD11");
}

// Ten columns (of 40) of the product 0.2 below the work and ten 1 above it: the comparison map,
// saved beside the product as its "-01" file, becomes the work shown, with the work's cells in
// the bands of their deviations; the work file is never written. The limits go into the
// settings when the panel closes.
TEST_F(KvZMapEditTest, TheComparisonMapShowsTheBandsAsTheWork) {
    const std::string work = MakeWork("work.zmp", 0.5f);
    const std::string workBytes = vq::ReadWholeFile(work).value();
    KvZmap2 product;
    ASSERT_EQ(product.CreateBox(1, 20, 10, 10, 0.5f, 5, 3, 0, 0), 1);
    for (int iy = 0; iy < product.Header().ny; ++iy) {
        for (int ix = 0; ix < 10; ++ix) product.Heights()[product.Index(ix, iy)] = 9.8f;
        for (int ix = 30; ix < 40; ++ix) product.Heights()[product.Index(ix, iy)] = 11;
    }
    product.Header().maxZ = 11;
    const std::string productPath = f.folder.File("part.zmp");
    ASSERT_EQ(product.Save(productPath), 1);

    vq::DialogDriver ui = Open();
    f.ctx.Messages().Expect("ファイル名が入力されていません。", vq::IdOk);
    ui.Click(E::kCompare);
    // A folder where the comparison map would go: nothing is shown instead of the work.
    std::filesystem::create_directory(f.folder.File("part-01.zmp"));
    ui.SetText(E::kProductPath, productPath);
    f.ctx.Messages().Expect(f.folder.File("part-01.zmp") + " が作成できません。", vq::IdOk);
    ui.Click(E::kCompare);
    EXPECT_EQ(Project().WorkDisplay().FilePath(), work);
    EXPECT_EQ(f.Main().WorkMap().Header().mapKind, 0);
    std::filesystem::remove(f.folder.File("part-01.zmp"));

    ui.Click(E::kCompare);
    const std::string output = f.folder.File("part-01.zmp");
    KvZmap2 bands;
    ASSERT_EQ(bands.Load(output), 1);
    EXPECT_EQ(bands.Header().mapKind, 2);
    EXPECT_EQ(BandCounts(bands), (std::array<int, 6>{0, 0, 200, 400, 0, 200}));
    EXPECT_EQ(Project().WorkDisplay().FilePath(), output);
    EXPECT_EQ(ui.Text(E::kMaximum), "0.2");
    EXPECT_EQ(ui.Text(E::kMinimum), "-1");
    EXPECT_EQ(vq::ReadWholeFile(work).value(), workBytes);

    ui.SetText(E::kLimit0, "0.3").SetText(E::kLimit3, "-0.3");
    ui.Click(E::kClose);
    EXPECT_DOUBLE_EQ(f.Main().Settings().workCkP0, 0.3);
    EXPECT_DOUBLE_EQ(f.Main().Settings().workCkP3, -0.3);
    EXPECT_FALSE(Panel().IsVisible());
}

// "最大幅" spans DIV-POLYGON - 1 cells from the lower corner; "再表示" gives the range to the
// displays; a zoom drag around a picked point centres the range on it, at least as wide.
TEST_F(KvZMapEditTest, TheRangeOfTheDisplaysFromTheFieldsAndFromAPick) {
    MakeWork("work.zmp", 0.5f);
    f.Main().Settings().divPolygon = 500;
    vq::DialogDriver ui = Open();
    ui.Click(E::kCentreMode);
    EXPECT_TRUE(ui.IsEnabled(E::kXMin));
    EXPECT_FALSE(ui.IsEnabled(E::kCentreX));
    ui.SetText(E::kXMin, "10").SetText(E::kYMin, "-5").Click(E::kMaxWidth);
    EXPECT_EQ(ui.Text(E::kXMax), "259.5");
    EXPECT_EQ(ui.Text(E::kYMax), "244.5");
    EXPECT_EQ(ui.Text(E::kCentreX), "134.75");
    EXPECT_EQ(ui.Checked(E::kRangeOn), 1);
    ui.Click(E::kRedisplay);
    EXPECT_EQ(Project().displayRange.enabled, 1);
    EXPECT_DOUBLE_EQ(Project().displayRange.xLower, 10);
    EXPECT_DOUBLE_EQ(Project().displayRange.yUpper, 244.5);

    Panel().SetDisplayRange({20, 10, 0}, 0.01);
    EXPECT_EQ(ui.Checked(E::kCentreMode), 1);
    EXPECT_FALSE(ui.IsEnabled(E::kXMin));
    EXPECT_EQ(ui.Text(E::kXMin), "-104.75");
    EXPECT_EQ(ui.Text(E::kYMax), "134.75");
    Panel().ResetRange();
    EXPECT_EQ(ui.Checked(E::kRangeOn), 0);
}

// A colour button takes the chosen colour into the comparison colours of the settings.
TEST_F(KvZMapEditTest, AColourButtonSetsItsComparisonColour) {
    MakeWork("work.zmp");
    vq::DialogDriver ui = Open();
    f.ctx.Choosers().ExpectColor(0x123456);
    ui.Click(E::kColor2);
    EXPECT_EQ(f.Main().Settings().GetCheckColors()[2], 0x123456);
    f.ctx.Choosers().ExpectColor(std::nullopt);
    ui.Click(E::kColor4);
    EXPECT_EQ(f.Main().Settings().GetCheckColors()[4], 0x0000FF) << "cancelled: kept";
}

}  // namespace
