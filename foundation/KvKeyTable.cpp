/*
 * Turns the text after a key into the type of the record member it belongs to, and echoes lines to
 * the check log.
 */
#include "foundation/KvKeyTable.h"

#include <cmath>

#include "foundation/KvCheckLog.h"

bool ReadKeyText(std::string_view value, int& member) {
    return ReadIntValue(value, member);
}

bool ReadKeyText(std::string_view value, double& member) {
    double scanned = 0;
    // Scanned into a local first, so a non-finite result is refused before it can reach the
    // member.
    if (!ReadDoubleValue(value, scanned) || !std::isfinite(scanned)) return false;
    member = scanned;
    return true;
}

bool ReadKeyText(std::string_view value, std::string& member) {
    member = value;
    return true;
}

void TraceReadLine(std::string_view tag, std::string_view line) {
    WriteCheckLog(tag, true);
    WriteCheckLog(line, false);
    WriteCheckLog("\n", false);
}
