// The names of a step's output files, built from the program's file and the machine's output
// settings, and the display name of a program.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/KvMachineGeneral.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvTextFile.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/reports/KvErrorFile.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

// Takes the place of the machine's saveNcName for both error outputs, which carry it even where
// saveSameNcn asks for the same name.
constexpr const char* kErrorSuffix = "-ERR";
// Used when the output keeps both folder and name: "A.NC" becomes "A-1.NC", since the unchanged
// name would be the input itself.
constexpr const char* kSameNameSuffix = "-1";

// The path as the file system sees it, folded to lower case: the machine's files are named
// without regard to case, so "A.NC" and "a.nc" are the same program.
std::string ComparablePath(const std::string& path) {
    std::filesystem::path p(vq::ToNativePath(path));
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist yet, as with an output still
    // to be written. If it fails, the comparison falls back to tidying the path as text.
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(p, error);
    std::string text = (error ? p.lexically_normal() : absolute).string();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Join(const std::string& folder, const std::string& file) {
    return vq::AppendPath(vq::ToNativePath(folder), file);
}

}  // namespace

std::string MakeOutputName(const KvNCData& program, int type, const KvOutputNaming& naming,
                           KvErrorFile* report) {
    const std::string& programFile = program.FilePath();
    // Relies on the order of KvOutputType: types 1 to 3 are named after the file the program was
    // split from, while the optimised program (0) and the CSV report (4) keep the program's own
    // file name.
    const bool fromSource = type >= kOutputSplitOptimized && type <= kOutputErrorIges;
    const std::string basePath =
        fromSource && !program.sourceFile.empty() ? program.sourceFile : programFile;
    const vq::PathParts parts = vq::SplitPath(basePath);
    std::string out;

    // The wizard's folders win over the project folder, and both win over the machine's settings.
    // These branches keep the full file name, so "A.NC" reports to "A.NC.csv", whereas the machine
    // branch replaces the extension.
    if (naming.wizardSheet && type == kOutputOptimized) {
        out = Join(naming.wizardNcFolder, parts.name + parts.ext);
    } else if (naming.wizardSheet && type == kOutputCsv) {
        out = Join(Join(naming.wizardReportFolder, naming.wizardReportSub),
                   parts.name + parts.ext + ".csv");
    } else if (type == kOutputCsv && naming.projectFolderMode == 1) {
        out = Join(naming.projectFolder, parts.name + parts.ext + ".csv");
    } else {
        const KvMachineGeneral& machine = *naming.machine;
        const bool errorFile = type == kOutputErrorNc || type == kOutputErrorIges;
        const std::string suffix = errorFile ? kErrorSuffix : machine.saveNcName;
        const bool sameFolder = machine.saveSameNcf == 1;
        const bool sameName = machine.saveSameNcn == 1 && !errorFile;
        std::string ext = parts.ext;
        if (type == kOutputErrorIges) ext = ".igs";
        if (type == kOutputCsv) ext = ".csv";
        // With saveNcName "-OPT", "A.NC" becomes "A-OPT.NC" beside the input, or "A-OPT.csv" for
        // the report. An empty saveNcName gives an optimised program the input's own name here,
        // which the comparison at the end turns down.
        if (sameFolder && sameName) {
            out = vq::JoinPath(parts.drive, parts.folder, parts.name + kSameNameSuffix, ext);
        } else if (sameFolder) {
            out = vq::JoinPath(parts.drive, parts.folder, parts.name + suffix, ext);
        } else {
            const std::string folder = machine.GetSaveFolder(basePath, naming.projectPath);
            // A folder that could not be made (it said so) leaves the output no place: a bare
            // name would land in whatever folder the program was started in.
            if (!vq::FolderExists(folder)) return {};
            out = Join(folder, parts.name + (sameName ? "" : suffix) + ext);
        }
        out = vq::ToNativePath(out);
    }

    // An output named like the program it comes from would overwrite it.
    const std::string target = ComparablePath(out);
    // Both files are compared, because a split program's output may be named after either one.
    // Without a report the clash shows only as the empty result.
    for (const std::string* input : {&programFile, &program.sourceFile}) {
        if (input->empty() || ComparablePath(*input) != target) continue;
        if (report) report->AddText(2, FormatText(kOutputIsInputText, {out}));
        return {};
    }
    return out;
}

std::string GetCsvName(const KvNCData& program, const KvOutputNaming& naming, KvErrorFile* report) {
    return MakeOutputName(program, kOutputCsv, naming, report);
}

std::string KvNCData::GetDisplayName() const {
    if (sourceFile.empty()) return GetFileName();
    const vq::PathParts parts = vq::SplitPath(sourceFile);
    return parts.name + parts.ext;
}

int AppendOutput(const KvNCData& program, KvTextFile& out, const KvOutputNaming& naming) {
    const bool changed = program.calc.aircutMode != 0 || program.calc.autoClearMode != 0 ||
                         program.calc.optFeedMode != 0;
    // A program that is all air is copied from its own file even when a mode is on. The null
    // report keeps a name clash silent: the name comes back empty and the result is 0.
    const std::string source = changed && program.flags.allAir == 0
                                   ? MakeOutputName(program, kOutputOptimized, naming, nullptr)
                                   : program.FilePath();
    if (source.empty()) return 0;
    // The source is read whole before the first write, so an unreadable one leaves the open file
    // as it was.
    const std::optional<std::string> bytes = vq::ReadWholeFile(source);
    if (!bytes) return 0;
    const std::string text = vq::Cp932ToUtf8Lenient(*bytes);
    std::size_t pos = 0;
    // "G01\r\nM30" gives the lines "G01" and "M30". A final line break adds no empty line, a
    // missing one is supplied, and an empty source writes nothing yet returns 1.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // On -1 the lines before the failure have already been passed to the open file.
        if (!out.WriteVerbatim(line) || !out.NewLine()) return -1;
        pos = end + 1;
    }
    return 1;
}
