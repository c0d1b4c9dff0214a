#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/KvCadConverter.h"
#include "platform/FileIo.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"

namespace {

using vqtest::FakeBehaviour;

class ConverterRun : public ::testing::Test {
protected:
    KvConverterRun Run(FakeBehaviour behaviour, const std::string& modelName = "part.stp") {
        KvConverterRun run;
        run.converter = vqtest::MakeFakeConverter(tools.Path(), behaviour);
        run.model = share.File(modelName);
        run.stl = share.File("part.stl");
        run.log = share.File("part.log");
        run.timeoutMs = 20'000;
        run.pollMs = 10;
        EXPECT_TRUE(vq::WriteFileAtomically(run.model, "ISO-10303-21;"));
        return run;
    }

    vqtest::TempFolder share;
    vqtest::TempFolder tools;
};

// Names are handed over as they are: a quote or a blank in a path cannot add arguments.
TEST_F(ConverterRun, PathsReachTheConverterAsSingleArguments) {
    KvConverterRun run = Run(FakeBehaviour::kWritesStl, "a \"b\" -o x.stp");
    EXPECT_EQ(KvRunCadConverter(run).end, KvConverterEnd::kConverted);
    const std::vector<std::string> args = vqtest::FakeConverterArguments(tools.Path());
    ASSERT_EQ(args.size(), 13u);
    EXPECT_EQ(args[6], run.model);
    EXPECT_EQ(args[8], run.stl);
}

// An STL left by an earlier run is never taken for the converter's work.
TEST_F(ConverterRun, OldStlIsDeletedBeforeTheStart) {
    KvConverterRun run = Run(FakeBehaviour::kWritesNothing);
    ASSERT_TRUE(vq::WriteFileAtomically(run.stl, "solid old"));
    EXPECT_EQ(KvRunCadConverter(run).end, KvConverterEnd::kNoStl);
    EXPECT_FALSE(vq::FileExists(run.stl));
}

TEST_F(ConverterRun, CancelEndsTheConverterWithItsHelpersAndDropsItsStl) {
    KvConverterRun run = Run(FakeBehaviour::kHangs);
    int pumps = 0;
    run.pump = [&pumps] { ++pumps; };
    // Once the converter has started its helper and noted both, and the wait has pumped: on a
    // busy machine the converter may get that far before the run first looks, and a cancel
    // that waits for no pump would then leave nothing to tell whether the wait pumps at all.
    run.cancelled = [this, &pumps] {
        return pumps > 0 && vqtest::FakeConverterProcesses(tools.Path())[1] > 0;
    };
    const KvConverterResult result = KvRunCadConverter(run);
    EXPECT_EQ(result.end, KvConverterEnd::kCancelled);
    EXPECT_GT(pumps, 0);
    EXPECT_FALSE(vq::FileExists(run.stl));
    const std::vector<int> pids = vqtest::FakeConverterProcesses(tools.Path());
    ASSERT_GT(pids[0], 0);
    ASSERT_GT(pids[1], 0);
    EXPECT_TRUE(vqtest::AllEnded(pids));
}

TEST(DefaultConverter, IsMeshconvBesideTheProgramWhenItCanRun) {
    vqtest::TempFolder folder;
    const std::string program = folder.File("Varnquil");
    EXPECT_EQ(KvDefaultConverter(program), "");
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("Meshconv"), "#!/bin/sh\n"));
    EXPECT_EQ(KvDefaultConverter(program), "");
    ASSERT_EQ(::chmod(folder.File("Meshconv").c_str(), 0755), 0);
    EXPECT_EQ(KvDefaultConverter(program), folder.File("Meshconv"));
}

}  // namespace
