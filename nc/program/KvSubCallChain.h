#pragma once

// The chain of nested sub-program calls that the display and the simulation follow: the
// program numbers entered, outermost first. It keeps a call from entering a program that is
// already being followed (recursion) and bounds the nesting.

#include <array>
#include <span>

class KvNCData;

struct KvSubCallChain {
    static constexpr int kMaxDepth = 10;

    int count = 0;
    std::array<int, kMaxDepth> numbers{};

    std::span<const int> Numbers() const {
        return {numbers.data(), static_cast<std::size_t>(count)};
    }
};

// Enters the program with the number: its slot (its index among the programs, 0..299) with the
// program in out, the number appended to the chain. -1 when the chain is full, -2 when the
// number is in the chain already (recursion), -3 when no loaded program has the number; the
// chain is unchanged then.
int PushSubCall(KvSubCallChain& chain, int number, std::span<KvNCData* const> programs,
                KvNCData*& out);
// Leaves the innermost program: 0 when the chain is empty, else 1.
int PopSubCall(KvSubCallChain& chain);
