#pragma once

// Diagnostic lines of the lower layers (the geometry core's table growth) go to the running
// program's trace when one is open and nowhere otherwise, never to standard output: the
// check-mode trace provides this sink through the application context.

#include <string_view>

namespace vq {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    // One line, its line feed included.
    virtual void TraceLine(std::string_view line) = 0;
};

// Hands the line to the installed context's sink; nothing when none is provided.
void Trace(std::string_view line);

}  // namespace vq
