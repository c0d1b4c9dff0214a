/*
 * Drives the blank dialog through scripted user actions and checks both what its controls show and
 * what it leaves in the parameter record. Every test goes through Run, which resets the record,
 * registers a script for the dialog's template and then runs the dialog modally, so the
 * expectations inside a script are evaluated before Run returns. The dialog is built on the
 * fixture's record, which is why tests look for accepted values there afterwards. Folder choices
 * and message boxes are answered by the script too, and have to be announced before the click that
 * raises them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blankmaker/BlankmakerDlg.h"
#include "blankmaker/KvBlankParam.h"
#include "platform/DialogDriver.h"
#include "platform/MessageService.h"
#include "tests/support/TestContext.h"

namespace {

using D = BlankmakerDlg;

class BlankmakerDialog : public ::testing::Test {
protected:
    // Runs the dialog modally on a record as a settings file may leave it; the script acts as
    // the user. The end code.
    int Run(const std::function<void(vq::DialogDriver&)>& script,
            const std::string& workName = "/stock/a.zmp") {
        // Starts from a fresh record on each call, so a second Run in the same test, or the next
        // row of a case table, sees nothing of what an earlier script typed.
        param = KvBlankParam();
        param.sizeX = 100;
        param.sizeY = 50;
        param.sizeZ = 20;
        param.pitch = 1;
        param.workName = workName;
        // The script has to be registered first: DoModal comes back only once the dialog has
        // ended, so nothing after it could still act as the user.
        ctx.Dialogs().ExpectModal(D::kTemplateId, script);
        BlankmakerDlg dlg(param);
        return dlg.DoModal();
    }

    vqtest::TestContext ctx;
    KvBlankParam param;
};

TEST_F(BlankmakerDialog, WorkNameIsSplitIntoFolderAndFileAndJoinedAgainOnCreate) {
    EXPECT_EQ(Run([](vq::DialogDriver& ui) {
                  EXPECT_EQ(ui.Text(D::kFileName), "a.zmp");
                  EXPECT_EQ(ui.Text(D::kFolder), "/stock/");
                  EXPECT_EQ(ui.Text(D::kSizeX), "100");
                  ui.Click(vq::IdOk);
              }),
              vq::IdOk);
    EXPECT_EQ(param.workName, "/stock/a.zmp");

    // An empty work name gives two empty texts, not a "." or "/" folder. The script closes the
    // dialog because OK would be refused without a file name.
    EXPECT_EQ(Run(
                  [](vq::DialogDriver& ui) {
                      EXPECT_EQ(ui.Text(D::kFileName), "");
                      EXPECT_EQ(ui.Text(D::kFolder), "");
                      ui.Close();
                  },
                  ""),
              vq::IdCancel);
}

TEST_F(BlankmakerDialog, OutputPathIsTheFolderAndTheFileNameAsZmp) {
    struct Case {
        const char* fileName;
        const char* folder;
        const char* expected;
    };
    // "./", ".\", "." and an empty folder all add nothing to the result, and then a folder typed
    // into the name survives: "sub/block.dat" in "./" gives "sub/block.zmp". Only the last
    // extension is replaced, so "block.1.dat" becomes "block.1.zmp". A Windows path loses its
    // drive and gets forward slashes.
    const Case cases[] = {
        {"block.dat", "./", "block.zmp"},         {"block.dat", ".\\", "block.zmp"},
        {"block.dat", ".", "block.zmp"},          {"block.dat", "", "block.zmp"},
        {"sub/block.dat", "./", "sub/block.zmp"}, {"C:\\x\\b.ZMP", "", "/x/b.zmp"},
        {"sub/block", "/out", "/out/block.zmp"},  // the folder typed into the name is dropped
        {"block", "/out/", "/out/block.zmp"},     {"block.1.dat", "/out", "/out/block.1.zmp"},
    };
    for (const Case& c : cases) {
        const int end = Run([&](vq::DialogDriver& ui) {
            ui.SetText(D::kFileName, c.fileName).SetText(D::kFolder, c.folder).Click(vq::IdOk);
        });
        EXPECT_EQ(end, vq::IdOk) << c.fileName;
        EXPECT_EQ(param.workName, c.expected) << c.fileName << " in " << c.folder;
    }
}

TEST_F(BlankmakerDialog, ChosenFolderReplacesTheFolderText) {
    Run([&](vq::DialogDriver& ui) {
        ui.SetText(D::kHomeX, "12.5");
        // No value stands for a chooser left without a choice; the folder text must then stay as
        // it was.
        ctx.Choosers().ExpectFolder(std::nullopt);
        ui.Click(D::kChooseFolder);
        EXPECT_EQ(ui.Text(D::kFolder), "/stock/");
        ctx.Choosers().ExpectFolder("/chosen");
        ui.Click(D::kChooseFolder);
        EXPECT_EQ(ctx.Choosers().FolderRequests().back().initialFolder, "/stock/");
        EXPECT_EQ(ui.Text(D::kFolder), "/chosen");
        EXPECT_EQ(ui.Text(D::kHomeX), "12.5");  // other edits keep what was typed
        ui.Click(vq::IdOk);
    });
    // The chosen folder has no slash at its end, so joining has to add one; "/stock/" in the first
    // test must not get a second.
    EXPECT_EQ(param.workName, "/chosen/a.zmp");
    EXPECT_EQ(param.homeX, 12.5);
}

// Gives one digit per control in the order of the list, so a mismatch shows which control differs:
// "1101" means the third is disabled.
std::string EnabledStates(const vq::DialogDriver& ui, const std::vector<int>& ids) {
    std::string states;
    for (int id : ids) states += ui.IsEnabled(id) ? '1' : '0';
    return states;
}

TEST_F(BlankmakerDialog, ShapeChoiceEnablesItsOwnSizesAndKeepsTheOthers) {
    const std::vector<int> sizes = {D::kSizeX, D::kSizeY, D::kSizeZ, D::kSplit};
    const std::vector<int> minus = {D::kMinusX, D::kMinusY, D::kMinusZ, D::kPlusLabel};
    const std::vector<int> round = {D::kDiameter, D::kHeight};
    const int end = Run([&](vq::DialogDriver& ui) {
        EXPECT_EQ(EnabledStates(ui, sizes), "1111");
        EXPECT_EQ(EnabledStates(ui, minus), "0000");
        EXPECT_EQ(EnabledStates(ui, round), "00");
        ui.Click(D::kCylinder);
        EXPECT_EQ(EnabledStates(ui, sizes), "0000");
        EXPECT_EQ(EnabledStates(ui, round), "11");
        EXPECT_EQ(ui.Text(D::kSizeX), "100");
        // A cylinder is checked by its own sizes: the box's may be anything.
        ui.SetText(D::kDiameter, "10").SetText(D::kHeight, "5");
        // The height can be typed only while the box is chosen, hence the change to the box and
        // back. Its 0 would fail the box's check, yet OK succeeds and the 0 still reaches the
        // record.
        ui.Click(D::kBox).SetText(D::kSizeZ, "0").Click(D::kCylinder).Click(vq::IdOk);
    });
    EXPECT_EQ(end, vq::IdOk);
    EXPECT_EQ(param.type, KvBlankParam::kCylinder);
    EXPECT_EQ(param.sizeZ, 0);
    EXPECT_EQ(param.diam, 10);
}

TEST_F(BlankmakerDialog, SplitForcesTheCentreAnchorAndOpensTheMinusSizes) {
    Run([](vq::DialogDriver& ui) {
        // The pitch is typed before the split is clicked, so the later check shows that refreshing
        // the controls does not put the record's old 1 back over the typed 2.
        ui.Click(D::kAnchorRightTop).SetText(D::kPitch, "2").Click(D::kSplit);
        EXPECT_EQ(ui.Checked(D::kAnchorCentre), 1);
        EXPECT_EQ(ui.Checked(D::kAnchorRightTop), 0);
        EXPECT_EQ(ui.Text(D::kPitch), "2");
        EXPECT_TRUE(ui.IsEnabled(D::kMinusX));
        EXPECT_TRUE(ui.IsEnabled(D::kMinusY));
        EXPECT_TRUE(ui.IsEnabled(D::kPlusLabel));
        EXPECT_FALSE(ui.IsVisible(D::kMinusZ));
        ui.Click(D::kCylinder);
        // The minus sizes need both the split and the box, so choosing the cylinder disables them
        // while the split stays on.
        EXPECT_FALSE(ui.IsEnabled(D::kMinusX));
        EXPECT_TRUE(ui.IsEnabled(D::kPlusLabel));  // follows the split alone
        ui.Click(D::kBox).Click(D::kSplit);
        EXPECT_FALSE(ui.IsEnabled(D::kMinusX));
        EXPECT_EQ(ui.Checked(D::kAnchorCentre), 1);  // left as it was
        ui.Close();
    });
}

TEST_F(BlankmakerDialog, FailedChecksSayWhatIsWrongAndKeepTheDialogOpen) {
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    // Each row spoils one field of a record that otherwise passes, so the message can come only
    // from that field.
    const Case cases[] = {
        {D::kFileName, "", "ファイル名が指定されていません"},
        {D::kPitch, "0", "ピッチが小さすぎます"},
        {D::kPitch, "0.00001", "ピッチが小さすぎます"},  // 10 million pitches along X
        {D::kSizeY, "0", "サイズが小さすぎます"},
    };
    for (const Case& c : cases) {
        const int end = Run([&](vq::DialogDriver& ui) {
            // The answer is queued before the click because the message box opens while OK is
            // still being handled.
            ui.SetText(c.id, c.text).AnswerMessage(c.message, vq::IdOk).Click(vq::IdOk);
            EXPECT_FALSE(ui.HasEnded()) << c.message;
            // A refused OK leaves the dialog running, so the script must end it; that is why the
            // end code below is the cancel one.
            ui.Close();
        });
        EXPECT_EQ(end, vq::IdCancel) << c.message;
        EXPECT_EQ(ctx.Messages().Shown().back().caption, "Blankmaker");
    }
}

}  // namespace
