#pragma once

// Key-value text files just past the reader's limits, made quickly, and the messages that
// refuse them.

#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/KvTextLimits.h"
#include "platform/FileIo.h"

namespace vqtest {

// One line more than the reader takes, all blank but the last: blank lines cost a reader that
// keeps its lines the most for their bytes.
inline bool WriteTooManyLines(const std::string& path, std::string_view lastLine) {
    return vq::WriteFileAtomically(path,
                                   std::string(kMaxTextFileLines, '\n') + std::string(lastLine));
}

inline std::string TooManyLinesMessage(const std::string& path) {
    return "ファイルの行数が多すぎるため読み込めません。（上限 8000000 行）\n[ " + path + " ]";
}

// One byte more than the reader takes, as a sparse file: nothing is written to the disk.
inline bool WriteTooManyBytes(const std::string& path) {
    if (!vq::WriteFileAtomically(path, "")) return false;
    std::error_code ec;
    std::filesystem::resize_file(path, kMaxTextFileBytes + 1, ec);
    return !ec;
}

inline std::string TooManyBytesMessage(const std::string& path) {
    return "ファイルが大きすぎるため読み込めません。（上限 128 MB）\n[ " + path + " ]";
}

}  // namespace vqtest
