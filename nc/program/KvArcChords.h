#pragma once

// The chords of an arc, worked out before any is made, so that they can be counted against the
// program's limit first. In the plane's coordinates: the circle (the radius with the cutter
// compensation's offset), the angle of the start and the signed sweep, the third axis at the
// start and its rise per chord.

#include <array>

struct KvArcChords {
    std::array<double, 2> centre{};
    double radius = 0;
    double startAngle = 0;
    double sweep = 0;
    double startThird = 0;
    double rise = 0;
    double pieceLength = 0;
    int pieces = 0;  // the chords, the block's own last one included
    int plane = 17;
    int feed = 0;
};
