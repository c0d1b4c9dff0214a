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
#include "nc/optimise/KvFeedStage.h"
#include "nc/optimise/KvNCOptimize.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/simulation/KvNCAirCut.h"
#include "nc/simulation/KvNCSimulation.h"
#include "tests/nc/NcTestSupport.h"

namespace {

constexpr int kPrograms = 40;
constexpr std::uint32_t kFirstSeed = 5200;
constexpr float kPitch = 0.5f;
constexpr double kWidth = 60, kDepth = 40, kNCRandomProgramTop = 10;
constexpr double kSafeZ = 30;
// Rapid moves stay above the work: what a rapid move removes is recorded as no volume.
constexpr double kAboveWork = 11;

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
    ASSERT_EQ(
        map.CreateBox(ZmapCode::kStock, kWidth, kDepth, kNCRandomProgramTop, kPitch, 0, 0, 0, 0),
        1);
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

// Feed moves in and over the work: straight, along arcs and incremental ones, between which
// the tool leaves at rapid over the work to plunge somewhere else.
class RandomProgram {
public:
    explicit RandomProgram(Draw& draw) : draw_(draw) {
        NewPlace();
        lines_.push_back("G90 G00 " + Word('X', x_) + " " + Word('Y', y_) + " " +
                         Word('Z', kSafeZ));
        lines_.push_back("G00 " + Word('Z', kAboveWork));
        lines_.push_back("G01 " + Z() + " F500");
        for (int n = 3 + draw_.Below(10); n > 0; --n) AddMove();
        lines_.push_back("G00 " + Word('Z', kSafeZ));
        lines_.push_back("M30");
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    void NewPlace() {
        x_ = draw_.Between(-4, kWidth + 4, 0.1);
        y_ = draw_.Between(-4, kDepth + 4, 0.1);
    }
    std::string Z() { return Word('Z', draw_.Between(3, 10.5, 0.1)); }
    std::string F() {
        const int feed = static_cast<int>(draw_.Between(200, 2000, 100));
        return draw_.Below(2) ? " F" + std::to_string(feed) : std::string();
    }
    // A step from v of up to 10 mm that stays within lo .. hi.
    double Step(double v, double lo, double hi) {
        const double d = draw_.Between(-10, 10, 0.1);
        return v + d < lo || v + d > hi ? -d : d;
    }

    void AddMove() {
        const double x0 = x_, y0 = y_;
        switch (draw_.Below(6)) {
            case 0:
                NewPlace();
                lines_.push_back("G00 " + Word('Z', kSafeZ));
                lines_.push_back("G00 " + Word('X', x_) + " " + Word('Y', y_));
                lines_.push_back("G00 " + Word('Z', kAboveWork));
                lines_.push_back("G01 " + Z() + F());
                break;
            case 1:
                NewPlace();
                lines_.push_back("G01 " + Word('X', x_) + " " + Word('Y', y_) + " " + Z() + F());
                break;
            case 2: {
                NewPlace();
                const double chord = std::hypot(x_ - x0, y_ - y0);
                const double r = chord / 2 + draw_.Between(0.5, 10, 0.5);
                lines_.push_back((draw_.Below(2) ? "G02 " : "G03 ") + Word('X', x_) + " " +
                                 Word('Y', y_) + " " + Word('R', r) + F());
                break;
            }
            case 3: {
                const double dx = Step(x_, -4, kWidth + 4), dy = Step(y_, -4, kDepth + 4);
                x_ += dx;
                y_ += dy;
                lines_.push_back("G91 G01 " + Word('X', dx) + " " + Word('Y', dy) + F());
                lines_.push_back("G90");
                break;
            }
            case 4:
                lines_.push_back("G01 " + Z() + F());
                break;
            default:
                if (draw_.Below(2)) {
                    x_ = draw_.Between(-4, kWidth + 4, 0.1);
                    lines_.push_back("G01 " + Word('X', x_) + F());
                } else {
                    y_ = draw_.Between(-4, kDepth + 4, 0.1);
                    lines_.push_back("G01 " + Word('Y', y_) + F());
                }
                break;
        }
    }

    Draw& draw_;
    std::vector<std::string> lines_;
    double x_ = 0, y_ = 0;
};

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
        SetFeedFactors(program, ones);
        return program;
    }

    int Simulate(KvNCData& program, KvToolAssembly& tool, KvZmap2& map) {
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        return SimulateCutting(program, nullptr, senv, position, tool, map, 0, check);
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
        const std::vector<std::string> lines = RandomProgram(draw).Lines();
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
        ASSERT_EQ(OptimizeProgram(program, nullptr, 0, program.startPoint, oenv, nullptr, false),
                  kOptimizeWritten);
        nctest::ExpectSameEnds(env, program,
                               MakeOutputName(program, kOutputOptimized, oenv.naming, nullptr),
                               Rewritten(program));
        if (HasFailure()) break;
    }
}

}  // namespace
