/*
 * Reads and writes the work offsets and the angle head settings, which share one reader but are
 * stored as two blocks. Coordinates belong to the last WORKC-NO line before them, so line order
 * matters within a block, while head keys are recognised anywhere.
 */
#include "foundation/KvMachineWork.h"

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"

namespace {

using MW = KvMachineWork;

constexpr KvKeyRow<MW> kHeadKeys[] = {
    {"ANGLE-DIR", &MW::angleDir, 1},
    {"ANGLE-YP", &MW::angleYp, 0},
    {"AUTO-HEAD-SET", &MW::autoHeadSet, 0},
    {"HEAD-SET-NAME", &MW::headSetName, 0, ""},
};

// The coordinate keys of an offset, in the order in which they are written.
constexpr struct {
    const char* key;
    double KvWorkOffset::*member;
} kAxes[] = {{"X", &KvWorkOffset::x}, {"Y", &KvWorkOffset::y}, {"Z", &KvWorkOffset::z}};

}  // namespace

KvMachineWork::KvMachineWork() {
    SetKeyDefaults(*this, HeadKeys());
}

std::span<const KvKeyRow<KvMachineWork>> KvMachineWork::HeadKeys() {
    return kHeadKeys;
}

// The selection starts at none on each call. "WORKC-NO 2" then "X 10" sets offsets[2].x; after
// "WORKC-NO 6" with six offsets, coordinates are skipped until the next valid number. Axes not
// mentioned keep their values.
int KvMachineWork::ReadSegment(KvTextReader& in) {
    int index = -1;
    std::string line;
    while (in.NextInBlock(line)) {
        if (auto value = MatchKey(line, "WORKC-NO")) {
            // A number that does not read selects no offset rather than keeping the last one.
            int number = -1;
            ReadIntValue(*value, number);
            index = number < kOffsetCount ? number : -1;
            continue;
        }
        std::string_view value;
        if (const KvKeyRow<MW>* row = FindKeyRow(HeadKeys(), line, value)) {
            ReadKeyValue(*this, *row, value);
            continue;
        }
        if (index < 0) continue;
        for (const auto& axis : kAxes) {
            if (auto number = MatchKey(line, axis.key)) {
                ReadKeyText(*number, offsets[index].*axis.member);
                break;
            }
        }
    }
    return 1;
}

int KvMachineWork::WriteSegment(KvTextFile& out) const {
    int ok = out.WriteText("SEGMENT WORK\n");
    for (int i = 0; i < kOffsetCount; ++i) {
        // The write stands before "&& ok" so that it runs even after an earlier failure; the other
        // way round, the rest would be skipped.
        ok = out.WriteInt("WORKC-NO", i) && ok;
        for (const auto& axis : kAxes)
            ok = out.WriteDouble(axis.key, offsets[i].*axis.member) && ok;
    }
    ok = out.WriteText("SEGMENT END\n") && ok;
    return WriteKeyBlock(out, *this, HeadKeys(), "SEGMENT HEAD") && ok;
}

// Codes outside the table give null, which callers must check. Otherwise the pointer leads into
// this object, so it shows later edits and must not outlive it.
const KvWorkOffset* KvMachineWork::GetWorkOffset(int gCode) const {
    const int index = gCode - kFirstOffsetCode;
    return index >= 0 && index < kOffsetCount ? &offsets[index] : nullptr;
}
