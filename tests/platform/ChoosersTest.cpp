/*
 * Runs the framework's file, folder and colour choosers with scripted user input and checks what
 * vq::ChooseFiles, vq::ChooseFolder and vq::ChooseColor return. A fixture test queues its script
 * with ExpectModal before it calls the chooser, because the call opens the dialog, lets the script
 * act in it and comes back only when the dialog has ended. The files written in SetUp decide the
 * row numbers and names the scripts use. The last test opens no dialog: it checks the scripted
 * service that answers in place of the choosers.
 */
#include <gtest/gtest.h>

#include "platform/Choosers.h"
#include "platform/ColorChooserDialog.h"
#include "platform/FileChooserDialog.h"
#include "platform/FileIo.h"
#include "platform/FolderChooserDialog.h"
#include "platform/FrameworkChoosers.h"
#include "platform/Path.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vq::DialogDriver;
using vq::FileChooserDialog;
using vq::FileChooserMode;
using vq::FolderChooserDialog;

// A folder with NC programs of both cases, a text file, a hidden file and a sub-folder; the
// framework's own choosers run in place of the context's scripted chooser service.
class ChooserDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.Context().Provide<vq::ChooserService>(&framework);
        for (const char* name : {"b.nc", "A.NC", "c.txt", ".hidden.nc", "sub/d.nc"}) {
            // For "sub/d.nc" this makes the sub-folder, which has to exist before the file can be
            // written into it.
            ASSERT_TRUE(vq::CreateFolders(vq::FolderOf(folder.File(name))));
            ASSERT_TRUE(vq::WriteFileAtomically(folder.File(name), "%\n"));
        }
    }

    // Takes column 0 of the rows in display order, so a comparison with the result checks
    // filtering and sorting together.
    std::vector<std::string> Names(const DialogDriver& ui, int list) {
        std::vector<std::string> names;
        for (int r = 0; r < ui.RowCount(list); ++r) names.push_back(ui.Cell(list, r, 0));
        return names;
    }

    vqtest::TestContext ctx;
    vq::FrameworkChoosers framework;
    vqtest::TempFolder folder;
    // Labels and patterns alternate between the bars: index 0 of the filter list is *.nc, where
    // the dialog starts, and index 1 is *.*.
    const std::string ncFilter = "NC File (*.nc)|*.nc|All Files (*.*)|*.*|";
};

TEST_F(ChooserDialogs, OpenListsFoldersThenMatchingFilesAndReturnsTheChosenOne) {
    ctx.Dialogs().ExpectModal(FileChooserDialog::kTemplateId, [&](DialogDriver& ui) {
        // The folder stays in the list whatever the filter. "A.NC" passes *.nc, so the pattern
        // ignores case, while ".hidden.nc" is left out here and under *.* as well.
        EXPECT_EQ(Names(ui, FileChooserDialog::kEntryList),
                  (std::vector<std::string>{"sub", "A.NC", "b.nc"}));
        ui.Select(FileChooserDialog::kFilterList, 1);
        EXPECT_EQ(Names(ui, FileChooserDialog::kEntryList),
                  (std::vector<std::string>{"sub", "A.NC", "b.nc", "c.txt"}));
        // Row 2 counts the folder too: "sub" is 0, "A.NC" 1, "b.nc" 2. Selecting only fills the
        // name field; Enter makes the choice.
        ui.Select(FileChooserDialog::kEntryList, 2);
        EXPECT_EQ(ui.Text(FileChooserDialog::kNameEdit), "b.nc");
        ui.PressEnter();
    });
    EXPECT_EQ(vq::ChooseFiles({FileChooserMode::Open, ncFilter, folder.Path()}),
              (std::vector<std::string>{folder.File("b.nc")}));
}

