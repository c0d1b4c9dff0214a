// The display lists of an NC program: two passes over its blocks, the first compiling the rapid
// moves and measuring every piece, the second compiling the cutting moves. Sub-program calls are
// followed into the called programs, which build their own lists from where the call was made.

#include "nc/program/KvNCViewData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvGLCalls.h"
#include "foundation/KvPalette.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCState.h"
#include "nc/program/KvSubCallChain.h"

namespace {

// OpenGL enumeration values.
constexpr int kGlLineStrip = 0x0003;
constexpr int kGlLineStipple = 0x0B24;

constexpr int kRapidPass = 0;
constexpr int kCuttingPass = 1;
// Notes of a block that the walk reads.
constexpr std::size_t kNotesRead = 10;
constexpr unsigned short kRapidStipple = 0xF0F0;
constexpr KvFeedColor::Rgb kRapidColour{0.9f, 0.2f, 0.2f};
// Motion of a piece that is no move at all: not drawn, and the walk stays where it is.
constexpr int kMotionSetPosition = 92;

KvFeedColor::Rgb PaletteColour(int slot) {
    const float* rgba = GetPaletteLineColor(slot);
    return {rgba[0], rgba[1], rgba[2]};
}

// Lists are compiled in metres.
double ToListUnits(const KvCoordValue& v) {
    return v.mm / 1000;
}

double Distance(const KvCoordPoint& a, const KvCoordPoint& b) {
    return std::hypot(b[0].mm - a[0].mm, b[1].mm - a[1].mm, b[2].mm - a[2].mm);
}

// What one pass draws, kept until the pass ends: a called sub-program compiles its own lists
// while the caller's pass is under way, and OpenGL compiles no list inside another. A state
// that is set again unchanged is left out.
class PathRecording {
public:
    void Colour(const KvFeedColor::Rgb& rgb) {
        if (hasColour_ && rgb == colour_) return;
        hasColour_ = true;
        colour_ = rgb;
        ops_.push_back({Op::kColour, 0, rgb});
    }
    void EnableStipple() {
        if (stippleOn_) return;
        stippleOn_ = true;
        stippleOff_ = false;
        ops_.push_back({Op::kEnable, kGlLineStipple, {}});
    }
    // Solid lines go without the stipple: a software renderer breaks every stippled line into
    // its dashes, also where the pattern has no gap.
    void DisableStipple() {
        if (stippleOff_) return;
        stippleOff_ = true;
        stippleOn_ = false;
        ops_.push_back({Op::kDisable, kGlLineStipple, {}});
    }
    void Stipple(unsigned short pattern) {
        if (stipple_ == pattern) return;
        stipple_ = pattern;
        ops_.push_back({Op::kStipple, pattern, {}});
    }
    // A line strip through the points, in millimetres.
    void Strip(std::span<const KvCoordPoint> points) {
        ops_.push_back({Op::kStrip, static_cast<int>(points.size()), {}});
        for (const KvCoordPoint& p : points) {
            vertices_.push_back({ToListUnits(p[0]), ToListUnits(p[1]), ToListUnits(p[2])});
        }
    }

    void Compile(KvGLCalls& gl, unsigned list) const {
        gl.NewList(list);
        std::size_t next = 0;
        for (const Op& op : ops_) {
            switch (op.kind) {
                case Op::kColour:
                    gl.Color3fv(op.colour.data());
                    break;
                case Op::kEnable:
                    gl.Enable(op.value);
                    break;
                case Op::kDisable:
                    gl.Disable(op.value);
                    break;
                case Op::kStipple:
                    gl.LineStipple(1, static_cast<unsigned short>(op.value));
                    break;
                case Op::kStrip:
                    gl.Begin(kGlLineStrip);
                    for (int i = 0; i < op.value; ++i, ++next) {
                        gl.Vertex3d(vertices_[next][0], vertices_[next][1], vertices_[next][2]);
                    }
                    gl.End();
                    break;
            }
        }
        gl.EndList();
    }

private:
    struct Op {
        enum Kind : std::uint8_t { kColour, kEnable, kDisable, kStipple, kStrip } kind;
        int value;  // the capability, the pattern or the strip's vertex count
        KvFeedColor::Rgb colour;
    };
    std::vector<Op> ops_;
    std::vector<std::array<double, 3>> vertices_;
    bool hasColour_ = false;
    KvFeedColor::Rgb colour_{};
    bool stippleOn_ = false;
    bool stippleOff_ = false;
    int stipple_ = -1;
};

// One pass of the walk over a program.
class ViewPass {
public:
    ViewPass(KvNCData& program, const KvNCViewEnv& env, int pass)
        : program_(program),
          env_(env),
          pass_(pass),
          oneColour_(program.calc.ncColor == 0),
          byFeed_(program.calc.ncColor == 1),
          feedColour_(program.calc),
          lineColour_(PaletteColour(program.slot)),
          rapidFeed_(env.rapidFeed > 0 ? env.rapidFeed : KvMachineGeneral::kDefaultRapidFeed) {}

