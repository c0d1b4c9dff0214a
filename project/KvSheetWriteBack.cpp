#include "project/KvSheetWriteBack.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCTokenizer.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "project/KvReportRows.h"
#include "project/KvSheetRecord.h"
#include "tooling/KvToolLibrary.h"

namespace {

constexpr const char* kCannotWriteText = "ファイルに書き込めません\n[%s]";
constexpr const char* kCannotBackUpText =
    "バックアップファイルが作成できません。元のファイルはそのままです。\n[%s]";
constexpr const char* kScheduleMarker = "work:■■■Varnquil処理済み";
constexpr std::string_view kScheduleProgram = "program";
constexpr std::string_view kScheduleWork = "work:";

// Far above any real sheet or schedule; a larger source is not copied.
constexpr std::uint64_t kMaxSourceBytes = 64u << 20;
constexpr double kMinToolLength = 0.001;
constexpr double kToolLengthMargin = 0.1;
// The cells of a field read by the cell rules: longer fields are copied as they are.
constexpr std::size_t kFieldBuffer = 64;
constexpr std::size_t kMaxRebuiltFields = 100;

// Error flags the turned-work family counts (every flag from bit 17 up) and the material
// family counts (bit 20).
constexpr std::uint32_t kTurnedWorkErrors = ~((1u << 17) - 1);
constexpr std::uint32_t kMaterialErrors = 1u << 20;
constexpr std::uint32_t kAllErrors = 0xFFFFFFFFu;

// Lines of the material family's sheet: the header cells and the blocks of 12 lines per step.
constexpr int kFirstStepLine = 8;
constexpr int kStepLines = 12;
constexpr int kStepLengthLine = 2;
constexpr int kStepStockLine = 9;
// The turned-work family's steps start on line 4.
constexpr int kFirstTurnedStepLine = 4;

// Fields of the holder-data family's line, from the library tool.
constexpr int kToolMachineField = 81;
constexpr int kToolHolderField = 47;
constexpr int kToolEdgeField = 33;
constexpr int kToolNeckField = 44;
constexpr int kToolDiamField = 45;
constexpr int kToolStartField = 77;
constexpr int kToolUpdiamField = 78;
constexpr int kToolAngField = 79;
constexpr int kToolCalcLenField = 32;
constexpr int kToolAngle1Field = 155;
constexpr int kToolAngle2Field = 157;

// Columns of a program's report row (KvNCReportRow) the copies take.
constexpr std::size_t kToolLenColumn = 7;       // doubles: TOOL-LEN
constexpr std::size_t kTool2LenColumn = 8;      // doubles: TOOL2-LEN
constexpr std::size_t kAngle1Column = 20;       // doubles: NC-TOOL-ANGLE-1
constexpr std::size_t kAngle2Column = 21;       // doubles: NC-TOOL-ANGLE-2
constexpr std::size_t kCalcToolLColumn = 24;    // doubles: NC-CALC-TOOL-L
constexpr std::size_t kErrorBlockColumn = 7;    // ints: ERROR-BLOCK
constexpr std::size_t kAngleUseColumn = 25;     // ints: NC-TOOL-ANGLE-USE
constexpr std::size_t kCalcToolUseColumn = 26;  // ints: NC-CALC-TOOL-USE

// A source line as it lies on disk: CP932 bytes with its own line end (none on a last line
// without one).
struct SourceLine {
    std::string text;
    std::string end;

    std::string Whole() const { return text + end; }
    // Written lines always end; a last line without an end gets the files' CRLF.
    std::string End() const { return end.empty() ? "\r\n" : end; }
};

std::vector<SourceLine> SplitLines(const std::string& bytes) {
    std::vector<SourceLine> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t feed = bytes.find('\n', start);
        const std::size_t stop = feed == std::string::npos ? bytes.size() : feed;
        SourceLine& line = lines.emplace_back();
        line.text = bytes.substr(start, stop - start);
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r";
        }
        if (feed != std::string::npos) line.end += "\n";
        start = stop + 1;
    }
    return lines;
}

std::string OnDisk(std::string_view text) {
    return vq::Utf8ToCp932Lenient(text);
}

std::string Fixed3(double value) {
    return FormatText("%.3lf", {value});
}

