/*
 * Runs the loader against a table of cases in a text file, each giving program lines, the moves
 * expected from them and optional checks of arcs. ReadCases parses the table, and the test loads
 * each case and compares its dump as text. The chords of arcs are left out of that comparison,
 * because CheckArc tests them by geometry: distance from the centre and total angle turned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "tests/nc/NcTestSupport.h"

namespace {

// One case of the table data/move-cases.txt.
struct ArcCheck {
    // Index of the block in the loaded program, counted from 0.
    int block = 0;
    double cx = 0, cy = 0, radius = 0, sweep = 0;  // sweep in degrees
};

struct MoveCase {
    std::string name;
    std::vector<std::string> lines;
    // Each move ends in a newline, as in the dump, so the two strings can be compared directly.
    std::string moves;  // the expected moves, one per line
    std::vector<ArcCheck> arcs;
};

// Each line is a key, one blank and the rest, whose further blanks are kept. "case" opens a case
// and the lines after it belong to it; empty lines and those starting with "*" are skipped. For
// example "arc 3 10 0 5 -90" means block 3, centre 10 0, radius 5, a quarter turn clockwise.
std::vector<MoveCase> ReadCases(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // ASSERT_TRUE cannot be used in a function that returns a value. A file that does not open
    // gives an empty list, on which the test itself stops.
    EXPECT_TRUE(in) << path;
    std::vector<MoveCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        // The stream is binary, so a CRLF file leaves the CR on each line.
        if (line.ends_with('\r')) line.pop_back();
        if (line.empty() || line.starts_with('*')) continue;
        const std::size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (key == "case") {
            cases.push_back({rest, {}, {}, {}});
            continue;
        }
        if (cases.empty()) {
            ADD_FAILURE() << "line before the first case: " << line;
            continue;
        }
        MoveCase& c = cases.back();
        if (key == "nc") {
            c.lines.push_back(rest);
        } else if (key == "move") {
            c.moves += rest + "\n";
        } else if (key == "arc") {
            ArcCheck arc;
            std::istringstream values(rest);
            values >> arc.block >> arc.cx >> arc.cy >> arc.radius >> arc.sweep;
            EXPECT_TRUE(values) << line;
            c.arcs.push_back(arc);
        } else {
            ADD_FAILURE() << "unknown line: " << line;
        }
    }
    return cases;
}

bool IsArc(const KvNCBlock& block) {
    return block.motion == kMotionArcCw || block.motion == kMotionArcCcw;
}

// nctest::Dump without the chords of arcs, which the arc checks look at instead.
std::string MovesWithoutChords(const KvNCData& program) {
    std::istringstream dump(nctest::Dump(program));
    std::string out;
    std::string line;
    while (std::getline(dump, line)) {
        // Reads the digits up to the first other character, so both "4:" and "4.2:" give block 4.
        // Only a dot before the colon marks a chord; dots after it belong to the numbers of the
        // move.
        const int block = std::stoi(line);
        const bool chord = line.find('.') < line.find(':');
        if (!(chord && IsArc(program.blocks[static_cast<std::size_t>(block)]))) out += line + "\n";
    }
    return out;
}

// Every piece on the circle, and the angle the pieces turn through from the block's start (the
// end of the block before it, or the start point).
void CheckArc(const KvNCData& program, const ArcCheck& arc) {
    const KvNCBlock& block = program.blocks[static_cast<std::size_t>(arc.block)];
    // For block 0 this only gives the reference something to bind to; the angle then comes from
    // the start point.
    const KvSubSegment& before =
        arc.block > 0 ? program.blocks[static_cast<std::size_t>(arc.block - 1)] : block;
    double angle = arc.block > 0 ? std::atan2(before.y.mm() - arc.cy, before.x.mm() - arc.cx)
                                 : std::atan2(program.startPoint[1].mm - arc.cy,
                                              program.startPoint[0].mm - arc.cx);
    double turned = 0;
    for (int k = 0; k < block.PieceCount(); ++k) {
        const KvSubSegment& piece = block.GetSegment(k < block.SegCount() ? k : -1);
        const double dx = piece.x.mm() - arc.cx;
        const double dy = piece.y.mm() - arc.cy;
        EXPECT_NEAR(std::hypot(dx, dy), arc.radius, 0.002)
            << "block " << arc.block << " piece " << k;
        const double next = std::atan2(dy, dx);
        // Brings each step into the range above -180 up to 180 degrees: from 170 to -170 the raw
        // difference of -340 becomes 20. Summing the steps lets a full circle count as 360 instead
        // of 0, provided that each piece turns less than half a circle.
        double step = next - angle;
        if (step > std::numbers::pi) step -= 2 * std::numbers::pi;
        if (step <= -std::numbers::pi) step += 2 * std::numbers::pi;
        turned += step;
        angle = next;
    }
    // Counter-clockwise is positive, so a clockwise arc needs a negative sweep in the table.
    EXPECT_NEAR(turned * 180 / std::numbers::pi, arc.sweep, 0.05) << "block " << arc.block;
}

class KvNCMoveTableTest : public nctest::NcFixture {
protected:
    KvNCMoveTableTest() {
        // Has to be set before Load, which interprets the lines with these settings. A dividing
        // length this large keeps shorter straight moves in one piece, so each gives one line in
        // the dump.
        settings.calcDefaults.g01Divide = 1000;
        ctx.project.atcTable.SetCount(1);
        // Entry 0 belongs to D1, giving the cases a compensation radius of 1. The count must be
        // set first so that the entry exists.
        ctx.project.atcTable.GetEntry(0)->dValue = 1;
    }
};

TEST_F(KvNCMoveTableTest, EveryCaseOfTheTable) {
    const std::vector<MoveCase> cases =
        ReadCases(std::string(VARNQUIL_TEST_DATA_DIR) + "/move-cases.txt");
    ASSERT_FALSE(cases.empty());
    for (const MoveCase& c : cases) {
        // Adds the case name to each failure; the checks below do not stop the loop, so one run
        // reports all failing cases.
        SCOPED_TRACE(c.name);
        const KvNCData& program = Load(c.lines);
        EXPECT_EQ(loadResult, 1);
        EXPECT_EQ(MovesWithoutChords(program), c.moves);
        for (const ArcCheck& arc : c.arcs) CheckArc(program, arc);
    }
}

}  // namespace
