#pragma once

// The built-in Japanese texts of the catalogue's message entries (groups PROJECT-MSG to
// REPORT-MSG): what a message site shows when no catalogue is loaded, and the reference that a
// catalogue text's placeholders must match. Labels of dialogs and menus are not here: their
// built-in texts are those of the dialog or menu itself, which keep them unless a catalogue is
// loaded.

#include "foundation/KvMsgTables.h"

// The built-in text of the entry; nullptr when it has none.
const char* FindBuiltinMsgText(MsgId id);
