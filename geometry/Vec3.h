#pragma once

// Points and vectors of the geometry core: vertices of solids and triangle tables are float32,
// positions handed between layers and matrix work are float64.

#include <array>

using Vec3f = std::array<float, 3>;
using Vec3d = std::array<double, 3>;
