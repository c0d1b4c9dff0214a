#include "nc/KvNCMerger.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "nc/KvNCData.h"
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
                                 std::span<const KvSubprogramEntry> entries, int depth) const {
    if (depth >= kMaxMergeDepth) return 0;
    const int end = endLine == 0 ? blockCount : std::min(endLine, blockCount);
    int written = 0;
    for (int i = std::max(firstLine, 0); i < end; ++i) {
        const std::string_view line = LineOf(blocks[static_cast<std::size_t>(i)]);
        if (line.starts_with("M02") || line.starts_with("M30") || line.starts_with("M99")) {
            out.append(line).append("\n%\n");
            return written + 2;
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
            written += entry->program->WriteMergedProgram(out, entry->firstLine, subEnd, entries,
                                                          depth + 1);
            continue;
        }
        out.append(line).append("\n");
        ++written;
    }
    return written;
}

int MergeSubprograms(const std::string& path, std::span<KvNCData* const> programs) {
    if (programs.empty() || !programs.front() || !programs.front()->IsValid()) return -1;
    std::vector<KvSubprogramEntry> entries;
    for (const KvNCData* program : programs) {
        if (static_cast<int>(entries.size()) >= kMaxMergedSubprograms) break;
        if (program && program->IsValid()) program->ListSubprograms(kMaxMergedSubprograms, entries);
    }
    std::string text;
    const int lines = programs.front()->WriteMergedProgram(text, 0, 0, entries, 0);
    std::string bytes;
    bytes.reserve(text.size() + static_cast<std::size_t>(lines) + 2);
    for (const char c : vq::Utf8ToCp932Lenient(text)) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return vq::WriteFileAtomically(path, bytes) ? lines : -1;
}