    // Walks the blocks from the start; `position` ends where the last move ends.
    void Run(const KvCoordPoint& start, KvCoordPoint& position) {
        KvNCViewData& view = program_.view;
        view.highestZ = KvNCViewData::kNoHighestZ;
        if (pass_ == kRapidPass) {
            view.rapidLength = view.feedLength = view.rapidTime = view.feedTime = 0.0;
        }
        program_.displayOrigin = start;
        position = start;
        feedColour_.Select(0, unusedColour_);
        for (int b = 0; b < program_.blockCount; ++b) {
            KvNCBlock& block = program_.blocks[static_cast<std::size_t>(b)];
            if (FollowNotes(block, position)) continue;
            if (!block.valid) continue;
            view.currentBlock = b;
            WalkBlock(block, position);
        }
    }

    void Compile(unsigned list) const {
        if (KvGLCalls* gl = env_.gl.Get(); gl && list != 0) recording_.Compile(*gl, list);
    }

private:
    // Reads the block's first notes: a sub-program call is followed from the position, a work
    // offset applies from here on. True when the block is no move of its own (a call, or a T or
    // S word): it is not drawn and the position is not set to its end.
    bool FollowNotes(const KvNCBlock& block, KvCoordPoint& position) {
        const std::span<const KvNCAnnotation> notes = block.Notes();
        bool passOver = false;
        for (const KvNCAnnotation& note : notes.first(std::min(notes.size(), kNotesRead))) {
            switch (note.key) {
                case kNoteSubCall:
                    passOver = true;
                    FollowCall(note, position);
                    break;
                case kNoteToolWord:
                    passOver = true;
                    break;
                case kNoteWorkOffset:
                    env_.state.SetWorkOffset(note.a, env_.machine);
                    break;
                default:
                    break;
            }
        }
        return passOver;
    }

    // The called program builds its lists from the position, which then holds its end; a call
    // that cannot be followed (chain full, recursion, no such program) draws nothing.
    void FollowCall(const KvNCAnnotation& call, KvCoordPoint& position) {
        KvNCData* called = nullptr;
        if (PushSubCall(env_.state.subCalls, call.a, env_.programs, called) < 0 || !called) return;
        called->toolNo = call.c;
        called->CalcViewData(position, env_);
    }

    void WalkBlock(KvNCBlock& block, KvCoordPoint& position) {
        const int segCount = block.SegCount();
        // In one colour a divided straight move is drawn as one line to its end.
        const int last =
            oneColour_ && block.motionCode == kMotionLinear && segCount >= 3 ? 0 : segCount;
        const int step = DrawingStep(block, last);
        const bool keepLengths = step == 1 && last == segCount;
        KvCoordPoint measuredTo = position;
        for (int i = 0; i <= last; ++i) {
            KvSubSegment& piece =
                i == last ? static_cast<KvSubSegment&>(block) : block.GetSegment(i);
            const KvCoordPoint target = Target(block, piece);
            if (pass_ == kRapidPass) Measure(piece, measuredTo, target, keepLengths);
            // An arc drawn with a step above 1 gets chords over that many pieces.
            if (i != last && (i + 1) % step != 0) continue;
            DrawPiece(piece, target, position);
        }
    }

