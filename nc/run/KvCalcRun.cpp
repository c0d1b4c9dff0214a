/*
 * Calculates a project: it checks the programs, cuts the work map with them step by step,
 * optimises their feeds and closes the report and files. Run fixes the order: Start and CheckSteps
 * may refuse before anything is cut, then Prepare, RunSteps and Finish follow, with
 * RunSubProgramEnd before Finish in sub-program mode. The checks fill the tool, holder and step
 * tables that BuildAssembly reads later. One work map in env_ passes from step to step, so each
 * step cuts what the steps before it left. The level, the cancel flag and the per-step output
 * marks gathered on the way decide what Finish reports and joins.
 */
#include "nc/run/KvCalcRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <utility>

#include "foundation/KvBase.h"
#include "foundation/KvCalcSetData.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/KvTextFile.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCInterpreter.h"
#include "nc/program/KvNCMessages.h"
#include "nc/program/KvNCState.h"
#include "nc/program/KvNCTokenizer.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/run/KvCalcToolAssembly.h"
#include "nc/simulation/KvNCSimulation.h"
#include "nc/simulation/KvZmapLoadText.h"
#include "platform/MessageService.h"
#include "platform/NumberText.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvSectionRows.h"
#include "tooling/KvToolLibrary.h"

namespace {

// Where a tool missing from the library was looked for.
constexpr const char* kToolFileText = "\n工具ファイル [ %s ]";
// Used for the change of division length, for the distance between end points and, negated, for
// the sign of the tool tolerances; a new value shifts all three tests.
constexpr double kPositionEpsilon = 0.001;
constexpr double kMinAddLength = 0.001;
constexpr double kMinCalcToolSize = 0.01;
// Negative tolerances are allowed down to this value: -1.0 passes CheckFeeds and -1.1 is refused.
constexpr double kMinTolerance = -1.0;
// The only flag of a rapid plunge made into a rapid and a feed move: a warning.
constexpr int kRapidSplitOnly = 0x20000000;
constexpr int kSavingPosition = 99;
// Cell codes keep their low seven bits; then every cell becomes stock.
constexpr std::uint16_t kCodeMask = 0x7F;
constexpr std::uint16_t kStockCode = 1;
// Colours of the report (KvErrorFile levels) and of the report button (BGR).
constexpr int kCalcRunRed = -2;
constexpr int kPlainColour = 1;
constexpr unsigned kYellow = 0x00FFFF;
constexpr unsigned kRedButton = 0x0000FF;
constexpr unsigned kWhite = 0xFFFFFF;

// A work map the run could not read, for the step numbered no (0: the project's own work),
// with why the map was refused.
std::string WorkNotReadText(int no, const std::string& path, const KvZmap2& work) {
    return WithZmapLoadProblem(
        FormatText("ワークファイルが読み込めません。 [NO:%d %s]", {no, path}), work);
}

// Takes the zero-based step: step 0 of 12 reads "[1 / 12] ".
std::string StepText(int step, int count, std::string_view what) {
    return FormatText("[%d / %d] ", {step + 1, count}) + std::string(what);
}

// The run's messages once it has calculated. In batch mode a failure ends the program there,
// before the run writes its project report: the report an earlier run left goes first, or beside
// this run's error report it would read as this run's.
class CalculatedRunMessages final : public KvCalcRunMessages {
public:
    CalculatedRunMessages(KvCalcRunMessages& messages, bool failureEndsProgram)
        : messages_(messages), failureEndsProgram_(failureEndsProgram) {}

    // The discard has to come first, since in batch mode the forwarded call may not return. With
    // the flag off this is a plain pass-through.
    int ReportError(const std::string& text, unsigned type) override {
        if (failureEndsProgram_) messages_.DiscardReport();
        return messages_.ReportError(text, type);
    }
    int WriteReport(int mode) override { return messages_.WriteReport(mode); }
    void DiscardReport() override { messages_.DiscardReport(); }

private:
    KvCalcRunMessages& messages_;
    bool failureEndsProgram_;
};

std::string PositionLine(const KvCoordPoint& a, const KvCoordPoint& b) {
    return FormatText("      (%.3lf, %.3lf, %.3lf) -> (%.3lf, %.3lf, %.3lf)\n",
                      {a[0].mm, a[1].mm, a[2].mm, b[0].mm, b[1].mm, b[2].mm});
}

// Sum of the axis differences, which is never less than the straight distance. Differences of
// 0.0004 on each of the three axes give 0.0012 and so exceed kPositionEpsilon, though no single
// axis does.
double Distance1(const KvCoordPoint& a, const KvCoordPoint& b) {
    return std::fabs(a[0].mm - b[0].mm) + std::fabs(a[1].mm - b[1].mm) +
           std::fabs(a[2].mm - b[2].mm);
}

}  // namespace

// The per-step tables have a fixed size from the start; tools_ and rows_ get theirs in CheckSteps,
// once the last valid slot is known.
KvCalcRun::KvCalcRun(KvCalcRunEnv& env) : env_(env), steps_(kSteps), produced_(kSteps, 0) {}

KvCalcRun::~KvCalcRun() = default;

// Each step owns a fixed stretch of kMaxHolderRows entries, and rowCount tells how many of them
// are filled. The step must lie below the slot count CheckSteps sized rows_ for, or the stretch
// would start outside the table.
std::span<const KvHolderSection> KvCalcRun::HolderRows(int step) const {
    const std::size_t at = static_cast<std::size_t>(step) * kMaxHolderRows;
    return std::span<const KvHolderSection>(rows_).subspan(
        at, static_cast<std::size_t>(steps_[static_cast<std::size_t>(step)].rowCount));
}

// Returns 0 so that a bool check can write "return Refuse(...)" and fail in one statement. Run
// moves the text into its result.
int KvCalcRun::Refuse(const std::string& text) {
    refusal_ = text;
    return 0;
}

// Lets the level rise but not fall, so a later warning cannot hide an earlier error.
void KvCalcRun::RaiseLevel(int level) {
    level_ = std::max(level_, level);
}

// A negative position changes the text and leaves the bar where it is.
void KvCalcRun::Progress(const std::string& text, int position) {
    if (!env_.progress) return;
    env_.progress->SetText(text);
    if (position >= 0) env_.progress->SetPos(position);
}

