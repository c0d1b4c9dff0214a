#pragma once

// What the 3-D view shows: the display flags (work, product, NC paths, tool preview), the NC
// display mode (which programs, which moves) and the error display switch, with the status-bar
// texts that name them.

#include <functional>
#include <string>

class KvParam;

class KvDisplayState {
public:
    // Display flags.
    enum Flag { kWork = 1, kProduct = 2, kNcPaths = 4, kToolPreview = 8 };
    // NC display mode: bits 0-1 the programs, bits 2-3 the moves.
    enum { kOriginal = 1, kOptimized = 2, kRapidOnly = 1, kCuttingOnly = 2, kAllMoves = 3 };

    // pane: writes a status pane (1 the shapes, 2 the NC display).
    KvDisplayState(const KvParam& settings, std::function<void(int, const std::string&)> pane);

    // bits >= 0: set (or clear) them; the product stays off while CAD-WORK is 0. Pane 1 follows.
    void SetToolMode(int bits, bool set);
    // mode >= 0: programs from bits 0-1 and the move filter from bits 2-3 (0: keep the current,
    // all moves when none). -1 only refreshes pane 2.
    void SetNcMode(int mode);
    void CycleWorkDisplay();
    // 0 steps the programs 0, 1, 2, 3; 1 steps the moves all, cutting, rapid.
    void CycleNcDisplay(int kind);
    void ToggleErrors();

    int flags = 0;
    int ncMode = 13;
    int errors = 0;

    int Programs() const { return ncMode & 3; }
    int MoveFilter() const { return (ncMode >> 2) & 3; }

private:
    const KvParam& settings_;
    std::function<void(int, const std::string&)> pane_;
};
