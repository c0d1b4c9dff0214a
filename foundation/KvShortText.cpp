/*
 * Cuts after formatting, so the limit covers the filled-in arguments too.
 */
#include "foundation/KvShortText.h"

#include "platform/Encoding.h"

std::string FormatShortText(std::string_view format, std::span<const MsgArg> args) {
    return vq::CutToCp932Bytes(FormatText(format, args), kShortTextRoom - 1);
}
