/*
 * Two parallel tables, packed window colours and float RGBA, are read through one index rule, so
 * an index picks the same entry in both. The float lookups return pointers into static data, valid
 * for the whole run.
 */
#include "foundation/KvPalette.h"

namespace {

constexpr int kPaletteSize = 10;

constexpr vq::ColorRef kColors[kPaletteSize] = {
    vq::MakeColorRef(255, 255, 255), vq::MakeColorRef(255, 255, 0),
    vq::MakeColorRef(0, 255, 255),   vq::MakeColorRef(0, 255, 0),
    vq::MakeColorRef(255, 128, 255), vq::MakeColorRef(255, 128, 128),
    vq::MakeColorRef(128, 128, 255), vq::MakeColorRef(128, 192, 0),
    vq::MakeColorRef(0, 128, 192),   vq::MakeColorRef(128, 128, 128),
};

// The listed values (0.5 and 0.75), not 128/255 and 192/255.
constexpr float kFloats[kPaletteSize][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f},  {0.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 1.0f, 1.0f},  {1.0f, 0.5f, 0.5f, 1.0f},
    {0.5f, 0.5f, 1.0f, 1.0f}, {0.5f, 0.75f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.75f, 1.0f},
    {0.5f, 0.5f, 0.5f, 1.0f},
};

// The test for negatives comes first because % keeps the sign in C++: -1 % 10 is -1, outside the
// tables. So -1 gives 0, 10 gives 0 and 23 gives 3.
int PaletteIndex(int index) {
    return index < 0 ? 0 : index % kPaletteSize;
}

}  // namespace

vq::ColorRef GetPaletteColor(int index) {
    return kColors[PaletteIndex(index)];
}

const float* GetPaletteLineColor(int index) {
    return kFloats[PaletteIndex(index)];
}

const float* GetPaletteMaterial(int index) {
    return kFloats[PaletteIndex(index)];
}

std::array<float, 4> ColorRefToRgba(vq::ColorRef color) {
    // 128 becomes about 0.502 here.
    const auto channel = [](int value) { return static_cast<float>(value / 255.0); };
    return {channel(vq::RedOf(color)), channel(vq::GreenOf(color)), channel(vq::BlueOf(color)),
            1.0f};
}
