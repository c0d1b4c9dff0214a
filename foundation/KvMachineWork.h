#pragma once

// The work offsets G54 to G59 of a machine and its angle head, stored as the "SEGMENT WORK" and
// "SEGMENT HEAD" blocks of the machine file:
//
//   SEGMENT WORK
//   WORKC-NO = 0          (G54; 5 is G59)
//   X = 0.000000
//   Y = 0.000000
//   Z = 0.000000
//   ...
//   SEGMENT END
//   SEGMENT HEAD
//   ANGLE-DIR = 1
//   ANGLE-YP = 0.000000
//   AUTO-HEAD-SET = 0
//   HEAD-SET-NAME =
//   SEGMENT END

#include <array>
#include <span>
#include <string>

#include "foundation/KvKeyTable.h"

class KvTextFile;
class KvTextReader;

struct KvWorkOffset {
    double x = 0;
    double y = 0;
    double z = 0;

    bool operator==(const KvWorkOffset&) const = default;
};

class KvMachineWork {
public:
    static constexpr int kOffsetCount = 6;
    static constexpr int kFirstOffsetCode = 54;

    KvMachineWork();

    // The head block's keys in the order in which they are written.
    static std::span<const KvKeyRow<KvMachineWork>> HeadKeys();

    // Reads one block (work or head) from a reader positioned after its "SEGMENT" line, up to
    // "SEGMENT END" or the end of the file; the keys of both blocks are taken in either. WORKC-NO
    // selects the offset that the following X, Y and Z lines set; a number outside 0..5 makes
    // them ignored until the next valid WORKC-NO. Returns 1.
    int ReadSegment(KvTextReader& in);
    // The work block and then the head block; 1 when every line was written.
    int WriteSegment(KvTextFile& out) const;

    // The offset of G54 to G59; null for any other code.
    const KvWorkOffset* GetWorkOffset(int gCode) const;

    // G54 (index 0) to G59 (index 5), mm.
    std::array<KvWorkOffset, kOffsetCount> offsets{};
    double angleYp;           // ANGLE-YP: turn angle of the angle head's Y+ direction, degrees
    int angleDir;             // ANGLE-DIR: its sense of rotation, 0 clockwise, 1 counter-clockwise
    int autoHeadSet;          // AUTO-HEAD-SET: 1 = programs added to the project take the head
    std::string headSetName;  // HEAD-SET-NAME: the holder used as the head
};
