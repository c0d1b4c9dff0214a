/*
 * Builds the texts that report a stock or a .ruz conversion; only ShowBlankmakerMessage puts one
 * on the screen. A status says which check failed but not on which key, so FailedStockText has
 * SmallSizeText and TooManyCellsText repeat the tests of KvBlankParam::Check in the same order. A
 * change to the order or the limits there has to be made here too, or the message names the wrong
 * key.
 */
#include "blankmaker/BlankmakerMessages.h"

#include <charconv>
#include <cmath>

#include "blankmaker/KvBlankParam.h"
#include "blankmaker/RuzConversion.h"
#include "foundation/KvTextLimits.h"
#include "geometry/KvZmap2.h"
#include "platform/AppContext.h"
#include "platform/NumberText.h"

namespace {

// Millimetres to six decimals without trailing zeros: "100", "12.5", "0.0005".
std::string Mm(double value) {
    std::string text = vq::FormatFixed(value, 6);
    // "12.500000" becomes "12.5" and "100.000000" becomes "100."; the point stops the search, so
    // zeros before it are kept.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// A value as read from the file, in its shortest form: "1e+30", "0.05", "nan", "inf".
std::string Value(double value) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no test. No terminator is written; r.ptr marks the end.
    char digits[64];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, r.ptr);
}

std::string KeyValue(const char* key, double value) {
    return std::string(key) + " = " + Value(value);
}

// The first size of the shape that fails the check, as Check tests them.
std::string SmallSizeText(const KvBlankParam& param) {
    // Negated so that a value that is not a number counts as small, as it does in Check.
    const auto small = [](double v) { return !(v >= KvBlankParam::kMinValue); };
    if (param.IsCylinder()) {
        // Called only after a size has failed, so when the diameter is good the height must be the
        // bad one: DIAM 20 with DIAM-Z 0 gives "DIAM-Z = 0".
        return small(param.diam) ? KeyValue("DIAM", param.diam) : KeyValue("DIAM-Z", param.diamZ);
    }
    if (small(param.sizeX)) return KeyValue("SIZE-X", param.sizeX);
    if (small(param.sizeY)) return KeyValue("SIZE-Y", param.sizeY);
    return KeyValue("SIZE-Z", param.sizeZ);
}

// Too many pitches along an axis (the first that has them), or too many cells in all.
std::string TooManyCellsText(const KvBlankParam& param) {
    // The pitch has already passed its own check when this status arises, so the division is never
    // by zero.
    const auto many = [&](double size) {
        return !(size / param.pitch <= KvBlankParam::kMaxPitches);
    };
    const char* key = nullptr;
    double size = 0;
    if (param.IsCylinder() && many(param.diam)) {
        key = "DIAM";
        size = param.diam;
    } else if (!param.IsCylinder() && many(param.sizeX)) {
        // SIZE-X 2000 at pitch 0.001 is 2000000 pitches and is named here. As in Check, the minus
        // sides of a split box are not tested per axis, only in the cell total.
        key = "SIZE-X";
        size = param.sizeX;
    } else if (!param.IsCylinder() && many(param.sizeY)) {
        key = "SIZE-Y";
        size = param.sizeY;
    }
    if (key) {
        return "ピッチの数が 1 方向に上限の 1000000 を超えます（" + KeyValue(key, size) + "、" +
               KeyValue("PITCH", param.pitch) + "）";
    }
    // CreateZmap gives kTooManyCells both from Check and from a failed Allocate. Checking the
    // unchanged record again tells them apart: if it passes now, the grid could not be allocated.
    if (param.Check() != KvBlankParam::kTooManyCells) {
        return "メモリが不足したためグリッドを作れません";
    }
    const KvBlankParam::Extents e = param.GetExtents();
    // Counted in double, not with CellCounts, because the grid is over the limit and its counts
    // may not fit an int. An extent of 100 at pitch 0.5 gives 201.
    return "セルの数が上限の " + std::to_string(KvZmap2::kMaxCells) + " を超えます（" +
           Value(std::trunc(e.x / param.pitch) + 1) + " x " +
           Value(std::trunc(e.y / param.pitch) + 1) + " セル）";
}

