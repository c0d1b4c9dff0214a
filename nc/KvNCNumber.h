#pragma once

// The numbers that follow the address letters of NC words (X, Y, Z, W, I, J, K, R). A number
// with a decimal point is millimetres; one without is an integer count of the machine's unit
// (DECIMAL-TYPE: 0 micrometres, 1 tenths of a micrometre, 2 millimetres), as controllers read
// them.

#include <string_view>

struct KvNCRunEnv;

// Reads at most the first 32 characters, up to a NUL or line feed: "-" makes the value
// negative, blanks and "+" are skipped, "." starts the fraction, digits accumulate; any other
// character, or no digit at all, makes the text no number. True with the value in millimetres;
// false with 0.
bool ReadNCNumber(std::string_view text, int decimalType, double& out);
// The same by the DECIMAL-TYPE of the run's machine (0 without one): 1 when the text is a
// number, 0 otherwise (out 0).
int ParseNCNumber(const KvNCRunEnv& env, std::string_view text, double& out);

// Millimetres in an inch: programs in G20 are held in millimetres and written back in inches.
inline constexpr double kMmPerInch = 25.4;
