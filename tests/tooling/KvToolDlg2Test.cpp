/*
 * Checks the modal tool picker and the small dialog that renumbers tools. The picker works on its
 * own copy of the shared library files, so the tests rewrite those files behind it and watch when
 * the copy follows: MarkChanged sets a flag, ReloadData(1) acts on that flag and clears it, and
 * ReloadData(0) reads regardless. Scripts for a modal run must be registered before PickTool or
 * DoModal, since those calls return only after the dialog has ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DataExchange.h"
#include "platform/DialogDriver.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvToolDlg2.h"
#include "tooling/KvToolNoDlg.h"

namespace {

using T = KvToolDlg2;

class KvToolDlg2Test : public vqtest::ToolFolderFixture {
protected:
    // The files must exist before a test constructs its picker. The writing sits in a void helper
    // because gtest's ASSERT macros cannot be used directly in a constructor.
    KvToolDlg2Test() { WriteTools({"D10-FLAT", "BALL-6.0"}); }

    // Starts from an empty library on each call, so the file afterwards holds just these names.
    void WriteTools(const std::vector<std::string>& names) {
        KvToolLibrary library;
        for (const std::string& name : names) {
            KvToolRecord tool;
            tool.name = name;
            tool.diam = 6;
            ASSERT_TRUE(library.AppendTool(tool));
        }
        ASSERT_EQ(library.WriteToolFile(SharedLibraryPath(Place(), ".tld"), true), 1);
    }

    std::vector<std::string> ListedTools(KvToolDlg2& picker) {
        std::vector<std::string> names;
        for (const KvToolRecord& tool : picker.Tools().Tools()) names.push_back(tool.name);
        return names;
    }
};

TEST_F(KvToolDlg2Test, ReloadsOnlyAfterTheLibrariesWereMarkedChanged) {
    KvToolDlg2 picker(param_, ToolEnv(), Place());
    EXPECT_EQ(ListedTools(picker), (std::vector<std::string>{"D10-FLAT", "BALL-6.0"}));

    WriteTools({"D10-FLAT", "BALL-6.0", "DRILL-3.0"});
    EXPECT_EQ(picker.ReloadData(1), 1);
    EXPECT_EQ(picker.Tools().Count(), 2);  // not marked: the copy stays

    picker.MarkChanged();
    picker.ReloadData(1);
    EXPECT_EQ(picker.Tools().Count(), 3);
    EXPECT_EQ(picker.IsChanged(), 0);

    // The flag was cleared by the last reload, so this change on disk stays unseen until
    // ReloadData(0).
    WriteTools({"ONLY"});
    picker.ReloadData(1);  // a second call does nothing
    EXPECT_EQ(picker.Tools().Count(), 3);
    picker.ReloadData(0);  // folders changed: always
    EXPECT_EQ(ListedTools(picker), (std::vector<std::string>{"ONLY"}));
}

TEST_F(KvToolDlg2Test, PicksTheToolOfTheRowSelectedLastOnReadOnlyPages) {
    KvToolDlg2 picker(param_, ToolEnv(), Place());
    picker.MarkChanged();
    WriteTools({"D10-FLAT", "BALL-6.0", "DRILL-3.0"});
    // This only registers the script. It runs inside PickTool below, which reloads first because
    // of the MarkChanged above, hence three rows instead of two.
    ctx_.Dialogs().ExpectModal(T::kTemplateId, [&](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Items(T::kTabs), (std::vector<std::string>{"工具", "チャック・ホルダ"}));
        vq::DialogDriver tools(picker.ToolPage());
        EXPECT_EQ(tools.RowCount(KvToolSetDlg::kList), 3);  // reloaded before the run
        // The copies are never edited.
        for (int id : {KvToolSetDlg::kEdit, KvToolSetDlg::kDelete, KvToolSetDlg::kAddUpdate,
                       KvToolSetDlg::kCancelEdit}) {
            EXPECT_FALSE(tools.IsVisible(id)) << id;
        }
        EXPECT_FALSE(picker.HolderPage().IsVisible());
        ui.Select(T::kTabs, T::kHolderTab);
        EXPECT_TRUE(picker.HolderPage().IsVisible());
        EXPECT_FALSE(picker.ToolPage().IsVisible());
        ui.Select(T::kTabs, T::kToolTab);
        // Row 0 is selected first so that the result shows the later choice, row 2, being
        // returned.
        tools.Select(KvToolSetDlg::kList, 0).Select(KvToolSetDlg::kList, 2);
        ui.Click(vq::IdOk);
    });
    EXPECT_EQ(picker.PickTool(), std::optional<std::string>("DRILL-3.0"));
    EXPECT_EQ(picker.IsInitialised(), 1);

    ctx_.Dialogs().ExpectModal(T::kTemplateId, [&](vq::DialogDriver& ui) {
        vq::DialogDriver tools(picker.ToolPage());
        // The selection outlives the first run. Row 1 is then selected but the dialog is closed
        // without OK, so no name may come back.
        EXPECT_EQ(tools.SelectedRows(KvToolSetDlg::kList), (std::vector<int>{2}));
        tools.Select(KvToolSetDlg::kList, 1);
        ui.Close();
    });
    EXPECT_EQ(picker.PickTool(), std::nullopt);  // cancelled
}

TEST(KvToolNoDlg, TakesStartsFromOneToAThousandAndStepsUpToTen) {
    struct Case {
        const char* start;
        const char* step;
        bool accepted;
    };
    // Each limit is tried on both sides, except the lower limit of the step, whose accepted value
    // 1 is used in the start cases.
    const Case cases[] = {{"1", "1", true},     {"1000", "10", true}, {"0", "1", false},
                          {"1001", "1", false}, {"5", "0", false},    {"5", "11", false}};
    for (const Case& c : cases) {
        vqtest::TestContext ctx;
        KvToolNoDlg dlg;
        ctx.Dialogs().ExpectModal(KvToolNoDlg::kTemplateId, [&](vq::DialogDriver& ui) {
            EXPECT_EQ(ui.Text(KvToolNoDlg::kStart), "1");
            EXPECT_EQ(ui.Text(KvToolNoDlg::kStep), "1");
            ui.SetText(KvToolNoDlg::kStart, c.start).SetText(KvToolNoDlg::kStep, c.step);
            if (!c.accepted) {
                // The message depends on which field is wrong, so the expected range is 1 to 1000
                // for the start and 1 to 10 for the step.
                const bool startBad = std::string(c.start) == "0" || std::string(c.start) == "1001";
                ui.AnswerMessage(
                    startBad ? vq::IntRangeMessage(1, 1000) : vq::IntRangeMessage(1, 10), vq::IdOk);
            }
            ui.Click(vq::IdOk);
            EXPECT_EQ(ui.HasEnded(), c.accepted) << c.start << " " << c.step;
            // A refused OK leaves the dialog open, so the script has to close it; DoModal then
            // returns IdCancel.
            if (!ui.HasEnded()) ui.Close();
        });
        EXPECT_EQ(dlg.DoModal(), c.accepted ? vq::IdOk : vq::IdCancel) << c.start << " " << c.step;
    }
}

TEST(KvToolNoDlg, RenumbersInListOrderOverTheOldNumbers) {
    std::vector<KvToolRecord> tools(4);
    const int old[] = {3, 1, 2, 9};
    for (int i = 0; i < 4; ++i) tools[i].no = old[i];
    KvToolNoDlg dlg;
    dlg.start = 2;  // the new numbers overlap the old ones
    // Position in the list decides, not the old number: 3, 1, 2, 9 become 2, 3, 4, 5, although the
    // third tool held 2 before.
    dlg.Renumber(tools);
    EXPECT_EQ((std::vector<int>{tools[0].no, tools[1].no, tools[2].no, tools[3].no}),
              (std::vector<int>{2, 3, 4, 5}));
    dlg.start = 1000;
    dlg.step = 10;
    dlg.Renumber(tools);
    // 1000 + 3 × 10 = 1030: the limit of 1000 applies to the start typed in, not to the numbers
    // that result.
    EXPECT_EQ(tools[3].no, 1030);
}

}  // namespace
