#include "geometry/KvGridSurface.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace {

constexpr double kMaxDirectionA = 100;  // a larger first direction value marks an invalid point
constexpr int kFirstGapColumn = 4;      // 0-based: three points before a gap are needed

bool IsPinionLine(const std::string& line) {
    return !line.empty() && line[0] == '*' && line.find("PINION") != std::string::npos;
}

struct GridExtent {
    int rows = 0;
    int cols = 0;
    std::int64_t lines = 0;
    long end = -1;  // where the grid's lines end: the next grid's first line or the file's end
    bool pinion = false;
};

// The counting pass: the largest row and column of the grid's point lines and their number.
GridExtent MeasureGrid(std::FILE* file) {
    GridExtent g;
    std::string line;
    for (;;) {
        const long start = std::ftell(file);
        if (!vq::ReadTextLine(file, line)) {
            g.end = start;
            break;
        }
        int rc[2];
        if (vq::NumberScanner(line).Ints(rc) == 2) {
            if (rc[0] < g.rows) {
                g.end = start;
                break;
            }
            g.rows = rc[0];
            g.cols = std::max(g.cols, rc[1]);
            ++g.lines;
        } else if (IsPinionLine(line)) {
            g.pinion = true;
        }
    }
    return g;
}

}  // namespace

KvGridSurface::KvGridSurface(std::FILE* file, bool pinion) {
    Read(file, pinion);
}

int KvGridSurface::Read(std::FILE* file, bool pinion) {
    points_.clear();
    rows_ = cols_ = 0;
    pinion_ = pinion;
    const long start = std::ftell(file);
    if (start < 0) return -1;
    const GridExtent g = MeasureGrid(file);
    pinion_ = pinion_ || g.pinion;
    const std::int64_t count = std::int64_t{g.rows} * g.cols;
    if (std::fseek(file, start, SEEK_SET) != 0 || g.end < 0 || g.rows < 1 || g.cols < 1 ||
        count != g.lines || count > kMaxPoints) {
        return -1;
    }
    try {
        points_.assign(static_cast<std::size_t>(count), KvGridPoint{});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    rows_ = g.rows;
    cols_ = g.cols;
    KvGridPoint previous;
    double step[3] = {0, 0, 0};
    std::string line;
    while (std::ftell(file) < g.end && vq::ReadTextLine(file, line)) {
        int rc[2];
        double v[6];
        vq::NumberScanner scan(line);
        int n = scan.Ints(rc);
        if (n == 2) n += scan.Doubles(v);
        if (n == 5) {
            v[3] = v[4] = 0;
            v[5] = 1;
        } else if (n != 8) {
            continue;
        }
        const int row = rc[0], col = rc[1];
        if (row < 1 || row > rows_ || col < 1 || col > cols_) continue;
        KvGridPoint p{v[0], v[1], v[2], v[3], v[4], v[5], KvGridPoint::kMeasured};
        const bool valid = std::abs(p.a) <= kMaxDirectionA && (pinion_ || p.c >= 0);
        if (valid) {
            if (col > 1) {
                step[0] = p.x - previous.x;
                step[1] = p.y - previous.y;
                step[2] = p.z - previous.z;
            }
        } else {
            // The row goes on in a straight line from its last step.
            if (col > 1) {
                p.x = previous.x + step[0];
                p.y = previous.y + step[1];
                p.z = previous.z + step[2];
            }
            p.a = previous.a;
            p.b = previous.b;
            p.c = previous.c;
            p.state = KvGridPoint::kFilled;
        }
        previous = p;
        if (pinion_) {
            p = {-p.z, p.y, p.x, -p.c, p.b, p.a, p.state};
        }
        points_[static_cast<std::size_t>(row - 1) * cols_ + (col - 1)] = p;
    }
    if (pinion_) FillPinionGaps();
    std::fseek(file, g.end, SEEK_SET);
    return 0;
}

// Fills the missing or invalid points of each row of a pinion grid by quadratic extrapolation
// from three points j apart before them; the spacing j grows by one at every fourth column
// past the first gap, so longer gaps are bridged from further back.
void KvGridSurface::FillPinionGaps() {
    auto known = [](const KvGridPoint& p) {
        return p.state == KvGridPoint::kExtrapolated || p.state == KvGridPoint::kMeasured;
    };
    for (int row = 0; row < rows_; ++row) {
        KvGridPoint* p = points_.data() + static_cast<std::size_t>(row) * cols_;
        int j = 1, k = 4;
        for (int l = kFirstGapColumn; l < cols_; ++l) {
            if (p[l].state != KvGridPoint::kNoLine && p[l].state != KvGridPoint::kFilled) continue;
            if (l >= k + 4) {
                j += 1;
                k += 4;
            }
            if (l < k || !known(p[l - j]) || !known(p[l - k])) continue;
            const KvGridPoint &p1 = p[l - j], &p2 = p[l - 2 * j], &p3 = p[l - 3 * j];
            auto extrapolate = [](double a1, double a2, double a3) { return 3 * a1 - 3 * a2 + a3; };
            p[l] = {extrapolate(p1.x, p2.x, p3.x), extrapolate(p1.y, p2.y, p3.y),
                    extrapolate(p1.z, p2.z, p3.z), extrapolate(p1.a, p2.a, p3.a),
                    extrapolate(p1.b, p2.b, p3.b), extrapolate(p1.c, p2.c, p3.c),
                    KvGridPoint::kExtrapolated};
        }
    }
}

void KvGridSurface::GetBounds(std::array<double, 6>& box, int mode) const {
    if (mode == 1) box = {10000, 10000, 10000, -10000, -10000, -10000};
    if (mode == 2) box = {0, 0, 0, 0, 0, 0};
    for (const KvGridPoint& p : points_) {
        const double at[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            box[i] = std::min(box[i], at[i]);
            box[i + 3] = std::max(box[i + 3], at[i]);
        }
    }
}
