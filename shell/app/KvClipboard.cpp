/*
 * Passes text to the system clipboard, testing infoClip first so that a setting of 0 leaves the
 * old contents alone.
 */
#include "shell/app/KvClipboard.h"

#include "foundation/KvParam.h"
#include "platform/Clipboard.h"

bool CopyToClipboard(const KvParam& settings, const std::string& text) {
    return settings.infoClip != 0 && vq::SetClipboardText(text);
}
