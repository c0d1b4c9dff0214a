// A run that works out the stick-out its tools need (CALC-TOOL-LEN 1) may take what reaches the
// stock above the cutting edge as that length rather than as a collision: the settings'
// OPT-SHANK-ERROR 1 says so. The real program calculates one project in batch mode with two
// steps along the same slot, 8 mm deep in a 10 mm block: first a tool sticking out of its holder
// by only 5 mm, whose holder comes down into the stock, then a tool with a 3 mm cutting edge below
// a wider shank, which finds nothing left to cut in the slot but drags its shank along the slot's
// walls. Each setting is run; the holder's and the shank's collisions are listed exactly when
// the checks are on, the edge cut deeper than it reaches is listed whatever they are, and the
// stick-out needed is the slot's depth below the top of the stock.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ios>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/KvErrorCause.h"
#include "foundation/KvParam.h"
#include "nc/reports/KvNCErrorItems.h"
#include "platform/Path.h"
#include "tests/shell/BatchRunFolder.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/CalcTestTools.h"
#include "tests/support/TextLines.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

using vqtest::BatchProject;

// The slot's floor, 8 mm below the 10 mm block's top.
constexpr double kSlotFloorZ = 2.0;
// The holder's bits of a move's flags: its parts', or the plain holder bit for a part without any.
constexpr std::uint32_t kHolderTouchBits = 0x3FFu * kHolderPartFirstBit | 0x400u;
// The shank: the tool's own body above its edge, met by the material or found below the cut.
constexpr std::uint32_t kShankTouchBit = 0x10000;

struct ReachingTool {
    const char* name;
    const char* program;
    double edge;      // cutting length
    double stickOut;  // out of the holder
    double shank;     // diameter above the edge
    // What the run lists only with the checks on, and what it lists whatever they are.
    std::uint32_t checked;
    std::uint32_t always;
};

// The first tool cuts 8 mm deep with a 5 mm edge: its holder, 5 mm above the tip, comes down 3 mm
// into the block, and the cut is deeper than the edge. The second tool's shank is wider than its
// cutter, so it meets the walls the first tool cut; its holder stays 30 mm above the tip, high over
// the block.
const ReachingTool kReachingTools[] = {
    {"SHORT-D10", "holder.nc", 5, 5, 10, kHolderTouchBits, kShankTouchBit},
    {"SHANK-D10", "shank.nc", 3, 30, 16, kShankTouchBit, 0},
};

// From outside the block (the holder's radius of 20 mm clear of its edge at X 0) down to the
// floor, across to the middle, and up again.
const std::vector<std::string> kDeepSlot = {
    "%",   "O1", "G90 G54 G00 X-30. Y30. Z30. S3000 M03", "Z2.", "G01 X50. F500", "G00 Z30.",
    "M30", "%"};
constexpr int kSlotBlock = 4;  // the G01 line, counted from 0

struct StickOutCase {
    const char* what;
    int calcToolLen;
    int optShankError;
    bool listed;
};

const StickOutCase kStickOutCases[] = {
    {"stick-out worked out, collisions kept", 1, 0, true},
    {"stick-out worked out, collisions left out", 1, 1, false},
    {"collisions are left out only while the stick-out is worked out", 0, 1, true},
};

class StickOutChecksBatch : public testing::TestWithParam<StickOutCase> {
protected:
    void WriteProject(int calcToolLen) {
        for (const ReachingTool& tool : kReachingTools) {
            job.processes.push_back({tool.program,
                                     tool.name,
                                     kDeepSlot,
                                     {"CALC-TOOL-LEN = " + std::to_string(calcToolLen)}});
        }
        job.Write(folder.File("job"));
        KvToolLibrary tools;
        const std::string library = vq::AppendPath(job.ToolFolder(), "Varnquil.tld");
        ASSERT_EQ(tools.ReadToolFile(library), 1);
        for (const ReachingTool& reaching : kReachingTools) {
            KvToolRecord tool =
                vqtest::CalcTestTool(reaching.name, KvToolRecord::kFlat, 10, 0, "BT40");
            tool.edge = reaching.edge;
            tool.realLen = reaching.stickOut;
            tool.tDiam = reaching.shank;
            tool.cutVolume = 0.02;
            ASSERT_TRUE(tools.AppendTool(tool));
        }
        ASSERT_EQ(tools.WriteToolFile(library, true), 1);
    }
    void WriteSettings(int optShankError) {
        KvParam settings(KvParam::DefaultsOnly{});
        settings.optShankError = optShankError;
        settings.projectFolder = 0;  // the reports beside the project
        ASSERT_EQ(settings.WriteFile(folder.File("data/Varnquil.ini")), 1);
    }

