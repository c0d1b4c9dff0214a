// The schedule import: a controller's job list (.SCHD) becomes the project's processes. Progress
// lines open a stage (its start height, its head, whether it is a five-axis stage the
// calculation leaves out), program lines name each step's NC file, and option lines in
// parentheses give the last program its tool and switch its optimisation off.

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "geometry/KvCoordValue.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvCellPaths.h"
#include "project/KvProject.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

constexpr const char* kScheduleNoNcColumnText = "NC指定列が間違っています。（環境設定ダイアログ）";
constexpr const char* kScheduleUnreadableText = "スケジュールファイルが読み込めません。\n[ %s ]";
constexpr const char* kScheduleOutsideText =
    "スケジュールのプログラムがスケジュールのフォルダの外を指しています。読み込みを中止します。"
    "\n[ %s ]";
constexpr const char* kScheduleNoToolText =
    "スケジュールの工具が工具ライブラリに登録されていません [%s]";

// Far above any real schedule; a larger file is refused rather than read.
constexpr std::uint64_t kMaxScheduleBytes = 16u << 20;
constexpr std::size_t kMaxLineBytes = 1023;
// The imported source kind of a schedule.
constexpr int kScheduleKind = 16;
// The sheet variant whose override rules the schedule reads its settings with.
constexpr int kScheduleSettingsVariant = 2;

constexpr std::string_view kProgressPrefix = "progress:";
constexpr std::string_view kProgramPrefix = "program";

// The integer at the start of the text; nothing when it has none.
std::optional<int> LeadingInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class ScheduleImport {
public:
    ScheduleImport(KvProject& project, const KvParam& settings, KvToolLibrary* tools,
                   std::string folder)
        : project_(project),
          settings_(settings),
          tools_(tools),
          folder_(std::move(folder)),
          z_(KvCoordValue::Quantize(project.common.toolInitZ).mm) {}

    // False when a line is refused (the reason shown).
    bool Take(std::string_view line);

private:
    void TakeProgress(std::string_view text);
    bool TakeProgram(std::string_view text);
    void TakeOptions(std::string_view text);
    void AssignTool(int number);

    KvProject& project_;
    const KvParam& settings_;
    KvToolLibrary* tools_;
    const std::string folder_;
    double z_;
    std::optional<int> head_;
    bool excludedStage_ = false;
    int last_ = 0;
    int toolNumber_ = 0;
};

bool ScheduleImport::Take(std::string_view line) {
    if (line.starts_with(kProgressPrefix)) {
        TakeProgress(line.substr(kProgressPrefix.size()));
    } else if (line.starts_with(kProgramPrefix)) {
        return TakeProgram(line.substr(kProgramPrefix.size()));
    } else if (line.starts_with("(")) {
        TakeOptions(line);
    }
    return true;
}

void ScheduleImport::TakeProgress(std::string_view text) {
    excludedStage_ = settings_.MatchSchedule(text);
    if (const std::size_t t = text.find('T'); t != std::string_view::npos) {
        const std::string rest(text.substr(t + 1));
        char* end = nullptr;
        const double height = std::strtod(rest.c_str(), &end);
        z_ = end == rest.c_str() ? 0 : KvCoordValue::Quantize(height).mm;
    }
    if (const std::size_t u = text.find('U'); u != std::string_view::npos) {
        head_.reset();
        if (u + 1 < text.size() && IsDigit(text[u + 1])) head_ = LeadingInt(text.substr(u + 1));
    }
}

bool ScheduleImport::TakeProgram(std::string_view text) {
    const std::optional<int> number = LeadingInt(text);
    if (!number || *number < 1 || *number > KvProject::kMaxProcesses) return true;
    const int index = *number - 1;
    last_ = index;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos ||
        text.substr(0, colon).find_first_not_of("+-0123456789") != std::string_view::npos) {
        return true;
    }
    std::string_view name = text.substr(colon + 1);
    name = name.substr(0, std::min(name.find_first_of(" \t"), name.size()));
    if (name.empty()) return true;
    // A program may lie in a sub-folder of the schedule's folder, never outside it.
    if (!IsNameInsideFolder(name, folder_)) {
        vq::ShowMessage(FormatText(kScheduleOutsideText, {name}));
        return false;
    }
    KvNCData& process = project_.Process(index);
    process.SetFileName(PathInFolder(folder_, name));
    process.calc.toolInitSx = 0;
    process.calc.toolInitSy = 0;
    process.calc.toolInitSz = z_;
    if (excludedStage_) {
        process.flags.active = 0;
        process.flags.excluded = 1;
    }
    if (head_) process.holderName = FormatText("AT30%d", {*head_});
    project_.processCount = std::max(project_.processCount, *number);
    return true;
}

void ScheduleImport::TakeOptions(std::string_view text) {
    if (const std::size_t at = text.find("ftn="); at != std::string_view::npos) {
        // A missing number repeats the tool before.
        toolNumber_ = LeadingInt(text.substr(at + 4)).value_or(toolNumber_);
        AssignTool(toolNumber_);
    }
    if (const std::size_t at = text.find("sgi="); at != std::string_view::npos) {
        const std::string_view value = text.substr(at + 4, 1);
        if (value == "0" || value == "1") {
            KvCalcSetData& calc = project_.Process(last_).calc;
            calc.optCalcMode = 0;
            calc.optFeedMode = 0;
            calc.autoClearMode = 0;
            calc.aircutMode = 0;
        }
    }
}

// The last program's tool is the library tool named by the number; a tool the library lacks
// still names the step, and the user is told.
void ScheduleImport::AssignTool(int number) {
    const std::string name = std::to_string(number);
    KvToolRecord tool;
    if (tools_ && tools_->GetToolByName(name, tool, 0)) {
        project_.SetTool(last_, tool, false);
        return;
    }
    project_.Process(last_).toolName = name;
    vq::ShowMessage(FormatText(kScheduleNoToolText, {name}));
}

}  // namespace

int KvProject::ImportSchedule(const std::string& path) {
    const vq::LimitedRead read = vq::ReadFileUpTo(path, kMaxScheduleBytes);
    if (read.outcome != vq::LimitedRead::kRead) {
        vq::ShowMessage(FormatText(kScheduleUnreadableText, {path}));
        return 0;
    }
    KvParam& settings = *env_.settings;
    settings.LoadIn2File(path, kScheduleSettingsVariant);
    if (settings.csvNcPos < 0) {
        vq::ShowMessage(kScheduleNoNcColumnText);
        return 0;
    }
    auto fresh = std::make_unique<KvProject>(env_);
    fresh->toolFolderFlag = toolFolderFlag;
    fresh->Reset();
    fresh->importedSource = path;
    fresh->importedKind = kScheduleKind;
    fresh->processCount = 0;
    fresh->common.initSepa = 1;
    ScheduleImport import(*fresh, settings, env_.tools, vq::FolderOf(path));
    const std::string text = vq::Cp932ToUtf8Lenient(read.bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!import.Take(line.substr(0, kMaxLineBytes))) return 0;
        start = end + 1;
    }
    TakeFrom(*fresh);
    return 1;
}
