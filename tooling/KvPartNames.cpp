/*
 * Moves the part names between the holder file's text and memory, and picks names by flag bits.
 * The count that Read sets then limits both Write and MaskToText.
 */
#include "tooling/KvPartNames.h"

#include <algorithm>

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "tooling/KvRecordEnd.h"

namespace {

constexpr const char* kPartNamesCountKey = "NUMNAME";
constexpr const char* kPartNamesNameKey = "DATA";

}  // namespace

void KvPartNames::Read(KvTextReader& in) {
    // Only count is reset: names past those read now keep their earlier text.
    count = 0;
    int next = 0;
    std::string line;
    while (in.Next(line)) {
        if (auto value = MatchKey(line, kPartNamesCountKey)) {
            int n = 0;
            if (!ReadIntValue(*value, n) || n < 0) continue;
            // The cap keeps next inside the array: NUMNAME 12 gives count 10, and reading stops
            // after the tenth DATA line.
            count = std::min(n, kPartCount);
            next = 0;
            if (count == 0) break;
        } else if (auto value = MatchKey(line, kPartNamesNameKey)) {
            if (count == 0) break;
            names[next++] = *value;
            if (next >= count) break;
        }
    }
    if (names[kPartCount - 1].empty()) names[kPartCount - 1] = kDefaultTenth;
}

int KvPartNames::Write(KvTextFile& out) const {
    int ok = out.WriteInt(kPartNamesCountKey, count);
    // The write comes before "&& ok", so later names are still written after one fails.
    for (int i = 0; i < count && i < kPartCount; ++i)
        ok = out.WriteString(kPartNamesNameKey, names[i]) && ok;
    return out.WriteText(kRecordEnd) && ok;
}

void KvPartNames::Clear() {
    count = 0;
    for (std::string& name : names) name.clear();
}

int KvPartNames::MaskToText(std::uint32_t flags, std::uint32_t firstBit, std::string& text) const {
    int appended = 0;
    for (int i = 0; i < count && i < kPartCount; ++i) {
        // With firstBit 0x10, the name at index 2 answers to 0x40.
        if ((flags & (firstBit << i)) == 0) continue;
        text += names[i];
        text += ' ';
        ++appended;
    }
    return appended;
}
