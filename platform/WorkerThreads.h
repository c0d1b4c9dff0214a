#pragma once

// Worker threads that a calculation starts beside its own. Where one cannot be had (the system
// has no more threads, or no memory for one), the caller does that work itself: the result is
// the same, only slower.
//
//     std::vector<std::thread> threads;
//     for (int k = 1; k < count; ++k) {
//         if (!vq::StartWorker(threads, [&, k] { Work(k); })) break;
//     }

#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/TestFaults.h"

namespace vq {

// Starts a thread (std::thread or std::jthread) that runs the task, at the end of threads; false,
// with nothing started and threads as they were, when no thread can be had.
template <class Thread, class Task>
bool StartWorker(std::vector<Thread>& threads, Task task) {
    try {
        // As the memory for the thread's state that cannot be had.
        if (FailsForTest(TestFault::kWorkers)) throw std::bad_alloc();
        threads.emplace_back(std::move(task));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace vq
