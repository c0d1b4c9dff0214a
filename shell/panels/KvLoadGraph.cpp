/*
 * Turns the text of a load report into per-column values and pixels, and answers questions about
 * positions on the result. Draw feeds each row to a KvSmoothWindow, takes the smoothed centre
 * value back, and lets Place file it under one normal and one wide column. Runs then converts the
 * column extremes to pixel rows, and Paint fills the images from them. SetSize has to come before
 * Draw because it allocates the images that Paint writes into. The picking, distance and slider
 * methods work from the state Draw leaves, and KvDrawLoadReport adds the file reading and the
 * messages.
 */
#include "shell/panels/KvLoadGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "foundation/KvMsgText.h"
#include "foundation/KvTextLimits.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"

void KvSmoothWindow::Reset(float smoothing) {
    // The arrays keep their old contents, since count bounds what is read from them.
    count = 0;
    length = smoothing;
    first_ = true;
}

void KvSmoothWindow::Push(int lineIndex, float cumulative, float original, float optimised) {
    if (count == kSize) {
        // Entries are held oldest first, so a full window drops index 0 and moves the rest down
        // one place. The ranges overlap, which memmove allows and memcpy does not.
        std::memmove(segment, segment + 1, sizeof(float) * (kSize - 1));
        std::memmove(distance, distance + 1, sizeof(float) * (kSize - 1));
        std::memmove(load, load + 1, sizeof(float) * (kSize - 1));
        std::memmove(optLoad, optLoad + 1, sizeof(float) * (kSize - 1));
        std::memmove(line, line + 1, sizeof(int) * (kSize - 1));
        count = kSize - 1;
    }
    // The first entry of a draw measures from the start of the path.
    const float previous = first_ ? 0.0f : distance[count - 1];
    first_ = false;
    // The report gives cumulative distances, while the average needs the length of each move:
    // distances 3 and 5 give segments 3 and 2.
    segment[count] = cumulative - previous;
    distance[count] = cumulative;
    load[count] = original;
    optLoad[count] = optimised;
    line[count] = lineIndex;
    ++count;
}

bool KvSmoothWindow::TakeCentre(Centre& centre) const {
    if (count <= kCentre) return false;
    // The centre has ten newer entries after it. With 11 entries held it is index 0 and has no
    // older neighbours; with 21 it is index 10 and has ten on each side.
    const int c = count - kCentre - 1;
    centre.line = line[c];
    centre.distance = distance[c];
    const float own = segment[c];
    // A move longer than the smoothing length keeps its own loads, with no neighbours mixed in.
    if (own > length) {
        centre.original = load[c];
        centre.optimised = optLoad[c];
        return true;
    }
    // Each side may reach this far beyond the centre move. With length 1.0 and a centre move of
    // 0.4 the reach is 0.6 on both sides.
    const float reach = length - own;
    float sumO = own * load[c];
    float sumP = own * optLoad[c];
    float back = 0;
    for (int i = c - 1; i >= 0; --i) {
        back += segment[i];
        sumO += segment[i] * load[i];
        sumP += segment[i] * optLoad[i];
        // Tested after adding, so the move that crosses the reach still counts in full. With a
        // reach of 0.6 and moves of 0.5, two are taken and back ends at 1.0.
        if (back > reach) break;
    }
    float ahead = 0;
    for (int i = c + 1; i < count; ++i) {
        ahead += segment[i];
        sumO += segment[i] * load[i];
        sumP += segment[i] * optLoad[i];
        if (ahead > reach) break;
    }
    const float weight = own + back + ahead;
    // Moves of no length would make this a division by zero, so such a centre gets a load of 0.
    if (weight > 0.000001f) {
        centre.original = sumO / weight;
        centre.optimised = sumP / weight;
    } else {
        centre.original = 0;
        centre.optimised = 0;
    }
    return true;
}

void KvLoadGraph::Columns::Reset(int count) {
    // The minimum starts above the maximum on purpose: Runs recognises a column that received no
    // value by lo > hi.
    minO.assign(count, 1000000.0f);
    maxO.assign(count, -1000000.0f);
    minP.assign(count, 1000000.0f);
    maxP.assign(count, -1000000.0f);
    lowO.assign(count, 0);
    highO.assign(count, 0);
    lowP.assign(count, 0);
    highP.assign(count, 0);
    line.assign(count, -1);
}

