// The start-up decisions taken from the command line, over the cases that differ.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/app/VarnquilCommandLine.h"

namespace {

struct CommandCase {
    const char* name;
    std::vector<std::string> args;  // after the program's path
    bool checkMode;
    bool batch;
    std::optional<std::string> title;
    std::optional<std::string> file;
    std::size_t glutCount;
};

const CommandCase kCases[] = {
    {"no argument", {}, false, false, std::nullopt, std::nullopt, 1},
    {"check alone", {"/CHECK"}, true, false, "/CHECK", std::nullopt, 1},
    {"check with a file", {"/CHECK", "job.prb"}, true, false, "/CHECK", std::nullopt, 1},
    {"check is case-sensitive", {"/check"}, false, false, "/check", "/check", 2},
    {"batch project", {"/data/job.prb"}, false, true, "/data/job.prb", "/data/job.prb", 2},
    {"batch project in capitals", {"JOB.PRB"}, false, true, "JOB.PRB", "JOB.PRB", 2},
    {"mixed case is no batch", {"job.Prb"}, false, false, "job.Prb", "job.Prb", 2},
    {"project with file title", {"job.prj", "/FILE"}, false, false, std::nullopt, "job.prj", 2},
    {"batch with file title", {"job.prb", "/FILE"}, false, true, std::nullopt, "job.prb", 2},
    {"file title alone", {"/FILE"}, false, false, std::nullopt, std::nullopt, 1},
    {"two files", {"a.nc", "b.nc"}, false, false, "a.nc", "a.nc", 3},
    {"file title not last", {"/FILE", "a.nc"}, false, false, "/FILE", "/FILE", 3},
};

TEST(VarnquilCommandLine, DecidesTraceBatchTitleAndFileFromTheArguments) {
    for (const CommandCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"/opt/varnquil/Varnquil"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const VarnquilCommand command = ParseVarnquilCommand(args);
        EXPECT_EQ(command.checkMode, c.checkMode);
        EXPECT_EQ(command.batchRequested, c.batch);
        EXPECT_EQ(command.title, c.title);
        EXPECT_EQ(command.file, c.file);
        EXPECT_EQ(command.fileTitle, !c.args.empty() && c.args.back() == "/FILE" && !c.checkMode);
        ASSERT_EQ(command.glutArguments.size(), c.glutCount);
        EXPECT_EQ(command.glutArguments[0], "/opt/varnquil/Varnquil");
    }
}

}  // namespace
