// The tool information that CAM systems leave in comment lines of their NC programs:
//   (F TOOL=name)                         the tool's name
//   (DIR:10 COR:0.5 LEN:50)               diameter, corner radius and length
//   ( DIA=10 CNR=0.5 MGN=40 LEN=50 HOL=A) a substitute tool and its holder (instruction-sheet
//                                         programs only)

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/KvParam.h"
#include "foundation/KvToolTable.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCInterpreter.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"

namespace {

// Names taken from comments are held to the length of the suite's name fields, in CP932 bytes.
constexpr std::size_t kMaxNameBytes = 63;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// scanf's "%lf" at pos; pos moves past the number.
bool ScanNumber(std::string_view text, std::size_t& pos, double& out) {
    if (pos > text.size()) return false;
    const std::size_t used = vq::ScanDoublePrefix(text.substr(pos), out);
    pos += used;
    return used > 0;
}

// scanf's " TEXT": blanks, then the text itself.
bool ScanLiteral(std::string_view text, std::size_t& pos, std::string_view literal) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (!text.substr(pos).starts_with(literal)) return false;
    pos += literal.size();
    return true;
}

// "%lf" right after the first occurrence of the key.
bool ValueAfter(std::string_view text, std::string_view key, double& out) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    std::size_t pos = at + key.size();
    return ScanNumber(text, pos, out);
}

// "%s" right after the first occurrence of the key: the word up to a blank or the comment's
// closing parenthesis, held to the name length.
bool WordAfter(std::string_view text, std::string_view key, std::string& out) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    std::size_t pos = at + key.size();
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const std::size_t begin = pos;
    while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != ')') ++pos;
    if (pos == begin) return false;
    out = vq::CutToCp932Bytes(text.substr(begin, pos - begin), kMaxNameBytes);
    return true;
}

int TruncatedInt(double v) {
    if (!(v > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(v < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// The holders the instruction sheet names by a letter, or "ST" for the standard one, are the
// machine's own.
bool IsStandardHolder(std::string_view hol) {
    return (hol.size() == 1 && hol[0] >= 'A' && hol[0] <= 'E') || hol == "ST";
}

// The name of a tool given by diameter, corner radius and length.
std::string ShapeName(double diameter, double corner, double length) {
    using vq::FormatFixed;
    if (corner < 0.001) return "FLAT-" + FormatFixed(diameter, 0) + "L" + FormatFixed(length, 0);
    if (std::abs(diameter - 2 * corner) < 0.001)
        return "BALL-" + FormatFixed(diameter, 0) + "L" + FormatFixed(length, 0);
    return "RADI-" + FormatFixed(diameter, 0) + "R" + FormatFixed(corner, 1) + "L" +
           FormatFixed(length, 0);
}

}  // namespace

void KvNCInterpreter::ReadToolComment(std::string_view line) {
    if (!line.starts_with('(')) return;
    const std::string_view body = line.substr(1);
    std::string candidate;
    if (body.starts_with("F TOOL=")) {
        std::string_view name = body.substr(7);
        // The last character is the closing parenthesis.
        if (name.empty()) return;
        name.remove_suffix(1);
        candidate = vq::CutToCp932Bytes(name, kMaxNameBytes);
    } else if (body.starts_with("DIR:")) {
        std::size_t pos = 4;
        double diameter = 0, corner = 0, length = 0;
        if (!ScanNumber(body, pos, diameter) || !ScanLiteral(body, pos, "COR:") ||
            !ScanNumber(body, pos, corner) || !ScanLiteral(body, pos, "LEN:") ||
            !ScanNumber(body, pos, length)) {
            return;
        }
        candidate = vq::CutToCp932Bytes(ShapeName(diameter, corner, length), kMaxNameBytes);
    } else if (body.starts_with(" DIA=")) {
        if (toolComments_ && csvType_ == KvParam::kToolTableSheet) ReadDiameterComment(line);
        return;
    }
    if (!candidate.empty() && program_.toolName.empty()) program_.toolName = candidate;
}

void KvNCInterpreter::ReadDiameterComment(std::string_view line) {
    double dia = 0, corner = 0, margin = 0, length = 0;
    std::string holder;
    const bool hasDia = ValueAfter(line, "DIA=", dia);
    const bool hasCorner = ValueAfter(line, "CNR=", corner);
    const bool hasMargin = ValueAfter(line, "MGN=", margin);
    const bool hasLength = ValueAfter(line, "LEN=", length);
    const bool hasHolder = WordAfter(line, "HOL=", holder);
    if (!hasDia || !hasCorner || !hasHolder || !(hasLength || hasMargin)) return;
    if (program_.toolNo != 0) return;

    KvCalcSetData& calc = program_.calc;
    program_.toolName = "D" + vq::FormatFixed(dia, 1) + "R" + vq::FormatFixed(corner, 1);
    calc.calcToolUse = 1;
    calc.calcToolD = dia;
    calc.calcToolR = corner;
    calc.calcToolL = length;
    diameter_ = dia;
    program_.toolDiameter = dia;
    if (IsStandardHolder(holder)) {
        calc.calcToolHchg = 0;
        calc.calcToolHname.SetText("");
    } else {
        calc.calcToolHname.SetText(holder + "-" + std::to_string(TruncatedInt(dia)));
        calc.calcToolHchg = 1;
    }
    if (!toolTable_) return;
    if (const std::string* name = toolTable_->FindName(dia, margin, holder)) {
        if (toolTable_->Mode()) {
            program_.holderName = *name;
        } else {
            calc.calcToolHname.SetText(*name);
            calc.calcToolHchg = 1;
        }
    }
}
