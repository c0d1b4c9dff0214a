// The per-process stock panel driven as a user drives it: stock models and materials edited per
// process, kept by the project file; the shape names it collects; the preparation that puts a
// work-change script before each group of processes starting from another stock.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/KvMaterialTable.h"
#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "shell/panels/KvZebStockDlg.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/BatchProject.h"
#include "tests/support/TempFolder.h"

namespace {

using D = KvZebStockDlg;

// Drives the per-process stock panel against a real project and material register in a temporary
// folder. Each test first sets up its processes and any shape files, then calls Open(), which
// builds the panel over that state and returns a driver for its controls. Shape conversion and the
// calculation display are replaced by callbacks that only record being called, so a test can tell
// how far an import or a preparation got. Results are read from the project, the files on disk,
// the list cells and those records.
class KvZebStockDlgTest : public vqtest::ProjectFixture, public testing::Test {
protected:
    KvZebStockDlgTest() {
        project.SetPath(folder.File("job.prj"));
        project.importedSource = folder.File("job.csv");
        project.importedKind = 4;
        project.material = "S50C";
        // The register holds S50C only, while the conversion file written next also maps FC250.
        // The last test needs that gap: FC250 converts to a name the register lacks.
        materials.ChangeOrAdd({"S50C", {1, 1, 1, 1, 1, 1}});
        vq::WriteFileAtomically(folder.File("Varnquil.mtb"), "S50C=S50C\r\nFC250=FC250\r\n");
    }

    void Processes(const std::vector<std::string>& stocks) {
        for (std::size_t i = 0; i < stocks.size(); ++i) {
            KvNCData& process = project.Process(static_cast<int>(i));
            // Names count from 1 and slots from 0, so slot 299 holds p300.nc. Only the path is
            // set; no NC file is written.
            process.SetFileName(folder.File("p" + std::to_string(i + 1) + ".nc"));
            process.SetValid(1);
            process.stockName = stocks[i];
        }
        // The count is raised after the slots are filled, so Process() must hand out slots beyond
        // processCount.
        project.processCount = static_cast<int>(stocks.size());
    }

    vq::DialogDriver Open() {
        KvZebStockEnv env;
        env.project = &project;
        env.materials = &materials;
        env.conversionFile = folder.File("Varnquil.mtb");
        env.convertShapes = [this](const std::string& from, const std::string& material,
                                   const std::vector<std::string>& names) {
            // Records "source|material|number of names" and reports success without producing a
            // file, so a test that needs .zmp works must write them through Works().
            conversions.push_back(from + "|" + material + "|" + std::to_string(names.size()));
            return 1;
        };
        env.showCalculation = [this] { calculationShown = true; };
        dlg.emplace(std::move(env));
        dlg->Create();
        dlg->ActivatePanel();
        return vq::DialogDriver(*dlg);
    }

    void Touch(const std::string& name) {
        // The content is just the file's own name: conversion is stubbed, so these files only have
        // to exist.
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File(name), name));
    }
    // The stored works of the shapes, each a block of its own height.
    void Works(const std::vector<std::string>& names) {
        // Heights step by 5, so {"SURF1", "A", "B"} gives 10, 15 and 20. Different heights keep
        // the files distinguishable when Work.zmp is compared with A.zmp.
        float height = 10;
        for (const std::string& name : names) {
            vqtest::BatchProject::WriteBox(folder.File(name + ".zmp"), height);
            height += 5;
        }
    }

    vqtest::TempFolder folder;
    KvProject project{Env()};
    KvMaterialTable materials;
    // Declared after project and materials, so it is destroyed before them; the panel's
    // environment points at both.
    std::optional<D> dlg;
    std::vector<std::string> conversions;
    bool calculationShown = false;
};

TEST_F(KvZebStockDlgTest, EachProcessKeepsItsOwnStockModelAndMaterialThroughTheProjectFile) {
    Processes({"", ""});
    auto ui = Open();
    ASSERT_EQ(ui.RowCount(D::kList), 2);
    EXPECT_EQ(ui.Cell(D::kList, 1, 0), "  2");
    EXPECT_EQ(ui.Cell(D::kList, 1, 1), "p2.nc");
    EXPECT_FALSE(ui.IsEnabled(D::kStockModel));

    const char* stocks[] = {"STOCK1", "STOCK2"};
    const char* materialsOf[] = {"S50C", "FC250"};
    for (int row = 0; row < 2; ++row) {
        ui.Select(D::kList, row).Click(D::kEdit);
        // Edit mode: only the edits and their two buttons answer.
        EXPECT_FALSE(ui.IsEnabled(D::kList));
        EXPECT_FALSE(ui.IsEnabled(vq::IdOk));
        EXPECT_FALSE(ui.IsVisible(D::kEdit));
        ui.SetText(D::kStockModel, stocks[row])
            .SetText(D::kMaterial, materialsOf[row])
            .Click(D::kUpdate);
        EXPECT_TRUE(ui.IsEnabled(D::kList));
    }
    EXPECT_EQ(ui.Cell(D::kList, 0, 2), "STOCK1");
    EXPECT_EQ(ui.Cell(D::kList, 1, 3), "FC250");
    // A cancelled edit changes nothing.
    ui.Select(D::kList, 0).Click(D::kEdit).SetText(D::kStockModel, "OTHER").Click(D::kCancelEdit);
    EXPECT_EQ(ui.Cell(D::kList, 0, 2), "STOCK1");

    // OK was never clicked, so Update alone must have stored the values in the project. Reading
    // into a second project shows that they come from the file and not from memory.
    ASSERT_EQ(project.WriteFile(folder.File("job.prj")), 1);
    KvProject reopened{Env()};
    ASSERT_EQ(reopened.ReadFile(folder.File("job.prj")), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reopened.Process(i).stockName, stocks[i]);
        EXPECT_EQ(reopened.Process(i).materialName, materialsOf[i]);
    }
    // Clicking a row shows what the process has.
    ui.Select(D::kList, 1);
    EXPECT_EQ(ui.Text(D::kStockModel), "STOCK2");
    EXPECT_EQ(ui.Text(D::kMaterial), "FC250");
}

