#pragma once

// Runs a program of the suite as a batch run does: DISPLAY removed from its environment,
// standard error (and, when a file is named for it, standard output) into a file; gives its
// exit code and what it said there. A run may be held to
// limits (memory, processor time, file size, a deadline past which it is killed) and measured
// (time, peak memory), or started and killed by the test at a moment of its choosing.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileIo.h"

extern char** environ;

namespace vqtest {

struct BatchRun {
    int exitCode = -1;  // -1 when it could not be started or did not exit by itself
    std::string errors;
    std::string output;     // empty unless an output file was named
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool timedOut = false;  // killed at the deadline
    double seconds = 0;
    std::uint64_t peakBytes = 0;  // its largest resident set
};

struct RunLimits {
    // The memory the run may take, 0 for no bound: its address space, or under
    // AddressSanitizer, whose shadow memory needs a vast address space, its resident size,
    // which the sanitizer itself enforces.
    int memoryMb = 0;
    int cpuSeconds = 0;  // 0 for no bound
    // RLIMIT_FSIZE in bytes, 0 for none: a write past it fails as on a full disk.
    std::uint64_t fileSize = 0;
    double deadlineSeconds = 600;  // then the run is killed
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

// Starts the program; its process id, or -1 when it could not be started.
inline int StartWithoutDisplay(const std::vector<std::string>& args, const std::string& errorFile,
                               const RunLimits& limits = {}, const std::string& outputFile = {}) {
    // Everything the child needs is made before the fork: after it only calls that are safe in
    // the child of a threaded process.
    std::vector<char*> argv = ArgvOf(args);
    std::vector<std::string> extra;
#if defined(__SANITIZE_ADDRESS__)
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (limits.memoryMb != 0) {
        extra.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                        ":hard_rss_limit_mb=" + std::to_string(limits.memoryMb));
    }
    const rlim_t addressSpace = 0;
#else
    const rlim_t addressSpace = static_cast<rlim_t>(limits.memoryMb) << 20;
#endif
    std::vector<char*> env = EnvironmentWithoutDisplay(extra);
    const int errors = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0) return -1;
    const int output = outputFile.empty() ? -1
                                          : ::open(outputFile.c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (!outputFile.empty() && output < 0) {
        ::close(errors);
        return -1;
    }
    const rlimit memory{addressSpace, addressSpace};
    const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds),
                     static_cast<rlim_t>(limits.cpuSeconds)};
    const rlimit size{limits.fileSize, limits.fileSize};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (addressSpace != 0 && ::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(127);
        if (limits.cpuSeconds != 0 && ::setrlimit(RLIMIT_CPU, &cpu) != 0) ::_exit(127);
        if (limits.fileSize != 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(127);
        }
        if (::dup2(errors, 2) < 0) ::_exit(127);
        if (output >= 0 && ::dup2(output, 1) < 0) ::_exit(127);
        ::execve(argv[0], argv.data(), env.data());
        ::_exit(127);
    }
    ::close(errors);
    if (output >= 0) ::close(output);
    return pid;
}

// Waits for the started program, killing it at the deadline.
inline BatchRun WaitForRun(int pid, const std::string& errorFile, double deadlineSeconds = 600) {
    BatchRun run;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(deadlineSeconds);
    int status = 0;
    rusage usage{};
    while (pid > 0) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) return run;
        if (std::chrono::steady_clock::now() > deadline && !run.timedOut) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    if (pid > 0 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (pid > 0 && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.errors = vq::ReadWholeFile(errorFile).value_or("");
    return run;
}

inline BatchRun RunWithoutDisplay(const std::vector<std::string>& args,
                                  const std::string& errorFile, const RunLimits& limits = {}) {
    return WaitForRun(StartWithoutDisplay(args, errorFile, limits), errorFile,
                      limits.deadlineSeconds);
}

// As RunWithoutDisplay, with standard output into its own file too.
inline BatchRun RunWithoutDisplay(const std::vector<std::string>& args,
                                  const std::string& errorFile, const std::string& outputFile) {
    BatchRun run = WaitForRun(StartWithoutDisplay(args, errorFile, {}, outputFile), errorFile);
    run.output = vq::ReadWholeFile(outputFile).value_or("");
    return run;
}

// As RunWithoutDisplay, with the child's memory bounded to memoryMb and its processor time to
// two minutes, so that a run that would take the machine's memory or never end fails the test
// instead.
inline BatchRun RunWithoutDisplayLimited(const std::vector<std::string>& args,
                                         const std::string& errorFile, int memoryMb) {
    return RunWithoutDisplay(args, errorFile, RunLimits{.memoryMb = memoryMb, .cpuSeconds = 120});
}

}  // namespace vqtest
