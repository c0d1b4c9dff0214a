/*
 * Checks how vq::RawInputQueue splits queued input into frames, so that code which looks at state
 * once a frame misses no press or release. The small builders make single events, Frames drains a
 * queue into a string, and the table compares that string with the expected split. The last test
 * covers events handed back after a frame was taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/RawInput.h"

namespace {

using vq::RawEvent;
using Kind = RawEvent::Kind;

RawEvent Move(int x) {
    RawEvent e;
    e.kind = Kind::MouseMove;
    e.x = x;
    return e;
}
RawEvent Button(bool down) {
    RawEvent e;
    e.kind = Kind::MouseButton;
    e.down = down;
    return e;
}
RawEvent Key(int key, bool down) {
    RawEvent e;
    e.kind = Kind::Key;
    e.key = key;
    e.down = down;
    return e;
}

// The frames as text: one letter per event (m move, P/p press/release, K/k key down/up).
std::string Frames(const std::vector<RawEvent>& events) {
    vq::RawInputQueue queue;
    for (const RawEvent& e : events) queue.Push(e);
    std::string out;
    // Ends only because each TakeFrame removes events; a bar closes each frame, so an empty queue
    // gives an empty string.
    while (!queue.Empty()) {
        for (const RawEvent& e : queue.TakeFrame()) {
            switch (e.kind) {
                case Kind::MouseMove:
                    out += 'm';
                    break;
                case Kind::MouseButton:
                    out += e.down ? 'P' : 'p';
                    break;
                case Kind::Key:
                    out += e.down ? 'K' : 'k';
                    break;
                case Kind::Wheel:
                    out += 'w';
                    break;
            }
        }
        out += '|';
    }
    return out;
}

TEST(RawInput, FramesSeeEveryChangeOfAButtonOrKeyAsState) {
    struct Case {
        const char* what;
        std::vector<RawEvent> events;
        const char* frames;
    };
    // A second change of the same key or button starts a new frame, while different ones share it:
    // in K|kK|k| the middle frame holds a's release and b's press. Moves and button changes never
    // share a frame here.
    const Case cases[] = {
        {"a click that arrived whole", {Button(true), Button(false)}, "P|p|"},
        {"a move, then a click there", {Move(1), Move(2), Button(true), Button(false)}, "mm|P|p|"},
        {"moves after a press wait", {Button(true), Move(3), Move(4), Button(false)}, "P|mm|p|"},
        {"a typed word: each key is down for a frame",
         {Key('a', true), Key('a', false), Key('b', true), Key('b', false)},
         "K|kK|k|"},
        {"a key typed twice",
         {Key('a', true), Key('a', false), Key('a', true), Key('a', false)},
         "K|k|K|k|"},
        {"keys and a click",
         {Key('q', true), Button(true), Key('q', false), Button(false)},
         "KP|kp|"},
    };
    for (const Case& c : cases) EXPECT_EQ(Frames(c.events), c.frames) << c.what;
}

TEST(RawInput, EventsPutBackComeFirstAndInOrder) {
    vq::RawInputQueue queue;
    queue.Push(Key('c', true));
    const std::vector<RawEvent> frame{Key('x', true), Key('a', true), Key('b', true)};
    // Index 1 is the first event put back: x counts as used, a and b go ahead of the waiting c.
    queue.PutBack(frame, 1);
    const std::vector<RawEvent> next = queue.TakeFrame();
    ASSERT_EQ(next.size(), 3u);
    EXPECT_EQ(next[0].key, 'a');
    EXPECT_EQ(next[1].key, 'b');
    EXPECT_EQ(next[2].key, 'c');
}

}  // namespace
