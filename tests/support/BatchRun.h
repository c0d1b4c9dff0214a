#pragma once

// Runs a program of the suite as a batch run does: DISPLAY removed from its environment,
// standard error into a file; gives its exit code and what it said there.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileIo.h"

extern char** environ;

namespace vqtest {

struct BatchRun {
    int exitCode = -1;  // -1 when it could not be started or did not exit by itself
    std::string errors;
};

// The arguments as an argv array (pointing into args).
inline std::vector<char*> ArgvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// This process's environment without DISPLAY, with the extra entries ("NAME=value") in place of
// its own of those names.
inline std::vector<char*> EnvironmentWithoutDisplay(const std::vector<std::string>& extra = {}) {
    auto replaced = [&extra](const char* entry) {
        for (const std::string& e : extra) {
            const std::size_t name = e.find('=') + 1;
            if (std::strncmp(entry, e.c_str(), name) == 0) return true;
        }
        return std::strncmp(entry, "DISPLAY=", 8) == 0;
    };
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (!replaced(*e)) env.push_back(*e);
    }
    for (const std::string& entry : extra) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    return env;
}

// The extra environment entries ("NAME=value") replace the program's own of those names.
inline BatchRun RunWithoutDisplay(const std::vector<std::string>& args,
                                  const std::string& errorFile,
                                  const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<char*> argv = ArgvOf(args);
    std::vector<char*> env = EnvironmentWithoutDisplay(extraEnvironment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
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
    return run;
}

// As RunWithoutDisplay, with the child's memory bounded to memoryMb (its address space; under
// AddressSanitizer, whose shadow memory needs a vast address space, its resident size, which the
// sanitizer itself enforces) and its processor time to two minutes, so that a run that would take
// the machine's memory or never end fails the test instead.
inline BatchRun RunWithoutDisplayLimited(const std::vector<std::string>& args,
                                         const std::string& errorFile, int memoryMb) {
    std::vector<char*> argv = ArgvOf(args);
#if defined(__SANITIZE_ADDRESS__)
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> extra{std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                   ":hard_rss_limit_mb=" + std::to_string(memoryMb)};
    const bool boundAddressSpace = false;
#else
    std::vector<std::string> extra;
    const bool boundAddressSpace = true;
#endif
    std::vector<char*> env = EnvironmentWithoutDisplay(extra);
    const rlim_t addressSpace = static_cast<rlim_t>(memoryMb) << 20;
    BatchRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only what is safe between fork and exec.
        const int fd = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 2);
        if (boundAddressSpace) {
            const rlimit memory{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        const rlimit cpu{120, 120};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::execve(argv[0], argv.data(), env.data());
        ::_exit(127);
    }
    if (pid > 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
    }
    run.errors = vq::ReadWholeFile(errorFile).value_or("");
    return run;
}

}  // namespace vqtest