KvCalcRunResult KvCalcRun::Run() {
    KvCalcRunResult result;
    // Tested before anything is touched: a second start must not read the pages or open the error
    // report of the run in progress.
    if (env_.dialog && env_.dialog->IsBusy()) {
        result.status = KvCalcRunStatus::kBusy;
        return result;
    }
    if (env_.dialog) env_.dialog->ReadPageSelections();
    // CheckSteps writes into the report that Start opens, so the order of the two matters. A
    // refusal can carry an empty text: the user may have answered to stop, or the project report
    // could not be written.
    if (!Start() || !CheckSteps()) {
        result.status = KvCalcRunStatus::kRefused;
        result.refusal = std::move(refusal_);
        return result;
    }
    Prepare();
    RunSteps();
    // Sub-program mode leaves the optimisation until all steps have been cut, because SimulateStep
    // skips it there.
    if (subMode_ && !cancelled_) RunSubProgramEnd();
    Finish();
    result.status = cancelled_ ? KvCalcRunStatus::kCancelled : KvCalcRunStatus::kFinished;
    result.level = level_;
    // Finish collects this list, so it is taken only after that call.
    result.unwritten = std::move(unwritten_);
    result.saveProject = !cancelled_ && !env_.batchMode;
    return result;
}

// ---- Start

bool KvCalcRun::Start() {
    report_ = env_.programs.OpenErrorFile();
    if (!report_) return Refuse(kCannotOpenReport);
    noWork_ = false;
    // Without a work path the run goes on only for CSV type 4. noWork_ then makes the steps apply
    // a constant feed factor instead of cutting a map, and keeps the work files from being loaded
    // here and saved at the end.
    if (env_.project.workPath.empty()) {
        if (env_.settings.GetCsvType() != 4) {
            const std::string& note = env_.project.missingWorkNote;
            return Refuse(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECTW"),
                                  "プロジェクトのワークが指定されていません。") +
                          (note.empty() ? "" : "\n" + note));
        }
        noWork_ = true;
    }
    subMode_ = env_.project.subProgramMode;
    if (env_.toolPicker) env_.toolPicker->ReloadData();
    if (!noWork_) {
        if (!env_.work.Load(env_.project.workPath)) {
            return Refuse(WorkNotReadText(0, env_.project.workPath, env_.work));
        }
        // Codes are reset on each load, here and in ReloadWork, so that a reloaded map starts from
        // the same codes as the first one. The assembly tolerance depends on the map's pitch and
        // so has to wait for the load.
        ResetCodes();
        tolerance_ = CalcAssemblyTolerance(env_.work.Header().pitchX, env_.settings.toolCalTol);
    }
    // The start height of the first slot serves as the report's safe Z for the whole run.
    KvCoordPoint start{};
    env_.programs.GetStartPosition(0, start);
    report_->SetSafeZ(static_cast<float>(start[2].mm));
    env_.tools.ClearExportFlags();
    env_.holders.ClearUsedFlags();
    return true;
}

void KvCalcRun::ResetCodes() {
    if (!env_.options.codeReset) return;
    // The mask comes before the recoding, and neither happens unless the option asks for it:
    // otherwise the codes stored in the file stay.
    env_.work.MaskCodes(kCodeMask);
    env_.work.SetAllCodes(kStockCode);
}

// ---- Checks

bool KvCalcRun::CheckSteps() {
    // Cleared for all slots before the run, because SimulateStep recognises the programs a step
    // called by this flag turning on.
    for (int i = 0; i < kSteps; ++i) env_.programs.Process(i).flags.doneAsSubProgram = 0;
    int selected = 0;
    // -1 stands for no valid program yet. CheckStep moves it forward, and the tool list and the
    // last work file take their count and number from it.
    lastValid_ = -1;
    // A tool and the room for its holder's rows a step up to the last program only: the rows
    // take 11 kB a step, and a project seldom fills its 300 slots.
    std::size_t used = 0;
    // One past the last valid slot: programs in slots 0 and 4 give 5 entries, and the gaps keep
    // empty records so that the tables can be indexed by step.
    for (int i = 0; i < kSteps; ++i) {
        if (env_.programs.Process(i).IsValid()) used = static_cast<std::size_t>(i) + 1;
    }
    tools_.assign(used, KvToolRecord{});
    rows_.assign(used * kMaxHolderRows, KvHolderSection{});
    for (int i = 0; i < kSteps; ++i) {
        KvNCData& program = env_.programs.Process(i);
        // Looked at before validity, so that a program that was not read completely stops the run
        // instead of being passed over as an empty slot. Unselected programs are checked as well;
        // only the count below depends on the selection.
        if (program.flags.refused) return RefuseUnreadProgram(i, program);
        if (!program.IsValid()) continue;
        if (!CheckStep(i, program)) return false;
        if (program.flags.active) ++selected;
    }
    // Sub-program mode runs the valid programs whether they are selected or not, so it needs no
    // selection.
    if (selected == 0 && !subMode_) {
        return Refuse(MsgText(MsgOf("CALC-MSG", "NO-OPT-PROC")));
    }
    if (env_.settings.calcCsv && !env_.messages.WriteReport(1)) return false;
    return true;
}

bool KvCalcRun::CheckStep(int step, KvNCData& program) {
    const int no = step + 1;
    // The first check, ahead of the tool lookup: a program that cannot take the added paths is
    // refused whatever its tool is.
    if (PrepareSimulation(program) == -1) {
        return Refuse(FormatText(
            "インクリ・径補正・固定サイクルの NC は、パス追加できません。 [NO:%d]", {no}));
    }
    lastValid_ = step;
    // A script program has no tool to check. For the others CheckTool has to come first, since it
    // fills the tool record that the holder, parameter and feed checks read.
    if (program.dialect != kDialectScript) {
        if (!CheckTool(step, program) || !FillHolderRows(step, program)) return false;
        const KvToolRecord& tool = tools_[static_cast<std::size_t>(step)];
        // A parameter that is not a number is not reported by the evaluation itself (a negative
        // one is): name the step, so that no run ends without saying why.
        if (!program.calc.EvaluateParams(tool.diam, tool.rad, tool.edge, program.baseFeed)) {
            return Refuse(FormatText("計算パラメータが計算できません。 [NO:%d]", {no}));
        }
        StepData& data = steps_[static_cast<std::size_t>(step)];
        // Both angles are set to 0 for an untilted step, so BuildAssembly can pass them on without
        // asking again whether the step is tilted.
        const bool tilted = program.calc.toolAngleUse != 0;
        data.tiltAngle = tilted ? program.calc.toolAngle1 : 0.0;
        data.headValue = tilted ? program.calc.toolAngle2 : 0.0;
        if (env_.settings.spinSet && tool.volSpin < 1) {
            return Refuse(FormatMsg(MsgOf("CALC-MSG", "NO-SPIN2"), {no, tool.name}));
        }
        if (program.calc.addPath && program.calc.addCut.value > tool.edge) {
            return Refuse(
                FormatText("刃長がパス追加の加工Zより小さくなっています。 [NO:%d 工具名:%s]",
                           {no, tool.name}));
        }
        // Runs before CheckFeeds, so that the feed limits are worked out on a program that already
        // has its tool's values.
        env_.feeds.SetupTool(program, tool, program.calc.optCalcMode);
        if (!CheckFeeds(step, program) || !CheckCalcTool(step, program) ||
            !CheckAddPath(step, program)) {
            return false;
        }
        // A tool whose assembly cannot be built stops the run here, before anything is cut.
        std::vector<KvHolderSection> profile;
        if (!BuildShankProfile(tool, AssemblyCuttingLength(tool, program.calc), profile)) {
            return Refuse(MsgText(MsgOf("TOOL-MSG", "ERR-TAPERANG")));
        }
    }
    if (!CheckStartPosition(step, program)) return false;
    // Comes last because the division length depends on the evaluated parameters and on the tool's
    // diameter.
    RefreshDivision(step, program);
    // Interpreted again with a shorter division, the program may pass its piece limit.
    if (program.flags.refused) return RefuseUnreadProgram(step, program);
    return true;
}

