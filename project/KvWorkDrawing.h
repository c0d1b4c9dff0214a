#pragma once

// What the work display's drawing shares between its loaders: the OpenGL enumeration values it
// sends, the fixed colours of its shapes and the scale from source units to drawing units.

#include <array>

namespace workgl {

inline constexpr int kPoints = 0x0000;
inline constexpr int kLines = 0x0001;
inline constexpr int kLineLoop = 0x0002;
inline constexpr int kLineStrip = 0x0003;
inline constexpr int kTriangles = 0x0004;
inline constexpr int kQuads = 0x0007;
inline constexpr int kFrontAndBack = 0x0408;
inline constexpr int kAmbientAndDiffuse = 0x1602;
inline constexpr int kLighting = 0x0B50;
inline constexpr int kLineStipple = 0x0B24;

using Rgba = std::array<float, 4>;
inline constexpr Rgba kWhite{1, 1, 1, 1};
inline constexpr Rgba kYellow{1, 1, 0, 1};
inline constexpr Rgba kCyan{0, 1, 1, 1};
inline constexpr Rgba kGreen{0, 1, 0, 1};
inline constexpr Rgba kRed{1, 0, 0, 1};
inline constexpr Rgba kBlue{0, 0, 1, 1};
inline constexpr Rgba kGrey{0.6f, 0.6f, 0.6f, 1};
inline constexpr Rgba kOlive{0.6f, 0.6f, 0, 1};

// Every vertex is sent divided by 1000.
inline constexpr double kToGl = 1.0 / 1000.0;

}  // namespace workgl
