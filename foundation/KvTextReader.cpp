#include "foundation/KvTextReader.h"

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"

bool KvTextReader::Open(const std::string& path) {
    lines_.clear();
    next_ = 0;
    std::optional<std::string> bytes = vq::ReadWholeFile(path);
    if (!bytes) return false;
    OpenBytes(*bytes);
    return true;
}

void KvTextReader::OpenBytes(std::string_view cp932) {
    lines_.clear();
    next_ = 0;
    std::string text = vq::Cp932ToUtf8Lenient(cp932);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.emplace_back(line);
        start = end + 1;
    }
}

bool KvTextReader::Next(std::string& line, bool fullTrim) {
    while (next_ < lines_.size()) {
        const std::string& raw = lines_[next_++];
        if (raw.empty() || raw.front() == '#') continue;
        line = TrimLineEnd(raw, fullTrim);
        return true;
    }
    return false;
}

bool KvTextReader::NextWithComments(std::string& line, bool fullTrim) {
    while (next_ < lines_.size()) {
        const std::string& raw = lines_[next_++];
        if (raw.empty()) continue;
        line = TrimLineEnd(raw, fullTrim);
        return true;
    }
    return false;
}

void KvTextReader::PutBack() {
    if (next_ > 0) --next_;
}

bool KvTextReader::NextInBlock(std::string& line, bool fullTrim) {
    if (!Next(line, fullTrim)) return false;
    return !IsSegmentEnd(line);
}

std::string TrimLineEnd(std::string_view line, bool fullTrim) {
    std::size_t end = line.size();
    while (end > 0) {
        char c = line[end - 1];
        if (c != '\n' && c != '\r' && c != '\t' && c != ' ') break;
        if (c == ' ' && !fullTrim && end >= 2 && line[end - 2] == '=') break;
        --end;
    }
    return std::string(line.substr(0, end));
}

std::optional<std::string_view> MatchKey(std::string_view line, std::string_view key) {
    if (line.size() < key.size() + 3 || line.substr(0, key.size()) != key ||
        line.substr(key.size(), 3) != " = ") {
        return std::nullopt;
    }
    return line.substr(key.size() + 3);
}

bool ReadIntValue(std::string_view value, int& member) { return vq::ScanInt(value, member); }

bool ReadDoubleValue(std::string_view value, double& member) { return vq::ScanDouble(value, member); }

bool IsSegmentStart(std::string_view line, std::string_view name) {
    constexpr std::string_view kSegment = "SEGMENT ";
    return line.substr(0, kSegment.size()) == kSegment &&
           line.substr(kSegment.size(), name.size()) == name;
}

bool IsSegmentEnd(std::string_view line) { return line.substr(0, 11) == "SEGMENT END"; }
