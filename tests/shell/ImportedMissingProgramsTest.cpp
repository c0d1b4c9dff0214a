// An instruction sheet or a schedule that names programs which are not there still becomes the
// project with every program that is: the window names the last missing one in one message
// and shows the others. On the real main object with a window's message boxes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/CalcFixtureProject.h"

namespace {

struct ImportCase {
    const char* file;
    std::vector<std::string> lines;
    const char* message;
};

class ImportedMissingProgramsTest : public testing::TestWithParam<ImportCase> {};

// Steps 1 and 3 name programs that are not there; 2 and 4 load.
TEST_P(ImportedMissingProgramsTest, TheOtherProgramsLoadAndTheLastMissingOneIsNamed) {
    const ImportCase& c = GetParam();
    vqtest::ShellFixture f;
    vqtest::CalcFixture fixture;
    fixture.Write(f.folder.File("job"));
    KvParam& settings = f.Main().Settings();
    fixture.UseToolFolder(settings);
    settings.csvType = 1;
    settings.csvHeader = 1;
    f.Main().ReloadToolLibrary();
    const std::string file = fixture.NcPath(c.file);
    std::string text;
    for (const std::string& line : c.lines) text += line + "\r\n";
    ASSERT_TRUE(vq::WriteFileAtomically(file, text));
    std::filesystem::copy_file(fixture.WorkPath(), fixture.NcPath("J1.zmp"));
    for (const char* name : {"a.nc", "b.nc"}) {
        ASSERT_TRUE(vq::WriteFileAtomically(fixture.NcPath(name),
                                            "G90 G00 X20. Y20. Z30.\r\nG01 Z8. F400\r\nM30\r\n"));
    }

    f.ctx.Messages().Expect(std::string(c.message) + "\nNo.3 [" + fixture.NcPath("gone2.nc") + "]",
                            vq::IdOk);
    EXPECT_EQ(f.Main().OpenFile(file, true, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenDone);
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
    KvProject& project = f.Main().Project();
    ASSERT_EQ(project.processCount, 4);
    const bool loaded[] = {false, true, false, true};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(project.Process(slot).IsValid() != 0, loaded[slot]) << slot;
    }
    EXPECT_EQ(project.Process(1).FilePath(), fixture.NcPath("a.nc"));
    EXPECT_EQ(project.Process(3).FilePath(), fixture.NcPath("b.nc"));
}

INSTANTIATE_TEST_SUITE_P(
    SheetAndSchedule, ImportedMissingProgramsTest,
    testing::Values(ImportCase{"J1.csv",
                               {"J1,,50", "1,gone1.nc,D10-FLAT", "2,a.nc,D10-FLAT",
                                "3,gone2.nc,D10-FLAT", "4,b.nc,D10-FLAT"},
                               "CSV ファイルで指定している NC ファイルがありません。"},
                    ImportCase{"J1.SCHD",
                               {"program1:gone1.nc", "program2:a.nc", "program3:gone2.nc",
                                "program4:b.nc"},
                               "SCHD ファイルで指定している NC ファイルがありません。"}));

}  // namespace
