// Random programs over a random work, checked against what must hold whatever they do: the
// volume the moves report is what the work loses, the same program run again over what it left
// removes nothing, and the optimised program read back still ends its moves where the program
// did. Every program comes from a fixed seed, printed with the program when a check fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/KvMachineGeneral.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/KvNCAirCut.h"
#include "nc/KvNCData.h"
#include "nc/KvNCOptimize.h"
#include "nc/KvNCSimulation.h"
#include "tests/nc/NcTestSupport.h"

namespace {

constexpr int kPrograms = 60;
constexpr std::uint32_t kFirstSeed = 5200;
constexpr float kPitch = 0.5f;
constexpr double kWidth = 60, kDepth = 40, kTop = 10;
constexpr double kSafeZ = 30;
constexpr double kAboveWork = 11;  // rapid moves never come lower: they would not cut

// A D6 cutter, flat or ball, measured at the work's pitch.
KvToolAssembly::Shape Cutter(bool ball) {
    KvToolAssembly::Shape s;
    s.type = ball ? KvToolAssembly::kBall : KvToolAssembly::kFlat;
    s.diameter = 6;
    s.secondSize = ball ? 3 : 0;
    s.cuttingLength = 20;
    s.tolerance = 0.01;
    s.offsetU = 1.1 * kPitch;
    s.offsetV = kPitch;
    return s;
}

// Numbers drawn from the seed the same way on every library: a multiple of the step from lo
// to hi.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : rng_(seed) {}
    double Between(double lo, double hi, double step) {
        const auto n = static_cast<std::uint32_t>(std::lround((hi - lo) / step)) + 1;
        return lo + (rng_() % n) * step;
    }
    int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }

private:
    std::mt19937 rng_;
};

std::string Word(char letter, double v) {
    std::string text = nctest::Num(v);
    if (text.find('.') == std::string::npos) text += ".";
    return letter + text;
}

// The stock with a few pockets sunk into it, each to its own floor.
void RandomWork(Draw& draw, KvZmap2& map) {
    ASSERT_EQ(map.CreateBox(ZmapCode::kStock, kWidth, kDepth, kTop, kPitch, 0, 0, 0, 0), 1);
    const KvZmapHeader& h = map.Header();
    for (int pocket = draw.Below(4); pocket > 0; --pocket) {
        const double x0 = draw.Between(0, kWidth - 10, 0.5), x1 = x0 + draw.Between(2, 20, 0.5);
        const double y0 = draw.Between(0, kDepth - 10, 0.5), y1 = y0 + draw.Between(2, 20, 0.5);
        const float floor = static_cast<float>(draw.Between(4, 9.5, 0.1));
        for (int iy = 0; iy < h.ny; ++iy) {
            for (int ix = 0; ix < h.nx; ++ix) {
                const double x = h.originX + ix * h.pitchX, y = h.originY + iy * h.pitchY;
                if (x < x0 || x > x1 || y < y0 || y > y1) continue;
                float& z = map.Heights()[static_cast<std::size_t>(map.Index(ix, iy))];
                z = std::min(z, floor);
            }
        }
    }
}

// Feed moves in and over the work, between which the tool leaves at rapid over the work to
// plunge somewhere else.
std::vector<std::string> RandomProgram(Draw& draw) {
    auto x = [&] { return Word('X', draw.Between(-4, kWidth + 4, 0.1)); };
    auto y = [&] { return Word('Y', draw.Between(-4, kDepth + 4, 0.1)); };
    auto z = [&] { return Word('Z', draw.Between(3, 10.5, 0.1)); };
    auto f = [&] {
        const int feed = static_cast<int>(draw.Between(200, 2000, 100));
        return draw.Below(2) ? " F" + std::to_string(feed) : std::string();
    };
    std::vector<std::string> lines{"G90 G00 " + x() + " " + y() + " " + Word('Z', kSafeZ)};
    lines.push_back("G00 " + Word('Z', kAboveWork));
    lines.push_back("G01 " + z() + " F500");
    for (int n = 3 + draw.Below(10); n > 0; --n) {
        switch (draw.Below(5)) {
            case 0:
                lines.push_back("G00 " + Word('Z', kSafeZ));
                lines.push_back("G00 " + x() + " " + y());
                lines.push_back("G00 " + Word('Z', kAboveWork));
                lines.push_back("G01 " + z() + f());
                break;
            case 1:
                lines.push_back("G01 " + x() + " " + y() + " " + z() + f());
                break;
            case 2:
                lines.push_back("G01 " + z() + f());
                break;
            default:
                lines.push_back("G01 " + (draw.Below(2) ? x() : y()) + f());
                break;
        }
    }
    lines.push_back("G00 " + Word('Z', kSafeZ));
    lines.push_back("M30");
    return lines;
}