void KvLoadGraph::SetSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // The cast comes first so that the product is computed in size_t and not in int.
    normal_.assign(static_cast<std::size_t>(width_) * height_, 0);
    wide_.assign(static_cast<std::size_t>(width_) * 10 * height_, 0);
    cols_.Reset(width_);
    wideCols_.Reset(width_ * 10);
}

void KvLoadGraph::Clear(vq::ColorRef background) {
    std::fill(normal_.begin(), normal_.end(), background);
    std::fill(wide_.begin(), wide_.end(), background);
    cols_.Reset(width_);
    wideCols_.Reset(width_ * 10);
    total_ = 0;
    loadDecimals_ = kDefaultDecimals;
}

namespace {

// The report's lines, each without its line end.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The views point into the caller's text and are valid only as long as it is. A final line end
    // adds no empty line, so the last element is the report's real last line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Rows are parsed the way the report was always read ("%f,%f,%f,%f,%d,%d,%d"): seven numbers,
// the line number only on a block's first row; how many were read.
int ScanRow(std::string_view line, float v[4], int n[3]) {
    vq::NumberScanner scan(line);
    int fields = 0;
    for (; fields < 7; ++fields) {
        // Every field but the first needs a comma before it. Reading stops at the first mismatch,
        // so a line that does not start with a number gives 0.
        if (fields > 0 && !scan.Literal(',')) break;
        if (!(fields < 4 ? scan.Float(v[fields]) : scan.Int(n[fields - 4]))) break;
    }
    return fields;
}

void Update(std::vector<float>& lo, std::vector<float>& hi, int c, float value) {
    lo[c] = std::min(lo[c], value);
    hi[c] = std::max(hi[c], value);
}

int PixelRow(float value, float scale, int height) {
    // Rows count upward from the bottom here. With scale 10 and height 100, a value of 5 gives
    // 50.5 and row 50, and a value of 10 gives 100.5, which is held at row 99. A scale of 0 with
    // value 0 gives not-a-number and so row 0.
    const float quotient = value / scale;
    const float product = quotient * static_cast<float>(height);
    const double row = static_cast<double>(product) + 0.5;
    if (!(row >= 0)) return 0;  // below 0 or not a number
    if (row >= height) return height - 1;
    return static_cast<int>(row);
}

}  // namespace

void KvLoadGraph::Place(const KvSmoothWindow::Centre& centre, double total) {
    const double normal = centre.distance / total * width_;
    // Written as a negated range so that not-a-number is refused too. Values between -1 and 0
    // truncate to column 0, and a point at the full distance maps to column W and is not placed.
    if (!(normal > -1.0 && normal < width_)) return;
    const int c = static_cast<int>(normal);
    // This must precede Update, which raises maxO. The column thus remembers the line of its
    // highest original load, and the earlier line wins a tie.
    if (centre.original > cols_.maxO[c]) cols_.line[c] = centre.line;
    Update(cols_.minO, cols_.maxO, c, centre.original);
    Update(cols_.minP, cols_.maxP, c, centre.optimised);
    // The wide column is computed afresh from the distance, because ten times the truncated normal
    // column would lose the finer position.
    const double wide = centre.distance / total * (10.0 * width_);
    if (!(wide > -1.0 && wide < 10.0 * width_)) return;
    const int c10 = static_cast<int>(wide);
    if (centre.original > wideCols_.maxO[c10]) wideCols_.line[c10] = centre.line;
    Update(wideCols_.minO, wideCols_.maxO, c10, centre.original);
    Update(wideCols_.minP, wideCols_.maxP, c10, centre.optimised);
}

