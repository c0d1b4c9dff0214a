/*
 * Turns a failure reason and its detail into the message the exception carries. The constructor
 * builds that text once for what(), and keeps the reason and the raw detail beside it for callers
 * that need them apart.
 */
#include "sheet/WorkbookError.h"

namespace {

// clang-format off
struct ReasonText { WorkbookError::Reason reason; const char* text; };
constexpr ReasonText kTexts[] = {
    {WorkbookError::kMissing, "加工指示書がありません。（ファイルが見つかりません）"},
    {WorkbookError::kUnreadable, "加工指示書を読み込めません。（ファイルを開けません）"},
    {WorkbookError::kOpenElsewhere, "加工指示書が開かれています。（Excel 等）"},
    {WorkbookError::kNotABook, "加工指示書を読み込めません。（Excel のブックではありません）"},
    {WorkbookError::kDamaged, "加工指示書を読み込めません。（ブックが壊れています：%s）"},
    {WorkbookError::kTooLarge, "加工指示書を読み込めません。（ブックが大きすぎます：%s）"},
    {WorkbookError::kNoFormulaResult,
     "加工指示書のセル %s の数式に計算結果がありません。（LibreOffice がないため再計算できません）"},
    {WorkbookError::kRecalculationFailed,
     "加工指示書を再計算できません。（LibreOffice のエラー：セル %s）"},
    {WorkbookError::kNoConverter,
     ".xls のブックには LibreOffice がないため書き込めません。（.xlsx で保存してください）"},
    {WorkbookError::kConversionFailed, ".xls のブックを LibreOffice で変換できません。"},
    {WorkbookError::kWriteFailed, "ブックのファイルに書き込めません。"},
};
// clang-format on

}  // namespace

std::string WorkbookErrorText(WorkbookError::Reason reason, const std::string& detail) {
    for (const ReasonText& entry : kTexts) {
        if (entry.reason != reason) continue;
        std::string text = entry.text;
        const std::size_t at = text.find("%s");
        // Only the first "%s" is filled, so kNoFormulaResult with "B5" names cell B5. A text
        // without the mark leaves the detail out of the message.
        return at == std::string::npos ? text : text.replace(at, 2, detail);
    }
    // Reached only for a reason that has no entry in the table.
    return detail;
}

WorkbookError::WorkbookError(Reason reason, const std::string& detail)
    : std::runtime_error(WorkbookErrorText(reason, detail)), reason_(reason), detail_(detail) {}
