// The import of one tool from a tool description XML file: a byte scanner over the first
// kilobytes of the file that takes the values of a few known elements and ignores the rest.

#include "foundation/KvKeyTable.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"
#include "tooling/KvToolRecord.h"
#include "tooling/KvXmlScan.h"

namespace {

enum ToolTag : int {
    kToolTagId,
    kToolTagFlutes,
    kToolTagGeometry,
    kToolTagHeight,
    kToolTagCuttingHeight,
    kToolTagDiameter,
    kToolTagFillet,
};

// Compared in this order.
constexpr XmlTagOpening kToolRecordXmlTagOpenings[] = {
    {"id>", kToolTagId},
    {"tooth_number>", kToolTagFlutes},
    {"geometry type=\"", kToolTagGeometry},
    {"height>", kToolTagHeight},
    {"cutting_height>", kToolTagCuttingHeight},
    {"diameter>", kToolTagDiameter},
    {"fillet_radius>", kToolTagFillet},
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

void TakeNumber(int tag, std::string_view value, KvToolRecord& tool) {
    double number = 0;
    switch (tag) {
        case kToolTagFlutes:
            ReadKeyText(value, tool.flute);
            break;
        case kToolTagHeight:
            if (ReadKeyText(value, number)) {
                tool.realLen = number;
                tool.length = number + kLengthAboveStickOut;
            }
            break;
        case kToolTagCuttingHeight:
            ReadKeyText(value, tool.edge);
            break;
        case kToolTagDiameter:
            ReadKeyText(value, tool.diam);
            break;
        case kToolTagFillet:
            ReadKeyText(value, tool.rad);
            break;
        default:
            break;
    }
}

// False when a value that would be kept runs into the end of the text.
bool TakeValue(int tag, std::string_view value, bool cut, KvToolRecord& tool) {
    if (tag == kToolTagId) return true;  // read past, nothing keeps it
    if (tag == kToolTagGeometry) {
        // The word ends at the closing quote, or at the tag's end.
        const std::size_t wordEnd = value.find('"');
        if (wordEnd == std::string_view::npos && cut) return false;
        TakeGeometry(value.substr(0, wordEnd), tool);
        return true;
    }
    if (cut) return false;
    TakeNumber(tag, value, tool);
    return true;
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
    const bool whole = ScanXmlTags(*text, kToolRecordXmlTagOpenings,
                                   [&read](int tag, std::string_view value, bool cut) {
                                       return TakeValue(tag, value, cut, read);
                                   });
    if (!whole) return kXmlRefused;
    if (read.type == kBall) read.rad = read.diam / 2;
    read.name = FormatXmlName(read);
    *this = std::move(read);
    return kXmlRead;
}
