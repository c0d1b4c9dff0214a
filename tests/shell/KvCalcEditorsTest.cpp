/*
 * Checks how the step and tool parameter editors are opened and how their results get back. The
 * editors run as modal children of a plain owner dialog, and each test scripts the dialog's
 * answers before opening it, since the script runs inside the opening call. Edits go into a
 * project of two loaded steps or into a separate parameter block, so the tests can tell what OK,
 * Cancel and a bulk change each leave behind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/KvDialogBase.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "platform/DialogDriver.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/TextMeasure.h"
#include "shell/menu/KvCalcEditors.h"
#include "shell/panels/KvCalcChangeDlg.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

class KvCalcEditorsTest : public ::testing::Test, public vqtest::ProjectFixture {
protected:
    KvCalcEditorsTest() {
        project.emplace(Env());
        project->Reset();
        const std::string path = folder.File("s.nc");
        EXPECT_TRUE(vq::WriteFileAtomically(
            path, *vq::Utf8ToCp932("G90 G00 X0 Y0 Z20.\r\nG01 Z0 F500\r\nX10.\r\n")));
        for (int slot : {0, 1}) {
            // Both slots load the same file and are switched off, so a step found active later was
            // activated by the editor.
            KvNCData& step = project->Process(slot);
            EXPECT_GE(LoadProgram(step, project->NCRunEnv(), path, slot, -1, 10, 0), 1);
            step.flags.active = 0;
        }
        project->processCount = 2;
        owner.Create();
    }

    vqtest::TempFolder folder;
    std::optional<KvProject> project;
    // An empty dialog that serves as parent. Its modal child state is what the tests read during
    // and after an edit.
    KvDialogBase owner{vq::DialogTemplate{999, "owner", 100, 100, {}}};
    std::vector<std::string> redisplayed;
    KvCalcEditors editors{settings,
                          [this](KvNCData& step) { redisplayed.push_back(step.GetFileName()); },
                          vq::Cp932TextMeasure()};
};

TEST_F(KvCalcEditorsTest, StepEditorRunsAsTheOwnersModalChild) {
    ctx.Dialogs().ExpectModal(KvCalcSetDlg::kTemplateId, [this](vq::DialogDriver& ui) {
        // Read from inside the open editor, the one moment when the state is 1; it must be back to
        // 0 once the call returns.
        EXPECT_EQ(owner.GetModalChild(), 1);
        ui.SetText(KvCalcSetDlg::kToolzTol, "0.33").Click(vq::IdOk);
    });
    editors.EditStepParameters(*project, 1, owner);
    EXPECT_DOUBLE_EQ(project->Process(1).calc.toolzTol, 0.33);
    // Confirming the editor also switches the step on, which the fixture had left off.
    EXPECT_EQ(project->Process(1).flags.active, 1);
    EXPECT_EQ(owner.GetModalChild(), 0);
}

TEST_F(KvCalcEditorsTest, BulkChangeFromTheEditorReachesTheProjectAndReloadsTheStep) {
    ctx.Dialogs().ExpectModal(KvCalcSetDlg::kTemplateId, [this](vq::DialogDriver& ui) {
        // Announced inside the editor's script because the bulk dialog opens from the editor's own
        // button, while the editor is still open.
        ctx.Dialogs().ExpectModal(KvCalcChangeDlg::kTemplateId, [this](vq::DialogDriver& bulk) {
            ctx.Messages().Expect("パラメータを変更しました。", vq::IdOk);
            // OK applies the change and leaves the bulk dialog open, so Cancel follows to close it
            // without undoing the 0.44.
            bulk.Click(1787).SetText(1695, "0.44").Click(vq::IdOk).Click(vq::IdCancel);
        });
        ui.Click(KvCalcSetDlg::kBulk);
        // The editor has to show the new value straight away, as its step was changed underneath
        // it.
        EXPECT_EQ(ui.Text(KvCalcSetDlg::kToolzTol), "0.44");
        ui.Click(vq::IdCancel);
    });
    editors.EditStepParameters(*project, 0, owner);
    // Bulk changes are applied at once; the editor's cancel only concerns its own edits.
    EXPECT_DOUBLE_EQ(project->Process(1).calc.toolzTol, 0.44);
    EXPECT_DOUBLE_EQ(project->Process(0).calc.toolzTol, 0.44);
}

// Edits a block that belongs to no step. The return value tells the caller whether the block was
// written: false after Cancel with the old tolerance intact, true after OK with 0.2 stored.
TEST_F(KvCalcEditorsTest, ToolBlockIsWrittenOnlyOnOk) {
    KvCalcSetData tool;
    const double before = tool.toolxTol;
    ctx.Dialogs().ExpectModal(KvCalcSetDlg::kTemplateId, [](vq::DialogDriver& ui) {
        ui.SetText(KvCalcSetDlg::kToolxTol, "0.2").Click(vq::IdCancel);
    });
    EXPECT_FALSE(editors.EditToolBlock(tool, owner));
    EXPECT_EQ(tool.toolxTol, before);
    ctx.Dialogs().ExpectModal(KvCalcSetDlg::kTemplateId, [](vq::DialogDriver& ui) {
        ui.SetText(KvCalcSetDlg::kToolxTol, "0.2").Click(vq::IdOk);
    });
    EXPECT_TRUE(editors.EditToolBlock(tool, owner));
    EXPECT_DOUBLE_EQ(tool.toolxTol, 0.2);
}

}  // namespace
