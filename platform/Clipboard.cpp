/*
 * Copies text through the context's clipboard service, looked up afresh on each call.
 */
#include "platform/Clipboard.h"

#include "platform/AppContext.h"

namespace vq {

bool SetClipboardText(const std::string& text) {
    ClipboardService* clipboard = Context().Find<ClipboardService>();
    return clipboard && clipboard->SetClipboardText(text);
}

}  // namespace vq
