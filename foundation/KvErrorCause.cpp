#include "foundation/KvErrorCause.h"

#include <cstdio>

namespace {

struct CauseWord {
    std::uint32_t bit;
    const char* word;
};

// In the order they are written.
constexpr CauseWord kInterferenceWords[] = {
    {0x10000, "シャンク "}, {0x100, "G00 "},           {0x800, "ジグ "},
    {0x400, "ホルダ "},     {0x1000, "クリアランス "},
};

constexpr std::uint32_t kRapidMadeCutting = 0x20000000;
constexpr std::uint32_t kDepthError = 0x200;
// Bits from here up are holder parts (and the shank).
constexpr std::uint32_t kFirstPartBits = 0x2000;
// The ten holder parts' bits, from kHolderPartFirstBit up.
constexpr std::uint32_t kHolderPartBits = 0x3FFu * kHolderPartFirstBit;
constexpr std::uint32_t kHolderOrBody = 0x400;

}  // namespace

std::string GetErrorCauseText(std::uint32_t flags, const KvHolderPartNames* partNames) {
    std::string text;
    if (!(flags & kRapidMadeCutting) && flags >= kFirstPartBits) {
        const int named = partNames ? partNames->MaskToText(flags, kHolderPartFirstBit, text) : 0;
        // A part the holder file leaves unnamed (or a report without the names) is still the
        // holder: the collision is said, never left as a code.
        if (named == 0 && (flags & kHolderPartBits) != 0 && !(flags & kHolderOrBody)) {
            text += "ホルダ ";
        }
    }
    for (const CauseWord& cause : kInterferenceWords) {
        if (flags & cause.bit) text += cause.word;
    }
    if (!text.empty()) text += "が干渉しました。";
    if (flags & kRapidMadeCutting) text += "  G00 の干渉箇所を G01 に変更しました。";
    if (flags & kDepthError) text += "  切削深さエラー";
    if (text.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "エラーコード [%X]", static_cast<unsigned>(flags));
        text = code;
    }
    return text;
}