bool KvCalcRun::RefuseUnreadProgram(int step, const KvNCData& program) {
    const std::string no = std::to_string(step + 1);
    // The first block with an arc radius warning gives the more exact message, with the radius
    // limit and the block's text. If no block has one, the general refusal names the file.
    for (const KvNCBlock& block : program.UsedBlocks()) {
        if (block.warnings & kWarnArcRadius) {
            return Refuse(FormatNcMessage(NcMessage::kArcRadiusRefused,
                                          {vq::FormatFixed(program.limits.maxArcRadius, 0), no,
                                           block.text ? block.text : ""}));
        }
    }
    // Calculating the part of the program that was read would write a program that is cut short.
    return Refuse(FormatNcMessage(NcMessage::kProgramRefused, {no, program.FilePath()}));
}

bool KvCalcRun::CheckTool(int step, KvNCData& program) {
    const int no = step + 1;
    KvToolRecord& tool = tools_[static_cast<std::size_t>(step)];
    // The lookup writes straight into the step's table entry, which the later checks and the
    // assembly read. The refusal adds the tool file's path when the project knows it.
    if (!env_.tools.GetToolByName(program.toolName, tool, 1)) {
        const std::string& file = env_.project.toolFile;
        return Refuse(FormatMsg(MsgOf("CALC-MSG", "NO-TOOL2"), {no, program.toolName}) +
                      (file.empty() ? "" : FormatText(kToolFileText, {file})));
    }
    if (tool.holder.empty()) {
        return Refuse(FormatMsg(MsgOf("CALC-MSG", "NO-HOLDER2"), {no, program.toolName}));
    }
    return true;
}

bool KvCalcRun::FillHolderRows(int step, const KvNCData& program) {
    const int no = step + 1;
    const KvToolRecord& tool = tools_[static_cast<std::size_t>(step)];
    const KvCalcSetData& calc = program.calc;
    KvSectionRows rows(kMaxHolderRows);
    double angle1 = 0;
    double angle2 = 0;
    // The holder comes from the first source that applies: the one set in the calculation
    // parameters, then the tool's holder set, then the tool's single holder. For a name from the
    // parameters a set is tried before a single holder.
    if (calc.calcToolHchg) {
        const std::string name = calc.calcToolHname.Text();
        if (env_.holders.CheckGroup(name)) {
            env_.holders.GroupToShape(name, calc.calcToolExt, rows, angle1, angle2, 1);
        } else if (!env_.holders.HolderToShape(name, 0, rows, angle1, angle2, 1)) {
            return Refuse(FormatMsg(MsgOf("CALC-MSG", "NO-HOLDER3"), {no, name}));
        }
    } else if (tool.holderSet) {
        if (!env_.holders.CheckGroup(tool.holder)) {
            return Refuse(FormatMsg(MsgOf("CALC-MSG", "NO-HOLDERSET2"), {no, tool.holder}));
        }
        env_.holders.GroupToShape(tool.holder, 0, rows, angle1, angle2, 1);
    } else if (!env_.holders.HolderToShape(tool.holder, 0, rows, angle1, angle2, 1)) {
        if (IsMsgLoaded()) {
            return Refuse(FormatMsg(MsgOf("CALC-MSG", "NO-HOLDER3"), {no, tool.holder}));
        }
        return Refuse(
            FormatText("ホルダが登録されていません。 [NO:%d(%d:%d) ホルダ名:%s]",
                       {no, env_.holders.HolderCount(), env_.holders.SetCount(), tool.holder}));
    }
    // The program's own holder is stacked on the rows so far, starting at the height of the last
    // one: if the last row lies at z 80, it starts at 80. With no rows it starts at 0.
    if (!program.holderName.empty()) {
        const double top = rows.Count() > 0 ? rows.Back().z : 0.0;
        env_.holders.HolderToShape(program.holderName, top, rows, angle1, angle2, 1);
    }
    // Rows beyond kMaxHolderRows are left out. The run goes on with those that fit, and the report
    // names the number dropped.
    if (rows.CutOff() > 0) {
        report_->AddText(6, FormatText("ホルダの断面が多すぎます。 [NO:%d 残り %d 行は使いません]",
                                       {no, rows.CutOff()}));
    }
    const std::size_t at = static_cast<std::size_t>(step) * kMaxHolderRows;
    for (int r = 0; r < rows.Count(); ++r) {
        KvHolderSection::Copy(rows_[at + static_cast<std::size_t>(r)],
                              rows.Rows()[static_cast<std::size_t>(r)]);
    }
    // Set once the rows are copied; HolderRows and the tool list go by this count and leave the
    // unused rest of the stretch alone.
    steps_[static_cast<std::size_t>(step)].rowCount = rows.Count();
    return true;
}

