#pragma once

// Line and number reading for the text files of the geometry core (STL, point grids), in the
// C locale whatever the process locale, with the standard library only.

#include <cstdio>
#include <string>
#include <string_view>

namespace vq {

// Reads the next line of the open file without its line end (a CR before the LF is dropped);
// false at the end of the file when nothing was read.
bool ReadTextLine(std::FILE* file, std::string& line);

// Reads numbers as "%d" and "%lf" read them: blanks skipped before each, stopping at the first
// text that is not a number. Returns how many were read. An integer beyond the int range is
// not a number.
int ScanInts(std::string_view text, int* out, int count);
int ScanDoubles(std::string_view text, double* out, int count);
// Integers first, then doubles, as one "%d %d %lf ..." format; returns how many values of both
// kinds were read.
int ScanIntsThenDoubles(std::string_view text, int* ints, int intCount, double* doubles,
                        int doubleCount);

}  // namespace vq
