#pragma once

// The lines of a text the suite wrote (CR LF line ends) and the comma-separated fields of one
// line, for tests that read reports, sheets and project files back.

#include <sstream>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace vqtest {

// The lines without their line ends.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A CP932 file's text decoded; empty when it cannot be read.
inline std::string FileText(const std::string& path) {
    return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or(""));
}

// A CP932 file's lines, decoded.
inline std::vector<std::string> FileLines(const std::string& path) {
    return TextLines(FileText(path));
}

// The fields between commas; a line ending in a comma ends with an empty field.
inline std::vector<std::string> CommaFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

}  // namespace vqtest