bool KvCalcRun::CheckFeeds(int step, KvNCData& program) {
    // A program that moves nothing has no feed to limit: it is told as unchecked, not refused.
    if (!program.HasMoves()) return true;
    const int no = step + 1;
    // CSV type 4 takes the feed ratios from the material library, the program's material going
    // before the project's. Other types use the coefficients stored in the work map's header.
    if (env_.settings.GetCsvType() == 4) {
        const std::string material =
            program.materialName.empty() ? env_.project.materialName : program.materialName;
        const std::optional<std::string> registered = env_.materials.ConvertMaterial(material);
        // Stays empty both when the material is not registered and when it has no ratios, so one
        // test below covers the two cases.
        std::optional<std::array<double, 6>> ratios;
        if (registered) ratios = env_.materials.FindRatios(*registered);
        if (!ratios) return Refuse(MsgText(MsgOf("WORK-MSG", "CANNOT-USE-MAT")));
        env_.feeds.SetFeedFactorsD(program, *ratios);
    } else {
        // A copy, because SetFeedFactors takes a reference it could write through, and the header
        // must stay as it was loaded for the steps that follow.
        std::array<float, 6> factors = env_.work.Header().materialCoefs;
        env_.feeds.SetFeedFactors(program, factors);
    }
    if (!env_.feeds.SetupFeedLimits(program)) {
        return Refuse(FormatMsg(MsgOf("CALC-MSG", "NO-CALC-SPEED"), {no}));
    }
    if (program.calc.toolxTol < kMinTolerance || program.calc.toolzTol < kMinTolerance) {
        return Refuse(FormatMsg(MsgOf("CALC-MSG", "ERR-TOL"), {no}));
    }
    return true;
}

bool KvCalcRun::CheckCalcTool(int step, KvNCData& program) {
    KvCalcSetData& calc = program.calc;
    // The calculation tool is switched off only if both sizes are below 0.01. With 0 for one and 5
    // for the other it stays on, and ApplyCalcTool decides whether the values can be used.
    if (calc.calcToolUse && calc.calcToolD < kMinCalcToolSize &&
        calc.calcToolL < kMinCalcToolSize) {
        calc.calcToolUse = 0;
    }
    if (!calc.calcToolUse) return true;
    // Zero or more is success; -2 and -3 have their own messages, and other negative results share
    // the last one.
    const int result = tools_[static_cast<std::size_t>(step)].ApplyCalcTool(calc);
    if (result >= 0) return true;
    const int no = step + 1;
    if (result == -2) return Refuse(FormatMsg(MsgOf("CALC-MSG", "ERR-CALC-TOOL2"), {no}));
    if (result == -3) return Refuse(FormatMsg(MsgOf("CALC-MSG", "ERR-CALC-TOOL3"), {no}));
    return Refuse(FormatMsg(MsgOf("CALC-MSG", "ERR-CALC-TOOL4"), {no}));
}

bool KvCalcRun::CheckAddPath(int step, const KvNCData& program) {
    const KvCalcSetData& calc = program.calc;
    // The lengths matter only when addPath is 1. Both must reach 0.001, and the cutting depth may
    // equal the tool's edge length but not exceed it.
    if (calc.addPath != 1) return true;
    const int no = step + 1;
    if (calc.addMax.value < kMinAddLength) {
        return Refuse(FormatText("パス追加の最大Zが小さすぎます。 [NO:%d]", {no}));
    }
    if (calc.addCut.value < kMinAddLength) {
        return Refuse(FormatText("パス追加の加工Zが小さすぎます。 [NO:%d]", {no}));
    }
    if (calc.addCut.value > tools_[static_cast<std::size_t>(step)].edge) {
        return Refuse(
            FormatText("パス追加の加工Zが工具の刃長より大きくなっています。 [NO:%d]", {no}));
    }
    return true;
}

bool KvCalcRun::CheckStartPosition(int step, KvNCData& program) {
    if (!env_.settings.checkInitPos) return true;
    const int no = step + 1;
    KvCoordPoint start{};
    env_.programs.GetStartPosition(step, start);
    // A start exactly at the top of the work is accepted. Only CSV type 2 offers to go on from a
    // lower start; the other types refuse.
    if (!noWork_ && start[2].mm < env_.work.GetMaxZ()) {
        const std::string text = FormatText("工具初期位置がワークより低い位置です。 [NO:%d]", {no});
        if (env_.settings.GetCsvType() != 2) return Refuse(text);
        const int answer = env_.messages.ReportError(
            text + "\n中断しますか。\n[はい]　：　中断\n[いいえ]：　最適化 OFF で続行",
            vq::MbYesNo);
        // Fails without a refusal text, as the user has just seen the message and chosen to stop.
        if (answer == vq::IdYes) return false;
        // Going on means cutting without optimisation, so the modes are switched off in the
        // program's own parameters, where the later passes look for them.
        program.calc.optCalcMode = 0;
        program.calc.optFeedMode = 0;
        program.calc.autoClearMode = 0;
        program.calc.aircutMode = 0;
    }
    // Also tested after the user has chosen to go on, and in runs without a work: the program's
    // own highest point must not lie above the start.
    if (program.BoxMax()[2] > start[2].mm) {
        return Refuse(FormatText("工具初期位置が加工データより低い位置です。 [NO:%d]", {no}));
    }
    return true;
}

void KvCalcRun::RefreshDivision(int step, KvNCData& program) {
    if (program.dialect == kDialectScript) return;
    const double diameter = tools_[static_cast<std::size_t>(step)].diam;
    // Changes up to 0.001 are ignored: 2.0 against 2.0005 keeps the pieces, while 2.0 against 1.5
    // has the program interpreted again. A changed rapid threshold has the same effect even if the
    // length is unchanged.
    const bool divisionChanged =
        std::fabs(program.divideLength - program.calc.GetDivideLength(diameter)) > kPositionEpsilon;
    if (!divisionChanged && program.rapidThreshold == program.calc.rapidFCam) return;
    program.firstToolNo = 0;
    // The program-wide sub-program mode stays the project's, whatever the program calls.
    const int mode = env_.nc.state.subProgramMode;
    const int read = KvNCInterpreter::Interpret(program, env_.nc, program.slot,
                                                KvNCData::kKeepFirstSlot, diameter, 0);
    // Put back before the failure test, so that the shared interpreter state is right even when
    // the call below throws.
    env_.nc.state.subProgramMode = mode;
    // Short of memory the program keeps no move (the interpreter has named it): the run would
    // leave the step out as one without moves.
    if (read < 0) throw std::bad_alloc();
    // From where its display started before: its own start, call point or chained position.
    KvCoordPoint start = program.displayOrigin;
    program.CalcViewData(start, env_.view);
}

// ---- Simulation and optimisation

