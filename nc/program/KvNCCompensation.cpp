/*
 * Works out where G41/G42 moves run once shifted sideways by the cutter radius. Joining needs one
 * move of look-back: the class remembers the block index and direction of the last compensated
 * move, and when the next one arrives it rewrites that block's end in place and returns or records
 * the new move. Straight lines go through Straight alone, while an arc needs ArcOffset first,
 * which counts it, and then JoinArc, which reads the count. The counter tells the second move,
 * which ramps on, from later ones. EndBlock has to follow each block so that a cancelled
 * compensation forgets its last move.
 */
#include "nc/program/KvNCCompensation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "nc/program/KvNCBlock.h"
#include "nc/program/KvNCData.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Outside corners turn the offset path by at most this much per join before a corner point is
// inserted; inside corners at most kMaxInsideTurn, so that the join stays finite.
constexpr double kMaxOutsideTurn = kPi / 4;
constexpr double kMaxInsideTurn = 0.48 * kPi;

// Rounds to the nearest float and widens again, so the coordinates that pass through here carry
// only single precision.
double Single(double v) {
    return static_cast<float>(v);
}

// Half the turn from one direction to the other, in (-pi/2, pi/2].
double HalfTurn(const std::array<double, 2>& from, const std::array<double, 2>& to) {
    // The difference of two atan2 results can reach almost 2 pi either way, so it is brought back
    // to (-pi, pi] before halving. A left turn is positive: from +X to +Y gives pi/4.
    double turn = std::atan2(to[1], to[0]) - std::atan2(from[1], from[0]);
    while (turn > kPi) turn -= 2 * kPi;
    while (turn <= -kPi) turn += 2 * kPi;
    return turn / 2;
}

// Turns the direction clockwise by 90 degrees and keeps its length: travel along +X, {1, 0}, gives
// {0, -1}.
std::array<double, 2> RightNormal(const std::array<double, 2>& d) {
    return {d[1], -d[0]};
}

}  // namespace

void KvNCCompensation::Reset(double radiusArg) {
    mode = kOff;
    counter = 0;
    radius = radiusArg;
    // With -1 here the remembered direction and piece start are not read, so they may stay stale.
    last_ = -1;
}

void KvNCCompensation::Start(int gCode) {
    // Any code other than 41 selects the right side. last_ is kept, so a direct change from G41 to
    // G42 still joins the move before it.
    mode = gCode == 41 ? kLeft : kRight;
    counter = 0;
}

void KvNCCompensation::Cancel() {
    // The cancel modes keep the side, because Straight still needs the sign of the offset to
    // finish the last move's end. A second call before EndBlock switches straight to off.
    mode = mode == kLeft ? kCancelLeft : mode == kRight ? kCancelRight : kOff;
}

void KvNCCompensation::EndBlock() {
    if (!Active()) last_ = -1;
    if (mode == kCancelLeft || mode == kCancelRight) mode = kOff;
}

// Callers check last_ >= 0 first, as it is used as an index here. Z is left alone.
void KvNCCompensation::MoveLastEnd(std::span<KvNCBlock> blocks, double x, double y) {
    KvNCBlock& block = blocks[static_cast<std::size_t>(last_)];
    block.x = KvCoordValue::Quantize(x);
    block.y = KvCoordValue::Quantize(y);
    if (!lastIsArc_) {
        // The move's last piece keeps its start; its length follows the moved end.
        block.length =
            std::hypot(block.x.mm() - lastPieceStart_[0], block.y.mm() - lastPieceStart_[1],
                       block.z.mm() - lastPieceStart_[2]);
    }
}

