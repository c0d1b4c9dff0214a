/*
 * Holds the holders and holder sets of one library file and turns them into stacked sections. Sets
 * refer to their holders by name, so each use looks the holder up again and a missing one is found
 * out only then. ReadFile takes part names, holders and sets in that order from a reader that
 * moves forward, and WriteFile puts them out in the same order. The shape functions append rows to
 * the caller's table and can set the used flags, which later select the records for a partial
 * WriteFile.
 */
#include "tooling/KvHolderLibrary.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/KvMsgText.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "geometry/KvMeshSlicer.h"
#include "platform/AppContext.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvSectionRows.h"

namespace {

constexpr const char* kExtension = ".hld";
constexpr const char* kTitle = "Holder File";
constexpr const char* kHolderCountKey = "COUNT";
constexpr const char* kSetCountKey = "COUNTGRP";
// A holder whose ANGLE1 is closer to 0 stands upright, whatever its ANGLE2.
constexpr double kUpright = 0.000001;

// Searches the following lines for "KEY = n": n, 0 when it is negative or does not scan, none
// when the file ends first.
std::optional<int> FindCount(KvTextReader& in, const char* key) {
    std::string line;
    // The lines passed over are consumed, so the reader stands just behind the count line and the
    // first record can be read next.
    while (in.Next(line)) {
        if (auto value = MatchKey(line, key)) {
            int count = 0;
            if (!ReadIntValue(*value, count) || count < 0) count = 0;
            return count;
        }
    }
    return std::nullopt;
}

// Serves both tables through their name member. The comparison is exact, including case, and the
// first entry wins when a file brought the same name twice.
template <class Table>
int FindFirst(const Table& table, std::string_view name) {
    auto it = std::find_if(table.begin(), table.end(),
                           [name](const auto& entry) { return entry.name == name; });
    return it == table.end() ? -1 : static_cast<int>(it - table.begin());
}

}  // namespace

// A negative capacity becomes 0, a library that accepts no entry.
KvHolderLibrary::KvHolderLibrary(int holderCapacity, int setCapacity)
    : holderCapacity_(std::max(holderCapacity, 0)), setCapacity_(std::max(setCapacity, 0)) {}

void KvHolderLibrary::Clear() {
    holders_.clear();
    sets_.clear();
    partNames_.Clear();
}

int KvHolderLibrary::ReadFile(const std::string& path) {
    KvTextReader in;
    // Opened before Clear, so a file that cannot be opened leaves the present library in place.
    if (!in.Open(path)) return 0;
    Clear();
    partNames_.Read(in);
    const bool holdersCut = ReadHolders(in);
    const bool setsCut = ReadSets(in);
    if (holdersCut || setsCut) vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-HOLDERUM")));
    // Remembered so that SavePath leads back to the file that was read.
    filePath_ = path;
    return 1;
}

bool KvHolderLibrary::ReadHolders(KvTextReader& in) {
    const int count = FindCount(in, kHolderCountKey).value_or(0);
    // Every read counts towards COUNT, named or not; reading stops at the end of the file.
    for (int k = 0; k < count && !in.AtEnd(); ++k) {
        KvHolder holder;
        if (!holder.Read(in)) continue;
        // Tested after a holder was read, so a file that exactly fills the table is not reported
        // as cut. With room for 100, the 101st named holder gives true; the rest stays unread, and
        // FindCount in ReadSets passes over it.
        if (HolderCount() >= holderCapacity_) return true;
        holders_.push_back(std::move(holder));
    }
    return false;
}

bool KvHolderLibrary::ReadSets(KvTextReader& in) {
    const int count = FindCount(in, kSetCountKey).value_or(0);
    for (int k = 0; k < count; ++k) {
        KvHolderGroup set;
        if (!set.Read(in)) break;  // the file holds no more sets
        if (SetCount() >= setCapacity_) return true;
        sets_.push_back(std::move(set));
    }
    return false;
}

// With all false, just the records with a used flag are written. The counts are taken with the
// same condition as the loops below, because the reader relies on them.
int KvHolderLibrary::WriteFile(const std::string& path, bool all) const {
    const int holderCount = all ? HolderCount() : CountUsed(0);
    const int setCount = all ? SetCount() : CountUsed(1);
    // Returns before the file is created, so an existing file is not replaced by an empty one.
    if (holderCount == 0 && setCount == 0) return 1;
    KvTextFile out(path, KvTextFile::kCreate);
    if (!out.IsOpen()) return 0;
    out.WriteHeader(kTitle);
    partNames_.Write(out);
    out.WriteInt(kHolderCountKey, holderCount);
    for (const KvHolder& holder : holders_) {
        if (all || holder.used != 0) holder.Write(out);
    }
    out.WriteText("SEGMENT GROUP\n");
    out.WriteInt(kSetCountKey, setCount);
    for (const KvHolderGroup& set : sets_) {
        if (all || set.used != 0) set.Write(out);
    }
    out.WriteText("SEGMENT END\n");
    // Results of the single writes are not looked at; the return value rests on Close.
    return out.Close() ? 1 : 0;
}

