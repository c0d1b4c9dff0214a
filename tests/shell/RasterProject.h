#pragma once

// The raster that keeps the calculation's threads busy, and the work it runs over: the threaded
// runs' tests build their projects from these.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "tests/support/BatchProject.h"

namespace rasterproject {

// A coordinate word's number with its decimal point.
inline std::string RasterMm(double v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

// Lines along X in 2 mm moves, 0.5 mm apart, 0.5 to 1.1 mm into the top; halfway the tool
// leaves the work by rapids and comes back.
inline std::vector<std::string> Raster() {
    std::vector<std::string> lines = {"G90 G00 X5. Y5. Z30. S8000", "G01 Z9. F400"};
    for (int line = 0; line < 60; ++line) {
        const double y = 5.0 + 0.5 * line;
        if (line > 0) lines.push_back("Y" + RasterMm(y) + " F800");
        for (int step = 1; step <= 25; ++step) {
            const int x = line % 2 == 0 ? 5 + 2 * step : 55 - 2 * step;
            lines.push_back("X" + std::to_string(x) + ". Z" + RasterMm(8.9 + 0.2 * (step % 4)));
        }
        if (line == 30) lines.insert(lines.end(), {"G00 Z30.", "X5.", "G01 Z9. F400"});
    }
    lines.insert(lines.end(), {"G00 Z30.", "M30"});
    return lines;
}

// The block stock of the project's work on a 0.1 mm pitch (bands of its rows for the threads),
// with a pocket 5 mm deep.
inline void WritePocketWork(const std::string& path) {
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(1, 60, 40, vqtest::BatchProject::kTop, 0.1f, 0, 0, 0, 0), 1);
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = h.originX + ix * h.pitchX;
            const float y = h.originY + iy * h.pitchY;
            if (x > 22 && x < 38 && y > 10 && y < 25) map.Heights()[map.Index(ix, iy)] = 5.0f;
        }
    }
    map.UpdateMinMax();
    ASSERT_EQ(map.Save(path), 1);
}

}  // namespace rasterproject
