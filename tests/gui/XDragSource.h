#pragma once

// A program dragging files onto a window, for the drop tests: it speaks the drag-and-drop
// protocol of X (version 5) from a window of its own and hands over a text/uri-list.

#include <memory>
#include <string>

namespace vqtest {

class XDragSource {
public:
    // Starts the drag over the target window (enter and position); false from Started when no
    // display could be opened.
    XDragSource(unsigned long target, std::string uriList);
    ~XDragSource();
    XDragSource(const XDragSource&) = delete;
    XDragSource& operator=(const XDragSource&) = delete;

    bool Started() const;
    // Answers what the target sent and takes the next step (the drop once the target accepts);
    // true once the target has said it finished.
    bool Step();
    bool Accepted() const;
    bool FinishedWithSuccess() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vqtest
