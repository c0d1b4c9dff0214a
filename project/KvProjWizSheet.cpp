// The wizard's exchange with Sheetwriter: the instruction sheet's job rows read through
// XLS-Load.csv into the project's steps, and the results written into XLS-Save.csv for
// Sheetwriter to put beside those rows.
//
// XLS-Save.csv, one line per step in step order:
//   <the step's line of XLS-Load.csv>, <time>, <length>, <optimised time>, <optimised length>
// times as hours:minutes:seconds, lengths of the cutting moves in metres; the first line adds
// the totals of rapid and cutting moves: length (m) and time (min) before, then after the
// optimisation. A step without an optimised program repeats its own values.

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextLimits.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/KvProjWizJob.h"
#include "project/KvProject.h"
#include "project/KvSheetRecord.h"
#include "project/KvWizParam.h"
#include "tooling/KvToolLibrary.h"

namespace {

constexpr const char* kWizNoSheetText = "加工指示書が指定されていません。";
constexpr const char* kWizNoMaterialText = "材質が指定されていません。";
constexpr const char* kWizNoToolFolderText = "工具フォルダがありません。\n[ %s ]";
constexpr const char* kWizCannotStartText = "変換プログラムが実行できません。";
constexpr const char* kWizNoLoadFileText = "CSV ファイルが作成できません。";
constexpr const char* kWizMissingNcText = "NC ファイルがありません。\nNo.%d [%s]";
constexpr const char* kWizCannotReadLoadText = "CSV ファイル（Load ファイル）が読み込めません。";
constexpr const char* kWizCannotWriteSaveText = "CSV ファイル（Save ファイル）が作成できません。";
// A job row's origin or tool number that is no number: the sheet's cell is named, and nothing
// of the open project is changed.
constexpr const char* kWizNoNumberCellText =
    "指示書のシート %s のセル %s は数値ではありません (\"%s\")。読み込みを中止します。\n[ %s ]";
// Sheetwriter tells what went wrong in its own box; these say that nothing was taken.
constexpr const char* kSheetwriterFailedText =
    "変換プログラムがエラーで終了しました。（終了コード %d）";
constexpr const char* kSheetwriterStoppedText = "変換プログラムを中止しました。";
constexpr const char* kSheetwriterTimeoutText =
    "変換プログラムが %d 秒以内に終了しないため中止しました。";

constexpr const char* kWizConvertingText = "加工指示書・変換中";
constexpr int kWizConvertingProgress = 5;
constexpr const char* kWizReadingNcText = "NC 読みこみ";
constexpr int kWizReadingNcProgress = 10;
constexpr int kWizFullProgress = 100;

// The NC name of a job row, in CP932 bytes.
constexpr std::size_t kWizMaxNcName = 127;
constexpr int kWizWaitStepMs = 50;
constexpr double kWizMillimetresPerMetre = 1000.0;

enum LoadField {
    kSheetField = 0,
    kRowField = 1,
    kNcNameField = 2,
    kOriginXField = 3,
    kToolNoField = 6
};

// The book's columns (from 0) the load fields come from: O, P, Q and B of a type-0 sheet; J of
// a type-1 sheet, whose origin comes from its cell G2.
constexpr int kType0Columns[4] = {14, 15, 16, 1};
constexpr int kType1ToolColumn = 9;
constexpr int kType1OriginColumn = 6;
constexpr int kType1OriginLine = 1;

// The job rows of XLS-Load.csv: every line but comments and empty ones, among its first 300
// lines. The load and the write-back take the same rows, so that row k is always step k.
std::vector<std::string> WizJobRows(const std::string& bytes) {
    const std::string text = vq::Cp932ToUtf8Lenient(bytes);
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (int n = 0; n < KvProjWizJob::kMaxSheetLines && start < text.size(); ++n) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (!line.empty() && line.front() != '#') rows.push_back(std::move(line));
    }
    return rows;
}