void KvCalcRun::Prepare() {
    if (env_.shell) env_.shell->ClearErrors();
    std::vector<int> counts(kSteps);
    for (int i = 0; i < kSteps; ++i)
        counts[static_cast<std::size_t>(i)] = steps_[static_cast<std::size_t>(i)].rowCount;
    // Lists the slots up to the last valid one. CheckSteps sized the tool and row tables to the
    // same number, so the list stays inside them.
    report_->WriteToolList(lastValid_ + 1, tools_, counts, rows_, kMaxHolderRows);
    if (env_.dialog) {
        // The last run's closing text is no news of this one.
        env_.dialog->SetStatusText({});
        // Marks the run as busy, which makes another Run return at once; Finish takes the mark off
        // again.
        env_.dialog->SetBusy(true);
    }
    env_.sim.progress = env_.progress;
    if (env_.progress) {
        const std::string name = env_.projectName;
        env_.progress->Show(
            IsMsgLoaded()
                ? FormatText("%s : %s", {MsgText(MsgOf("COMMON", "PROJECT"), "プロジェクト"), name})
                : FormatText("プロジェクト : %s", {name}));
        env_.progress->SetPos(0);
    }
}

std::unique_ptr<KvToolAssembly> KvCalcRun::BuildAssembly(int step, KvNCData& program) {
    const StepData& data = steps_[static_cast<std::size_t>(step)];
    // A local that the assembly environment points to, so it has to live until BuildToolAssembly
    // has returned.
    CalculatedRunMessages messages(env_.messages, FailureEndsProgram());
    KvToolAssemblyEnv assemblyEnv{
        .settings = env_.settings, .machine = env_.machine, .messages = &messages};
    KvToolRecord& tool = tools_[static_cast<std::size_t>(step)];
    KvBuiltToolAssembly built =
        BuildToolAssembly(assemblyEnv, tool, HolderRows(step), data.tiltAngle, data.headValue,
                          tolerance_, env_.work.Header().pitchX, program.calc,
                          env_.project.radiusCentre, program.toolOffset, report_);
    // The mask is set whether or not an assembly was built. The returned pointer may be null, and
    // both callers test it.
    program.errorMask = built.partMask;
    if (built.assembly) built.assembly->SetEdgeCheck(tool.CheckShankMargin());
    return std::move(built.assembly);
}

void KvCalcRun::RunSteps() {
    const int count = env_.project.programCount;
    KvCoordPoint position{};
    bool positioned = false;
    bool previousSkipped = false;
    for (int i = 0; i < kSteps && !cancelled_; ++i) {
        KvNCData& program = env_.programs.Process(i);
        // In sub-program mode the tool goes on from where the program before it ended; the
        // first program starts from its own start position.
        if (!subMode_ || !positioned) env_.programs.GetStartPosition(i, position);
        if (!program.IsValid()) continue;
        if (program.flags.doneAsSubProgram) {
            // Calculated inside its caller: left selected, a later run would take it alone.
            program.flags.active = 0;
            continue;
        }
        // Run on its own, a program that another program calls still starts where it is
        // called, as its figures do.
        if (!subMode_ && program.programNo > 0) {
            env_.nc.state.subPrograms.GetCallPoint(program.programNo, i, position);
        }
        // Set only for programs that get this far: an empty slot, or a program done inside its
        // caller, does not count as the first one.
        positioned = true;
        if (program.flags.active || subMode_) {
            // A stop asked for while the last step was being finished must not wait for the
            // next simulation's own poll, which a short program may never reach.
            if (env_.progress && env_.progress->TakeCancelRequest()) {
                cancelled_ = true;
                break;
            }
            // The map in memory does not contain what the skipped steps would have cut, so the
            // file that stands for the state after them is read first.
            if (previousSkipped && i > 0) ReloadWork(i);
            previousSkipped = false;
            RunStep(i, program, position);
            continue;
        }
        // A skipped step needs a numbered work file for a later step to start from. One that
        // exists is kept; if there is none, the map as it is now is saved under the step's number.
        previousSkipped = true;
        if (noWork_) continue;
        const std::string path = MakeNumberedPath(env_.project.workPath, i + 1);
        if (!std::filesystem::exists(path)) {
            Progress(StepText(i, count, "ワーク保存中 ..."), kSavingPosition);
            if (!SaveWorkAs(path, program)) NoteUnsavedWork(path);
        }
    }
}

bool KvCalcRun::ReloadWork(int step) {
    // File numbers count from 1, so this step's index is the number of the step before it: index 3
    // reads file 3, which the step with index 2 wrote as i + 1.
    const std::string path = MakeNumberedPath(env_.project.workPath, step);
    if (!env_.work.Load(path)) {
        // The work stays as the last step run left it, not as the skipped steps did (which the
        // file an earlier run saved holds): a file that cannot be read is told, and a run short
        // of memory ends.
        if (env_.work.GetLoadProblem() == KvZmap2::LoadProblem::kNoMemory) throw std::bad_alloc();
        RaiseLevel(1);
        report_->AddText(6, WorkNotReadText(step + 1, path, env_.work));
        return false;
    }
    // The file brings its own codes, so they are reset just as after the first load.
    ResetCodes();
    return true;
}

bool KvCalcRun::SaveWorkAs(const std::string& path, const KvNCData& program) {
    // The marks are cleared and the height range is brought up to date before the file is written,
    // so that the file holds the settled map. The map kind goes back to 0 except after a script,
    // whose setting is kept.
    env_.work.ClearSteepMarks();
    env_.work.UpdateMinMax();
    if (program.dialect != kDialectScript) env_.work.Header().mapKind = 0;
    return env_.work.Save(path) != 0;
}

void KvCalcRun::RunStep(int step, KvNCData& program, KvCoordPoint& position) {
    if (program.dialect == kDialectScript) {
        RunScriptStep(step, program);
    } else if (!SimulateStep(step, program, position)) {
        return;
    }
    // A finished step is no longer selected, so the next run does not take it again.
    program.flags.active = 0;
    program.SetVisible(1);
    if (env_.shell) env_.shell->SetNcMode(2);
    if (env_.options.saveEveryStep && !noWork_) {
        Progress(StepText(step, env_.project.programCount, "ワーク保存中 ..."), kSavingPosition);
        const std::string path = MakeNumberedPath(env_.project.workPath, step + 1);
        TakeWorkSave(path, SaveWorkAs(path, program));
        // The cut marks go after the save: the file keeps this step's marks, and the next step
        // starts without them.
        if (!env_.options.keepMarks) env_.work.ClearCutMarks();
        report_->WriteTiming("Save", step + 1, true);
    }
}