int KvHolderLibrary::LoadHolderFile(const KvLibraryPlace& place) {
    return ReadFile(LibraryFilePath(place, kExtension));
}

// The file last read has priority; without one the shared library's path is used.
std::string KvHolderLibrary::SavePath(const KvLibraryPlace& place) const {
    return filePath_.empty() ? SharedLibraryPath(place, kExtension) : filePath_;
}

int KvHolderLibrary::SaveHolderFile(const KvLibraryPlace& place) const {
    // Without holders nothing is written, and the file on disk stays as it was.
    if (holders_.empty()) return 1;
    const std::string path = SavePath(place);
    // The backup has to succeed first; otherwise the old file is not overwritten.
    if (!KeepLargestBackup(path)) return 0;
    return WriteFile(path, true);
}

// Gives a copy, so changes to it do not reach the library. The caller's holder is untouched when
// the name is not found.
bool KvHolderLibrary::FindHolder(std::string_view name, KvHolder& holder) const {
    const int index = FindHolderIndex(name);
    if (index < 0) return false;
    holder.CopyFrom(holders_[index]);
    return true;
}

int KvHolderLibrary::FindHolderIndex(std::string_view name) const {
    return FindFirst(holders_, name);
}

int KvHolderLibrary::FindGroupIndex(std::string_view name) const {
    return FindFirst(sets_, name);
}

// Returns 0 for an appended holder, 1 for one that replaced its namesake and -1 when the table is
// full. CopyFrom recomputes the sizes, so the caller need not have called UpdateSize.
int KvHolderLibrary::AddHolder(const KvHolder& holder) {
    if (HolderCount() >= holderCapacity_) return -1;
    const int index = FindHolderIndex(holder.name);
    if (index >= 0) {
        holders_[index].CopyFrom(holder);
        return 1;
    }
    holders_.emplace_back().CopyFrom(holder);
    return 0;
}

// The holders behind it move down by one index. Sets that name the removed holder keep the name,
// and CheckGroup then returns false for them.
bool KvHolderLibrary::RemoveHolder(int index) {
    if (index < 0 || index >= HolderCount()) return false;
    holders_.erase(holders_.begin() + index);
    return true;
}

// Makes one polygon row per slicer level that has an outline; empty levels are skipped. Returns 0
// when no level gave a row, -1 when the library is full, and 1 when the holder was added or
// replaced.
int KvHolderLibrary::AddPolygonHolder(std::string_view name, const KvMeshSlicer& slicer, int part) {
    KvHolder holder;
    holder.name = name;
    std::optional<KvOutlinePoint> previousStart;
    for (int level = 0; level < slicer.LevelCount() && holder.RowCount() < KvHolder::kMaxRows;
         ++level) {
        std::unique_ptr<KvOutline2D> outline = slicer.BuildOutline(level);
        if (!outline || outline->Count() == 0) continue;
        // The first outline starts at angle zero and each later one near the start before it. The
        // loft runs between consecutive rows, so their first points should lie close together.
        previousStart =
            previousStart ? outline->StartNearPoint(*previousStart) : outline->StartAtAngleZero();
        KvHolderSegment& row = holder.rows.emplace_back();
        row.part = part;
        row.z = outline->Z();
        row.SetPolygonFromOutline(*outline);
    }
    if (holder.rows.empty()) return 0;
    return AddHolder(holder) < 0 ? -1 : 1;
}

int KvHolderLibrary::HolderToShape(std::string_view name, double baseZ, KvSectionRows& out,
                                   double& angle1, double& angle2, std::uint8_t use) {
    angle1 = 0;
    angle2 = 0;
    const int index = FindHolderIndex(name);
    if (index < 0) return 0;
    KvHolder& holder = holders_[index];
    if (use != 0) holder.used = use;
    // A cut height of 0 is below ToShape's limit of 1e-6, so the holder goes in whole.
    const int rows = holder.ToShape(baseZ, 0.0, out, false);
    // Both angles depend on ANGLE1: with ANGLE1 = 0 and ANGLE2 = 45 the caller gets 0 and 0.
    if (std::fabs(holder.angle1) > kUpright) {
        angle1 = holder.angle1;
        angle2 = holder.angle2;
    }
    return rows;
}

