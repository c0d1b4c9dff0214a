// A program cut with several threads records what it records with one, bit for bit, and leaves
// the same work: a raster of short cutting moves (which the threads cut ahead by bands of the
// work) over a pocket that its lines cross in the air (air runs whose evaluation reads the work
// as the pieces before left it), a rapid traverse in the middle, and a pillar that the holder
// comes down on and that raises the stick-outs (moves the threads must leave to the assembly).
// A cancelled run leaves the work as its recorded pieces did.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/KvHolderSection.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/simulation/KvNCAirCut.h"
#include "nc/simulation/KvNCSimulation.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/nc/SimTestSupport.h"

namespace {

constexpr float kThreadsPitch = 0.1f;
constexpr float kThreadsTop = 10.0f;
constexpr float kThreadsWidth = 40.0f;
constexpr float kThreadsDepth = 30.0f;

// Stock 40 x 30 mm, 10 mm high, with a pocket 5 mm deep that the raster crosses in the air, and
// a pillar 30 mm high that the holder comes down on and the stick-out search must clear (until
// the tool has cut it down).
void MakePocketStock(KvZmap2& map) {
    ASSERT_EQ(map.CreateBox(ZmapCode::kStock, kThreadsWidth, kThreadsDepth, kThreadsTop,
                            kThreadsPitch, 0, 0, 0, 0),
              1);
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = h.originX + ix * h.pitchX;
            const float y = h.originY + iy * h.pitchY;
            if (x > 14 && x < 27 && y > 8 && y < 22) map.Heights()[map.Index(ix, iy)] = 5.0f;
            if (x > 31 && x < 32 && y > 18 && y < 19) map.Heights()[map.Index(ix, iy)] = 30.0f;
        }
    }
    map.UpdateMinMax();
}

