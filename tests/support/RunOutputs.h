#pragma once

// What a run of the program leaves in a project folder, in a form that is the same from run to
// run: the files it created or changed, with what legitimately varies (the date and version
// lines of the headers, verbose timing lines, the run's temporary folder) replaced by a mark,
// and Z-maps reduced to a 64-bit FNV-1a hash (they are megabytes). The form is a set of files -
// a manifest (exit code, map hashes), the run's standard error and every text output - that can
// be written as golden files, read back and compared, each difference named.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileIo.h"

namespace vqtest {

// Relative path ('/' between folders) -> content.
using FileSet = std::map<std::string, std::string>;

// Every regular file under folder (none when it does not exist).
inline FileSet ReadFileSet(const std::string& folder) {
    namespace fs = std::filesystem;
    FileSet files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        files[fs::relative(entry.path(), folder).generic_string()] =
            vq::ReadWholeFile(entry.path().string()).value_or("");
    }
    return files;
}

// The files of after that are not in before or differ from it there.
inline FileSet ChangedFiles(const FileSet& before, const FileSet& after) {
    FileSet changed;
    for (const auto& [path, content] : after) {
        const auto was = before.find(path);
        if (was == before.end() || was->second != content) changed[path] = content;
    }
    return changed;
}

inline std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Text with the given strings (the temporary folder, the program's path) replaced by their marks,
// and the lines that change with the clock or the build replaced by a fixed form. Works on the
// bytes as written (CP932): every pattern is ASCII and anchored to whole lines or digits.
inline std::string NormalisedText(
    std::string text, const std::vector<std::pair<std::string, std::string>>& replacements) {
    for (const auto& [from, mark] : replacements) {
        if (from.empty()) continue;
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + mark.size())) {
            text.replace(at, from.size(), mark);
        }
    }
    // The header's date (in a page, with its line break), and the CSV header's version and
    // date lines.
    static const std::regex kDate(R"((^|\n)# \d{4}/\d\d/\d\d-\d\d:\d\d:\d\d(?=(<BR>)?\r?\n|$))");
    static const std::regex kCsvVersion(R"((^|\n)VERSION(,\d+)+(?=\r?\n|$))");
    static const std::regex kCsvDate(R"((^|\n)DATE(,\d+)+(?=\r?\n|$))");
    // Verbose timing: "name[n] = s.sss".
    static const std::regex kTiming(R"((\[-?\d+\] = )\d+\.\d{3}(?!\d))");
    text = std::regex_replace(text, kDate, "$1# <date>");
    text = std::regex_replace(text, kCsvVersion, "$1VERSION,<version>");
    text = std::regex_replace(text, kCsvDate, "$1DATE,<date>");
    return std::regex_replace(text, kTiming, "$1<seconds>");
}

inline bool IsZmap(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".zmp";
}

// A run's outputs as golden files: "manifest" (exit code, then one line per Z-map with its
// hash), "stderr.txt", and each text output under "files/".
inline FileSet RunOutputFiles(int exitCode, const std::string& errors, const FileSet& outputs,
                              const std::vector<std::pair<std::string, std::string>>& marks) {
    FileSet golden;
    std::string manifest = "exit code " + std::to_string(exitCode) + "\n";
    for (const auto& [path, content] : outputs) {
        if (IsZmap(path)) {
            char hash[17];
            std::snprintf(hash, sizeof hash, "%016llx",
                          static_cast<unsigned long long>(Fnv1a64(content)));
            manifest += "map " + path + " fnv1a64 " + hash + "\n";
        } else {
            golden["files/" + path] = NormalisedText(content, marks);
        }
    }
    golden["manifest"] = manifest;
    golden["stderr.txt"] = NormalisedText(errors, marks);
    return golden;
}

// The first line at which two texts differ, as "line n: expected ... / got ...".
inline std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::size_t line = 1;
    std::size_t start = 0;
    while (true) {
        const std::size_t endExpected = expected.find('\n', start);
        const std::size_t endActual = actual.find('\n', start);
        const std::string a = expected.substr(start, endExpected - start);
        const std::string b = actual.substr(start, endActual - start);
        if (a != b || endExpected != endActual) {
            return "line " + std::to_string(line) + ": expected \"" + a + "\", got \"" + b + "\"";
        }
        if (endExpected == std::string::npos) return "the same";
        start = endExpected + 1;
        ++line;
    }
}

// Each file that is missing, unexpected or different, with the first line where it differs.
inline std::vector<std::string> FileSetDifferences(const FileSet& expected, const FileSet& actual) {
    std::vector<std::string> differences;
    for (const auto& [path, content] : expected) {
        const auto got = actual.find(path);
        if (got == actual.end()) {
            differences.push_back(path + ": no longer written");
        } else if (got->second != content) {
            differences.push_back(path + ": " + FirstDifference(content, got->second));
        }
    }
    for (const auto& [path, content] : actual) {
        if (!expected.contains(path)) differences.push_back(path + ": newly written");
    }
    return differences;
}

// Replaces folder by the files (made when missing); false when one could not be written.
inline bool WriteFileSet(const std::string& folder, const FileSet& files) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(folder, ec);
    for (const auto& [path, content] : files) {
        const fs::path target = fs::path(folder) / path;
        fs::create_directories(target.parent_path(), ec);
        if (!vq::WriteFileAtomically(target.string(), content)) return false;
    }
    return true;
}

}  // namespace vqtest
