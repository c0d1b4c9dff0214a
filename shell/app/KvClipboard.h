#pragma once

// Copying results (pick and measure texts) for the user: only when the settings' INFO-CLIP is
// on, and then replacing the clipboard's contents.

#include <string>

class KvParam;

// False when nothing was copied (INFO-CLIP off, no clipboard, or it could not be taken).
bool CopyToClipboard(const KvParam& settings, const std::string& text);
