#pragma once

// The NC programs the benchmarks read. MakeProgram: what a CAM system writes for finishing, short
// G01 moves along a zigzag, a quarter circle every twentieth line, a retract, traverse and plunge
// every fiftieth, sequence numbers and an occasional comment. RasterProgram: a 3-D raster finish
// of the sample's curved pocket floor in modal X/Z lines, as posts write them. ArcProgram: three
// arcs in every ten lines, in all three planes, by centre and by radius, and helices.
// FullCircleProgram: the same full circle over and over.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace vqbench {

inline std::string Fixed(double v) {
    return vq::FormatFixed(v, 3);
}

inline std::vector<std::string> MakeProgram(int lineCount) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(lineCount));
    lines.push_back("%");
    lines.push_back("O1000 (FINISH)");
    lines.push_back("G90 G54 G17 G00 X0 Y0 Z50. S12000 M03");
    double x = 0, y = 0, z = -1;
    for (int n = 1; static_cast<int>(lines.size()) < lineCount - 2; ++n) {
        const std::string seq = "N" + std::to_string(n) + " ";
        if (n % 50 == 0) {
            lines.push_back(seq + "G00 Z5.");
            y += 2;
            lines.push_back("G00 X" + Fixed(x) + " Y" + Fixed(y));
            lines.push_back("G01 Z" + Fixed(z) + " F300");
        } else if (n % 20 == 0) {
            // A quarter circle of radius 2 mm.
            lines.push_back(seq + "G03 X" + Fixed(x + 2) + " Y" + Fixed(y + 2) + " I0 J2. F1200");
            x += 2;
            y += 2;
        } else if (n % 97 == 0) {
            lines.push_back("(PASS " + std::to_string(n) + ")");
        } else {
            x += (n / 100) % 2 ? -0.5 : 0.5;
            z = -1 - 0.001 * (n % 300);
            lines.push_back(seq + "G01 X" + Fixed(x) + " Y" + Fixed(y) + " Z" + Fixed(z) +
                            " F1200");
        }
    }
    lines.push_back("M30");
    lines.push_back("%");
    return lines;
}

// A number as posts write it: three decimals at most, trailing zeros dropped ("12.5", "3.").
inline std::string Trimmed(double v) {
    std::string text = Fixed(v);
    while (text.back() == '0') text.pop_back();
    return text;
}

// The floor of the sample's pocket: a half sine wave along X from Z 31 up to 35 and back.
inline double SampleFloor(double x) {
    return 31 + 4 * std::sin(std::numbers::pi * (x - 20) / 60);
}

// Rows along X from 23.5 to 76.5 at 0.1 mm, zigzag, stepping over in Y from 18.5 so that the
// rows fill 44 mm whatever the length; the ball's tip follows the floor.
inline std::vector<std::string> RasterProgram(int lineCount) {
    constexpr int kPoints = 531;
    std::vector<std::string> lines{"%", "O2000 (RASTER FINISH D6 BALL)", "G90 G17 G40 G80",
                                   "G00 X23.5 Y18.5 S12000 M03", "Z45."};
    lines.reserve(static_cast<std::size_t>(lineCount));
    const int rows = std::max((lineCount - 10) / (kPoints + 1), 1);
    const double stepOver = 44.0 / rows;
    lines.push_back("G01 Z" + Trimmed(SampleFloor(23.5)) + " F500");
    for (int row = 0; row < rows; ++row) {
        if (row > 0) lines.push_back("Y" + Trimmed(18.5 + row * stepOver));
        for (int k = 1; k < kPoints; ++k) {
            const int i = row % 2 ? kPoints - 1 - k : k;
            const double x = 23.5 + 0.1 * i;
            lines.push_back("X" + Trimmed(x) + " Z" + Trimmed(SampleFloor(x)) +
                            (row == 0 && k == 1 ? " F2000" : ""));
        }
    }
    lines.insert(lines.end(), {"G00 Z50.", "M05", "M30", "%"});
    return lines;
}

// One arc from the point: G17 by centre, G17 by radius, G18 and G19 by centre, and a helix of
// a full turn, by kind; radii from 1 to 4 mm. Every arc's end lies on its circle.
inline std::string ArcFrom(int kind, double x, double y, double z, double r) {
    switch (kind) {
        case 0:
            return "G17 G03 X" + Trimmed(x + r) + " Y" + Trimmed(y + r) + " I0 J" + Trimmed(r);
        case 1:
            return "G17 G02 X" + Trimmed(x + 2 * r) + " Y" + Trimmed(y) + " R" + Trimmed(1.2 * r);
        case 2:
            return "G18 G02 X" + Trimmed(x + r) + " Z" + Trimmed(z + r) + " I0 K" + Trimmed(r);
        case 3:
            return "G19 G03 Y" + Trimmed(y + r) + " Z" + Trimmed(z + r) + " J0 K" + Trimmed(r);
        default:
            return "G17 G03 X" + Trimmed(x) + " Y" + Trimmed(y) + " Z" + Trimmed(z - 1) + " I" +
                   Trimmed(r) + " J0";
    }
}

// Groups of ten lines over a grid of points: a move to the point, three times an arc and the
// move back, and three short moves; three arcs in every ten lines.
inline std::vector<std::string> ArcProgram(int lineCount) {
    std::vector<std::string> lines{"%", "O3000 (CONTOURS)", "G90 G54 G17 G00 X0 Y0 Z50. S8000 M03",
                                   "G01 Z0 F800"};
    lines.reserve(static_cast<std::size_t>(lineCount));
    for (int group = 0; static_cast<int>(lines.size()) + 13 < lineCount; ++group) {
        const double x = 10.0 * (group % 20);
        const double y = 10.0 * ((group / 20) % 20);
        const double z = -static_cast<double>(group % 7);
        const std::string back = "G01 X" + Trimmed(x) + " Y" + Trimmed(y) + " Z" + Trimmed(z);
        lines.push_back(back + " F800");
        for (int a = 0; a < 3; ++a) {
            lines.push_back(ArcFrom((group + a) % 5, x, y, z, 1.0 + (group * 3 + a) % 4));
            lines.push_back(back);
        }
        lines.insert(lines.end(), {"G91 G01 X1. Y1.", "X-1.", "G90 Y" + Trimmed(y)});
    }
    lines.insert(lines.end(), {"G00 Z50.", "M30", "%"});
    return lines;
}

// Full circles of the radius (mm) around a centre beside the start, one a line, as a damaged
// program may hold them.
inline std::vector<std::string> FullCircleProgram(int circles, double radius) {
    std::vector<std::string> lines{"%", "O0001", "G90 G00 X0 Y0 Z30. S8000", "G01 Z8. F400"};
    lines.insert(lines.end(), static_cast<std::size_t>(circles),
                 "G02 X0 Y0 I" + Fixed(radius) + " J0");
    lines.insert(lines.end(), {"M30", "%"});
    return lines;
}

// The lines written once as a file of the name (CRLF); its path.
inline std::string ProgramFileOf(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("varnquil-bench-" + name + ".nc")).string();
    if (!vq::FileExists(path)) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        vq::WriteFileAtomically(path, bytes);
    }
    return path;
}

// MakeProgram of the given length, written once as a file.
inline std::string ProgramFile(int lineCount) {
    return ProgramFileOf(std::to_string(lineCount), MakeProgram(lineCount));
}

}  // namespace vqbench
