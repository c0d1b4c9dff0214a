#pragma once

// Runs part of a test in a child process that may not write into a folder, to show that a
// save into a read-only folder fails cleanly. The folder is made read-only for the call; as root
// the child also gives up its rights, since root may write into read-only folders. Message boxes
// of the child go to a batch service and are collected, and the child reports back through its
// exit code whether the body returned the expected result and showed exactly the expected texts.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/AppContext.h"
#include "platform/MessageService.h"

namespace vqtest {

// True when the child ran the body, the body returned `expected` and the messages shown were
// `expectedMessages`, in order.
inline bool RunWithoutWriteRights(const std::string& folder, const std::function<int()>& body,
                                  int expected, const std::vector<std::string>& expectedMessages) {
    if (::chmod(folder.c_str(), 0555) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        std::vector<std::string> shown;
        vq::BatchMessageService messages;
        messages.SetSink([&shown](const std::string& text) { shown.push_back(text); });
        vq::Context().SetMessages(&messages);
        const int result = body();
        ::_exit(result == expected && shown == expectedMessages ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(folder.c_str(), 0755);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vqtest