void KvCalcRun::RunScriptStep(int step, KvNCData& program) {
    // The script's own section of the report takes what its lines have to say.
    report_->BeginNcSection(step + 1, program.GetFileName(), {});
    report_->StartTimer();
    if (!noWork_) RunScript(program, env_.scripts, step);
    program.flags.simulated = 1;
    report_->WriteTiming("Sim", step + 1, true);
    // Counts as a run even without moves, because a script can change the work and Finish saves
    // the work only if something ran.
    anyRun_ = true;
    lastRun_ = step;
}

bool KvCalcRun::SimulateStep(int step, KvNCData& program, KvCoordPoint& position) {
    const int count = env_.project.programCount;
    std::unique_ptr<KvToolAssembly> assembly = BuildAssembly(step, program);
    if (!assembly) {
        // The checks refused tools whose assembly cannot be built; a step that still has none
        // is reported and left out rather than simulated with nothing.
        RaiseLevel(2);
        report_->AddText(2, FormatText("工具形状が作成できません。 [NO:%d]", {step + 1}));
        return false;
    }
    report_->StartTimer();
    SetProgressRange(program, env_.settings.optCheck != 0);
    MarkSmallAreas(program);
    // Remembers which programs were done before this step. After cutting, a slot whose flag was 0
    // here and is now set was called by this step; one that was already set belongs to an earlier
    // caller.
    std::vector<std::uint8_t> doneBefore(kSteps);
    for (int k = 0; k < kSteps; ++k) {
        doneBefore[static_cast<std::size_t>(k)] = env_.programs.Process(k).flags.doneAsSubProgram;
    }
    int result = 0;
    if (noWork_) {
        // Without a work there is nothing to cut: the feeds are scaled by the first material
        // factor and the result stays 0.
        env_.feeds.ApplyConstantFeed(program, program.feedFactors[0]);
        program.flags.active = 0;
    } else {
        std::array<double, 6> check{};
        // Only this run lists the moves it clears, and only for the check that follows it: a
        // later call of the program from another step's run lists nothing.
        program.sim.listCleared = env_.settings.optCheck != 0 && !subMode_;
        result = SimulateCutting(program, report_, env_.sim, position, *assembly, env_.work, step,
                                 check);
        program.sim.listCleared = false;
    }
    program.flags.simulated = 1;
    // Top of the work plus the clearance, the tip offset and 1 mm: 50 + 5 + 0 + 1 gives 56. The
    // feed optimizer hands this height to the NC writer, so it must be set before OptimizeStep.
    program.sim.returnHeight =
        env_.work.GetMaxZ() + program.calc.autoClearSpace.value + assembly->GetTipOffset() + 1.0;
    report_->WriteTiming("Sim", step + 1, true);
    anyRun_ = true;
    lastRun_ = step;
    // Tested before the levels, so the flags of a simulation that was stopped do not count as
    // errors.
    if (result & SimFlag::kCancelled) {
        cancelled_ = true;
        return false;
    }
    // Compares the whole result, not one bit: the split alone is a warning, but together with any
    // other flag it becomes an error.
    if (result == kRapidSplitOnly) {
        RaiseLevel(1);
    } else if (result != 0) {
        RaiseLevel(2);
    }
    const KvToolRecord& tool = tools_[static_cast<std::size_t>(step)];
    // Kept relative to the tool's real length, which the project report adds back with its margin:
    // a stick-out of 62 with a real length of 50 and no offset is stored as 12 and reported as 12
    // + 50 + 0.1 = 62.1.
    program.sim.largestHolderDepth = static_cast<float>(assembly->HolderPartStickOut() -
                                                        tool.realLen + assembly->GetTipOffset());
    program.sim.neckResult = static_cast<float>(assembly->TaperStickOut());
    // The programs it called were cut with the step's tool: the stick-out the step needs is
    // theirs too.
    for (int k = 0; k < kSteps; ++k) {
        KvNCData& called = env_.programs.Process(k);
        if (!called.flags.doneAsSubProgram || doneBefore[static_cast<std::size_t>(k)]) continue;
        called.sim.largestHolderDepth = program.sim.largestHolderDepth;
        called.sim.neckResult = program.sim.neckResult;
    }
    // In sub-program mode RunSubProgramEnd does this later, when the calls from the other steps
    // have been cut too.
    if (!subMode_) {
        Progress(StepText(step, count, "終了処理 ..."),
                 program.sim.progressStart + program.sim.progressSpan - 1);
        OptimizeStep(step, program, *assembly);
    }
    return true;
}

void KvCalcRun::TakeOptimizeResult(int step, int result) {
    // -2 is a warning and the step still counts as produced; -1 is an error and keeps its split
    // file from being joined.
    if (result == -2) RaiseLevel(1);
    if (result == -1) RaiseLevel(2);
    // A failed optimisation leaves nothing of this run to join; an earlier file would be stale.
    produced_[static_cast<std::size_t>(step)] = result != -1 ? 1 : 0;
}

void KvCalcRun::OptimizeStep(int step, KvNCData& program, KvToolAssembly& assembly) {
    // The moves the run cleared serve the check alone: taken here, they are given back whether
    // it runs or not.
    KvMoveSet cleared = std::move(program.sim.clearedMoves);
    // A moved-from set is not certain to be empty, so it is cleared explicitly.
    program.sim.clearedMoves.Clear();
    const int result =
        env_.feeds.Optimize(program, step, report_, program.startPoint, nullptr, noWork_);
    TakeOptimizeResult(step, result);
    KvNCData& optimized = env_.programs.Optimized(step);
    // The comparison needs a cleanly written program that was loaded back into the slot. After a
    // warning, or without a work, there is none to compare.
    if (result != 0 || noWork_ || !optimized.IsValid()) return;
    if (env_.settings.optCheck) {
        CheckOptimized(step, program, optimized, assembly, std::move(cleared));
    }
    // Optimisation may change feeds and paths but not where the program ends. The comparison runs
    // whether or not the simulated check did.
    if (Distance1(program.endPoint, optimized.endPoint) > kPositionEpsilon) {
        SystemError("システム・エラー：最適化 NC の終了座標値が変わっています。\n",
                    program.endPoint, optimized.endPoint);
        optimized.flags.faulty = 1;
    }
}

