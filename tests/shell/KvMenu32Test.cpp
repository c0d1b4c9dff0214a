// The floating tool bar: its commands with their Shift variants, folding, hints and pictures.

#include <gtest/gtest.h>

#include <set>

#include "foundation/KvParam.h"
#include "platform/DialogDriver.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenu32.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/view/KvView.h"
#include "tests/shell/MenuTestSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

// The bar works on the menu, and both use the main object in f, so the members are declared in
// that order and destroyed in reverse. Tests set modifiers to simulate held keys; focused counts
// the calls of either focus callback.
class KvMenu32Test : public testing::Test {
protected:
    KvMenu32Test() {
        KvGLMenuEnv env;
        env.focusMainWindow = [this] { ++focused; };
        env.view = &view;
        // The report of the missing machine file must be expected before the menu and the bar are
        // built.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), f.Main().Settings(), env);
        // The bar asks for the modifier keys through this callback, so a test can change them at
        // any time without building a new bar.
        bar = std::make_unique<KvMenu32>(
            *menu, f.Main().Settings(),
            KvMenu32Env{[this] { return modifiers; }, [this] { ++focused; }});
        bar->CreateBar();
    }

    vqtest::ShellFixture f;
    KvView view{f.Main().Settings()};
    std::unique_ptr<KvGLMenu> menu;
    std::unique_ptr<KvMenu32> bar;
    int modifiers = 0;
    int focused = 0;
};

TEST_F(KvMenu32Test, ShiftChoosesTheWizardOrTheBottomViewWhereTheButtonHasThem) {
    // The sheet variant matters to the first project button: with 7 a plain click means the wizard
    // and Shift a new project, while with 3 both mean a new project. Button 1423 turns to the
    // bottom view with Shift, and 1416 ignores it. Control 1410 has no command, which is reported
    // as 0.
    const struct {
        int sheetVariant;
        int modifiers;
        int control;
        int command;
    } cases[] = {
        {7, 0, 1411, KvCmd::kWizard},
        {7, vq::ModShift, 1411, KvCmd::kProjectNew},
        {3, 0, 1411, KvCmd::kProjectNew},
        {3, vq::ModShift, 1411, KvCmd::kProjectNew},
        {3, 0, 1423, KvCmd::kViewTop},
        {3, vq::ModShift, 1423, KvCmd::kViewBottom},
        {7, vq::ModShift, 1416, KvCmd::kWorkOpen},
        {3, 0, 1440, KvCmd::kPickInfo},
        {3, 0, 1410, 0},
    };
    // One bar serves all the cases, so CommandOf has to take the variant and the keys as they are
    // at the call, not as they were when the bar was created.
    for (const auto& c : cases) {
        f.Main().Settings().csvType = c.sheetVariant;
        modifiers = c.modifiers;
        EXPECT_EQ(bar->CommandOf(c.control), c.command)
            << c.control << " variant " << c.sheetVariant << " modifiers " << c.modifiers;
    }

    // The click goes through the dialog manager: Shift-clicking Top shows the bottom view.
    vq::DialogDriver ui(*bar);
    modifiers = vq::ModShift;
    ui.Click(1423);
    // The bottom view is a half turn about both X and Z; the plain click afterwards must take the
    // X turn back to 0.
    EXPECT_EQ(view.angleX, 180);
    EXPECT_EQ(view.angleZ, 180);
    modifiers = 0;
    ui.Click(1423);
    EXPECT_EQ(view.angleX, 0);
    EXPECT_EQ(focused, 2) << "each command gives the focus back";

    // With the wizard's sheet variant the first project button opens the wizard on a new job.
    f.Main().Settings().csvType = 7;
    // Starting the new job raises this message during the click, so it is expected first. Shift
    // was released above, which leaves the wizard as the button's command.
    f.ctx.Messages().Expect("加工機ファイル default.mcn 読み込み時にエラーが発生しました。",
                            vq::IdOk);
    ui.Click(1411);
    EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kWizard));
}

TEST_F(KvMenu32Test, ButtonsOfCommandsWithoutHandlersAreDisabled) {
    vq::DialogDriver ui(*bar);
    for (const KvMenu32::Button& button : KvMenu32::kButtons) {
        // Buttons without a menu command, such as 1410, have no handler to compare with.
        if (button.command == 0) continue;
        // Button 1423 can also stand for command 32803, so it must stay enabled as long as either
        // of its two commands has a handler.
        const bool enabled = menu->IsCommandEnabled(button.command) ||
                             (button.control == 1423 && menu->IsCommandEnabled(32803));
        EXPECT_EQ(ui.IsEnabled(button.control), enabled) << button.control;
    }
    EXPECT_TRUE(ui.IsEnabled(1416));
    // The work editing button: without a work file it says so and shows nothing.
    f.ctx.Messages().Expect("プロジェクトのワークが作成されていません。", vq::IdOk);
    ui.Click(1417);
    // No panel has been opened yet, so a null active panel shows that the refused click opened
    // nothing.
    EXPECT_EQ(menu->Active(), nullptr);
    // The model button opens the model panel.
    ui.Click(1418);
    EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kModelConversion));
    // The calculation button opens the calculation panel.
    ASSERT_TRUE(ui.IsEnabled(1421));
    ui.Click(1421);
    // Without this check the comparison below would also hold if both pointers were null.
    ASSERT_NE(menu->CalcPanel(), nullptr);
    EXPECT_EQ(menu->Active(), menu->CalcPanel());
}