int RunSeconds(double minutes) {
    return static_cast<int>(minutes * 60 + 0.5);
}

std::string Clock(int seconds) {
    return FormatText("%2.2d:%2.2d:%2.2d", {seconds / 3600, seconds / 60 % 60, seconds % 60});
}

std::string HoursMinutesSeconds(double minutes) {
    const int seconds = RunSeconds(minutes);
    return FormatText("%dH%2.2dM%2.2dS", {seconds / 3600, seconds / 60 % 60, seconds % 60});
}

// The row's run time: that of its optimised program; a step without one has none to show.
std::string RowClock(const KvReportRows& rows, int row) {
    if (row >= rows.Count()) return {};
    const KvOptimizedRow& opt = rows.optimized[static_cast<std::size_t>(row)];
    if (!opt.HasProgram()) return {};
    return Clock(RunSeconds(opt.g01Time + opt.g00Time));
}

double PlusMargin(double length) {
    return length > kMinToolLength ? length + kToolLengthMargin : length;
}

// The report row of each line a step's record starts on, by the lines the import found the
// steps on; every other line (header lines, a step's further lines, rows the import skipped)
// has none.
using RowsOfLines = std::map<int, int>;

// Each step's line rewritten with its report row; the other lines are copied as they are.
template <typename Rewrite>
std::string RewriteRowLines(std::span<const SourceLine> lines, const RowsOfLines& rowOfLine,
                            Rewrite rewrite) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        const auto row = rowOfLine.find(static_cast<int>(i));
        if (row == rowOfLine.end()) {
            out += line.text + line.End();
        } else {
            out += rewrite(line.text, row->second) + line.End();
        }
    }
    return out;
}

// Appends the step's results to its line: its run time, its optimised length and the tool
// lengths it needs.
std::string AppendResults(std::span<const SourceLine> lines, const KvReportRows& rows,
                          const RowsOfLines& rowOfLine) {
    return RewriteRowLines(lines, rowOfLine, [&rows](const std::string& text, int row) {
        std::string length;
        double toolLength = 0, tool2Length = 0;
        if (row < rows.Count()) {
            const std::size_t i = static_cast<std::size_t>(row);
            const KvOptimizedRow& opt = rows.optimized[i];
            if (opt.HasProgram()) length = Fixed3(opt.g00Length + opt.g01Length);
            const KvNCReportRow& program = rows.Programs()[i];
            toolLength = program.doubles[kToolLenColumn];
            tool2Length = program.doubles[kTool2LenColumn];
        }
        return text + ",Varnquil," + RowClock(rows, row) + "," + length + "," +
               FormatText("%.1lf,%.1lf", {PlusMargin(toolLength), PlusMargin(tool2Length)});
    });
}

// A field as the cell rules read it, or as it stands when it is longer than they read (or is
// no CP932 text).
std::string CleanField(const std::string& field) {
    const std::optional<std::string> text = vq::Cp932ToUtf8(field);
    if (!text) return field;
    const std::string lines[1] = {*text};
    std::string cleaned;
    // False for an empty field and for one longer than the buffer: both stay as they are.
    if (!GetCsvCellText(lines, 0, kFieldBuffer, cleaned)) return field;
    return OnDisk(cleaned);
}

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Rebuilds each step's line field by field with the step's run time in the total-time field;
// every rebuilt line ends with a comma.
std::string RebuildWithTime(std::span<const SourceLine> lines, const KvReportRows& rows,
                            int timeField, const RowsOfLines& rowOfLine) {
    return RewriteRowLines(lines, rowOfLine, [&rows, timeField](const std::string& text, int row) {
        const std::vector<std::string> fields = SplitFields(text);
        std::string rebuilt;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (static_cast<int>(f) == timeField) {
                rebuilt += RowClock(rows, row);
            } else {
                rebuilt += f < kMaxRebuiltFields ? CleanField(fields[f]) : fields[f];
            }
            rebuilt += ",";
        }
        return rebuilt;
    });
}

