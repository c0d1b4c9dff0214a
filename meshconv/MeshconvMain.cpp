// Meshconv: the suite's own CAD-to-STL converter, the program the main program and Meshrelay
// start for IGES and STEP models. It reads the model, meshes it and writes a binary STL, writes
// what it did into the log when one is named, and ends with 0 when the STL was written.

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "meshconv/MeshconvConverter.h"
#include "meshconv/MeshconvLimits.h"
#include "meshconv/MeshconvOptions.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "platform/ProgramFailure.h"

namespace {

void WriteLog(const MeshconvOptions& options, const MeshconvOutcome& outcome) {
    if (options.log.empty()) return;
    const std::string text =
        "Meshconv\r\ninput = " + options.input + "\r\noutput = " + options.output +
        "\r\nsrf_fineness = " + vq::FormatFixed(options.surfaceMicrons, 4) +
        "\r\ncrv_fineness = " + vq::FormatFixed(options.curveMicrons, 4) +
        "\r\ntime_limit = " + vq::FormatFixed(options.timeLimitSeconds, 1) +
        "\r\nmemory_limit = " + vq::FormatFixed(options.memoryLimitMb, 0) +
        "\r\ntriangles = " + std::to_string(outcome.triangles) +
        "\r\nresult = " + std::to_string(outcome.exitCode) + " " + outcome.message + "\r\n";
    // A log that cannot be written does not undo the conversion; the terminal has the result.
    if (!vq::WriteFileAtomically(options.log, vq::Utf8ToCp932Lenient(text))) {
        std::fprintf(stderr, "Meshconv: the log cannot be written: %s\n", options.log.c_str());
    }
}

// The outcome in the log and on the terminal.
void Tell(const MeshconvOptions& options, const MeshconvOutcome& outcome) {
    try {
        WriteLog(options, outcome);
    } catch (const std::exception& failure) {
        // Short of memory the log's code page conversion fails; the result stands.
        std::fprintf(stderr, "Meshconv: the log cannot be written: %s\n", failure.what());
    }
    std::fprintf(outcome.exitCode == kMeshconvDone ? stdout : stderr, "Meshconv: %s\n",
                 outcome.message.c_str());
    std::fflush(nullptr);
}

int RunProgram(int argc, char** argv) {
    // Open CASCADE's own chatter (entity counts, transfer statistics) would bury the one line
    // that tells the caller what happened.
    Message::DefaultMessenger()->ChangePrinters().Clear();
    CatchOpenCascadeFaults();
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<MeshconvOptions> options = ParseMeshconvArguments(args, error);
    if (!options) {
        std::fprintf(stderr, "Meshconv: %s\nusage: %s\n", error.c_str(), kMeshconvUsage);
        return kMeshconvBadArguments;
    }
    std::optional<MeshconvLimits> limits;
    try {
        limits.emplace(*options,
                       [&options](const MeshconvOutcome& outcome) { Tell(*options, outcome); });
    } catch (const std::exception& failure) {
        // Without its watchdog a conversion could run without bound: none is begun.
        std::fprintf(stderr, "Meshconv: the time and memory watch cannot start: %s\n",
                     failure.what());
        return kMeshconvOutOfMemory;
    }
    MeshconvOutcome outcome;
    try {
        outcome = ConvertModelToStl(*options, *limits);
    } catch (const std::bad_alloc&) {
        // Memory ran out even for the message: the terminal still learns why.
        limits->ClaimEnding();
        std::fprintf(stderr, "Meshconv: out of memory\n");
        return kMeshconvOutOfMemory;
    }
    limits->ClaimEnding();
    Tell(*options, outcome);
    return outcome.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("Meshconv", "the conversion",
                                   [&] { return RunProgram(argc, argv); });
}