// A program's machining time (minutes) and cutting length (metres); 0 for an empty slot.
struct WizStepResult {
    double minutes = 0;
    double metres = 0;
};

WizStepResult WizResultOf(const KvNCData& program) {
    if (!program.IsValid()) return {};
    return {program.view.rapidTime + program.view.feedTime,
            program.view.feedLength / kWizMillimetresPerMetre};
}

// The optimised program's result, or the step's own when it has none.
const KvNCData& WizUsedProgram(const KvProject& project, int step) {
    const KvNCData& optimised = project.Optimized(step);
    return optimised.IsValid() ? optimised : project.Process(step);
}

// Both moves, before and after the optimisation, over all steps.
struct WizTotals {
    double metresBefore = 0, minutesBefore = 0, metresAfter = 0, minutesAfter = 0;
};

WizTotals WizTotalsOf(const KvProject& project) {
    WizTotals totals;
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        const KvNCData& before = project.Process(i);
        if (before.IsValid()) {
            totals.metresBefore += before.view.rapidLength + before.view.feedLength;
            totals.minutesBefore += before.view.rapidTime + before.view.feedTime;
        }
        const KvNCData& after = WizUsedProgram(project, i);
        if (after.IsValid()) {
            totals.metresAfter += after.view.rapidLength + after.view.feedLength;
            totals.minutesAfter += after.view.rapidTime + after.view.feedTime;
        }
    }
    totals.metresBefore /= kWizMillimetresPerMetre;
    totals.metresAfter /= kWizMillimetresPerMetre;
    return totals;
}

std::string WizSaveLine(const std::string& row, const WizStepResult& before,
                        const WizStepResult& after) {
    return FormatText("%s, %s, %.1f, %s, %.1f",
                      {row, KvProjWizJob::FormatTime(before.minutes), before.metres,
                       KvProjWizJob::FormatTime(after.minutes), after.metres});
}

std::string WizTotalsText(const WizTotals& totals) {
    return FormatText(", %.1f, %.1f, %.1f, %.1f", {totals.metresBefore, totals.minutesBefore,
                                                   totals.metresAfter, totals.minutesAfter});
}

// The book's cell that a load field of the row came from, as a spreadsheet names it.
std::string WizBookCellName(std::span<const std::string> cells, int field, int xlsType) {
    if (xlsType != 0 && field < kToolNoField) {
        return SheetCellName(kType1OriginLine, kType1OriginColumn);
    }
    const int column = xlsType == 0 ? kType0Columns[field - kOriginXField] : kType1ToolColumn;
    int row = 0;
    if (ReadCsvCellInt(cells, kRowField, row) == CsvNumberCell::kNumber && row > 0) {
        return SheetCellName(row - 1, column);
    }
    return SheetColumnLetters(column) + "?";
}

}  // namespace

// What the wizard takes from one job row of XLS-Load.csv.
struct KvWizSheetRow {
    std::string ncName;
    std::array<double, 3> origin{};  // 0 where the cell is empty
    int toolNo = 0;                  // 0 where the cell is empty
};

