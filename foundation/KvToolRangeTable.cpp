#include "foundation/KvToolRangeTable.h"

#include <array>
#include <optional>

#include "foundation/KvTextReader.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"

namespace {

struct TypeWord {
    std::string_view word;  // with its comma
    int type;
};
constexpr std::array<TypeWord, 4> kTypeWords = {
    {{"FLAT,", 0}, {"BALL,", 1}, {"RADI,", 2}, {"TAPER,", 5}}};

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads fields as scanf reads "%lf,%lf,...": each number may have white space before it, each
// comma must follow its number at once.
class FieldScanner {
public:
    explicit FieldScanner(std::string_view text) : rest_(text) {}

    std::optional<double> Number() {
        double value = 0;
        const std::size_t used = vq::ScanDoublePrefix(rest_, value);
        if (used == 0) return std::nullopt;
        rest_.remove_prefix(used);
        return value;
    }
    bool Comma() {
        if (!rest_.starts_with(',')) return false;
        rest_.remove_prefix(1);
        return true;
    }
    // "%s": white space skipped, then the characters up to the next white space.
    std::string_view Word() {
        while (!rest_.empty() && IsScanSpace(rest_.front())) rest_.remove_prefix(1);
        std::size_t end = 0;
        while (end < rest_.size() && !IsScanSpace(rest_[end])) ++end;
        std::string_view word = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return word;
    }

private:
    std::string_view rest_;
};

}  // namespace

bool KvToolRangeTable::RowMatches(const Range& row, int type, double diameter) {
    return row.type == type && row.lower <= diameter && diameter <= row.upper;
}

void KvToolRangeTable::AddHolderRow(int type, double lower, double upper, std::string_view name) {
    holders_.push_back(HolderRow{{type, lower, upper}, std::string(name)});
}

bool KvToolRangeTable::FindHolder(int type, double diameter, std::string& name) const {
    for (const HolderRow& row : holders_) {
        if (RowMatches(row, type, diameter)) {
            name = row.name;
            return true;
        }
    }
    return false;
}

void KvToolRangeTable::AddFeedRow(int type, double lower, double upper, double lowerPercent,
                                  double upperPercent) {
    feeds_.push_back(FeedRow{{type, lower, upper}, lowerPercent, upperPercent});
}

bool KvToolRangeTable::FindFeed(int type, double diameter, double& lowerPercent,
                                double& upperPercent) const {
    for (const FeedRow& row : feeds_) {
        if (RowMatches(row, type, diameter)) {
            lowerPercent = row.lowerPercent;
            upperPercent = row.upperPercent;
            return true;
        }
    }
    return false;
}

int KvToolRangeTable::ReadSegment(KvTextReader& in, int kind) {
    std::string line;
    while (in.NextInBlock(line)) ReadRow(line, kind);
    return 1;
}

void KvToolRangeTable::ReadRow(std::string_view line, int kind) {
    for (const TypeWord& word : kTypeWords) {
        if (!line.starts_with(word.word)) continue;
        FieldScanner scan(line.substr(word.word.size()));
        const std::optional<double> lower = scan.Number();
        if (!lower || !scan.Comma()) return;
        const std::optional<double> upper = scan.Number();
        if (!upper || !scan.Comma()) return;
        if (kind == kHolderRows) {
            const std::string_view name = scan.Word();
            if (name.empty() || vq::Cp932ByteLength(name) > kMaxHolderName) return;
            AddHolderRow(word.type, *lower, *upper, name);
            return;
        }
        const std::optional<double> lowerPercent = scan.Number();
        if (!lowerPercent || !scan.Comma()) return;
        const std::optional<double> upperPercent = scan.Number();
        if (!upperPercent) return;
        AddFeedRow(word.type, *lower, *upper, *lowerPercent, *upperPercent);
        return;
    }
}
