#pragma once

// The command line of Meshconv, the suite's own CAD-to-STL converter. It takes the command line
// every caller of the outside converter writes:
//
//   Meshconv -log <log> -xtunits 2 -binary_stl -i <model> -o <stl>
//            -srf_fineness <chord> -crv_fineness <angle>
//
// The surface fineness is the chord tolerance in millimetres (the farthest a triangle may lie
// from the surface it stands for), the curve fineness the angle tolerance in radians (the most
// the surface may turn across one triangle). Only binary STL in millimetres is written.

#include <optional>
#include <string>
#include <vector>

struct MeshconvOptions {
    std::string log;  // empty: no log
    std::string input;
    std::string output;
    double chord = 1.5;
    double angle = 0.6;
};

// The options, or the reason the command line is refused in `error`.
std::optional<MeshconvOptions> ParseMeshconvArguments(const std::vector<std::string>& args,
                                                      std::string& error);

// How the program is called, for the refusal of a command line.
extern const char* const kMeshconvUsage;