// Report rows are the valid programs in slot order. A step keeps the line the import found it
// on wherever it was moved since; a step added by hand has none.
RowsOfLines StepRows(const KvProject& project) {
    const std::map<std::string, int>& firstLines = project.importedSteps.firstLines;
    RowsOfLines rowOfLine;
    int row = 0;
    for (int slot = 0; slot < KvProject::kMaxProcesses; ++slot) {
        const KvNCData& program = project.Process(slot);
        if (!program.IsValid()) continue;
        const auto line = firstLines.find(program.FilePath());
        if (line != firstLines.end()) rowOfLine[line->second] = row;
        ++row;
    }
    return rowOfLine;
}

}  // namespace

namespace {

// A process's program as the sheet's results take it: its optimised program when that is a
// result, else the program as loaded.
const KvNCData& ResultProgram(const KvProject& project, int slot) {
    const KvNCData& optimized = project.Optimized(slot);
    if (optimized.IsValid() && !optimized.flags.faulty) return optimized;
    return project.Process(slot);
}

struct SheetTotals {
    double minutes = 0;
    double length = 0;
    int errors = 0;
};

std::uint32_t ErrorMask(int variant) {
    if (variant == KvSheetVariant::kTurnedWork) return kTurnedWorkErrors;
    if (variant == KvSheetVariant::kMaterial) return kMaterialErrors;
    return kAllErrors;
}

SheetTotals Totals(const KvProject& project, int variant) {
    SheetTotals totals;
    const std::uint32_t mask = ErrorMask(variant);
    for (int slot = 0; slot < KvProject::kMaxProcesses; ++slot) {
        const KvNCData& program = project.Process(slot);
        if (!program.IsValid()) continue;
        const KvNCData& result = ResultProgram(project, slot);
        totals.minutes += result.view.feedTime;
        if (variant != KvSheetVariant::kMaterial) totals.minutes += result.view.rapidTime;
        totals.length += result.view.feedLength;
        if (program.HasErrorFlags(mask)) ++totals.errors;
        if (&result != &program && result.HasErrorFlags(mask)) ++totals.errors;
    }
    return totals;
}

// The slots of the steps the sheet's lines stand for, in order.
std::vector<int> MaterialSteps(const KvProject& project) {
    std::vector<int> steps;
    for (int slot = 0; slot < project.processCount; ++slot) {
        const KvNCData& program = project.Process(slot);
        if (!KvNCData::IsScriptFile(program.FilePath())) steps.push_back(slot);
    }
    return steps;
}

std::vector<int> IsoSteps(const KvProject& project) {
    std::vector<int> steps;
    for (int slot = 0; slot < KvProject::kMaxProcesses; ++slot) {
        const KvNCData& program = project.Process(slot);
        if (program.IsValid() && program.dialect == kDialectIso) steps.push_back(slot);
    }
    return steps;
}

std::string StockAndMaterial(const KvNCData& program) {
    if (program.stockName.empty()) return program.materialName;
    if (program.materialName.empty()) return program.stockName;
    return program.stockName + "/" + program.materialName;
}

void SetCell(std::string& line, int field, std::string_view text) {
    SetCsvCell(line, field, OnDisk(text));
}

// The material family: the error flag, the material, the total length and time in the header,
// then each step's length and time and its stock and material in its block of 12 lines. Blocks
// of steps the project lacks stay as they are.
void MaterialCells(std::vector<SourceLine>& lines, const KvProject& project,
                   const SheetTotals& totals) {
    const std::vector<int> steps = MaterialSteps(project);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& text = lines[i].text;
        const int n = static_cast<int>(i) + 1;
        if (n == 1) SetCell(text, 7, totals.errors != 0 ? "1" : "0");
        if (n == 2) SetCell(text, 7, project.material);
        if (n == 3) SetCell(text, 4, Fixed3(totals.length / 1000));
        if (n == 4) SetCell(text, 0, HoursMinutesSeconds(totals.minutes));
        if (n < kFirstStepLine) continue;
        const std::size_t block = static_cast<std::size_t>((n - kFirstStepLine) / kStepLines);
        const int blockLine = (n - kFirstStepLine) % kStepLines + 1;
        if (block >= steps.size()) continue;
        const int slot = steps[block];
        if (!project.Process(slot).IsValid()) continue;
        if (blockLine == kStepLengthLine) {
            const KvNCData& result = ResultProgram(project, slot);
            SetCell(text, 0, Fixed3(result.view.feedLength / 1000));
            SetCell(text, 1, HoursMinutesSeconds(result.view.feedTime));
        } else if (blockLine == kStepStockLine) {
            SetCell(text, 8, StockAndMaterial(project.Process(slot)));
        }
    }
}

