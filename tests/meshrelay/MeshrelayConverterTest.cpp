/*
 * Runs conversions against a scripted fake converter in temporary folders and checks the outcome,
 * the files left behind and the processes left running. Run builds a job whose one allowed folder
 * is the share, and RunConverter does the rest: the tests then compare its result and reason, the
 * STL and log beside the model, and the arguments the fake recorded in the tools folder.
 * CheckModel and SafeFineness are also called directly, for path resolution and for the range of
 * the fineness values. Expected message boxes have to be announced before the run that raises
 * them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "meshrelay/MeshrelayConverter.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::FakeBehaviour;

// gtest builds a new fixture for each test, so the share starts with just part.stp and the tools
// folder holds no arguments from an earlier run.
class Conversion : public ::testing::Test {
protected:
    // Model() reads share, which is declared further down. That works because a constructor's body
    // runs after all members have been built.
    Conversion() { EXPECT_TRUE(vq::WriteFileAtomically(Model(), "ISO-10303-21;")); }

    std::string Model() const { return share.File("part.stp"); }
    std::string Stl() const { return share.File("part.stl"); }

    // The two fineness values are chosen to show the number format: 2.25 and 0.6 reach the command
    // line as "2.250" and "0.600", with three decimals. The tools folder lies outside the allowed
    // folders, which limit where the model may be and not where the converter is.
    KvConversionOutcome Run(FakeBehaviour behaviour, const std::string& model,
                            int timeoutMs = 20000) {
        KvConversionJob job;
        job.model = model;
        job.srf = 2.25;
        job.crv = 0.6;
        job.converter = vqtest::MakeFakeConverter(tools.Path(), behaviour);
        job.allowedFolders = {share.Path()};
        return RunConverter(job, {timeoutMs, 10});
    }
    // Judges by the arguments the fake leaves behind, so within one test it stays true once a run
    // has happened. A test that expects no start must not run the converter earlier.
    bool ConverterRan() const { return !vqtest::FakeConverterArguments(tools.Path()).empty(); }

    vqtest::TestContext ctx;
    vqtest::TempFolder share;
    vqtest::TempFolder tools;
};

TEST_F(Conversion, ConverterGetsItsCommandLineAndLeavesTheStlBesideTheModel) {
    // An STL from an earlier conversion is in the way on purpose: reading "solid fake" afterwards
    // proves that the new mesh took its place.
    ASSERT_TRUE(vq::WriteFileAtomically(Stl(), "old mesh"));
    const KvConversionOutcome outcome = Run(FakeBehaviour::kWritesStl, Model());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.reason, "");

    EXPECT_EQ(vq::ReadWholeFile(Stl()), "solid fake");
    EXPECT_EQ(vqtest::FakeConverterArguments(tools.Path()),
              (std::vector<std::string>{"-log", share.File("part.log"), "-xtunits", "2",
                                        "-binary_stl", "-i", Model(), "-o", Stl(), "-srf_fineness",
                                        "2.250", "-crv_fineness", "0.600"}));
}

TEST_F(Conversion, OutcomesOfTheConverterRunAndTheirReasons) {
    struct Case {
        FakeBehaviour behaviour;
        int result;
        std::string reason;
    };
    // The last two cases do leave an STL, yet the run still counts as failed, so a mesh on disk is
    // not enough for success. An exit code of the converter is passed on as the result itself,
    // here 3, and repeated in the reason text.
    const Case cases[] = {
        {FakeBehaviour::kWritesNothing, kNoStl, kNoStlText},
        {FakeBehaviour::kWritesEmptyStl, kStlEmpty, kEmptyStlText},
        {FakeBehaviour::kFailsWithStl, 3, "変換プログラムの終了コード 3"},
        {FakeBehaviour::kCrashesWithStl, kConverterKilled, kKilledText},
    };
    for (const Case& c : cases) {
        const KvConversionOutcome outcome = Run(c.behaviour, Model());
        EXPECT_EQ(outcome.result, c.result) << c.reason;
        EXPECT_EQ(outcome.reason, c.reason);
    }
}

TEST_F(Conversion, FolderInThePlaceOfTheStlIsNoStl) {
    // The path exists but is a folder, so a test for mere existence would take it for a finished
    // mesh.
    ASSERT_TRUE(vq::CreateFolders(Stl()));
    EXPECT_EQ(Run(FakeBehaviour::kWritesNothing, Model()).result, kNoStl);
}

TEST_F(Conversion, LogThatIsALinkIsDeletedSoTheConverterCannotWriteThroughIt) {
    vqtest::TempFolder elsewhere;
    ASSERT_TRUE(vq::WriteFileAtomically(elsewhere.File("precious.txt"), "precious"));
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("b.stp"), "model"));
    // The two links cover different damage. part.log points to an existing file, which writing
    // through the link would overwrite; b.log points to a name that does not exist yet, which
    // writing through it would create.
    ASSERT_EQ(::symlink(elsewhere.File("precious.txt").c_str(), share.File("part.log").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.File("new.txt").c_str(), share.File("b.log").c_str()), 0);

    EXPECT_EQ(Run(FakeBehaviour::kWritesStl, Model()).result, 0);
    EXPECT_EQ(Run(FakeBehaviour::kWritesStl, share.File("b.stp")).result, 0);
    EXPECT_EQ(vq::ReadWholeFile(elsewhere.File("precious.txt")), "precious");
    EXPECT_FALSE(vq::FileExists(elsewhere.File("new.txt")));
    // Reading the log text back shows that the converter did write a log at this path, after the
    // link had gone.
    EXPECT_EQ(vq::ReadWholeFile(share.File("part.log")), "converter log");
    EXPECT_EQ(vq::ReadWholeFile(share.File("b.log")), "converter log");
}

TEST_F(Conversion, ModelsThatMayNotBeConvertedDeleteAndStartNothing) {
    vqtest::TempFolder elsewhere;
    ASSERT_TRUE(vq::WriteFileAtomically(elsewhere.File("secret.stp"), "model"));
    ASSERT_TRUE(vq::WriteFileAtomically(elsewhere.File("secret.stl"), "precious"));
    // Each "precious" STL lies where a conversion of one of the refused models would put its
    // output: x.stl for x.stl itself, notes.stl for notes.txt, secret.stl for secret.stp. Clearing
    // the old STL before the model is checked would destroy them.
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("x.stl"), "precious"));
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("notes.txt"), "text"));
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("notes.stl"), "precious"));
    // The link's own path is inside the share and its target outside, so comparing the unresolved
    // path with the allowed folder would let it pass.
    ASSERT_EQ(::symlink(elsewhere.File("secret.stp").c_str(), share.File("link.stp").c_str()), 0);
    ASSERT_TRUE(vq::CreateFolders(share.File("folder.stp")));

    struct Case {
        const char* what;
        std::string model;
        const char* reason;
    };
    // The route through .. leads to secret.stp because both temporary folders have the same
    // parent. Its text begins with the share's path, so a plain prefix comparison would accept it.
    const Case cases[] = {
        {"an STL as the model", share.File("x.stl"), kNotCadFileText},
        {"a model outside the allowed folders", elsewhere.File("secret.stp"), kOutsideFoldersText},
        {"a link out of the allowed folders", share.File("link.stp"), kOutsideFoldersText},
        {"a way out through ..",
         share.Path() + "/../" + vq::FileNameOf(elsewhere.Path()) + "/secret.stp",
         kOutsideFoldersText},
        {"no CAD extension", share.File("notes.txt"), kNotCadFileText},
        {"a relative path", "part.stp", kNotFullPathText},
        {"a missing model", share.File("missing.stp"), kNoModelText},
        // Reasons do not tell which paths exist outside the allowed folders.
        {"a missing model outside", elsewhere.File("missing.stp"), kOutsideFoldersText},
        {"a folder", share.File("folder.stp"), kNotCadFileText},
        {"nothing", "", kNotFullPathText},
    };
    for (const Case& c : cases) {
        const KvConversionOutcome outcome = Run(FakeBehaviour::kWritesStl, c.model);
        EXPECT_EQ(outcome.result, kModelRefused) << c.what;
        EXPECT_EQ(outcome.reason, c.reason) << c.what;
        EXPECT_FALSE(ConverterRan()) << c.what;
    }
    EXPECT_EQ(vq::ReadWholeFile(share.File("x.stl")), "precious");
    EXPECT_EQ(vq::ReadWholeFile(share.File("notes.stl")), "precious");
    EXPECT_EQ(vq::ReadWholeFile(elsewhere.File("secret.stl")), "precious");
}

TEST_F(Conversion, ModelPathsAreResolvedAndExtensionsTakenInAnyCase) {
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("Body.IGES"), "model"));
    // The /./ disappears from the resolved path, and the extension is replaced, not appended:
    // Body.IGES gives Body.stl and Body.log, with the case of the stem kept.
    const std::optional<KvModelFiles> files =
        CheckModel(share.Path() + "/./Body.IGES", {share.Path()}).files;
    ASSERT_TRUE(files);
    EXPECT_EQ(files->model, share.File("Body.IGES"));
    EXPECT_EQ(files->stl, share.File("Body.stl"));
    EXPECT_EQ(files->log, share.File("Body.log"));
}

TEST_F(Conversion, ConverterPastTheTimeOutIsEndedWithItsHelpersAndItsStlDeleted) {
    // The limit of 1500 ms keeps the test short, since the hanging fake would otherwise hold it
    // for the 20 seconds that Run allows by default.
    ctx.Messages().Expect(kCannotEndText, vq::IdOk);
    EXPECT_EQ(Run(FakeBehaviour::kHangs, Model(), 1500).result, kConverterNotEnded);

    const std::vector<int> pids = vqtest::FakeConverterProcesses(tools.Path());
    // Both ids must be real before AllEnded means anything: a fake that never got as far as
    // starting its helper would otherwise look like one that was ended properly.
    ASSERT_GT(pids[0], 0);
    ASSERT_GT(pids[1], 0);
    EXPECT_TRUE(vqtest::AllEnded(pids));
    EXPECT_FALSE(vq::FileExists(Stl()));
}

TEST_F(Conversion, ConverterThatCannotBeStartedIsReported) {
    // One path is empty, the other names an existing file that is a model and no program. Each
    // round announces its own message, because each failed start shows one.
    for (const std::string& converter : {std::string(), share.File("part.stp")}) {
        ctx.Messages().Expect(kCannotStartText, vq::IdOk);
        KvConversionJob job{Model(), 1.5, 0.6, converter, {share.Path()}};
        EXPECT_EQ(RunConverter(job).result, kConverterNotStarted);
    }
}

TEST(ConverterFineness, ValuesOutsideTheRangeGiveTheDefault) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs its own place in the list because every ordered comparison with it is false, so a
    // check written as "below the minimum or above the maximum" would let it through. 100.5 lies
    // just past the upper bound, which itself is still accepted below.
    for (double bad : {nan, inf, -inf, 0.0, -1.0, 100.5, 1e300}) {
        EXPECT_EQ(SafeFineness(bad, 1.5), 1.5) << bad;
    }
    for (double good : {0.001, 1.0, 100.0}) EXPECT_EQ(SafeFineness(good, 1.5), good);
}

}  // namespace
