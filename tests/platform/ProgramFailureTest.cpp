// The last guard of the programs: what escapes a program's run ends it with a line naming what
// failed and exit code 1, and the outputs under way are left as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/FileIo.h"
#include "platform/ProgramFailure.h"
#include "tests/support/TempFolder.h"

namespace {

struct EscapeCase {
    const char* name;
    std::function<void()> raise;
    std::string said;  // what standard error must end with
};

const EscapeCase kEscapes[] = {
    {"StandardException", [] { throw std::logic_error("a move it had not cut ahead"); },
     "Blankmaker: the run failed: a move it had not cut ahead\n"},
    {"MemoryRanOut", [] { throw std::bad_alloc(); }, "Blankmaker: the run failed: out of memory\n"},
    {"NoStandardException", [] { throw 42; },
     "Blankmaker: the run failed: an exception of an unknown kind\n"},
};

class ProgramFailureTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(ProgramFailureTest, AnEscapingExceptionEndsWithItsTextAndExitCodeOne) {
    vqtest::TempFolder folder;
    const std::string output = folder.File("map.zmp");
    ASSERT_TRUE(vq::WriteFileAtomically(output, "the last run's map"));
    testing::internal::CaptureStderr();
    const int code = vq::RunCatchingFailures("Blankmaker", "the run", [&] {
        // An output half written when the run fails: its old version stays, and no temporary
        // is left beside it.
        vq::AtomicFileWriter writer(output);
        EXPECT_TRUE(writer.Open());
        writer.Write("half of a new map");
        GetParam().raise();
        return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().said);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(vq::ReadWholeFile(output), "the last run's map");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

INSTANTIATE_TEST_SUITE_P(Escapes, ProgramFailureTest, testing::ValuesIn(kEscapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramFailure, ARunThatEndsByItselfKeepsItsExitCodeAndSaysNothing) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(vq::RunCatchingFailures("Clampconv", "the conversion", [] { return 3; }), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
