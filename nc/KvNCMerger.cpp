#include "nc/KvNCMerger.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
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

// What a line becomes in the merged program.
enum class MergeLine {
    kEnd,      // M02, M30, M99: written with a "%" line after it, and the program ends
    kCall,     // M98P<n>: replaced by program n, or by a mark when none has that number
    kDropped,  // M98P without a number that reads
    kPlain,    // written as it stands
};

MergeLine Classify(std::string_view line, int& number) {
    if (line.starts_with("M02") || line.starts_with("M30") || line.starts_with("M99")) {
        return MergeLine::kEnd;
    }
    if (!line.starts_with("M98P")) return MergeLine::kPlain;
    return vq::ScanInt(line.substr(4), number) ? MergeLine::kCall : MergeLine::kDropped;
}

const KvSubprogramEntry* FindEntry(std::span<const KvSubprogramEntry> entries, int number) {
    const auto entry = std::ranges::find(entries, number, &KvSubprogramEntry::number);
    return entry == entries.end() ? nullptr : &*entry;
}

// The last line of an entry's body (0: to the end of its program).
int BodyEnd(const KvSubprogramEntry& entry) {
    return entry.m99Line < 0 ? 0 : entry.m99Line;
}

// The size of the merged program and whether its nesting was cut, found without writing it:
// each sub-program body is measured once at each depth, so calls that fan out cost no more
// than the programs' own lines.
class MergePlanner {
public:
    struct Plan {
        std::uint64_t bytes = 0;  // saturates
        bool cut = false;         // a call was left out at the depth limit
    };

    explicit MergePlanner(std::span<const KvSubprogramEntry> entries)
        : entries_(entries), memo_(entries.size() * kMaxMergeDepth) {}

    Plan Lines(const KvNCData& program, int firstLine, int endLine, int depth) {
        Plan plan;
        const int end = endLine == 0 ? program.blockCount : std::min(endLine, program.blockCount);
        for (int i = std::max(firstLine, 0); i < end; ++i) {
            const std::string_view line = LineOf(program.blocks[static_cast<std::size_t>(i)]);
            int number = 0;
            switch (Classify(line, number)) {
                case MergeLine::kEnd:
                    Add(plan, {line.size() + 3, false});
                    return plan;
                case MergeLine::kCall: {
                    const KvSubprogramEntry* entry = FindEntry(entries_, number);
                    Add(plan, {ProgramMark(number, entry ? "" : "-NO-DATA").size(), false});
                    if (entry) Add(plan, Body(*entry, depth + 1));
                    break;
                }
                case MergeLine::kDropped:
                    break;
                case MergeLine::kPlain:
                    Add(plan, {line.size() + 1, false});
                    break;
            }
        }
        return plan;
    }

private:
    struct Memo {
        bool done = false;
        Plan plan;
    };

    Plan Body(const KvSubprogramEntry& entry, int depth) {
        if (depth >= kMaxMergeDepth) return {0, true};
        const std::size_t index = static_cast<std::size_t>(&entry - entries_.data());
        Memo& memo = memo_[index * kMaxMergeDepth + static_cast<std::size_t>(depth)];
        if (!memo.done) {
            memo.plan = Lines(*entry.program, entry.firstLine, BodyEnd(entry), depth);
            memo.done = true;
        }
        return memo.plan;
    }

    static void Add(Plan& plan, const Plan& more) {
        plan.bytes = more.bytes > std::numeric_limits<std::uint64_t>::max() - plan.bytes
                         ? std::numeric_limits<std::uint64_t>::max()
                         : plan.bytes + more.bytes;
        plan.cut = plan.cut || more.cut;
    }

    std::span<const KvSubprogramEntry> entries_;
    std::vector<Memo> memo_;
};

}  // namespace

