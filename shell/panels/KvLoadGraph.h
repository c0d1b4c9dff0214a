#pragma once

// The load graph's arithmetic, without a window: reads a CSV load report, smooths the loads
// along the path, and turns them into two images of COLORREF pixels (row 0 at the top), the
// normal one W x H and the wide one 10 W x H. The panel shows them through picture controls and
// asks this object which NC line lies behind a clicked column.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DrawSurface.h"

// Length-weighted moving average over the last 21 moves; the value of the eleventh newest
// entry is the one smoothed.
struct KvSmoothWindow {
    static constexpr int kSize = 21;
    static constexpr int kCentre = 10;

    int count = 0;
    float length = 0;
    float segment[kSize] = {};
    float distance[kSize] = {};
    float load[kSize] = {};
    float optLoad[kSize] = {};
    int line[kSize] = {};

    void Reset(float smoothing);
    void Push(int lineIndex, float cumulative, float original, float optimised);
    struct Centre {
        int line = 0;
        float distance = 0;
        float original = 0;
        float optimised = 0;
    };
    // False while fewer than 11 entries are held.
    bool TakeCentre(Centre& centre) const;

private:
    bool first_ = true;
};

class KvLoadGraph {
public:
    static constexpr vq::ColorRef kOriginalColor = 0xFF00FF;
    static constexpr vq::ColorRef kOptimisedColor = 0x00CC00;
    static constexpr vq::ColorRef kMarkerColor = 0x0000FF;

    enum Status {
        kDrawn,
        kNothingShown,   // both curves switched off: nothing changes
        kCorrupt,        // the last line gives no total, or a total distance of 0 or not a number
        kNotCalculated,  // at most two rows
    };
    struct Options {
        bool showOriginal = true;
        bool showOptimised = true;
        double smoothing = 1.0;
        vq::ColorRef background = 0xF0F0F0;
    };

    // Sets the picture size (W x H) and empties both images.
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Fills both images with the background; no report is on show afterwards.
    void Clear(vq::ColorRef background);

    // Draws the report's text. On anything but kDrawn the images and values stay as they were.
    Status Draw(std::string_view csv, const Options& options);

    // 0 = "x1", 1 = "x10"
    const std::vector<vq::ColorRef>& Image(int scale) const { return scale ? wide_ : normal_; }
    vq::ColorRef Pixel(int scale, int x, int y) const;

    double LargestOriginal() const { return largestOriginal_; }
    double LargestOptimised() const { return largestOptimised_; }
    float ScaleMaximum() const { return scaleMax_; }
    // The decimals the loads are rounded to, chosen by the scale maximum.
    int LoadDecimals() const { return loadDecimals_; }
    // The path length of the report on show, mm (the right end of the normal image); 0 for none.
    double TotalDistance() const { return total_; }
    // The path length at the left edge of column `column` of the view on show, mm (column W is
    // its right end).
    double DistanceAt(int scale, int offset, int column) const;

    // The line index (0-based) behind a column of the image on show, -1 for none.
    int LineOfColumn(int scale, int offset, int column) const;

    // Picking at image pixel (x, y) of the view on show (the wide image from offset): the marker
    // found near it, or false (marker cleared) on the background.
    struct Marker {
        int x = -1;
        int y = -1;
    };
    bool Pick(int scale, int offset, int x, int y, vq::ColorRef background, Marker& marker) const;

    // The first wide column shown for track bar position p.
    int WideOffset(int position) const;
    // The load slider for a target cut volume, and the volume the slider proposes.
    int SliderPosition(double targetVolume) const;
    double VolumeAtSlider(int position) const;

    // The view on show as the frame shows it: a one-pixel border of background round the
    // image, and the marker's eight red pixels (its row kept off the first and last row).
    std::vector<vq::ColorRef> Compose(int scale, int offset, Marker& marker,
                                      vq::ColorRef background) const;

private:
    struct Columns {
        std::vector<float> minO, maxO, minP, maxP;
        std::vector<int> lowO, highO, lowP, highP, line;
        void Reset(int count);
    };
    void Place(const KvSmoothWindow::Centre& centre, double total);
    void Runs(Columns& cols, bool normal);
    void Paint(std::vector<vq::ColorRef>& image, const Columns& cols, int width,
               const Options& options) const;

    int width_ = 10;
    int height_ = 10;
    std::vector<vq::ColorRef> normal_, wide_;
    Columns cols_, wideCols_;
    double largestOriginal_ = 0;
    double largestOptimised_ = 0;
    float scaleMax_ = 0;
    static constexpr int kDefaultDecimals = 2;
    int loadDecimals_ = kDefaultDecimals;
    double total_ = 0;
};

// Maps a click at client point (px, py) to image pixel (x, y) from the picture frame's place
// in the client area (the image sits one pixel inside the frame); false outside the image.
bool KvGraphImagePoint(int px, int py, int frameLeft, int frameTop, int width, int height, int& x,
                       int& y);

// Reads the load report at csvPath and draws it, saying why when it cannot: no report (the
// process was not calculated), a report that cannot be read, a corrupt one, or one of at most
// two rows. True when drawn.
bool KvDrawLoadReport(KvLoadGraph& graph, const std::string& csvPath,
                      const KvLoadGraph::Options& options);
