/*
 * Keeps the tools as one vector in list order and moves them between memory and a keyed text file.
 * A successful read replaces the vector, takes the highest number from the tools read and
 * remembers the path, which a later save then prefers to the shared file. The lookups by name go
 * through FindTool, whose index holds only until tools are erased or read again. Appending counts
 * on from the highest number, and the export marks on the tools select what a partial write puts
 * out.
 */
#include "tooling/KvToolLibrary.h"

#include <algorithm>

#include "foundation/KvMsgText.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvLibraryFiles.h"

namespace {

constexpr const char* kToolLibraryExtension = ".tld";
constexpr const char* kToolLibraryTitle = "Tool File";
constexpr const char* kVersionKey = "VERSION";
constexpr const char* kToolLibraryCountKey = "COUNT";

}  // namespace

// A negative capacity becomes 0, which makes the library full from the start.
KvToolLibrary::KvToolLibrary(int capacity) : capacity_(std::max(capacity, 0)) {}

int KvToolLibrary::ReadToolFile(const std::string& path) {
    KvTextReader in;
    if (!in.Open(path)) return 0;

    // The header ends at COUNT; a file without one holds no tools.
    version_ = 0;
    int count = 0;
    std::string line;
    while (in.Next(line)) {
        if (auto value = MatchKey(line, kVersionKey)) {
            ReadIntValue(*value, version_);
        } else if (auto value = MatchKey(line, kToolLibraryCountKey)) {
            ReadIntValue(*value, count);
            // Stopping here leaves the reader at the first record. A VERSION line below COUNT
            // would no longer be taken as part of the header.
            break;
        }
    }

    tools_.clear();
    bool overflow = false;
    // The file's count is only an upper bound: reading stops at the end of the file.
    for (int k = 0; k < count; ++k) {
        KvToolRecord record;
        if (!record.Read(in)) break;
        // Checked only after a record was really read, so a COUNT that is too high raises no limit
        // message: with capacity 4096, COUNT 5000 and 4096 records in the file, the next read
        // fails and ends the loop first.
        if (IsFull()) {
            overflow = true;
            break;
        }
        if (version_ < KvToolRecord::kFileVersion) record.UpgradeVersion();
        // Count() is still the number of tools kept before this one, so an unnumbered third record
        // gets 3.
        if (record.no == 0) record.no = Count() + 1;
        tools_.push_back(std::move(record));
    }
    if (overflow) vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-TOOLNUM")));

    highestNumber_ = 0;
    for (const KvToolRecord& tool : tools_) highestNumber_ = std::max(highestNumber_, tool.no);
    filePath_ = path;
    return 1;
}

int KvToolLibrary::LoadToolFile(const KvLibraryPlace& place) {
    return ReadToolFile(LibraryFilePath(place, kToolLibraryExtension));
}

int KvToolLibrary::WriteToolFile(const std::string& path, bool all) const {
    // COUNT stands before the records, so they are counted ahead by the same test the loop below
    // applies. If the two tests differed, a reader would stop early or look for records that are
    // not there.
    const int n = all ? Count() : CountExportFlags();
    if (n == 0) return 1;
    KvTextFile out(path, KvTextFile::kCreate);
    if (!out.IsOpen()) return 0;
    out.WriteHeader(kToolLibraryTitle);
    out.WriteInt(kVersionKey, KvToolRecord::kFileVersion);
    out.WriteInt(kToolLibraryCountKey, n);
    for (const KvToolRecord& tool : tools_) {
        if (all || tool.exportFlag != 0) tool.Write(out);
    }
    return out.Close() ? 1 : 0;
}

std::string KvToolLibrary::SavePath(const KvLibraryPlace& place) const {
    // The file last read wins over the place, so a changed place alone does not redirect the save.
    return filePath_.empty() ? SharedLibraryPath(place, kToolLibraryExtension) : filePath_;
}

