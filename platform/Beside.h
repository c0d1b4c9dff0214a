#pragma once

// Work started beside the caller's: on a thread of its own, or, where no thread is to be had,
// when its result is asked for. Either way the future's get() gives the result or rethrows.

#include <future>
#include <system_error>
#include <type_traits>

namespace vq {

template <class Task>
std::future<std::invoke_result_t<Task&>> RunBeside(Task task) {
    try {
        return std::async(std::launch::async, task);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(task));
    }
}

}  // namespace vq
