#pragma once

// A main program and the sub-programs it calls, written as one program: every "M98P<n>" line is
// replaced by the body of program n (marked "(O<n>)"), nested calls too, so that a controller
// without sub-program memory can run it. The result is the file "Merge.ncd" of the project
// folder, which is then loaded in place of the programs.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

class KvNCData;

// One sub-program found in a loaded program: its "O" line and the "M99" line that ends it.
struct KvSubprogramEntry {
    const KvNCData* program = nullptr;
    int number = 0;     // the O number
    int firstLine = 0;  // index of the line after the "O" line
    int m99Line = -1;   // index of the "M99" line, -1 when none
};

// The most sub-programs listed from all programs together.
inline constexpr int kMaxMergedSubprograms = 256;

// Lists the sub-programs of every loaded program in order (at most kMaxMergedSubprograms) and
// writes the first program with its calls expanded into the file (CP932, CRLF). Returns the
// number of lines written, or -1 when the first program is not loaded, the merged program would
// pass the first program's limits.maxMergedBytes, its calls nest deeper than the merge follows
// (sub-programs calling each other in a circle), or memory fails (these three reported), or the
// file cannot be written (an old file stays on every -1). Size and nesting are measured before
// anything is written.
int MergeSubprograms(const std::string& path, std::span<KvNCData* const> programs);

// Appends one entry per "O" line of the program (up to limit entries in all) and returns the
// new count.
int ListSubprograms(const KvNCData& program, int limit, std::vector<KvSubprogramEntry>& entries);
// Appends the program's lines firstLine .. endLine - 1 (0: to the end) to out, each followed by
// "\n", with "M98P<n>" lines replaced by the listed program n (nested up to depth 10) and
// stopping after a line that begins with M02, M30 or M99 (followed by a "%" line). Returns the
// number of lines appended, or -1 as soon as out holds more than maxBytes (sub-programs that call
// each other several times grow the text exponentially with the depth).
int WriteMergedProgram(const KvNCData& program, std::string& out, int firstLine, int endLine,
                       std::span<const KvSubprogramEntry> entries, int depth, std::size_t maxBytes);
