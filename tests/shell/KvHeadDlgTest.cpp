/*
 * Drives the dialog that writes one head name into a range of a project's process steps. Each test
 * opens it through the fixture with a preset step and a list of names, types a range and a name,
 * presses OK, and reads the names back from the project. The dialog counts steps from 1 while the
 * project indexes them from 0, so "3" to "5" means Process(2) to Process(4).
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "shell/panels/KvHeadDlg.h"
#include "tests/project/ProjectTestSupport.h"

namespace {

using H = KvHeadDlg;

const char kBadRange[] = "工程番号が間違っています。";
const char kRenamed[] = "ヘッド名を修正しました。";

// The dialog refers to the project and the driver to the dialog. Their declaration order makes
// them go away in the reverse order, driver first.
class KvHeadDlgTest : public ::testing::Test, public vqtest::ProjectFixture {
protected:
    KvHeadDlgTest() {
        project.emplace(Env());
        project->Reset();
    }
    // A preset of -1 opens on all steps, and an index from 0 opens on that single step. No list at
    // all (nullopt) differs from a list of names: the erase entry is then missing too.
    void Open(int preset, std::optional<std::vector<std::string>> names = std::vector<std::string>{
                              "HEAD-A", "HEAD-B"}) {
        dlg.emplace(*project, std::move(names), [this] { ++refreshed; });
        dlg->presetStep = preset;
        dlg->Create();
        ui.emplace(*dlg);
    }
    // Both ends are included and count from 0.
    std::vector<std::string> Heads(int from, int to) const {
        std::vector<std::string> heads;
        for (int s = from; s <= to; ++s) heads.push_back(project->Process(s).holderName);
        return heads;
    }

    std::optional<KvProject> project;
    std::optional<H> dlg;
    std::optional<vq::DialogDriver> ui;
    int refreshed = 0;
};

TEST_F(KvHeadDlgTest, PresetStepShowsItsRangeAndHeadName) {
    project->Process(13).holderName = "HEAD-B";
    Open(13);  // focused row 4 on the page 11-20
    EXPECT_EQ(ui->Checked(H::kSomeSteps), 1);
    EXPECT_EQ(ui->Text(H::kFirst), "14");
    EXPECT_EQ(ui->Text(H::kLast), "14");
    EXPECT_EQ(ui->Text(H::kHeadList), "HEAD-B");
    EXPECT_EQ(ui->Items(H::kHeadList),
              (std::vector<std::string>{"ヘッド名消去", "HEAD-A", "HEAD-B"}));
    EXPECT_TRUE(ui->IsEnabled(H::kFirst));

    ui->Click(H::kAllSteps);
    EXPECT_FALSE(ui->IsEnabled(H::kFirst));
    EXPECT_FALSE(ui->IsEnabled(H::kLast));
}

TEST_F(KvHeadDlgTest, ChangesTheRangeAndStaysOpen) {
    Open(-1);
    EXPECT_EQ(ui->Checked(H::kAllSteps), 1);
    EXPECT_FALSE(ui->IsEnabled(H::kFirst));
    ctx.Messages().Expect(kRenamed, vq::IdOk);
    ui->Click(H::kSomeSteps).SetText(H::kFirst, "3").SetText(H::kLast, "5");
    ui->SelectItem(H::kHeadList, "HEAD-A").Click(vq::IdOk);
    EXPECT_FALSE(ui->HasEnded());
    // Indices 1 and 5 are the neighbours of the range and must stay empty.
    EXPECT_EQ(Heads(1, 5), (std::vector<std::string>{"", "HEAD-A", "HEAD-A", "HEAD-A", ""}));
    EXPECT_EQ(refreshed, 1);

    // The erase entry clears the names, even of slots that hold no program.
    ctx.Messages().Expect(kRenamed, vq::IdOk);
    // The last step is still "5" from before, so indices 3 and 4 are cleared and index 2 keeps
    // HEAD-A.
    ui->SelectItem(H::kHeadList, "ヘッド名消去").SetText(H::kFirst, "4").Click(vq::IdOk);
    EXPECT_EQ(Heads(1, 5), (std::vector<std::string>{"", "HEAD-A", "", "", ""}));

    ctx.Messages().Expect(kRenamed, vq::IdOk);
    // A name outside the list is accepted, and 1 to 300 are the outermost valid steps.
    ui->SetText(H::kHeadList, "NEW")
        .SetText(H::kFirst, "1")
        .SetText(H::kLast, "300")
        .Click(vq::IdOk);
    EXPECT_EQ(project->Process(0).holderName, "NEW");
    EXPECT_EQ(project->Process(299).holderName, "NEW");
}

TEST_F(KvHeadDlgTest, RangesOutsideTheStepsChangeNothing) {
    Open(-1);
    ui->Click(H::kSomeSteps).SetText(H::kHeadList, "HEAD-A");
    // Below the first step, above the last one, and reversed.
    for (auto [first, last] : {std::pair{"0", "5"}, std::pair{"5", "301"}, std::pair{"5", "3"}}) {
        ctx.Messages().Expect(kBadRange, vq::IdOk);
        ui->SetText(H::kFirst, first).SetText(H::kLast, last).Click(vq::IdOk);
    }
    // All 300 steps are compared, so a partly applied range would show up as well.
    EXPECT_EQ(Heads(0, 299), std::vector<std::string>(300));
    EXPECT_EQ(refreshed, 0);
}

TEST_F(KvHeadDlgTest, WithoutTheToolDialogTheListIsEmptyAndAllStepsAreNamed) {
    Open(-1, std::nullopt);
    EXPECT_TRUE(ui->Items(H::kHeadList).empty());
    ctx.Messages().Expect(kRenamed, vq::IdOk);
    ui->SetText(H::kHeadList, "ヘッド名消去").Click(vq::IdOk);
    // Without the erase entry the text is an ordinary name.
    EXPECT_EQ(project->Process(150).holderName, "ヘッド名消去");
    // OK left the dialog open, so cancelling is what ends it.
    ui->Click(vq::IdCancel);
    EXPECT_EQ(ui->EndCode(), vq::IdCancel);
}

}  // namespace