// The turned-work family: the error flag of the whole job, then one line per ISO step from
// line 4 on; lines without a step stay as they are.
void TurnedWorkCells(std::vector<SourceLine>& lines, const KvProject& project,
                     const SheetTotals& totals) {
    const std::vector<int> steps = IsoSteps(project);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (n == 2 && totals.errors != 0) SetCell(lines[i].text, 16, "1");
        if (n < kFirstTurnedStepLine) continue;
        const std::size_t step = static_cast<std::size_t>(n - kFirstTurnedStepLine);
        if (step >= steps.size()) continue;
        if (project.Process(steps[step]).errorBlockCount != 0) SetCell(lines[i].text, 10, "1");
    }
}

class HolderDataCells {
public:
    HolderDataCells(const KvProject& project, const KvReportRows& rows, const KvToolLibrary* tools,
                    int firstField)
        : project_(project), rows_(rows), tools_(tools), c_(firstField) {}

    // Line n stands for slot n - 1 and report row n - 1; lines past the rows stay as they are.
    void Fill(std::vector<SourceLine>& lines, int& pastRows) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int row = static_cast<int>(i);
            if (row >= KvSheetWriteBack::kMaxRowLines) {
                ++pastRows;
            } else if (row < rows_.Count() && project_.Process(row).IsValid()) {
                FillLine(lines[i].text, row);
            }
        }
    }

private:
    void FillLine(std::string& text, int row) const {
        const KvNCReportRow& report = rows_.Programs()[static_cast<std::size_t>(row)];
        const KvNCData& process = project_.Process(row);
        const KvToolRecord* tool = FindTool(report.toolName);
        const bool calcLength = report.ints[kCalcToolUseColumn] == 1;
        const bool angles = report.ints[kAngleUseColumn] == 1;
        const std::string calcToolL =
            calcLength ? Fixed3(report.doubles[kCalcToolLColumn]) : std::string();
        const std::string angle1 = angles ? Fixed3(report.doubles[kAngle1Column]) : std::string();
        const std::string angle2 = angles ? Fixed3(report.doubles[kAngle2Column]) : std::string();
        const std::string holder = process.calc.calcToolHchg != 0
                                       ? process.calc.calcToolHname.Text()
                                       : (tool ? tool->holder : std::string());
        SetCell(text, c_, project_.machineFile);
        SetCell(text, c_ + 1, report.toolName);
        SetCell(text, c_ + 2, holder);
        if (calcLength) SetCell(text, c_ + 3, calcToolL);
        SetCell(text, c_ + 4, angle1);
        SetCell(text, c_ + 5, angle2);
        SetCell(text, c_ + 6, FormatText("%d", {report.ints[kErrorBlockColumn]}));
        if (!tool) return;
        SetCell(text, kToolMachineField, project_.machineFile);
        SetCell(text, kToolHolderField, holder);
        SetCell(text, kToolEdgeField, Fixed3(tool->edge));
        const bool neck =
            tool->length - tool->tStart > kMinToolLength && tool->tStart > kMinToolLength;
        SetCell(text, kToolNeckField, neck ? Fixed3(tool->realLen - tool->tpNoseLen) : "0.0");
        SetCell(text, kToolDiamField, Fixed3(std::max(tool->tDiam, tool->diam)));
        SetCell(text, kToolStartField, Fixed3(tool->tStart));
        SetCell(text, kToolUpdiamField, Fixed3(tool->tUpdiam));
        SetCell(text, kToolAngField, Fixed3(tool->tAng));
        if (calcLength) SetCell(text, kToolCalcLenField, calcToolL);
        SetCell(text, kToolAngle1Field, angle1);
        SetCell(text, kToolAngle2Field, angle2);
    }

    const KvToolRecord* FindTool(const std::string& name) const {
        if (!tools_) return nullptr;
        const int index = tools_->FindTool(name);
        return index < 0 ? nullptr : &tools_->Tools()[static_cast<std::size_t>(index)];
    }

    const KvProject& project_;
    const KvReportRows& rows_;
    const KvToolLibrary* tools_;
    const int c_;
};

