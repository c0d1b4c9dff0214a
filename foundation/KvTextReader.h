#pragma once

// The reading rules shared by every key-value file of the suite (settings, machine, material,
// tool, holder and project files, the catalogue):
// - lines beginning with "#" and empty lines are skipped (tested before trimming);
// - the end of a line loses its line feeds, tabs and blanks, except a blank right after "=", so
//   "KEY = " with an empty value still matches its key;
// - a key matches as the prefix "KEY = "; the value is the rest of the line;
// - a number changes its member only when it scans; a text value is the rest as it stands;
// - "SEGMENT <name>" opens a block that "SEGMENT END" or the end of the file closes.
// The file is CP932 on disk and decoded to UTF-8 first, so trail bytes that look like "\" or
// blanks never confuse the rules. Lines are read whole, however long.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvTextLimits.h"

class KvTextReader {
public:
    // Reads and decodes the whole file; false (nothing to read) when it cannot be opened or is
    // refused: past maxBytes (a file kept small by nature has a limit of its own) or
    // kMaxTextFileLines, or when memory runs out, with a message that says so. Nothing is
    // decoded before the limits are checked.
    bool Open(const std::string& path, std::uint64_t maxBytes = kMaxTextFileBytes);
    // True when the last Open refused its file (its message was shown).
    bool Refused() const { return refused_; }
    // The same from bytes already in memory (CP932), without limits: the caller holds them.
    void OpenBytes(std::string_view cp932);

    // The next line to interpret, trimmed; comment and empty lines are passed over. fullTrim
    // also removes a blank after "=" (for readers whose keys never take empty values). False at
    // the end of the file.
    bool Next(std::string& line, bool fullTrim = false);
    // Like Next inside a block: also false at a line beginning with "SEGMENT END", which is
    // consumed.
    bool NextInBlock(std::string& line, bool fullTrim = false);
    // Like Next, but lines beginning with "#" are returned too (records that a comment line
    // ends, such as the tool and holder records); only empty lines are passed over.
    bool NextWithComments(std::string& line, bool fullTrim = false);
    // Hands the line last returned back, so that the next call returns it again (a reader that
    // met a line belonging to its caller).
    void PutBack();

    bool AtEnd() const { return next_ >= lineEnds_.size(); }

private:
    void Clear();
    std::string_view Line(std::size_t index) const;

    // The decoded text once, and where each line ends in it (at its line feed or the text's
    // end): a file of short lines costs a few bytes a line, not a string each.
    std::string text_;
    std::vector<std::size_t> lineEnds_;
    std::size_t next_ = 0;
    bool refused_ = false;
};

// Removes line feeds, tabs and blanks from the end; a blank preceded by "=" stays unless
// fullTrim.
std::string TrimLineEnd(std::string_view line, bool fullTrim = false);

// The value when the line begins with key + " = ", else nullopt.
std::optional<std::string_view> MatchKey(std::string_view line, std::string_view key);

// Scan the value as the files expect ("%d", "%lf"); the member changes only on success.
bool ReadIntValue(std::string_view value, int& member);
bool ReadDoubleValue(std::string_view value, double& member);

// "SEGMENT " followed by the name at the start of the line.
bool IsSegmentStart(std::string_view line, std::string_view name);
// A line beginning with "SEGMENT END".
bool IsSegmentEnd(std::string_view line);
