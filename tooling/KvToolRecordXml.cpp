// The import of one tool from a tool description XML file: a byte scanner over the first
// kilobytes of the file that takes the values of a few known elements and ignores the rest.

#include "foundation/KvKeyTable.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"
#include "tooling/KvToolRecord.h"
#include "tooling/KvXmlScan.h"

namespace {

enum class ToolTag { kNone, kId, kFlutes, kGeometry, kHeight, kCuttingHeight, kDiameter, kFillet };

struct TagOpening {
    std::string_view text;  // what follows "<"
    ToolTag tag;
};

// Compared in this order.
constexpr TagOpening kTagOpenings[] = {
    {"id>", ToolTag::kId},
    {"tooth_number>", ToolTag::kFlutes},
    {"geometry type=\"", ToolTag::kGeometry},
    {"height>", ToolTag::kHeight},
    {"cutting_height>", ToolTag::kCuttingHeight},
    {"diameter>", ToolTag::kDiameter},
    {"fillet_radius>", ToolTag::kFillet},
};

// The holder is not part of a description: a tool stands this much longer than its stick-out.
constexpr double kLengthAboveStickOut = 40.0;

// The geometry word: "flat", "ball" or "radius" set the type, other words leave it.
void TakeGeometry(std::string_view word, KvToolRecord& tool) {
    if (word.starts_with("flat")) {
        tool.type = KvToolRecord::kFlat;
    } else if (word.starts_with("ball")) {
        tool.type = KvToolRecord::kBall;
    } else if (word.starts_with("radius")) {
        tool.type = KvToolRecord::kCornerRadius;
    }
}

void TakeNumber(ToolTag tag, std::string_view value, KvToolRecord& tool) {
    double number = 0;
    switch (tag) {
        case ToolTag::kFlutes:
            ReadKeyText(value, tool.flute);
            break;
        case ToolTag::kHeight:
            if (ReadKeyText(value, number)) {
                tool.realLen = number;
                tool.length = number + kLengthAboveStickOut;
            }
            break;
        case ToolTag::kCuttingHeight:
            ReadKeyText(value, tool.edge);
            break;
        case ToolTag::kDiameter:
            ReadKeyText(value, tool.diam);
            break;
        case ToolTag::kFillet:
            ReadKeyText(value, tool.rad);
            break;
        default:
            break;  // the id is read past, nothing keeps it
    }
}

// Walks the text; false when a value that would be kept runs into the end of the text.
bool ScanToolText(std::string_view text, KvToolRecord& tool) {
    const std::size_t n = text.size();
    ToolTag state = ToolTag::kNone;
    std::size_t i = 0;
    while (i < n) {
        if (text[i] == '<') {
            state = ToolTag::kNone;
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
        if (state == ToolTag::kNone) {
            i = SkipToTagOpen(text, i);
            continue;
        }
        if (state == ToolTag::kGeometry) {
            const std::size_t wordEnd = text.find_first_of("\">", i);
            if (wordEnd == std::string_view::npos) return false;
            TakeGeometry(text.substr(i, wordEnd - i), tool);
            i = SkipToTagClose(text, i) + 1;
        } else {
            const std::size_t end = SkipToTagOpen(text, i);
            if (end == n && state != ToolTag::kId) return false;
            TakeNumber(state, text.substr(i, end - i), tool);
            i = end;
        }
        state = ToolTag::kNone;
    }
    // A tag whose value the text no longer holds.
    return state == ToolTag::kNone || state == ToolTag::kId;
}

std::string FormatXmlName(const KvToolRecord& tool) {
    std::string name;
    switch (tool.type) {
        case KvToolRecord::kBall:
            name = "BALL-" + vq::FormatFixed(tool.diam, 1);
            break;
        case KvToolRecord::kCornerRadius:
            name = "RADIUS-" + vq::FormatFixed(tool.diam, 1) + "R" + vq::FormatFixed(tool.rad, 1);
            break;
        default:
            name = "FLAT-" + vq::FormatFixed(tool.diam, 1);
            break;
    }
    return vq::CutToCp932Bytes(name, KvToolRecord::kMaxXmlNameBytes);
}

}  // namespace

int KvToolRecord::ReadXml(const std::string& path) {
    const std::optional<std::string> text = ReadFileHead(path, kXmlReadBytes);
    if (!text) return kXmlNotOpened;
    KvToolRecord read = *this;
    read.Clear();
    if (!ScanToolText(*text, read)) return kXmlRefused;
    if (read.type == kBall) read.rad = read.diam / 2;
    read.name = FormatXmlName(read);
    *this = std::move(read);
    return kXmlRead;
}
