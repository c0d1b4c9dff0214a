// The import of one holder from a holder description XML file: a byte scanner over the first
// kilobytes of the file. Each part element becomes two circle rows, from the height the parts
// before it reached up by its own height.

#include <algorithm>
#include <vector>

#include "foundation/KvKeyTable.h"
#include "tooling/KvHolder.h"
#include "tooling/KvXmlScan.h"

namespace {

enum HolderTag : int { kTagId, kTagPart, kTagDiameter, kTagHeight };

constexpr XmlTagOpening kTagOpenings[] = {
    {"id>", kTagId},
    {"part order=\"", kTagPart},
    {"diameter>", kTagDiameter},
    {"height>", kTagHeight},
};

// Rows the scan starts with, as the holder page's editor expects at least.
constexpr int kInitialRows = 8;

class HolderScan {
public:
    // False when the description is refused.
    bool Run(std::string_view text);

    int id = 0;
    int rowCount = 0;
    std::vector<KvHolderSegment> rows = std::vector<KvHolderSegment>(kInitialRows);

private:
    // The part's two rows; false for an order the holder cannot take.
    bool StartPart(int order);
    // False refuses the description: every value is kept, so none may be cut off.
    bool TakeValue(int tag, std::string_view value, bool cut);

    int current_ = 0;    // the first row of the current part
    double height_ = 0;  // the height the parts so far reached
};

bool HolderScan::StartPart(int order) {
    if (order < 0 || order > (KvHolder::kMaxRows - 2) / 2) return false;
    const int first = order * 2;
    rowCount = first + 2;
    if (static_cast<int>(rows.size()) < rowCount) rows.resize(static_cast<std::size_t>(rowCount));
    rows[first] = KvHolderSegment();
    rows[first + 1] = KvHolderSegment();
    current_ = first;
    return true;
}

bool HolderScan::TakeValue(int tag, std::string_view value, bool cut) {
    if (cut) return false;
    int order = 0;
    double number = 0;
    switch (tag) {
        case kTagId:
            ReadKeyText(value, id);
            break;
        case kTagPart:
            if (ReadKeyText(value, order)) return StartPart(order);
            break;
        case kTagDiameter:
            if (ReadKeyText(value, number)) {
                rows[current_].diameter = number;
                rows[current_ + 1].diameter = number;
            }
            break;
        case kTagHeight:
            if (ReadKeyText(value, number)) {
                rows[current_].z = height_;
                height_ += number;
                rows[current_ + 1].z = height_;
            }
            break;
        default:
            break;
    }
    return true;
}

bool HolderScan::Run(std::string_view text) {
    return ScanXmlTags(text, kTagOpenings, [this](int tag, std::string_view value, bool cut) {
        return TakeValue(tag, value, cut);
    });
}

}  // namespace

int KvHolder::ReadXml(const std::string& path) {
    const std::optional<std::string> text = ReadFileHead(path, kXmlReadBytes);
    if (!text) return kXmlNotOpened;
    HolderScan scan;
    if (!scan.Run(*text)) return kXmlRefused;
    scan.rows.resize(static_cast<std::size_t>(scan.rowCount));
    rows = std::move(scan.rows);
    used = 0;
    name = "HOLDER-" + std::to_string(scan.id);
    UpdateSize();
    return kXmlRead;
}
