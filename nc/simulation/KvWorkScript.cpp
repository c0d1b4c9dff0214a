#include "nc/simulation/KvWorkScript.h"

#include <new>
#include <string>
#include <vector>

#include "foundation/KvMsgFormat.h"
#include "geometry/KvZmap2.h"
#include "nc/simulation/KvZmapLoadText.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "platform/Path.h"

namespace {

// The kind of a work map that is shown against the product.
constexpr std::int32_t kComparisonMap = 2;

constexpr const char* kCannotReadText = "ワークファイルが読み込めません。 [NO:%d %s]";
constexpr const char* kCannotWriteText = "ワークファイルに書き込めません。 [NO:%d %s]";
constexpr const char* kMalformedText = "ワークスクリプトの行が正しくありません。 [NO:%d %s]";
constexpr const char* kPitchDiffersText =
    "ピッチが異なるワークファイルは追加できません。 [NO:%d %s]";
constexpr const char* kTooLargeText =
    "合成したワークが大きすぎるため、ワークファイルを追加できません。 [NO:%d %s]";

bool WorkScriptIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && WorkScriptIsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !WorkScriptIsBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool Numbers(const std::vector<std::string_view>& words, std::size_t first, double* out,
             std::size_t count) {
    if (words.size() != first + count) return false;
    for (std::size_t k = 0; k < count; ++k) {
        if (!vq::ScanDouble(words[first + k], out[k])) return false;
    }
    return true;
}

// The rest of the line after the word, without the blanks around it: a name may hold blanks.
std::string_view RestAfter(std::string_view line, std::string_view word) {
    std::size_t i = static_cast<std::size_t>(word.data() - line.data()) + word.size();
    while (i < line.size() && WorkScriptIsBlank(line[i])) ++i;
    std::size_t end = line.size();
    while (end > i && WorkScriptIsBlank(line[end - 1])) --end;
    return line.substr(i, end - i);
}

// A name of a Z-map file in the project folder: a script names files beside the project, so a
// folder part (or a way out of the folder) is refused.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string_view::npos;
}

// The work file's path with a suffix after its name: "work.zmp" and "-R" give "work-R.zmp".
std::string Suffixed(const std::string& path, std::string_view suffix) {
    const vq::PathParts parts = vq::SplitPath(path);
    return vq::JoinPath(parts.drive, parts.folder, parts.name + std::string(suffix), parts.ext);
}

}  // namespace

void KvWorkScript::RunScriptLine(KvNCData&, int stepIndex, const std::string& line) {
    step_ = stepIndex;
    Run(line);
}

void KvWorkScript::Report(const char* format, std::string_view subject) {
    host_.ReportScriptError(FormatText(format, {step_ + 1, subject}));
}

KvWorkScript::Result KvWorkScript::Load(KvZmap2& map, const std::string& path) {
    if (map.Load(path) == 1) return kDone;
    // The steps after the line would cut a work it did not make.
    if (map.GetLoadProblem() == KvZmap2::LoadProblem::kNoMemory) throw std::bad_alloc();
    host_.ReportScriptError(
        WithZmapLoadProblem(FormatText(kCannotReadText, {step_ + 1, path}), map));
    return kFailed;
}

KvWorkScript::Result KvWorkScript::Turn(int axis, double px, double py, double pz) {
    KvZmap2& work = host_.Work();
    KvZmap2& scratch = host_.Scratch();
    auto setPivot = [&](KvZmap2& map) {
        KvZmapHeader& h = map.Header();
        h.turnOverAxis = axis;
        h.pivotX = static_cast<float>(px);
        h.pivotY = static_cast<float>(py);
        h.pivotZ = static_cast<float>(pz);
    };
    const std::string base = host_.WorkPath();
    // The turned work is kept beside the work file.
    // A copy fails only for memory; without it the next steps would cut the work unturned.
    if (scratch.CopyFrom(work) != 1) throw std::bad_alloc();
    setPivot(scratch);
    scratch.TurnOver();
    const std::string turned = Suffixed(base, "-R");
    if (scratch.Save(turned) != 1) {
        Report(kCannotWriteText, turned);
        return kFailed;
    }
    host_.SetTurnedWorkPath(turned);

    // The work starts again as its stock block, turned the same way: about the line through the
    // pivot's X and Z that the turned work was turned about, whichever axis the line names (a
    // block left as it was under a turned work would have the next steps cut air and miss the
    // stock).
    if (Load(work, base) != kDone) return kFailed;
    KvZmapHeader& h = work.Header();
    h.turnOverAxis = 0;
    h.pivotX = h.pivotY = h.pivotZ = 0.0f;
    work.TurnOverBlock(0, static_cast<float>(px), static_cast<float>(pz));

    // The product map, when the project has one, follows the turn for later checks.
    const std::string productPath = Suffixed(base, "-A");
    if (!vq::FileExists(productPath)) return kDone;
    if (Load(scratch, productPath) != kDone) return kFailed;
    setPivot(scratch);
    scratch.TurnOver();
    const std::string product = Suffixed(base, "-S");
    if (scratch.Save(product) != 1) {
        Report(kCannotWriteText, product);
        return kFailed;
    }
    return kDone;
}

KvWorkScript::Result KvWorkScript::Add(const std::string& path) {
    switch (host_.Work().Merge(host_.Scratch())) {
        case 1:
            return kDone;
        case 0:
            // The work stays as it was: the next steps would cut it without the added one.
            throw std::bad_alloc();
        case KvZmap2::kMergeTooLarge:
            Report(kTooLargeText, path);
            return kFailed;
        default:  // the pitches differ
            Report(kPitchDiffersText, path);
            return kFailed;
    }
}

KvWorkScript::Result KvWorkScript::Run(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0] != "WORK" || line.front() == '#') return kIgnored;
    if (words.size() < 2) {
        Report(kMalformedText, line);
        return kMalformed;
    }
    const std::string_view command = words[1];
    double v[3] = {};
    Result result = kMalformed;
    if (command == "TURN") {
        if (words.size() == 6 && (words[2] == "X" || words[2] == "Y") && Numbers(words, 3, v, 3)) {
            result = Turn(words[2] == "X" ? 1 : 2, v[0], v[1], v[2]);
        }
    } else if (command == "CHECK") {
        if (words.size() == 3 && words[2].size() == 1) {
            const std::string suffix = "-" + std::string(words[2]);
            result = Load(host_.Scratch(), Suffixed(host_.WorkPath(), suffix));
            if (result == kDone) {
                host_.CompareWorkWithScratch();
                host_.Work().Header().mapKind = kComparisonMap;
            }
        }
    } else if (command == "LOAD" || command == "ADD") {
        const std::string_view name = RestAfter(line, command);
        if (IsPlainName(name)) {
            const std::string path =
                vq::AppendPath(host_.ProjectFolder(), std::string(name) + ".zmp");
            if (command == "LOAD") {
                result = Load(host_.Work(), path);
            } else {
                result = Load(host_.Scratch(), path);
                if (result == kDone && host_.Scratch().Header().CellCount() > 0) {
                    result = Add(path);
                }
            }
        }
    } else if (command == "MIRROR") {
        if (Numbers(words, 2, v, 1)) {
            host_.Work().Header().pivotZ = static_cast<float>(v[0]);
            host_.Work().MirrorAboutPivot();
            result = kDone;
        }
    } else {
        return kIgnored;
    }
    if (result == kMalformed) {
        Report(kMalformedText, line);
    }
    return result;
}