// Tells whether the set exists and its counted slots all name a known holder. A set with count 0
// passes.
bool KvHolderLibrary::CheckGroup(std::string_view name) const {
    const int index = FindGroupIndex(name);
    if (index < 0) return false;
    const KvHolderGroup& set = sets_[index];
    for (int i = 0; i < set.count && i < KvHolderGroup::kMaxHolders; ++i) {
        if (FindHolderIndex(set.holders[i]) < 0) return false;
    }
    return true;
}

int KvHolderLibrary::GroupToShape(std::string_view name, double baseZ, KvSectionRows& out,
                                  double& angle1, double& angle2, std::uint8_t use) {
    angle1 = 0;
    angle2 = 0;
    const int index = FindGroupIndex(name);
    if (index < 0) return 0;
    KvHolderGroup& set = sets_[index];
    // StackGroup marks the holders, but it takes the set as const, so the set's own flag is set
    // here.
    if (use != 0) set.used = use;
    return StackGroup(set, baseZ, out, angle1, angle2, use, {});
}

int KvHolderLibrary::StackGroup(const KvHolderGroup& set, double /*baseZ*/, KvSectionRows& out,
                                double& angle1, double& angle2, std::uint8_t use,
                                std::string_view extraHolder) {
    GetGroupAngles(set, angle1, angle2);
    // The angles are already set here, but no row is added, not even for the extra holder.
    if (set.count <= 0) return 0;
    // The stack always starts at the tool side's z 0.
    double running = 0;
    int total = 0;
    auto stack = [&](KvHolder& holder, double cutHeight) {
        if (use != 0) holder.used = use;
        // running is the base height of this holder. total > 0 lets it repeat the table's last row
        // only when this stack put rows there, not when they came from an earlier caller.
        total += holder.ToShape(running, cutHeight, out, total > 0);
    };
    for (int i = 0; i < set.count && i < KvHolderGroup::kMaxHolders; ++i) {
        const int index = FindHolderIndex(set.holders[i]);
        // An unknown name is skipped together with its height, so the holders after it sit lower.
        if (index < 0) continue;
        stack(holders_[index], set.heights[i]);
        // Heights 20 and 60 put the first holder at 0, the second at 20 and the extra one at 80. A
        // slot with height 0 is not cut and does not raise the next one.
        running += set.heights[i];
    }
    if (!extraHolder.empty()) {
        const int index = FindHolderIndex(extraHolder);
        if (index >= 0) stack(holders_[index], 0.0);
    }
    return total;
}

int KvHolderLibrary::GetGroupAngles(const KvHolderGroup& set, double& angle1,
                                    double& angle2) const {
    angle1 = set.angle1;
    angle2 = set.angle2;
    return 1;
}

// Takes the set by value, so compacting does not alter the caller's. A known name is replaced at
// its index even when the table is full; -1 is left for a new name without room.
int KvHolderLibrary::AddGroup(KvHolderGroup set) {
    set.Compact();
    const int index = FindGroupIndex(set.name);
    if (index >= 0) {
        sets_[index].CopyFrom(set);
        return index;
    }
    if (SetCount() >= setCapacity_) return -1;
    sets_.emplace_back().CopyFrom(set);
    return SetCount() - 1;
}

// Searches from the end, so of several sets with this name the last one goes. Returns the number
// of sets left, or -1 when none matched.
int KvHolderLibrary::DeleteGroup(std::string_view name) {
    for (int i = SetCount() - 1; i >= 0; --i) {
        if (sets_[i].name != name) continue;
        sets_.erase(sets_.begin() + i);
        return SetCount();
    }
    return -1;
}

// The shape functions set these flags but never reset them, so they add up until this call.
void KvHolderLibrary::ClearUsedFlags() {
    for (KvHolder& holder : holders_) holder.used = 0;
    for (KvHolderGroup& set : sets_) set.used = 0;
}

// 0 counts the holders; any other value counts the sets.
int KvHolderLibrary::CountUsed(int which) const {
    if (which == 0) {
        return static_cast<int>(std::count_if(holders_.begin(), holders_.end(),
                                              [](const KvHolder& h) { return h.used != 0; }));
    }
    return static_cast<int>(std::count_if(sets_.begin(), sets_.end(),
                                          [](const KvHolderGroup& s) { return s.used != 0; }));
}