    // Draw every step-th piece of a finely divided arc in one colour: about 1 mm apart, else
    // 12 or 24 lines an arc.
    int DrawingStep(const KvNCBlock& block, int pieces) const {
        const bool arc = block.motionCode == kMotionArcCw || block.motionCode == kMotionArcCcw;
        if (!oneColour_ || pieces < 3 || !arc) return 1;
        const double w = Distance(block.GetSegment(0).Point(), block.GetSegment(1).Point());
        int step;
        if (w > 0.001 && w < 0.5) {
            step = std::min(static_cast<int>(1 / w), pieces);
        } else if (pieces > 24 || w > 10) {
            step = static_cast<int>(pieces / 24.0 + 0.5);
        } else {
            step = static_cast<int>(pieces / 12.0 + 0.5);
        }
        return std::max(step, 1);
    }

    // The piece's end with the work offset; an axis the block does not carry is taken from the
    // display origin.
    KvCoordPoint Target(const KvNCBlock& block, const KvSubSegment& piece) {
        KvCoordPoint target = env_.state.OffsetByWorkOffset(piece);
        for (int axis = 0; axis < 3; ++axis) {
            if (!(block.axisMask & (1 << axis))) {
                target[axis] =
                    KvCoordValue::Quantize(target[axis].mm + program_.displayOrigin[axis].mm);
            }
        }
        if ((block.axisMask & 4) && piece.z.mm() > program_.view.highestZ) {
            program_.view.highestZ = piece.z.mm();
        }
        return target;
    }

    void Measure(KvSubSegment& piece, KvCoordPoint& from, const KvCoordPoint& target,
                 bool keepLength) {
        KvNCViewData& view = program_.view;
        const double q = Distance(from, target);
        if (keepLength) piece.length = q;
        if (piece.motion == kMotionRapid) {
            view.rapidLength += q;
            view.rapidTime += q / rapidFeed_;
        } else {
            view.feedLength += q;
            // A move without a feed takes no time rather than an infinite one.
            if (piece.feed > 0) view.feedTime += q / piece.feed;
        }
        from = target;
    }

    void DrawPiece(const KvSubSegment& piece, const KvCoordPoint& target, KvCoordPoint& position) {
        if (piece.motion == kMotionSetPosition) return;
        const bool rapid = piece.motion == kMotionRapid;
        if (rapid && pass_ == kRapidPass) {
            recording_.Colour(kRapidColour);
            recording_.EnableStipple();
            recording_.Stipple(kRapidStipple);
            feedColour_.Select(0, unusedColour_);
            Line(target, kMotionRapid, position, kMotionRapid);
        } else if (!rapid && pass_ == kCuttingPass) {
            recording_.DisableStipple();
            KvFeedColor::Rgb colour = lineColour_;
            if (!byFeed_ || feedColour_.Select(piece.feed, colour)) recording_.Colour(colour);
            Line(target, piece.motion, position, kMotionLinear);
        }
        position = target;
    }

    // A line strip from the target to the position.
    void Line(const KvCoordPoint& target, int targetMotion, const KvCoordPoint& position,
              int positionMotion) {
        std::array<KvCoordPoint, 2> points;
        std::size_t count = 0;
        AddVertex(target, targetMotion, points, count);
        AddVertex(position, positionMotion, points, count);
        if (env_.gl.Get()) recording_.Strip(std::span(points).first(count));
    }

    // Every vertex widens the program's box; those of moves other than rapid ones widen the
    // path box too. A piece without a motion gives no vertex.
    void AddVertex(const KvCoordPoint& p, int motion, std::array<KvCoordPoint, 2>& points,
                   std::size_t& count) {
        program_.ExtendBox(p[0].mm, p[1].mm, p[2].mm);
        if (motion == kMotionNone) return;
        if (motion != kMotionRapid) program_.view.ExtendPathBox(p[0].mm, p[1].mm, p[2].mm);
        points[count++] = p;
    }

