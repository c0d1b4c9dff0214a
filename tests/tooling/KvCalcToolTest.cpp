/*
 * Drives the ATC panel through scripted clicks and checks where an edited tool table ends up: in
 * the machine dialog's settings, in the machine file on disk or in the project. The fixture saves
 * a machine file, fills the project's table and copies that table into the panel's page. Each test
 * then runs the panel modally with a script that must also close it. Expected message boxes are
 * queued before the click that shows them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "foundation/KvMachineDlg.h"
#include "platform/DialogDriver.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvCalcTool.h"

namespace {

using A = KvMachineATC;

const char kNoMachine[] = "加工機が指定されていません。";

// The name is the project's machine file name without its last extension, any folder part
// included: "abc.mcn" is asked about as "abc".
std::string AskAbout(const std::string& name) {
    return "加工機 [ " + name + " ] の ATCに登録しますか。";
}

class KvCalcToolTest : public vqtest::ToolFolderFixture {
protected:
    KvCalcToolTest() {
        param_.machineFile = "abc.mcn";
        KvMachineSettings machine;
        // The machine has 20 places and the project's table 30, so a registration that took over
        // the project's count would show.
        machine.general.atcNum = 20;
        EXPECT_EQ(machine.SaveFile(MachineFile("abc.mcn")), 1);
        ctx_.project.machineFileName = "abc.mcn";
        ctx_.project.atcTable.SetCount(30);
        ctx_.project.atcTable.GetEntry(0)->toolName = "D10-FLAT";
        machineDlg.emplace(param_, machine_, KvMachineDlgEnv{});
        machineDlg->Create();
        panel.emplace(*machineDlg, ctx_.project, nullptr);
        // The page works on its own copy, so edits reach the project only through a later CopyTo.
        panel->AtcPage().CopyFrom(ctx_.project.atcTable);
    }

    std::string MachineFile(const std::string& name) { return dir_.File("tools/" + name); }

    // Runs the panel; the script acts on it and on its ATC page, then ends it.
    int Run(const std::function<void(vq::DialogDriver& ui, vq::DialogDriver& atc)>& script) {
        // The expectation must be in place before DoModal, which runs the script. The page's
        // driver is made inside it because each opening makes the windows anew.
        ctx_.Dialogs().ExpectModal(KvCalcTool::kTemplateId, [&](vq::DialogDriver& ui) {
            vq::DialogDriver atc(panel->AtcPage());
            script(ui, atc);
        });
        return panel->DoModal();
    }

    KvMachineSettings Saved(const std::string& name) {
        KvMachineSettings machine;
        EXPECT_EQ(machine.LoadFile(MachineFile(name)), 1);
        return machine;
    }

    KvMachineSettings machine_;
    // The panel is built on this dialog, so the dialog is declared first and destroyed last.
    std::optional<KvMachineDlg> machineDlg;
    std::optional<KvCalcTool> panel;
};

TEST_F(KvCalcToolTest, RegistersTheShownTabIntoTheMachineFileOfTheToolFolder) {
    const int code = Run([&](vq::DialogDriver& ui, vq::DialogDriver& atc) {
        EXPECT_EQ(atc.Text(A::kFirstName), "D10-FLAT");
        // The D value fields have consecutive ids, one for each table entry, so + 1 edits entry 1.
        atc.SetText(A::kFirstDValue + 1, "3.5");  // no tab switch before registering
        ctx_.Messages().Expect(AskAbout("abc"), vq::IdYes);
        ui.Click(KvCalcTool::kRegisterMachine);
        ui.Close();
    });
    EXPECT_EQ(code, vq::IdCancel);
    EXPECT_EQ(machineDlg->Machine().atc.GetEntry(0)->toolName, "D10-FLAT");
    EXPECT_DOUBLE_EQ(machineDlg->Machine().atc.GetEntry(1)->dValue, 3.5);
    KvMachineSettings saved = Saved("abc.mcn");
    EXPECT_EQ(saved.atc.GetEntry(0)->toolName, "D10-FLAT");
    EXPECT_DOUBLE_EQ(saved.atc.GetEntry(1)->dValue, 3.5);
    EXPECT_EQ(saved.atc.GetCount(), 20);  // the machine keeps its own ATC-NUM
    // The project's table follows only OK.
    EXPECT_DOUBLE_EQ(ctx_.project.atcTable.GetEntry(1)->dValue, 0);
}

TEST_F(KvCalcToolTest, AnsweringNoChangesNeitherTheMachineNorItsFile) {
    const std::string before = Read(MachineFile("abc.mcn"));
    Run([&](vq::DialogDriver& ui, vq::DialogDriver& atc) {
        atc.SetText(A::kFirstDValue, "9");
        ctx_.Messages().Expect(AskAbout("abc"), vq::IdNo);
        ui.Click(KvCalcTool::kRegisterMachine);
        ui.Click(vq::IdCancel);
    });
    // The saved machine named no tools, so an empty name shows that the project's D10-FLAT was not
    // taken over.
    EXPECT_EQ(machineDlg->Machine().atc.GetEntry(0)->toolName, "");
    EXPECT_EQ(Read(MachineFile("abc.mcn")), before);
}

TEST_F(KvCalcToolTest, WithoutAMachineNothingIsSaved) {
    // A name that is nothing but an extension counts as no machine, and the notice replaces the
    // question.
    ctx_.project.machineFileName = ".mc";
    const std::string before = Read(MachineFile("abc.mcn"));
    Run([&](vq::DialogDriver& ui, vq::DialogDriver&) {
        ctx_.Messages().Expect(kNoMachine, vq::IdOk);
        ui.Click(KvCalcTool::kRegisterMachine);
        ui.Click(vq::IdCancel);
    });
    EXPECT_EQ(Read(MachineFile("abc.mcn")), before);
}

TEST_F(KvCalcToolTest, ALongMachineNameIsKeptWholeAndAnImpossibleOneRefused) {
    // 73 characters with a dot inside: only the final ".mcn" may be cut off, and ".v2" must
    // survive.
    const std::string longName = std::string(70, 'm') + ".v2";
    ctx_.project.machineFileName = "/elsewhere/" + longName + ".mcn";
    Run([&](vq::DialogDriver& ui, vq::DialogDriver&) {
        ctx_.Messages().Expect(AskAbout("/elsewhere/" + longName), vq::IdYes);
        ui.Click(KvCalcTool::kRegisterMachine);
        ui.Click(vq::IdCancel);
    });
    // The question shows the "/elsewhere/" path, yet the file is written to the tool folder under
    // the bare name.
    EXPECT_EQ(Saved(longName + ".mcn").atc.GetEntry(0)->toolName, "D10-FLAT");

    // 300 characters exceed the 255 bytes that common file systems allow for one name, so the
    // refusal comes without a question first.
    const std::string tooLong(300, 'x');
    ctx_.project.machineFileName = tooLong + ".mcn";
    Run([&](vq::DialogDriver& ui, vq::DialogDriver&) {
        ctx_.Messages().Expect("加工機 [ " + tooLong + " ] の名前ではファイルが作れません。",
                               vq::IdOk);
        ui.Click(KvCalcTool::kRegisterMachine);
        ui.Click(vq::IdCancel);
    });
}

TEST_F(KvCalcToolTest, OkHandsTheEditedTableBackAndCancelDoesNot) {
    EXPECT_EQ(Run([&](vq::DialogDriver& ui, vq::DialogDriver& atc) {
                  atc.SetText(A::kFirstDValue + 2, "1.25");
                  ui.Click(vq::IdOk);
              }),
              vq::IdOk);
    // Ending with OK leaves the edits in the page, and the caller does the copying. The page can
    // still be read after the modal run has ended.
    EXPECT_EQ(panel->AtcPage().CopyTo(ctx_.project.atcTable), 1);
    EXPECT_DOUBLE_EQ(ctx_.project.atcTable.GetEntry(2)->dValue, 1.25);

    // A second opening makes the windows anew and shows the kept table.
    Run([&](vq::DialogDriver& ui, vq::DialogDriver& atc) {
        EXPECT_EQ(atc.Text(A::kFirstDValue + 2), "1.25");
        atc.SetText(A::kFirstDValue + 2, "8");
        ui.Click(vq::IdCancel);
    });
    EXPECT_DOUBLE_EQ(ctx_.project.atcTable.GetEntry(2)->dValue, 1.25);
}

}  // namespace
