#include "nc/program/KvNCSplitter.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvTextLimits.h"
#include "nc/program/KvNCLimits.h"
#include "nc/program/KvNCLines.h"
#include "nc/program/KvNCMessages.h"
#include "nc/program/KvNCRunEnv.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "platform/Path.h"

namespace {

constexpr int kMaxParts = 299;
// Only lines shorter than this are cleaned of blanks and comments before they are examined.
constexpr std::size_t kCleanedLineLimit = 128;

// Leading blanks and tabs go, and every "(" ... ")" group (an unclosed one to the end), from
// the line decoded. An ASCII line (nearly every line) is its own decoding and one without a
// comment only loses its start, so neither is copied: the text is a view of the line, of
// `decoded` or of `cleaned`, valid until they change.
std::string_view CleanLine(std::string_view raw, std::string& decoded, std::string& cleaned) {
    std::string_view text = raw;
    if (!vq::IsAscii(raw)) {
        decoded = vq::Cp932ToUtf8Lenient(raw);
        text = decoded;
    }
    if (raw.size() >= kCleanedLineLimit) return text;
    std::size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string_view::npos) return {};
    if (text.find('(', pos) == std::string_view::npos) return text.substr(pos);
    cleaned.clear();
    while (pos != std::string_view::npos && pos < text.size()) {
        const std::size_t open = text.find('(', pos);
        cleaned.append(text, pos,
                       open == std::string_view::npos ? std::string_view::npos : open - pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find(')', open);
        pos = close == std::string_view::npos ? std::string_view::npos : close + 1;
    }
    return cleaned;
}

bool NCSplitterContains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The code occurs as a word of its own: not followed by another digit (M6 is no M60).
bool HasCode(std::string_view text, std::string_view code) {
    for (std::size_t at = text.find(code); at != std::string_view::npos;
         at = text.find(code, at + 1)) {
        const std::size_t after = at + code.size();
        if (after >= text.size() || !std::isdigit(static_cast<unsigned char>(text[after])))
            return true;
    }
    return false;
}

// "M30", "M99" or "M199" anywhere in the line: one search for the "M"s serves all three.
bool EndsProgram(std::string_view line) {
    for (std::size_t at = line.find('M'); at != std::string_view::npos;
         at = line.find('M', at + 1)) {
        const std::string_view rest = line.substr(at + 1);
        if (rest.starts_with("30") || rest.starts_with("99") || rest.starts_with("199")) {
            return true;
        }
    }
    return false;
}

// The number of the line's first "T" followed by a digit.
std::optional<int> FirstToolWord(std::string_view line) {
    for (std::size_t i = line.find('T'); i != std::string_view::npos && i + 1 < line.size();
         i = line.find('T', i + 1)) {
        if (std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
            int number = 0;
            if (vq::ScanInt(line.substr(i + 1), number)) return number;
        }
    }
    return std::nullopt;
}

class PartScanner {
public:
    PartScanner(const KvMachineGeneral& machine, bool tools) : machine_(machine), tools_(tools) {
        parts_.push_back({});
        parts_.back().programNo = 1;
    }

    // Goes through the lines; false when the part limit stopped it.
    bool Scan(const std::vector<std::string_view>& lines) {
        end_ = static_cast<int>(lines.size());
        for (int i = 0; i < end_; ++i) {
            if (!Line(i, CleanLine(lines[static_cast<std::size_t>(i)], decoded_, cleaned_))) {
                end_ = stopLine_;
                return false;
            }
        }
        Finish();
        return true;
    }

    std::vector<KvNCPart> Parts() const {
        std::vector<KvNCPart> out;
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            KvNCPart part = parts_[i];
            const int next = i + 1 < parts_.size() ? parts_[i + 1].firstLine : end_;
            part.lineCount = next - part.firstLine;
            out.push_back(part);
        }
        return out;
    }

private:
    struct Part : KvNCPart {
        bool hasContent = false;  // a line other than an "O" line was met
    };

    bool Line(int index, std::string_view line) {
        if (line.empty() || line.front() == '%' || line.front() == '/') return true;
        const std::optional<int> tool = FirstToolWord(line);
        const int previousTool = lastTool_;
        if (tool) lastTool_ = *tool;
        bool programLine = false;
        if (line.front() == 'O') {
            int number = 0;
            if (vq::ScanInt(line.substr(1), number)) parts_.back().programNo = number;
            programEnd_ = false;
            programLine = true;
        }
        if (EndsProgram(line)) {
            parts_.back().hasContent = true;
            if (!StartPart(index + 1, -1)) return false;
            programEnd_ = true;
            return true;
        }
        if (tools_ && IsToolChange(line, tool, previousTool)) {
            const int newTool = machine_.atcMode == 0 ? *tool : lastTool_;
            Part& current = parts_.back();
            // The first tool change names the first part's tool; so does one that opens a
            // program after a program end.
            if (firstChange_ || (current.toolNo < 0 && !current.hasContent)) {
                current.toolNo = newTool;
            } else if (!StartPart(index, newTool)) {
                return false;
            }
            firstChange_ = false;
        }
        if (!programLine) parts_.back().hasContent = true;
        return true;
    }

