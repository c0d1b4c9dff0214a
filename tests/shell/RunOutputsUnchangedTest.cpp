// The real program's outputs stay byte for byte what they were: each project of the table is run
// in batch mode and everything the run created or changed in its folder (optimised programs,
// load reports, project and error reports, joined split files, numbered work maps), its exit code
// and its standard error are compared with the golden files under data/unchanged/<case>/. Dates,
// versions, timing lines and the temporary folder's path are normalised; Z-maps are compared by
// hash in the case's manifest.
//
// When outputs change on purpose, rewrite every golden file with one command, in build/asan:
//
//     VARNQUIL_WRITE_GOLDEN=1 ctest -R RunOutputsUnchanged
//
// On a mismatch the new files are kept under $VARNQUIL_KEEP_OUTPUTS/<case> (by default
// unchanged-outputs/<case> in the test's working folder) for `diff -r` against the goldens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/shell/BatchRunFolder.h"
#include "tests/shell/GuardProjects.h"
#include "tests/support/BatchRun.h"
#include "tests/support/RunOutputs.h"
#include "tests/support/TestContext.h"

namespace {

namespace fs = std::filesystem;
using guardprojects::Case;
using guardprojects::CaseRun;
using guardprojects::kGoldenProjects;

std::string GoldenFolder(const std::string& name) {
    return std::string(VARNQUIL_TEST_DATA_DIR) + "/unchanged/" + name;
}

std::string KeptFolder(const std::string& name) {
    const char* kept = std::getenv("VARNQUIL_KEEP_OUTPUTS");
    const fs::path root = kept && *kept ? fs::path(kept) : fs::current_path() / "unchanged-outputs";
    return (fs::absolute(root) / name).string();
}

class RunOutputsUnchanged : public testing::TestWithParam<Case> {
protected:
    vqtest::TestContext context_;
    vqtest::BatchRunFolder installation_;
};

TEST_P(RunOutputsUnchanged, OutputsAreTheGoldenOnes) {
    const Case& c = GetParam();
    CaseRun run{installation_.File("project"), installation_.File("data"), {}, {}};
    ASSERT_NO_FATAL_FAILURE(guardprojects::Build(c, run));

    const vqtest::FileSet before = vqtest::ReadFileSet(run.folder);
    const vqtest::BatchRun result = vqtest::RunWithoutDisplay(
        {VARNQUIL_MAIN_PROGRAM, run.File(run.projectFile)}, installation_.File("stderr.txt"));
    ASSERT_EQ(result.signal, 0) << result.errors;
    const vqtest::FileSet outputs = vqtest::RunOutputFiles(
        result.exitCode, result.errors,
        vqtest::ChangedFiles(before, vqtest::ReadFileSet(run.folder)),
        {{installation_.Path(), "<dir>"}, {VARNQUIL_MAIN_PROGRAM, "<program>"}});

    const std::string golden = GoldenFolder(c.name);
    if (const char* write = std::getenv("VARNQUIL_WRITE_GOLDEN"); write && *write == '1') {
        ASSERT_TRUE(vqtest::WriteFileSet(golden, outputs)) << golden;
        return;
    }
    const std::vector<std::string> differences =
        vqtest::FileSetDifferences(vqtest::ReadFileSet(golden), outputs);
    if (differences.empty()) return;
    const std::string kept = KeptFolder(c.name);
    const bool keptAll = vqtest::WriteFileSet(kept, outputs);
    std::string message = "the outputs of case " + std::string(c.name) + " changed:\n";
    for (const std::string& difference : differences) message += "  " + difference + "\n";
    message += keptAll ? "new files kept in " + kept + " (diff -r " + golden + " " + kept + ")"
                       : "the new files could not be kept in " + kept;
    ADD_FAILURE() << message;
}

INSTANTIATE_TEST_SUITE_P(Projects, RunOutputsUnchanged, testing::ValuesIn(kGoldenProjects),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
