// The error list of an NC program: thick red lines over the moves of blocks that carry error
// flags, and blue ones over the pieces whose programmed feed is more than the tool can take at
// the target chip volume (OVER-LOAD percent of the feed the volume allows).

#include <cmath>
#include <cstdint>

#include "foundation/KvGLCalls.h"
#include "nc/program/KvNCData.h"

namespace {

constexpr int kGlLines = 0x0001;
constexpr float kMarkWidth = 5.0f;
constexpr float kNormalWidth = 1.0f;
constexpr float kErrorColour[3] = {0.9f, 0.2f, 0.2f};
constexpr float kOverloadColour[3] = {0.2f, 0.2f, 0.9f};
// Below this a length, a volume or a target volume counts as none.
constexpr double kTiny = 1e-6;

// Lines into the list being compiled, counted; without GL calls only counted.
class MarkLines {
public:
    explicit MarkLines(KvGLLines* gl) : gl_(gl) {}

    void Begin(const float* colour) {
        if (!gl_) return;
        gl_->Color3fv(colour);
        gl_->Begin(kGlLines);
    }
    void End() {
        if (gl_) gl_->End();
    }
    // A line between two points in millimetres; the list holds metres.
    void Add(const KvCoordPoint& from, const KvCoordPoint& to) {
        ++count_;
        if (!gl_) return;
        gl_->Vertex3d(from[0].mm / 1000, from[1].mm / 1000, from[2].mm / 1000);
        gl_->Vertex3d(to[0].mm / 1000, to[1].mm / 1000, to[2].mm / 1000);
    }
    int Count() const { return count_; }

private:
    KvGLLines* gl_;
    int count_ = 0;
};

}  // namespace

int KvNCData::DrawError(const KvGLHandle& gl, double overLoad) {
    errorList.ResetPrimitive();
    const unsigned list = errorList.NewDisplayList(gl);
    KvGLCalls* compile = list != 0 ? gl.Get() : nullptr;
    if (compile) {
        compile->NewList(list);
        compile->LineWidth(kMarkWidth);
    }
    MarkLines lines(compile);
    const KvCoordPoint origin = QuantizePoint({0, 0, 0});

    // Each erroneous block from where the block before it ends, valid or not, without the work
    // offset.
    lines.Begin(kErrorColour);
    KvCoordPoint previous = origin;
    for (const KvNCBlock& block : UsedBlocks()) {
        if (block.errorFlags != 0) lines.Add(previous, block.Point());
        previous = block.Point();
    }
    lines.End();

    if (targetVolume > kTiny && overLoad >= 1) {
        lines.Begin(kOverloadColour);
        const std::int64_t toothRevolutions = static_cast<std::int64_t>(teeth) * spindle;
        previous = origin;
        for (const KvNCBlock& block : UsedBlocks()) {
            if (!block.valid) continue;
            for (int i = 0; i < block.PieceCount(); ++i) {
                const KvSubSegment& piece = block.GetSegment(i < block.SegCount() ? i : -1);
                const double volume = std::abs(static_cast<double>(piece.calcVolume));
                if (piece.length > kTiny && volume > kTiny) {
                    const double allowed = static_cast<double>(toothRevolutions) * targetVolume *
                                           piece.length / volume * overLoad / 100;
                    if (allowed < block.feed) lines.Add(previous, piece.Point());
                }
                previous = QuantizePoint(ToMillimetres(piece.Point()));
            }
        }
        lines.End();
    }

    if (compile) {
        compile->LineWidth(kNormalWidth);
        compile->EndList();
    }
    errorList.SetValid(lines.Count() > 0 ? 1 : 0);
    return 1;
}