TEST_F(ChooserDialogs, OpenSeveralAndRefuseMissingFiles) {
    ctx.Dialogs().ExpectModal(FileChooserDialog::kTemplateId, [&](DialogDriver& ui) {
        ui.SetText(FileChooserDialog::kNameEdit, "zz.nc");
        // The answer is queued before Enter, as the message comes up while the key press is being
        // handled.
        ui.AnswerMessage(
            folder.File("zz.nc") + "\nファイルが見つかりません。\nファイル名を確認してください。",
            vq::IdOk);
        ui.PressEnter();
        EXPECT_FALSE(ui.HasEnded());
        // Row 0 is the folder, so rows 1 and 2 are the two programs. Their names share one edit
        // field, each in quotes, and OK turns them back into two full paths.
        ui.SelectRows(FileChooserDialog::kEntryList, {1, 2});
        EXPECT_EQ(ui.Text(FileChooserDialog::kNameEdit), "\"A.NC\" \"b.nc\"");
        ui.Click(vq::IdOk);
    });
    EXPECT_EQ(vq::ChooseFiles({FileChooserMode::OpenMultiple, ncFilter, folder.Path()}),
              (std::vector<std::string>{folder.File("A.NC"), folder.File("b.nc")}));
}

TEST_F(ChooserDialogs, FoldersAreEnteredAndLeftAndCancelChoosesNothing) {
    ctx.Dialogs().ExpectModal(FileChooserDialog::kTemplateId, [&](DialogDriver& ui) {
        ui.Select(FileChooserDialog::kEntryList, 0).PressEnter();  // "sub", as a double click
        EXPECT_EQ(ui.Text(FileChooserDialog::kFolderEdit), folder.File("sub"));
        EXPECT_EQ(Names(ui, FileChooserDialog::kEntryList), (std::vector<std::string>{"d.nc"}));
        ui.Click(FileChooserDialog::kUpButton);
        EXPECT_EQ(ui.Text(FileChooserDialog::kFolderEdit), folder.Path());
        // Closing counts as cancelling, which the caller sees as an empty list.
        ui.Close();
    });
    EXPECT_TRUE(vq::ChooseFiles({FileChooserMode::Open, ncFilter, folder.Path()}).empty());
}

TEST_F(ChooserDialogs, SaveAddsTheExtensionAndAsksBeforeReplacing) {
    ctx.Dialogs().ExpectModal(FileChooserDialog::kTemplateId, [&](DialogDriver& ui) {
        EXPECT_EQ(ui.Target().Title(), "名前を付けて保存");
        ui.SetText(FileChooserDialog::kNameEdit, "b");
        // The extension is added before the check for an existing file: "b" was typed, yet the
        // question names "b.nc". Answering No returns to the open dialog.
        ui.AnswerMessage(folder.File("b.nc") + " は既に存在します。\n上書きしますか？", vq::IdNo);
        ui.PressEnter();
        EXPECT_FALSE(ui.HasEnded());
        ui.SetText(FileChooserDialog::kNameEdit, "new");
        ui.PressEnter();
    });
    vq::FileChooserRequest request{FileChooserMode::Save, ncFilter, folder.Path()};
    request.defaultExtension = "nc";
    EXPECT_EQ(vq::ChooseFiles(request), (std::vector<std::string>{folder.File("new.nc")}));
}

TEST_F(ChooserDialogs, FolderChooserStaysInsideItsRoot) {
    ctx.Dialogs().ExpectModal(FolderChooserDialog::kTemplateId, [&](DialogDriver& ui) {
        EXPECT_EQ(ui.Text(FolderChooserDialog::kTitleText), "出力フォルダ");
        EXPECT_EQ(ui.Text(FolderChooserDialog::kFolderEdit), folder.Path());
        EXPECT_FALSE(ui.IsEnabled(FolderChooserDialog::kUpButton));
        EXPECT_EQ(Names(ui, FolderChooserDialog::kFolderList), (std::vector<std::string>{"sub"}));
        ui.Select(FolderChooserDialog::kFolderList, 0).PressEnter();
        EXPECT_TRUE(ui.IsEnabled(FolderChooserDialog::kUpButton));
        ui.Click(vq::IdOk);
    });
    // Queued scripts are used up in order, one for each ChooseFolder call below. This one selects
    // "sub" without entering it, and OK still returns it.
    ctx.Dialogs().ExpectModal(FolderChooserDialog::kTemplateId, [&](DialogDriver& ui) {
        ui.Select(FolderChooserDialog::kFolderList, 0).Click(vq::IdOk);
    });
    // An initial folder outside the root starts at the root.
    EXPECT_EQ(vq::ChooseFolder({"出力フォルダ", "/", folder.Path()}), folder.File("sub"));
    // Here the temporary folder is the starting folder and the root is left empty.
    EXPECT_EQ(vq::ChooseFolder({"", folder.Path(), ""}), folder.File("sub"));
}