double Material(const KvZmap2& map) {
    double sum = 0;
    for (float h : map.Heights()) sum += h;
    return sum * kPitch * kPitch;
}

double PieceVolumes(const KvNCData& program) {
    double sum = 0;
    for (const KvNCBlock& b : program.UsedBlocks()) {
        // Air kept as cutting is marked by a tiny negative volume.
        for (int k = 0; k < b.PieceCount(); ++k) sum += std::max(0.0f, b.GetSegment(k).volume);
    }
    return sum;
}

// The blocks whose end the optimised program need not hold: those of a deleted air cut and
// the retracts and traverses it writes at a raised clearance.
std::vector<int> Rewritten(const KvNCData& program) {
    std::vector<int> out;
    for (int i = 0; i < program.blockCount; ++i) {
        const KvNCBlock& b = program.blocks[static_cast<std::size_t>(i)];
        const KvNCAnnotation* clearance = b.FindNote(kNoteClearance);
        if (b.cutState == 0 || (clearance && clearance->b != 13)) out.push_back(i);
    }
    return out;
}

class KvNCRandomProgramTest : public nctest::NcFixture {
protected:
    KvNCRandomProgramTest() {
        general.saveSameNcf = 1;
        general.saveSameNcn = 0;
        general.saveNcName = "-OPT";
        oenv.naming.machine = &general;
        oenv.feeds.feedAcc = 100;
    }

    // The program with the rules every run here takes: no tolerances, air cuts deleted and
    // clearances raised, feeds from a fixed target.
    KvNCData& Prepared(const std::vector<std::string>& lines) {
        KvNCData& program = Load(lines);
        KvCalcSetData& c = program.calc;
        c.toolzTol = c.toolxTol = 0;
        c.aircutMode = 1;
        c.aircutRest = 1;
        c.minAircut = 5;
        c.aircutG01Clear = 5;
        c.aircutAppLen.value = 1;
        c.aircutAppFeed.value = 300;
        c.aircutAppChg = 0;
        c.autoClearMode = 1;
        c.autoClearUp = 0;
        c.autoClearWork = 0;
        c.autoClearSpace.value = 1;
        c.rapidFCam = 0;
        c.appFCam = 0;
        c.g00ToG01 = 0;
        c.addPath = 0;
        c.optFeedMode = 1;
        c.optFeedMax = 3000;
        c.optFeedMin = 100;
        c.optFeedZero.value = 0;
        program.teeth = 2;
        program.spindle = 10000;
        program.targetVolume = 0.05;
        std::array<float, 6> ones{1, 1, 1, 1, 1, 1};
        program.SetFeedFactors(ones);
        return program;
    }

    int Simulate(KvNCData& program, KvToolAssembly& tool, KvZmap2& map) {
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        return program.SimulateCutting(nullptr, senv, position, tool, map, 0, check);
    }

    KvMachineGeneral general;
    KvOptimizeEnv oenv;
    KvSimEnv senv;
    KvNCClearanceNotes clearance;
};

TEST_F(KvNCRandomProgramTest, ProgramsRemoveWhatTheyReportOnceAndKeepTheirEndsWhenOptimised) {
    senv.clearance = &clearance;
    for (std::uint32_t seed = kFirstSeed; seed < kFirstSeed + kPrograms; ++seed) {
        Draw draw(seed);
        KvZmap2 work;
        RandomWork(draw, work);
        const std::vector<std::string> lines = RandomProgram(draw);
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
        KvToolAssembly tool(Cutter(draw.Below(2) == 1));

        KvNCData& program = Prepared(lines);
        ASSERT_EQ(loadResult, 1);
        const double before = Material(work);
        const int flags = Simulate(program, tool, work);
        ASSERT_GE(flags, 0);
        const double lost = before - Material(work);
        EXPECT_NEAR(PieceVolumes(program), lost, 1e-4 * lost + 1e-3);

        const double after = Material(work);
        KvNCData& again = Prepared(lines);
        Simulate(again, tool, work);
        EXPECT_EQ(Material(work), after);
        EXPECT_EQ(PieceVolumes(again), 0.0);

        if (program.flags.allAir != 0) continue;
        ASSERT_EQ(program.Optimize(nullptr, 0, program.startPoint, oenv, nullptr, false),
                  kOptimizeWritten);
        nctest::ExpectSameEnds(env, program,
                               program.MakeOutputName(kOutputOptimized, oenv.naming, nullptr),
                               Rewritten(program));
        if (HasFailure()) break;
    }
}

}  // namespace
