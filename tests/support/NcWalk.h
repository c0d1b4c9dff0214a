#pragma once

// An NC program walked the plain way, to check the figures the program reports against numbers
// worked out from the program's own end points: the rapid and the feed length, the feed time, the
// end point and the spindle words. It knows the words a shop's milling program is made of (G00 to
// G03 in the XY plane with I/J centres or R, G90/G91, G54 to G59 with the machine's offsets, F, S,
// comments, numbers without a point in thousandths of a millimetre); a program with anything else
// that moves the tool (canned cycles, sub-program calls and sub-programs, other planes, data
// setting, the conversational dialect) is not walked and says why.

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vqtest {

struct NcWalk {
    double rapid = 0;             // mm
    double feed = 0;              // mm
    double feedMinutes = 0;       // each feed move's length over its F
    std::array<double, 3> end{};  // the last position, in the program's own coordinates
    std::vector<long> spindles;   // every S word, in order
    std::string notWalked;        // why the program could not be walked; empty when it was
};

// The program's text (lines in UTF-8 or ASCII), walked from the start point (machine coordinates)
// with the six work offsets of G54 to G59.
inline NcWalk WalkNc(const std::string& text, std::array<double, 3> start,
                     const std::array<std::array<double, 3>, 6>& offsets = {}) {
    NcWalk walk;
    std::array<double, 3> at = start;  // machine coordinates
    std::array<double, 3> offset{};    // G54's until the program chooses
    offset = offsets[0];
    int motion = -1;
    bool absolute = true;
    double f = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t stop = text.find('\n', begin);
        if (stop == std::string::npos) stop = text.size();
        std::string line = text.substr(begin, stop - begin);
        begin = stop + 1;
        if (line.find("BEGIN") != std::string::npos) {
            walk.notWalked = "the conversational dialect";
            return walk;
        }
        // Comments: parentheses (nested) and everything after ';'.
        std::string bare;
        int depth = 0;
        for (char c : line) {
            if (c == ';' && depth == 0) break;
            if (c == '(') ++depth;
            if (depth == 0 && c != '\r') bare += c;
            if (c == ')' && depth > 0) --depth;
        }
        std::array<std::optional<double>, 3> axis;
        std::optional<double> i, j, r;
        bool ends = false;
        std::size_t k = 0;
        while (k < bare.size()) {
            const char letter =
                static_cast<char>(std::toupper(static_cast<unsigned char>(bare[k])));
            ++k;
            if (!std::isalpha(static_cast<unsigned char>(letter))) continue;
            const std::size_t from = k;
            while (k < bare.size() && (std::isdigit(static_cast<unsigned char>(bare[k])) ||
                                       bare[k] == '.' || bare[k] == '-' || bare[k] == '+')) {
                ++k;
            }
            const std::string number = bare.substr(from, k - from);
            const double value = std::strtod(number.c_str(), nullptr);
            // Lengths without a point are thousandths of a millimetre.
            const double mm = number.find('.') == std::string::npos ? value / 1000 : value;
            switch (letter) {
                case 'G': {
                    const int g = static_cast<int>(std::lround(value * 10));
                    if (g == 0 || g == 10 || g == 20 || g == 30) {
                        motion = g / 10;
                    } else if (g == 900 || g == 910) {
                        absolute = g == 900;
                    } else if (g >= 540 && g <= 590 && g % 10 == 0) {
                        offset = offsets[static_cast<std::size_t>(g / 10 - 54)];
                    } else if (g != 170 && g != 400 && g != 410 && g != 420 && g != 800 &&
                               g != 940 && g != 210) {
                        walk.notWalked = "G" + number;
                        return walk;
                    }
                    break;
                }
                case 'X':
                case 'Y':
                case 'Z':
                    axis[static_cast<std::size_t>(letter - 'X')] = mm;
                    break;
                case 'I':
                    i = mm;
                    break;
                case 'J':
                    j = mm;
                    break;
                case 'R':
                    r = mm;
                    break;
                case 'F':
                    f = value;
                    break;
                case 'S':
                    walk.spindles.push_back(std::lround(value));
                    break;
                case 'M': {
                    const int m = static_cast<int>(std::lround(value));
                    if (m == 98 || m == 99) {
                        walk.notWalked = m == 98 ? "a sub-program call" : "a sub-program";
                        return walk;
                    }
                    ends = ends || m == 2 || m == 30;
                    break;
                }
                case 'K':
                case 'P':
                case 'Q':
                case 'L':
                    walk.notWalked = std::string(1, letter) + number;
                    return walk;
                default:  // N, O, T, D, H: no movement
                    break;
            }
        }
        if (axis[0] || axis[1] || axis[2]) {
            if (motion < 0) {
                walk.notWalked = "a move before any motion code";
                return walk;
            }
            std::array<double, 3> to = at;
            for (std::size_t a = 0; a < 3; ++a) {
                if (!axis[a]) continue;
                to[a] = absolute ? *axis[a] + offset[a] : at[a] + *axis[a];
            }
            double length = 0;
            if (motion <= 1) {
                length = std::hypot(to[0] - at[0], to[1] - at[1], to[2] - at[2]);
            } else {
                // The arc's own length: its chords lie within 0.01 mm of it.
                const double dx = to[0] - at[0];
                const double dy = to[1] - at[1];
                double cx = 0, cy = 0, radius = 0;
                if (r) {
                    const double chord = std::hypot(dx, dy);
                    radius = std::abs(*r);
                    const double h = std::sqrt(std::max(radius * radius - chord * chord / 4, 0.0));
                    const double side = (motion == 2) == (*r > 0) ? 1.0 : -1.0;
                    cx = at[0] + dx / 2 + side * h * dy / chord;
                    cy = at[1] + dy / 2 - side * h * dx / chord;
                } else {
                    cx = at[0] + i.value_or(0);
                    cy = at[1] + j.value_or(0);
                    radius = std::hypot(at[0] - cx, at[1] - cy);
                }
                const double a0 = std::atan2(at[1] - cy, at[0] - cx);
                const double a1 = std::atan2(to[1] - cy, to[0] - cx);
                const double turn = 2 * std::numbers::pi;
                double sweep = motion == 3 ? a1 - a0 : a0 - a1;
                while (sweep <= 1e-9) sweep += turn;
                length = std::hypot(radius * sweep, to[2] - at[2]);
            }
            if (motion == 0) {
                walk.rapid += length;
            } else {
                walk.feed += length;
                if (f <= 0) {
                    walk.notWalked = "a feed move without F";
                    return walk;
                }
                walk.feedMinutes += length / f;
            }
            at = to;
        }
        if (ends) break;
    }
    for (std::size_t a = 0; a < 3; ++a) walk.end[a] = at[a] - offset[a];
    return walk;
}

}  // namespace vqtest
