#pragma once

// A surface measured as a grid of points, read from a text work file: point lines
// "row column x y z [a b c]" (rows and columns from 1, the direction a, b, c defaulting to
// 0, 0, 1), a "*" line containing "PINION" marking a pinion grid. A work file holds two grids
// one after the other: a row number smaller than an earlier one begins the next grid, which a
// second KvGridSurface reads from where the first stopped. Points given as invalid are filled
// from the row's last step; a pinion grid is turned a quarter turn about Y and the gaps at its
// row ends are extrapolated.

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

struct KvGridPoint {
    // What a point holds.
    static constexpr int kNoLine = 0;        // no line gave it: it stays at the origin
    static constexpr int kFilled = 1;        // its line was invalid; filled from the row
    static constexpr int kExtrapolated = 2;  // a gap of a pinion grid
    static constexpr int kMeasured = 3;

    double x = 0, y = 0, z = 0;
    double a = 0, b = 0, c = 0;
    int state = kNoLine;
};

class KvGridSurface {
public:
    // The most points a grid may have; larger grids are refused.
    static constexpr std::int64_t kMaxPoints = std::int64_t{1} << 24;

    // Reads one grid from the file's position (see Read); a failed read leaves no points.
    KvGridSurface(std::FILE* file, bool pinion);

    // Reads one grid from the file's position: 0, with the file left where the grid ends; -1,
    // with no points and the file back where it was, when the point lines found do not make a
    // full grid of rows x cols (or one larger than kMaxPoints). Only lines of the grid itself
    // are taken, and only rows 1..rows and columns 1..cols.
    int Read(std::FILE* file, bool pinion);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    bool Pinion() const { return pinion_; }
    const std::vector<KvGridPoint>& Points() const { return points_; }
    // Point (row, col), both from 1.
    const KvGridPoint& At(int row, int col) const {
        return points_[static_cast<std::size_t>(row - 1) * cols_ + (col - 1)];
    }

    // Widens the box (min x, min y, min z, max x, max y, max z) by every point; mode 1 first
    // sets it to 10000 / -10000, mode 2 to zero, any other mode keeps it as given.
    void GetBounds(std::array<double, 6>& box, int mode) const;

private:
    void FillPinionGaps();

    std::vector<KvGridPoint> points_;
    int rows_ = 0;
    int cols_ = 0;
    bool pinion_ = false;
};
