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
// A cutting length at or below this asks for no shank; the flat cutter then gets one of 1 mm.
constexpr double kNoCuttingLength = -1000.0;

// The four cutters that share the tool's type, in the order nominal, inner, reduced, enlarged.
enum Variant { kNominal = 0, kInner, kReduced, kEnlarged, kVariantCount };

}  // namespace

KvToolAssembly::KvToolAssembly(const Shape& shape)
    : referenceFlag_(shape.referenceFlag),
      tolerance_(shape.tolerance),
      holderTolerance_(2.0 * shape.tolerance),
      innerOffset_(1.05 * shape.offsetU),
      cuttingLength_(shape.cuttingLength) {
    BuildCutters(shape);
}

KvToolAssembly::~KvToolAssembly() = default;

void KvToolAssembly::BuildCutters(const Shape& shape) {
    const int ref = referenceFlag_;
    const auto bz = static_cast<float>(shape.baseZ);
    const double c = shape.angle;
    const double e = shape.insertHeight;
    double d = shape.diameter;
    double s = shape.secondSize;
    double length = shape.cuttingLength;
    auto diameters = [&](double nominal) {
        return std::array<double, kVariantCount>{nominal, nominal - 2.0 * innerOffset_,
                                                 nominal - 2.0 * shape.offsetW,
                                                 nominal + 2.0 * shape.offsetV};
    };
    std::array<ToolPtr, kVariantCount> cutters;
    ToolPtr clearance;

    switch (shape.type) {
        case kFlat: {
            const auto dia = diameters(d);
            for (int i = 0; i < kVariantCount; ++i) {
                cutters[i] = std::make_unique<KvPolyToolFlat>(dia[i], i == kNominal ? s : 0.0, 0.0f,
                                                              0.0f, bz, ref);
            }
            clearance = std::make_unique<KvPolyToolFlat>(d, s, 0.0f, 0.0f, bz, ref);
            if (length <= kNoCuttingLength) length = 1.0;
            break;
        }
        case kBall: {
            const auto dia = diameters(d);
            const std::array<double, kVariantCount> balls = {s, s - innerOffset_, s - shape.offsetW,
                                                             s + shape.offsetV};
            for (int i = 0; i < kVariantCount; ++i) {
                cutters[i] =
                    std::make_unique<KvPolyToolBall>(dia[i], balls[i], 0.0f, 0.0f, bz, ref);
            }
            clearance = std::make_unique<KvPolyToolBall>(d, s, 0.0f, 0.0f, bz, ref);
            break;
        }
        case kCornerRadius: {
            const auto dia = diameters(d);
            for (int i = 0; i < kVariantCount; ++i) {
                cutters[i] = std::make_unique<KvPolyToolRadius>(dia[i], s, 0.0f, 0.0f, bz, ref);
            }
            clearance = std::make_unique<KvPolyToolRadius>(d, s, 0.0f, 0.0f, bz, ref);
            break;
        }
        case kDrill: {
            s = 0.0;
            const auto pointHeight =
                static_cast<float>(std::tan((90.0 - c / 2.0) * polytool::kDegree) * d / 2.0);
            length = std::max(length, static_cast<double>(pointHeight));
            const auto dia = diameters(d);
            for (int i = 0; i < kVariantCount; ++i) {
                cutters[i] = std::make_unique<KvPolyToolDrill>(dia[i], c, 0.0f, 0.0f, bz, ref);
            }
            clearance = std::make_unique<KvPolyToolDrill>(d, c, 0.0f, 0.0f, bz, ref);
            break;
        }
        case kTaper:
        case kChamfer: {
            // A taper cutter is the chamfer whose top diameter the taper reaches at L.
            if (shape.type == kTaper) d += 2.0 * length * std::tan(c * polytool::kDegree);
            const auto dia = diameters(d);
            for (int i = 0; i < kVariantCount; ++i) {
                cutters[i] =
                    std::make_unique<KvPolyToolChamfer>(dia[i], c, length, 0.0f, 0.0f, bz, ref);
            }
            clearance = std::make_unique<KvPolyToolChamfer>(d, c, length, 0.0f, 0.0f, bz, ref);
            break;
        }
        case kRoundInsert:
        case kSquareInsert: {
            double inner;
            bool cornered = true;
            if (shape.type == kSquareInsert) {
                inner = d - 2.0 * shape.insertWidth;
                cornered = s > 0.01;
                if (!cornered) s = 0.0;
            } else {
                inner = s > e ? d - 2.0 * (std::sqrt(s * s - (s - e) * (s - e)) + s) : d - 4.0 * s;
            }
            const double recess = e + 1.0;
            auto make = [&](double diameter) -> ToolPtr {
                if (cornered) {
                    return std::make_unique<KvPolyToolRadiusSA>(diameter, s, recess, inner, 0.0f,
                                                                0.0f, bz, ref);
                }
                return std::make_unique<KvPolyToolFlatSA>(diameter, 0.0, recess, inner, 0.0f, 0.0f,
                                                          bz, ref);
            };
            const auto dia = diameters(d);
            for (int i = 0; i < kVariantCount; ++i) cutters[i] = make(dia[i]);
            clearance = make(d);
            body_ = std::make_unique<KvPolyToolFlat>(inner, 0.0, 0.0f, 0.0f, static_cast<float>(e),
                                                     ref);
            break;
        }
        case kLensBarrel: {
            const auto dia = diameters(d);
            for (int i = 0; i < kVariantCount; ++i) {
                cutters[i] = std::make_unique<KvPolyToolGarea>(dia[i], s, shape.barrelHeight,
                                                               shape.barrelRadius, shape.lensRadius,
                                                               0.0f, 0.0f, bz, ref);
            }
            clearance =
                std::make_unique<KvPolyToolGarea>(d, s, shape.barrelHeight, shape.barrelRadius,
                                                  shape.lensRadius, 0.0f, 0.0f, bz, ref);
            break;
        }
        default:
            return;
    }
    tool_ = std::move(cutters[kNominal]);
    inner_ = std::move(cutters[kInner]);
    reduced_ = std::move(cutters[kReduced]);
    enlarged_ = std::move(cutters[kEnlarged]);
    clearance_ = std::move(clearance);

    KvPolyTool* const tilted[] = {tool_.get(), inner_.get(), reduced_.get(), enlarged_.get(),
                                  clearance_.get()};
    if (std::fabs(shape.tiltAngle) > kNoAngle || std::fabs(shape.turnAngle) > kNoAngle) {
        // A corner-radius cutter measured from its corner centre turns about that centre.
        const double pivot = (ref == 1 && shape.type == kCornerRadius) ? 0.0 : shape.pivotZ;
        for (KvPolyTool* solid : tilted) solid->SetTilt(pivot, shape.tiltAngle, shape.turnAngle);
    }
    const double t = tolerance_;
    for (KvPolyTool* solid : {tool_.get(), inner_.get(), reduced_.get(), enlarged_.get()}) {
        solid->Build(kFullQuarter, t, shape.faceId, true);
    }
    clearance_->Build(kFullQuarter, holderTolerance_, kClearanceId, false);
    if (body_) body_->Build(kFullQuarter, t, kBodyId, false);

    if (s < length) {
        if (ref) length -= s;
        const double r = d / 2.0;
        tool_->AddCircleSection(r, length, t, shape.faceId);
        inner_->AddCircleSection(r - innerOffset_, length, t, shape.faceId);
        reduced_->AddCircleSection(r - shape.offsetW, length, t, shape.faceId);
        enlarged_->AddCircleSection(r + shape.offsetV, length, t, shape.faceId);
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

int KvToolAssembly::BuildHolder(std::span<const KvHolderSection> sections, float holderMargin,
                                double clearance, double extraClearance, double pivotZ,
                                double tiltAngle, double turnAngle) {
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