std::string ShapeText(const KvBlankParam& param) {
    if (param.IsCylinder()) {
        return "円柱 直径 " + Mm(param.diam) + " mm 高さ " + Mm(param.diamZ) + " mm";
    }
    // The extents include both sides of a split: SIZE-X 60 with SIZE-XM 40 reads as 100.
    const KvBlankParam::Extents e = param.GetExtents();
    return "直方体 " + Mm(e.x) + " x " + Mm(e.y) + " x " + Mm(e.z) + " mm";
}

}  // namespace

std::string CreatedText(const KvBlankParam& param) {
    // Valid only for a stock that could be made, since the counts are cast to int without a test.
    const KvBlankParam::Cells cells = param.CellCounts();
    return "[" + param.workName + "] を作成しました\n" + ShapeText(param) + "、ピッチ " +
           Mm(param.pitch) + " mm、" + std::to_string(cells.nx) + " x " + std::to_string(cells.ny) +
           " セル";
}

std::string RuzErrorText(int code, const std::string& path) {
    return "RUZ 変換エラー [" + std::to_string(code) + "]\nファイル名 : " + path;
}

void ShowBlankmakerMessage(const std::string& text, unsigned type) {
    vq::ShowMessage(text, vq::MbOk | type, kProgramTitle);
}

std::string RuzProblemText(const RuzProblem& problem, const std::string& ruzPath) {
    std::string why;
    switch (problem.what) {
        case RuzProblem::kNotOpened:
            why = NotReadReason(problem.kind);
            break;
        case RuzProblem::kShort:
            why = "RUZ ファイルがヘッダとセルの分より短くなっています。";
            break;
        case RuzProblem::kCellCounts:
            why = "RUZ ファイルのセルの数が 1 から 99999 の範囲にありません。";
            break;
        case RuzProblem::kHeaderValues:
            why = "RUZ ファイルのピッチ、原点または Z の値が使えません。";
            break;
        case RuzProblem::kTooLarge:
            why = "グリッドが大きすぎます。";
            break;
        case RuzProblem::kBadHeight:
            why = "RUZ ファイルに有限の数値でないセルの高さがあります。";
            break;
        case RuzProblem::kNotSaved:
            // Returns at once, because the file that failed is the .zmp and the .ruz path below
            // would mislead.
            return "Z マップファイルに書き込めません。";
        case RuzProblem::kNone:
            return {};
    }
    return why + "\n[ " + ruzPath + " ]";
}

std::string FailedStockText(const KvBlankParam& param, int status, const std::string& prmPath) {
    std::string why;
    switch (status) {
        case KvBlankParam::kPitchTooSmall:
            // The 0.000001 in this text and the next repeats kMinValue by hand, as the 1000000
            // above repeats kMaxPitches.
            why = std::string(kPitchTooSmallText) + "（" + KeyValue("PITCH", param.pitch) +
                  "、0.000001 以上の数値が必要です）";
            break;
        case KvBlankParam::kSizeTooSmall:
            why = std::string(kSizeTooSmallText) + "（" + SmallSizeText(param) +
                  "、0.000001 以上の数値が必要です）";
            break;
        case KvBlankParam::kTooManyCells:
            why = TooManyCellsText(param);
            break;
        case KvBlankParam::kNoWorkName:
            why = std::string(kNoFileNameText) + "（WORK-NAME）";
            break;
        case KvBlankParam::kSaveFailed:
            why = "[" + param.workName + "] に書き込めません";
            break;
        default:
            break;
    }
    // A value that did not read left its field as it was: the line says why the field failed.
    for (const std::string& line : param.unreadLines) {
        // With only "PITCH = nan" in the file the pitch stays 0, and the reason above shows "PITCH
        // = 0", which the user never wrote; this line explains it. ReadKeys keeps at most 16 such
        // lines, each cut to 80 bytes, which bounds the message.
        why += "\n数値として読めない値は使われません（" + line + "）";
    }
    return std::string(kCannotCreateText) + "\n" + why + "\n[ " + prmPath + " ]";
}
