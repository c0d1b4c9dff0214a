#pragma once

// The comment line that closes each record (tool, holder, holder set, part names) of the tool
// and holder files. Readers take any "#" line after a record's keys as its end.
inline constexpr const char* kRecordEnd = "# (END OF SEGMENT)\n";
