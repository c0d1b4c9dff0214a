#pragma once

// The ten colours of process rows, NC paths and solids, as window colours and as the RGBA
// floats of line colours and OpenGL materials (the two float tables hold the same values). A
// negative index counts as 0, any other is taken modulo 10.

#include <array>

#include "platform/DrawSurface.h"

vq::ColorRef GetPaletteColor(int index);
// Four floats: red, green, blue, alpha.
const float* GetPaletteLineColor(int index);
const float* GetPaletteMaterial(int index);

// Red, green and blue each divided by 255, alpha 1.
std::array<float, 4> ColorRefToRgba(vq::ColorRef color);
