// The sample project that scripts/run calculates: every file of it is taken by the program's
// own readers, and its parts fit together (tools by name, holders of the tools, programs that
// load and call their sub-program, stock and part maps on one grid).

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCState.h"
#include "project/KvProject.h"
#include "tests/shell/ShellTestSupport.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvLibraryFiles.h"

namespace {

struct SampleStep {
    const char* file;
    const char* tool;
    int programNo;
};

const SampleStep kSteps[] = {
    {"step-main.nc", "D10-FLAT", 4000},    {"step-sub.nc", "D10-FLAT", 4100},
    {"pocket-rough.nc", "D10-FLAT", 1000}, {"ball-finish.nc", "D6-BALL", 2000},
    {"drill.nc", "D8-DRILL", 3000},
};

std::string SampleFile(const std::string& name) {
    return std::string(VARNQUIL_SAMPLE_DIR) + "/" + name;
}

double Material(const KvZmap2& map) {
    const double cell = map.Header().pitchX * map.Header().pitchY;
    double volume = 0;
    for (std::size_t i = 0; i < map.Heights().size(); ++i) {
        if (map.Codes()[i] != ZmapCode::kEmpty) volume += map.Heights()[i] - map.Header().baseZ;
    }
    return volume * cell;
}

class SampleProject : public testing::TestWithParam<const char*> {
protected:
    vqtest::ShellFixture f;
};

// The .prj and the .prb say the same.
TEST_P(SampleProject, ReadsWithItsMachineToolsHoldersAndPrograms) {
    VarnquilGL& main = f.Main();
    ASSERT_EQ(main.OpenFile(SampleFile(GetParam()), false, VarnquilGL::kReportCheck, false), 1);
    KvProject& project = main.Project();
    EXPECT_EQ(project.processCount, 5);
    EXPECT_EQ(project.workPath, SampleFile("work.zmp"));
    EXPECT_EQ(project.GetToolFolder(), SampleFile("tools"));
    EXPECT_EQ(project.subProgramMode, 0);
    // Its first program calls a sub-program; reading it leaves the project continuous.
    EXPECT_EQ(main.NCState().subProgramMode, 0);

    // The machine of the project's tool folder, with its output suffix and its tool changer.
    EXPECT_EQ(main.Machine().general.saveNcName, "-OPT");
    EXPECT_EQ(main.Machine().general.atcNum, 10);
    ASSERT_NE(project.atcTable.GetEntry(1), nullptr);
    EXPECT_EQ(project.atcTable.GetEntry(1)->toolName, "D6-BALL");

    KvHolderLibrary holders;
    const KvLibraryPlace place{&project, main.Settings().toolFolder};
    ASSERT_EQ(holders.ReadFile(LibraryFilePath(place, ".hld")), 1);
    EXPECT_EQ(holders.PartNames().names[1], "ボディ");
    EXPECT_EQ(main.Tools().Count(), 3);

    for (int i = 0; i < 5; ++i) {
        const SampleStep& step = kSteps[i];
        SCOPED_TRACE(step.file);
        KvNCData& program = project.Process(i);
        EXPECT_EQ(program.FilePath(), SampleFile(std::string("nc/") + step.file));
        EXPECT_EQ(program.toolName, step.tool);

        KvToolRecord tool;
        ASSERT_TRUE(main.Tools().GetToolByName(step.tool, tool, 0));
        KvHolder holder;
        EXPECT_TRUE(holders.FindHolder(tool.holder, holder)) << tool.holder;
        EXPECT_GT(holder.height, 50.0);

        ASSERT_GT(LoadProgram(program, project.NCRunEnv(), program.FilePath(), i, -1, tool.diam, 0),
                  0);
        EXPECT_EQ(program.programNo, step.programNo);
        EXPECT_GT(program.blockCount, 3);
    }
    // The main program's calls found their sub-program.
    EXPECT_TRUE(main.NCState().subPrograms.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(BothForms, SampleProject, testing::Values("sample.prj", "sample.prb"));

TEST(SampleMaps, StockAndPartShareTheGridAndThePartLiesInsideTheStock) {
    KvZmap2 work, product;
    ASSERT_EQ(work.Load(SampleFile("work.zmp")), 1);
    ASSERT_EQ(product.Load(SampleFile("product.zmp")), 1);
    EXPECT_EQ(work.Header().nx, product.Header().nx);
    EXPECT_EQ(work.Header().ny, product.Header().ny);
    EXPECT_FLOAT_EQ(work.Header().maxZ, 40.0f);
    EXPECT_NEAR(Material(work), 100.0 * 80.0 * 40.0, 1.0);

    // The step, the pocket and the holes come out of the stock; no cell of the part stands
    // above it.
    for (std::size_t i = 0; i < work.Heights().size(); ++i) {
        ASSERT_LE(product.Heights()[i], work.Heights()[i]);
    }
    const double step = 100.0 * 9.0 * 8.0;
    EXPECT_GT(Material(work) - Material(product), step);
    EXPECT_NEAR(product.Header().minZ, 22.0f, 0.3f);
}

}  // namespace