void KvCalcRun::CheckOptimized(int step, KvNCData& program, KvNCData& optimized,
                               KvToolAssembly& assembly, KvMoveSet cleared) {
    const bool cycles = program.flags.cycleUsed != 0;
    const double tol = -kPositionEpsilon;
    // Fixed cycles take mode 0. Otherwise a tolerance below -0.001 gives mode 2 and the rest mode
    // 1: -0.01 leads to 2, while -0.0005 still counts as zero and leads to 1.
    const int mode = cycles                                                         ? 0
                     : (program.calc.toolxTol < tol || program.calc.toolzTol < tol) ? 2
                                                                                    : 1;
    // What the original run reported already is no fault of the optimised program: only a move
    // that meets material the original did not is. Moves the original cleared are not measured
    // again; the list serves this check alone and goes with it.
    const bool checked = optimized.flags.simulated != 0;
    SetCheckMode(optimized, mode, program.sim.reportedRapids,
                 checked ? KvMoveSet{} : std::move(cleared));
    // A program that has already been simulated gets its check mode set but is not cut a second
    // time.
    if (checked) return;
    KvCoordPoint position = QuantizePoint(
        {program.startPoint[0].mm, program.startPoint[1].mm, program.startPoint[2].mm});
    std::array<double, 6> check{};
    // Runs on the map the original program has just cut, with the same assembly. A correct
    // optimised program therefore finds no new material to remove.
    const int result =
        SimulateCutting(optimized, report_, env_.sim, position, assembly, env_.work, step, check);
    optimized.flags.simulated = 1;
    optimized.sim.clearedBySource.Clear();
    // The simulation fills the array with the move it objects to: the first three values are its
    // start and the last three its end.
    const KvCoordPoint from = QuantizePoint({check[0], check[1], check[2]});
    const KvCoordPoint to = QuantizePoint({check[3], check[4], check[5]});
    // Without fixed cycles only the failed check marks the program as faulty; with them any result
    // other than 0 does.
    if (result == kSimCheckFailed) {
        SystemError("システム・エラー：最適化 NC が不正データを含みます。\n", from, to);
        optimized.flags.faulty = 1;
    } else if (cycles && result != 0) {
        SystemError("システム・エラー：最適化 NC (固定サイクル) が不正データを含みます。\n", from,
                    to);
        optimized.flags.faulty = 1;
    }
    report_->WriteTiming("Check", step + 1, true);
}

void KvCalcRun::SystemError(const std::string& text, const KvCoordPoint& a, const KvCoordPoint& b) {
    // 3 is the highest level the run raises, and it has its own button colours.
    RaiseLevel(3);
    report_->WriteSpaces(4);
    report_->SetColor(kCalcRunRed);
    report_->WriteVerbatim(text);
    report_->WriteVerbatim(PositionLine(a, b));
    // The colour stays in force until it is changed, so it is set back for the lines that follow.
    report_->SetColor(kPlainColour);
}

void KvCalcRun::RunSubProgramEnd() {
    const int count = env_.project.programCount;
    // Goes by validity and not by selection: RunSteps has already taken the selection off the
    // programs it ran.
    for (int i = 0; i < kSteps; ++i) {
        KvNCData& program = env_.programs.Process(i);
        // A work script has no moves to optimise.
        if (!program.IsValid() || program.dialect == kDialectScript) continue;
        Progress(StepText(i, count, "終了処理 ..."), kSavingPosition);
        std::vector<KvNCRoute> routes;
        const int result =
            env_.feeds.Optimize(program, i, report_, program.startPoint, &routes, noWork_);
        Progress(FormatMsgWith(MsgOf("RUNNING-DLG", "CHECK-PROCESS"),
                               "[%d / %d] 終了処理 ... 出力 NC チェック %d:%d",
                               {i + 1, count, result, static_cast<int>(routes.size())}),
                 -1);
        TakeOptimizeResult(i, result);
        // The traverses are tested only for a program that was written without a warning and that
        // listed routes, and only when there is a work to test them on.
        if (result == 0 && !routes.empty() && !noWork_) CheckTraverses(i, program, routes);
        program.SetVisible(1);
        if (env_.shell) env_.shell->SetNcMode(2);
    }
}

void KvCalcRun::CheckTraverses(int step, KvNCData& program, std::span<const KvNCRoute> routes) {
    // Built anew, since the assembly from the simulation lived only as long as its step.
    std::unique_ptr<KvToolAssembly> assembly = BuildAssembly(step, program);
    if (!assembly) return;
    KvToolAssembly::MoveRequest request;
    // The routes are treated as rapid moves through the finished work, where touching anything is
    // a collision.
    request.moveMode = KvToolAssembly::kMoveRapid;
    request.cutCode = 0;
    for (const KvNCRoute& route : routes) {
        const Vec3f start{route.start[0], route.start[1], route.start[2]};
        const Vec3f end{route.end[0], route.end[1], route.end[2]};
        const KvToolAssembly::MoveResult r = assembly->CutMove(env_.work, request, start, end);
        // All three measures must be zero or less for the route to pass; a holder that touches is
        // reported even if the tool removes nothing.
        if (r.volume <= 0.0f && r.depth <= 0.0f && r.holderDepth <= 0.0f) continue;
        RaiseLevel(1);
        report_->WriteSpaces(4);
        report_->SetColor(kCalcRunRed);
        report_->WriteVerbatim(
            FormatText("ERROR : 出力 NC の水平パスの干渉 (%.3f, %.3f, %.3f) - (%.3f, %.3f, %.3f)\n",
                       {route.start[0], route.start[1], route.start[2], route.end[0], route.end[1],
                        route.end[2]}));
        report_->SetColor(kPlainColour);
    }
}

// ---- End

void KvCalcRun::SaveLastWork() {
    const int count = env_.project.programCount;
    // The last valid program gives the file its number, whichever step ran last: with its index at
    // 4 the file is number 5.
    const int step = lastValid_;
    const std::string path = MakeNumberedPath(env_.project.workPath, step + 1);
    Progress(StepText(step, count, "ワーク保存中 ..."), kSavingPosition);
    // The same preparation as in SaveWorkAs, split up so that the progress text can change between
    // its parts; the map kind is left as it is.
    env_.work.ClearSteepMarks();
    Progress(StepText(step, count, "ワーク保存中 ...."), -1);
    env_.work.UpdateMinMax();
    Progress(StepText(step, count, "ワーク保存中 ....."), -1);
    TakeWorkSave(path, env_.work.Save(path) != 0);
    Progress("ワーク保存終了", -1);
    report_->WriteTiming("Save", step + 1, true);
}

