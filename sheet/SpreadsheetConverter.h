#pragma once

// The outside spreadsheet converter, LibreOffice's soffice, run headless: it turns a book into
// another format, and in doing so calculates every formula of the book again. It writes .xls
// books for us and recalculates .xlsx books whose formulas carry no stored results. Each run
// uses a profile of its own inside a private scratch folder, so that a running office of the
// user neither blocks nor takes the conversion.

#include <string>

// Milliseconds one conversion may take.
inline constexpr int kConversionTimeoutMs = 180000;

// The converter's path: the first executable "soffice" in an absolute folder of the search
// path; empty when there is none.
std::string FindSpreadsheetConverter();

// A private folder for the conversions of one book, removed with its content at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Converts the book into the format ("xlsx", "xls") inside the scratch folder; the converted
// file's path, or empty when the conversion failed.
std::string ConvertBook(const std::string& converter, const ScratchFolder& scratch,
                        const std::string& source, const std::string& format);
