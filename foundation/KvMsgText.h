#pragma once

// The texts that message sites show: the catalogue's text of the entry when a catalogue is
// loaded, else the built-in Japanese text.
//
//   vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-TOOLNUM")));
//   vq::ShowMessage(FormatMsg(MsgOf("TOOL-MSG", "DELETE-TOOL"), {number, name}), ...);
//   FormatMsgWith(MsgOf("TOOL-MSG", "OVERWRITE-TOOL"), "No.%d に同じデータがあります。...", {n});
//
// A catalogue text fills only the placeholders of the built-in text: when its own placeholders
// differ in number or kind (or it holds one that is not allowed, such as "%n"), the built-in
// text is shown instead. The catalogue is a file users replace, so its texts are never trusted as
// formats.

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/KvMsgBuiltins.h"
#include "foundation/KvMsgCatalog.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvMsgTables.h"

// The text of an entry with a built-in text (std::logic_error for one without), unformatted.
std::string MsgText(MsgId id);
// The same with the site's own built-in text.
std::string MsgText(MsgId id, std::string_view builtIn);

// The text of an entry with a built-in text, its placeholders filled with the arguments.
std::string FormatMsg(MsgId id, std::initializer_list<MsgArg> args);
// The same with the site's own built-in text, for sites whose wording differs from the shared
// one.
std::string FormatMsgWith(MsgId id, std::string_view builtIn, std::initializer_list<MsgArg> args);
