#pragma once

// The tool changer's pockets: the tool name in each pocket and its radius offset (the D value
// that a D word of an NC program selects). The machine settings hold one table for the machine,
// the project keeps its own copy, and the NC interpreter takes the D offsets from the project's
// copy. Entry i is pocket i + 1.
//
//   SEGMENT ATC
//   OFFSET-RAD = 0
//   TOOL-NO = 0
//   TOOL-NAME = D10-FLAT
//   R-OFFSET = 5.000000
//   ...
//   SEGMENT END
//
// The block does not carry the pocket count: the machine file's ATC-NUM (or the project) sets
// it before the block is read. Entries between the count and the capacity keep their contents,
// so a count that shrinks and grows again gives the old pockets back.

#include <string>
#include <vector>

class KvMachineSettings;
class KvTextFile;
class KvTextReader;

struct KvAtcEntry {
    std::string toolName;  // empty: no tool in the pocket
    double dValue = 0;     // radius offset, mm
    // 1 when the last copy into another table changed this D value (CopyTo).
    unsigned char changed = 0;

    bool operator==(const KvAtcEntry&) const = default;
};

class KvAtcTable {
public:
    // The largest pocket count a table takes: more than any tool changer has, small enough that
    // a count read from a file can never exhaust memory.
    static constexpr int kMaxCount = 999;

    int GetCount() const { return count_; }
    int GetCapacity() const { return static_cast<int>(entries_.size()); }

    // Sets the number of pockets in use. Growing past the capacity adds empty pockets; shrinking
    // only lowers the count. False (nothing changes) for a count outside 0..kMaxCount.
    bool SetCount(int count);

    // The pocket, or null when the index is outside 0..count - 1.
    KvAtcEntry* GetEntry(int index);
    const KvAtcEntry* GetEntry(int index) const;

    // The radius offset of the pocket: half the diameter when OFFSET-RAD is 1 (for any index),
    // else the pocket's D value, or 0 for an index outside the table (the interpreter asks with
    // D - 1 and with the tool number - 1, which is -1 for a program without tool number).
    double GetRadiusOffset(int index, double diameter) const;

    // Reads the block from a reader positioned after its "SEGMENT ATC" line, up to "SEGMENT END"
    // or the end of the file. TOOL-NO selects the pocket that the following TOOL-NAME and
    // R-OFFSET lines set; a number outside the count makes them ignored until the next valid
    // TOOL-NO. Pockets the block does not name keep their contents. Returns 1.
    int ReadSegment(KvTextReader& in);
    // The block with every pocket in use; 1 when every line was written.
    int WriteSegment(KvTextFile& out) const;

    // Takes the other table's count (when it is above 0), every pocket (name, D value, changed
    // flag) and OFFSET-RAD.
    void CopyFrom(const KvAtcTable& other);
    // Gives the other table this table's pockets for every index it has (it is not resized) and
    // OFFSET-RAD. A D value that differs from the other's by more than 1e-6 marks this pocket
    // (and its copy) changed; other pockets are unmarked. Returns the number of changed D values,
    // plus 1 when OFFSET-RAD changed; 0 when the other table has no pockets.
    int CopyTo(KvAtcTable& other);
    // Takes the count, every pocket and OFFSET-RAD of the machine settings; false (nothing
    // changes) when there are none yet (null).
    bool CopyFromMachine(const KvMachineSettings* machine);

    // OFFSET-RAD: 1 = every tool's D offset is its radius and the pockets' D values are unused.
    int offsetRad = 0;

private:
    std::vector<KvAtcEntry> entries_;  // capacity = size
    int count_ = 0;
};
