#pragma once

// One cross-section of a holder, stacked upwards, as the holder library hands a holder's shape
// to the tool assembly: the assembly lofts its solids through consecutive sections.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct KvHolderSection {
    // Section types; any other value is a circle.
    static constexpr std::int32_t kCircle = 0;
    static constexpr std::int32_t kRectangle = 1;
    static constexpr std::int32_t kHalfRound = 2;
    static constexpr std::int32_t kPolygon = 4;

    using Point2 = std::array<double, 2>;

    // Diameter of a circle; side along X of a rectangle; length of a half-round block. For the
    // first section also the width compared with the tool.
    float sizeA = 0.0f;
    float sizeB = 0.0f;  // side along Y of a rectangle; diameter of a half-round block
    float z = 0.0f;      // height above the tool's base (its tip)
    // Face id of the section's faces: the marks that a contact of this section sets in a
    // move's flag word (bits 16 to 31).
    std::uint32_t partBits = 0;
    std::int32_t type = kCircle;
    float centreX = 0.0f;  // centre of a rectangle or half-round block
    float centreY = 0.0f;
    std::vector<Point2> points;  // outline of a polygon section

    std::int32_t PointCount() const { return static_cast<std::int32_t>(points.size()); }
    void FreePoints();
    // The destination becomes a copy of the source, points included.
    static void Copy(KvHolderSection& destination, const KvHolderSection& source);
    // Nothing for no points; otherwise the points and type polygon.
    void SetPolygon(std::span<const Point2> outline);
};
