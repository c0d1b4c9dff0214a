// Building the tool assembly: the cutter solids from the tool's type and sizes, the holder and
// the clearance envelope from the holder's sections, and the parts the stick-out search moves.

#include "geometry/KvToolAssembly.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/KvPolyToolShapes.h"
#include "geometry/PolyToolMath.h"

namespace {

using ToolPtr = std::unique_ptr<KvPolyTool>;

// Angle of a cutter's corner arc or ball: a full quarter.
constexpr double kFullQuarter = 90.0;
// A size counts as larger than the tool only beyond this.
constexpr double kSizeMargin = 1e-6;
constexpr double kNoAngle = 1e-6;
// Room kept back from the inner cutter's for the rounding of placed vertices and grid units.
constexpr double kInnerRoomMargin = 2e-3;
// A cutting length at or below this asks for no shank; the flat cutter then gets one of 1 mm.
constexpr double kNoCuttingLength = -1000.0;

// The solids made alike from the tool's type, in the order nominal, inner, reduced, enlarged
// and clearance.
enum Solid { kNominal = 0, kInner, kReduced, kEnlarged, kClearanceSolid, kSolidCount };

// The tool's sizes as its type takes them.
struct CutterSizes {
    double d = 0.0;        // diameter (of a taper cutter: at the top of its cutting length)
    double s = 0.0;        // corner or ball radius
    double length = 0.0;   // cutting length
    double inner = 0.0;    // insert cutters: the inner diameter of the ring
    bool cornered = true;  // insert cutters: corners of radius s
};

// The sizes after the type's own rules; false for an unknown type.
bool SizesOf(const KvToolAssembly::Shape& shape, CutterSizes& z) {
    z.d = shape.diameter;
    z.s = shape.secondSize;
    z.length = shape.cuttingLength;
    const double c = shape.angle;
    const double e = shape.insertHeight;
    switch (shape.type) {
        case KvToolAssembly::kFlat:
            if (z.length <= kNoCuttingLength) z.length = 1.0;
            return true;
        case KvToolAssembly::kBall:
        case KvToolAssembly::kCornerRadius:
        case KvToolAssembly::kChamfer:
        case KvToolAssembly::kLensBarrel:
            return true;
        case KvToolAssembly::kDrill: {
            z.s = 0.0;
            const auto pointHeight =
                static_cast<float>(std::tan((90.0 - c / 2.0) * polytool::kDegree) * z.d / 2.0);
            z.length = std::max(z.length, static_cast<double>(pointHeight));
            return true;
        }
        case KvToolAssembly::kTaper:
            // A taper cutter is the chamfer whose top diameter the taper reaches at L.
            z.d += 2.0 * z.length * std::tan(c * polytool::kDegree);
            return true;
        case KvToolAssembly::kRoundInsert: {
            const double s = z.s;
            z.inner =
                s > e ? z.d - 2.0 * (std::sqrt(s * s - (s - e) * (s - e)) + s) : z.d - 4.0 * s;
            return true;
        }
        case KvToolAssembly::kSquareInsert:
            z.inner = z.d - 2.0 * shape.insertWidth;
            z.cornered = z.s > 0.01;
            if (!z.cornered) z.s = 0.0;
            return true;
        default:
            return false;
    }
}

// One cutter of the tool's type with the diameter and the second size (the radius of a ball
// or of a flat's corner; the other types take the tool's own).
ToolPtr MakeCutter(const KvToolAssembly::Shape& shape, const CutterSizes& z, double diameter,
                   double second) {
    const auto bz = static_cast<float>(shape.baseZ);
    const int ref = shape.referenceFlag;
    switch (shape.type) {
        case KvToolAssembly::kFlat:
            return std::make_unique<KvPolyToolFlat>(diameter, second, 0.0f, 0.0f, bz, ref);
        case KvToolAssembly::kBall:
            return std::make_unique<KvPolyToolBall>(diameter, second, 0.0f, 0.0f, bz, ref);
        case KvToolAssembly::kCornerRadius:
            return std::make_unique<KvPolyToolRadius>(diameter, z.s, 0.0f, 0.0f, bz, ref);
        case KvToolAssembly::kDrill:
            return std::make_unique<KvPolyToolDrill>(diameter, shape.angle, 0.0f, 0.0f, bz, ref);
        case KvToolAssembly::kTaper:
        case KvToolAssembly::kChamfer:
            return std::make_unique<KvPolyToolChamfer>(diameter, shape.angle, z.length, 0.0f, 0.0f,
                                                       bz, ref);
        case KvToolAssembly::kRoundInsert:
        case KvToolAssembly::kSquareInsert: {
            const double recess = shape.insertHeight + 1.0;
            if (z.cornered) {
                return std::make_unique<KvPolyToolRadiusSA>(diameter, z.s, recess, z.inner, 0.0f,
                                                            0.0f, bz, ref);
            }
            return std::make_unique<KvPolyToolFlatSA>(diameter, 0.0, recess, z.inner, 0.0f, 0.0f,
                                                      bz, ref);
        }
        case KvToolAssembly::kLensBarrel:
            return std::make_unique<KvPolyToolGarea>(diameter, z.s, shape.barrelHeight,
                                                     shape.barrelRadius, shape.lensRadius, 0.0f,
                                                     0.0f, bz, ref);
        default:
            return nullptr;
    }
}

}  // namespace

