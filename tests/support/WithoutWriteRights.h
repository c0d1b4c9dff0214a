#pragma once

// Runs part of a test in a child process that cannot write: into one folder (made read-only for
// the call; as root the child also gives up its rights, since root may write into read-only
// folders), or anywhere, as on a full disk (a file size limit of 0 bytes: every write of a byte
// fails as it would with no space left). Message boxes of the child go to a batch service and
// are collected, and the child reports back through its exit code whether the body returned the
// expected result and showed exactly the expected texts.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/AppContext.h"
#include "platform/MessageService.h"

namespace vqtest {

// True when the child, after its set-up, ran the body, the body returned `expected` and the
// messages shown were `expectedMessages`, in order.
inline bool RunInChild(const std::function<bool()>& setUp, const std::function<int()>& body,
                       int expected, const std::vector<std::string>& expectedMessages) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!setUp()) ::_exit(2);
        std::vector<std::string> shown;
        vq::BatchMessageService messages;
        messages.SetSink([&shown](const std::string& text) { shown.push_back(text); });
        vq::Context().SetMessages(&messages);
        const int result = body();
        ::_exit(result == expected && shown == expectedMessages ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool RunWithoutWriteRights(const std::string& folder, const std::function<int()>& body,
                                  int expected, const std::vector<std::string>& expectedMessages) {
    if (::chmod(folder.c_str(), 0555) != 0) return false;
    const bool ok = RunInChild(
        [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }, body,
        expected, expectedMessages);
    ::chmod(folder.c_str(), 0755);
    return ok;
}

inline bool RunOnFullDisk(const std::function<int()>& body, int expected,
                          const std::vector<std::string>& expectedMessages) {
    return RunInChild(
        [] {
            // A write past the limit fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit none{0, 0};
            return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        },
        body, expected, expectedMessages);
}

}  // namespace vqtest