TEST_F(ChooserDialogs, ColourStartsOnTheGivenOneAndRefusesAPartOutOfRange) {
    using C = vq::ColorChooserDialog;
    ctx.Dialogs().ExpectModal(C::kTemplateId, [&](DialogDriver& ui) {
        EXPECT_EQ(ui.Text(C::kRed), "255");
        EXPECT_EQ(ui.Text(C::kGreen), "128");
        EXPECT_EQ(ui.Text(C::kBlue), "0");
        // One above the largest value a colour part can have; red and green stay as they were
        // given, so only blue differs in the result.
        ui.SetText(C::kBlue, "256");
        ui.AnswerMessage("0 から 255 までの整数を入力してください。", vq::IdOk);
        ui.Click(vq::IdOk);
        EXPECT_FALSE(ui.HasEnded());
        ui.SetText(C::kBlue, "64").Click(vq::IdOk);
    });
    EXPECT_EQ(vq::ChooseColor({vq::MakeColorRef(255, 128, 0)}), vq::MakeColorRef(255, 128, 64));
    ctx.Dialogs().ExpectModal(C::kTemplateId, [](DialogDriver& ui) { ui.Click(vq::IdCancel); });
    // Cancelling gives no value rather than the initial colour, so a caller can tell it from
    // choosing the same colour again.
    EXPECT_EQ(vq::ChooseColor({0x606060}), std::nullopt);
}

TEST(Choosers, ScriptedServiceAnswersInOrderAndKeepsTheRequests) {
    std::vector<std::string> problems;
    {
        // The service is declared before the context that holds its address and so outlives it.
        // The list of problems lies outside the block, because the last one is reported only as
        // the block ends.
        vq::ScriptedChooserService choosers([&](const std::string& p) { problems.push_back(p); });
        vq::AppContext context;
        context.Provide<vq::ChooserService>(&choosers);
        vq::ScopedContext scope(context);

        choosers.ExpectFiles({"/w/a.mcn"});
        choosers.ExpectFolder(std::nullopt);
        EXPECT_EQ(vq::ChooseFiles({FileChooserMode::Open, "M (*.mcn)|*.mcn|", "/w"}),
                  (std::vector<std::string>{"/w/a.mcn"}));
        EXPECT_EQ(vq::ChooseFolder({"", "/w", ""}), std::nullopt);
        EXPECT_TRUE(problems.empty());
        EXPECT_EQ(choosers.FileRequests().at(0).filter, "M (*.mcn)|*.mcn|");
        EXPECT_EQ(choosers.FolderRequests().at(0).initialFolder, "/w");

        choosers.ExpectColor(0x123456);
        EXPECT_EQ(vq::ChooseColor({0x606060}), 0x123456u);
        EXPECT_EQ(choosers.ColorRequests().at(0).initial, 0x606060u);

        // With no answer queued the call returns an empty choice and reports a problem.
        EXPECT_TRUE(vq::ChooseFiles({}).empty());
        // Never asked for, so it becomes the second problem.
        choosers.ExpectFolder("/x");
    }
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("unexpected file choice"), std::string::npos);
    EXPECT_NE(problems[1].find("folder choice was not made"), std::string::npos);
}

}  // namespace