void KvLoadGraph::Runs(Columns& cols, bool normal) {
    const int count = static_cast<int>(cols.line.size());
    auto curve = [&](std::vector<float>& lo, std::vector<float>& hi, std::vector<int>& low,
                     std::vector<int>& high) {
        for (int j = 0; j < count; ++j) {
            // An empty column continues at the top value of its left neighbour. As that neighbour
            // has already been filled, one value carries across a gap of any width; before the
            // first value the curve lies at 0.
            if (lo[j] > hi[j]) {
                const float before = j > 0 ? hi[j - 1] : 0.0f;
                lo[j] = before;
                hi[j] = before;
            }
            low[j] = PixelRow(lo[j], scaleMax_, height_);
            high[j] = PixelRow(hi[j], scaleMax_, height_);
            if (low[j] > high[j]) low[j] = high[j] = 0;
            if (j > 0) {
                // Joins neighbouring runs so that the curve has no vertical gaps. After a run of
                // rows 2 to 4, a run of 9 to 11 is stretched down to start at 5; in the opposite
                // order, the run of 2 to 4 is stretched up to end at 8.
                if (low[j] > high[j - 1]) low[j] = high[j - 1] + 1;
                if (low[j - 1] > high[j]) high[j] = low[j - 1] - 1;
            }
        }
    };
    if (normal) {
        for (int j = 0; j < count; ++j) {
            // Gives each normal column a line to answer with, taken from the left. Wide columns
            // without a value keep -1, which LineOfColumn passes on.
            if (cols.line[j] == -1) cols.line[j] = j > 0 ? cols.line[j - 1] : 0;
        }
    }
    curve(cols.minO, cols.maxO, cols.lowO, cols.highO);
    curve(cols.minP, cols.maxP, cols.lowP, cols.highP);
}

void KvLoadGraph::Paint(std::vector<vq::ColorRef>& image, const Columns& cols, int width,
                        const Options& options) const {
    std::fill(image.begin(), image.end(), options.background);
    auto run = [&](int j, int low, int high, vq::ColorRef color) {
        for (int r = std::max(0, low); r <= high && r < height_; ++r) {
            // Runs count rows from the bottom, the image from the top, hence the flip.
            image[static_cast<std::size_t>(height_ - 1 - r) * width + j] = color;
        }
    };
    for (int j = 0; j < width; ++j) {
        if (options.showOriginal) run(j, cols.lowO[j], cols.highO[j], kOriginalColor);
        // Painted second, so the optimised curve covers the original where both share a pixel.
        if (options.showOptimised) run(j, cols.lowP[j], cols.highP[j], kOptimisedColor);
    }
}

KvLoadGraph::Status KvLoadGraph::Draw(std::string_view csv, const Options& options) {
    if (!options.showOriginal && !options.showOptimised) return kNothingShown;
    const std::vector<std::string_view> lines = SplitLines(csv);
    std::string_view last;
    for (std::string_view line : lines) last = line;
    double totalTime = 0;
    double total = 0;
    {
        vq::NumberScanner scan(last);
        // The report's last line must begin with the total time and the total distance. Empty text
        // fails here as well.
        if (!scan.Double(totalTime) || !scan.Literal(',') || !scan.Double(total)) return kCorrupt;
    }
    // Every column is the distance divided by this total: a report that ends at 0 mm, or whose
    // total is not a number, cannot be placed.
    if (!std::isfinite(total) || total <= 0) return kCorrupt;

    // Work on copies so that a refused report leaves the graph on show as it was.
    KvLoadGraph next = *this;
    next.cols_.Reset(width_);
    next.wideCols_.Reset(width_ * 10);
    KvSmoothWindow window;
    window.Reset(static_cast<float>(options.smoothing));
    float lowO = 1000000, highO = -1000000, lowP = 1000000, highP = -1000000;
    auto centre = [&] {
        KvSmoothWindow::Centre c;
        if (!window.TakeCentre(c)) return;
        lowO = std::min(lowO, c.original);
        highO = std::max(highO, c.original);
        lowP = std::min(lowP, c.optimised);
        highP = std::max(highP, c.optimised);
        next.Place(c, total);
    };
    int lineIndex = 0;
    int rows = 0;
    float lastDistance = 0;
    for (std::string_view line : lines) {
        float v[4] = {};
        int n[3] = {};
        const int fields = ScanRow(line, v, n);
        // The report counts lines from 1. Rows with six fields belong to the block begun earlier
        // and keep its index; lines with fewer fields are not load rows.
        if (fields == 7) lineIndex = n[2] - 1;
        if (fields < 6) continue;
        ++rows;
        window.Push(lineIndex, v[1], v[2], v[3]);
        lastDistance = v[1];
        centre();
    }
    // The smoothed entry lags ten behind the newest, so ten more pushes bring the last real rows
    // to the centre. They repeat the last distance, which makes their segments 0 and gives their
    // zero loads no weight.
    for (int i = 0; i < 10; ++i) {
        window.Push(lineIndex, lastDistance, 0, 0);
        centre();
    }
    if (rows <= 2) return kNotCalculated;

    next.largestOriginal_ = highO;
    next.largestOptimised_ = highP;
    float scale = 0;
    // Only curves on show set the scale, and it is never below 0. A hidden curve may exceed it;
    // PixelRow then holds it at the top row.
    if (options.showOriginal) scale = std::max(highO, 0.0f);
    if (options.showOptimised) scale = std::max(scale, highP);
    next.scaleMax_ = scale;
    // The decimals by the scale maximum: two above 1, one more for each tenth below.
    static constexpr std::pair<double, int> kDecimals[] = {
        {1.0, 2}, {0.1, 3}, {0.01, 4}, {0.001, 5}, {0.0001, 6}};
    // A scale of 0.5 is above 0.1 but not above 1, so it gets 3 decimals; 7 remains for scales of
    // 0.0001 or less.
    int decimals = 7;
    for (const auto& [above, digits] : kDecimals) {
        if (scale > above) {
            decimals = digits;
            break;
        }
    }
    const double factor = std::pow(10.0, decimals);
    next.loadDecimals_ = decimals;
    next.total_ = total;
    // Adds a half and truncates: with 3 decimals, 0.1237 becomes 124.2, then 124, then 0.124.
    auto round = [&](double v) { return static_cast<int>(factor * v + 0.5) / factor; };
    next.largestOriginal_ = round(next.largestOriginal_);
    next.largestOptimised_ = round(next.largestOptimised_);

    // Runs reads scaleMax_ and Paint reads the rows Runs sets, so this order is fixed.
    next.Runs(next.cols_, true);
    next.Runs(next.wideCols_, false);
    next.Paint(next.normal_, next.cols_, width_, options);
    next.Paint(next.wide_, next.wideCols_, width_ * 10, options);
    *this = std::move(next);
    return kDrawn;
}

