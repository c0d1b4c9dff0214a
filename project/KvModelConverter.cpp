/*
 * Sorts CAD models by kind and has an outside program turn them into STL, skipping the run when a
 * small record beside the STL shows that it is still current. RunConverter works out the target
 * path and passes on to RunConverterTo, which checks the model, the converter and the record in
 * that order. It then deletes the record, runs the converter and writes a new record only after
 * success. CheckRepFile and WriteRepFile are the two ends of that record and have to agree on its
 * keys.
 */
#include "project/KvModelConverter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"

namespace {

struct ExtensionType {
    std::string_view ext;
    KvModelType type;
};

constexpr std::array<ExtensionType, 14> kExtensionTypes = {{
    {".stl", kModelStl},
    {".igs", kModelIges},
    {".iges", kModelIges},
    {".stp", kModelStep},
    {".step", kModelStep},
    {".x_t", kModelParasolid},
    {".xmt_txt", kModelParasolid},
    {".x_b", kModelParasolid},
    {".xmt_bin", kModelParasolid},
    {".sat", kModelParasolid},
    {".sab", kModelParasolid},
    {".asat", kModelParasolid},
    {".asab", kModelParasolid},
    {".saa", kModelParasolid},
}};

// IGES keeps 80-column records; a little slack allows for line ends and trailing blanks.
constexpr std::size_t kMinIgesLine = 75;
constexpr std::size_t kMaxIgesLine = 85;
// A conversion cache is four short lines; anything far longer is not one.
constexpr std::uint64_t kMaxRepBytes = 64 * 1024;
// The finenesses pass through text in the cache, so they are compared within this margin and not
// for equality.
constexpr double kFinenessTolerance = 1e-5;
constexpr int kProgressStepMs = 2000;

// Counts the bytes of each line, line end included: an 80-column record ending in CR LF counts 82
// and fits, while a line such as "solid part" counts 11 and settles the file as STL at once. An
// empty file has no line to judge and is STL too.
KvModelType TypeByLines(const std::string& path) {
    std::FILE* file = vq::OpenForReading(path);
    if (!file) return kModelStl;
    std::size_t length = 0;
    bool any = false;
    KvModelType type = kModelIges;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        ++length;
        any = true;
        if (c != '\n') continue;
        if (length < kMinIgesLine || length > kMaxIgesLine) {
            type = kModelStl;
            break;
        }
        length = 0;
    }
    // The last line may lack its line end and so was never judged in the loop. A length of 0 means
    // the file ended right after a line end.
    if (type == kModelIges && length > 0 && (length < kMinIgesLine || length > kMaxIgesLine)) {
        type = kModelStl;
    }
    std::fclose(file);
    return any ? type : kModelStl;
}