    bool IsToolChange(std::string_view line, const std::optional<int>& tool,
                      int previousTool) const {
        switch (machine_.atcMode) {
            case 0:
                return tool && machine_.CheckIgnoreList(KvMachineGeneral::kListT, *tool) &&
                       *tool != previousTool;
            case 1:
                return (HasCode(line, "M06") || HasCode(line, "M6")) &&
                       machine_.CheckIgnoreList(KvMachineGeneral::kListT, lastTool_);
            case 2:
                return NCSplitterContains(line, machine_.atcCode);
            default:
                return false;
        }
    }

    bool StartPart(int firstLine, int tool) {
        if (static_cast<int>(parts_.size()) >= kMaxParts) {
            stopLine_ = firstLine;
            return false;
        }
        Part part;
        part.firstLine = firstLine;
        part.toolNo = tool;
        part.programNo = static_cast<int>(parts_.size()) + 1;
        parts_.push_back(part);
        return true;
    }

    void Finish() {
        // What follows the last program end ("%" and the like) belongs to the program before.
        if (programEnd_ && parts_.size() > 1) parts_.pop_back();
        if (parts_.size() > 1 && parts_.back().firstLine >= end_) parts_.pop_back();
        if (parts_.back().toolNo < 0) parts_.back().toolNo = lastTool_;
    }

    const KvMachineGeneral& machine_;
    bool tools_;
    std::vector<Part> parts_;
    int lastTool_ = -1;
    bool programEnd_ = false;
    bool firstChange_ = true;
    int end_ = 0;
    int stopLine_ = 0;
    // The room of the line being examined when it is not a view of the file's bytes.
    std::string decoded_;
    std::string cleaned_;
};

std::string PartFileName(const vq::PathParts& input, int firstLine) {
    char number[16];
    std::snprintf(number, sizeof number, "-L%6.6d", firstLine + 1);
    return vq::JoinPath(input.drive, input.folder, input.name + number, input.ext);
}

bool WritePart(const std::string& path, const std::vector<std::string_view>& lines,
               const KvNCPart& part) {
    std::string bytes;
    for (int i = part.firstLine; i < part.firstLine + part.lineCount; ++i) {
        bytes += lines[static_cast<std::size_t>(i)];
        bytes += "\r\n";
    }
    return vq::WriteFileAtomically(path, bytes);
}

int Split(const KvNCRunEnv& env, const std::string& fileName, int splitFlag,
          std::vector<KvNCPart>& parts, KvSplitNumbers wanted, const std::string& partsFolder) {
    // Files come from any folder: one past the loader's limit, or no file at all (a named
    // pipe), is not read here but used as it stands, so that the loader says why it is refused.
    const vq::LimitedRead read = vq::ReadFileUpTo(fileName, KvNCLimits{}.maxFileBytes);
    const bool notAFile = read.outcome == vq::LimitedRead::kUnreadable && vq::IsNotAFile(read.kind);
    if (read.outcome == vq::LimitedRead::kUnreadable && !notAFile) return -2;
    if (read.outcome == vq::LimitedRead::kTooLarge || notAFile) {
        KvNCPart whole;
        whole.programNo = 1;
        whole.fileName = fileName;
        parts.push_back(whole);
        return 1;
    }
    const std::vector<std::string_view> lines = SplitPhysicalLines(read.bytes);
    std::optional<KvMachineGeneral> defaults;
    const KvMachineGeneral& general = env.machine ? env.machine->general : defaults.emplace();

    PartScanner scanner(general, wanted == KvSplitNumbers::kProgramsAndTools);
    const bool complete = scanner.Scan(lines);
    std::vector<KvNCPart> found = scanner.Parts();
    const bool split = splitFlag != 0 && wanted != KvSplitNumbers::kNone && found.size() > 1;
    if (!split) {
        KvNCPart whole = found.front();
        whole.firstLine = 0;
        whole.lineCount = static_cast<int>(lines.size());
        whole.fileName = fileName;
        parts.push_back(whole);
        return 1;
    }
    if (!complete) {
        vq::ShowMessage(
            FormatNcMessage(NcMessage::kTooManyParts, {std::to_string(kMaxParts), fileName}),
            vq::MbOk | vq::MbIconWarning);
    }
    vq::PathParts input = vq::SplitPath(fileName);
    if (!partsFolder.empty()) {
        input.drive.clear();
        input.folder = partsFolder;
    }
    for (KvNCPart& part : found) {
        part.fileName = PartFileName(input, part.firstLine);
        if (!WritePart(part.fileName, lines, part)) return -2;
        parts.push_back(part);
    }
    return 1000 + static_cast<int>(parts.size());
}

}  // namespace

int SplitNcFile(const KvNCRunEnv& env, const std::string& fileName, int splitFlag,
                std::vector<KvNCPart>& parts, KvSplitNumbers wanted,
                const std::string& partsFolder) {
    parts.clear();
    try {
        return Split(env, fileName, splitFlag, parts, wanted, partsFolder);
    } catch (const std::bad_alloc&) {
        parts.clear();
        vq::ShowMessage(FormatNcMessage(NcMessage::kOutOfMemory, {fileName}),
                        vq::MbOk | vq::MbIconWarning);
        return -1;
    }
}
