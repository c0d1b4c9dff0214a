// The folder choice of the instruction-sheet import: which of "データ", "RH" and "LH" can be
// chosen, what is chosen first, and the relative folder it gives back.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ResolveRelativePath.h"
#include "platform/DialogDriver.h"
#include "project/KvFolderSelD.h"
#include "tests/support/TestContext.h"

namespace {

using D = KvFolderSelD;

struct ChoiceCase {
    const char* what;
    std::vector<std::string> names;
    int preselected;  // the radio checked on opening
    std::vector<int> enabled;
    int click;  // a radio to choose before OK; 0 for none
    int endCode;
    std::optional<std::string> folder;
};

const ChoiceCase kChoices[] = {
    {"all three: データ first",
     {"LH", "データ", "RH"},
     D::kData,
     {D::kData, D::kRight, D::kLeft},
     D::kLeft,
     vq::IdOk,
     ".\\LH"},
    {"RH and LH: RH first, データ off",
     {"LH", "RH"},
     D::kRight,
     {D::kRight, D::kLeft},
     0,
     vq::IdOk,
     ".\\RH"},
    {"LH among others", {"work", "LH", "old"}, D::kLeft, {D::kLeft}, 0, vq::IdOk, ".\\LH"},
    // Other letters or letter case are other folders: every radio is off (the first stays
    // checked) and OK acts as Cancel.
    {"none of the three",
     {"rh", "Lh", "データ2", " RH"},
     D::kData,
     {},
     0,
     vq::IdCancel,
     std::nullopt},
    {"no names", {}, D::kData, {}, 0, vq::IdCancel, std::nullopt},
};

TEST(KvFolderSelD, OnlyTheFoldersFoundCanBeChosenAndTheChoiceComesBackRelative) {
    vqtest::TestContext ctx;
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(c.what);
        KvFolderSelD dialog(c.names);
        ctx.Dialogs().ExpectModal(D::kTemplateId, [&](vq::DialogDriver& ui) {
            for (int id : {D::kData, D::kRight, D::kLeft}) {
                const bool on =
                    std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
                EXPECT_EQ(ui.IsEnabled(id), on) << id;
                EXPECT_EQ(ui.Checked(id), id == c.preselected ? 1 : 0) << id;
            }
            if (c.click) ui.Click(c.click);
            ui.Click(vq::IdOk);
        });
        EXPECT_EQ(dialog.DoModal(), c.endCode);
        EXPECT_EQ(dialog.GetFolder(), c.folder);
    }
}

TEST(KvFolderSelD, TheRelativeFolderResolvesBesideTheSheetAndCancelGivesNothing) {
    vqtest::TestContext ctx;
    const std::vector<std::string> names{"データ", "RH"};
    KvFolderSelD dialog(names);
    ctx.Dialogs().ExpectModal(D::kTemplateId, [](vq::DialogDriver& ui) {
        EXPECT_THROW(ui.Click(D::kLeft), vq::DriverError) << "LH was not found";
        ui.Click(D::kRight).Click(vq::IdOk);
    });
    ASSERT_EQ(dialog.DoModal(), vq::IdOk);
    ASSERT_EQ(dialog.GetFolder(), ".\\RH");
    EXPECT_EQ(ResolveRelativePath("/jobs/A12/sheet.csv", *dialog.GetFolder()), "/jobs/A12/RH");

    KvFolderSelD cancelled(names);
    ctx.Dialogs().ExpectModal(
        D::kTemplateId, [](vq::DialogDriver& ui) { ui.Click(D::kRight).Click(vq::IdCancel); });
    EXPECT_EQ(cancelled.DoModal(), vq::IdCancel);
}

}  // namespace
