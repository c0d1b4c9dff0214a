#pragma once

// What the NC tests share: default settings, machine and NC state handed to the NC code as its
// run environment, programs loaded from lines written to a file, and a readable dump of the
// moves a program holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "nc/KvNCData.h"
#include "nc/KvNCLoad.h"
#include "nc/KvNCRunEnv.h"
#include "nc/KvNCState.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace nctest {

// A length with at most three decimals and no trailing zeros: 10, 8.333, -4.
inline std::string Num(double v) {
    std::string text = vq::FormatFixed(v, 3);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

inline std::string Point(const KvSubSegment& p) {
    return Num(p.x.mm()) + " " + Num(p.y.mm()) + " " + Num(p.z.mm());
}

// One line per piece of every block that moves: "<block>: G<motion> x y z" for the block's own
// (last) piece, with " /<class>" when its move class is not 255, and "<block>.<k>: ..." before
// it for its sub-segments. Blocks without a move but with a G92 show as "<block>: G92 x y z".
inline std::string Dump(const KvNCData& program) {
    std::string out;
    for (int i = 0; i < program.blockCount; ++i) {
        const KvNCBlock& b = program.blocks[static_cast<std::size_t>(i)];
        if (!b.valid) {
            if (b.motionCode == 92) out += std::to_string(i) + ": G92 " + Point(b) + "\n";
            continue;
        }
        for (int k = 0; k < b.SegCount(); ++k) {
            const KvSubSegment& s = b.GetSegment(k);
            out += std::to_string(i) + "." + std::to_string(k) + ": G" + std::to_string(s.motion) +
                   " " + Point(s) + "\n";
        }
        out += std::to_string(i) + ": G" + std::to_string(b.motion) + " " + Point(b);
        if (b.moveClass != KvNCBlock::kClass3D) out += " /" + std::to_string(b.moveClass);
        out += "\n";
    }
    return out;
}

// Reads a written program back: every block end of the input, but those of the listed blocks
// (deleted or moved by the writer), is an end point of the output, in the same order.
inline void ExpectSameEnds(const KvNCRunEnv& env, const KvNCData& input, const std::string& written,
                           const std::vector<int>& skipped = {}) {
    KvNCData output(input.slot, env.settings->calcDefaults);
    ASSERT_GE(LoadProgram(output, env, written, input.slot, -1, 10, 0), 1) << written;
    std::vector<std::string> ends;
    for (const KvNCBlock& b : output.UsedBlocks()) {
        if (b.valid) ends.push_back(Point(b));
    }
    std::size_t at = 0;
    for (int i = 0; i < input.blockCount; ++i) {
        const KvNCBlock& b = input.blocks[static_cast<std::size_t>(i)];
        if (!b.valid || std::find(skipped.begin(), skipped.end(), i) != skipped.end()) continue;
        const std::string end = Point(b);
        while (at < ends.size() && ends[at] != end) ++at;
        EXPECT_LT(at, ends.size()) << "block " << i << " (" << b.text << ") ends at " << end;
    }
}

class NcFixture : public ::testing::Test {
protected:
    // Writes the lines to a file of the folder as NC files are: CP932, CRLF.
    std::string WriteFile(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        const std::string path = folder.File(name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, *vq::Utf8ToCp932(text)));
        return path;
    }

    // A program of the slot loaded from the lines; the result of LoadProgram in loadResult.
    KvNCData& Load(const std::vector<std::string>& lines, int slot = 0, double diameter = 10) {
        KvNCData& program = NewProgram(slot);
        program.limits = limits;
        const std::string path = WriteFile("p" + std::to_string(programs.size()) + ".nc", lines);
        state.ClearWorkOffset();
        loadResult = LoadProgram(program, env, path, slot, -1, diameter, toolComments);
        return program;
    }
    // An empty program of the slot with the settings' default calculation block.
    KvNCData& NewProgram(int slot = 0) {
        programs.push_back(std::make_unique<KvNCData>(slot, settings.calcDefaults));
        return *programs.back();
    }
    // The path the next Load writes.
    std::string NextPath() const {
        return folder.File("p" + std::to_string(programs.size() + 1) + ".nc");
    }

    vqtest::TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    KvMachineSettings machine;
    KvNCState state;
    KvNCRunEnv env{
        .state = state, .machine = &machine, .settings = &settings, .project = &ctx.project};
    vqtest::TempFolder folder;
    std::deque<std::unique_ptr<KvNCData>> programs;
    int loadResult = 0;
    int toolComments = 0;  // passed to LoadProgram
    KvNCLimits limits;     // of every program Load makes
};

}  // namespace nctest
