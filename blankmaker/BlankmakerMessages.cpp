#include "blankmaker/BlankmakerMessages.h"

#include "blankmaker/KvBlankParam.h"
#include "platform/AppContext.h"
#include "platform/NumberText.h"

namespace {

// Millimetres to six decimals without trailing zeros: "100", "12.5", "0.0005".
std::string Mm(double value) {
    std::string text = vq::FormatFixed(value, 6);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string ShapeText(const KvBlankParam& param) {
    if (param.IsCylinder()) {
        return "円柱 直径 " + Mm(param.diam) + " mm 高さ " + Mm(param.diamZ) + " mm";
    }
    const KvBlankParam::Extents e = param.GetExtents();
    return "直方体 " + Mm(e.x) + " x " + Mm(e.y) + " x " + Mm(e.z) + " mm";
}

}  // namespace

std::string CreatedText(const KvBlankParam& param) {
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