    KvNCData& program_;
    const KvNCViewEnv& env_;
    const int pass_;
    const bool oneColour_;
    const bool byFeed_;
    KvFeedColor feedColour_;
    const KvFeedColor::Rgb lineColour_;
    const int rapidFeed_;
    KvFeedColor::Rgb unusedColour_{};
    PathRecording recording_;
};

}  // namespace

void KvNCViewData::ExtendPathBox(double x, double y, double z) {
    const double v[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
        if (v[axis] < pathBox[axis]) pathBox[axis] = v[axis];
        if (v[axis] > pathBox[axis + 3]) pathBox[axis + 3] = v[axis];
    }
}

bool KvNCViewData::PathBoxEmpty() const {
    for (int axis = 0; axis < 3; ++axis) {
        if (pathBox[axis] > pathBox[axis + 3]) return true;
    }
    return false;
}

KvFeedColor::KvFeedColor(int low, int middle, int high) {
    middle_ = std::max(middle, 2);
    low_ = low >= middle_ ? middle_ - 1 : low;
    high_ = high <= middle_ ? middle_ + 1 : high;
}

KvFeedColor::KvFeedColor(const KvCalcSetData& calc)
    : KvFeedColor(calc.ncColfeed0, calc.ncColfeed1, calc.ncColfeed2) {}

KvFeedColor::Rgb KvFeedColor::ColourOf(int feed) const {
    // In single precision, as the colours are.
    const float f = static_cast<float>(feed);
    Rgb rgb;
    if (feed < middle_) {
        const float e = 2 * (f - low_) / static_cast<float>(middle_ - low_);
        rgb = e >= 1 ? Rgb{0, 1, 1 - std::min(e - 1, 1.0f)} : Rgb{0, std::max(e, 0.0f), 1};
    } else {
        const float e = 2 * (f - middle_) / static_cast<float>(high_ - middle_);
        rgb = e >= 1 ? Rgb{1, 1 - std::min(e - 1, 1.0f), 0} : Rgb{std::max(e, 0.0f), 1, 0};
    }
    for (float& c : rgb) c = std::clamp(c, 0.0f, 1.0f);
    return rgb;
}

bool KvFeedColor::Select(int feed, Rgb& colour) {
    if (feed == 0) {
        lastFeed_ = 0;
        return false;
    }
    if (feed == lastFeed_) return false;
    lastFeed_ = feed;
    colour = ColourOf(feed);
    return true;
}

void KvNCData::SetVisible(int v) {
    rapidList.SetVisible(v);
    errorList.SetVisible(v);
    KvBase::SetVisible(v);
}

void KvNCData::SetValid(int v) {
    rapidList.SetValid(v);
    errorList.SetValid(v);
    KvBase::SetValid(v);
}

int KvNCData::ToggleVisible() {
    const int visible = KvBase::ToggleVisible();
    rapidList.SetVisible(visible);
    errorList.SetVisible(visible);
    return visible;
}

void KvNCData::Clear() {
    rapidList.Clear();
    errorList.Clear();
    KvBase::Clear();
}

int KvNCData::CalcViewData(KvCoordPoint& position, const KvNCViewEnv& env) {
    // The error list keeps its marks: only the feed optimisation and clearing change them.
    rapidList.NewDisplayList(env.gl);
    NewDisplayList(env.gl);
    const KvCoordPoint start = QuantizePoint(ToMillimetres(position));
    // Both passes start with the offset in force at entry, so that the cutting moves of a
    // program that changes it lie where its rapid moves do.
    const KvCoordPoint entryOffset = env.state.workOffset;
    KvCoordPoint end = start;
    for (int pass : {kRapidPass, kCuttingPass}) {
        env.state.workOffset = entryOffset;
        ViewPass walk(*this, env, pass);
        walk.Run(start, end);
        walk.Compile(pass == kRapidPass ? rapidList.DisplayList() : DisplayList());
    }
    // Leaves this program when it was entered as a sub-program.
    PopSubCall(env.state.subCalls);
    view.outOfDate = 0;
    position = end;
    return 1;
}

void KvNCData::DrawPath(int flags) {
    if (flags & 1) {
        rapidList.SetValid(IsValid());
        rapidList.Draw();
    }
    if (flags & 2) KvBase::Draw();
}
