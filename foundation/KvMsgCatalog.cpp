#include "foundation/KvMsgCatalog.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/KvTextLimits.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/Path.h"

namespace {

constexpr std::size_t kMaxKeyLength = 31;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Line feeds and blanks come off the end; a blank right after "=" stays (it ends the key line's
// "KEY = " with an empty value) and TABs stay for the value's own comment rule.
std::string_view TrimCatalogLineEnd(std::string_view line) {
    std::size_t n = line.size();
    while (n > 0) {
        char c = line[n - 1];
        if (c == '\n') {
            --n;
        } else if (c == ' ' && !(n >= 2 && line[n - 2] == '=')) {
            --n;
        } else {
            break;
        }
    }
    return line.substr(0, n);
}

}  // namespace

KvMsgCatalog::KvMsgCatalog(const std::string& folder) {
    LoadFile(folder);
}

int KvMsgCatalog::LoadFile(const std::string& folder) {
    std::string programPath = vq::RunningProgramPath();
    std::string candidates[2];
    if (!programPath.empty()) candidates[0] = vq::FolderOf(programPath) + kFileName;
    if (!folder.empty()) candidates[1] = vq::AppendPath(folder, kFileName);
    for (const std::string& candidate : candidates) {
        if (candidate.empty()) continue;
        path_ = candidate;
        // Only read: a catalogue the user may not write to is as good as any other.
        std::optional<std::string> found = vq::FindFileNoCase(candidate);
        if (!found) continue;
        std::optional<std::string> bytes = ReadTextFileBytes(*found);
        if (!bytes) continue;
        path_ = *found;
        LoadBytes(*bytes);
        return 0;
    }
    return -1;
}

void KvMsgCatalog::LoadBytes(std::string_view cp932) {
    int group = -1;
    while (!cp932.empty()) {
        // A line feed is never the second byte of a CP932 character, so lines can be cut on the
        // raw bytes; each line is decoded before its escapes are looked at, because the second
        // byte of characters such as 表 or ソ is a backslash.
        std::size_t end = cp932.find('\n');
        bool hasLineFeed = end != std::string_view::npos;
        std::string_view raw = cp932.substr(0, hasLineFeed ? end : cp932.size());
        cp932.remove_prefix(hasLineFeed ? end + 1 : cp932.size());
        if (hasLineFeed && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string line = vq::Cp932ToUtf8Lenient(raw);
        if (hasLineFeed) line += '\n';
        ReadLine(line, group);
    }
}

void KvMsgCatalog::ReadLine(std::string_view line, int& group) {
    if (line.empty() || line.front() == '#' || line.front() == '\n') return;
    if (StartsWith(line, "& ")) {
        // The continuation keeps its own line end, so the member's text gains a line break.
        AppendText(line.substr(2));
        return;
    }
    group = ParseLine(TrimCatalogLineEnd(line), group);
}

int KvMsgCatalog::ParseLine(std::string_view line, int group) {
    // Only the key line directly before a continuation line can be continued.
    currentGroup_ = -1;
    currentMember_ = -1;
    if (StartsWith(line, "SEGMENT END")) return -1;
    if (StartsWith(line, "SEGMENT")) {
        std::string_view name = line.size() > 8 ? line.substr(8) : std::string_view();
        for (int g = 0; g < kMsgGroupCount; ++g) {
            std::string_view known = kMsgGroups[g].name;
            // The line may go on after the name.
            if (!known.empty() && StartsWith(name, known)) {
                ++segmentCount_;
                return g;
            }
        }
        return kMsgUnknownGroup;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return group;
    std::size_t valueStart = equals + 1;
    if (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t')) {
        ++valueStart;
    }
    // Outside a group; files hold "SAVE" and "LANG" lines there.
    if (group < 0) return -1;
    std::size_t keyEnd = std::min(line.find(' '), equals);
    std::string_view key = line.substr(0, std::min(keyEnd, kMaxKeyLength));
    int member = FindMsgMemberIndex(group, key);
    if (member >= 0) {
        SetText(group, member, line.substr(valueStart));
        ++textCount_;
    }
    return group;
}

void KvMsgCatalog::SetText(int group, int member, std::string_view rawValue) {
    if (group < 0 || group >= kMsgGroupCount || member < 0 || member >= kMsgMaxMembers) return;
    texts_[group][member] = DecodeValue(rawValue);
    currentGroup_ = group;
    currentMember_ = member;
}

void KvMsgCatalog::AppendText(std::string_view rawValue) {
    if (currentGroup_ < 0 || currentMember_ < 0) return;
    std::optional<std::string>& text = texts_[currentGroup_][currentMember_];
    if (text) *text += DecodeValue(rawValue);
}

std::string KvMsgCatalog::DecodeValue(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        // A TAB followed by ";" starts a comment.
        if (c == '\t' && i + 1 < raw.size() && raw[i + 1] == ';') break;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape and is dropped.
        if (i + 1 == raw.size()) break;
        char next = raw[++i];
        if (next == 'n') {
            out += '\n';
        } else if (next == 'r') {
            out += '\r';
        } else if (next == '\\') {
            out += '\\';
        } else {
            out += '\\';
            out += next;
        }
    }
    while (!out.empty() && out.back() == '\t') out.pop_back();
    return out;
}

std::string KvMsgCatalog::GetText(int group, int member) const {
    if (group < 0 || group >= kMsgGroupCount) return "Msg Group Error " + std::to_string(group);
    if (member < 0 || member >= kMsgMaxMembers) return "Msg Member Error " + std::to_string(member);
    const std::optional<std::string>& text = texts_[group][member];
    if (!text) return "No Msg Data " + std::to_string(group) + ":" + std::to_string(member);
    return *text;
}

bool IsMsgLoaded() {
    const KvMsgSource* catalog = vq::Context().Find<KvMsgSource>();
    return catalog && catalog->IsLoaded();
}

std::string GetMsgText(int group, int member) {
    const KvMsgSource* catalog = vq::Context().Find<KvMsgSource>();
    return catalog ? catalog->Text(group, member) : "Msg Data Error";
}

std::string CopyMsgText(int group, int member, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    return vq::CutToCp932Bytes(GetMsgText(group, member), bufferSize - 1);
}

std::optional<std::string> LookupCatalogText(MsgId id) {
    if (!IsMsgLoaded()) return std::nullopt;
    return GetMsgText(id);
}

std::optional<std::string> LookupCatalogText(std::string_view group, std::string_view member) {
    std::optional<MsgId> id = FindMsgId(group, member);
    if (!id) {
        throw std::invalid_argument("no message catalogue entry " + std::string(group) + "/" +
                                    std::string(member));
    }
    return LookupCatalogText(*id);
}
