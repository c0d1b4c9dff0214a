#pragma once

// A holder set: up to five holders stacked from the tool side (slot 0) to the machine side
// (slot 4), each counting up to its height, and the set's tilt and turn angle.
//
// Text form inside the holder file (after "SEGMENT GROUP" and COUNTGRP):
//
//   NAME = SET-1
//   ANGLE1 = 0.000000
//   ANGLE2 = 0.000000
//   NUMNAME = 2
//   DATA = ER32           (holder of slot 0)
//   HEIGHT = 20.000000    (how much of it counts; the next holder sits that much higher)
//   DATA = BT40
//   HEIGHT = 60.000000
//   # (END OF SEGMENT)

#include <array>
#include <cstdint>
#include <string>

class KvTextFile;
class KvTextReader;

class KvHolderGroup {
public:
    static constexpr int kMaxHolders = 5;

    // Reads one set from the reader's position over what the set holds. NUMNAME restarts the
    // slots; the set ends after the announced number of HEIGHT lines (slots beyond five are
    // read past), at NUMNAME 0 or at the end of the file. False when no line of a set was met
    // (the file held no more sets).
    bool Read(KvTextReader& in);
    // The set's text form; 1 when written.
    int Write(KvTextFile& out) const;
    // Name, count, angles and the first count holders with their heights; the other slots are
    // emptied. The used flag is not copied.
    void CopyFrom(const KvHolderGroup& source);
    // Moves the named slots, with their heights, to the front in their order, empties the
    // slots they left and makes the count the number of names.
    void Compact();

    int count = 0;  // NUMNAME: holders in use, 0..5
    std::string name;
    std::array<std::string, kMaxHolders> holders;
    // Set when the calculation run took the set; never stored.
    std::uint8_t used = 0;
    std::array<double, kMaxHolders> heights{};
    double angle1 = 0;  // ANGLE1, ANGLE2: tilt and turn angle of the set
    double angle2 = 0;
};