KvNCCompensation::Line KvNCCompensation::Straight(std::span<KvNCBlock> blocks, int blockIndex,
                                                  const KvCoordOffset& start,
                                                  const KvCoordOffset& end) {
    Line line{start, end};
    if (mode != kOff) ++counter;
    // U: the offset to the right of the path, so negative for G41.
    const double u = mode == kLeft || mode == kCancelLeft ? -radius : radius;
    const double dx = end[0] - start[0];
    const double dy = end[1] - start[1];
    const double length = std::hypot(dx, dy);
    // A move in Z only has no direction in XY; dividing by its length would give no usable unit
    // vector.
    const bool hasLength = length > 1e-8;
    const std::array<double, 2> d =
        hasLength ? std::array<double, 2>{dx / length, dy / length} : std::array<double, 2>{dx, dy};
    const std::array<double, 2> n = RightNormal(d);
    const std::array<double, 2> nLast = RightNormal(lastDir_);

    if (last_ >= 0 && hasLength) {
        double theta = HalfTurn(lastDir_, d);
        bool corner = false;
        double k = 1;
        // With the offset on the right, a left turn (theta > 0) is the outside corner; in the
        // other branch the roles swap.
        if (u > 0) {
            if (theta > kMaxOutsideTurn) {
                theta = kMaxOutsideTurn;
                corner = true;
            } else if (theta < -kMaxInsideTurn) {
                theta = -kMaxInsideTurn;
            }
        } else {
            // At this limit the tangent is about 15.9, so an inside join pulls the end back by at
            // most that many radii.
            if (theta > kMaxInsideTurn) {
                theta = kMaxInsideTurn;
            } else if (theta < -kMaxOutsideTurn) {
                theta = -kMaxOutsideTurn;
                corner = true;
                k = -1;
            }
        }
        const bool cancelling = mode == kCancelLeft || mode == kCancelRight;
        // Offset paths meet u * tan(half the turn) along the last direction: radius 5 on the right
        // and a 90 degree left turn give 5. An inside corner makes it negative and shortens the
        // last move. A cancelling move has no offset path to meet, so the last move stops square
        // to its programmed end.
        const double t = cancelling ? 0 : u * std::tan(theta);
        // The second move ramps onto the offset path: the first one ends unshifted.
        const double z = counter == 2 ? 0 : u;
        const double jx = start[0] + z * nLast[0] + t * lastDir_[0];
        const double jy = start[1] + z * nLast[1] + t * lastDir_[1];
        MoveLastEnd(blocks, jx, jy);
        line.start[0] = Single(jx);
        line.start[1] = Single(jy);
        if (corner) {
            line.corner = true;
            // The point lies one radius back along the new direction. For G42, radius 5, a
            // reversal from +X to -X at the origin and z = u, the last move ends at (5, -5), the
            // corner is (5, 5) and cornerLength is 10.
            line.cornerPoint = {start[0] + z * n[0] - k * u * d[0],
                                start[1] + z * n[1] - k * u * d[1], start[2]};
            line.cornerLength = std::hypot(line.cornerPoint[0] - jx, line.cornerPoint[1] - jy);
            line.start[0] = Single(line.cornerPoint[0]);
            line.start[1] = Single(line.cornerPoint[1]);
        }
    }

    if (Active()) {
        if (hasLength) {
            // The first compensated move has nothing before it and keeps its programmed end, but
            // is remembered so that the second can join it.
            if (last_ >= 0) {
                line.end[0] = Single(end[0] + u * n[0]);
                line.end[1] = Single(end[1] + u * n[1]);
            }
            last_ = blockIndex;
            lastDir_ = d;
            lastIsArc_ = false;
            // Taken after any corner point was inserted, so a later length change measures only
            // the piece behind the corner.
            lastPieceStart_ = line.start;
        } else if (last_ >= 0) {
            // Without a direction of its own the move borrows the last normal, and the last move
            // stays the one to join.
            line.end[0] = end[0] + u * nLast[0];
            line.end[1] = end[1] + u * nLast[1];
        }
    }
    return line;
}

double KvNCCompensation::ArcOffset(int motion, int plane) {
    if (plane != 17) return 0;
    if (mode != kOff) ++counter;
    // Left of a clockwise arc (G2) is its outside, so the circle widens; right of a
    // counter-clockwise one (G3) likewise.
    if (mode == kLeft) return motion == 2 ? radius : -radius;
    if (mode == kRight) return motion == 3 ? radius : -radius;
    return 0;
}

void KvNCCompensation::JoinArc(std::span<KvNCBlock> blocks, int blockIndex,
                               const KvCoordOffset& start, const KvArcGeometry& geometry,
                               double offset, int plane) {
    if (plane != 17 || !Active()) return;
    if (last_ >= 0) {
        if (counter == 2) {
            // The first move ends where the offset circle starts.
            const double i = geometry.centre[0] - start[0];
            const double j = geometry.centre[1] - start[1];
            const double ij = std::hypot(i, j);
            // The end goes onto the offset circle along the ray from the centre through the start:
            // centre (0, 0), start (10, 0) and offset 2 give (12, 0). A start on the centre has no
            // such ray and is left.
            if (ij > 1e-12)
                MoveLastEnd(blocks, start[0] - i / ij * offset, start[1] - j / ij * offset);
        } else {
            const double theta = std::clamp(HalfTurn(lastDir_, geometry.startTangent),
                                            -kMaxOutsideTurn, kMaxOutsideTurn);
            const double a = mode == kLeft ? -radius : radius;
            const std::array<double, 2> nLast = RightNormal(lastDir_);
            const double t = std::abs(std::tan(theta) * radius);
            MoveLastEnd(blocks, start[0] + a * nLast[0] + t * lastDir_[0],
                        start[1] + a * nLast[1] + t * lastDir_[1]);
        }
    }
    last_ = blockIndex;
    // The next move turns away from the arc's end tangent, not from its chord.
    lastDir_ = geometry.endTangent;
    lastIsArc_ = true;
}
