#pragma once

// Small Z-maps written as text, for fixtures that show a whole map at a glance:
//
//     # comment
//     pitch 2 2          pitch x, y
//     origin 10 -4       centre of cell (0, 0)
//     z 1 1 6            base z, min z, max z
//     turn 1 10 -4 3.5   turn-over axis and pivot x, y, z (only when turned)
//     rows               then one line per row, row 0 first, one token per cell:
//     5 3 . 6            "." empty (at base z), "5" stock at 5, "j4" jig at 4,
//     j4 . 0:2 6         "0:2" code 0 at 2 (any code with its height, empty cells too)

#include <cstdint>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "platform/NumberText.h"

namespace vqtest {

inline std::string ZmapNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// One cell's token: its code and height, false when it is none.
inline bool ReadZmapCell(const std::string& cell, std::uint16_t& code, float& height) {
    const std::size_t colon = cell.find(':');
    if (colon != std::string::npos) {
        int number = 0;
        std::istringstream codeText(cell.substr(0, colon));
        codeText.imbue(std::locale::classic());
        if (!(codeText >> number) || !codeText.eof() || number < 0 || number > 0xFFFF) {
            return false;
        }
        code = static_cast<std::uint16_t>(number);
        return vq::ScanFloat(cell.substr(colon + 1), height);
    }
    const bool jig = cell[0] == 'j';
    code = jig ? ZmapCode::kJig : ZmapCode::kStock;
    return vq::ScanFloat(jig ? cell.substr(1) : cell, height);
}

// False when the text is not such a map.
inline bool ReadZmapText(const std::string& text, KvZmap2& map) {
    std::istringstream in(text);
    std::string line;
    KvZmapHeader& h = map.Header();
    std::vector<std::vector<std::string>> rows;
    bool inRows = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        words.imbue(std::locale::classic());
        if (inRows) {
            std::vector<std::string>& row = rows.emplace_back();
            for (std::string cell; words >> cell;) row.push_back(cell);
            continue;
        }
        std::string key;
        words >> key;
        if (key == "pitch") words >> h.pitchX >> h.pitchY;
        if (key == "origin") words >> h.originX >> h.originY;
        if (key == "z") words >> h.baseZ >> h.minZ >> h.maxZ;
        if (key == "turn") words >> h.turnOverAxis >> h.pivotX >> h.pivotY >> h.pivotZ;
        inRows = key == "rows";
    }
    if (rows.empty() || rows[0].empty()) return false;
    h.nx = static_cast<int>(rows[0].size());
    h.ny = static_cast<int>(rows.size());
    if (!map.Allocate(1, 0, h.baseZ)) return false;
    for (int iy = 0; iy < h.ny; ++iy) {
        if (rows[iy].size() != rows[0].size()) return false;
        for (int ix = 0; ix < h.nx; ++ix) {
            const std::string& cell = rows[iy][ix];
            if (cell == ".") continue;
            std::uint16_t code = 0;
            float height = 0;
            if (!ReadZmapCell(cell, code, height)) return false;
            map.Codes()[map.Index(ix, iy)] = code;
            map.Heights()[map.Index(ix, iy)] = height;
        }
    }
    return true;
}

// The map in the same form (empty cells as "." whatever their height).
inline std::string ZmapText(const KvZmap2& map) {
    const KvZmapHeader& h = map.Header();
    const auto n = [](double v) { return ZmapNumber(v); };
    std::string out = "pitch " + n(h.pitchX) + " " + n(h.pitchY) + "\n";
    out += "origin " + n(h.originX) + " " + n(h.originY) + "\n";
    out += "z " + n(h.baseZ) + " " + n(h.minZ) + " " + n(h.maxZ) + "\n";
    if (h.turnOverAxis != 0) {
        out += "turn " + std::to_string(h.turnOverAxis) + " " + n(h.pivotX) + " " + n(h.pivotY) +
               " " + n(h.pivotZ) + "\n";
    }
    out += "rows\n";
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const std::uint16_t code = map.Codes()[map.Index(ix, iy)];
            const std::string height = n(map.Heights()[map.Index(ix, iy)]);
            out += ix ? " " : "";
            out += code == ZmapCode::kEmpty ? "." : (code == ZmapCode::kJig ? "j" : "") + height;
        }
        out += "\n";
    }
    return out;
}

}  // namespace vqtest
