#pragma once

// The NC program the benchmarks read: what a CAM system writes for finishing, short G01 moves
// along a zigzag, a quarter circle every twentieth line, a retract, traverse and plunge every
// fiftieth, sequence numbers and an occasional comment.

#include <filesystem>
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

// The program of the given length, written once as a file.
inline std::string ProgramFile(int lineCount) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("varnquil-bench-" + std::to_string(lineCount) + ".nc"))
                                 .string();
    if (!vq::FileExists(path)) {
        std::string bytes;
        for (const std::string& line : MakeProgram(lineCount)) bytes += line + "\r\n";
        vq::WriteFileAtomically(path, bytes);
    }
    return path;
}

}  // namespace vqbench