// A D4 ball end mill in a holder 12 mm above its tip, with the holder part and a taper.
std::unique_ptr<KvToolAssembly> BallInHolder() {
    KvToolAssembly::Shape shape;
    shape.type = KvToolAssembly::kBall;
    shape.diameter = 4;
    shape.secondSize = 2;
    shape.cuttingLength = 10;
    shape.tolerance = 0.01;
    shape.offsetU = 1.1 * kThreadsPitch;
    shape.offsetV = kThreadsPitch;
    auto tool = std::make_unique<KvToolAssembly>(shape);
    std::vector<KvHolderSection> rows(2);
    rows[0].sizeA = 12;
    rows[0].z = 12;
    rows[0].partBits = 0x20000;
    rows[1].sizeA = 20;
    rows[1].z = 32;
    rows[1].partBits = 0x40000;
    EXPECT_EQ(tool->BuildHolder(rows, 32.0f, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(tool->BuildHolderPart(rows, 0, 0), 1);
    EXPECT_EQ(tool->BuildTaper(8, 12, 0, 0), 1);
    return tool;
}

// A coordinate word's number with its decimal point (without one it counts micrometres).
std::string Mm(double v) {
    const std::string text = nctest::Num(v);
    return text.find('.') == std::string::npos ? text + "." : text;
}

// Lines along X in 1 mm moves, 0.5 mm apart, 0.7 to 1 mm into the top (an air run over the
// pocket that stays level would be kept as it is); halfway the tool leaves the work by rapids
// and comes back at the next line.
std::vector<std::string> RasterLines() {
    std::vector<std::string> lines = {"G90 G00 X2. Y2. Z20. S8000", "G01 Z9.2 F500"};
    const int lineCount = 53;
    for (int line = 0; line < lineCount; ++line) {
        const double y = 2.0 + 0.5 * line;
        if (line > 0) lines.push_back("Y" + Mm(y));
        for (int step = 1; step <= 36; ++step) {
            const int x = line % 2 == 0 ? 2 + step : 38 - step;
            lines.push_back("X" + std::to_string(x) + ". Z" + Mm(9.0 + 0.1 * (x % 4)));
        }
        if (line == lineCount / 2) {
            lines.push_back("G00 Z20.");
            lines.push_back("X2. Y" + Mm(y + 0.5));
            lines.push_back("G01 Z9.2 F500");
            lines.push_back("X38.");
        }
    }
    lines.push_back("G00 Z20.");
    lines.push_back("M30");
    return lines;
}

// Back and forth along X in 1 mm moves over the stock, Y going up and Z down and back again in
// steps of 0.5 and 0.1 mm a move (every move 1.12 mm long: two pieces with a 0.7 mm division),
// below `plunges` straight plunges of one piece each. More pieces than the threads cut ahead in
// one look, so a look ends inside the program: with one plunge or two, one of the programs has
// it end after a move's first piece, and the next look starts from the move's own piece.
std::vector<std::string> DividedZigzagLines(int plunges, int moves) {
    std::vector<std::string> lines = {"G90 G00 X4. Y2. Z20. S8000"};
    for (int k = plunges; k >= 1; --k) lines.push_back("G01 Z" + Mm(9.9 + 0.1 * k) + " F500");
    for (int i = 0; i < moves; ++i) {
        const int wave = i % 80 < 40 ? i % 80 : 80 - i % 80;  // 0 .. 40 .. 1
        lines.push_back("X" + std::string(i % 2 == 0 ? "5." : "4.") + " Y" + Mm(2.5 + 0.5 * wave) +
                        " Z" + Mm(9.9 - 0.1 * wave));
    }
    lines.push_back("G00 Z20.");
    lines.push_back("M30");
    return lines;
}

// Every piece's volume, cut state and contact kind, every block's flags and every note, as
// text that shows where two runs part.
std::vector<std::string> Recorded(const KvNCData& program) {
    std::vector<std::string> out;
    for (int i = 0; i < program.blockCount; ++i) {
        const KvNCBlock& b = program.blocks[static_cast<std::size_t>(i)];
        out.push_back(std::to_string(i) + " flags " + std::to_string(b.errorFlags));
        for (int k = 0; k < b.PieceCount(); ++k) {
            const KvSubSegment& s = b.GetSegment(k);
            out.push_back(std::to_string(i) + "." + std::to_string(k) + " " +
                          std::to_string(std::bit_cast<std::uint32_t>(s.volume)) + " " +
                          std::to_string(s.cutState) + " " + std::to_string(s.contactKind));
            for (const KvNCAnnotation& n : b.Notes(k)) {
                out.push_back(std::to_string(i) + "." + std::to_string(k) + " note " +
                              std::to_string(n.key) + " " + std::to_string(n.a) + " " +
                              std::to_string(n.b) + " " + std::to_string(n.c));
            }
        }
    }
    out.push_back("holder depth " +
                  std::to_string(std::bit_cast<std::uint32_t>(program.sim.largestHolderDepth)));
    out.push_back("all air " + std::to_string(program.flags.allAir));
    return out;
}

void ExpectSameWork(const KvZmap2& expected, const KvZmap2& work) {
    ASSERT_EQ(work.Heights().size(), expected.Heights().size());
    int differ = 0;
    for (std::size_t i = 0; i < work.Heights().size(); ++i) {
        if (std::bit_cast<std::uint32_t>(work.Heights()[i]) !=
                std::bit_cast<std::uint32_t>(expected.Heights()[i]) ||
            work.Codes()[i] != expected.Codes()[i]) {
            ++differ;
        }
    }
    EXPECT_EQ(differ, 0);
}

// When to press the cancel button: at the given ask, or at the first ask once the bar stands at
// the given position (the blocks done, with the bar's range set to the program's blocks).
struct CancelAt {
    int ask = 0;
    int position = 0;
};

// Presses the cancel button as told, on a clock that lets the run ask every time it may.
class CancelButton : public KvSimProgress {
public:
    explicit CancelButton(CancelAt at) : at_(at) {}
    void SetText(const std::string&) override {}
    void SetPos(int p) override { position = p; }
    bool TakeCancelRequest() override {
        ++asked_;
        return asked_ == at_.ask || (at_.position > 0 && position == at_.position);
    }
    int position = 0;

private:
    CancelAt at_;
    int asked_ = 0;
};

class SimulationThreadsTest : public nctest::NcFixture {
protected:
    struct Run {
        int result = 0;
        std::vector<std::string> recorded;
        int position = 0;  // of the bar at the end
        double holderPartStickOut = 0;
        double taperStickOut = 0;
        KvZmap2 work;
    };

    // The program with the air-cut rules, cut by the threads; cancelled as told (never by
    // default).
    void CutRaster(int threads, CancelAt cancelAt, Run& run,
                   const std::vector<std::string>& lines = RasterLines()) {
        KvNCData& program = Load(lines, 0, 4);
        nctest::AirCutRules(program);
        program.sim.progressStart = 0;
        program.sim.progressSpan = program.blockCount;
        MakePocketStock(run.work);
        const std::unique_ptr<KvToolAssembly> tool = BallInHolder();
        KvSimEnv env;
        env.threads = threads;
        CancelButton cancel(cancelAt);
        std::int64_t now = 0;
        if (cancelAt.ask > 0 || cancelAt.position > 0) {
            env.progress = &cancel;
            env.clockMs = [&now] { return now += 60; };
        }
        KvNCClearanceNotes clearance;
        env.clearance = &clearance;
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        run.result = SimulateCutting(program, nullptr, env, position, *tool, run.work, 0, check);
        run.recorded = Recorded(program);
        run.position = cancel.position;
        run.holderPartStickOut = tool->HolderPartStickOut();
        run.taperStickOut = tool->TaperStickOut();
    }
};

TEST_F(SimulationThreadsTest, ThreadsRecordAndCutWhatOneThreadDoes) {
    Run one;
    CutRaster(1, {}, one);
    // Both holder sections and the clearance about them came down on the pillar, and the
    // stick-outs were raised.
    EXPECT_EQ(one.result, 0x20000 | 0x40000 | static_cast<int>(KvToolAssembly::kClearanceId));
    EXPECT_GT(one.holderPartStickOut, 0.0);
    EXPECT_GT(one.taperStickOut, 0.0);
    // The raster crosses the pocket in the air, and the runs there are taken out.
    int airNotes = 0;
    for (const std::string& line : one.recorded) {
        if (line.find(" note " + std::to_string(kNoteAirCutStart) + " ") != std::string::npos) {
            ++airNotes;
        }
    }
    EXPECT_GT(airNotes, 10);
    for (const int threads : {2, 3, 4}) {
        SCOPED_TRACE(threads);
        Run many;
        CutRaster(threads, {}, many);
        EXPECT_EQ(many.result, one.result);
        EXPECT_EQ(many.recorded, one.recorded);
        EXPECT_EQ(many.holderPartStickOut, one.holderPartStickOut);
        EXPECT_EQ(many.taperStickOut, one.taperStickOut);
        ExpectSameWork(one.work, many.work);
    }
}

// Long moves are cut in pieces, the move's own piece last: a look ahead that starts from that
// piece walks on to the next move, and the threads record what one thread does.
TEST_F(SimulationThreadsTest, ALookFromAMovesLastPieceGoesOnToTheNextMove) {
    settings.calcDefaults.g01Divide = 0.7;
    for (const int plunges : {1, 2}) {
        SCOPED_TRACE(plunges);
        const std::vector<std::string> lines = DividedZigzagLines(plunges, 24'000);
        Run one;
        CutRaster(1, {}, one, lines);
        // Every move of the zigzag is two pieces, and the ball's tip went down to 5.9 where the
        // zigzag turns at Y 22.5.
        int twoPieces = 0;
        for (const KvNCBlock& block : programs.back()->UsedBlocks()) {
            if (block.valid && block.PieceCount() == 2) ++twoPieces;
        }
        EXPECT_EQ(twoPieces, 24'000);
        EXPECT_NEAR(std::as_const(one.work).Heights()[one.work.Index(50, 225)], 5.9f, 0.01f);
        Run many;
        CutRaster(4, {}, many, lines);
        EXPECT_EQ(many.result, one.result);
        EXPECT_EQ(many.recorded, one.recorded);
        ExpectSameWork(one.work, many.work);
    }
}

// The threads' run asks the cancel button while it cuts ahead too, and stops after the block at
// hand: one thread cancelled at that block records the same and leaves the same work. At the
// 300th ask the button is pressed while the first moves are cut ahead; at the 600th, while the
// pieces take the results of moves cut ahead.
TEST_F(SimulationThreadsTest, ACancelledRunLeavesTheWorkItsPiecesRecorded) {
    for (const int ask : {300, 600}) {
        SCOPED_TRACE(ask);
        Run many;
        CutRaster(4, {.ask = ask}, many);
        ASSERT_NE(many.result & static_cast<int>(SimFlag::kCancelled), 0);
        ASSERT_GT(many.position, 0);
        Run one;
        CutRaster(1, {.position = many.position}, one);
        EXPECT_EQ(one.result, many.result);
        EXPECT_EQ(one.position, many.position);
        EXPECT_EQ(many.recorded, one.recorded);
        ExpectSameWork(one.work, many.work);
    }
}

}  // namespace
