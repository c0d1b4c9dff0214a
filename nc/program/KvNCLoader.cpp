// Reading NC text into a program: the text buffer holds every line, NUL-terminated one after
// another, and each block points at its line. NC files are CP932 on disk; the text is held in
// UTF-8 like every text of the program (NC words are ASCII either way).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvTextLimits.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCInterpreter.h"
#include "nc/program/KvNCLines.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCMessages.h"
#include "nc/program/KvNCPlotFile.h"
#include "nc/program/KvNCTokenizer.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace {

// The lines of a file as they go into the text buffer.
struct LoadedText {
    std::string buffer;  // the lines one after another, each ended by a NUL
    std::size_t lines = 0;
    std::size_t fileLines = 0;  // the file's physical lines
};

// The physical lines of the bytes, an upper bound of the lines a program gets. The line feeds
// are found by memchr, which looks at many bytes at once, rather than byte by byte.
std::size_t CountLines(std::string_view bytes) {
    std::size_t feeds = 0;
    const char* const end = bytes.data() + bytes.size();
    for (const char* at = bytes.data(); at != end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (!at) break;
        ++feeds;
    }
    return feeds + (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Calls take(line) for every physical line of the bytes, decoded to UTF-8 (a line of ASCII, as
// nearly every NC line is, without a copy).
template <typename Take>
void ForEachLine(std::string_view bytes, Take take) {
    std::string decoded;
    ForEachPhysicalLine(bytes, [&](std::string_view raw) {
        if (vq::IsAscii(raw)) {
            take(raw);
        } else {
            decoded = vq::Cp932ToUtf8Lenient(raw);
            take(std::string_view(decoded));
        }
    });
}

// Gathers the lines into the text's buffer, each ended by a NUL, counting them: empty lines are
// dropped; with joins, a line ending in "~" takes the next physical line in place of the "~"
// (once: a joined line is not joined again), and a "~" on the last line drops that line. A NUL
// byte inside a line ends its text there (the line stays a line, be its text empty), so that
// every line of the buffer is one line of the file. Line(line, put) hands the parts of the line
// to put, which writes them at At() and moves it on.
class LineCollector {
public:
    LineCollector(LoadedText& out, bool joins) : out_(out), joins_(joins) {}

    template <typename Put>
    void Line(std::string_view line, Put put) {
        auto keep = [&](std::string_view part) {
            if (part.empty() || cut_) return;
            filled_ = true;
            const std::size_t nul = part.find('\0');
            cut_ = nul != std::string_view::npos;
            put(part.substr(0, nul));
        };
        if (joining_) {
            keep(line);
            End();
            joining_ = false;
        } else if (line.empty()) {
            return;
        } else if (joins_ && line.ends_with('~')) {
            Open();
            keep(line.substr(0, line.size() - 1));
            joining_ = true;
        } else {
            Open();
            keep(line);
            End();
        }
    }
    // The size of the text kept.
    std::size_t Finish() {
        if (joining_) at_ = open_;
        return at_;
    }
    std::size_t& At() { return at_; }

private:
    void Open() {
        open_ = at_;
        filled_ = false;
        cut_ = false;
    }
    // A line closed empty (a "~" joined with an empty line) is dropped like any empty line.
    void End() {
        if (!filled_) return;
        out_.buffer[at_++] = '\0';
        ++out_.lines;
    }

    LoadedText& out_;
    bool joins_;
    bool joining_ = false;
    std::size_t at_ = 0;
    std::size_t open_ = 0;  // where the line being gathered begins
    bool filled_ = false;   // it has bytes (its text may still be empty: a NUL first)
    bool cut_ = false;      // a NUL ended its text
};

// ASCII text (nearly every NC file) is gathered where it stands: each line moves up over the
// line ends and joins before it, so the file's bytes become the text buffer without a copy. A
// line's NUL takes the place of its line end at the latest; only the last line of a file
// without a line end at all puts it past the bytes.
void CollectInPlace(LoadedText& text, bool joins) {
    std::string& b = text.buffer;
    LineCollector lines(text, joins);
    ForEachPhysicalLine(std::string_view(b), [&](std::string_view line) {
        lines.Line(line, [&](std::string_view part) {
            std::memmove(b.data() + lines.At(), part.data(), part.size());
            lines.At() += part.size();
        });
    });
    b.resize(lines.Finish());
}

// Text with Shift-JIS lines grows when it is decoded, so it goes into a buffer of its own.
void CollectDecoded(LoadedText& text, bool joins) {
    const std::string bytes = std::move(text.buffer);
    text.buffer.assign(bytes.size() + 1, '\0');
    LineCollector lines(text, joins);
    ForEachLine(bytes, [&](std::string_view line) {
        lines.Line(line, [&](std::string_view part) {
            if (lines.At() + part.size() + 1 > text.buffer.size()) {
                text.buffer.resize(std::max(text.buffer.size() * 2, lines.At() + part.size() + 1));
            }
            std::memcpy(text.buffer.data() + lines.At(), part.data(), part.size());
            lines.At() += part.size();
        });
    });
    text.buffer.resize(lines.Finish());
}

void CollectLines(LoadedText& text, bool joins) {
    if (vq::IsAscii(text.buffer)) {
        CollectInPlace(text, joins);
    } else {
        CollectDecoded(text, joins);
    }
    // The room of the line ends and joins goes back: the text is held as long as the program.
    text.buffer.shrink_to_fit();
}

bool AllBlank(const LoadedText& text) {
    const char* const end = text.buffer.data() + text.buffer.size();
    for (const char* line = text.buffer.data(); line < end; line += std::strlen(line) + 1) {
        if (!IsBlank(line)) return false;
    }
    return true;
}

// Shows why the file is not loaded; returns -3.
int Refuse(NcMessage message, std::initializer_list<std::string_view> arguments) {
    vq::ShowMessage(FormatNcMessage(message, arguments), vq::MbOk | vq::MbIconWarning);
    return -3;
}

// Reads the file into the text's lines within the limits: 1, -2 when it cannot be read, -3
// (reported) when it is past a limit or no file (a folder, a named pipe, a device).
int ReadLines(const KvNCLimits& limits, const std::string& fileName, bool joins, LoadedText& text) {
    vq::LimitedRead read = vq::ReadFileUpTo(fileName, limits.maxFileBytes);
    if (read.outcome == vq::LimitedRead::kUnreadable && vq::IsNotAFile(read.kind)) {
        vq::ShowMessage(NotReadText(fileName, read.kind), vq::MbOk | vq::MbIconWarning);
        return -3;
    }
    if (read.outcome == vq::LimitedRead::kUnreadable) return -2;
    if (read.outcome == vq::LimitedRead::kTooLarge) {
        return Refuse(NcMessage::kFileTooLarge, {ByteSizeText(limits.maxFileBytes), fileName});
    }
    const std::size_t lineCount = CountLines(read.bytes);
    if (static_cast<std::int64_t>(lineCount) > limits.maxLines) {
        return Refuse(NcMessage::kTooManyLines, {std::to_string(limits.maxLines), fileName});
    }
    text.fileLines = lineCount;
    text.buffer = std::move(read.bytes);
    CollectLines(text, joins);
    return 1;
}

// Reports that memory ran out while the file was read; returns -1.
int RefuseForMemory(const std::string& fileName) {
    vq::ShowMessage(FormatNcMessage(NcMessage::kOutOfMemory, {fileName}),
                    vq::MbOk | vq::MbIconWarning);
    return -1;
}

// Takes the buffer's lines (each ended by a NUL, one after another from its start; the count
// given) as the program's text and blocks, the blocks fresh. False (nothing changed) when the
// blocks cannot be had.
bool AdoptLines(KvNCData& program, std::string& buffer, std::size_t lineCount) {
    const std::size_t held = program.blocks.size();
    if (lineCount > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !program.ReserveBlocks(static_cast<int>(lineCount))) {
        return false;
    }
    program.ReleasePieces();
    program.text.swap(buffer);
    program.blockCount = static_cast<std::int32_t>(lineCount);
    const char* line = program.text.data();
    for (std::size_t i = 0; i < lineCount; ++i) {
        KvNCBlock& block = program.blocks[i];
        // Blocks the array just grew by are fresh already.
        if (i < held) block = KvNCBlock{};
        block.text = line;
        line += std::strlen(line) + 1;
    }
    // Blocks past the count must not point into the buffer that was given back.
    for (std::size_t i = lineCount; i < program.blocks.size(); ++i) {
        program.blocks[i].text = nullptr;
    }
    return true;
}

}  // namespace

bool KvNCData::IsScriptFile(std::string_view name) {
    return name.size() >= 4 && (name.ends_with("scr") || name.ends_with("SCR"));
}

int LoadProgram(KvNCData& program, const KvNCRunEnv& env, const std::string& fileName, int slot,
                int firstSlot, double toolDiameter, int toolComments) {
    LoadedText loaded;
    int read = 0;
    try {
        read = ReadLines(program.limits, fileName, true, loaded);
    } catch (const std::bad_alloc&) {
        return RefuseForMemory(fileName);
    }
    if (read == 1 && AllBlank(loaded)) read = Refuse(NcMessage::kNoNcData, {fileName});
    if (read == -3) program.flags.refused = 1;
    if (read != 1) return read;
    if (!AdoptLines(program, loaded.buffer, loaded.lines)) return RefuseForMemory(fileName);
    program.lineCount = static_cast<std::int32_t>(loaded.fileLines);
    program.SetFileName(fileName);
    program.dialect = KvNCData::IsScriptFile(fileName) ? kDialectScript : kDialectIso;
    program.flags.read = 1;
    return KvNCInterpreter::Interpret(program, env, slot, firstSlot, toolDiameter, toolComments);
}

int ReloadProgram(KvNCData& program, const KvNCRunEnv& env, int slot) {
    const std::string fileName = program.FilePath();
    return LoadProgram(program, env, fileName, slot, program.firstSlot, program.toolDiameter, 0);
}

int LoadProgramText(KvNCData& program, const std::string& fileName) {
    LoadedText loaded;
    try {
        const int read = ReadLines(program.limits, fileName, false, loaded);
        if (read == -2) return -2;
        if (read != 1) return -1;
    } catch (const std::bad_alloc&) {
        return RefuseForMemory(fileName);
    }
    if (loaded.lines == 0) return -1;
    if (!AdoptLines(program, loaded.buffer, loaded.lines)) return RefuseForMemory(fileName);
    program.lineCount = static_cast<std::int32_t>(loaded.fileLines);
    program.SetFileName(fileName);
    program.flags.read = 1;
    return 1;
}

int LoadPlotProgram(KvNCData& program, const KvNCRunEnv& env, const std::string& fileName,
                    int slot) {
    std::string buffer;
    std::size_t lineCount = 0;
    try {
        const int converted = ConvertPlotFile(fileName, buffer, lineCount);
        if (converted != 1) return converted;
    } catch (const std::bad_alloc&) {
        return RefuseForMemory(fileName);
    }
    if (!AdoptLines(program, buffer, lineCount)) return RefuseForMemory(fileName);
    // The program is the lines made of the plot's commands.
    program.lineCount = static_cast<std::int32_t>(lineCount);
    program.SetFileName(fileName);
    program.dialect = kDialectIso;
    program.flags.read = 1;
    return KvNCInterpreter::Interpret(program, env, slot, -1, kPlotToolDiameter, 0);
}
