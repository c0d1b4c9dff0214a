// The project report: one CSV file after a calculation with the settings, the machine and, per
// program, the lengths, times, tools and calculation values of the program and of its optimised
// version.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "foundation/KvTextFile.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/reports/KvNCReportRow.h"
#include "nc/reports/KvNCReports.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "project/KvReportRows.h"
#include "project/KvSheetWriteBack.h"
#include "tooling/KvToolLibrary.h"

namespace {

// WriteReport shows this one text both when the file cannot be opened and when closing it fails,
// since an open spreadsheet can be behind either.
constexpr char kCannotCreateReport[] =
    "レポート CSV が作成できません。 (エクセルで開いている場合など)";

// Colours of the error report's lines.
constexpr int kWarningLevel = 6;
constexpr int kErrorLevel = 2;

constexpr const char* kReportDiscardedText =
    "前回の計算のプロジェクトレポートを削除しました。（今回の計算では作成されていません）\n[ %s ]";
constexpr const char* kReportNotDiscardedText =
    "前回の計算のプロジェクトレポートを削除できません。今回の計算のものではありません。\n[ %s ]";

// The placeholders are filled by position: first the limit kMaxRowLines, then the count of lines
// beyond it, then the path of the copy.
constexpr const char* kLinesPastRowsText =
    "%d 行目より後の %d 行には結果を書き込みませんでした。\n[%s]";

// These three texts land in OPT-NC-STATE and tell a reader of the CSV why a program has no
// optimised values beside it.
constexpr char kFaultyState[] = "faulty";
constexpr char kCyclesState[] = "check only: canned cycles";
constexpr char kOptimisationOffState[] = "check only: optimisation off for the step";

// A list key of the report and its column of the program's row (the integers or the doubles of
// KvNCReportRow).
struct ReportColumn {
    const char* key;
    // Selects the array that column indexes, so the same number can appear twice: G00-LENGTH is
    // doubles[0] and O-NO is ints[0].
    bool isInt;
    // Used as an index without a range check, so it must lie within the chosen array of
    // KvNCReportRow.
    int column;
};

// The order here is the order of the lists in the file. The column numbers are not consecutive:
// integers 2 and 3, for instance, have no key here, so a new entry needs its real column and not
// the next number.
constexpr ReportColumn kProcessColumns[] = {
    {"G00-LENGTH", false, 0}, {"G00-TIME", false, 1}, {"G01-LENGTH", false, 2},
    {"G01-TIME", false, 3},   {"HOME-X", false, 4},   {"HOME-Y", false, 5},
    {"HOME-Z", false, 6},     {"TOOL-LEN", false, 7}, {"TOOL2-LEN", false, 8},
    {"O-NO", true, 0},        {"T-NO", true, 1},      {"BLOCK", true, 4},
    {"SPIN", true, 5},        {"FLUTE", true, 6},     {"ERROR-BLOCK", true, 7},
};

// Same scheme for the calculation values, written as the last section. The doubles jump from 16 to
// 20, so integer and double columns must be looked up separately.
constexpr ReportColumn kCalcColumns[] = {
    {"NC-OPT-CALC-MODE", true, 10},      {"NC-CALC-TOOL-LEN", true, 11},
    {"NC-RAPID-F-CAM", true, 12},        {"NC-G01-DIVIDE", false, 10},
    {"NC-TOOLZ-TOL", false, 11},         {"NC-OPT-FEED-MODE", true, 13},
    {"NC-OPT-FEED-ORIGMAX", true, 14},   {"NC-OPT-FEED-ORIGMIN", true, 15},
    {"NC-OPT-FEED-MAX", true, 16},       {"NC-OPT-FEED-MIN", true, 17},
    {"NC-OPT-FEED-ZERO", true, 18},      {"NC-OPT-FEED-EDGE-MODE", true, 19},
    {"NC-OPT-FEED-EDGE-FEED", true, 20}, {"NC-AUTO-CLEAR-MODE", true, 21},
    {"NC-AUTO-CLEAR-UP", true, 22},      {"NC-AUTO-CLEAR-SPACE", false, 12},
    {"NC-AIRCUT-MODE", true, 23},        {"NC-AIRCUT-REST", false, 13},
    {"NC-MIN-AIRCUT", false, 14},        {"NC-AIRCUT-APP-LEN", false, 15},
    {"NC-AIRCUT-APP-FEED", true, 24},    {"NC-AIRCUT-G01-CLEAR", false, 16},
    {"NC-TOOL-ANGLE-USE", true, 25},     {"NC-TOOL-ANGLE-1", false, 20},
    {"NC-TOOL-ANGLE-2", false, 21},      {"NC-CALC-TOOL-USE", true, 26},
    {"NC-CALC-TOOL-D", false, 22},       {"NC-CALC-TOOL-R", false, 23},
    {"NC-CALC-TOOL-L", false, 24},
};

// Turns rows into columns: each key gets one list with a value per program, in row order. With two
// programs whose ints[1] are 3 and 5, the T-NO list is 3, 5.
void WriteColumns(KvTextFile& out, std::span<const KvNCReportRow> rows,
                  std::span<const ReportColumn> columns) {
    for (const ReportColumn& c : columns) {
        const std::size_t column = static_cast<std::size_t>(c.column);
        if (c.isInt) {
            std::vector<int> values;
            for (const KvNCReportRow& row : rows) values.push_back(row.ints[column]);
            out.WriteIntList(c.key, values);
        } else {
            std::vector<double> values;
            for (const KvNCReportRow& row : rows) values.push_back(row.doubles[column]);
            out.WriteDoubleList(c.key, values);
        }
    }
}

// Does the same for a named member instead of a numbered column. The member pointer fixes both the
// row type and the element type, so one template serves program rows and optimised rows.
template <typename T, typename Row>
std::vector<T> Gather(std::span<const Row> rows, T Row::*member) {
    std::vector<T> values;
    for (const Row& row : rows) values.push_back(row.*member);
    return values;
}

}  // namespace

