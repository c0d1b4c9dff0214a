/*
 * Adds and removes program numbers at the inner end of a call chain; each successful PushSubCall
 * needs its PopSubCall, or the number stays listed and later calls to it return -2.
 */
#include "nc/program/KvSubCallChain.h"

#include <algorithm>

#include "nc/program/KvNCData.h"

int PushSubCall(KvSubCallChain& chain, int number, std::span<KvNCData* const> programs,
                KvNCData*& out) {
    out = nullptr;
    if (chain.count >= KvSubCallChain::kMaxDepth) return -1;
    if (std::ranges::find(chain.Numbers(), number) != chain.Numbers().end()) return -2;
    // The lowest slot wins when several valid programs share the number.
    for (std::size_t slot = 0; slot < programs.size(); ++slot) {
        KvNCData* program = programs[slot];
        if (program && program->IsValid() && program->programNo == number) {
            chain.numbers[chain.count++] = number;
            out = program;
            return static_cast<int>(slot);
        }
    }
    return -3;
}

int PopSubCall(KvSubCallChain& chain) {
    if (chain.count == 0) return 0;
    --chain.count;
    return 1;
}
