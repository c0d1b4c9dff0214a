#pragma once

// 2-D plot command files turned into G-code, so that a drawing can be shown and checked like
// an NC program. Each command is a line beginning with two letters, its values separated by
// blanks:
//   MG sx sy                     scales (in units of 1/10000)
//   MO x y                       pen up and move (coordinates in 1/100 mm before scaling)
//   DR x y                       draw; each draw lies 1 mm above the one before
//   CI x0 y0 xc yc x1 y1 dir     arc from (x0, y0) round (xc, yc) to (x1, y1), dir 1 clockwise
// Other lines are ignored.

#include <cstddef>
#include <string>

// The tool the drawing's moves are interpreted with, mm.
inline constexpr double kPlotToolDiameter = 10;

// The file's commands as G-code lines between two "%" lines, into the buffer, each line ended
// by a NUL, and their count: 1; -1 when the file has no line; -2 when it cannot be read.
// Throws std::bad_alloc when memory fails.
int ConvertPlotFile(const std::string& fileName, std::string& buffer, std::size_t& lineCount);
