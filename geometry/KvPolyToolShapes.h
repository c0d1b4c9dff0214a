#pragma once

// The solids of cutters and holder parts: each Build makes the characteristic lower part of
// its shape and leaves its top ring open for the sections stacked above. Base point (bx, by,
// bz) is the centre of the lowest cross-section (the tip of a cutter); with the reference
// flag, corner-radius, ball, lens-barrel and insert cutters take bz as the centre of their
// corner or ball and lower their tip by the second size.

#include <vector>

#include "geometry/KvPolyTool.h"

// A flat end mill: a disc at the base.
class KvPolyToolFlat : public KvPolyTool {
public:
    KvPolyToolFlat(double diameter, double secondSize, float baseX, float baseY, float baseZ,
                   int referenceFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;
};

// A holder's lowest section: a rectangle plate of sides a by b (build flag 1) or a half-round
// block of length a and diameter b (any other build flag), centred at the offset.
class KvPolyToolBox : public KvPolyTool {
public:
    KvPolyToolBox(double sideA, double sideB, double offsetX, double offsetY, float baseX,
                  float baseY, float baseZ, int buildFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;

private:
    double offsetX_;
    double offsetY_;
};

// A flat plate through a polygon outline, at the height above the base.
class KvPolyToolLoop : public KvPolyTool {
public:
    KvPolyToolLoop(std::vector<Point2> points, double height, float baseX, float baseY,
                   float baseZ);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;

private:
    std::vector<Point2> points_;
    double height_;
};

// A chamfer cutter: a disc narrowed by the chamfer (angle from the axis) over its height.
class KvPolyToolChamfer : public KvPolyTool {
public:
    KvPolyToolChamfer(double diameter, double angle, double chamferHeight, float baseX, float baseY,
                      float baseZ, int referenceFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;

private:
    double chamferHeight_;
};

// A lens-barrel cutter: a lens bottom (sphere of the lens radius touching the tip), a corner
// and a barrel side (circle of the barrel radius at the barrel height).
class KvPolyToolGarea : public KvPolyTool {
public:
    KvPolyToolGarea(double diameter, double cornerSize, double barrelHeight, double barrelRadius,
                    double lensRadius, float baseX, float baseY, float baseZ, int referenceFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;

private:
    double LensExtent() const;
    double barrelHeight_;
    double barrelRadius_;
    double lensRadius_;
};

// A drill: a cone of the point angle.
class KvPolyToolDrill : public KvPolyTool {
public:
    KvPolyToolDrill(double diameter, double pointAngle, float baseX, float baseY, float baseZ,
                    int referenceFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;
};

// A corner-radius end mill.
class KvPolyToolRadius : public KvPolyTool {
public:
    KvPolyToolRadius(double diameter, double cornerRadius, float baseX, float baseY, float baseZ,
                     int referenceFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;

protected:
    // The corner arc rings from radius R - s at the height up to the angle; ring 0 is the
    // given rim. Returns the top arc ring.
    Ring AddCornerArc(const std::vector<KvPolyVertex*>& rim, double bottom, double angle,
                      int aroundCount, double tolerance, std::uint32_t faceId);
    // The number of arc steps of the corner: one when the tolerance exceeds the corner.
    int ArcCount(double tolerance) const;
};

// A ball end mill.
class KvPolyToolBall : public KvPolyTool {
public:
    KvPolyToolBall(double diameter, double ballRadius, float baseX, float baseY, float baseZ,
                   int referenceFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;
};

// Insert cutters: the cutting ring only, with a recess of the inner radius reaching the recess
// depth up from its bottom; the body inside the ring is a separate solid.
class KvPolyToolFlatSA : public KvPolyToolFlat {
public:
    KvPolyToolFlatSA(double diameter, double secondSize, double recessDepth, double innerDiameter,
                     float baseX, float baseY, float baseZ, int referenceFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;
    bool HasNeck() const override { return true; }

private:
    double innerRadius_;
    double recessDepth_;
};

class KvPolyToolRadiusSA : public KvPolyToolRadius {
public:
    KvPolyToolRadiusSA(double diameter, double cornerRadius, double recessDepth,
                       double innerDiameter, float baseX, float baseY, float baseZ,
                       int referenceFlag);
    int Build(double angle, double tolerance, std::uint32_t faceId, bool place) override;
    bool HasNeck() const override { return true; }

private:
    double innerRadius_;
    double recessDepth_;
};