int ListSubprograms(const KvNCData& program, int limit, std::vector<KvSubprogramEntry>& entries) {
    const std::size_t before = entries.size();
    for (int i = 0; i < program.blockCount; ++i) {
        const std::string_view line = LineOf(program.blocks[static_cast<std::size_t>(i)]);
        int number = 0;
        if (line.starts_with('O') && vq::ScanInt(line.substr(1), number)) {
            if (static_cast<int>(entries.size()) >= limit) break;
            entries.push_back({&program, number, i + 1, -1});
        } else if (line.starts_with("M99") && entries.size() > before &&
                   entries.back().m99Line < 0) {
            // The first M99 after the "O" line ends that sub-program.
            entries.back().m99Line = i;
        }
    }
    return static_cast<int>(entries.size());
}

int WriteMergedProgram(const KvNCData& program, std::string& out, int firstLine, int endLine,
                       std::span<const KvSubprogramEntry> entries, int depth,
                       std::size_t maxBytes) {
    if (depth >= kMaxMergeDepth) return 0;
    const int end = endLine == 0 ? program.blockCount : std::min(endLine, program.blockCount);
    int written = 0;
    for (int i = std::max(firstLine, 0); i < end; ++i) {
        // Checked once a line: the text passes the limit by one line at most.
        if (out.size() > maxBytes) return -1;
        const std::string_view line = LineOf(program.blocks[static_cast<std::size_t>(i)]);
        int number = 0;
        switch (Classify(line, number)) {
            case MergeLine::kEnd:
                out.append(line).append("\n%\n");
                return out.size() > maxBytes ? -1 : written + 2;
            case MergeLine::kCall: {
                const KvSubprogramEntry* entry = FindEntry(entries, number);
                out += ProgramMark(number, entry ? "" : "-NO-DATA");
                ++written;
                if (!entry) break;
                const int nested =
                    WriteMergedProgram(*entry->program, out, entry->firstLine, BodyEnd(*entry),
                                       entries, depth + 1, maxBytes);
                if (nested < 0) return -1;
                written += nested;
                break;
            }
            case MergeLine::kDropped:
                break;
            case MergeLine::kPlain:
                out.append(line).append("\n");
                ++written;
                break;
        }
    }
    return out.size() > maxBytes ? -1 : written;
}

namespace {

// The merged program as the file holds it (CP932, CRLF), the text given back on the way, or
// nullopt when it passes the limit.
std::optional<std::string> MergedBytes(const KvNCData& main,
                                       std::span<const KvSubprogramEntry> entries, int& lines) {
    std::string text;
    lines = WriteMergedProgram(main, text, 0, 0, entries, 0, main.limits.maxMergedBytes);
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

int RefuseMerge(NcMessage message, const std::string& limit, const std::string& path) {
    vq::ShowMessage(FormatNcMessage(message, {limit, path}), vq::MbOk | vq::MbIconWarning);
    return -1;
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
                ListSubprograms(*program, kMaxMergedSubprograms, entries);
            }
        }
        // Measured first, so that a merge past the limits is refused before any of it is
        // written. A merge cut at the depth limit would leave calls out: refused as well.
        const MergePlanner::Plan plan = MergePlanner(entries).Lines(main, 0, 0, 0);
        const std::string sizeLimit = ByteSizeText(main.limits.maxMergedBytes);
        if (plan.bytes > main.limits.maxMergedBytes) {
            return RefuseMerge(NcMessage::kMergedTooLarge, sizeLimit, path);
        }
        if (plan.cut) {
            return RefuseMerge(NcMessage::kMergeTooDeep, std::to_string(kMaxMergeDepth), path);
        }
        int lines = 0;
        const std::optional<std::string> bytes = MergedBytes(main, entries, lines);
        if (!bytes) return RefuseMerge(NcMessage::kMergedTooLarge, sizeLimit, path);
        return vq::WriteFileAtomically(path, *bytes) ? lines : -1;
    } catch (const std::bad_alloc&) {
        vq::ShowMessage(FormatNcMessage(NcMessage::kOutOfMemory, {main.FilePath()}),
                        vq::MbOk | vq::MbIconWarning);
        return -1;
    }
}
