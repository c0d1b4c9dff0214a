#pragma once

// A main program and the sub-programs it calls, written as one program: every "M98P<n>" line is
// replaced by the body of program n (marked "(O<n>)"), nested calls too, so that a controller
// without sub-program memory can run it. The result is the file "Merge.ncd" of the project
// folder, which is then loaded in place of the programs.

#include <span>
#include <string>

class KvNCData;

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
