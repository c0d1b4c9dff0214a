/*
 * Starts other programs straight from argument vectors and follows them by process id. A detached
 * start goes through two forks and leaves nothing to wait for; a spawned child belongs to an
 * object that polls, signals and reaps it. Start sets the object's state, Poll records the child's
 * end, and Wait and Terminate both rely on Poll. RunProgram joins Start, Wait and, after a
 * timeout, Terminate into one call.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace vq {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string FindProgramInPath(const std::string& name) {
    // A name with a slash is already a path, so it is refused and not joined to a folder.
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    // The fallback serves only an unset PATH; one that is set but empty yields no folders and so
    // no result.
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

bool StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || !IsExecutableFile(argv[0])) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers lead into argv's own strings, and the vector is filled before the fork because
    // allocating is not async-signal-safe.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The grandchild reports a failed exec through the pipe; a successful one closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        // Only async-signal-safe calls from here on.
        ::close(report[0]);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ::execve(args[0], args.data(), environ);
            // Reached only when execve has failed; errno is saved before another call can change
            // it.
            const int error = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(pid < 0 ? 1 : 0);
    }
    ::close(report[1]);
    // The middle process exits right after its fork, so this wait is short and leaves no zombie.
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // End of file alone does not prove success: when the second fork fails, the pipe also closes
    // without a report, and only the middle process's exit code 1 tells.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

ChildProcess::~ChildProcess() {
    if (Running()) Terminate();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& workingFolder,
                         bool ownGroup, const std::string& outputFile) {
    if (Running() || argv.empty() || !IsExecutableFile(argv[0])) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added, so a relative outputFile is opened inside
    // workingFolder.
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (!outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Duplicating the descriptor makes both streams share one file offset, so neither
        // overwrites the other.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group numbered like the child's pid, which is why Signal can address
        // it as -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    pid_ = pid;
    ownGroup_ = ownGroup;
    ended_ = false;
    exitCode_ = -1;
    return true;
}

bool ChildProcess::Poll() {
    // Once reaped, the pid may belong to another process, so it is not waited for again.
    if (pid_ <= 0 || ended_) return ended_;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (r < 0 && errno == ECHILD) {
        // The child was reaped elsewhere and its status is lost; without marking it ended, a Wait
        // without limit would never return.
        ended_ = true;
        exitCode_ = -1;
    }
    return ended_;
}

bool ChildProcess::Wait(int timeoutMs, const std::function<void()>& pump, int pollMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (!Poll()) {
        // Without a started child Poll stays false for good, so the loop has to stop here.
        if (pid_ <= 0) return false;
        if (timeoutMs >= 0 && Clock::now() >= deadline) return false;
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

void ChildProcess::Signal(int signal) const {
    ::kill(ownGroup_ ? -pid_ : pid_, signal);
}

void ChildProcess::Terminate() {
    if (!Running()) return;
    Signal(SIGTERM);
    if (!Wait(500)) {
        Signal(SIGKILL);
        Wait(-1);
    }
    // Members of the group that outlived the child (its own children) go with it.
    if (ownGroup_) Signal(SIGKILL);
    // Replaces the code Poll stored: a child that answers SIGTERM by exiting with 0 still reports
    // -1.
    exitCode_ = -1;
}

int RunProgram(const std::vector<std::string>& argv, int timeoutMs,
               const std::function<void()>& pump, const std::string& outputFile) {
    ChildProcess child;
    if (!child.Start(argv, {}, false, outputFile)) return -1;
    if (!child.Wait(timeoutMs, pump)) {
        child.Terminate();
        return -1;
    }
    return child.ExitCode();
}

}  // namespace vq
