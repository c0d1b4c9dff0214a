/*
 * Keeps the view's display switches as bit fields and rewrites the matching status pane after each
 * change made through its methods. The cycle and toggle methods alter the bits and then call
 * SetToolMode or SetNcMode with -1, which refreshes the text. Assigning the public members
 * directly leaves the panes stale.
 */
#include "shell/view/KvDisplayState.h"

#include "foundation/KvParam.h"

KvDisplayState::KvDisplayState(const KvParam& settings,
                               std::function<void(int, const std::string&)> pane)
    : settings_(settings), pane_(std::move(pane)) {}

void KvDisplayState::SetToolMode(int bits, bool set) {
    if (bits >= 0) flags = set ? (flags | bits) : (flags & ~bits);
    if (settings_.cadWork == 0) flags &= ~kProduct;
    static const char* const kShapes[] = {"", "加工ワーク", "製品形状", "製品形状＋加工ワーク"};
    if (pane_) pane_(1, kShapes[flags & 3]);
}

void KvDisplayState::SetNcMode(int mode) {
    if (mode >= 0) {
        // With ncMode 13, mode 2 has no filter bits, so the current filter 3 is kept and the
        // result is 2 | 12 = 14.
        int filter = (mode >> 2) & 3;
        if (filter == 0) filter = MoveFilter();
        if (filter == 0) filter = kAllMoves;
        ncMode = (mode & 3) | (filter << 2);
    }
    static const char* const kPrograms[] = {"", "元 NC 表示", "最適化 NC 表示",
                                            "元＋最適化 NC 表示"};
    std::string text;
    if (Programs() != 0) {
        text = kPrograms[Programs()];
        if (MoveFilter() == kRapidOnly) text += "(G00)";
        if (MoveFilter() == kCuttingOnly) text += "(G01)";
        if (errors == 1) text += "＋エラー";
    }
    if (pane_) pane_(2, text);
}

void KvDisplayState::CycleWorkDisplay() {
    // Bits above the lowest two survive. With cadWork 0, SetToolMode strips the product bit, so
    // stepping from 1 to 2 ends at 0 and the cycle alternates between work and nothing.
    flags = (flags & ~3) | (((flags & 3) + 1) & 3);
    SetToolMode(-1, true);
}

void KvDisplayState::CycleNcDisplay(int kind) {
    if (kind == 0) {
        ncMode = (ncMode & ~3) | ((Programs() + 1) & 3);
    } else {
        // all, cutting only, rapid only, all
        const int next = MoveFilter() == kAllMoves      ? kCuttingOnly
                         : MoveFilter() == kCuttingOnly ? kRapidOnly
                                                        : kAllMoves;
        ncMode = (ncMode & 3) | (next << 2);
    }
    SetNcMode(-1);
}

void KvDisplayState::ToggleErrors() {
    errors = errors ? 0 : 1;
    SetNcMode(-1);
}
