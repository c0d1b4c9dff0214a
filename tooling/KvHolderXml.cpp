// The import of one holder from a holder description XML file: a byte scanner over the first
// kilobytes of the file. Each part element becomes two circle rows, from the height the parts
// before it reached up by its own height.

#include <algorithm>
#include <vector>

#include "foundation/KvKeyTable.h"
#include "tooling/KvHolder.h"
#include "tooling/KvXmlScan.h"

namespace {

enum class HolderTag { kNone, kId, kPart, kDiameter, kHeight };

struct TagOpening {
    std::string_view text;  // what follows "<"
    HolderTag tag;
};

constexpr TagOpening kTagOpenings[] = {
    {"id>", HolderTag::kId},
    {"part order=\"", HolderTag::kPart},
    {"diameter>", HolderTag::kDiameter},
    {"height>", HolderTag::kHeight},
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
    void TakeValue(HolderTag tag, std::string_view value);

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

void HolderScan::TakeValue(HolderTag tag, std::string_view value) {
    double number = 0;
    switch (tag) {
        case HolderTag::kId:
            ReadKeyText(value, id);
            break;
        case HolderTag::kDiameter:
            if (ReadKeyText(value, number)) {
                rows[current_].diameter = number;
                rows[current_ + 1].diameter = number;
            }
            break;
        case HolderTag::kHeight:
            if (ReadKeyText(value, number)) {
                rows[current_].z = height_;
                height_ += number;
                rows[current_ + 1].z = height_;
            }
            break;
        default:
            break;
    }
}

bool HolderScan::Run(std::string_view text) {
    const std::size_t n = text.size();
    HolderTag state = HolderTag::kNone;
    std::size_t i = 0;
    while (i < n) {
        if (text[i] == '<') {
            state = HolderTag::kNone;
            if (i + 1 < n && (text[i + 1] == '/' || text[i + 1] == '?')) {
                i = SkipToTagClose(text, i + 2) + 1;
                continue;
            }
            const TagOpening* opening = nullptr;
            for (const TagOpening& candidate : kTagOpenings) {
                if (TextStartsWith(text, i + 1, candidate.text)) {
                    opening = &candidate;
                    break;
                }
            }
            if (opening) {
                state = opening->tag;
                i += 1 + opening->text.size();
            } else {
                i = SkipToTagClose(text, i + 1) + 1;
            }
            continue;
        }
        if (state == HolderTag::kNone) {
            i = SkipToTagOpen(text, i);
            continue;
        }
        if (state == HolderTag::kPart) {
            const std::size_t end = SkipToTagClose(text, i);
            if (end == n) return false;
            int order = 0;
            if (ReadKeyText(text.substr(i, end - i), order) && !StartPart(order)) return false;
            i = end + 1;
        } else {
            const std::size_t end = SkipToTagOpen(text, i);
            if (end == n) return false;
            TakeValue(state, text.substr(i, end - i));
            i = end;
        }
        state = HolderTag::kNone;
    }
    return state == HolderTag::kNone;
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
