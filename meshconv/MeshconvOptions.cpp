#include "meshconv/MeshconvOptions.h"

#include <algorithm>
#include <cmath>

#include "platform/NumberText.h"

const char* const kMeshconvUsage =
    "Meshconv -i <IGES or STEP file> -o <STL file> [-log <log file>] [-xtunits 2] [-binary_stl] "
    "[-srf_fineness <surface deviation um>] [-crv_fineness <edge deviation um>]";

namespace {

// A number, put within the floor and the ceiling; false for text that is no finite number.
bool ReadFineness(const std::string& text, double& out) {
    double value = 0;
    if (!vq::ScanDouble(text, value) || !std::isfinite(value)) return false;
    out = std::clamp(value, MeshconvOptions::kMinFineness, MeshconvOptions::kMaxFineness);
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
        } else if (option == "-srf_fineness" || option == "-crv_fineness") {
            const bool surface = option == "-srf_fineness";
            if (!ReadFineness(value, surface ? options.surfaceMicrons : options.curveMicrons)) {
                error = option + " must be a distance in micrometres: " + value;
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