vq::ColorRef KvLoadGraph::Pixel(int scale, int x, int y) const {
    const int width = scale ? width_ * 10 : width_;
    // There is no bounds check: x counts from the left of the whole image, offset included, and
    // callers must keep x and y inside it.
    return Image(scale)[static_cast<std::size_t>(y) * width + x];
}

double KvLoadGraph::DistanceAt(int scale, int offset, int column) const {
    const int columns = scale ? width_ * 10 : width_;
    const int first = scale ? offset : 0;
    // The offset matters only in the wide view. With 500 mm, W = 100, offset 450 and column 10,
    // this is 500 * 460 / 1000 = 230 mm.
    return total_ * (first + column) / columns;
}

int KvLoadGraph::LineOfColumn(int scale, int offset, int column) const {
    if (scale) {
        const int c = offset + column;
        if (c < 0 || c >= width_ * 10) return -1;
        return wideCols_.line[c];
    }
    if (column < 0 || column >= width_) return -1;
    return cols_.line[column];
}

bool KvLoadGraph::Pick(int scale, int offset, int x, int y, vq::ColorRef background,
                       Marker& marker) const {
    marker = Marker{};
    const int shift = scale ? offset : 0;
    auto at = [&](int px, int py) {
        // Pixels outside the image on show count as background.
        if (px < 0 || px >= width_ || py < 0 || py >= height_) return background;
        return Pixel(scale, shift + px, py);
    };
    static constexpr int kTries[][2] = {{0, 0},  {0, 1},  {-1, 0}, {-1, 1}, {1, 0},
                                        {1, 1},  {0, 2},  {-2, 0}, {2, 0},  {-2, 1},
                                        {-2, 2}, {-1, 2}, {1, 2},  {2, 1},  {2, 2}};
    // The clicked pixel is tried first, then nearby ones in table order, and the first that is not
    // background wins. The background passed in must therefore be the colour the image was painted
    // with.
    for (const auto& t : kTries) {
        const int px = x + t[0];
        const int py = y + t[1];
        const vq::ColorRef color = at(px, py);
        if (color == background) continue;
        // Climbs to the top of the pixels of the same colour, so the marker sits on the curve's
        // upper edge wherever its column was hit.
        int top = py;
        while (top > 0 && at(px, top - 1) == color) --top;
        marker.x = px;
        marker.y = top;
        return true;
    }
    return false;
}

int KvLoadGraph::WideOffset(int position) const {
    // The view covers a tenth of the wide image, so starting 5 percent earlier centres it on the
    // position. With W = 300, position 50 gives 1350, showing columns 1350 to 1649. The cap of 9 W
    // keeps a full view to the right of the offset.
    const int p = std::clamp(position - 5, 0, 99);
    return std::min(10 * width_ * p / 100, 9 * width_);
}

