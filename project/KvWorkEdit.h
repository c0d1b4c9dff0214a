#pragma once

// Editing the project's work Z-map file: moving its origin, turning it over, rotating it by 90
// degrees, growing it by an offset and rewriting its material. Each edit reads the file into a
// map of its own, changes that map and saves it over the file by atomic replacement, so that a
// failure at any step leaves the file (and whatever map shows it) as it was.
//
//     KvWorkMove move{KvWorkMove::kRotateLeft};
//     if (EditWorkFile(path, [&](KvZmap2& map) { return MoveWork(map, move); }) == kWorkEdited)
//         ... show the file again ...

#include <array>
#include <functional>
#include <string>

#include "geometry/KvZmap2.h"

struct KvWorkMove {
    enum Kind { kOrigin = 0, kFlip = 1, kRotateLeft = 2, kRotateRight = 3 };
    Kind kind = kOrigin;
    // kOrigin: the new origin x, y and base z. kFlip: the turning axis runs along Y through
    // (x, z).
    double x = 0, y = 0, z = 0;
    // kFlip: the work was never machined, so its turned top is its old bottom everywhere.
    bool unmachined = false;
};

// The move applied to the map in place; false (the map as it was) without a grid or when
// memory runs out.
bool MoveWork(KvZmap2& map, const KvWorkMove& move);

enum KvWorkEditResult {
    kWorkEdited = 0,
    kWorkUnreadable,  // the file cannot be read as a Z-map
    kWorkNotEdited,   // the edit refused (or memory ran out)
    kWorkNotSaved,    // the edited map cannot be written over the file
};

// Reads the file into a map of its own, edits it and saves it over the file.
KvWorkEditResult EditWorkFile(const std::string& path, const std::function<bool(KvZmap2&)>& edit);

// The work file grown by an ellipsoid of XY radius and Z semi-axis (KvZmap2::CreateOffsetMap),
// with its progress, saved over the file. kWorkNotEdited when the radius is below 0.001 or the
// grown grid cannot be made.
KvWorkEditResult OffsetWorkFile(const std::string& path, double radius, double semiAxis,
                                const KvZmap2::ProgressCallback& progress);

// The header of the file with the material's name (CP932 bytes, at most 32) and its six
// coefficients, written back over the file's header.
KvWorkEditResult SetWorkMaterial(const std::string& path, const std::string& name,
                                 const std::array<double, 6>& coefs);
