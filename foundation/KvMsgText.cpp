/*
 * Chooses between the catalogue's text and the built-in one for each message and fills in its
 * arguments.
 */
#include "foundation/KvMsgText.h"

#include <stdexcept>

namespace {

// Callers run this before asking for the catalogue, so an entry without a built-in text throws
// even when a catalogue is loaded.
std::string_view RequireBuiltin(MsgId id) {
    const char* text = FindBuiltinMsgText(id);
    if (!text) throw std::logic_error("no built-in text for message " + MsgIdName(id));
    return text;
}

}  // namespace

std::string MsgText(MsgId id) {
    return MsgText(id, RequireBuiltin(id));
}

std::string MsgText(MsgId id, std::string_view builtIn) {
    return IsMsgLoaded() ? GetMsgText(id) : std::string(builtIn);
}

std::string FormatMsg(MsgId id, std::initializer_list<MsgArg> args) {
    return FormatMsgWith(id, RequireBuiltin(id), args);
}

std::string FormatMsgWith(MsgId id, std::string_view builtIn, std::initializer_list<MsgArg> args) {
    if (IsMsgLoaded()) {
        std::string text = GetMsgText(id);
        // A match means that arguments which fit builtIn in number and kind also fit text.
        if (SamePlaceholders(text, builtIn)) return FormatText(text, args);
    }
    return FormatText(builtIn, args);
}
