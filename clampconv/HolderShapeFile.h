#pragma once

// A holder shape file, the input of Clampconv: the profile of a holder as points of radius and
// height, one "r h" a line, from the tool side up (text, CP932). Empty lines, lines beginning
// with "#" (among them "#1 n", the number of segments to come, and "#5 n") and lines that do not
// begin with two numbers are passed over.
//
//   #1 4
//   10 0
//   10 20
//   15 20
//   15 50
//
// The holder is named after the file (its name without folder and extension). Each point wider
// than the diameter two accepted points back becomes a circle row of part 0 (z the height,
// diameter twice the radius); any other point raises the last row to its height. So both ends
// of a straight or widening run become rows, and a narrowing folds into the row below it:
// the file above gives the rows (z, diameter) (0, 20), (20, 20), (20, 30), (50, 30).

#include <string>

class KvHolder;

// Replaces the holder by the shape of the file; false, with the holder unchanged, when the
// file cannot be opened. Points beyond KvHolder::kMaxRows rows add no row.
bool ReadHolderShape(const std::string& path, KvHolder& holder);
