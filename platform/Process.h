#pragma once

// Starting another program of the suite (or one named in the settings) and waiting for it.
// Programs are started from an argument vector, never through a shell, so no argument can
// change what is run.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vq {

// True when the path names an existing regular file that we may execute.
bool IsExecutableFile(const std::string& path);

// The first executable file of that name in the folders of PATH; empty when there is none.
std::string FindProgramInPath(const std::string& name);

// Starts the program and leaves it running on its own (a viewer the user closes): it is not our
// child, so it is neither waited for nor ended with us. argv[0] must exist and be executable.
// False when it could not be started.
bool StartDetached(const std::vector<std::string>& argv);

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // ends a child that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path; it must exist and be executable (no search of PATH).
    // workingFolder: empty keeps ours. With ownGroup the child leads a process group of its own,
    // and Terminate ends every process of that group (a program that starts helpers of its
    // own, such as a script). outputFile: the file (created or emptied) that takes the child's
    // standard output and standard error; empty leaves it ours. False when the program could
    // not be started.
    bool Start(const std::vector<std::string>& argv, const std::string& workingFolder = {},
               bool ownGroup = false, const std::string& outputFile = {});

    // Waits for the child to end, calling pump about every pollMs. timeoutMs < 0 waits without
    // limit. True when the child ended within the time.
    bool Wait(int timeoutMs, const std::function<void()>& pump = {}, int pollMs = 20);

    // Ends the child (and its group): SIGTERM, then SIGKILL after a short grace period; reaps
    // it.
    void Terminate();

    bool Running() const { return pid_ > 0 && !ended_; }
    bool Ended() const { return ended_; }
    // The exit code once ended; -1 when it ended by a signal.
    int ExitCode() const { return exitCode_; }

private:
    bool Poll();
    void Signal(int signal) const;

    pid_t pid_ = -1;
    bool ownGroup_ = false;
    bool ended_ = false;
    int exitCode_ = -1;
};

// Starts the program, waits (timeoutMs < 0: without limit) and returns its exit code; -1 when
// it could not be started, was ended after the timeout or died of a signal. outputFile as for
// ChildProcess::Start.
int RunProgram(const std::vector<std::string>& argv, int timeoutMs,
               const std::function<void()>& pump = {}, const std::string& outputFile = {});

}  // namespace vq