std::string Joined(std::span<const SourceLine> lines) {
    std::string out;
    for (const SourceLine& line : lines) out += line.Whole();
    return out;
}

// The optimised program as the schedule names it: from the schedule's folder, with the
// controller's "\" between folders, when it lies below that folder (beside a program of a
// sub-folder); else by its file name.
std::string ScheduleProgramName(const KvNCData& optimized, const std::string& schedule) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(schedule).parent_path();
    const fs::path relative = fs::path(optimized.FilePath())
                                  .lexically_normal()
                                  .lexically_relative(folder.empty() ? fs::path(".") : folder);
    if (relative.empty() || *relative.begin() == "..") return optimized.GetFileName();
    std::string name = relative.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// The schedule's program lines name the optimised programs; a marker line before the first
// work line tells the controller the schedule went through here, once.
std::string ScheduleCopy(std::span<const SourceLine> lines, const KvProject& project) {
    const std::string marker = OnDisk(kScheduleMarker);
    std::string out;
    bool marked = false;
    for (const SourceLine& line : lines) {
        if (line.text == marker) marked = true;
        if (!marked && std::string_view(line.text).starts_with(kScheduleWork)) {
            out += marker + line.End();
            marked = true;
        }
        if (std::string_view(line.text).starts_with(kScheduleProgram)) {
            int number = 0;
            const std::string rest = line.text.substr(kScheduleProgram.size());
            if (std::sscanf(rest.c_str(), "%d", &number) == 1 && number >= 1 &&
                number <= KvProject::kMaxProcesses) {
                const KvNCData& optimized = project.Optimized(number - 1);
                const std::string name = ScheduleProgramName(optimized, project.importedSource);
                if (optimized.IsValid() && !optimized.flags.faulty && !name.empty()) {
                    out += FormatText("program%d:", {number}) + OnDisk(name) + line.End();
                    continue;
                }
            }
        }
        out += line.Whole();
    }
    return out;
}

bool IsMarked(std::span<const SourceLine> lines) {
    const std::string marker = OnDisk(kScheduleMarker);
    return std::any_of(lines.begin(), lines.end(),
                       [&marker](const SourceLine& line) { return line.text == marker; });
}

// The source keeps its old content under a backup name of its own, then takes the copy's: both
// through temporaries that take their names once written and synced, so that the schedule is
// always whole. A schedule written here before (a recalculation) keeps the backup of the one
// it was made from. A backup that cannot be written leaves the source as it was.
void ReplaceSchedule(KvWriteBackResult& result, const std::string& old, const std::string& copy,
                     bool writtenBefore) {
    const vq::PathParts parts = vq::SplitPath(result.source);
    const std::string backup = parts.drive + parts.folder + parts.name + "-BACKUP" + parts.ext;
    const bool keepBackup = writtenBefore && vq::FileExists(backup);
    if (!keepBackup && !vq::WriteFileAtomically(backup, old)) {
        result.failure = FormatText(kCannotBackUpText, {backup});
        return;
    }
    if (!vq::WriteFileAtomically(result.source, copy)) {
        result.failure = FormatText(kCannotWriteText, {result.source});
        return;
    }
    std::remove(result.copy.c_str());
    result.copy = result.source;
}

}  // namespace

std::string KvSavedCsvPath(const std::string& path, const KvMachineSettings* machine,
                           std::string_view fallback, bool besideFile) {
    const vq::PathParts parts = vq::SplitPath(path);
    const std::string folder = parts.drive + parts.folder;
    if (besideFile) return folder + parts.name + ".csv";
    const std::string last = std::string(fallback) + ".csv";
    if (!machine) return folder + parts.name + last;
    const KvMachineGeneral& general = machine->general;
    const int f = general.saveSameNcf;
    const int n = general.saveSameNcn;
    if (f == 2) return folder + parts.name + ".csv";
    if (f == 0 && (n == 0 || n == 1)) {
        const std::string saveFolder = general.GetSaveFolder(path, path);
        const std::string suffix = n == 0 ? general.saveNcName : std::string();
        return saveFolder + "/" + parts.name + suffix + ".csv";
    }
    if (f == 1 && n == 0) return folder + parts.name + general.saveNcName + ".csv";
    return folder + parts.name + last;
}

