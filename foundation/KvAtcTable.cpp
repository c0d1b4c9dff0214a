/*
 * Keeps a vector of pockets with a separate count of those in use, and moves them between tables
 * and the text block of a file. SetCount must run before ReadSegment, because reading never adds
 * pockets and skips those at or above the count. CopyFrom and CopyFromMachine take over the
 * source's count, while CopyTo leaves both counts alone and reports what changed.
 */
#include "foundation/KvAtcTable.h"

#include <algorithm>
#include <cmath>

#include "foundation/KvKeyTable.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"

namespace {

// Two D values closer than this are the same offset.
constexpr double kSameOffset = 1e-6;

}  // namespace

// The vector only grows, so count_ never exceeds its size. Going from 20 to 10 and back keeps
// pockets 10 to 19, but growing past the size can move the entries and invalidate pointers from
// GetEntry.
bool KvAtcTable::SetCount(int count) {
    if (count < 0 || count > kMaxCount) return false;
    if (count > GetCapacity()) entries_.resize(count);
    count_ = count;
    return true;
}

KvAtcEntry* KvAtcTable::GetEntry(int index) {
    return index >= 0 && index < count_ ? &entries_[index] : nullptr;
}

const KvAtcEntry* KvAtcTable::GetEntry(int index) const {
    return index >= 0 && index < count_ ? &entries_[index] : nullptr;
}

double KvAtcTable::GetRadiusOffset(int index, double diameter) const {
    if (offsetRad == 1) return diameter * 0.5;
    const KvAtcEntry* entry = GetEntry(index);
    return entry ? entry->dValue : 0;
}

int KvAtcTable::ReadSegment(KvTextReader& in) {
    int index = -1;
    std::string line;
    // The blank after "=" is cut too, so "TOOL-NAME =" is how an empty pocket's line reads.
    while (in.NextInBlock(line, true)) {
        if (auto value = MatchKey(line, "OFFSET-RAD")) {
            ReadIntValue(*value, offsetRad);
        } else if (auto value = MatchKey(line, "TOOL-NO")) {
            // A number that does not read selects no pocket rather than keeping the last one.
            int number = -1;
            ReadIntValue(*value, number);
            index = number < count_ ? number : -1;
        } else if (index < 0) {
            // Must stay after the two keys that need no pocket and before those that index
            // entries_; a negative TOOL-NO is stopped here too.
            continue;
        } else if (auto value = MatchKey(line, "TOOL-NAME")) {
            entries_[index].toolName = *value;
        } else if (line == "TOOL-NAME =") {
            // The pocket is empty in the file: it must not keep the tool of an earlier file.
            entries_[index].toolName.clear();
        } else if (auto value = MatchKey(line, "R-OFFSET")) {
            ReadKeyText(*value, entries_[index].dValue);
        }
    }
    return 1;
}

int KvAtcTable::WriteSegment(KvTextFile& out) const {
    int ok = out.WriteText("SEGMENT ATC\n");
    // The call stands left of && so that the remaining lines are still written after a failure.
    ok = out.WriteInt("OFFSET-RAD", offsetRad) && ok;
    for (int i = 0; i < count_; ++i) {
        ok = out.WriteInt("TOOL-NO", i) && ok;
        ok = out.WriteString("TOOL-NAME", entries_[i].toolName) && ok;
        ok = out.WriteDouble("R-OFFSET", entries_[i].dValue) && ok;
    }
    return out.WriteText("SEGMENT END\n") && ok;
}

void KvAtcTable::CopyFrom(const KvAtcTable& other) {
    if (other.count_ <= 0) return;
    if (other.count_ != count_) SetCount(other.count_);
    std::copy_n(other.entries_.begin(), count_, entries_.begin());
    offsetRad = other.offsetRad;
}

int KvAtcTable::CopyTo(KvAtcTable& other) {
    if (other.count_ <= 0) return 0;
    int changes = 0;
    for (int i = 0; i < std::min(count_, other.count_); ++i) {
        KvAtcEntry& mine = entries_[i];
        mine.changed = 0;
        // 5.0 against 5.0000005 counts as equal, yet the pocket is still copied below; a changed
        // tool name alone is not counted.
        if (std::fabs(mine.dValue - other.entries_[i].dValue) > kSameOffset) {
            mine.changed = 1;
            ++changes;
        }
        other.entries_[i] = mine;
    }
    if (other.offsetRad != offsetRad) ++changes;
    other.offsetRad = offsetRad;
    return changes;
}

bool KvAtcTable::CopyFromMachine(const KvMachineSettings* machine) {
    if (!machine) return false;
    const KvAtcTable& source = machine->atc;
    // Unlike in CopyFrom, an empty source is accepted here and sets the count to 0.
    SetCount(source.count_);
    std::copy_n(source.entries_.begin(), count_, entries_.begin());
    offsetRad = source.offsetRad;
    return true;
}
