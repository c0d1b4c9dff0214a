#pragma once

// The settings steps of the environment window's general page that do not depend on its
// controls: the maximum number of processes, the choice of another data folder, and the
// spreadsheet column fields of the data conversion page.

#include <string>

class KvParam;

// "更新" with a maximum number of processes: rounded up to a multiple of 100 within 100 .. 300.
// True when the stored value changed, which takes effect only after a restart (the caller
// reports it).
bool KvStoreMaxProc(KvParam& settings, int entered);
extern const char* const kKvMaxProcRestartText;

// The data folder becomes folder: written to the registry value "System", the settings file
// becomes <folder>/Varnquil.ini and is read without its folder keys. Without such a file the
// user is asked whether to save the current settings there. 1 when a settings file was read,
// 0 otherwise.
int KvChangeDataFolder(KvParam& settings, const std::string& folder);

// A column field of the conversion page: the text shown for a cell code (empty for none; the
// previous text when the code cannot be written), and the code of a typed text (-1 for an
// empty or unreadable text).
std::string KvColumnText(int code, const std::string& previous);
int KvColumnCode(const std::string& text);