int KvLoadGraph::SliderPosition(double targetVolume) const {
    if (scaleMax_ == 0) return 0;
    const double share = targetVolume / scaleMax_ * 100;
    // Converting a double outside int's range is undefined, so huge shares and not-a-number stop
    // here.
    if (!(share > -1e9 && share < 1e9)) return 0;
    // The slider runs downward: 0 is the scale maximum. With a maximum of 8, a target of 2 is a
    // share of 25 and gives position 75.
    return std::clamp(100 - static_cast<int>(share), 0, 100);
}

double KvLoadGraph::VolumeAtSlider(int position) const {
    // Stopping at 99 keeps the proposal at one hundredth of the maximum or more, never 0 while
    // there is a scale.
    const int p = std::clamp(position, 0, 99);
    return scaleMax_ / 100.0 * (100 - p);
}

std::vector<vq::ColorRef> KvLoadGraph::Compose(int scale, int offset, Marker& marker,
                                               vq::ColorRef background) const {
    const int fw = width_ + 2;
    const int fh = height_ + 2;
    std::vector<vq::ColorRef> frame(static_cast<std::size_t>(fw) * fh, background);
    const int shift = scale ? offset : 0;
    for (int i = 0; i < height_; ++i) {
        for (int j = 0; j < width_; ++j) {
            frame[static_cast<std::size_t>(i + 1) * fw + j + 1] = Pixel(scale, shift + j, i);
        }
    }
    if (marker.x >= 0 && marker.y >= 0) {
        // The caller's marker is changed, not a copy, so it holds the shifted row afterwards.
        if (marker.y == 0) marker.y = 1;
        if (marker.y == height_ - 1) marker.y = height_ - 2;
        const int x = marker.x;
        const int y = marker.y;
        auto set = [&](int cx, int cy) {
            // Frame coordinates are one more than image coordinates, so a ring from x to x + 2
            // surrounds image pixel x. At the first and last image column, the side that would
            // fall on the border is left out.
            if (cx == x && x == 0) return;
            if (cx == x + 2 && x == width_ - 1) return;
            if (cx < 0 || cx >= fw || cy < 0 || cy >= fh) return;
            frame[static_cast<std::size_t>(cy) * fw + cx] = kMarkerColor;
        };
        for (int cx = x; cx <= x + 2; ++cx) {
            set(cx, y);
            set(cx, y + 2);
        }
        set(x, y + 1);
        set(x + 2, y + 1);
    }
    return frame;
}

bool KvGraphImagePoint(int px, int py, int frameLeft, int frameTop, int width, int height, int& x,
                       int& y) {
    // A frame at left 10 puts image column 0 at client x 11. Both outputs are written even when
    // the result is false.
    x = px - (frameLeft + 1);
    y = py - (frameTop + 1);
    return x >= 0 && x < width && y >= 0 && y < height;
}

bool KvDrawLoadReport(KvLoadGraph& graph, const std::string& csvPath,
                      const KvLoadGraph::Options& options) {
    if (!options.showOriginal && !options.showOptimised) return false;
    std::error_code error;
    // The error_code form does not throw; a failed query counts as no report.
    if (!std::filesystem::exists(csvPath, error)) {
        vq::ShowMessage(MsgText(MsgOf("CALC-MSG", "NO-CALC-DATA"),
                                "負荷計算がおこなわれていません。\n[ " + csvPath + " ]"));
        return false;
    }
    const vq::LimitedRead read = vq::ReadFileUpTo(csvPath, kMaxTextFileBytes);
    if (read.outcome != vq::LimitedRead::kRead) {
        vq::ShowMessage(MsgText(MsgOf("CALC-MSG", "NO-CALC-CSV"),
                                "負荷計算ファイル (csv) が開けません。\n[ " + csvPath + " ]"));
        return false;
    }
    switch (graph.Draw(read.bytes, options)) {
        case KvLoadGraph::kDrawn:
            return true;
        case KvLoadGraph::kNothingShown:
            return false;
        case KvLoadGraph::kCorrupt:
            vq::ShowMessage(
                MsgText(MsgOf("CALC-MSG", "ILLEGAL-CALC-CSV"), "負荷計算データが壊れています。"));
            return false;
        case KvLoadGraph::kNotCalculated:
            vq::ShowMessage(
                MsgText(MsgOf("CALC-MSG", "NO-CALC-DATA"), "負荷計算がおこなわれていません。"));
            return false;
    }
    return false;
}