TEST_F(KvZebStockDlgTest, ASheetFolderWithOnlyInterferenceSurfacesRefusesTheImport) {
    Processes({"STOCK1"});
    // The name fits SURF*.igs, yet the import must still report that no such file was found: the
    // _K surface does not count.
    Touch("SURF1_K.igs");
    auto ui = Open();
    ui.AnswerMessage("SURF*.igs が見つかりません。\nCSV ファイルと同じフォルダに追加してください。",
                     vq::IdOk)
        .Click(D::kImport);
    EXPECT_EQ(dlg->ImportStatus(), -1);
    EXPECT_TRUE(conversions.empty());
}

TEST_F(KvZebStockDlgTest, AStockModelWithoutItsIgesFileStopsTheImport) {
    Processes({"STOCK1", "STOCK2"});
    Touch("SURF1.igs");
    // With SURF1 and STOCK1 present, STOCK2 is the only gap. The import must stop before
    // converting anything, even the shapes that are there.
    Touch("STOCK1.igs");
    auto ui = Open();
    ui.AnswerMessage(
          "STOCK2.igs が見つかりません。\nCSV ファイルと同じフォルダに追加してください。", vq::IdOk)
        .Click(D::kImport);
    EXPECT_EQ(dlg->ImportStatus(), -1);
    EXPECT_TRUE(conversions.empty());
}

TEST_F(KvZebStockDlgTest, PreparationPutsOneScriptBeforeEachGroupAfterTheFirst) {
    Processes({"A", "B", "B"});
    Touch("SURF1.igs");
    Works({"SURF1", "A", "B"});
    auto ui = Open();
    ui.Click(vq::IdOk);

    // The shapes were imported already: only the calculation switches are set.
    EXPECT_EQ(conversions, (std::vector<std::string>{folder.Path() + "/||3"}));
    // A, B, B has one change of stock, so 3 processes become 4: the script takes slot 1 and the
    // two B processes move to slots 2 and 3.
    ASSERT_EQ(project.processCount, 4);
    EXPECT_EQ(project.Process(1).FilePath(), folder.File("B.scr"));
    EXPECT_TRUE(project.Process(1).IsValid());
    EXPECT_EQ(project.Process(2).stockName, "B");
    EXPECT_EQ(project.Process(0).stockName, "A");
    EXPECT_EQ(ui.Cell(D::kList, 1, 2), " ---");
    // The first group starts from its own stock.
    EXPECT_EQ(vq::ReadWholeFile(folder.File("Work.zmp")), vq::ReadWholeFile(folder.File("A.zmp")));
    EXPECT_EQ(project.workPath, folder.File("Work.zmp"));
    EXPECT_TRUE(calculationShown);
}

TEST_F(KvZebStockDlgTest, PreparationThatWouldPushProcessesPastTheLastSlotChangesNothing) {
    std::vector<std::string> stocks(KvProject::kMaxProcesses, "A");
    // A single B among the A's makes three groups: slots 0-149, 150 and 151-299. Two scripts would
    // be needed, giving 302 processes against the limit of 300.
    stocks[150] = "B";
    Processes(stocks);
    Touch("SURF1.igs");
    Works({"SURF1", "A", "B"});
    auto ui = Open();
    ui.AnswerMessage("工程数の上限 300 を超えるため、ストック変更のスクリプトを挿入できません。",
                     vq::IdOk)
        .Click(vq::IdOk);
    EXPECT_EQ(project.processCount, KvProject::kMaxProcesses);
    // p300.nc still in the last slot shows that nothing was shifted before the refusal.
    EXPECT_EQ(project.Process(KvProject::kMaxProcesses - 1).FilePath(), folder.File("p300.nc"));
    EXPECT_FALSE(calculationShown);
}

TEST_F(KvZebStockDlgTest, AMaterialTheRegisterLacksStopsThePreparation) {
    Processes({"A"});
    // The message shows the name before and after conversion; FC250 maps to itself and is then
    // missing from the register. The refusal must come before shape conversion, so the record
    // stays empty.
    project.Process(0).materialName = "FC250";
    Touch("SURF1.igs");
    auto ui = Open();
    ui.AnswerMessage("登録されていない材質名です。 [FC250 -> FC250]", vq::IdOk).Click(vq::IdOk);
    EXPECT_TRUE(conversions.empty());
    EXPECT_FALSE(calculationShown);
}

}  // namespace
