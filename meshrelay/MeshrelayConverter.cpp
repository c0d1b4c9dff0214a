#include "meshrelay/MeshrelayConverter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "meshrelay/KvConvRequest.h"
#include "platform/AppContext.h"
#include "platform/FolderListing.h"
#include "platform/NumberText.h"
#include "platform/Path.h"
#include "platform/Process.h"

namespace {

constexpr double kMaxFineness = 100;

constexpr std::array<std::string_view, 10> kCadExtensions = {
    ".igs", ".iges", ".stp", ".step", ".x_t", ".x_b", ".xmt_txt", ".xmt_bin", ".sat", ".sab"};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool HasCadExtension(const std::string& path) {
    const std::string ext = Lower(vq::SplitPath(path).ext);
    for (std::string_view cad : kCadExtensions) {
        if (ext == cad) return true;
    }
    return false;
}

// The path with every link resolved; none when it does not exist.
std::optional<std::string> RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The root folder allows nothing: a share named only by its drive ("Z:\\") would otherwise
// open every folder of the machine.
bool InsideAllowedFolder(const std::string& path, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        const std::optional<std::string> real = RealPath(vq::ToNativePath(folder));
        if (real && *real != "/" && vq::IsInsideFolder(path, *real) && path != *real) return true;
    }
    return false;
}

std::string Beside(const std::string& path, const char* ext) {
    const vq::PathParts parts = vq::SplitPath(path);
    return vq::JoinPath(parts.drive, parts.folder, parts.name, ext);
}

// The size of the file, or -1 when there is none.
long long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

int Fail(const char* message, int result) {
    vq::ShowMessage(message);
    return result;
}

}  // namespace

std::optional<KvModelFiles> CheckModel(const std::string& model,
                                       const std::vector<std::string>& allowedFolders) {
    const std::string native = vq::ToNativePath(model);
    if (native.empty() || native.front() != '/') return std::nullopt;
    const std::optional<std::string> real = RealPath(native);
    if (!real || !IsRegularFile(*real) || !HasCadExtension(*real) ||
        !InsideAllowedFolder(*real, allowedFolders)) {
        return std::nullopt;
    }
    KvModelFiles files{*real, Beside(*real, ".stl"), Beside(*real, ".log")};
    if (files.stl == files.model || files.log == files.model) return std::nullopt;
    return files;
}

double SafeFineness(double value, double fallback) {
    return std::isfinite(value) && value > 0 && value <= kMaxFineness ? value : fallback;
}

std::vector<std::string> ConverterArguments(const std::string& converter, const KvModelFiles& files,
                                            double srf, double crv) {
    return {converter,
            "-log",
            files.log,
            "-xtunits",
            "2",
            "-binary_stl",
            "-i",
            files.model,
            "-o",
            files.stl,
            "-srf_fineness",
            vq::FormatFixed(srf, 3),
            "-crv_fineness",
            vq::FormatFixed(crv, 3)};
}

int RunConverter(const KvConversionJob& job, const KvConverterLimits& limits) {
    const std::optional<KvModelFiles> files = CheckModel(job.model, job.allowedFolders);
    if (!files) return kModelRefused;
    ::unlink(files->stl.c_str());

    const std::vector<std::string> arguments = ConverterArguments(
        vq::ToNativePath(job.converter), *files, SafeFineness(job.srf, KvConvRequest::kDefaultSrf),
        SafeFineness(job.crv, KvConvRequest::kDefaultCrv));
    vq::ChildProcess converter;
    if (!converter.Start(arguments, {}, true)) return Fail(kCannotStartText, kConverterNotStarted);
    if (!converter.Wait(limits.timeoutMs, vq::Context().Pump(), limits.pollMs)) {
        // Ended and reaped, so that it cannot go on to write the STL of a failed request.
        converter.Terminate();
        ::unlink(files->stl.c_str());
        return Fail(kCannotEndText, kConverterNotEnded);
    }
    const long long size = FileSize(files->stl);
    if (size < 0) return kNoStl;
    if (size == 0) return kStlEmpty;
    return converter.ExitCode();
}
