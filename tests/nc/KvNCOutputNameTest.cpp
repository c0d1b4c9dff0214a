/*
 * Checks the path that MakeOutputName builds from a program's own path, an output type and the
 * naming settings. The fixture puts the program and the project in a temporary folder, and each
 * test changes the machine's save settings, the program's files or the project and wizard fields
 * before asking for a name. The naming struct points at the fixture's own machine object, so a
 * change to general takes effect on the next call.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/KvMachineGeneral.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/reports/KvErrorFile.h"
#include "platform/Encoding.h"
#include "tests/nc/NcTestSupport.h"

namespace {

class OutputNameTest : public nctest::NcFixture {
protected:
    OutputNameTest() {
        vq::CreateFolders(folder.File("NC"));
        program.SetFileName(folder.File("NC/A.nc"));
        naming.machine = &general;
        naming.projectPath = folder.File("proj/P.prj");
        naming.projectFolder = folder.File("proj");
    }

    // The name with the temporary folder shown as "T".
    std::string Name(int type) {
        std::string name = MakeOutputName(program, type, naming, nullptr);
        const std::string root = folder.Path();
        // Only a leading temporary folder is replaced, so the expected names hold wherever that
        // folder lies; an empty name or one outside it comes back unchanged.
        if (name.starts_with(root)) name = "T" + name.substr(root.size());
        return name;
    }

    // Initialised before the constructor body runs, which already sets the file name on it.
    KvNCData& program = NewProgram(0);
    KvMachineGeneral general;
    KvOutputNaming naming;
};

TEST_F(OutputNameTest, NamesFollowTheSaveSettingsForEveryType) {
    struct Case {
        int sameFolder;
        int sameName;
        const char* folder;  // SAVE-NC-FOLDER
        int type;
        const char* expected;
    };
    // $NC and $PROJ stand for the program's and the project's folder. Keeping both folder and name
    // would give A.nc, the program itself, so that row expects A-1.nc, while $NC/out can take A.nc
    // as it is.
    const Case cases[] = {
        {1, 0, "", kOutputOptimized, "T/NC/A-OPT.nc"},
        {1, 0, "", kOutputErrorNc, "T/NC/A-ERR.nc"},
        {1, 0, "", kOutputErrorIges, "T/NC/A-ERR.igs"},
        {1, 0, "", kOutputCsv, "T/NC/A-OPT.csv"},
        {1, 1, "", kOutputOptimized, "T/NC/A-1.nc"},
        // The error outputs never keep the program's name.
        {1, 1, "", kOutputErrorNc, "T/NC/A-ERR.nc"},
        {0, 0, "$NC/out", kOutputOptimized, "T/NC/out/A-OPT.nc"},
        {0, 1, "$NC/out", kOutputOptimized, "T/NC/out/A.nc"},
        {0, 1, "$NC/out", kOutputErrorIges, "T/NC/out/A-ERR.igs"},
        {0, 0, "$PROJ/opt", kOutputOptimized, "T/proj/opt/A-OPT.nc"},
    };
    vq::CreateFolders(folder.File("proj"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " type " + std::to_string(c.type));
        general.saveSameNcf = c.sameFolder;
        general.saveSameNcn = c.sameName;
        general.saveNcFolder = c.folder;
        general.saveNcName = "-OPT";
        EXPECT_EQ(Name(c.type), c.expected);
    }
}

TEST_F(OutputNameTest, SplitPartsNameTheirOutputsAfterTheSplitFile) {
    general.saveNcName = "-OPT";
    program.SetFileName(folder.File("NC/A-L000001.nc"));
    // With a source file set, the part's own output follows the part's name, but the output for
    // the whole split program, the error output and the display name follow the source file.
    program.sourceFile = folder.File("NC/Whole.nc");
    EXPECT_EQ(Name(kOutputOptimized), "T/NC/A-L000001-OPT.nc");
    EXPECT_EQ(Name(kOutputSplitOptimized), "T/NC/Whole-OPT.nc");
    EXPECT_EQ(Name(kOutputErrorNc), "T/NC/Whole-ERR.nc");
    EXPECT_EQ(program.GetDisplayName(), "Whole.nc");
}

TEST_F(OutputNameTest, ReportsGoToTheProjectOrTheWizardFolders) {
    naming.projectFolderMode = 1;
    EXPECT_EQ(Name(kOutputCsv), "T/proj/A.nc.csv");
    // The folder mode is still 1 here, so the wizard's folders must win over the project's. The
    // subfolder is added for the report only, not for the NC output.
    naming.wizardSheet = true;
    naming.wizardNcFolder = folder.File("wiz/nc");
    naming.wizardReportFolder = folder.File("wiz/rep");
    naming.wizardReportSub = "step";
    EXPECT_EQ(Name(kOutputOptimized), "T/wiz/nc/A.nc");
    EXPECT_EQ(Name(kOutputCsv), "T/wiz/rep/step/A.nc.csv");
}

// Same name in "$NC/" (a hand-edited machine file) names the program itself; a folder spelt in
// another case is the same folder on the machine's file system.
TEST_F(OutputNameTest, RefusesAnOutputThatWouldOverwriteTheProgram) {
    general.saveSameNcf = 0;
    general.saveSameNcn = 1;
    vq::CreateFolders(folder.File("nc"));
    program.SetFileName(folder.File("nc/a.NC"));
    for (const std::string& place : {std::string("$NC/"), folder.File("NC")}) {
        SCOPED_TRACE(place);
        general.saveNcFolder = place;
        KvErrorReportSettings settings;
        settings.html = 0;
        const std::string reportPath = folder.File("report.txt");
        std::unique_ptr<KvErrorFile> report = KvErrorFile::Open(reportPath, settings, {});
        ASSERT_TRUE(report);
        EXPECT_EQ(MakeOutputName(program, kOutputOptimized, naming, report.get()), "");
        // The report has to be finished before its file is read back. Its text is CP932 and is
        // converted to UTF-8 for the search.
        ASSERT_TRUE(report->Finish());
        const std::string text = vq::Cp932ToUtf8Lenient(*vq::ReadWholeFile(reportPath));
        EXPECT_NE(text.find("出力ファイルが入力 NC プログラムと同じになるため"), std::string::npos);
        // Another name is fine.
        general.saveNcFolder = folder.File("elsewhere");
        EXPECT_NE(MakeOutputName(program, kOutputOptimized, naming, nullptr), "");
    }
}

}  // namespace
