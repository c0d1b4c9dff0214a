/*
 * Checks how a tool record and its holder sections are turned into one assembly, and how the
 * tolerance for it is calculated from a pitch and a setting. The fixture's Build fixes every
 * argument except the tool and the holder, so a test varies just these two. The tool goes in by
 * reference because the build may correct the record itself. A refused tool shows in two places:
 * the result tests false, and the fake project services hold the message.
 */
#include <gtest/gtest.h>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvParam.h"
#include "nc/run/KvCalcToolAssembly.h"
#include "tests/support/FakeHostServices.h"
#include "tests/support/ShankTools.h"
#include "tests/support/TestContext.h"
#include "tooling/KvToolRecord.h"

namespace {

struct ToleranceCase {
    double pitch;
    double setting;
    // Pitch times the limited setting, held at 0.01 or more: 2.0 x 0.1 gives 0.2, while 0.2 x 0.01
    // is 0.002 and ends at 0.01.
    double expected;
};

TEST(CalcAssemblyToleranceTest, SettingIsHeldWithinItsRangeAndResultAtLeastOneHundredth) {
    const ToleranceCase cases[] = {
        {0.5, 1.0, 0.25},    // setting limited to 0.5
        {0.01, 0.5, 0.01},   // small pitch: the floor
        {0.2, 0.001, 0.01},  // setting raised to 0.01, product below the floor
        {2.0, 0.1, 0.2},
    };
    for (const ToleranceCase& c : cases) {
        EXPECT_DOUBLE_EQ(CalcAssemblyTolerance(c.pitch, c.setting), c.expected)
            << c.pitch << " x " << c.setting;
    }
}

using vqtest::FlatTool;
using vqtest::TaperTool;

class BuildToolAssemblyTest : public ::testing::Test {
protected:
    KvBuiltToolAssembly Build(KvToolRecord& tool, std::span<const KvHolderSection> holder = {}) {
        return BuildToolAssembly(env, tool, holder, 0, 0, 0.05, 0.1, block, 0, 0, nullptr);
    }

    vqtest::TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    vqtest::FakeProjectServices project;
    // Holds the address of project, which is declared earlier and so is destroyed later.
    KvToolAssemblyEnv env{.settings = settings, .machine = nullptr, .messages = &project};
    KvCalcSetData block;
};

TEST_F(BuildToolAssemblyTest, RadiusToolWithoutRadiusIsStoredAsFlat) {
    KvToolRecord tool = FlatTool(10, 10, 30);
    tool.type = KvToolRecord::kCornerRadius;
    tool.rad = 0;
    const KvBuiltToolAssembly built = Build(tool);
    ASSERT_TRUE(built);
    EXPECT_EQ(tool.type, KvToolRecord::kFlat);
    EXPECT_EQ(built.partMask, 0x10000u);
    // The change of type is silent: no message goes to the project.
    EXPECT_TRUE(project.calls.empty());
}

TEST_F(BuildToolAssemblyTest, TaperAngleZeroGivesNoAssemblyAndItsMessage) {
    KvToolRecord tool = TaperTool(0);
    const KvBuiltToolAssembly built = Build(tool);
    EXPECT_FALSE(built);
    EXPECT_EQ(project.calls, std::vector<std::string>{"ReportError:テーパ角度が間違っています。"});
}

TEST_F(BuildToolAssemblyTest, HolderPartBitsJoinTheMaskAndInsertsAddTheirBody) {
    KvToolRecord tool = FlatTool(10, 10, 30);
    tool.type = KvToolRecord::kRoundInsert;
    tool.rad = 2;
    KvHolderSection lower;
    lower.sizeA = 20;
    lower.z = 0;
    lower.partBits = 0x20000;
    KvHolderSection upper = lower;
    upper.z = 40;
    const KvHolderSection holder[] = {lower, upper};
    const KvBuiltToolAssembly built = Build(tool, holder);
    ASSERT_TRUE(built);
    // Body 0x10000, insert 0x4000000 and the holder rows' own 0x20000.
    EXPECT_EQ(built.partMask, 0x10000u | 0x4000000u | 0x20000u);
    // The holder's margin is its top: its rows stand on the stick-out.
    EXPECT_FLOAT_EQ(built.assembly->HolderMargin(), 70.0f);
}

}  // namespace