namespace {

// Every job row read whole, the origin's fractions as the numbers they stand for. False after
// a message naming the first cell that holds no number; then nothing is taken.
bool ReadWizSheetRows(const std::vector<std::string>& rows, const KvWizParam& record,
                      std::vector<KvWizSheetRow>& out) {
    out.assign(rows.size(), {});
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::span<const std::string> cells(&rows[k], 1);
        KvWizSheetRow& row = out[k];
        GetCsvCellText(cells, kNcNameField, kWizMaxNcName + 1, row.ncName);
        std::optional<KvSheetBadNumber> bad;
        for (int axis = 0; axis < 3; ++axis) {
            row.origin[static_cast<std::size_t>(axis)] =
                SheetCellNumber(cells, kOriginXField + axis, bad);
        }
        NotedSheetCell(ReadCsvCellInt(cells, kToolNoField, row.toolNo), cells, kToolNoField, bad);
        if (!bad) continue;
        std::string sheet;
        GetCsvCellText(cells, kSheetField, kCsvNumberBuffer, sheet);
        vq::ShowMessage(
            FormatText(kWizNoNumberCellText, {sheet.empty() ? std::string("?") : sheet,
                                              WizBookCellName(cells, bad->code, record.xlsType),
                                              bad->text, vq::ToNativePath(record.sheetPath)}));
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

std::string KvProjWizJob::ExchangeFolder() const {
    const std::string folder = env_.project.GetFolder();
    return folder.empty() ? ProjectFolder(env_.record) : folder;
}

int KvProjWizJob::LoadSheet() {
    host_.TakePageValues();
    KvWizParam& record = env_.record;
    if (record.sheetPath.empty() || record.workType <= 0) {
        vq::ShowMessage(record.sheetPath.empty() ? kWizNoSheetText : kWizNoMaterialText);
        host_.SelectPage(2, true);
        return 0;
    }
    if (!TakeToolFolder()) return 0;
    if (record.sheetLoaded != 0) {
        host_.AttachCalculation();
        return 1;
    }

    host_.ShowProgress(kWizConvertingText, kWizConvertingProgress);
    const std::string loadFile = vq::AppendPath(ExchangeFolder(), kLoadFileName);
    if (!RunSheetwriter(
            {vq::ToNativePath(record.sheetPath), loadFile, std::to_string(record.xlsType)})) {
        return 0;
    }
    const std::optional<std::string> bytes = ReadTextFileBytes(loadFile);
    if (!bytes) {
        vq::ShowMessage(kWizNoLoadFileText);
        return 0;
    }

    std::vector<KvWizSheetRow> rows;
    if (!ReadWizSheetRows(WizJobRows(*bytes), record, rows)) return 0;
    KvProject& project = env_.project;
    project.ClearNC();
    int missing = -1;
    std::string missingPath;
    for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
        host_.ShowProgress(kWizReadingNcText,
                           std::min(kWizReadingNcProgress + k, kWizFullProgress));
        std::string ncPath;
        if (!TakeSheetLine(k, rows[static_cast<std::size_t>(k)], ncPath)) {
            missing = k;
            missingPath = ncPath;
        }
    }
    project.processCount = static_cast<int>(rows.size());
    if (missing < 0) {
        record.sheetLoaded = 1;
    } else {
        vq::ShowMessage(FormatText(kWizMissingNcText, {missing + 1, missingPath}));
    }

    host_.RefreshPages();
    host_.AttachCalculation();
    SaveProjectState();
    host_.FitView();
    host_.Redraw();
    return 1;
}

bool KvProjWizJob::TakeToolFolder() {
    KvWizParam& record = env_.record;
    if (record.toolFname.empty()) return true;
    const KvWizToolTable::Material* material = toolTable_.MaterialAt(record.workType);
    if (!material) {
        // A material number the tool table no longer lists names no folder.
        vq::ShowMessage(kWizNoMaterialText);
        host_.SelectPage(2, true);
        return false;
    }
    const std::string folder = vq::AppendPath(
        vq::AppendPath(vq::ToNativePath(record.workFolder), record.toolFname), material->name);
    if (!vq::FolderExists(folder)) {
        vq::ShowMessage(FormatText(kWizNoToolFolderText, {folder}));
        return false;
    }
    record.toolFolder = folder;
    host_.RefreshPages();
    env_.project.SetToolFolder(folder);
    return true;
}

bool KvProjWizJob::TakeSheetLine(int k, const KvWizSheetRow& row, std::string& ncPath) {
    const std::string& ncName = row.ncName;
    const std::array<double, 3>& origin = row.origin;
    const KvWizParam& record = env_.record;
    ncPath = vq::AppendPath(vq::ToNativePath(record.ncFolder), vq::WithForwardSlashes(ncName));
    KvProject& project = env_.project;
    if (k == 0) {
        project.common.initSepa = 0;
        project.common.toolInitX = origin[0];
        project.common.toolInitY = origin[1];
        project.common.toolInitZ = origin[2];
    }
    KvNCData& program = project.Process(k);
    program.SetFileName(ncPath);
    program.toolNo = row.toolNo;
    program.calc.toolInitSx = origin[0];
    program.calc.toolInitSy = origin[1];
    program.calc.toolInitSz = origin[2];
    if (record.xlsType == 0) {
        MapToolName(ncName, record.workType, program.toolName);
        const int index = env_.tools ? env_.tools->FindTool(program.toolName) : -1;
        if (index >= 0)
            project.SetTool(k, env_.tools->Tools()[static_cast<std::size_t>(index)], false);
    }
    return project.LoadProgram(k, true);
}

int KvProjWizJob::WriteBackSheet() {
    const std::string folder = ExchangeFolder();
    const std::string saveFile = vq::AppendPath(folder, kSaveFileName);
    if (!WriteSaveFile(vq::AppendPath(folder, kLoadFileName), saveFile)) return 0;
    const KvWizParam& record = env_.record;
    const bool shapePart = record.xlsType == 0;
    const int timeColumn = shapePart ? record.cam0TimeCell : record.cam1TimeCell;
    const int lengthColumn = shapePart ? record.cam0LenCell : record.cam1LenCell;
    return RunSheetwriter({vq::ToNativePath(record.sheetPath), saveFile,
                           std::to_string(10 + record.xlsType), std::to_string(timeColumn),
                           std::to_string(lengthColumn)})
               ? 1
               : 0;
}

bool KvProjWizJob::WriteSaveFile(const std::string& loadFile, const std::string& saveFile) {
    const std::optional<std::string> bytes = ReadTextFileBytes(loadFile);
    if (!bytes) {
        vq::ShowMessage(kWizCannotReadLoadText);
        return false;
    }
    const std::vector<std::string> rows = WizJobRows(*bytes);
    KvTextFile out(saveFile, KvTextFile::kCreate);
    if (!out.IsOpen()) {
        vq::ShowMessage(kWizCannotWriteSaveText);
        return false;
    }
    const KvProject& project = env_.project;
    const int steps = std::min(project.processCount, static_cast<int>(rows.size()));
    for (int k = 0; k < steps; ++k) {
        const WizStepResult before = WizResultOf(project.Process(k));
        const WizStepResult after =
            project.Optimized(k).IsValid() ? WizResultOf(project.Optimized(k)) : before;
        std::string line = WizSaveLine(rows[static_cast<std::size_t>(k)], before, after);
        if (k == 0) line += WizTotalsText(WizTotalsOf(project));
        out.WriteVerbatim(line);
        out.NewLine();
    }
    if (!out.Close()) {
        vq::ShowMessage(kWizCannotWriteSaveText);
        return false;
    }
    return true;
}

bool KvProjWizJob::RunSheetwriter(const std::vector<std::string>& args) {
    std::vector<std::string> argv{vq::AppendPath(env_.programFolder, kSheetwriterProgram)};
    argv.insert(argv.end(), args.begin(), args.end());
    vq::ChildProcess child;
    // Its own group: a workbook of the old format goes through an office program it starts.
    if (!child.Start(argv, {}, true)) {
        vq::ShowMessage(kWizCannotStartText);
        return false;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(env_.sheetwriterTimeoutMs);
    while (!child.Wait(kWizWaitStepMs)) {
        if (host_.PumpWhileWaiting()) {
            child.Terminate();
            vq::ShowMessage(kSheetwriterStoppedText);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            child.Terminate();
            vq::ShowMessage(
                FormatText(kSheetwriterTimeoutText, {env_.sheetwriterTimeoutMs / 1000}));
            return false;
        }
    }
    if (child.ExitCode() != 0) {
        vq::ShowMessage(FormatText(kSheetwriterFailedText, {child.ExitCode()}));
        return false;
    }
    return true;
}
