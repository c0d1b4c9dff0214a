#pragma once

// A holder (chuck or tool holder) as a profile along the tool axis: rows of cross-sections (a
// circle, a rectangle, a half cylinder or a polygon) at heights above the holder's lower end,
// each belonging to one of the ten named holder parts. The solid between two consecutive rows
// is lofted through both, so a holder is a loft through its rows.
//
// Text form inside the holder file:
//
//   NAME = BT40-ER32
//   MIN_CLAMP = 20.000000
//   ANGLE1 = 0.000000
//   ANGLE2 = 0.000000
//   NUMSEG = 3
//   DATA = 0 0 0.000000 40.000000 0.000000 0.000000 0.000000    (part kind z diameter Y size
//   DATA = 0 4 30.000000 0.000000 0.000000 0.000000 0.000000     centre X centre Y)
//   NUMPOLY = 3                                                  (a polygon row's points)
//   POINT = 20.000000 0.000000
//   ...
//   # (END OF SEGMENT)

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/KvHolderSection.h"

class KvOutline2D;
class KvSectionRows;
class KvTextFile;
class KvTextReader;

struct KvHolderSegment {
    // Kinds; any other value is drawn and built as a circle.
    static constexpr int kCircle = 0;
    static constexpr int kRectangle = 1;
    static constexpr int kHalfRound = 2;
    static constexpr int kPolygon = 4;

    using Point2 = KvHolderSection::Point2;

    int part = 0;  // part index 0..9 (shown as 1..10)
    int kind = kCircle;
    double z = 0;         // height above the holder's lower end
    double diameter = 0;  // circle diameter; X side of a rectangle; length of a half cylinder
    double ySize = 0;     // Y side of a rectangle; diameter of a half cylinder
    double centreX = 0;   // offset of a rectangle's or half cylinder's centre
    double centreY = 0;
    std::vector<Point2> points;  // polygon outline

    int PointCount() const { return static_cast<int>(points.size()); }
    // Copies the points; a row that gets points becomes a polygon.
    void SetPolygon(std::span<const Point2> outline);
    // The outline's points as the polygon.
    void SetPolygonFromOutline(const KvOutline2D& outline);
    // The points after a polygon's DATA line: "NUMPOLY = n", then up to n "POINT = x y" lines
    // (at most KvHolder::kMaxPoints kept). Ends after the n-th point, before a comment line or
    // before any other line, which are left to the holder.
    void ReadPolygon(KvTextReader& in);
    // "NUMPOLY = n" and the POINT lines; 1 when written.
    int WritePolygon(KvTextFile& out) const;
};

class KvHolder {
public:
    // Rows and polygon points a holder takes from a file or a description; the rest of a
    // longer list is read past.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxPoints = 65536;

    // ReadXml results.
    static constexpr int kXmlRead = 1;
    static constexpr int kXmlNotOpened = 0;
    static constexpr int kXmlRefused = -1;
    // Bytes of a holder description that ReadXml looks at.
    static constexpr std::size_t kXmlReadBytes = 8192;

    int RowCount() const { return static_cast<int>(rows.size()); }

    // Reads one holder from the reader's position over what the holder holds. Until NAME,
    // comment lines are passed over; after it, a comment line ends the holder, as does the
    // last row that NUMSEG announced. The rows are those read (a NUMSEG that promises more
    // counts only those present). True when a NAME line was read; the sizes are updated.
    bool Read(KvTextReader& in);
    // The holder's text form; 1 when written.
    int Write(KvTextFile& out) const;
    // Builds the holder from a holder description XML file (its first kXmlReadBytes bytes):
    // each <part order="n"> with its <diameter> and <height> gives two circle rows 2n and 2n+1
    // of part 0, from the height reached so far up by its height; the name is "HOLDER-" and
    // the <id>. MIN_CLAMP and the angles stay. kXmlRead; kXmlNotOpened; kXmlRefused (the
    // holder unchanged) for a negative part order or one beyond kMaxRows, or a value cut off
    // by the end of the text.
    int ReadXml(const std::string& path);
    // Everything but the used flag; the sizes are recomputed.
    void CopyFrom(const KvHolder& source);
    // Height (the largest z, at least 0), steps (rows higher than the row before, the first
    // compared with 0) and base diameter (the largest among rows below z 0.0001).
    void UpdateSize();
    // Appends one section per row from z = base z, up to the cut height when it is at least
    // 1e-6: the first row above it ends the rows, and the last section below it is repeated
    // at base z + cut height (not after a polygon) to close the profile flat. When this
    // holder adds no row below the cut, the repeated section is the row the table already
    // held, if `continuesStack` allows it (a holder stacked on another). Rows that find no
    // room are counted in the table as cut off. Returns the rows added.
    int ToShape(double baseZ, double cutHeight, KvSectionRows& out, bool continuesStack) const;

    std::string name;
    std::vector<KvHolderSegment> rows;
    // Set when the calculation run took the holder; never stored.
    std::uint8_t used = 0;
    double minClamp = 0;  // MIN_CLAMP: minimum gripping length
    double angle1 = 0;    // ANGLE1, ANGLE2: tilt and turn angle, 0 for an upright holder
    double angle2 = 0;

    // Derived by UpdateSize.
    int stepCount = 0;
    double baseDiameter = 0;
    double height = 0;
};

// The section of a row: sizes narrowed to float, z raised by the base z, the part's bit
// (0x20000 for part 0, 0x40000 for part 1, ...; the shift taken modulo 32), the polygon's points.
KvHolderSection SectionOfRow(const KvHolderSegment& row, double baseZ);
