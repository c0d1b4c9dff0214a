#include "sheet/SpreadsheetConverter.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/Process.h"

namespace {

constexpr const char* kConverterName = "soffice";

}  // namespace

std::string FindSpreadsheetConverter() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    const std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        // An empty or relative entry would name a program in whatever folder we run in.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = vq::AppendPath(folder, kConverterName);
            if (vq::IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "varnquil-sheetXXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string ConvertBook(const std::string& converter, const ScratchFolder& scratch,
                        const std::string& source, const std::string& format) {
    if (scratch.Path().empty()) return {};
    const std::string folder = vq::AppendPath(scratch.Path(), format);
    const std::vector<std::string> argv = {
        converter,    "-env:UserInstallation=file://" + scratch.Path() + "/profile",
        "--headless", "--convert-to",
        format,       "--outdir",
        folder,       source};
    // The converter's own lines ("convert ... using filter ...", its warnings) are no message
    // of ours: a failure shows in its exit code and the missing file.
    if (vq::RunProgram(argv, kConversionTimeoutMs, {}, "/dev/null") != 0) return {};
    const std::string result = vq::AppendPath(folder, vq::SplitPath(source).name + "." + format);
    return vq::FileExists(result) ? result : std::string();
}
