#include <gtest/gtest.h>

#include "platform/DialogDriver.h"
#include "shell/panels/KvOptionMouseDlg.h"
#include "tests/support/TestContext.h"

namespace {

using OMD = KvOptionMouseDlg;

// Distinct defaults: left button with no key, Shift, Ctrl, Alt; right button alone.
const OMD::Values kStart = {0 + 256, 1 + 256, 2 + 256, 4 + 256, 0 + 1024};

class KvOptionMouseDlgTest : public ::testing::Test {
protected:
    vq::DialogDriver Open(const OMD::Values& values) {
        dlg.emplace(values);
        dlg->Create();
        return vq::DialogDriver(*dlg);
    }
    vqtest::TestContext ctx;
    std::optional<OMD> dlg;
};

TEST_F(KvOptionMouseDlgTest, StoredValuesOpenAsTheirListEntries) {
    struct Case {
        int value, modifier, button;
    } cases[] = {
        {0, 0, 0},            // nothing stored: button only, left
        {2 + 512, 2, 1},      // Ctrl, middle
        {4 + 1024, 3, 2},     // Alt, right
        {1 + 2 + 256, 2, 0},  // a later bit wins
    };
    for (const Case& c : cases) {
        auto ui = Open({c.value, 0, 0, 0, 0});
        EXPECT_EQ(ui.Selection(OMD::kFirstModifier), c.modifier) << c.value;
        EXPECT_EQ(ui.Selection(OMD::kFirstButton), c.button) << c.value;
        EXPECT_EQ(ui.Items(OMD::kFirstModifier).size(), 4u);
    }
}

TEST_F(KvOptionMouseDlgTest, ADuplicateAssignmentIsRefusedAndStaysOpen) {
    auto ui = Open(kStart);
    // Zoom and pan both Ctrl with the left button.
    ui.Select(OMD::kFirstModifier, 2).Select(OMD::kFirstModifier + 1, 2);
    ctx.Messages().Expect("同じ操作の機能があります。", vq::IdOk);
    ui.Click(vq::IdOk);
    EXPECT_NE(ui.EndCode(), vq::IdOk);
    EXPECT_EQ(dlg->GetValues(), kStart);

    // The same button with another modifier is accepted and encoded.
    ui.Select(OMD::kFirstModifier + 1, 3).Select(OMD::kFirstModifier + 2, 0);
    ui.Select(OMD::kFirstModifier + 3, 1).Select(OMD::kFirstButton + 3, 2);
    ui.Click(vq::IdOk);
    EXPECT_EQ(ui.EndCode(), vq::IdOk);
    EXPECT_EQ(dlg->GetValues(), (OMD::Values{2 + 256, 4 + 256, 0 + 256, 1 + 1024, 1024}));
}

TEST_F(KvOptionMouseDlgTest, CancelKeepsTheValues) {
    auto ui = Open(kStart);
    ui.Select(OMD::kFirstButton, 2).Click(vq::IdCancel);
    EXPECT_EQ(ui.EndCode(), vq::IdCancel);
    EXPECT_EQ(dlg->GetValues(), kStart);
}

}  // namespace
