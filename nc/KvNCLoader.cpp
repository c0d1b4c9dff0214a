// Reading NC text into a program: the text buffer holds every line, NUL-terminated one after
// another, and each block points at its line. NC files are CP932 on disk; the text is held in
// UTF-8 like every text of the program (NC words are ASCII either way).

#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "nc/KvNCData.h"
#include "nc/KvNCLines.h"
#include "nc/KvNCTokenizer.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace {

// The lines of a file as they go into the text buffer.
struct LoadedText {
    std::vector<char> buffer;
    std::vector<std::size_t> starts;  // where each line begins in the buffer
};

// Empty lines are dropped. With joins, a line ending in "~" takes the next physical line in
// place of the "~" (once: a joined line is not joined again); a "~" on the last line drops it.
LoadedText CollectLines(std::string_view text, bool joins) {
    const std::vector<std::string_view> lines = SplitPhysicalLines(text);
    LoadedText out;
    out.buffer.reserve(text.size() + 1);
    out.starts.reserve(lines.size());
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty()) continue;
        if (joins && line.ends_with('~')) {
            if (i + 1 >= lines.size()) break;
            joined.assign(line.substr(0, line.size() - 1));
            joined += lines[++i];
            line = joined;
            if (line.empty()) continue;
        }
        out.starts.push_back(out.buffer.size());
        out.buffer.insert(out.buffer.end(), line.begin(), line.end());
        out.buffer.push_back('\0');
    }
    return out;
}

}  // namespace

bool KvNCData::IsScriptFile(std::string_view name) {
    return name.size() >= 4 && (name.ends_with("scr") || name.ends_with("SCR"));
}

int KvNCData::LoadFile(const std::string& fileName, int slotArg, int firstSlotArg,
                       double toolDiameterArg, int toolComments) {
    const std::optional<std::string> bytes = vq::ReadWholeFile(fileName);
    if (!bytes) return -2;
    LoadedText loaded;
    try {
        loaded = CollectLines(vq::Cp932ToUtf8Lenient(*bytes), true);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!AdoptLines(loaded.buffer, loaded.starts)) return -1;
    SetFileName(fileName);
    dialect = IsScriptFile(fileName) ? kDialectScript : kDialectIso;
    flags.read = 1;
    return Interpret(slotArg, firstSlotArg, toolDiameterArg, toolComments);
}

int KvNCData::Reload(int slotArg) {
    const std::string fileName = FilePath();
    return LoadFile(fileName, slotArg, firstSlot, toolDiameter, 0);
}

int KvNCData::LoadText(const std::string& fileName) {
    const std::optional<std::string> bytes = vq::ReadWholeFile(fileName);
    if (!bytes) return -2;
    LoadedText loaded;
    try {
        loaded = CollectLines(vq::Cp932ToUtf8Lenient(*bytes), false);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (loaded.starts.empty() || !AdoptLines(loaded.buffer, loaded.starts)) return -1;
    SetFileName(fileName);
    flags.read = 1;
    return 1;
}

bool KvNCData::AdoptLines(std::vector<char>& buffer, const std::vector<std::size_t>& starts) {
    if (starts.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !ReserveBlocks(static_cast<int>(starts.size()))) {
        return false;
    }
    text.swap(buffer);
    blockCount = static_cast<std::int32_t>(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        KvNCBlock& block = blocks[i];
        block = KvNCBlock{};
        block.text = text.data() + starts[i];
    }
    // Blocks past the count must not point into the buffer that was given back.
    for (std::size_t i = starts.size(); i < blocks.size(); ++i) blocks[i].text = nullptr;
    return true;
}
