#pragma once

// Diagnostic lines of the lower layers (the geometry core's table growth) go to the running
// program's trace when one is open and nowhere otherwise, never to standard output: the
// check-mode trace provides this sink through the application context.

#include <string_view>

namespace vq {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    // Text as it comes, after a time stamp when stamp is set; a line may be written in parts.
    virtual void TraceText(std::string_view text, bool stamp) = 0;
    // One line, its line feed included, stamped.
    void TraceLine(std::string_view line) { TraceText(line, true); }
};

// Hands the line to the installed context's sink; nothing when none is provided.
void Trace(std::string_view line);
// Hands the text to the installed context's sink as TraceSink::TraceText; nothing when none is
// provided.
void TraceText(std::string_view text, bool stamp);

}  // namespace vq
