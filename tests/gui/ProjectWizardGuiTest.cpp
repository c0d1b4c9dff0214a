// The project wizard as the user sees it in a main window of the default size, one picture for
// each of its four pages: the page inside the window, every caption drawn and no control over
// another.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvProjWiz.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"

namespace {

using W = KvProjWiz;

// The controls of each page whose caption must be drawn.
const std::vector<std::vector<int>> kCaptions = {
    {KvProjWizP0::kChooseWorkFolder, KvProjWizP0::kParameters, vq::IdOk},
    {KvProjWizP1::kChooseWork, KvProjWizP1::kWorkConverted, KvProjWizP1::kWorkShift,
     KvProjWizP1::kShowWork, KvProjWizP1::kChooseProduct, KvProjWizP1::kProductConverted,
     KvProjWizP1::kProductShift, KvProjWizP1::kShowProduct, KvProjWizP1::kLoadShapes, vq::IdOk},
    {KvProjWizP2::kChooseSheet, KvProjWizP2::kShapeSheet, KvProjWizP2::kStructureSheet,
     KvProjWizP2::kSheetLoaded, KvProjWizP2::kChooseNcFolder, KvProjWizP2::kChooseSaveFolder,
     KvProjWizP2::kCalculation, vq::IdOk},
    {KvProjWizP3::kShowNc, KvProjWizP3::kStart, KvProjWizP3::kErrors, KvProjWizP3::kReport,
     KvProjWizP3::kCompare, KvProjWizP3::kNextProject, KvProjWizP3::kFinish},
};

class ProjectWizardGui : public testing::TestWithParam<int>, protected vqtest::MainProgramParts {
protected:
    ProjectWizardGui() : MainProgramParts("wizard", 800, 600) {}
};

TEST_P(ProjectWizardGui, ThePageIsDrawnWholeInsideTheWindow) {
    const int page = GetParam();
    menu->OnMenuCommand(KvCmd::kWizard);
    auto* wizard = dynamic_cast<W*>(menu->Panel(KvPanel::kWizard));
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(menu->Active(), wizard);
    // Without a job the first page would keep the wizard: shown without asking.
    wizard->SelectPage(page, false);
    ASSERT_EQ(wizard->ShownPage(), page);

    const std::string png = folder.File("wizard.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    if (const char* keep = std::getenv("VARNQUIL_KEEP_PICTURE")) {
        std::filesystem::copy_file(png, std::string(keep) + "-" + std::to_string(page) + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    for (const vq::LayoutFault& f : host.CheckLayout(*wizard)) {
        ADD_FAILURE() << "control " << f.control << " \"" << f.text << "\" " << f.problem;
    }
    vq::Dialog& shown = wizard->Page(page);
    for (const int id : kCaptions[static_cast<std::size_t>(page)]) {
        const vq::Rect r = shown.ItemScreenRect(id);
        EXPECT_GE(r.x, 0) << id;
        EXPECT_GE(r.y, 0) << id;
        EXPECT_LE(r.Right(), picture.Width()) << id;
        EXPECT_LE(r.Bottom(), picture.Height()) << id;
        EXPECT_GT(picture.DarkPixels(r, 100), 10) << id << ": its caption";
    }
    // The page lies inside its tab's frame.
    const vq::Rect tabs = wizard->ItemScreenRect(W::kTabs);
    const vq::Rect pageRect = shown.ScreenRect();
    EXPECT_GE(pageRect.x, tabs.x);
    EXPECT_LE(pageRect.Right(), tabs.Right());
    EXPECT_LE(pageRect.Bottom(), tabs.Bottom());
}

INSTANTIATE_TEST_SUITE_P(Pages, ProjectWizardGui, testing::Range(0, W::kPageCount));

}  // namespace
