#pragma once

// Whether processes a test started (and their helpers) are still there.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileIo.h"

namespace vqtest {

// True while the process exists and has not ended (a zombie has ended).
inline bool IsProcessAlive(int pid) {
    const std::string stat =
        vq::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// Waits up to ten seconds for ended processes to be gone; true when none is left.
inline bool AllEnded(const std::vector<int>& pids) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int pid : pids) {
        while (IsProcessAlive(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (IsProcessAlive(pid)) return false;
    }
    return true;
}

}  // namespace vqtest