TEST_F(KvMenu32Test, FoldingSwapsTheStripForTheRestoreButtonAndLeavesThePanels) {
    // A panel is opened first so that there is something that folding could wrongly hide or
    // deactivate.
    menu->OnMenuCommand(KvCmd::kAbout);
    KvDialogBase* active = menu->Active();
    ASSERT_NE(active, nullptr);
    // Opening the panel may already have moved the counter. From zero, the final 2 stands for
    // exactly one fold and one unfold.
    focused = 0;
    vq::DialogDriver ui(*bar);
    ui.Click(KvMenu32::kFold);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_TRUE(bar->RestoreWindow().IsVisible());
    EXPECT_EQ(menu->Active(), active);
    EXPECT_TRUE(active->IsVisible());
    // The restore button sits in a window of its own, which needs its own driver.
    vq::DialogDriver restore(bar->RestoreWindow());
    restore.Click(KvMenu32Close::kUnfold);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_FALSE(bar->RestoreWindow().IsVisible());
    EXPECT_EQ(menu->Active(), active);
    EXPECT_EQ(focused, 2);
}

// Runs the same bar twice, with the built-in texts and with a loaded catalogue. Fold and restore
// take texts 41 and 42, while the other two buttons reuse texts in the range of the menu commands.
TEST(KvMenu32Hints, BuiltInHintsOrTheCataloguesMenuTexts) {
    for (bool loaded : {false, true}) {
        vqtest::ShellFixture f;
        KvMsgCatalog catalog;
        // Calling this after the Provide below would replace the loaded catalogue again.
        f.Main();  // the main object installs its own (empty) catalogue
        if (loaded) {
            catalog.LoadBytes(vqtest::MenuCatalogueBytes());
            f.ctx.Context().Provide<KvMsgSource>(&catalog);
        }
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        KvGLMenu menu(f.Main(), f.Main().Settings(), {});
        KvMenu32 bar(menu, f.Main().Settings(), {});
        bar.CreateBar();
        EXPECT_EQ(bar.HintOf(1410), loaded ? "M41" : "メニューを最小化します");
        EXPECT_EQ(bar.HintOf(1420), loaded ? "M42" : "メニューを最大化します");
        EXPECT_EQ(bar.HintOf(1433), loaded ? "M35" : "加工機");
        EXPECT_EQ(bar.HintOf(1435), loaded ? "M19" : "２点間距離(ビュー)");
        // The catalogue is declared after the fixture and destroyed before it, so its address is
        // withdrawn at the end of each round.
        f.ctx.Context().Provide<KvMsgSource>(nullptr);
    }
}

TEST(KvMenu32Pictures, EveryButtonHasItsOwnPictureInItsFamilyColour) {
    std::set<std::vector<std::uint32_t>> seen;
    // The restore button is not in kButtons, so it is added by hand to be checked with the others.
    std::vector<int> controls{KvMenu32Close::kUnfold};
    for (const KvMenu32::Button& button : KvMenu32::kButtons) controls.push_back(button.control);
    constexpr int n = KvMenu32::kPictureSize;
    for (int control : controls) {
        const std::vector<std::uint32_t> pixels = KvMenu32::ButtonPicture(control);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(n * n)) << control;
        // The top byte of a pixel is its alpha: 0 is transparent, 0xFF opaque.
        EXPECT_EQ(pixels[0] >> 24, 0u) << "the cut corner is transparent";
        EXPECT_EQ(pixels[n * n / 2 + 2] >> 24, 0xFFu) << control;
        int white = 0;
        for (std::uint32_t p : pixels) white += p == 0xFFFFFFFFu;
        EXPECT_GT(white, 8) << control << ": the label is drawn";
        // The insertion fails when an identical picture is already in the set, so a repeat is
        // found without comparing pairs.
        EXPECT_TRUE(seen.insert(pixels).second) << control << " repeats another picture";
    }
    // Families share their colour: the two open buttons differ in colour, not only in place.
    const auto project = KvMenu32::ButtonPicture(1412);
    const auto work = KvMenu32::ButtonPicture(1416);
    // Index n * 22 + 3 is row 22, column 3. Comparing the same spot in each picture tests the
    // colour: 1412 matches 1411 of its own family and differs from 1416.
    EXPECT_NE(project[n * 22 + 3], work[n * 22 + 3]);
    EXPECT_EQ(project[n * 22 + 3], KvMenu32::ButtonPicture(1411)[n * 22 + 3]);
    // An unknown control still gets a picture of full size, with all pixels transparent.
    EXPECT_TRUE(KvMenu32::ButtonPicture(9999) == std::vector<std::uint32_t>(n * n, 0u));
}

}  // namespace
