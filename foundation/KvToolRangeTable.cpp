/*
 * Keeps two lists of rows, holders and feed limits, each looked up by tool type and diameter.
 * ReadSegment takes the lines of one block from the reader and ReadRow turns each into a row of
 * the requested kind, or drops it. Rows are appended, so reading a further block adds to what is
 * there. Lookups scan from the front, which makes the order of adding the order of priority.
 */
#include "foundation/KvToolRangeTable.h"

#include <array>

#include "foundation/KvTextReader.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"

namespace {

struct TypeWord {
    // The comma makes the match cover the whole word and leaves the rest of the line starting at
    // the first number.
    std::string_view word;  // with its comma
    int type;
};
constexpr std::array<TypeWord, 4> kTypeWords = {
    {{"FLAT,", 0}, {"BALL,", 1}, {"RADI,", 2}, {"TAPER,", 5}}};

}  // namespace

bool KvToolRangeTable::RowMatches(const Range& row, int type, double diameter) {
    // Both bounds belong to the range, so with rows 0 to 6 and 6 to 10 a diameter of 6 fits both
    // and the row added first is used.
    return row.type == type && row.lower <= diameter && diameter <= row.upper;
}

void KvToolRangeTable::AddHolderRow(int type, double lower, double upper, std::string_view name) {
    holders_.push_back(HolderRow{{type, lower, upper}, std::string(name)});
}

bool KvToolRangeTable::FindHolder(int type, double diameter, std::string& name) const {
    for (const HolderRow& row : holders_) {
        if (RowMatches(row, type, diameter)) {
            // The output is written only on a match, so a default set by the caller survives a
            // failed search.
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
        // Read as scanf reads "%lf,%lf,%s" and "%lf,%lf,%lf,%lf".
        vq::NumberScanner scan(line.substr(word.word.size()));
        double lower = 0, upper = 0;
        // For "BALL,0,6,BT30-SK6" the scan starts at "0,6,BT30-SK6" and gives lower 0 and upper 6,
        // leaving the name. The first part that fails ends the row before anything is added.
        if (!scan.Double(lower) || !scan.Literal(',') || !scan.Double(upper) ||
            !scan.Literal(',')) {
            return;
        }
        // Any kind other than kHolderRows is read as a feed row.
        if (kind == kHolderRows) {
            const std::string_view name = scan.Word();
            // The length is taken in CP932 bytes, not from the UTF-8 size: a kanji has two bytes
            // there but usually three in UTF-8.
            if (name.empty() || vq::Cp932ByteLength(name) > kMaxHolderName) return;
            AddHolderRow(word.type, lower, upper, name);
            return;
        }
        double lowerPercent = 0, upperPercent = 0;
        if (!scan.Double(lowerPercent) || !scan.Literal(',') || !scan.Double(upperPercent)) return;
        AddFeedRow(word.type, lower, upper, lowerPercent, upperPercent);
        return;
    }
}
