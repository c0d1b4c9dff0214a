#include "foundation/KvCadConverter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/NumberText.h"
#include "platform/Path.h"
#include "platform/Process.h"

namespace {

struct StlState {
    long long size = -1;  // -1: no regular file there
    std::chrono::system_clock::time_point written;
};

// A link or a folder in the STL's place is no STL.
StlState ReadStlState(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const auto since =
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return {static_cast<long long>(st.st_size),
            std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(since))};
}

// Polls the converter, pumping and asking for a cancel between polls. True when it ended.
bool WaitForConverter(vq::ChildProcess& converter, const KvConverterRun& run, bool& cancelled) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(run.timeoutMs);
    for (;;) {
        if (converter.Wait(0)) return true;
        if (run.cancelled && run.cancelled()) {
            cancelled = true;
            return false;
        }
        if (Clock::now() >= deadline) return false;
        if (run.pump) run.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(run.pollMs));
    }
}

}  // namespace

std::string ExitCodeText(int exitCode) {
    return "変換プログラムの終了コード " + std::to_string(exitCode);
}

std::string KvConverterEndNote(const KvConverterResult& result) {
    if (result.exitCode == 0) return {};
    return " (" + (result.exitCode > 0 ? ExitCodeText(result.exitCode) : std::string(kKilledText)) +
           ")";
}

std::string KvDefaultConverter(const std::string& programPath) {
    const std::string candidate = vq::AppendPath(vq::FolderOf(programPath), kMeshconvProgramName);
    return vq::IsExecutableFile(candidate) ? candidate : std::string();
}

std::vector<std::string> KvConverterArguments(const KvConverterRun& run) {
    return {run.converter,
            "-log",
            run.log,
            "-xtunits",
            "2",
            "-binary_stl",
            "-i",
            run.model,
            "-o",
            run.stl,
            "-srf_fineness",
            vq::FormatFixed(run.srf, 3),
            "-crv_fineness",
            vq::FormatFixed(run.crv, 3)};
}

KvConverterResult KvRunCadConverter(const KvConverterRun& run) {
    ::unlink(run.stl.c_str());
    // File times have the file system's grain: a file written at the start may carry a time
    // a little before it.
    const auto started = std::chrono::system_clock::now() - std::chrono::seconds(1);
    vq::ChildProcess converter;
    if (!converter.Start(KvConverterArguments(run), {}, true)) {
        return {KvConverterEnd::kNotStarted, -1};
    }
    bool cancelled = false;
    if (!WaitForConverter(converter, run, cancelled)) {
        // Ended and reaped, so that it cannot go on to write the STL of a failed run.
        converter.Terminate();
        ::unlink(run.stl.c_str());
        return {cancelled ? KvConverterEnd::kCancelled : KvConverterEnd::kTimedOut, -1};
    }
    const int code = converter.ExitCode();
    const StlState stl = ReadStlState(run.stl);
    if (stl.size < 0 || stl.written < started) return {KvConverterEnd::kNoStl, code};
    if (stl.size == 0) return {KvConverterEnd::kEmptyStl, code};
    if (code < 0) return {KvConverterEnd::kKilled, code};
    if (code > 0) return {KvConverterEnd::kFailed, code};
    return {KvConverterEnd::kConverted, 0};
}
