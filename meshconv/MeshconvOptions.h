#pragma once

// The command line of Meshconv, the suite's own CAD-to-STL converter. It takes the command line
// every caller of the outside converter writes:
//
//   Meshconv -log <log> -xtunits 2 -binary_stl -i <model> -o <stl>
//            -srf_fineness <surface> -crv_fineness <curve>
//
// Both fineness values are distances in micrometres (thousandths of a millimetre): the surface
// fineness the farthest a facet may lie from the surface it stands for, the curve fineness the
// farthest the segments of an edge (a rim, the border of a fillet) may lie from the curve, as the
// mesher measures them at its points (between them a facet may stray about twice as far).
// Values below 4 are taken as 4: finer meshes cost minutes and gigabytes on an ordinary part for
// nothing a map can show. So the settings' defaults, 1.5 and 0.6, mesh within about 0.008 mm of
// the model, under a tenth of the pitch of the finest Z-maps (0.1 mm). Values above 1000 (a
// millimetre) are taken as 1000. Only binary STL in millimetres is written.

#include <optional>
#include <string>
#include <vector>

struct MeshconvOptions {
    static constexpr double kMinFineness = 4;
    static constexpr double kMaxFineness = 1000;

    std::string log;  // empty: no log
    std::string input;
    std::string output;
    double surfaceMicrons = 1.5;
    double curveMicrons = 0.6;

    // The two distances in millimetres.
    double SurfaceDeviation() const { return surfaceMicrons / 1000; }
    double CurveDeviation() const { return curveMicrons / 1000; }
};

// The options, or the reason the command line is refused in `error`.
std::optional<MeshconvOptions> ParseMeshconvArguments(const std::vector<std::string>& args,
                                                      std::string& error);

// How the program is called, for the refusal of a command line.
extern const char* const kMeshconvUsage;
