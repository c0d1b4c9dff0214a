// The tool bar's pictures, drawn here: a face in the colour of the command's family (project,
// work, NC, calculation, view, settings, measuring) with a light band at the top, and a short
// white label in a 3 x 5 pixel font drawn at twice its size.

#include <string_view>

#include "platform/PixelPicture.h"
#include "shell/menu/KvMenu32.h"

namespace {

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
    vq::PixelPicture pixels(n, n);
    if (!picture) return pixels.Pixels();
    // The face with its corners cut, the band over its top third.
    pixels.Fill(1, 1, n - 2, 6, vq::Opaque(Lighter(picture->colour)));
    pixels.Fill(1, 7, n - 2, n - 8, vq::Opaque(picture->colour));
    for (const int x : {1, n - 2}) {
        for (const int y : {1, n - 2}) pixels.Set(x, y, 0);
    }
    // The label, centred below the band.
    const std::string_view label = picture->label;
    pixels.Text((n - vq::PixelPicture::TextWidth(label, 2)) / 2, 10, label, vq::Opaque(0xFFFFFF),
                2);
    return pixels.Pixels();
}
