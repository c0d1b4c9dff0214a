/*
 * Checks how the panel turns typed column names and a converter path into settings and back. The
 * fixture keeps the settings path and the files to choose in one temporary folder. A chosen
 * program shows in the panel first and reaches the settings only with IdOk, so the tests look at
 * the control and the KvParam separately. Message boxes and file choices are queued before the
 * click that asks for them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

#include "foundation/KvParam.h"
#include "platform/DialogDriver.h"
#include "shell/panels/KvOptionSet.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using S = KvOptionSet;

class KvOptionSetTest : public ::testing::Test {
protected:
    KvOptionSetTest() { settings.path = folder.File("Varnquil.ini"); }
    vq::DialogDriver Open() {
        dlg.emplace(folder.File("Varnquil"), [] {});
        dlg->Create();
        dlg->LoadFromParam(settings);
        return vq::DialogDriver(*dlg);
    }
    vqtest::TestContext ctx;
    vqtest::TempFolder folder;
    KvParam settings{KvParam::DefaultsOnly{}};
    std::optional<S> dlg;
};

TEST_F(KvOptionSetTest, ColumnFieldsRoundTripThroughTheSettingsFile) {
    auto ui = Open();
    EXPECT_EQ(ui.Text(S::kNcPos), "B");  // the default column
    EXPECT_EQ(ui.Text(S::kProjPos), "");
    ui.SetText(S::kNoPos, "(B3)").SetText(S::kNcPos, "").SetText(S::kToolPos, "AA").Click(vq::IdOk);
    // An emptied field is stored as -1, which is distinct from the default column B.
    EXPECT_EQ(settings.csvNcPos, -1);
    EXPECT_EQ(settings.csvNoPos, KvParam::ParseColumnName("(B3)"));

    // This object starts from defaults, where the NC column is B, so the empty text below can only
    // come from the file.
    KvParam reread{KvParam::DefaultsOnly{}};
    ASSERT_EQ(reread.LoadFile(settings.path, true), 1);
    dlg->LoadFromParam(reread);
    EXPECT_EQ(ui.Text(S::kNoPos), "(B3)");
    EXPECT_EQ(ui.Text(S::kNcPos), "");
    EXPECT_EQ(ui.Text(S::kToolPos), "AA");
}

TEST_F(KvOptionSetTest, OnlyAnExecutableFileBecomesTheConverter) {
    auto ui = Open();
    const std::string text = folder.File("readme.txt");
    std::ofstream(text) << "x";
    ctx.Choosers().ExpectFiles({text});
    ctx.Messages().Expect("変換プログラム (" + text + ") が実行できません。", vq::IdOk);
    ui.Click(S::kChooseProgram);
    EXPECT_EQ(ui.Text(S::kTransExe), "");

    const std::string conv = folder.File("conv");
    std::ofstream(conv) << "#!/bin/sh\n";
    ::chmod(conv.c_str(), 0755);
    ctx.Choosers().ExpectFiles({conv});
    ui.Click(S::kChooseProgram);
    EXPECT_EQ(ui.Text(S::kTransExe), conv);
    EXPECT_EQ(settings.transExe, "");  // only "更新" stores it
    ui.Click(vq::IdOk);
    EXPECT_EQ(settings.transExe, conv);

    // A path typed in is held to the same rule, and nothing is stored.
    ui.SetText(S::kTransExe, text).SetText(S::kLines, "5");
    // The refusal covers the whole panel: the 5 typed for the lines is dropped with the path, and
    // csvLine stays 1.
    ctx.Messages().Expect("変換プログラム (" + text + ") が実行できません。", vq::IdOk);
    ui.Click(vq::IdOk);
    EXPECT_EQ(settings.transExe, conv);
    EXPECT_EQ(settings.csvLine, 1);
}

TEST_F(KvOptionSetTest, TheClientDoesNotBecomeTheConverter) {
    auto ui = Open();
    const std::string client = folder.File("Meshrequest");
    // The file is made executable, so a missing execute permission cannot be the reason that
    // transExe stays empty.
    std::ofstream(client) << "#!/bin/sh\nexit 0\n";
    ::chmod(client.c_str(), 0755);
    ctx.Messages().Expect("この PC を、変換クライアントにしますか？", vq::IdOk);
    ui.Click(S::kClient).Click(vq::IdOk);
    EXPECT_EQ(settings.transExe, "");
}

}  // namespace