KvToolAssembly::KvToolAssembly(const Shape& shape)
    : shape_(shape),
      referenceFlag_(shape.referenceFlag),
      tolerance_(shape.tolerance),
      holderTolerance_(2.0 * shape.tolerance),
      innerOffset_(1.05 * shape.offsetU),
      cuttingLength_(shape.cuttingLength) {
    BuildCutters(shape);
}

KvToolAssembly::~KvToolAssembly() = default;

void KvToolAssembly::BuildCutters(const Shape& shape) {
    CutterSizes z;
    if (!SizesOf(shape, z)) return;
    const int ref = referenceFlag_;
    const double d = z.d;
    const double s = z.s;
    const double u = innerOffset_, v = shape.offsetV, w = shape.offsetW;
    // The variants differ in diameter; a ball's radius follows its diameter, and a flat's
    // corner is the nominal one's alone.
    const std::array<double, kSolidCount> diameters = {d, d - 2.0 * u, d - 2.0 * w, d + 2.0 * v, d};
    std::array<double, kSolidCount> seconds = {s, s, s, s, s};
    if (shape.type == kBall) {
        seconds = {s, s - u, s - w, s + v, s};
    } else if (shape.type == kFlat) {
        seconds = {s, 0.0, 0.0, 0.0, s};
    }
    std::array<ToolPtr, kSolidCount> solids;
    for (int i = 0; i < kSolidCount; ++i)
        solids[i] = MakeCutter(shape, z, diameters[i], seconds[i]);
    if (shape.type == kRoundInsert || shape.type == kSquareInsert) {
        body_ = std::make_unique<KvPolyToolFlat>(z.inner, 0.0, 0.0f, 0.0f,
                                                 static_cast<float>(shape.insertHeight), ref);
    }
    tool_ = std::move(solids[kNominal]);
    inner_ = std::move(solids[kInner]);
    reduced_ = std::move(solids[kReduced]);
    enlarged_ = std::move(solids[kEnlarged]);
    clearance_ = std::move(solids[kClearanceSolid]);

    KvPolyTool* const turned[] = {tool_.get(), inner_.get(), reduced_.get(), enlarged_.get(),
                                  clearance_.get()};
    const bool tilted =
        std::fabs(shape.tiltAngle) > kNoAngle || std::fabs(shape.turnAngle) > kNoAngle;
    if (tilted) {
        // A corner-radius cutter measured from its corner centre turns about that centre.
        const double pivot = (ref == 1 && shape.type == kCornerRadius) ? 0.0 : shape.pivotZ;
        for (KvPolyTool* solid : turned) solid->SetTilt(pivot, shape.tiltAngle, shape.turnAngle);
    } else if (shape.type == kBall || shape.type == kFlat) {
        // Smaller in radius by u and raised by u, the inner cutter has u of room on every side
        // but for the facets, which lie within the tolerance of the true surface.
        innerRoom_ = u - tolerance_ - kInnerRoomMargin;
    }
    const double t = tolerance_;
    for (KvPolyTool* solid : {tool_.get(), inner_.get(), reduced_.get(), enlarged_.get()}) {
        solid->Build(kFullQuarter, t, shape.faceId, true);
    }
    clearance_->Build(kFullQuarter, holderTolerance_, kClearanceId, false);
    if (body_) body_->Build(kFullQuarter, t, kBodyId, false);

    double length = z.length;
    if (s < length) {
        if (ref) length -= s;
        const double r = d / 2.0;
        tool_->AddCircleSection(r, length, t, shape.faceId);
        inner_->AddCircleSection(r - u, length, t, shape.faceId);
        reduced_->AddCircleSection(r - w, length, t, shape.faceId);
        enlarged_->AddCircleSection(r + v, length, t, shape.faceId);
        clearance_->AddCircleSection(r, length, holderTolerance_, kClearanceId);
    }
}

