#include "sheet/XlsWriteBack.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "sheet/XlsxBook.h"

namespace {

constexpr const char* kConverterName = "soffice";

// A private folder for one write-back, removed with its content at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "varnquil-xlsXXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Runs one conversion of source into the folder; the converted file's path, or empty.
std::string Convert(const std::string& converter, const std::string& scratch,
                    const std::string& source, const std::string& format) {
    const std::string folder = vq::AppendPath(scratch, format);
    // A profile of its own, so that a running office of the user neither blocks nor takes
    // the conversion.
    const std::vector<std::string> argv = {
        converter,    "-env:UserInstallation=file://" + scratch + "/profile",
        "--headless", "--convert-to",
        format,       "--outdir",
        folder,       source};
    if (vq::RunProgram(argv, kXlsConversionTimeoutMs) != 0) return {};
    const std::string result = vq::AppendPath(folder, vq::SplitPath(source).name + "." + format);
    return vq::FileExists(result) ? result : std::string();
}

bool IsCompoundDocument(const std::string& bytes) {
    static constexpr unsigned char kMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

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

bool WriteBackXls(const std::string& path, const XlsBook::Edits& edits, std::string& error) {
    const std::string converter = FindSpreadsheetConverter();
    if (converter.empty()) {
        error = kNoConverterText;
        return false;
    }
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        error = "no temporary folder for the conversion";
        return false;
    }
    const std::string xlsx = Convert(converter, scratch.Path(), path, "xlsx");
    if (xlsx.empty()) {
        error = "soffice could not convert the workbook to .xlsx";
        return false;
    }
    std::unique_ptr<XlsxBook> book = XlsxBook::Open(xlsx, error);
    if (!book) return false;
    for (const auto& [cell, text] : edits) {
        const auto& [sheet, row, column] = cell;
        if (!book->SetCell(sheet, row, column, text)) {
            error = "the converted workbook lacks sheet " + std::to_string(sheet);
            return false;
        }
    }
    if (!book->Save(error)) return false;
    const std::string xls = Convert(converter, scratch.Path(), xlsx, "xls");
    const std::optional<std::string> bytes = xls.empty() ? std::nullopt : vq::ReadWholeFile(xls);
    if (!bytes || !IsCompoundDocument(*bytes)) {
        error = "soffice could not convert the workbook back to .xls";
        return false;
    }
    if (!vq::WriteFileAtomically(path, *bytes)) {
        error = "the file cannot be written";
        return false;
    }
    return true;
}
