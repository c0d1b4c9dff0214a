// Reading NC text into a program: the text buffer holds every line, NUL-terminated one after
// another, and each block points at its line. NC files are CP932 on disk; the text is held in
// UTF-8 like every text of the program (NC words are ASCII either way).

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "nc/KvNCData.h"
#include "nc/KvNCLines.h"
#include "nc/KvNCMessages.h"
#include "nc/KvNCTokenizer.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace {

// The lines of a file as they go into the text buffer.
struct LoadedText {
    std::vector<char> buffer;
    std::vector<std::size_t> starts;  // where each line begins in the buffer
};

// Calls take(line) for every physical line of the bytes, decoded to UTF-8 (a line of ASCII, as
// nearly every NC line is, without a copy).
template <typename Take>
void ForEachLine(std::string_view bytes, Take take) {
    std::string decoded;
    ForEachPhysicalLine(bytes, [&](std::string_view raw) {
        if (std::ranges::all_of(raw, [](char c) { return (c & 0x80) == 0; })) {
            take(raw);
        } else {
            decoded = vq::Cp932ToUtf8Lenient(raw);
            take(std::string_view(decoded));
        }
    });
}

// Empty lines are dropped. With joins, a line ending in "~" takes the next physical line in
// place of the "~" (once: a joined line is not joined again); a "~" on the last line drops it.
LoadedText CollectLines(std::string_view bytes, bool joins) {
    LoadedText out;
    out.buffer.reserve(bytes.size() + 1);
    std::string pending;  // a line waiting for the one it is joined with
    bool joining = false;
    auto store = [&out](std::string_view line) {
        if (line.empty()) return;
        out.starts.push_back(out.buffer.size());
        out.buffer.insert(out.buffer.end(), line.begin(), line.end());
        out.buffer.push_back('\0');
    };
    ForEachLine(bytes, [&](std::string_view line) {
        if (joining) {
            pending.append(line);
            store(pending);
            joining = false;
        } else if (line.empty()) {
            return;
        } else if (joins && line.ends_with('~')) {
            pending.assign(line.substr(0, line.size() - 1));
            joining = true;
        } else {
            store(line);
        }
    });
    return out;
}

}  // namespace

bool KvNCData::IsScriptFile(std::string_view name) {
    return name.size() >= 4 && (name.ends_with("scr") || name.ends_with("SCR"));
}

int KvNCData::RefuseForMemory(const std::string& fileName) {
    vq::ShowMessage(FormatNcMessage(NcMessage::kOutOfMemory, {fileName}),
                    vq::MbOk | vq::MbIconWarning);
    return -1;
}

int KvNCData::LoadFile(const KvNCRunEnv& env, const std::string& fileName, int slotArg,
                       int firstSlotArg, double toolDiameterArg, int toolComments) {
    LoadedText loaded;
    try {
        const std::optional<std::string> bytes = vq::ReadWholeFile(fileName);
        if (!bytes) return -2;
        loaded = CollectLines(*bytes, true);
    } catch (const std::bad_alloc&) {
        return RefuseForMemory(fileName);
    }
    if (!AdoptLines(loaded.buffer, loaded.starts)) return RefuseForMemory(fileName);
    SetFileName(fileName);
    dialect = IsScriptFile(fileName) ? kDialectScript : kDialectIso;
    flags.read = 1;
    return Interpret(env, slotArg, firstSlotArg, toolDiameterArg, toolComments);
}

int KvNCData::Reload(const KvNCRunEnv& env, int slotArg) {
    const std::string fileName = FilePath();
    return LoadFile(env, fileName, slotArg, firstSlot, toolDiameter, 0);
}

int KvNCData::LoadText(const std::string& fileName) {
    LoadedText loaded;
    try {
        const std::optional<std::string> bytes = vq::ReadWholeFile(fileName);
        if (!bytes) return -2;
        loaded = CollectLines(*bytes, false);
    } catch (const std::bad_alloc&) {
        return RefuseForMemory(fileName);
    }
    if (loaded.starts.empty()) return -1;
    if (!AdoptLines(loaded.buffer, loaded.starts)) return RefuseForMemory(fileName);
    SetFileName(fileName);
    flags.read = 1;
    return 1;
}

bool KvNCData::AdoptLines(std::vector<char>& buffer, const std::vector<std::size_t>& starts) {
    const std::size_t held = blocks.size();
    if (starts.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !ReserveBlocks(static_cast<int>(starts.size()))) {
        return false;
    }
    text.swap(buffer);
    blockCount = static_cast<std::int32_t>(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        KvNCBlock& block = blocks[i];
        // Blocks the array just grew by are fresh already.
        if (i < held) block = KvNCBlock{};
        block.text = text.data() + starts[i];
    }
    // Blocks past the count must not point into the buffer that was given back.
    for (std::size_t i = starts.size(); i < blocks.size(); ++i) blocks[i].text = nullptr;
    return true;
}
