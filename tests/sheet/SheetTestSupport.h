#pragma once

// What the sheet tests share: the workbooks the committed generator makes (once per test
// program, in a folder of their own), reading written books back through the generator's
// openpyxl side, and text files written as the suite's files are.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"

namespace vqtest {

inline constexpr const char* kPython = "/usr/bin/python3";

inline std::string BooksScript() {
    return std::string(VARNQUIL_TEST_DATA_DIR) + "/books.py";
}

// Runs the generator with the arguments; true when it succeeded.
inline bool RunBooks(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kPython, BooksScript()};
    argv.insert(argv.end(), args.begin(), args.end());
    return vq::RunProgram(argv, 120000) == 0;
}

// The generated books, made on first use: formats.xlsx, formats.xls, date1904.xlsx, ...
inline const std::string& GeneratedBooks() {
    static TempFolder folder;
    static const bool made = RunBooks({"make", folder.Path()});
    EXPECT_TRUE(made) << "the test books could not be made";
    return folder.Path();
}

// A private copy of a generated book in the folder.
inline std::string CopyBook(const std::string& name, const TempFolder& into,
                            const std::string& as = {}) {
    const std::string target = into.File(as.empty() ? name : as);
    std::filesystem::copy_file(GeneratedBooks() + "/" + name, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

// Reads one line per "key=value" of a UTF-8 file the generator wrote.
inline std::map<std::string, std::string> ReadKeyLines(const std::string& path) {
    std::map<std::string, std::string> values;
    const std::string text = vq::ReadWholeFile(path).value_or("");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const std::size_t split = line.find_first_of("= ");
        if (split != std::string::npos) values[line.substr(0, split)] = line.substr(split + 1);
        start = end + 1;
    }
    return values;
}

// The values openpyxl reads from the cells ("number:12.5", "text:0:05:30", "none:").
inline std::map<std::string, std::string> DumpCells(const std::string& book,
                                                    const std::string& sheet,
                                                    const std::vector<std::string>& cells,
                                                    const TempFolder& scratch) {
    const std::string out = scratch.File("dump.txt");
    std::vector<std::string> args = {"dump", book, out, sheet};
    args.insert(args.end(), cells.begin(), cells.end());
    EXPECT_TRUE(RunBooks(args)) << "openpyxl could not read " << book;
    return ReadKeyLines(out);
}

// Checks what openpyxl reads against the expected "<type>:<value>" by cell; a key
// "<cell>.format" checks the cell's number format, the key "sheets" the sheet names.
inline void ExpectCells(const std::string& book, const std::string& sheet,
                        const std::map<std::string, std::string>& expected,
                        const TempFolder& scratch) {
    std::vector<std::string> cells;
    for (const auto& [key, value] : expected) {
        const std::string cell = key.substr(0, key.find('.'));
        if (cell != "sheets" && (cells.empty() || cells.back() != cell)) cells.push_back(cell);
    }
    std::map<std::string, std::string> read = DumpCells(book, sheet, cells, scratch);
    for (const auto& [key, value] : expected) EXPECT_EQ(read[key], value) << sheet << " " << key;
}

// Each zip entry's name with the hash of its content.
inline std::map<std::string, std::string> ZipEntries(const std::string& book,
                                                     const TempFolder& scratch) {
    const std::string out = scratch.File("entries.txt");
    EXPECT_TRUE(RunBooks({"entries", book, out}));
    return ReadKeyLines(out);
}

// Writes UTF-8 text with "\n" line ends as CP932 with CRLF.
inline void WriteCp932File(const std::string& path, const std::string& utf8) {
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ASSERT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(crlf).value()));
}

// A CP932 CRLF file as UTF-8 with "\n" line ends.
inline std::string ReadCp932File(const std::string& path) {
    const std::string bytes = vq::ReadWholeFile(path).value_or("");
    std::string text = vq::Cp932ToUtf8(bytes).value_or("<not CP932>");
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
    }
    return lf;
}

}  // namespace vqtest
