/*
 * Reads a whole text file into memory under a size limit, checks its number of lines and words the
 * messages for files that are not read. ReadTextFileBytes has three results: the bytes, a refusal
 * whose message was already shown, and a plain failure that shows nothing and leaves the decision
 * to the caller. The line check is a separate call on the returned bytes, meant to come before
 * they are decoded. NotReadReason holds the one mapping from kind to sentence, which NotReadText
 * and CannotOpenReason share.
 */
#include "foundation/KvTextLimits.h"

#include <algorithm>
#include <cstdio>

#include "foundation/KvMsgFormat.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"

namespace {

// Messages without a catalogue entry.
constexpr const char* kTooLargeText =
    "ファイルが大きすぎるため読み込めません。（上限 %d MB）\n[ %s ]";
constexpr const char* kTooManyLinesText =
    "ファイルの行数が多すぎるため読み込めません。（上限 %d 行）\n[ %s ]";
constexpr const char* kOutOfMemoryText = "メモリが不足したため読み込めません。\n[ %s ]";
constexpr const char* kNotAFileText = "ファイルではないため読み込めません。（%s）";
constexpr const char* kMissingText = "ファイルが見つかりません。";
constexpr const char* kDeniedText = "読み取りが許可されていないため読み込めません。";
constexpr const char* kCannotOpenText = "ファイルが開けないため読み込めません。";

// The line limit as an int, to fit the "%d" of the message; 8,000,000 is well within its range.
constexpr int kMaxLines = static_cast<int>(kMaxTextFileLines);

}  // namespace

std::optional<std::string> ReadTextFileBytes(const std::string& path, bool* refused,
                                             std::uint64_t maxBytes) {
    if (refused) *refused = false;
    vq::LimitedRead read;
    try {
        read = vq::ReadFileUpTo(path, maxBytes);
    } catch (const std::bad_alloc&) {
        if (refused) *refused = true;
        ReportReadOutOfMemory(path);
        return std::nullopt;
    }
    if (read.outcome == vq::LimitedRead::kTooLarge) {
        if (refused) *refused = true;
        // The shift turns bytes into megabytes: the default limit of 134,217,728 bytes is shown as
        // 128.
        vq::ShowMessage(FormatText(kTooLargeText, {static_cast<int>(maxBytes >> 20), path}));
        return std::nullopt;
    }
    if (read.outcome != vq::LimitedRead::kRead) {
        // Only a path that names something other than a file is reported and marked here. Other
        // failures return nullopt without a message and leave `refused` false.
        if (vq::IsNotAFile(read.kind)) {
            if (refused) *refused = true;
            vq::ShowMessage(NotReadText(path, read.kind));
        }
        return std::nullopt;
    }
    // A member of a local object is not moved by a plain return, so without std::move the whole
    // content would be copied.
    return std::move(read.bytes);
}

bool CheckTextFileLines(std::string_view bytes, const std::string& path) {
    const auto feeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // Text after the last line feed adds one line: "a\nb" and "a\nb\n" both count 2, and empty
    // input counts 0.
    const std::size_t lines = feeds + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
    if (lines <= kMaxTextFileLines) return true;
    vq::ShowMessage(FormatText(kTooManyLinesText, {kMaxLines, path}));
    return false;
}

void ReportReadOutOfMemory(const std::string& path) {
    vq::ShowMessage(FormatText(kOutOfMemoryText, {path}));
}

std::string NotReadReason(vq::InputKind kind) {
    switch (kind) {
        case vq::InputKind::kMissing:
            return kMissingText;
        case vq::InputKind::kDenied:
            return kDeniedText;
        case vq::InputKind::kFolder:
            return FormatText(kNotAFileText, {"フォルダ"});
        case vq::InputKind::kPipe:
            return FormatText(kNotAFileText, {"名前付きパイプ"});
        case vq::InputKind::kDevice:
            return FormatText(kNotAFileText, {"デバイス"});
        case vq::InputKind::kSocket:
            return FormatText(kNotAFileText, {"ソケット"});
        default:
            return kCannotOpenText;
    }
}

std::string NotReadText(const std::string& path, vq::InputKind kind) {
    return NotReadReason(kind) + "\n[ " + path + " ]";
}

std::string CannotOpenReason(const std::string& path) {
    // This starting value falls to the default case of NotReadReason, so the general sentence
    // results if opening fails without naming a kind.
    vq::InputKind kind = vq::InputKind::kUnreadable;
    std::FILE* file = vq::OpenForReading(path, &kind);
    if (!file) return NotReadReason(kind);
    std::fclose(file);
    return {};
}
