#pragma once

// The desktop's clipboard. The GUI host provides the service in the application context (the X
// CLIPBOARD selection); without a window there is no clipboard and nothing is copied.

#include <string>

namespace vq {

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    // Replaces the clipboard's contents by the text; false when the clipboard could not be
    // taken.
    virtual bool SetClipboardText(const std::string& text) = 0;
};

// Through the context's service; false when there is none or it failed.
bool SetClipboardText(const std::string& text);

}  // namespace vq
