/*
 * Keeps the built-in message texts in a table indexed directly by the enumeration value, so a
 * lookup needs no search. A compile-time check ties the table to the enumeration, and formatting
 * fetches its text through the plain lookup before it fills in the argument.
 */
#include "foundation/KvCalcMessages.h"

#include <cstddef>
#include <iterator>

namespace {

struct MessageRow {
    CalcMessage message;
    const char* text;
};

constexpr MessageRow kMessages[] = {
    {CalcMessage::kExprFullWidth, "使用できない全角文字が含まれます。[%s]"},
    {CalcMessage::kExprMalformed, "数式が間違っています。[%s]"},
    {CalcMessage::kExprBrackets, "カッコの数が間違っています。[%s]"},
    {CalcMessage::kExprUnknownVariable, "使用できない変数があります。[%s]"},
    {CalcMessage::kExprBadNumber, "数値が間違っています。[%s]"},
    {CalcMessage::kExprDivisionByZero, "分母が 0 の割り算をおこないました。[%s]"},
    {CalcMessage::kExprFailed, "数式を使用時にエラーが出ました。[%s]"},
    {CalcMessage::kNegativeApproachFeed, "Zアプローチ速度がマイナスです。"},
    {CalcMessage::kNegativeApproachLength, "Zアプローチ長がマイナスです。"},
    {CalcMessage::kNegativeClearance, "クリアランス余裕値がマイナスです。"},
    {CalcMessage::kNegativeAreaTop, "エリア上面の値がマイナスです。。"},
    {CalcMessage::kNegativeAvoidSpace, "App干渉回避の余裕値がマイナスです。"},
};

// The rows stand in the order of the enumeration, so a message is its own index.
constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < std::size(kMessages); ++i) {
        if (static_cast<std::size_t>(kMessages[i].message) != i) return false;
    }
    // The loop alone would pass a table that lacks its last rows; comparing the size with the last
    // enumerator catches that, so a message added after kNegativeAvoidSpace needs this line
    // changed too.
    return std::size(kMessages) == static_cast<std::size_t>(CalcMessage::kNegativeAvoidSpace) + 1;
}
static_assert(RowsInOrder());

}  // namespace

std::string CalcMessageText(CalcMessage message) {
    return kMessages[static_cast<std::size_t>(message)].text;
}

std::string FormatCalcMessage(CalcMessage message, std::string_view argument) {
    std::string text = CalcMessageText(message);
    const std::size_t at = text.find("%s");
    // Only the first placeholder is filled; a "%s" inside the argument stays as it is.
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}
