#pragma once

// The framework windows the host was told of, in creation order, each with a serial number, and
// the actions that the frame leaves for after it. An action meant for a window runs only when
// that window still exists by then: an earlier action of the same frame may have closed it.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/Window.h"

namespace vq {

class WindowRegistry {
public:
    void Add(Window& window);
    void Remove(Window& window);
    const std::vector<Window*>& Windows() const { return windows_; }
    // 0 when the window is not (or no longer) registered.
    std::uint64_t Serial(const Window* window) const;

private:
    std::vector<Window*> windows_;
    std::unordered_map<const Window*, std::uint64_t> serials_;
    std::uint64_t next_ = 1;
};

// A window pointer that knows whether its window is still there.
class WindowRef {
public:
    WindowRef() = default;
    WindowRef(const WindowRegistry& registry, Window* window)
        : window_(window), serial_(registry.Serial(window)) {}
    Window* Get(const WindowRegistry& registry) const {
        return window_ && serial_ != 0 && registry.Serial(window_) == serial_ ? window_ : nullptr;
    }
    bool operator==(const WindowRef&) const = default;

private:
    Window* window_ = nullptr;
    std::uint64_t serial_ = 0;
};

class ActionQueue {
public:
    explicit ActionQueue(const WindowRegistry& registry) : registry_(registry) {}
    void Add(std::function<void()> action) { actions_.push_back(std::move(action)); }
    // Runs the action with the window, when the window still exists.
    void AddFor(Window& window, std::function<void(Window&)> action);
    bool Empty() const { return actions_.empty(); }
    std::vector<std::function<void()>> Take();

private:
    const WindowRegistry& registry_;
    std::vector<std::function<void()>> actions_;
};

}  // namespace vq
