// The tool bar's pictures, drawn here: a face in the colour of the command's family (project,
// work, NC, calculation, view, settings, measuring) with a light band at the top, and a short
// white label in a 3 x 5 pixel font drawn at twice its size.

#include <cstring>
#include <string_view>

#include "shell/menu/KvMenu32.h"

namespace {

struct Glyph {
    char c;
    unsigned char rows[5];  // three bits each, the leftmost pixel in bit 2
};

// clang-format off
constexpr Glyph kFont[] = {
    {'A', {2, 5, 7, 5, 5}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}},
    {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}},
    {'P', {6, 5, 6, 4, 4}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}},
    {'T', {7, 2, 2, 2, 2}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}},
    {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'2', {7, 1, 7, 4, 7}}, {'<', {1, 2, 4, 2, 1}}, {'>', {4, 2, 1, 2, 4}},
};
// clang-format on

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kFont) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

// The family colours, 0xBBGGRR.
constexpr std::uint32_t kProject = 0xA05020;
constexpr std::uint32_t kWork = 0x2060A0;
constexpr std::uint32_t kNc = 0x308030;
constexpr std::uint32_t kCalc = 0x2828B8;
constexpr std::uint32_t kView = 0x903070;
constexpr std::uint32_t kSettings = 0x606060;
constexpr std::uint32_t kMeasure = 0x808020;
constexpr std::uint32_t kFold = 0x404040;

struct Picture {
    int control;
    std::uint32_t colour;
    const char* label;
};

// clang-format off
constexpr Picture kPictures[] = {
    {1410, kFold, "<<"},      {1420, kFold, ">>"},
    {1411, kProject, "NEW"},  {1412, kProject, "OPN"}, {1413, kProject, "SET"},
    {1414, kProject, "SAV"},  {1415, kWork, "NEW"},    {1416, kWork, "OPN"},
    {1417, kWork, "EDT"},     {1418, kWork, "STL"},    {1419, kNc, "NC"},
    {1421, kCalc, "CAL"},     {1422, kCalc, "GRF"},    {1423, kView, "TOP"},
    {1424, kView, "FRT"},     {1425, kView, "RGT"},    {1426, kView, "ISO"},
    {1427, kView, "<"},       {1428, kView, ">"},      {1429, kView, "ON"},
    {1430, kSettings, "T"},   {1431, kSettings, "HS"}, {1432, kSettings, "CH"},
    {1433, kSettings, "MC"},  {1434, kSettings, "ENV"}, {1435, kMeasure, "2PV"},
    {1436, kMeasure, "2XY"},  {1437, kMeasure, "2Z"},  {1438, kMeasure, "2S"},
    {1439, kMeasure, "DEL"},  {1440, kMeasure, "INF"},
};
// clang-format on

constexpr std::uint32_t Opaque(std::uint32_t bgr) {
    return bgr | 0xFF000000u;
}

// Each channel moved halfway to white.
constexpr std::uint32_t Lighter(std::uint32_t bgr) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (bgr >> shift) & 0xFF;
        out |= ((c + 255) / 2) << shift;
    }
    return out;
}

}  // namespace

std::vector<std::uint32_t> KvMenu32::ButtonPicture(int control) {
    constexpr int n = kPictureSize;
    const Picture* picture = nullptr;
    for (const Picture& p : kPictures) {
        if (p.control == control) picture = &p;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(n * n), 0);
    if (!picture) return pixels;
    auto set = [&](int x, int y, std::uint32_t rgba) {
        if (x >= 0 && y >= 0 && x < n && y < n) pixels[static_cast<std::size_t>(y * n + x)] = rgba;
    };
    // The face with its corners cut, the band over its top third.
    for (int y = 1; y < n - 1; ++y) {
        for (int x = 1; x < n - 1; ++x) {
            const bool corner = (x == 1 || x == n - 2) && (y == 1 || y == n - 2);
            if (corner) continue;
            set(x, y, Opaque(y < 7 ? Lighter(picture->colour) : picture->colour));
        }
    }
    // The label, centred below the band.
    const std::string_view label = picture->label;
    const int width = static_cast<int>(label.size()) * 8 - 2;
    int left = (n - width) / 2;
    const int top = 10;
    for (char c : label) {
        if (const Glyph* g = FindGlyph(c)) {
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < 3; ++col) {
                    if (!(g->rows[row] & (4 >> col))) continue;
                    for (int d = 0; d < 4; ++d) {
                        set(left + col * 2 + d % 2, top + row * 2 + d / 2, Opaque(0xFFFFFF));
                    }
                }
            }
        }
        left += 8;
    }
    return pixels;
}