bool OpensForReading(const std::string& path) {
    // Only a regular file counts, so a folder or a device of that name is refused even when it is
    // readable.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

long long FileLength(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct timespec FileTime(const std::string& path) {
    struct stat st {};
    // A file that cannot be queried gets time zero and so looks older than any normally dated
    // file.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtim : timespec{};
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string RepPath(const std::string& stl) {
    return stl + ".rep";
}

// The defaults stand for "not recorded": -1 equals no real file length, and NaN fails every
// comparison, so a record with a line missing is never taken as current.
struct RepRecord {
    std::string model;
    long long size = -1;
    double srf = NAN;
    double crv = NAN;
};

// Fills the record from "KEY = value" lines in any order and passes over lines with other keys.
// True means only that the file was read; fields whose line is absent keep their defaults, and
// CheckRepFile judges them.
bool ReadRepRecord(const std::string& path, RepRecord& record) {
    const vq::LimitedRead read = vq::ReadFileUpTo(path, kMaxRepBytes);
    if (read.outcome != vq::LimitedRead::kRead) return false;
    KvTextReader reader;
    reader.OpenBytes(read.bytes);
    std::string line;
    while (reader.Next(line)) {
        // The returned view points into line, so it has to be used before the next line is read.
        const auto value = [&line](std::string_view key) -> std::optional<std::string_view> {
            if (line.rfind(key, 0) != 0) return std::nullopt;
            return std::string_view(line).substr(key.size());
        };
        int size = 0;
        if (auto v = value("FILE-NAME = ")) {
            record.model = *v;
        } else if (auto v = value("FILE-SIZE = ")) {
            if (ReadIntValue(*v, size)) record.size = size;
        } else if (auto v = value("PARAM1 = ")) {
            ReadDoubleValue(*v, record.srf);
        } else if (auto v = value("PARAM2 = ")) {
            ReadDoubleValue(*v, record.crv);
        }
    }
    return true;
}

}  // namespace

KvModelType DetectModelType(const std::string& path) {
    const std::string ext = vq::SplitPath(path).ext;
    for (const ExtensionType& known : kExtensionTypes) {
        // A known extension decides alone; the file is opened only when the whole table has no
        // match.
        if (vq::EqualsNoCase(ext, known.ext)) return known.type;
    }
    return TypeByLines(path);
}

KvModelConverter::KvModelConverter(const KvParam& settings, vq::MessageService& messages,
                                   std::string programPath)
    : settings_(settings), messages_(messages), programPath_(std::move(programPath)) {}

const std::string& KvModelConverter::FindConverter() {
    if (!looked_) {
        // Set before the search, so that an empty result is remembered as well. A later change of
        // the converter settings is not noticed by this object.
        looked_ = true;
        converter_ = settings_.transUse != 0 && !settings_.transExe.empty()
                         ? vq::ToNativePath(settings_.transExe)
                         : KvDefaultConverter(programPath_);
    }
    return converter_;
}

std::string KvModelConverter::StlPathFor(const std::string& model,
                                         const std::string& projectFile) const {
    const vq::PathParts parts = vq::SplitPath(model);
    // With PROJECT-FOLDER 1 and a project in /p, the model /m/part.igs gives /p/part.stl.
    // Otherwise, or while the project has no file, it gives /m/part.stl.
    const std::string folder = settings_.projectFolder == 1 && !projectFile.empty()
                                   ? vq::FolderOf(projectFile)
                                   : vq::FolderOf(model);
    return vq::AppendPath(folder, parts.name + ".stl");
}

void KvModelConverter::SetTimeout(int timeoutMs, int pollMs) {
    timeoutMs_ = timeoutMs;
    pollMs_ = pollMs;
}

void KvModelConverter::Tell(const std::string& text) const {
    messages_.Show({text, {}, vq::MbOk, {}});
}

int KvModelConverter::RunConverter(const std::string& model, const std::string& projectFile,
                                   std::string& stl, const KvConversionProgress& progress) {
    return RunConverterTo(model, StlPathFor(model, projectFile), stl, progress);
}

// Gives 1 and sets stl only when the target is current or was just converted; on each path that
// returns 0, stl keeps the value it came with.
int KvModelConverter::RunConverterTo(const std::string& model, const std::string& target,
                                     std::string& stl, const KvConversionProgress& progress) {
    if (!OpensForReading(model)) return 0;
    // Besides testing for a converter, this call fills converter_, which the run below uses
    // directly. It comes before the cache check, so even a current STL is not reused when no
    // converter is found.
    if (FindConverter().empty()) {
        Tell(MsgText(MsgOf("SYSTEM-MSG", "NO-TRANS")));
        return 0;
    }
    // A model named like its own STL would be deleted before the converter reads it.
    if (target == model) {
        Tell(MsgText(MsgOf("FILE-MSG", "CANNOT-OPEN-STL")));
        return 0;
    }
    // The same two values serve the check, the run and the new record, so the record describes the
    // finenesses the STL was really made with.
    const double srf = settings_.transSrf;
    const double crv = settings_.transCrv;
    if (CheckRepFile(model, target, srf, crv) == kRepCurrent) {
        stl = target;
        return 1;
    }
    // The cache goes with the STL it describes: a failed run must not leave a record that
    // vouches for a half-written STL.
    ::unlink(RepPath(target).c_str());
    KvConverterRun run;
    run.converter = converter_;
    run.model = model;
    run.stl = target;
    const vq::PathParts stlParts = vq::SplitPath(target);
    // The log takes the model's base name but lies in the STL's folder, also when the caller chose
    // a target elsewhere.
    run.log = vq::JoinPath(stlParts.drive, stlParts.folder, vq::SplitPath(model).name, ".log");
    run.srf = srf;
    run.crv = crv;
    run.timeoutMs = timeoutMs_;
    run.pollMs = pollMs_;
    run.cancelled = progress.cancelled;
    int position = progress.start;
    auto nextStep = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgressStepMs);
    run.pump = [&] {
        if (std::chrono::steady_clock::now() >= nextStep) {
            // Adding to the planned time, not to the present one, keeps the steps on a fixed
            // two-second beat even if a call comes late. With the default progress the first
            // report is 1 after 2 seconds, then 2 after 4, up to 80 after 160 seconds, where it
            // stays until the run ends.
            nextStep += std::chrono::milliseconds(kProgressStepMs);
            if (progress.setPosition) progress.setPosition(position);
            if (position < progress.last) position += progress.step;
        }
        if (progress.pump) progress.pump();
    };
    const KvConverterResult result = KvRunCadConverter(run);
    switch (result.end) {
        case KvConverterEnd::kConverted:
            // The result is not looked at: without a record the next call finds no cache and
            // simply converts again.
            WriteRepFile(model, target, srf, crv);
            stl = target;
            return 1;
        case KvConverterEnd::kCancelled:
            return 0;
        case KvConverterEnd::kNotStarted:
            Tell(MsgText(MsgOf("SYSTEM-MSG", "ERR-TRANS")));
            return 0;
        case KvConverterEnd::kTimedOut:
            Tell(kCannotEndText);
            return 0;
        case KvConverterEnd::kNoStl:
            Tell(kNoStlText + KvConverterEndNote(result));
            return 0;
        case KvConverterEnd::kEmptyStl:
            Tell(kEmptyStlText + KvConverterEndNote(result));
            return 0;
        case KvConverterEnd::kKilled:
            Tell(kKilledText);
            return 0;
        case KvConverterEnd::kFailed:
            // Leaves the switch for the message with the exit code; the other ends have all
            // returned by now.
            break;
    }
    Tell(ExitCodeText(result.exitCode));
    return 0;
}

// Goes from the model to the record to the STL and returns the first thing that is wrong, so a
// later code implies that the earlier checks passed.
KvRepCheck KvModelConverter::CheckRepFile(const std::string& model, const std::string& stl,
                                          double srf, double crv) {
    if (!OpensForReading(model)) return kRepNoModel;
    RepRecord record;
    if (!ReadRepRecord(RepPath(stl), record)) return kRepNoCache;
    // The tolerance tests are negated instead of written with >=, because a NaN from an incomplete
    // record must count as different. A recorded 0.100001 matches a setting of 0.1, while 0.1001
    // does not.
    if (!vq::EqualsNoCase(record.model, model) || record.size != FileLength(model) ||
        !(std::fabs(record.srf - srf) < kFinenessTolerance) ||
        !(std::fabs(record.crv - crv) < kFinenessTolerance)) {
        return kRepDiffers;
    }
    if (!OpensForReading(stl)) return kRepNoStl;
    // Only a strictly older STL is stale; one with the same time stamp as the model is accepted.
    if (Before(FileTime(stl), FileTime(model))) return kRepStlOlder;
    return kRepCurrent;
}

bool KvModelConverter::WriteRepFile(const std::string& model, const std::string& stl, double srf,
                                    double crv) {
    const long long length = FileLength(model);
    if (!OpensForReading(model) || length < 0) return false;
    KvTextFile file(RepPath(stl), KvTextFile::kCreate);
    file.WriteString("FILE-NAME", model);
    file.WriteString("FILE-SIZE", std::to_string(length));
    file.WriteDouble("PARAM1", srf);
    file.WriteDouble("PARAM2", crv);
    return file.Close();
}