KvWriteBackResult KvSheetWriteBack::Write(const KvReportRows& rows) const {
    KvWriteBackResult result;
    if (project_.importedSource.empty()) return result;
    const int kind = project_.importedKind;
    const int variant = settings_.GetCsvType();
    const bool sheetCells = variant == KvSheetVariant::kTurnedWork ||
                            variant == KvSheetVariant::kMaterial ||
                            variant == KvSheetVariant::kHolderData;
    // The plain families write onto the steps' lines: those of the data file when the sheet
    // named one for its steps, its header lines having no step.
    const bool plain = kind != kScheduleKind && (variant == 1 || variant <= 0);
    const std::string& stepsFile = project_.importedSteps.file;
    const std::string& source = plain && !stepsFile.empty() ? stepsFile : project_.importedSource;
    result.source = source;
    const vq::PathParts parts = vq::SplitPath(source);
    // A data file the sheet names elsewhere gets its copy beside the sheet: results are never
    // written into a folder the sheet only reads from.
    const std::string sheetFolder = vq::FolderOf(project_.importedSource);
    const std::string folder =
        source == project_.importedSource ||
                vq::IsInsideFolder(source, sheetFolder.empty() ? std::string(".") : sheetFolder)
            ? parts.drive + parts.folder
            : sheetFolder;
    if (kind == kScheduleKind) {
        result.copy = folder + parts.name + "-s" + parts.ext;
    } else if (plain) {
        result.copy = folder + parts.name + "-ZVK.csv";
    } else if (sheetCells) {
        result.copy = KvSavedCsvPath(source, machine_, "-s", project_.wizardSheetRun);
    } else {
        return result;
    }

    const vq::LimitedRead read = vq::ReadFileUpTo(source, kMaxSourceBytes);
    if (read.outcome != vq::LimitedRead::kRead) {
        // The plain families skip a source they cannot read, as they skip a copy they cannot
        // write.
        if (sheetCells || kind == kScheduleKind) {
            result.failure = FormatText(kCannotWriteText, {result.copy});
        }
        return result;
    }
    std::vector<SourceLine> lines = SplitLines(read.bytes);

    std::string copy;
    if (kind == kScheduleKind) {
        copy = ScheduleCopy(lines, project_);
    } else if (variant == 1) {
        copy = AppendResults(lines, rows, StepRows(project_));
    } else if (variant <= 0) {
        copy = RebuildWithTime(lines, rows, settings_.columns.csvTotalTime, StepRows(project_));
    } else {
        const SheetTotals totals = Totals(project_, variant);
        if (kind == KvSheetVariant::kMaterial) {
            MaterialCells(lines, project_, totals);
        } else if (kind == KvSheetVariant::kTurnedWork) {
            TurnedWorkCells(lines, project_, totals);
        } else if (kind == KvSheetVariant::kHolderData && settings_.columns.csvSaveCell >= 0) {
            HolderDataCells(project_, rows, tools_, settings_.columns.csvSaveCell)
                .Fill(lines, result.linesPastRows);
        }
        copy = Joined(lines);
    }

    if (kind == KvSheetVariant::kTurnedWork && sheetCells) {
        // The turned-work sheet is replaced where it lies: the new content goes to a temporary
        // beside it that takes its name once written and synced. It takes only error flags: a
        // run without errors (or with the ones it already flags) leaves it as it was, and
        // nothing is written back.
        result.copy = source;
        if (copy == read.bytes) return result;
        if (!vq::WriteFileAtomically(source, copy)) {
            result.failure = FormatText(kCannotWriteText, {source});
            return result;
        }
        result.written = true;
        return result;
    }
    if (!vq::WriteFileAtomically(result.copy, copy)) {
        if (sheetCells || kind == kScheduleKind) {
            result.failure = FormatText(kCannotWriteText, {result.copy});
        }
        return result;
    }
    result.written = true;
    if (kind == kScheduleKind) ReplaceSchedule(result, read.bytes, copy, IsMarked(lines));
    return result;
}