int KvToolLibrary::SaveToolFile(const KvLibraryPlace& place) const {
    if (tools_.empty()) return 1;
    const std::string path = SavePath(place);
    if (!KeepLargestBackup(path)) return 0;
    return WriteToolFile(path, true);
}

int KvToolLibrary::FindTool(std::string_view name) const {
    auto it = std::find_if(tools_.begin(), tools_.end(),
                           [name](const KvToolRecord& tool) { return tool.name == name; });
    return it == tools_.end() ? -1 : static_cast<int>(it - tools_.begin());
}

// Marks first and moves afterwards, so each index means a position before the erasing and repeated
// indices do no harm. The highest number is not lowered here.
void KvToolLibrary::EraseTools(std::span<const int> indices) {
    std::vector<bool> erase(tools_.size(), false);
    for (int index : indices) {
        if (index >= 0 && index < Count()) erase[index] = true;
    }
    std::vector<KvToolRecord> kept;
    kept.reserve(tools_.size());
    for (std::size_t k = 0; k < tools_.size(); ++k) {
        if (!erase[k]) kept.push_back(std::move(tools_[k]));
    }
    tools_ = std::move(kept);
}

bool KvToolLibrary::GetToolByName(std::string_view name, KvToolRecord& record,
                                  std::uint8_t exportFlag) {
    const int index = FindTool(name);
    if (index < 0) return false;
    // The copy is taken before the mark is set, so the new mark reaches the library's tool and not
    // the caller's record.
    record.CopyFrom(tools_[index]);
    if (exportFlag != 0) tools_[index].exportFlag = exportFlag;
    return true;
}

bool KvToolLibrary::UpdateToolByName(const KvToolRecord& record) {
    const int index = FindTool(record.name);
    if (index < 0) return false;
    KvToolRecord& tool = tools_[index];
    const int number = tool.no;
    tool.CopyFrom(record);
    tool.no = number;
    return true;
}

bool KvToolLibrary::AppendTool(KvToolRecord& record) {
    if (IsFull()) return false;
    // The caller's record gets the number too: after a highest number of 7 both it and the stored
    // copy carry 8.
    record.no = ++highestNumber_;
    tools_.emplace_back().CopyFrom(record);
    return true;
}

int KvToolLibrary::SetToolHolder(int index, std::string_view holderName) {
    if (index < 0 || index >= Count()) return 0;
    tools_[index].holder = holderName;
    return 1;
}

int KvToolLibrary::CountExportFlags() const {
    return static_cast<int>(std::count_if(tools_.begin(), tools_.end(),
                                          [](const KvToolRecord& t) { return t.exportFlag != 0; }));
}

void KvToolLibrary::ClearExportFlags() {
    for (KvToolRecord& tool : tools_) tool.exportFlag = 0;
}

int KvToolLibrary::CheckHolderLinks(const KvHolderLibrary& holders) {
    for (KvToolRecord& tool : tools_) {
        if (tool.holder.empty()) continue;
        const bool isSet = holders.FindGroupIndex(tool.holder) >= 0;
        const bool isHolder = holders.FindHolderIndex(tool.holder) >= 0;
        // The flag follows the kind of the name when only the other kind carries it.
        if (tool.holderSet == 1 ? isSet : isHolder) continue;
        // Here the name is missing from the kind the flag states, so just one of the two is true:
        // a flag of 1 with a name known only as a holder becomes 0.
        if (isSet || isHolder) {
            tool.holderSet = isSet ? 1 : 0;
            continue;
        }
        // The default answer (batch mode) keeps the name.
        const int answer = vq::ShowMessage(
            FormatMsg(MsgOf("TOOL-MSG", "NO-HOLDER-DATA"), {tool.no, tool.name, tool.holder}),
            vq::MbYesNoCancel | vq::MbIconQuestion | vq::MbDefButton2);
        // Flags turned and names cleared for earlier tools stay as they are after Cancel.
        if (answer == vq::IdCancel) return 0;
        if (answer == vq::IdYes) tool.holder.clear();
    }
    return 1;
}
