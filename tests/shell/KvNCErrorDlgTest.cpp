/*
 * Checks how the error panel steps through its list, saves and loads it, and clears its fields
 * when the list changes. Errors are added straight to the dialog, and the texts are read back
 * through the driver. The fake services supply program names and record the moves and activations
 * the dialog asks for. Process and block are stored from 0 and shown from 1, while the error
 * number counts from 1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/KvErrorCause.h"
#include "platform/DialogDriver.h"
#include "shell/panels/KvNCErrorDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using NCED = KvNCErrorDlg;

class FakeErrorServices : public KvNCErrorDlgServices {
public:
    // Process 0 has no program name; the others are named by their shown number, so process 1
    // gives P2.nc.
    std::string ProgramFileName(int process) override {
        return process == 0 ? "" : "P" + std::to_string(process + 1) + ".nc";
    }
    void ShowErrorMove(const KvNCErrorItem& item) override { shown.push_back(item); }
    void ActivatePrevious() override { ++previous; }

    std::vector<KvNCErrorItem> shown;
    int previous = 0;
};

// The dialog takes the services and the driver takes the dialog, so the order of the members
// matters.
class KvNCErrorDlgTest : public ::testing::Test {
protected:
    KvNCErrorDlgTest() { dlg.Create(); }

    vqtest::TestContext ctx;
    FakeErrorServices services;
    KvNCErrorDlg dlg{services, nullptr};
    vq::DialogDriver ui{dlg};
};

TEST_F(KvNCErrorDlgTest, ArrowsStepWithinTheList) {
    // Process 1 and block 9 are shown as 2 and 10.
    dlg.AddError({1, 9, 0x20, {1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(ui.Text(NCED::kCount), "1");
    // One error: both arrows show it.
    ui.Click(NCED::kNext);
    EXPECT_EQ(ui.Text(NCED::kNumber), "1");
    ui.Click(NCED::kPrevious);
    EXPECT_EQ(ui.Text(NCED::kProcess), "2");
    EXPECT_EQ(ui.Text(NCED::kBlock), "10");
    EXPECT_EQ(ui.Text(NCED::kFile), "P2.nc");
    EXPECT_EQ(ui.Text(NCED::kCause), GetErrorCauseText(0x20, nullptr));
    // With a single error neither arrow can move on, yet each click shows the error again, which
    // makes two recorded moves.
    ASSERT_EQ(services.shown.size(), 2u);
    EXPECT_EQ(services.shown.back().to[2], 6.0f);

    dlg.AddError({2, 0, 0x20, {}, {}});
    dlg.AddError({0, 3, 0x20, {}, {}});
    // A typed number beyond the end is limited to the last error, here the third. Its process 0 is
    // shown as 1.
    ui.SetText(NCED::kNumber, "999").Click(NCED::kNext);
    EXPECT_EQ(ui.Text(NCED::kNumber), "3");
    EXPECT_EQ(ui.Text(NCED::kProcess), "1");
    EXPECT_EQ(ui.Text(NCED::kFile), "P2.nc");  // an empty slot keeps the name before
    ui.Click(NCED::kPrevious);
    EXPECT_EQ(ui.Text(NCED::kFile), "P3.nc");

    ui.Click(vq::IdCancel);
    EXPECT_EQ(services.previous, 1);
}

TEST_F(KvNCErrorDlgTest, EmptyListAndLoadedList) {
    // An empty list returns 0 and puts the message in the cause field.
    EXPECT_EQ(dlg.ShowError(1), 0);
    EXPECT_EQ(ui.Text(NCED::kCause), "エラーはありません。");

    vqtest::TempFolder dir;
    dlg.AddError({4, 1, 0x20, {}, {}});
    dlg.AddError({5, 2, 0x20, {}, {}});
    ASSERT_EQ(dlg.SaveErrorList(dir.File("a.htm")), 1);
    dlg.ClearErrors();
    EXPECT_EQ(ui.Text(NCED::kCount), "0");
    // Saving under a.htm also leaves a.lst, and it is this second file that brings the errors
    // back.
    ASSERT_EQ(dlg.LoadErrorList(dir.File("a.lst")), 1);
    EXPECT_EQ(ui.Text(NCED::kCount), "2");
    dlg.ShowError(2);
    EXPECT_EQ(ui.Text(NCED::kProcess), "6");
}

// A list emptied or replaced (a calculation's start, a project opened with its own list or none)
// leaves no step, block, program or cause of the error the panel showed.
TEST_F(KvNCErrorDlgTest, AnEmptiedOrReplacedListShowsNoErrorOfTheOneBefore) {
    vqtest::TempFolder dir;
    // A calculation that found nothing leaves a list file without errors.
    ASSERT_EQ(dlg.SaveErrorList(dir.File("none.htm")), 1);
    dlg.AddError({7, 40, 0x20, {}, {}});
    ASSERT_EQ(dlg.SaveErrorList(dir.File("one.htm")), 1);
    dlg.ClearErrors();
    // Each way replaces the list by another route, with the error count expected afterwards.
    const struct {
        const char* way;
        std::function<void()> replace;
        const char* count;
    } ways[] = {
        {"cleared", [&] { dlg.ClearErrors(); }, "0"},
        {"loaded without errors", [&] { dlg.LoadErrorList(dir.File("none.htm")); }, "0"},
        {"loaded with another", [&] { dlg.LoadErrorList(dir.File("one.htm")); }, "1"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        dlg.ClearErrors();
        // Three errors are added and the third is shown, so that the fields hold text before the
        // replacement. On a panel that was blank from the start the checks below would prove
        // nothing.
        for (int i = 1; i <= 3; ++i) dlg.AddError({i, 26, 0x20, {}, {}});
        ASSERT_EQ(dlg.ShowError(3), 1);
        ASSERT_EQ(ui.Text(NCED::kFile), "P4.nc");
        w.replace();
        EXPECT_EQ(ui.Text(NCED::kCount), w.count);
        // The number returns to 1 even for an empty list. The other fields stay blank even when
        // the loaded list has an error, since loading alone does not show it.
        EXPECT_EQ(ui.Text(NCED::kNumber), "1");
        for (const int control : {NCED::kProcess, NCED::kBlock, NCED::kFile, NCED::kCause}) {
            EXPECT_EQ(ui.Text(control), "") << control;
        }
    }
}

}  // namespace
