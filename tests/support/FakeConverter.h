#pragma once

// Fake converters for the tests of the converter runs: shell scripts that take the converter's
// command line, note their arguments and process ids, write their log, and then write an STL, write
// nothing, write an empty one, fail, die by a signal, or sleep past any time-out with a helper of
// their own. One writes its STL only once the test has released it (ReleaseFakeConverter), for a
// test that needs the wait for the converter to pump messages: a converter that has ended before
// the wait first looks is never waited for, however fast it was on an idle machine.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "tests/support/ProcessState.h"

namespace vqtest {

enum class FakeBehaviour {
    kWritesStl,
    kWritesStlWhenReleased,
    kWritesNothing,
    kWritesEmptyStl,
    kFailsWithStl,
    kCrashesWithStl,  // writes part of an STL, then ends by SIGSEGV
    kHangs
};

// The file whose existence releases a converter of kWritesStlWhenReleased.
inline std::string FakeConverterRelease(const std::string& folder) {
    return folder + "/release";
}

// The script in the folder; it writes its arguments, one a line, to "<folder>/args.txt", and its
// own process id and that of its helper to "<folder>/pids.txt".
inline std::string MakeFakeConverter(const std::string& folder, FakeBehaviour behaviour) {
    std::string body =
        "#!/bin/sh\n"
        "printf '%s\\n' \"$@\" > '" +
        folder +
        "/args.txt'\n"
        "while [ $# -gt 0 ]; do\n"
        "  [ \"$1\" = -o ] && out=\"$2\"\n"
        "  [ \"$1\" = -log ] && log=\"$2\"\n"
        "  shift\n"
        "done\n"
        "printf 'converter log' > \"$log\"\n";
    switch (behaviour) {
        case FakeBehaviour::kWritesStl:
            body += "printf 'solid fake' > \"$out\"\n";
            break;
        case FakeBehaviour::kWritesStlWhenReleased:
            // Held for at most a minute: a release that never comes fails the test, not hangs it.
            body += "i=0\nwhile [ ! -e '" + FakeConverterRelease(folder) +
                    "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i + 1)); done\n"
                    "printf 'solid fake' > \"$out\"\n";
            break;
        case FakeBehaviour::kWritesNothing:
            break;
        case FakeBehaviour::kWritesEmptyStl:
            body += ": > \"$out\"\n";
            break;
        case FakeBehaviour::kFailsWithStl:
            body += "printf 'solid half' > \"$out\"\nexit 3\n";
            break;
        case FakeBehaviour::kCrashesWithStl:
            body += "printf 'solid half' > \"$out\"\nkill -SEGV $$\n";
            break;
        case FakeBehaviour::kHangs:
            body += "printf 'solid beg' > \"$out\"\nsleep 60 &\necho $$ $! > '" + folder +
                    "/pids.txt'\nwait\n";
            break;
    }
    const std::string path = folder + "/converter.sh";
    EXPECT_TRUE(vq::WriteFileAtomically(path, body));
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
}

// The arguments the fake converter got; empty when it did not run.
inline std::vector<std::string> FakeConverterArguments(const std::string& folder) {
    std::vector<std::string> lines;
    std::string text = vq::ReadWholeFile(folder + "/args.txt").value_or("");
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The process ids a hanging fake converter noted: the script's and its helper's.
inline std::vector<int> FakeConverterProcesses(const std::string& folder) {
    const std::string text = vq::ReadWholeFile(folder + "/pids.txt").value_or("");
    vq::NumberScanner scan(text);
    std::vector<int> pids(2, 0);
    scan.Ints(pids);
    return pids;
}

}  // namespace vqtest
