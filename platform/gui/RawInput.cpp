#include "platform/gui/RawInput.h"

#include <set>
#include <utility>

namespace vq {

std::vector<RawEvent> RawInputQueue::TakeFrame() {
    std::vector<RawEvent> frame;
    std::set<std::pair<bool, int>> keysChanged;
    while (!events_.empty()) {
        const RawEvent& next = events_.front();
        if (next.kind == RawEvent::Kind::MouseButton) {
            // The widgets must see the pointer where the button changed, and for a frame before:
            // what lies under the pointer is decided from the frame before the press.
            bool moved = false;
            for (const RawEvent& e : frame) moved |= e.kind == RawEvent::Kind::MouseMove;
            if (moved) break;
            frame.push_back(next);
            events_.pop_front();
            break;
        }
        if (next.kind == RawEvent::Kind::Key &&
            !keysChanged.insert({next.special, next.key}).second) {
            break;
        }
        frame.push_back(next);
        events_.pop_front();
    }
    return frame;
}

void RawInputQueue::PutBack(const std::vector<RawEvent>& events, std::size_t from) {
    for (std::size_t i = events.size(); i > from; --i) events_.push_front(events[i - 1]);
}

}  // namespace vq
