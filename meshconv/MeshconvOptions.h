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
// Values below 4 are taken as 4, given or not: finer meshes cost minutes and gigabytes on an
// ordinary part for nothing a map can show. So the callers' defaults, 1.5 and 0.6, and a command
// line without them mesh within about 0.008 mm of the model, under a tenth of the pitch of the
// finest Z-maps (0.1 mm). Values above 1000 (a millimetre) are taken as 1000. Only binary STL in
// millimetres is written.
//
// A conversion ends within a time limit and a memory ceiling (-time_limit in seconds,
// -memory_limit in megabytes of resident memory). The callers give neither, so the defaults
// bound their runs: nine minutes, all the callers would wait for and a minute short of their
// ten-minute wait, so that the converter's own message reaches them; and 4 GB (at most three
// quarters of the computer's memory, so that the system never has to end it). At the fineness
// floor an ordinary part takes seconds and a few hundred megabytes; a ball 200 mm across, all
// one curved face, takes minutes and about 1.2 GB.

#include <optional>
#include <string>
#include <vector>

struct MeshconvOptions {
    static constexpr double kMinFineness = 4;
    static constexpr double kMaxFineness = 1000;
    static constexpr double kDefaultTimeLimitSeconds = 540;
    static constexpr double kMaxTimeLimitSeconds = 7 * 24 * 3600;  // longer is taken as a week
    static constexpr double kDefaultMemoryLimitMb = 4096;
    static constexpr double kMaxMemoryLimitMb = 1 << 30;  // a petabyte: no ceiling at all

    std::string log;  // empty: no log
    std::string input;
    std::string output;
    // Given or not, within the floor and the ceiling once the command line is read.
    double surfaceMicrons = 1.5;
    double curveMicrons = 0.6;
    double timeLimitSeconds = kDefaultTimeLimitSeconds;
    double memoryLimitMb = kDefaultMemoryLimitMb;  // the default: DefaultMemoryLimitMb()

    // The two distances in millimetres.
    double SurfaceDeviation() const { return surfaceMicrons / 1000; }
    double CurveDeviation() const { return curveMicrons / 1000; }
};

// 4096 MB, or three quarters of the computer's memory when that is less.
double DefaultMemoryLimitMb();

// The options, or the reason the command line is refused in `error`.
std::optional<MeshconvOptions> ParseMeshconvArguments(const std::vector<std::string>& args,
                                                      std::string& error);

// How the program is called, for the refusal of a command line.
extern const char* const kMeshconvUsage;
