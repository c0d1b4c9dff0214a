#pragma once

// Input as the window delivers it, kept in order until the frames take it. The widgets only see
// state (a button is down, a key is down), never the events in between two frames, so a frame
// takes at most one mouse button change, as its last event and in a frame of its own when the
// pointer moved before it (the widget under the pointer is found from the frame before the
// press): a click that arrives whole between two frames becomes a move, a press and a release in
// three frames. A key is changed at most once per frame.

#include <deque>
#include <vector>

namespace vq {

struct RawEvent {
    enum class Kind { MouseMove, MouseButton, Wheel, Key };
    Kind kind = Kind::MouseMove;
    int x = 0;  // pointer position in the window's client area
    int y = 0;
    int button = 0;     // MouseButton: 0 left, 1 right, 2 middle
    bool down = false;  // MouseButton and Key
    int delta = 0;      // Wheel: +1 away from the user, -1 towards
    int key = 0;        // Key: a character (Tab 9, Enter 13, Escape 27) or a special key code
    bool special = false;
    int modifiers = 0;  // KeyModifier bits
};

class RawInputQueue {
public:
    void Push(const RawEvent& event) { events_.push_back(event); }
    bool Empty() const { return events_.empty(); }
    std::size_t Size() const { return events_.size(); }
    // The events of the next frame (see above), removed from the queue.
    std::vector<RawEvent> TakeFrame();
    // Puts events back in front of the queue, in their order (a frame that stopped early).
    void PutBack(const std::vector<RawEvent>& events, std::size_t from);
    void Clear() { events_.clear(); }

private:
    std::deque<RawEvent> events_;
};

}  // namespace vq
