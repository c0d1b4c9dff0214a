/*
 * Drives the dialog that copies chosen calculation settings into a range of a project's loaded
 * steps, with real programs loaded from a temporary file. A test loads steps, opens the dialog on
 * the shared project, presses the buttons that flag settings, types values and clicks OK, then
 * reads the steps back. Message boxes are answered from a queue, so each expected text is queued
 * before the click that raises it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "platform/DialogDriver.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/TextMeasure.h"
#include "shell/panels/KvCalcChangeDlg.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using C = KvCalcChangeDlg;
namespace I = KvCalcSetIds;

constexpr int kMaxButton = 1792;    // "最大値 (F値)"
constexpr int kDepthButton = 2506;  // "深さチェック"

class KvCalcChangeDlgTest : public ::testing::Test, public vqtest::ProjectFixture {
protected:
    KvCalcChangeDlgTest() {
        project.emplace(Env());
        project->Reset();
        program = folder.File("s.nc");
        EXPECT_TRUE(vq::WriteFileAtomically(
            program, *vq::Utf8ToCp932("G90 G00 X0 Y0 Z20.\r\nG01 Z0 F500\r\nX10.\r\n")));
    }
    void Load(int slot) {
        KvNCData& step = project->Process(slot);
        EXPECT_GE(LoadProgram(step, project->NCRunEnv(), program, slot, -1, 10, 0), 1);
        // Cleared after loading, so that a 1 found later can only come from the dialog's change.
        step.flags.active = 0;
        // The count only grows: loading slots 0 to 6 leaves 7.
        project->processCount = std::max(project->processCount, slot + 1);
    }
    void Open(int selection = 0) {
        dlg.emplace(selection, &*project, vq::Cp932TextMeasure());
        KvCalcSetData block;
        block.depthCk.SetText("$D*2");
        dlg->LoadData(block);
        dlg->Create();
        ui.emplace(*dlg);
    }

    vqtest::TempFolder folder;
    // The dialog holds a pointer to the project and the driver works on the dialog, so this
    // declaration order lets them be destroyed in reverse, users first.
    std::optional<KvProject> project;
    std::string program;
    std::optional<C> dlg;
    std::optional<vq::DialogDriver> ui;
};

TEST_F(KvCalcChangeDlgTest, ChangesOnlyTheFlaggedKeysOfTheRange) {
    for (int slot = 0; slot < 7; ++slot) Load(slot);
    const KvCalcSetData before = project->Process(0).calc;
    Open();
    ui->Click(kMaxButton).Click(C::kStepRange);
    // All three fields are edited, but only the maximum's button was pressed, so the value typed
    // into 1695 must not reach the steps.
    ui->SetText(I::kMaxFeed, "4321").SetText(I::kMaxPercent, "77").SetText(1695, "0.9");
    ctx.Messages().Expect("パラメータを変更しました。", vq::IdOk);
    ui->SetText(C::kFirst, "3").SetText(C::kLast, "5").Click(vq::IdOk);
    EXPECT_FALSE(ui->HasEnded());
    for (int slot = 0; slot < 7; ++slot) {
        const KvNCData& step = project->Process(slot);
        // Step numbers in the dialog count from 1: 3 to 5 are slots 2 to 4.
        const bool in = slot >= 2 && slot <= 4;
        EXPECT_EQ(step.calc.optFeedMax, in ? 4321 : before.optFeedMax) << slot;
        EXPECT_EQ(step.calc.optFeedMaxp, in ? 77 : before.optFeedMaxp) << slot;
        EXPECT_EQ(step.calc.toolzTol, before.toolzTol) << slot;
        EXPECT_EQ(step.flags.active, in ? 1 : 0) << slot;
    }

    // OK left the dialog open, so the refusals run on it too. Slot 3 lies in both refused ranges
    // and must keep 4321 although the field now holds 99.
    ctx.Messages().Expect("工程番号が間違っています。", vq::IdOk);
    ui->SetText(I::kMaxFeed, "99").SetText(C::kFirst, "5").SetText(C::kLast, "3").Click(vq::IdOk);
    EXPECT_EQ(project->Process(3).calc.optFeedMax, 4321);
    ctx.Messages().Expect("1 から 300 までの整数を入力してください。", vq::IdOk);
    ui->SetText(C::kFirst, "1").SetText(C::kLast, "301").Click(vq::IdOk);
    EXPECT_EQ(project->Process(3).calc.optFeedMax, 4321);
}

TEST_F(KvCalcChangeDlgTest, RefusesWithoutProgramsOrFlags) {
    Open();
    ui->Click(kMaxButton);
    ctx.Messages().Expect("NC プログラムが読み込まれていません。", vq::IdOk);
    ui->Click(vq::IdOk);
    // The program arrives while the dialog is open, so the next OK gets past the first refusal and
    // meets the one about flags.
    Load(0);
    ui->Click(C::kAllOn).Click(C::kAllOff);
    EXPECT_EQ(dlg->GetChangeFlags(), KvCalcChangeFlags{});
    ctx.Messages().Expect("変更する項目（黄色いボタン）がありません。", vq::IdOk);
    ui->Click(vq::IdOk);
    EXPECT_EQ(project->Process(0).flags.active, 0);
}

TEST_F(KvCalcChangeDlgTest, ExpressionsAreCopiedWithTheirText) {
    Load(0);
    Open();
    ui->Click(kDepthButton).Click(2503);
    ctx.Messages().Expect("パラメータを変更しました。", vq::IdOk);
    ui->Click(vq::IdOk);
    EXPECT_EQ(project->Process(0).calc.depthCk.Text(), "$D*2");
    // Compared with the dialog's own data, so the test holds whichever mode the clicks left there.
    EXPECT_EQ(project->Process(0).calc.depthCkMode, dlg->Data().depthCkMode);
}

TEST_F(KvCalcChangeDlgTest, SelectionModeOnlyChoosesValuesAndFlags) {
    Open(1);
    EXPECT_FALSE(ui->IsEnabled(vq::IdOk));
    EXPECT_FALSE(ui->IsEnabled(C::kByTool));
    ui->Click(C::kStepRange);
    EXPECT_FALSE(ui->IsEnabled(C::kFirst));
    ui->Click(kMaxButton).SetText(I::kMaxFeed, "2500").Click(vq::IdCancel);
    EXPECT_EQ(ui->EndCode(), vq::IdCancel);
    EXPECT_EQ(dlg->Data().optFeedMax, 2500);
    KvCalcChangeFlags expected{};
    // The maximum's button sets entry 10 and no other, and the choice is still readable after
    // Cancel.
    expected[10] = 1;
    EXPECT_EQ(dlg->GetChangeFlags(), expected);
}

}  // namespace
