/*
 * Decides whether a requested model may be converted and, if so, runs the outside converter on it.
 * CheckModel resolves the links of the model's path and tests the result against the allowed
 * folders; RunConverter then clears the old outputs, hands the run to KvRunCadConverter and maps
 * the way it ended to a result code and a reason. Every step after the check works on the resolved
 * path, not on the text of the request.
 */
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
#include "platform/Path.h"

namespace {

constexpr double kMaxFineness = 100;

constexpr std::array<std::string_view, 10> kCadExtensions = {
    ".igs", ".iges", ".stp", ".step", ".x_t", ".x_b", ".xmt_txt", ".xmt_bin", ".sat", ".sab"};

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters stay as
// they are.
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
    // A resolved path that does not fit makes realpath fail, and the file then counts as not
    // existing.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

// The type of the entry itself (a link is not followed); 0 when there is none.
mode_t EntryType(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// The root folder allows nothing: a share named only by its drive ("Z:\\") would otherwise
// open every folder of the machine.
bool InsideAllowedFolder(const std::string& path, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        const std::optional<std::string> real = RealPath(vq::ToNativePath(folder));
        // The comparison is on text, so the caller must pass a path already resolved. The allowed
        // folder itself does not count as inside, and one that cannot be resolved is passed over.
        if (real && *real != "/" && vq::IsInsideFolder(path, *real) && path != *real) return true;
    }
    return false;
}

// A missing model is told as missing only inside the allowed folders: the reasons must not show
// which paths exist elsewhere.
const char* MissingModelRefusal(const std::string& model,
                                const std::vector<std::string>& allowedFolders) {
    // The model cannot be resolved, so its folder is, and the file name is put back for the test:
    // with /share/cad allowed, a missing /share/cad/a.igs is told as missing. If the folder is
    // missing too, the answer is the one for outside.
    const std::optional<std::string> folder = RealPath(vq::FolderOf(model));
    return folder && InsideAllowedFolder(*folder + "/" + vq::FileNameOf(model), allowedFolders)
               ? kNoModelText
               : kOutsideFoldersText;
}

std::string Beside(const std::string& path, const char* ext) {
    const vq::PathParts parts = vq::SplitPath(path);
    return vq::JoinPath(parts.drive, parts.folder, parts.name, ext);
}

// Deletes the old STL, and a log that is a link; false when a link stays where the converter
// writes.
bool ClearOutputs(const KvModelFiles& files) {
    ::unlink(files.stl.c_str());
    if (EntryType(files.log) == S_IFLNK) ::unlink(files.log.c_str());
    // The results of unlink are not looked at; what lies there afterwards decides. A missing entry
    // has type 0 and passes.
    return EntryType(files.stl) != S_IFLNK && EntryType(files.log) != S_IFLNK;
}

// For the ends where the converter did not start or did not finish: these are also shown as a
// message, while the other ends only return their reason.
KvConversionOutcome FailedWithMessage(int result, const char* message) {
    vq::ShowMessage(message);
    return {result, message};
}

}  // namespace

KvModelCheck CheckModel(const std::string& model, const std::vector<std::string>& allowedFolders) {
    const std::string native = vq::ToNativePath(model);
    // realpath would resolve a relative path against this program's working folder, which means
    // nothing to the client.
    if (native.empty() || native.front() != '/') return {std::nullopt, kNotFullPathText};
    const std::optional<std::string> real = RealPath(native);
    if (!real) return {std::nullopt, MissingModelRefusal(native, allowedFolders)};
    if (!InsideAllowedFolder(*real, allowedFolders)) return {std::nullopt, kOutsideFoldersText};
    // The outputs lie beside the real file: a link in one allowed folder to a model in another
    // puts the STL beside the target.
    KvModelFiles files{*real, Beside(*real, ".stl"), Beside(*real, ".log")};
    // A folder named "a.stp" fails the first test. The two comparisons keep ClearOutputs from
    // deleting the model itself, should the extension list ever take in .stl or .log.
    if (EntryType(*real) != S_IFREG || !HasCadExtension(*real) || files.stl == files.model ||
        files.log == files.model) {
        return {std::nullopt, kNotCadFileText};
    }
    return {std::move(files), nullptr};
}

double SafeFineness(double value, double fallback) {
    // 100 is handed on; 0, 100.5, infinity and NaN give the fallback.
    return std::isfinite(value) && value > 0 && value <= kMaxFineness ? value : fallback;
}

KvConversionOutcome RunConverter(const KvConversionJob& job, const KvConverterLimits& limits) {
    const KvModelCheck check = CheckModel(job.model, job.allowedFolders);
    if (!check.files) return {kModelRefused, check.refusal};
    const KvModelFiles& files = *check.files;
    // Must follow the check, because it deletes files whose names come from the model's path.
    if (!ClearOutputs(files)) return {kModelRefused, kLinkBesideText};

    KvConverterRun run;
    run.converter = vq::ToNativePath(job.converter);
    run.model = files.model;
    run.stl = files.stl;
    run.log = files.log;
    run.srf = SafeFineness(job.srf, KvConvRequest::kDefaultSrf);
    run.crv = SafeFineness(job.crv, KvConvRequest::kDefaultCrv);
    run.timeoutMs = limits.timeoutMs;
    run.pollMs = limits.pollMs;
    run.pump = vq::Context().Pump();
    const KvConverterResult result = KvRunCadConverter(run);
    switch (result.end) {
        case KvConverterEnd::kConverted:
            return {};
        case KvConverterEnd::kNotStarted:
            return FailedWithMessage(kConverterNotStarted, kCannotStartText);
        case KvConverterEnd::kTimedOut:
        case KvConverterEnd::kCancelled:
            return FailedWithMessage(kConverterNotEnded, kCannotEndText);
        case KvConverterEnd::kNoStl:
            return {kNoStl, kNoStlText + KvConverterEndNote(result)};
        case KvConverterEnd::kEmptyStl:
            return {kStlEmpty, kEmptyStlText + KvConverterEndNote(result)};
        case KvConverterEnd::kKilled:
            return {kConverterKilled, kKilledText};
        case KvConverterEnd::kFailed:
            break;
    }
    // Reached only for kFailed. Exit codes are 0 to 255 here, so they do not collide with the
    // negative results of this module.
    return {result.exitCode, ExitCodeText(result.exitCode)};
}