// WriteReport and DiscardReport both take the path from here, so the file that is removed is the
// one that would have been written.
std::string KvProject::GetReportPath() const {
    return KvSavedCsvPath(path_, env_.machine, "-1", wizardSheetRun);
}

// Returns 1 on success and 0 on failure. With checkOnly set it stops once the file proves
// creatable; otherwise it gathers the rows, writes them, and then writes the results back to the
// sheet.
int KvProject::WriteReport(int checkOnly) {
    const std::string path = GetReportPath();
    KvTextFile out(path, KvTextFile::kCreate);
    // The check only asks whether the report can be made (a temporary beside it, and a name
    // that no folder holds); the temporary is dropped, so the report of the last run stays
    // until the new one is complete.
    if (!out.IsOpen() || (checkOnly && vq::FolderExists(path))) {
        // After the run, the old report would pass for its report.
        if (!checkOnly) DiscardReport();
        ReportError(kCannotCreateReport, vq::MbOk);
        return 0;
    }
    // Leaves before Close, which is what keeps the check from replacing the existing report.
    if (checkOnly) return 1;
    out.SetFormat(KvTextFile::kCsv);
    const KvReportRows rows = GatherReportRows();
    WriteReportBody(out, rows);
    // A write can still fail at this point, so success is only known after Close. The write-back
    // is skipped then, and the earlier report is removed as in the failed open above.
    if (!out.Close()) {
        DiscardReport();
        ReportError(kCannotCreateReport, vq::MbOk);
        return 0;
    }
    // The report is already complete here, so a failed write-back makes the result 0 but leaves
    // the CSV in place.
    return WriteBack(rows);
}

void KvProject::DiscardReport() {
    const std::string path = GetReportPath();
    if (!vq::FileExists(path)) return;
    std::error_code error;
    // The error_code overload reports failure through its return value instead of throwing. A
    // report that stays on disk is announced in a box as well as in the error file, because it
    // could be mistaken for the current one.
    if (!std::filesystem::remove(path, error)) {
        const std::string text = FormatText(kReportNotDiscardedText, {path});
        vq::ShowMessage(text);
        if (errorFile_) errorFile_->AddText(kErrorLevel, text);
        return;
    }
    if (errorFile_) errorFile_->AddText(kWarningLevel, FormatText(kReportDiscardedText, {path}));
}

// A failure text decides the result; lines beyond the row limit only produce a note, and the
// function can still return 1.
int KvProject::WriteBack(const KvReportRows& rows) {
    const KvWriteBackResult result =
        KvSheetWriteBack(*this, *env_.settings, env_.machine, env_.tools).Write(rows);
    if (result.written && env_.settings->verbose == 1 && errorFile_) {
        errorFile_->WriteText(FormatText("CSV [%s]\n", {result.source}));
        errorFile_->WriteText(FormatText(" -> [%s]\n", {result.copy}));
    }
    if (result.linesPastRows > 0) {
        // Goes through ReportOpenProblem so that a batch run gets the note in its error file when
        // it has one, rather than waiting at a box.
        ReportOpenProblem(FormatText(kLinesPastRowsText, {KvSheetWriteBack::kMaxRowLines,
                                                          result.linesPastRows, result.copy}));
    }
    if (result.failure.empty()) return 1;
    ReportError(result.failure, vq::MbOk);
    return 0;
}