double KvToolAssembly::GetTipOffset() const {
    return (tool_ && referenceFlag_) ? tool_->SecondSize() : 0.0;
}

std::unique_ptr<KvPolyTool> KvToolAssembly::MakeHolderBase(const KvHolderSection& first,
                                                           double sizeA, float baseZ) const {
    switch (first.type) {
        case KvHolderSection::kRectangle:
        case KvHolderSection::kHalfRound:
            return std::make_unique<KvPolyToolBox>(sizeA, first.sizeB, first.centreX, first.centreY,
                                                   0.0f, 0.0f, baseZ, first.type);
        case KvHolderSection::kPolygon:
            if (first.points.size() >= 3) {
                return std::make_unique<KvPolyToolLoop>(first.points, 0.0, 0.0f, 0.0f, baseZ);
            }
            [[fallthrough]];
        default:
            // Every other type is a circle, as the holder's own rows are drawn.
            return std::make_unique<KvPolyToolFlat>(sizeA, 0.0, 0.0f, 0.0f, baseZ, referenceFlag_);
    }
}

void KvToolAssembly::StackSection(KvPolyTool& solid, const KvHolderSection& section, double halfA,
                                  double halfB, double z, bool polygonAsCircle) const {
    switch (section.type) {
        case KvHolderSection::kRectangle:
            solid.AddRectSection(halfA, halfB, section.centreX, section.centreY, z,
                                 section.partBits);
            return;
        case KvHolderSection::kHalfRound:
            solid.AddHalfRoundSection(halfA, halfB, section.centreX, section.centreY, z,
                                      holderTolerance_, section.partBits);
            return;
        case KvHolderSection::kPolygon:
            if (!polygonAsCircle) {
                solid.AddPolygonSection(section.points, z, section.partBits);
                return;
            }
            [[fallthrough]];
        default:
            solid.AddCircleSection(halfA, z, holderTolerance_, section.partBits);
            return;
    }
}

void KvToolAssembly::FollowHolderTilt(KvPolyTool& solid, double pivotZ) const {
    if (holder_ && holder_->TiltOn()) {
        solid.SetTilt(pivotZ, holder_->TiltAngle(), holder_->TurnAngle());
    }
}

std::unique_ptr<KvToolAssembly> KvToolAssembly::Rebuilt() const {
    auto copy = std::make_unique<KvToolAssembly>(shape_);
    for (const std::function<void(KvToolAssembly&)>& build : builds_) build(*copy);
    copy->edgeCheck_ = edgeCheck_;
    copy->holderPartStickOut_ = holderPartStickOut_;
    copy->taperStickOut_ = taperStickOut_;
    return copy;
}

