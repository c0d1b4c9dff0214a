#pragma once

// Runs a program of the suite as a batch run does: DISPLAY removed from its environment,
// standard error (and, when a file is named for it, standard output) into a file; gives its
// exit code and what it said there.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/FileIo.h"

extern char** environ;

namespace vqtest {

struct BatchRun {
    int exitCode = -1;  // -1 when it could not be started or did not exit by itself
    std::string errors;
    std::string output;  // empty unless an output file was named
};

inline BatchRun RunWithoutDisplay(const std::vector<std::string>& args,
                                  const std::string& errorFile,
                                  const std::string& outputFile = {}) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    BatchRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.errors = vq::ReadWholeFile(errorFile).value_or("");
    if (!outputFile.empty()) run.output = vq::ReadWholeFile(outputFile).value_or("");
    return run;
}

}  // namespace vqtest