// Packs the valid programs together: if only slots 0 and 2 are valid, they become rows 0 and 1.
// Both tables must grow by one per valid program, because the report matches them by position.
KvReportRows KvProject::GatherReportRows() {
    KvReportRows rows;
    // Stays 0.0 when no work map is loaded.
    const double pitchX = env_.maps && env_.maps->work ? env_.maps->work->Header().pitchX : 0.0;
    for (int i = 0; i < kMaxProcesses; ++i) {
        KvNCData& program = Process(i);
        if (!program.IsValid()) continue;
        KvNCReportStep step;
        step.workPitchX = pitchX;
        if (env_.tools) {
            const int index = env_.tools->FindTool(program.toolName);
            // A negative index means the tool is not in the library; toolRealLength then keeps its
            // initial value.
            if (index >= 0) {
                step.toolRealLength = env_.tools->Tools()[static_cast<std::size_t>(index)].realLen;
            }
        }
        // Both braces are filled by position, so their order must match what FillReportRow
        // expects.
        step.toolFlags = {program.calc.toolAngleUse, program.calc.calcToolUse};
        step.toolValues = {program.calc.toolAngle1, program.calc.toolAngle2, program.calc.calcToolD,
                           program.calc.calcToolR, program.calc.calcToolL};
        FillReportRow(program, rows.Count(), rows.table, step);
        // Added before the checks below, so a program without a usable optimised version still has
        // an entry and later programs do not shift up. The reference holds only until the next
        // emplace_back.
        KvOptimizedRow& opt = rows.optimized.emplace_back();
        const KvNCData& optimized = Optimized(i);
        // If neither case below applies, the state stays empty and the row simply has no optimised
        // file.
        if (!optimized.IsValid()) {
            // The user's choice first; canned cycles are checked, not rewritten, unless the
            // cycle rewrite is asked for.
            if (program.calc.optCalcMode == 0) {
                opt.state = kOptimisationOffState;
            } else if (program.flags.cycleUsed) {
                opt.state = kCyclesState;
            }
            continue;
        }
        // A program that failed its check is no result: none of its values are offered.
        if (optimized.flags.faulty) {
            // Only the state is set; path, lengths, times and block count keep their defaults.
            opt.state = kFaultyState;
            continue;
        }
        // Values go in by member order, and the closing empty braces leave the state blank, as it
        // should be for a usable result.
        opt = {optimized.FilePath(),       optimized.GetFileName(),
               optimized.view.rapidLength, optimized.view.rapidTime,
               optimized.view.feedLength,  optimized.view.feedTime,
               optimized.blockCount,       {}};
    }
    return rows;
}

// Writes the sections in a fixed order: project, parameters, machine, programs, optimised
// programs, calculation values. It only reads the gathered rows, so the lists agree with one
// another.
void KvProject::WriteReportBody(KvTextFile& out, const KvReportRows& report) {
    const std::span<const KvNCReportRow> rows = report.Programs();
    const std::span<const KvOptimizedRow> opts(report.optimized);
    const int n = report.Count();

    out.WriteString("PRJ-FILE", path_);
    out.WriteString("PRJ-NAME", GetName());
    out.WriteString("WORK-FILE", workPath);
    out.WriteString("WORK-NAME", vq::SplitPath(workPath).name);
    out.WriteString("MACHINE-NAME", machineFile);
    out.WriteHeader();
    out.WriteVerbatim("==== PARAM DATA ====");
    out.NewLine();
    // The start position and its flags are the run's: the project's own block, not the default
    // new projects take, which the project panel sets as a user passes through it and a batch
    // run leaves alone.
    env_.settings->WriteKeys(out, common);
    out.WriteVerbatim("==== MACHINE DATA ====");
    out.NewLine();
    // Without a machine the section heading is still written, with nothing under it.
    if (env_.machine) {
        env_.machine->general.WriteSegment(out);
        env_.machine->work.WriteSegment(out);
    }
    out.WriteVerbatim("==== PROCESS DATA ====");
    out.NewLine();
    // Counts the valid programs, not the project's slots, and so gives the length of the lists
    // that follow.
    out.WriteInt("NC-COUNT", n);
    out.WriteStringList("NC-FILE", Gather(rows, &KvNCReportRow::path));
    out.WriteStringList("NC-NAME", Gather(rows, &KvNCReportRow::fileName));
    out.WriteStringList("TOOLNAME", Gather(rows, &KvNCReportRow::toolName));
    WriteColumns(out, rows, kProcessColumns);
    out.WriteVerbatim("==== OPT NC ====");
    out.NewLine();
    // Entry i of each OPT list belongs to entry i of NC-FILE; blanks and zeros hold the place of
    // programs without a result.
    out.WriteStringList("OPT-NC-FILE", Gather(opts, &KvOptimizedRow::file));
    out.WriteStringList("OPT-NC-NAME", Gather(opts, &KvOptimizedRow::name));
    out.WriteDoubleList("OPT-G00-LENGTH", Gather(opts, &KvOptimizedRow::g00Length));
    out.WriteDoubleList("OPT-G00-TIME", Gather(opts, &KvOptimizedRow::g00Time));
    out.WriteDoubleList("OPT-G01-LENGTH", Gather(opts, &KvOptimizedRow::g01Length));
    out.WriteDoubleList("OPT-G01-TIME", Gather(opts, &KvOptimizedRow::g01Time));
    out.WriteIntList("OPT-BLOCK", Gather(opts, &KvOptimizedRow::blocks));
    out.WriteStringList("OPT-NC-STATE", Gather(opts, &KvOptimizedRow::state));
    out.WriteVerbatim("==== CALC PARAM ====");
    out.NewLine();
    WriteColumns(out, rows, kCalcColumns);
}