void KvCalcRun::Finish() {
    if (!noWork_ && anyRun_) {
        // With a save after each step the last state is already on disk.
        if (!env_.options.saveEveryStep) SaveLastWork();
        // Done after the normal save, because turning changes the map in memory. The turned work
        // goes to number 0, which no step uses since their files count from 1.
        if (env_.work.Header().turnOverAxis != 0) {
            Progress("両面加工用データ保存中 ...", -1);
            env_.work.TurnOver();
            env_.work.ClearSteepMarks();
            env_.work.UpdateMinMax();
            const std::string turned = MakeNumberedPath(env_.project.workPath, 0);
            if (env_.work.Save(turned) == 0) NoteUnsavedWork(turned);
        }
        if (workSaved_) {
            Progress("ワーク読み込み ...", -1);
            // The view gets the file of the last successful save and not the map in memory, which
            // may have been turned over by now.
            if (env_.shell) env_.shell->OpenWorkFile(workSavedPath_);
            Progress("ワーク読み込み終了", -1);
        } else if (workSaveTried_) {
            CalculatedRunMessages(env_.messages, FailureEndsProgram())
                .ReportError(UnsavedWorkText(unsavedWork_), vq::MbOk);
        }
    }
    // A cancelled run leaves no project report: the one begun during the checks is discarded.
    if (env_.settings.calcCsv && !cancelled_) {
        Progress(MsgText(MsgOf("REPORT-MSG", "WRITE-REPORT")), -1);
        if (!env_.messages.WriteReport(0)) RaiseLevel(2);
    } else if (env_.settings.calcCsv) {
        env_.messages.DiscardReport();
    }
    if (env_.progress) {
        env_.progress->SetPos(100);
        env_.progress->Hide();
    }
    const int worst = report_->WorstLevel();
    // A worst level recorded in the report replaces the one gathered here; if the report has none,
    // the level raised during the run stands.
    if (worst != 0) level_ = worst;
    SetButtonColours();
    report_->WriteSummary();
    const std::string closing = cancelled_    ? MsgText(MsgOf("REPORT-MSG", "CANCEL-CALC"))
                                : level_ != 0 ? MsgText(MsgOf("REPORT-MSG", "ERROR-CALC"))
                                              : MsgText(MsgOf("REPORT-MSG", "END-CALC"));
    report_->SetColor(kPlainColour);
    report_->NewLine();
    report_->WriteText(closing);
    report_->NewLine();
    if (env_.dialog) env_.dialog->SetStatusText(closing);
    if (env_.shell) env_.shell->SaveErrorList(env_.projectPath);
    // Joining can still add report lines and unwritten files, so it has to come before the list is
    // taken and the report is finished.
    JoinSplitFiles();
    if (env_.dialog) {
        env_.dialog->WritePageSelections();
        env_.dialog->SetBusy(false);
    }
    // Copied before the report is closed. If closing fails, the report's own path joins the list
    // of files that could not be written.
    unwritten_ = report_->Unwritten();
    if (!report_->Finish()) unwritten_.push_back(report_->Path());
    report_ = nullptr;
}

std::string KvCalcRun::UnsavedWorkText(const std::string& path) {
    return MsgText(MsgOf("WORK-MSG", "CANNOT-WRITE-WORK")) + " [ " + path + " ]";
}

void KvCalcRun::TakeWorkSave(const std::string& path, bool saved) {
    // Only the last save's failure ends the run (in Finish); an earlier one, which a later save
    // went past, is told now.
    if (workSaveTried_ && !workSaved_) NoteUnsavedWork(unsavedWork_);
    workSaveTried_ = true;
    workSaved_ = saved;
    (saved ? workSavedPath_ : unsavedWork_) = path;
}

void KvCalcRun::NoteUnsavedWork(const std::string& path) {
    // A lost file is told in three places: as a line in the report, in the list of unwritten files
    // that Run returns, and through the level.
    report_->AddText(2, UnsavedWorkText(path));
    report_->NoteUnwritten(path);
    RaiseLevel(2);
}

bool KvCalcRun::FailureEndsProgram() const {
    // Both conditions are needed: without the CSV project report there is no leftover report to
    // discard before the program ends.
    return env_.batchMode && env_.settings.calcCsv;
}

void KvCalcRun::SetButtonColours() {
    if (!env_.shell) return;
    unsigned a = 0;
    // Level 0 keeps the colour from the settings, 1 gives yellow and 3 white with 0. What remains,
    // such as level 2, gives red.
    unsigned b = static_cast<unsigned>(env_.settings.btnColor);
    if (level_ == 1) {
        b = kYellow;
    } else if (level_ == 3) {
        a = kWhite;
        b = 0;
    } else if (level_ != 0) {
        b = kRedButton;
    }
    env_.shell->SetReportButtonColor(a, b);
}

void KvCalcRun::JoinSplitFiles() {
    for (int first = 0; first < kSteps; ++first) {
        const KvNCData& head = env_.programs.Process(first);
        // A group starts at the slot that names itself as its first. Slots 2, 3 and 4 with
        // firstSlot 2 are joined once, when first is 2, and passed over at 3 and 4.
        if (!head.IsValid() || head.firstSlot != first) continue;
        std::vector<const KvNCData*> parts;
        bool complete = true;
        for (int i = first; i < kSteps; ++i) {
            const KvNCData& part = env_.programs.Process(i);
            if (!part.IsValid() || part.firstSlot != first) continue;
            parts.push_back(&part);
            // One part without output is enough to stop the join, since the joined program would
            // lack a section in the middle.
            complete = complete && produced_[static_cast<std::size_t>(i)] != 0;
        }
        // An empty name means there is no joined file to write for this program.
        const std::string path = MakeOutputName(head, kOutputSplitOptimized, env_.naming, report_);
        if (path.empty()) continue;
        if (!complete) {
            report_->AddText(
                2, FormatText("分割ファイルの一部が最適化されなかったため、結合しません。 [ %s ]",
                              {path}));
            RaiseLevel(2);
            continue;
        }
        KvTextFile out(path, KvTextFile::kCreate);
        bool written = out.IsOpen();
        for (const KvNCData* part : parts) {
            // Parts are appended in slot order, and after the first failure the remaining ones are
            // skipped.
            written = written && AppendOutput(*part, out, env_.naming) == 1;
        }
        // Closing counts as part of writing: a file whose last data could not be stored is
        // reported like one that could not be opened.
        written = written && out.Close();
        if (!written) {
            report_->AddText(
                2, FormatText("結合した NC ファイルが保存できませんでした。 [ %s ]", {path}));
            report_->NoteUnwritten(path);
            RaiseLevel(2);
        }
    }
}
