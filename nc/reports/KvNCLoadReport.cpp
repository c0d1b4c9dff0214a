// The CSV load report of an optimised program: piece by piece the running machining time and
// distance, the volume one tooth removes per revolution before and after the optimisation, and
// the programmed and optimised feeds. The load graph reads it back; it takes the last line's
// first two numbers as the program's totals and skips lines with fewer than six numbers.

#include <cmath>
#include <string>
#include <string_view>

#include "foundation/KvTextFile.h"
#include "nc/program/KvNCData.h"
#include "nc/reports/KvNCReports.h"
#include "platform/NumberText.h"

namespace {

// The block's text is written as it stands, commas included: a reader takes the end point from
// the end of the line. The header names the eight fields before it, exactly as the programs
// that read these files know it.
constexpr std::string_view kHeader =
    "積算時間(sec),積算距離(mm),1刃切削体積(mm3),最適化体積(mm3),送り速度,最適化速度,行番号,NC";
// A program without spindle speed or teeth is reported as cut at these.
constexpr int kDefaultSpindle = 3000;
constexpr int kDefaultTeeth = 2;
// Shorter pieces divide as 1 mm.
constexpr float kShortestDivisor = 1.0e-6f;

// The fields that mostly repeat from one line to the next.
struct RepeatedFields {
    vq::RepeatedNumber feed, optFeed, y;
};

// Each coordinate with four decimals, as "%.4f" writes the piece's millimetres.
void AppendEndPoint(vq::TextLine& line, const KvSubSegment& piece, vq::RepeatedNumber& y) {
    static_assert(KvCoordValue::kResolution == 1000, "the end point is written from thousandths");
    line.Char('(');
    line.Thousandths(piece.x.Units(), 4);
    line.Char(' ');
    y.Append(line, piece.y.Units(), [&] { line.Thousandths(piece.y.Units(), 4); });
    line.Char(' ');
    line.Thousandths(piece.z.Units(), 4);
    line.Char(')');
}

}  // namespace

int WriteCsvReport(const KvNCData& program, const std::string& path, int rapidFeed) {
    KvTextFile out(path, KvTextFile::kCreate);
    if (!out.IsOpen()) return -2;
    out.SetFormat(KvTextFile::kCsv);
    out.WriteLine(kHeader);
    const int s = program.spindle < 1 ? kDefaultSpindle : program.spindle;
    const int z = program.teeth < 1 ? kDefaultTeeth : program.teeth;
    double time = 0.0;
    double distance = 0.0;
    // One line a piece, built in one buffer.
    vq::TextLine line;
    RepeatedFields repeated;
    for (int index = 0; index < program.blockCount; ++index) {
        const KvNCBlock& block = program.blocks[static_cast<std::size_t>(index)];
        if (!block.valid) continue;
        for (int k = 0; k < block.PieceCount(); ++k) {
            const KvSubSegment& piece = block.GetSegment(k);
            const float length = static_cast<float>(piece.length);
            // The guard keeps a zero-length piece from dividing by zero; the sums take the
            // length the piece really has.
            const float divisor = length < kShortestDivisor ? 1.0f : length;
            int f = piece.feed;
            int fOpt = piece.optFeed;
            if (piece.motion == kMotionRapid || f == 0 || fOpt == 0) {
                f = rapidFeed;
                fOpt = rapidFeed;
            } else if (piece.motion == kMotionRetreat) {
                // The feed part of a rapid the run split: programmed as a rapid.
                f = rapidFeed;
            }
            if (f != 0) time += length / static_cast<float>(f) * 60.0f;
            distance += length;
            const double perTooth =
                std::fabs(piece.calcVolume) / (divisor / (static_cast<double>(f) / s / z));
            const double perToothOpt = f > 0 ? perTooth / f * fOpt : perTooth;
            line.Clear();
            line.Fixed(time, 3);
            line.Char(',');
            line.Fixed(distance, 3);
            line.Char(',');
            line.Fixed(perTooth, 6);
            line.Char(',');
            line.Fixed(perToothOpt, 6);
            line.Char(',');
            repeated.feed.Append(line, f, [&] { line.Int(f); });
            line.Char(',');
            repeated.optFeed.Append(line, fOpt, [&] { line.Int(fOpt); });
            line.Char(',');
            // Numbers and separators are plain: only the block's text needs a look.
            bool plain = true;
            if (k == 0) {
                line.Int(index + 1);
                line.Char(',');
                if (block.text) {
                    const std::string_view text = block.text;
                    plain = KvTextFile::IsPlainText(text);
                    line.Text(text);
                }
            } else {
                line.Char(',');
            }
            line.Char(',');
            AppendEndPoint(line, piece, repeated.y);
            if (plain) {
                out.WritePlainLine(line.View());
            } else {
                out.WriteLine(line.View());
            }
        }
    }
    return out.Close() ? 1 : -2;
}
