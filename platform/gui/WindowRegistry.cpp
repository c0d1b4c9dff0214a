/*
 * Gives each registered window a serial that is not used again, so a reference kept in a queued
 * action cannot mistake a later window at the same address for its own.
 */
#include "platform/gui/WindowRegistry.h"

#include <algorithm>
#include <utility>

namespace vq {

void WindowRegistry::Add(Window& window) {
    if (serials_.contains(&window)) return;
    windows_.push_back(&window);
    serials_[&window] = next_++;
}

void WindowRegistry::Remove(Window& window) {
    std::erase(windows_, &window);
    serials_.erase(&window);
}

std::uint64_t WindowRegistry::Serial(const Window* window) const {
    auto it = serials_.find(window);
    return it == serials_.end() ? 0 : it->second;
}

void ActionQueue::AddFor(Window& window, std::function<void(Window&)> action) {
    const WindowRef ref(registry_, &window);
    actions_.push_back([this, ref, action = std::move(action)] {
        if (Window* w = ref.Get(registry_)) action(*w);
    });
}

std::vector<std::function<void()>> ActionQueue::Take() {
    // Leaves the queue empty, so actions added while the taken ones run wait for the next Take.
    return std::exchange(actions_, {});
}

}  // namespace vq