    vqtest::BatchRunFolder folder;
    BatchProject job;
};

TEST_P(StickOutChecksBatch, CollisionsAboveTheEdgeAreListedUnlessTheStickOutTakesThem) {
    const StickOutCase& c = GetParam();
    WriteProject(c.calcToolLen);
    WriteSettings(c.optShankError);
    const vqtest::BatchRun run = vqtest::RunWithoutDisplay(
        {VARNQUIL_MAIN_PROGRAM, job.ProjectPath()}, folder.File("stderr.txt"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    KvNCErrorItems errors;
    const std::string errorReport = job.File("job.htm");
    ASSERT_EQ(errors.LoadErrorList(errorReport), 1) << run.errors;
    std::vector<std::uint32_t> listed(std::size(kReachingTools), 0);
    for (const KvNCErrorItem& item : errors.Items()) {
        ASSERT_GE(item.process, 0);
        ASSERT_LT(item.process, static_cast<int>(std::size(kReachingTools)));
        EXPECT_EQ(item.block, kSlotBlock) << item.process << " only the slot reaches the stock";
        listed[static_cast<std::size_t>(item.process)] |= static_cast<std::uint32_t>(item.code);
    }
    for (std::size_t i = 0; i < std::size(kReachingTools); ++i) {
        const ReachingTool& tool = kReachingTools[i];
        SCOPED_TRACE(testing::Message() << tool.name << " " << std::hex << listed[i]);
        EXPECT_EQ((listed[i] & tool.checked) != 0, c.listed);
        EXPECT_EQ(listed[i] & tool.always, tool.always);
        EXPECT_EQ(listed[i] & ~(tool.checked | tool.always), 0u);
    }
    // The words a user reads: the holder is named only when its collision is listed.
    EXPECT_EQ(vqtest::FileText(errorReport).find("ホルダ") != std::string::npos, c.listed);

    // The report's rows: the steps' blocks with errors and, when worked out, the stick-out each
    // tool needs so that nothing but its edge reaches below the top of the block, 0.1 mm to spare.
    std::vector<std::string> errorBlocks;
    std::vector<std::string> stickOuts;
    for (const std::string& line : vqtest::FileLines(job.File("job-OPT.csv"))) {
        std::vector<std::string> fields = vqtest::CommaFields(line);
        if (fields.empty()) continue;
        const std::string key = fields.front();
        fields.erase(fields.begin());
        if (key == "ERROR-BLOCK") errorBlocks = fields;
        if (key == "TOOL-LEN") stickOuts = fields;
    }
    ASSERT_EQ(errorBlocks.size(), std::size(kReachingTools));
    ASSERT_EQ(stickOuts.size(), std::size(kReachingTools));
    const double needed = BatchProject::kTop - kSlotFloorZ + 0.1;
    for (std::size_t i = 0; i < std::size(kReachingTools); ++i) {
        const ReachingTool& tool = kReachingTools[i];
        EXPECT_EQ(errorBlocks[i], c.listed || tool.always != 0 ? "1" : "0") << tool.name;
        if (c.calcToolLen == 1) {
            EXPECT_NEAR(std::atof(stickOuts[i].c_str()), needed, 0.01) << tool.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, StickOutChecksBatch, testing::ValuesIn(kStickOutCases),
                         [](const testing::TestParamInfo<StickOutCase>& info) {
                             return "CalcToolLen" + std::to_string(info.param.calcToolLen) +
                                    "ShankError" + std::to_string(info.param.optShankError);
                         });

}  // namespace
