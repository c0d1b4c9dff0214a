#pragma once

// The guard of an optimised program: the original and its optimised program, both interpreted by
// the project's own interpreter, may differ only where optimisation is allowed to change them.
//  - The optimised program passes through the original's block ends in their order, except the
//    ends of air-cut intervals it deleted, and ends where the original ends.
//  - Every deleted move lies in air: the original, cut move by move with the step's tool on the
//    work the step started from, removes nothing in it.
//  - The words that are no part of a move (S, M, T, H, D, work offsets, G43/G49, coolant, calls,
//    every G code but the motion codes) are the same, in the same order.
// What may differ besides is F words and the moves of the routes around deleted air.
//
//     vqtest::OptimizedGuard guard;
//     guard.original = ...; guard.optimized = ...; guard.work = ...; guard.tool = ...;
//     guard.Check();

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvBase.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/KvNCData.h"
#include "nc/KvNCLoad.h"
#include "nc/KvNCRunEnv.h"
#include "nc/KvNCState.h"
#include "nc/KvNCTokenizer.h"
#include "platform/FileIo.h"

namespace vqtest {

struct OptimizedGuard {
    std::string original;
    std::string optimized;
    // The work the step started from; empty: the deleted moves are not measured.
    std::string work;
    KvToolAssembly::Shape tool;
    std::array<double, 3> start{0, 0, 50};  // where the tool stands before the program

    static constexpr float kAir = 1e-3f;  // mm^3: a deleted move removes less

    // The work a run's step (1-based) started from: the newest work saved after an earlier
    // step, else the stock.
    static std::string WorkBefore(const std::string& stock, int step) {
        for (int k = step - 1; k >= 1; --k) {
            const std::string path = MakeNumberedPath(stock, k);
            if (vq::FileExists(path)) return path;
        }
        return stock;
    }

    // A flat end mill or a ball as the calculation tests cut with.
    static KvToolAssembly::Shape Cutter(int type, double diameter) {
        KvToolAssembly::Shape s;
        s.type = type;
        s.diameter = diameter;
        s.secondSize = type == KvToolAssembly::kBall ? diameter / 2 : 0.0;
        s.pivotZ = s.secondSize;
        s.cuttingLength = 20;
        s.tolerance = 0.01;
        s.offsetU = 0.11;
        s.offsetV = 0.1;
        return s;
    }

    void Check() const {
        const Program before = Interpret(original);
        const Program after = Interpret(optimized);
        ASSERT_TRUE(before.loaded) << original;
        ASSERT_TRUE(after.loaded) << optimized;
        ASSERT_FALSE(before.ends.empty()) << original;
        ASSERT_FALSE(after.ends.empty()) << optimized;
        EXPECT_EQ(Text(after.ends.back()), Text(before.ends.back()))
            << optimized << " ends elsewhere than " << original;
        EXPECT_EQ(after.words, before.words) << optimized << ": words other than moves changed";

        // The original's ends in order; those the optimised program skips are deleted moves.
        std::vector<bool> deleted(before.ends.size(), false);
        std::size_t at = 0;
        for (std::size_t i = 0; i < before.ends.size(); ++i) {
            std::size_t k = at;
            while (k < after.ends.size() && Text(after.ends[k]) != Text(before.ends[i])) ++k;
            if (k == after.ends.size()) {
                deleted[i] = true;
                continue;
            }
            at = k + 1;
        }
        if (!work.empty()) ExpectDeletedInAir(before, deleted);
    }

private:
    struct Program {
        bool loaded = false;
        std::vector<std::array<double, 3>> ends;  // of the blocks with a move, mm
        std::vector<std::string> words;           // no part of a move, in order
    };

    static std::string Text(const std::array<double, 3>& p) {
        char text[96];
        std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", p[0], p[1], p[2]);
        return text;
    }

    // Sequence number, motion code, axes, arc centre and radius, feed.
    static bool IsMoveWord(std::string_view word) {
        if (word.starts_with('G')) {
            const std::string_view code = word.substr(1);
            return code == "0" || code == "00" || code == "1" || code == "01" || code == "2" ||
                   code == "02" || code == "3" || code == "03";
        }
        return word.empty() ||
               std::string_view("NXYZIJKRFABCUVW").find(word.front()) != std::string_view::npos;
    }

    Program Interpret(const std::string& path) const {
        KvParam settings{KvParam::DefaultsOnly{}};
        KvMachineSettings machine;
        KvNCState state;
        const KvNCRunEnv env{.state = state, .machine = &machine, .settings = &settings};
        KvNCData program(0, settings.calcDefaults);
        program.SetStartCoord(QuantizePoint({start[0], start[1], start[2]}), false);
        Program out;
        out.loaded = LoadProgram(program, env, path, 0, -1, tool.diameter, 0) >= 1;
        for (const KvNCBlock& block : program.UsedBlocks()) {
            if (block.valid) out.ends.push_back({block.x.mm(), block.y.mm(), block.z.mm()});
            KvNCWords words;
            if (block.Tokenize(words, kDialectIso) <= 0) continue;
            for (int i = 0; i < words.Count(); ++i) {
                if (!IsMoveWord(words[i])) out.words.emplace_back(words[i]);
            }
        }
        return out;
    }

    void ExpectDeletedInAir(const Program& before, const std::vector<bool>& deleted) const {
        KvZmap2 map;
        ASSERT_TRUE(map.Load(work)) << work;
        KvToolAssembly assembly(tool);
        KvToolAssembly::MoveRequest request;
        request.cutCode = 5;
        std::array<double, 3> from = start;
        for (std::size_t i = 0; i < before.ends.size(); ++i) {
            const std::array<double, 3>& to = before.ends[i];
            const float volume = assembly.CutMoveD(map, request, from, to).volume;
            EXPECT_TRUE(!deleted[i] || volume < kAir)
                << original << ": the deleted move " << Text(from) << " -> " << Text(to)
                << " removes " << volume << " mm3";
            from = to;
        }
    }
};

}  // namespace vqtest