int KvToolAssembly::BuildHolder(std::span<const KvHolderSection> sections, float holderMargin,
                                double clearance, double extraClearance, double pivotZ,
                                double tiltAngle, double turnAngle) {
    builds_.push_back([rows = std::vector<KvHolderSection>(sections.begin(), sections.end()),
                       holderMargin, clearance, extraClearance, pivotZ, tiltAngle,
                       turnAngle](KvToolAssembly& a) {
        a.BuildHolder(rows, holderMargin, clearance, extraClearance, pivotZ, tiltAngle, turnAngle);
    });
    holderMargin_ = holderMargin;
    if (sections.empty() || !tool_) return 0;
    const float e = tool_->BasePoint()[2];
    const KvHolderSection& first = sections[0];
    const double z0 = first.z;
    const double toolRadius = tool_->Radius();
    // A section wider than the tool keeps the clearance from the work; one within the tool's
    // width is a shank that the cutter's own checks already cover.
    auto grown = [&](double half) {
        return half > toolRadius + kSizeMargin ? half + clearance : half;
    };

    double sizeA = first.sizeA;
    if (sizeA > 2.0 * toolRadius + kSizeMargin) sizeA += 2.0 * clearance;
    holder_ = MakeHolderBase(first, sizeA, e + first.z);
    if (std::fabs(tiltAngle) > kNoAngle) holder_->SetTilt(pivotZ, tiltAngle, turnAngle);
    holder_->Build(kFullQuarter, holderTolerance_, first.partBits, false);

    double zmax = 0.0;
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const KvHolderSection& section = sections[i];
        zmax = std::max(zmax, static_cast<double>(section.z));
        StackSection(*holder_, section, grown(section.sizeA / 2.0), grown(section.sizeB / 2.0),
                     section.z - z0, false);
        holder_->SetPosition(0.0, 0.0, zmax + e + 1.0, false);
    }
    const double widen = clearance + extraClearance;
    for (const KvHolderSection& section : sections) {
        StackSection(*clearance_, section, section.sizeA / 2.0 + widen, section.sizeB / 2.0 + widen,
                     section.z, false);
        clearance_->SetPosition(0.0, 0.0, zmax + e + 1.0, false);
    }
    return 1;
}

int KvToolAssembly::BuildHolderPart(std::span<const KvHolderSection> sections, double clearance,
                                    double pivotZ) {
    builds_.push_back([rows = std::vector<KvHolderSection>(sections.begin(), sections.end()),
                       clearance,
                       pivotZ](KvToolAssembly& a) { a.BuildHolderPart(rows, clearance, pivotZ); });
    if (sections.empty() || !tool_) return 0;
    const float e = tool_->BasePoint()[2];
    const KvHolderSection& first = sections[0];
    const double toolRadius = tool_->Radius();
    auto grown = [&](double half) {
        return half > toolRadius + kSizeMargin ? half + clearance : half;
    };

    double sizeA = first.sizeA;
    if (sizeA > 2.0 * toolRadius + kSizeMargin) sizeA += 2.0 * clearance;
    holderPart_ =
        std::make_unique<KvPolyToolFlat>(sizeA, 0.0, 0.0f, 0.0f, e + first.z, referenceFlag_);
    FollowHolderTilt(*holderPart_, pivotZ);
    holderPart_->Build(kFullQuarter, holderTolerance_, first.partBits, false);
    double zmax = 0.0;
    for (const KvHolderSection& section : sections) {
        zmax = std::max(zmax, static_cast<double>(section.z));
        StackSection(*holderPart_, section, grown(section.sizeA / 2.0), grown(section.sizeB / 2.0),
                     section.z, true);
        holderPart_->SetPosition(0.0, 0.0, zmax + e + 1.0, false);
    }
    return 1;
}

int KvToolAssembly::BuildTaper(double topDiameter, double height, double clearance, double pivotZ) {
    builds_.push_back(
        [=](KvToolAssembly& a) { a.BuildTaper(topDiameter, height, clearance, pivotZ); });
    if (!tool_) return 0;
    const float e = tool_->BasePoint()[2];
    taper_ = std::make_unique<KvPolyToolFlat>(2.0 * tool_->Radius() + 2.0 * clearance, 0.0, 0.0f,
                                              0.0f, e, referenceFlag_);
    FollowHolderTilt(*taper_, pivotZ);
    taper_->Build(kFullQuarter, holderTolerance_, kClearanceId, false);
    taper_->AddCircleSection(clearance + topDiameter / 2.0, height, holderTolerance_, kClearanceId);
    taper_->SetPosition(0.0, 0.0, e + 1.0, false);
    return 1;
}
