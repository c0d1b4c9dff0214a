#pragma once

// Rows of the settings that give tools created by an instruction-sheet import a holder and feed
// limits by tool type and diameter. The blocks "SEGMENT HOLDER" and "SEGMENT FEED" of the
// settings file are kept by hand and never written by the program:
//   SEGMENT HOLDER
//   BALL,0,6,BT30-SK6          type, lower and upper diameter (mm, inclusive), holder name
//   SEGMENT END
//   SEGMENT FEED
//   FLAT,10,20,80,120          type, diameters, lower and upper feed limit in percent
//   SEGMENT END
// Types: FLAT 0, BALL 1, RADI 2, TAPER 5 (the tool types of the tool records). Rows keep the
// order of the file and the first matching row wins.

#include <string>
#include <string_view>
#include <vector>

class KvTextReader;

class KvToolRangeTable {
public:
    enum Kind { kHolderRows = 0, kFeedRows = 1 };
    // Longest holder name, in CP932 bytes; a row with a longer one is refused.
    static constexpr std::size_t kMaxHolderName = 63;

    struct Range {
        int type = 0;
        double lower = 0;
        double upper = 0;
    };
    struct HolderRow : Range {
        std::string name;
    };
    struct FeedRow : Range {
        double lowerPercent = 0;
        double upperPercent = 0;
    };

    // The row's type is the type and lower <= diameter <= upper.
    static bool RowMatches(const Range& row, int type, double diameter);

    void AddHolderRow(int type, double lower, double upper, std::string_view name);
    // The name of the first matching holder row; false when none matches.
    bool FindHolder(int type, double diameter, std::string& name) const;
    void AddFeedRow(int type, double lower, double upper, double lowerPercent, double upperPercent);
    // The limits of the first matching feed row; false when none matches.
    bool FindFeed(int type, double diameter, double& lowerPercent, double& upperPercent) const;

    // Reads rows of the kind from a reader positioned after the block's "SEGMENT" line up to
    // "SEGMENT END"; a row is added only when all its fields scan; other lines are skipped.
    // Returns 1.
    int ReadSegment(KvTextReader& in, int kind);

    const std::vector<HolderRow>& HolderRows() const { return holders_; }
    const std::vector<FeedRow>& FeedRows() const { return feeds_; }

private:
    void ReadRow(std::string_view line, int kind);

    std::vector<HolderRow> holders_;
    std::vector<FeedRow> feeds_;
};
