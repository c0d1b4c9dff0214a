/*
 * Holds the message texts in a compile-time table and turns them into display strings. The
 * enumerator's value is used directly as the row index, without a range check at run time; a
 * static assertion ties table and enumeration together instead. Callers fill placeholders through
 * the formatter, passing limits already converted to text.
 */
#include "nc/program/KvNCMessages.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace {

struct MessageRow {
    NcMessage message;
    const char* text;
};

constexpr MessageRow kMessages[] = {
    {NcMessage::kMacroLine, "マクロが使用されています。 [%s]"},
    {NcMessage::kSubCallRefused, "連続モードでサブプロは使用できません。 [%s]"},
    {NcMessage::kNoHeadCode, "先頭部コード [ %s ] がありません。 [ %s ]"},
    {NcMessage::kArcRadius, "円弧の始終点での半径が違います。[ %s ]"},
    {NcMessage::kArcCompensation, "円弧半径より大きい径補正量が指定されました。[ %s ]"},
    {NcMessage::kTooManyPieces,
     "NC の移動の分割数が上限の %s を超えるため、読み込みません。 [ %s ]"},
    {NcMessage::kDataSetting,
     "データ設定 (G10, G11, G52) の軸の値は設定値として読み、工具は移動しません。"},
    {NcMessage::kArcRadiusLimit, "円弧の半径が上限を超えるため、終点への直線として読んでいます。"},
    {NcMessage::kOutOfMemory, "メモリが足りないため、NC プログラムを処理できません。 [ %s ]"},
    {NcMessage::kTooManyParts,
     "NC ファイルの工程が %s を超えるため、それ以降は読み込みません。 [ %s ]"},
    {NcMessage::kMergedTooLarge,
     "サブプロを展開したプログラムが上限の %s を超えるため、作成できません。 [ %s ]"},
    {NcMessage::kFileTooLarge, "NC ファイルが上限の %s を超えるため、読み込みません。 [ %s ]"},
    {NcMessage::kTooManyLines,
     "NC ファイルの行数が上限の %s を超えるため、読み込みません。 [ %s ]"},
    {NcMessage::kNoNcData, "NC データがありません。 [ %s ]"},
    {NcMessage::kMergeTooDeep,
     "サブプロの呼び出しが %s 段を超えるため、展開したプログラムを作成できません。 [ %s ]"},
    {NcMessage::kProgramRefused,
     "NC プログラムを読み込めなかったため、計算できません。 [NO:%s %s]"},
    {NcMessage::kArcRadiusRefused,
     "円弧の半径が上限の %s mm を超えるため、計算できません。 [NO:%s %s]"},
};

// The rows stand in the order of the enumeration, so a message is its own index.
constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < std::size(kMessages); ++i) {
        if (static_cast<std::size_t>(kMessages[i].message) != i) return false;
    }
    // The loop alone would accept a table whose last rows are missing; comparing the size with the
    // last enumerator rules that out.
    return std::size(kMessages) == static_cast<std::size_t>(NcMessage::kArcRadiusRefused) + 1;
}
static_assert(RowsInOrder());

}  // namespace

std::string NcMessageText(NcMessage message) {
    return kMessages[static_cast<std::size_t>(message)].text;
}

std::string ByteSizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
    // Only exact multiples are shortened: 1,572,864 stays in bytes, while 0 gives "0 MB".
    return bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB"
                                  : std::to_string(bytes) + " バイト";
}

std::string FormatNcMessage(NcMessage message, std::initializer_list<std::string_view> arguments) {
    // The view stays valid because the table points at string literals.
    const std::string_view text = kMessages[static_cast<std::size_t>(message)].text;
    std::string out;
    auto argument = arguments.begin();
    std::size_t pos = 0;
    for (std::size_t at = text.find("%s"); at != std::string_view::npos;
         at = text.find("%s", pos)) {
        out.append(text, pos, at - pos);
        // Arguments beyond the last placeholder are ignored.
        if (argument != arguments.end()) out.append(*argument++);
        // The search resumes in the template, not in the output, so a "%s" inside a file name is
        // kept literally.
        pos = at + 2;
    }
    // Copies the tail, or the whole text when it has no placeholder.
    out.append(text, pos);
    return out;
}
