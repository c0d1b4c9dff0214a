/*
 * Turns the argument list into a MeshconvOptions whose numbers lie within fixed bounds, or into a
 * reason for refusing it. The arguments are walked once, in option and value pairs apart from one
 * bare flag, and the first bad one ends the walk. Required paths are checked and numbers bounded
 * only after the walk, so the order of the options does not matter, and a repeated option keeps
 * its last value. The memory default depends on the computer, so it is worked out at run time.
 */
#include "meshconv/MeshconvOptions.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/NumberText.h"

const char* const kMeshconvUsage =
    "Meshconv -i <IGES or STEP file> -o <STL file> [-log <log file>] [-xtunits 2] [-binary_stl] "
    "[-srf_fineness <surface deviation um>] [-crv_fineness <edge deviation um>] "
    "[-time_limit <seconds, default 540>] [-memory_limit <MB, default 4096>]";

namespace {

// A finite number greater than zero.
bool ReadPositive(const std::string& text, double& out) {
    // Scanned into a local, so a refused text leaves out as it was.
    double value = 0;
    if (!vq::ScanDouble(text, value) || !std::isfinite(value) || value <= 0) return false;
    out = value;
    return true;
}

}  // namespace

double DefaultMemoryLimitMb() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell; the fixed default then stands.
    if (pages <= 0 || pageBytes <= 0) return MeshconvOptions::kDefaultMemoryLimitMb;
    // Multiplied as doubles, since the byte count could overflow a 32-bit long. 524288 pages of
    // 4096 bytes make 2048 MB, hence a limit of 1536; from 5462 MB upwards the 4096 wins.
    const double computerMb = static_cast<double>(pages) * static_cast<double>(pageBytes) / 1048576;
    return std::min(MeshconvOptions::kDefaultMemoryLimitMb, std::floor(computerMb * 3 / 4));
}

std::optional<MeshconvOptions> ParseMeshconvArguments(const std::vector<std::string>& args,
                                                      std::string& error) {
    MeshconvOptions options;
    // Set before the loop so that -memory_limit replaces it; a given limit may therefore exceed
    // three quarters of the memory.
    options.memoryLimitMb = DefaultMemoryLimitMb();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // The one option without a value: it must be passed over before the next argument is taken
        // as one.
        if (option == "-binary_stl") continue;
        if (i + 1 >= args.size()) {
            error = "option without a value: " + option;
            return std::nullopt;
        }
        // Taken as the value whatever it looks like, even with a leading dash; the step of i keeps
        // it from being read as an option.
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
            double& fineness =
                option == "-srf_fineness" ? options.surfaceMicrons : options.curveMicrons;
            // Zero and negative distances pass here, unlike the limits below: the clamp after the
            // loop lifts -5 to 4.
            if (!vq::ScanDouble(value, fineness) || !std::isfinite(fineness)) {
                error = option + " must be a distance in micrometres: " + value;
                return std::nullopt;
            }
        } else if (option == "-time_limit") {
            if (!ReadPositive(value, options.timeLimitSeconds)) {
                error = option + " must be a number of seconds above 0: " + value;
                return std::nullopt;
            }
        } else if (option == "-memory_limit") {
            if (!ReadPositive(value, options.memoryLimitMb)) {
                error = option + " must be a number of megabytes above 0: " + value;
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
    // Here rather than where a value is read, so that the defaults are bound as well.
    for (double* fineness : {&options.surfaceMicrons, &options.curveMicrons}) {
        *fineness =
            std::clamp(*fineness, MeshconvOptions::kMinFineness, MeshconvOptions::kMaxFineness);
    }
    // Only the upper bound is needed: ReadPositive has let through nothing at or below 0.
    options.timeLimitSeconds =
        std::min(options.timeLimitSeconds, MeshconvOptions::kMaxTimeLimitSeconds);
    options.memoryLimitMb = std::min(options.memoryLimitMb, MeshconvOptions::kMaxMemoryLimitMb);
    return options;
}
