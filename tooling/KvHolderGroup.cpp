/*
 * Keeps a holder set of five fixed slots, in memory and as text lines. Read fills the slots from
 * DATA and HEIGHT pairs until the announced number is reached, and Write puts out the same keys in
 * the order Read expects. CopyFrom and Compact both leave the slots behind count empty with height
 * 0, and Compact also closes the gaps between named slots.
 */
#include "tooling/KvHolderGroup.h"

#include <algorithm>

#include "foundation/KvKeyTable.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "tooling/KvRecordEnd.h"

namespace {

constexpr const char* kHolderGroupNameKey = "NAME";
constexpr const char* kHolderGroupAngle1Key = "ANGLE1";
constexpr const char* kHolderGroupAngle2Key = "ANGLE2";
constexpr const char* kCountKey = "NUMNAME";
constexpr const char* kHolderKey = "DATA";
constexpr const char* kHeightKey = "HEIGHT";

}  // namespace

bool KvHolderGroup::Read(KvTextReader& in) {
    count = 0;
    bool met = false;
    bool done = false;
    int announced = -1;  // unknown until NUMNAME
    int slot = 0;
    std::string line;
    while (!done && in.Next(line)) {
        if (auto value = MatchKey(line, kHolderGroupNameKey)) {
            name = *value;
        } else if (auto value = MatchKey(line, kHolderGroupAngle1Key)) {
            ReadKeyText(*value, angle1);
        } else if (auto value = MatchKey(line, kHolderGroupAngle2Key)) {
            ReadKeyText(*value, angle2);
        } else if (auto value = MatchKey(line, kCountKey)) {
            int n = 0;
            if (ReadIntValue(*value, n) && n >= 0) {
                announced = n;
                // announced keeps the full number while count is capped: NUMNAME = 7 gives count
                // 5, yet seven HEIGHT lines are consumed, so the next set starts at its own NAME.
                count = std::min(n, kMaxHolders);
                slot = 0;
                done = n == 0;
            }
        } else if (auto value = MatchKey(line, kHolderKey)) {
            if (slot < kMaxHolders) holders[slot] = *value;
        } else if (auto value = MatchKey(line, kHeightKey)) {
            if (slot < kMaxHolders) ReadKeyText(*value, heights[slot]);
            // HEIGHT closes a slot and DATA does not, so a slot's DATA line has to come before its
            // HEIGHT line.
            ++slot;
            done = announced >= 0 && slot >= announced;
        } else {
            continue;  // "SEGMENT END" and other lines are passed over
        }
        met = true;
    }
    return met;
}

int KvHolderGroup::Write(KvTextFile& out) const {
    int ok = out.WriteString(kHolderGroupNameKey, name);
    ok = out.WriteDouble(kHolderGroupAngle1Key, angle1) && ok;
    ok = out.WriteDouble(kHolderGroupAngle2Key, angle2) && ok;
    ok = out.WriteInt(kCountKey, count) && ok;
    for (int i = 0; i < count && i < kMaxHolders; ++i) {
        ok = out.WriteString(kHolderKey, holders[i]) && ok;
        ok = out.WriteDouble(kHeightKey, heights[i]) && ok;
    }
    // The call stands before ok so that the end line is written even when an earlier write failed;
    // the lines above do the same.
    return out.WriteText(kRecordEnd) && ok;
}

void KvHolderGroup::CopyFrom(const KvHolderGroup& source) {
    name = source.name;
    count = std::clamp(source.count, 0, kMaxHolders);
    angle1 = source.angle1;
    angle2 = source.angle2;
    for (int i = 0; i < kMaxHolders; ++i) {
        holders[i] = i < count ? source.holders[i] : std::string();
        heights[i] = i < count ? source.heights[i] : 0.0;
    }
}

void KvHolderGroup::Compact() {
    int kept = 0;
    for (int i = 0; i < kMaxHolders; ++i) {
        if (holders[i].empty()) continue;
        if (kept != i) {
            // With the slots empty, A, empty, B, empty, A moves to slot 0 and B to slot 1, and
            // count becomes 2.
            holders[kept] = std::move(holders[i]);
            heights[kept] = heights[i];
        }
        ++kept;
    }
    for (int i = kept; i < kMaxHolders; ++i) {
        holders[i].clear();
        heights[i] = 0;
    }
    count = kept;
}
