/*
 * Keeps a list of named materials with their ratios in file order, reads and writes it as a
 * key/value text block, and merges other files into it. Loading goes through ReadEntries, which
 * takes names only after the count line, so SaveFile writes the count first. Lookups and edits by
 * name share FindIndex, a linear search that yields the first match. AddFile loads into a second
 * table and copies from there.
 */
#include "foundation/KvMaterialTable.h"

#include <algorithm>

#include "foundation/KvKeyTable.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"
#include "platform/Path.h"

namespace {

constexpr const char* kSegmentLine = "SEGMENT MATERIAL\n";
constexpr const char* kCountKey = "NUM-MATERAL";
constexpr const char* kNameKey = "NAME";
// In the order of KvMaterialEntry::Ratio.
constexpr const char* kRatioKeys[] = {"FEED0", "FEED1", "FEED2", "FEED3", "FEED4", "SPIN"};

// Messages without a catalogue entry.
constexpr const char* kBadCountText = "材質ファイルの材質数 [ %d ] が範囲外です。 (0 - %d)\n[ %s ]";
constexpr const char* kUnreadableText = "材質ファイルが読み込めません。";
constexpr const char* kOverwriteText =
    "同じ名称の材質があります。上書きしますか。\n"
    "はい：上書き　いいえ：元のまま　キャンセル：読み込み中断";
constexpr const char* kMergedText = "%d 個の材質を追加・変更しました。";

}  // namespace

std::string KvMaterialTable::DefaultPath(const std::string& toolFolder) {
    return vq::AppendPath(toolFolder, std::string(GetProductName()) + ".mtr");
}

int KvMaterialTable::LoadDefaultFile(const std::string& toolFolder) {
    return LoadFile(DefaultPath(toolFolder));
}

int KvMaterialTable::SaveDefaultFile(const std::string& toolFolder) const {
    return SaveFile(DefaultPath(toolFolder));
}

int KvMaterialTable::LoadFile(const std::string& path) {
    TraceReadLine("System(KvMaterialDlg::LoadFile),", path);
    return ReadGuarded(path, [&] {
        KvTextReader in;
        const bool opened = in.Open(path);
        // A refused file (reported already) leaves the table as it was; a missing one empties it.
        if (in.Refused()) return 0;
        // Cleared before the test of opened, so that a missing file leaves no materials from an
        // earlier load; fileName_ changes only once a file has been opened.
        entries_.clear();
        if (!opened) return 0;
        fileName_ = path;
        ReadEntries(in, path);
        return 1;
    });
}

void KvMaterialTable::ReadEntries(KvTextReader& in, const std::string& path) {
    // How many materials may be read: none until NUM-MATERAL says how many there are.
    int limit = 0;
    std::string line;
    while (in.Next(line) && !IsSegmentEnd(line)) {
        if (auto value = MatchKey(line, kCountKey)) {
            int count = 0;
            // An unreadable number leaves the limit and the materials read so far as they are.
            if (!ReadIntValue(*value, count)) continue;
            if (count < 0 || count > kMaxDeclared) {
                vq::ShowMessage(FormatText(kBadCountText, {count, kMaxDeclared, path}));
                continue;
            }
            // A further valid count line starts the list afresh, dropping the materials read
            // before it.
            entries_.clear();
            // NUM-MATERAL = 2 gives a limit of 18, so the 19th NAME line ends the reading.
            limit = count + kReadAllowance;
        } else if (auto value = MatchKey(line, kNameKey)) {
            // While the limit is still 0, the first NAME line ends the reading, even if a count
            // line follows later.
            if (Count() >= limit) break;
            entries_.push_back({std::string(*value)});
        } else if (!entries_.empty()) {
            // Ratio lines before the first NAME have no material to belong to and are skipped. A
            // ratio whose key is absent keeps its default of 1.0.
            for (std::size_t i = 0; i < std::size(kRatioKeys); ++i) {
                if (auto ratio = MatchKey(line, kRatioKeys[i])) {
                    ReadKeyText(*ratio, entries_.back().ratios[i]);
                    break;
                }
            }
        }
    }
}

int KvMaterialTable::SaveFile(const std::string& path) const {
    KvTextFile out(path, KvTextFile::kCreate);
    out.WriteText(kSegmentLine);
    out.WriteInt(kCountKey, Count());
    for (const KvMaterialEntry& entry : entries_) {
        out.WriteString(kNameKey, entry.name);
        for (std::size_t i = 0; i < std::size(kRatioKeys); ++i) {
            out.WriteDouble(kRatioKeys[i], entry.ratios[i]);
        }
    }
    out.WriteText("SEGMENT END\n");
    // The results of the single writes are not looked at; Close alone decides between success and
    // the message.
    if (!out.Close()) {
        vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {path}));
        return 0;
    }
    return 1;
}

std::optional<KvMaterialRatios> KvMaterialTable::FindRatios(std::string_view name) const {
    const int index = FindIndex(name);
    if (index < 0) return std::nullopt;
    return entries_[index].ratios;
}

int KvMaterialTable::FindIndex(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [name](const KvMaterialEntry& entry) { return entry.name == name; });
    return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

int KvMaterialTable::ChangeOrAdd(const KvMaterialEntry& entry) {
    if (entry.name.empty()) return -1;
    int index = FindIndex(entry.name);
    if (index < 0) {
        entries_.push_back(entry);
        return Count() - 1;
    }
    // The entry keeps its place in the list, so indexes held by callers stay valid.
    entries_[index].ratios = entry.ratios;
    return index;
}

bool KvMaterialTable::Remove(std::string_view name) {
    const int index = FindIndex(name);
    if (index < 0) return false;
    // Later materials move down by one: removing index 1 of four turns indexes 2 and 3 into 1 and
    // 2, so indexes obtained earlier must be looked up again.
    entries_.erase(entries_.begin() + index);
    return true;
}

int KvMaterialTable::AddFile(const std::string& path) {
    KvMaterialTable added;
    // Loading into a separate table leaves the entries and the file name of this one untouched
    // when the file cannot be read.
    if (!added.LoadFile(path)) {
        vq::ShowMessage(kUnreadableText);
        return kAddUnreadable;
    }
    int merged = 0;
    int answer = 0;  // to the overwrite question, asked once per merge
    for (const KvMaterialEntry& entry : added.entries_) {
        // Names appended by this merge count too, so a file that holds a name twice does not
        // leave two materials of that name.
        const int index = FindIndex(entry.name);
        if (index < 0) {
            entries_.push_back(entry);
            ++merged;
            continue;
        }
        // 0 means not asked yet. If the file holds A, B and C and the table has A and B, answering
        // No at A also keeps B without a question; C is appended and the result is 1.
        if (answer == 0)
            answer = vq::ShowMessage(kOverwriteText, vq::MbYesNoCancel | vq::MbIconQuestion);
        // Cancelling skips the closing message with the total.
        if (answer == vq::IdCancel) return kAddCancelled;
        if (answer == vq::IdYes) {
            entries_[index] = entry;
            ++merged;
        }
    }
    vq::ShowMessage(FormatText(kMergedText, {merged}));
    return merged;
}

std::vector<std::string> KvMaterialTable::Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const KvMaterialEntry& entry : entries_) names.push_back(entry.name);
    return names;
}
