#include "meshconv/MeshconvOptions.h"

#include <cmath>

#include "platform/NumberText.h"

const char* const kMeshconvUsage =
    "Meshconv -i <IGES or STEP file> -o <STL file> [-log <log file>] [-xtunits 2] [-binary_stl] "
    "[-srf_fineness <chord mm>] [-crv_fineness <angle rad>]";

namespace {

// Tolerances far below these give meshes no machine can hold; far above, a box of a mesh.
constexpr double kMinTolerance = 1e-4;
constexpr double kMaxChord = 100;
constexpr double kMaxAngle = 3.1;

bool ReadTolerance(const std::string& text, double max, double& out) {
    double value = 0;
    if (!vq::ScanDouble(text, value) || !std::isfinite(value) || value < kMinTolerance ||
        value > max) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

std::optional<MeshconvOptions> ParseMeshconvArguments(const std::vector<std::string>& args,
                                                      std::string& error) {
    MeshconvOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "-binary_stl") continue;
        if (i + 1 >= args.size()) {
            error = "option without a value: " + option;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (option == "-log") {
            options.log = value;
        } else if (option == "-i") {
            options.input = value;
        } else if (option == "-o") {
            options.output = value;
        } else if (option == "-xtunits") {
            if (value != "2") {
                error = "only millimetres (-xtunits 2) are written";
                return std::nullopt;
            }
        } else if (option == "-srf_fineness") {
            if (!ReadTolerance(value, kMaxChord, options.chord)) {
                error = "-srf_fineness must be a chord tolerance from 0.0001 to 100 mm: " + value;
                return std::nullopt;
            }
        } else if (option == "-crv_fineness") {
            if (!ReadTolerance(value, kMaxAngle, options.angle)) {
                error = "-crv_fineness must be an angle tolerance from 0.0001 to 3.1 rad: " + value;
                return std::nullopt;
            }
        } else {
            error = "unknown option: " + option;
            return std::nullopt;
        }
    }
    if (options.input.empty() || options.output.empty()) {
        error = "both -i and -o are needed";
        return std::nullopt;
    }
    return options;
}
