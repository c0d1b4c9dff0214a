#include "nc/KvNCMerger.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "nc/KvNCData.h"
#include "nc/KvNCMessages.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace {

// Calls nested deeper than this (sub-programs calling each other in a circle) are not followed.
constexpr int kMaxMergeDepth = 10;

std::string ProgramMark(int number, const char* suffix) {
    char mark[48];
    std::snprintf(mark, sizeof mark, "(O%4.4d%s)\n", number, suffix);
    return mark;
}

std::string_view LineOf(const KvNCBlock& block) {
    return block.text ? std::string_view(block.text) : std::string_view();
}

}  // namespace

int KvNCData::ListSubprograms(int limit, std::vector<KvSubprogramEntry>& entries) const {
    const std::size_t before = entries.size();
    for (int i = 0; i < blockCount; ++i) {
        const std::string_view line = LineOf(blocks[static_cast<std::size_t>(i)]);
        int number = 0;
        if (line.starts_with('O') && vq::ScanInt(line.substr(1), number)) {
            if (static_cast<int>(entries.size()) >= limit) break;
            entries.push_back({this, number, i + 1, -1});
        } else if (line.starts_with("M99") && entries.size() > before &&
                   entries.back().m99Line < 0) {
            // The first M99 after the "O" line ends that sub-program.
            entries.back().m99Line = i;
        }
    }
    return static_cast<int>(entries.size());
}

int KvNCData::WriteMergedProgram(std::string& out, int firstLine, int endLine,
                                 std::span<const KvSubprogramEntry> entries, int depth,
                                 std::size_t maxBytes) const {
    if (depth >= kMaxMergeDepth) return 0;
    const int end = endLine == 0 ? blockCount : std::min(endLine, blockCount);
    int written = 0;
    for (int i = std::max(firstLine, 0); i < end; ++i) {
        // Checked once a line: the text passes the limit by one line at most.
        if (out.size() > maxBytes) return -1;
        const std::string_view line = LineOf(blocks[static_cast<std::size_t>(i)]);
        if (line.starts_with("M02") || line.starts_with("M30") || line.starts_with("M99")) {
            out.append(line).append("\n%\n");
            return out.size() > maxBytes ? -1 : written + 2;
        }
        if (line.starts_with("M98P")) {
            int number = 0;
            if (!vq::ScanInt(line.substr(4), number)) continue;
            const auto entry = std::ranges::find(entries, number, &KvSubprogramEntry::number);
            if (entry == entries.end()) {
                out += ProgramMark(number, "-NO-DATA");
                ++written;
                continue;
            }
            out += ProgramMark(number, "");
            ++written;
            const int subEnd = entry->m99Line < 0 ? 0 : entry->m99Line;
            const int nested = entry->program->WriteMergedProgram(out, entry->firstLine, subEnd,
                                                                  entries, depth + 1, maxBytes);
            if (nested < 0) return -1;
            written += nested;
            continue;
        }
        out.append(line).append("\n");
        ++written;
    }
    return out.size() > maxBytes ? -1 : written;
}

namespace {

std::string SizeText(std::size_t bytes) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    return bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB"
                                  : std::to_string(bytes) + " バイト";
}

// The merged program as the file holds it (CP932, CRLF), the text given back on the way, or
// nullopt when it passes the limit.
std::optional<std::string> MergedBytes(const KvNCData& main,
                                       std::span<const KvSubprogramEntry> entries, int& lines) {
    std::string text;
    lines = main.WriteMergedProgram(text, 0, 0, entries, 0, main.limits.maxMergedBytes);
    if (lines < 0) return std::nullopt;
    std::string encoded = vq::Utf8ToCp932Lenient(text);
    std::string().swap(text);
    std::string bytes;
    bytes.reserve(encoded.size() + static_cast<std::size_t>(lines) + 2);
    for (const char c : encoded) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

}  // namespace

int MergeSubprograms(const std::string& path, std::span<KvNCData* const> programs) {
    if (programs.empty() || !programs.front() || !programs.front()->IsValid()) return -1;
    const KvNCData& main = *programs.front();
    try {
        std::vector<KvSubprogramEntry> entries;
        for (const KvNCData* program : programs) {
            if (static_cast<int>(entries.size()) >= kMaxMergedSubprograms) break;
            if (program && program->IsValid()) {
                program->ListSubprograms(kMaxMergedSubprograms, entries);
            }
        }
        int lines = 0;
        const std::optional<std::string> bytes = MergedBytes(main, entries, lines);
        if (!bytes) {
            vq::ShowMessage(FormatNcMessage(NcMessage::kMergedTooLarge,
                                            {SizeText(main.limits.maxMergedBytes), path}),
                            vq::MbOk | vq::MbIconWarning);
            return -1;
        }
        return vq::WriteFileAtomically(path, *bytes) ? lines : -1;
    } catch (const std::bad_alloc&) {
        vq::ShowMessage(FormatNcMessage(NcMessage::kOutOfMemory, {main.FilePath()}),
                        vq::MbOk | vq::MbIconWarning);
        return -1;
    }
}
