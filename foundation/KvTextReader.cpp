/*
 * Decodes a CP932 text to UTF-8 once and hands out its lines one at a time, with helpers that take
 * keys, numbers and segment marks out of a line. Open checks size and line count on the raw bytes,
 * then OpenBytes records where each line ends. The Next functions share the cursor next_, which
 * counts raw lines including skipped ones, and copy a trimmed line to the caller.
 */
#include "foundation/KvTextReader.h"

#include <algorithm>

#include "platform/Encoding.h"
#include "platform/NumberText.h"

// Leaves refused_ alone, because that flag tells of the last Open and OpenBytes also comes through
// here.
void KvTextReader::Clear() {
    text_ = std::string();
    lineEnds_ = std::vector<std::size_t>();
    next_ = 0;
}

bool KvTextReader::Open(const std::string& path, std::uint64_t maxBytes) {
    Clear();
    std::optional<std::string> bytes = ReadTextFileBytes(path, &refused_, maxBytes);
    if (!bytes) return false;
    // Counting before decoding is exact, since the second byte of a CP932 character is never a
    // line feed.
    if (!CheckTextFileLines(*bytes, path)) {
        refused_ = true;
        return false;
    }
    try {
        OpenBytes(*bytes);
    } catch (const std::bad_alloc&) {
        // The partly built text and the file's bytes are given up before reporting, as building
        // the message needs memory too.
        Clear();
        bytes.reset();
        refused_ = true;
        ReportReadOutOfMemory(path);
        return false;
    }
    return true;
}

void KvTextReader::OpenBytes(std::string_view cp932) {
    Clear();
    text_ = vq::Cp932ToUtf8Lenient(cp932);
    // One entry for each line feed and one for a last line without it, so the vector never grows
    // while it is filled.
    lineEnds_.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < text_.size()) {
        std::size_t end = text_.find('\n', start);
        if (end == std::string::npos) end = text_.size();
        lineEnds_.push_back(end);
        start = end + 1;
    }
}

std::string_view KvTextReader::Line(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : lineEnds_[index - 1] + 1;
    std::string_view line(text_.data() + start, lineEnds_[index] - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool KvTextReader::Next(std::string& line, bool fullTrim) {
    while (next_ < lineEnds_.size()) {
        const std::string_view raw = Line(next_++);
        if (raw.empty() || raw.front() == '#') continue;
        line = TrimLineEnd(raw, fullTrim);
        return true;
    }
    return false;
}

bool KvTextReader::NextWithComments(std::string& line, bool fullTrim) {
    while (next_ < lineEnds_.size()) {
        const std::string_view raw = Line(next_++);
        if (raw.empty()) continue;
        line = TrimLineEnd(raw, fullTrim);
        return true;
    }
    return false;
}

void KvTextReader::PutBack() {
    // next_ stands just past the line last returned, so one step back suffices even when comments
    // were skipped before it. Use it once for each returned line; a second step would reach an
    // earlier line.
    if (next_ > 0) --next_;
}

bool KvTextReader::NextInBlock(std::string& line, bool fullTrim) {
    if (!Next(line, fullTrim)) return false;
    // At "SEGMENT END" the result is false but `line` holds that line; at the end of the file
    // `line` is unchanged.
    return !IsSegmentEnd(line);
}

std::string TrimLineEnd(std::string_view line, bool fullTrim) {
    std::size_t end = line.size();
    while (end > 0) {
        char c = line[end - 1];
        if (c != '\n' && c != '\r' && c != '\t' && c != ' ') break;
        // "KEY = " followed by more blanks or tabs shrinks to "KEY = " and stops there, which
        // MatchKey needs to find an empty value.
        if (c == ' ' && !fullTrim && end >= 2 && line[end - 2] == '=') break;
        --end;
    }
    return std::string(line.substr(0, end));
}

std::optional<std::string_view> MatchKey(std::string_view line, std::string_view key) {
    // The length test comes first because substr throws when its start lies past the end. "KEY =
    // 5" gives "5" for "KEY" and nothing for "KE", whose next characters are "Y =".
    if (line.size() < key.size() + 3 || line.substr(0, key.size()) != key ||
        line.substr(key.size(), 3) != " = ") {
        return std::nullopt;
    }
    return line.substr(key.size() + 3);
}

bool ReadIntValue(std::string_view value, int& member) {
    return vq::ScanInt(value, member);
}

bool ReadDoubleValue(std::string_view value, double& member) {
    return vq::ScanDouble(value, member);
}

bool IsSegmentStart(std::string_view line, std::string_view name) {
    constexpr std::string_view kSegment = "SEGMENT ";
    return line.substr(0, kSegment.size()) == kSegment &&
           line.substr(kSegment.size(), name.size()) == name;
}

bool IsSegmentEnd(std::string_view line) {
    return line.substr(0, 11) == "SEGMENT END";
}
