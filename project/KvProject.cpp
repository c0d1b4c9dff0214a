#include "project/KvProject.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCInterpreter.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCSplitter.h"
#include "nc/program/KvNCState.h"
#include "nc/program/KvNCTokenizer.h"
#include "nc/program/KvNCViewData.h"
#include "nc/program/KvSubCallChain.h"
#include "nc/reports/KvErrorFile.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "project/KvProjectServices.h"
#include "tooling/KvCutVolumeDlg.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

constexpr char kInsertRefused[] =
    "工程数が 300 "
    "に達しているため、工程を挿入できません。\n最後の工程を削除してから挿入してください。";
constexpr char kAtcTooFew[] = "ATC の本数を超えています";
constexpr char kSameToolQuestion[] = "同じ工具番号の工具も変更しますか？";

// Sheet variant whose error report lies beside the imported sheet.
constexpr int kSheetBesideReport = 3;
// Long moves of an optimised program are never divided.
constexpr double kNeverDivide = 1000000.0;
// What the splitter and the loader return, and LoadOptimizedNC after them, when memory ran out
// while a file was read (they have said so).
constexpr int kMemoryFailed = -1;
// The tool of a program whose tool is not in the library; the run refuses such a step anyway.
constexpr double kDefaultToolDiameter = 10.0;
// Return positions closer than this to the first one count as the same, mm.
constexpr double kStartTolerance = 0.001;
// The compensation radius counts as changed beyond this, mm.
constexpr double kRadiusTolerance = 0.001;

// The tool's block in the process's, the process keeping its own substitute tool (and, when
// keepAngles, its tilt).
void TakeToolBlock(KvCalcSetData& block, const KvCalcSetData& toolBlock, bool keepAngles) {
    const KvCalcSetData own = block;
    block = toolBlock;
    if (keepAngles) {
        block.toolAngleUse = own.toolAngleUse;
        block.toolAngle1 = own.toolAngle1;
        block.toolAngle2 = own.toolAngle2;
    }
    block.calcToolUse = own.calcToolUse != 0 ? 1 : 0;
    block.calcToolD = own.calcToolD;
    block.calcToolR = own.calcToolR;
    block.calcToolL = own.calcToolL;
}

// Whether two positions lie more than the start tolerance apart (|dx| + |dy| + |dz|).
bool Apart(const KvCoordPoint& a, const KvCoordPoint& b) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += std::fabs(a[k].mm - b[k].mm);
    return sum > kStartTolerance;
}

}  // namespace

KvProject::KvProject(KvProjectEnv env) : env_(std::move(env)) {
    if (!env_.settings) throw std::logic_error("a project needs the settings");
    workDisplay_ = std::make_unique<KvWorkData>(*env_.settings, env_.maps, env_.shell);
    productDisplay_ = std::make_unique<KvWorkData>(*env_.settings, env_.maps, env_.shell);
    AttachDisplays();
    for (int i = 0; i < kSlotCount; ++i) {
        slots_[static_cast<std::size_t>(i)] =
            std::make_unique<KvNCData>(i % kMaxProcesses, env_.settings->calcDefaults);
    }
    TakeAlterDefaults();
    naming.folder = env_.settings->zmpFolder;
}

KvProject::~KvProject() = default;

void KvProject::TakeAlterDefaults() {
    alter = KvAlterSettings{};
    alter.Copy(env_.settings->alterSettings, false);
}

int KvProject::Reset() {
    path_.clear();
    machineFile = env_.settings->machineFile;
    workPath.clear();
    workDisplay_->ClearAll();
    productDisplay_->ClearAll();
    importedSource.clear();
    importedKind = -1;
    importedSteps = {};
    common = env_.settings->commonData;
    atcTable.CopyFromMachine(env_.machine);
    displayRange = KvDisplayRange{};
    ClearNC();
    alterProcess = -1;
    TakeAlterDefaults();
    ClearWizardState();
    return 1;
}

std::string KvProject::GetName() const {
    return vq::SplitPath(path_).name;
}

std::string KvProject::GetFolder() const {
    return vq::FolderOf(path_);
}

std::string KvProject::GetErrorFilePath() const {
    if (path_.empty()) return {};
    const vq::PathParts parts = vq::SplitPath(path_);
    std::string folder = parts.drive + parts.folder;
    if (importedKind == kSheetBesideReport && !importedSource.empty()) {
        folder = vq::FolderOf(importedSource);
    }
    return vq::JoinPath("", folder, parts.name, env_.settings->htmlError == 1 ? ".htm" : ".lst");
}

std::string KvProject::GetDefaultWorkPath() const {
    if (path_.empty()) return {};
    vq::PathParts parts = vq::SplitPath(path_);
    parts.ext = ".zmp";
    return vq::JoinPath(parts);
}

std::string KvProject::GetLastWorkPath() const {
    return MakeNumberedPath(workPath, CountValidPrograms());
}

int KvProject::CountValidPrograms() const {
    int count = 0;
    for (int i = 0; i < kMaxProcesses; ++i) count += Process(i).IsValid() ? 1 : 0;
    return count;
}

void KvProject::KeepSubProgramMode(KvNCState& state) const {
    state.subProgramMode = subProgramMode;
}

int KvProject::ClearNC() {
    subProgramMode = 0;
    processCount = 0;
    for (auto& program : slots_) program->ClearProgram(true);
    return 1;
}

int KvProject::AddNCName(std::string_view name) {
    for (int i = 0; i < kMaxProcesses; ++i) {
        KvNCData& program = Process(i);
        if (program.IsFileName(name)) return i;
        if (program.FilePath().empty()) {
            program.SetFileName(name);
            if (processCount < i + 1) processCount = i + 1;
            return -1;
        }
    }
    return -2;
}

int KvProject::FindNCFile(std::string_view name) const {
    for (int i = 0; i < kMaxProcesses; ++i) {
        const std::string& file = Process(i).FilePath();
        if (!file.empty() && vq::EqualsNoCase(file, name)) return i;
    }
    return -1;
}

KvNCData* KvProject::FindProgram(int count, int programNumber) {
    for (int i = 0; i < count && i < kMaxProcesses; ++i) {
        KvNCData& program = Process(i);
        if (program.IsValid() && program.programNo == programNumber) return &program;
    }
    return nullptr;
}

KvNCData* KvProject::FindCycleProgram(int count, int cycleCode) {
    for (int i = 0; i < count && i < kMaxProcesses; ++i) {
        KvNCData& program = Process(i);
        if (program.flags.cycleUsed == 1 && program.lastCycleCode == cycleCode) return &program;
    }
    return nullptr;
}

void KvProject::MoveSlot(int from, int to) {
    for (int base : {0, kOptimizedBase}) {
        auto& target = slots_[static_cast<std::size_t>(base + to)];
        target = std::move(slots_[static_cast<std::size_t>(base + from)]);
        target->slot = to;
        target->view.outOfDate = 1;
    }
}

int KvProject::InsertNC(int index) {
    if (index < 0 || index >= kMaxProcesses) return 0;
    // Every slot moves up by one: a program in the last slot would be lost.
    const KvNCData& last = Process(kMaxProcesses - 1);
    if (processCount >= kMaxProcesses || last.IsValid() || !last.FilePath().empty()) {
        vq::ShowMessage(kInsertRefused);
        return 0;
    }
    std::unique_ptr<KvNCData> program = std::move(slots_[kMaxProcesses - 1]);
    std::unique_ptr<KvNCData> optimized = std::move(slots_[kSlotCount - 1]);
    for (int i = kMaxProcesses - 1; i > index; --i) {
        MoveSlot(i - 1, i);
        // The first part of a split file moved with it: the parts follow it.
        for (int base : {0, kOptimizedBase}) {
            KvNCData& moved = *slots_[static_cast<std::size_t>(base + i)];
            if (moved.firstSlot >= index && moved.firstSlot < i) ++moved.firstSlot;
        }
    }
    for (auto* spare : {program.get(), optimized.get()}) {
        spare->ClearProgram(true);
        spare->slot = index;
    }
    slots_[static_cast<std::size_t>(index)] = std::move(program);
    slots_[static_cast<std::size_t>(kOptimizedBase + index)] = std::move(optimized);
    ++processCount;
    return 1;
}

int KvProject::RemoveNC(int index) {
    if (index < 0 || index >= kMaxProcesses) return 0;
    std::unique_ptr<KvNCData> program = std::move(slots_[static_cast<std::size_t>(index)]);
    std::unique_ptr<KvNCData> optimized =
        std::move(slots_[static_cast<std::size_t>(kOptimizedBase + index)]);
    for (int i = index + 1; i < kMaxProcesses; ++i) {
        MoveSlot(i, i - 1);
        // A program keeps naming the slot of its file's first part, which moved down too.
        for (int base : {0, kOptimizedBase}) {
            KvNCData& moved = *slots_[static_cast<std::size_t>(base + i - 1)];
            if (moved.firstSlot > index && moved.firstSlot <= i) --moved.firstSlot;
        }
    }
    for (auto* spare : {program.get(), optimized.get()}) {
        spare->ClearProgram(true);
        spare->slot = kMaxProcesses - 1;
    }
    slots_[kMaxProcesses - 1] = std::move(program);
    slots_[kSlotCount - 1] = std::move(optimized);
    if (processCount > 0) --processCount;
    return 1;
}

std::vector<KvNcListLine> KvProject::NcListLines() const {
    std::vector<KvNcListLine> lines;
    for (int i = 0; i < kMaxProcesses; ++i) {
        const std::string& file = Process(i).FilePath();
        if (!file.empty()) lines.push_back({i, vq::FileNameOf(file)});
    }
    return lines;
}

int KvProject::SwapProcesses(int a, int b) {
    if (a < 0 || a >= kMaxProcesses || b < 0 || b >= kMaxProcesses) return 0;
    if (a == b) return 1;
    for (int base : {0, kOptimizedBase}) {
        auto& first = slots_[static_cast<std::size_t>(base + a)];
        auto& second = slots_[static_cast<std::size_t>(base + b)];
        std::swap(first, second);
        // A program that was the first of its file stays the first at its new slot.
        if (first->firstSlot == b) first->firstSlot = a;
        if (second->firstSlot == a) second->firstSlot = b;
        first->slot = a;
        second->slot = b;
        first->view.outOfDate = 1;
        second->view.outOfDate = 1;
    }
    return 1;
}

KvNCData& KvProject::PrepareOptimizedSlot(int i) {
    KvNCData& program = Optimized(i);
    program.ClearProgram(true);
    program.slot = i;
    return program;
}

int KvProject::LoadPrograms() {
    NCRunEnv().state.subPrograms.Clear();
    for (int i = 0; i < kMaxProcesses; ++i) {
        const std::string file = Process(i).FilePath();
        if (file.empty()) continue;
        if (!LoadImportedProgram(i)) {
            ReportError(FormatText("NC ファイルが読み込めません。 [NO:%d %s]", {i + 1, file}),
                        vq::MbOk);
            return 0;
        }
    }
    // A caller read before the programs it calls could not follow its calls.
    RecalcStartPositions();
    return 1;
}

bool KvProject::LoadImportedProgram(int i) {
    // Interpreted from the project's start, as one loaded by hand is; from the origin its first
    // move would run through the work.
    KvCoordPoint start{};
    GetStartPosition(i, start);
    Process(i).SetStartCoord(start, true);
    return LoadProgram(i, false, false);
}

bool KvProject::LoadProgram(int i, bool toolComments, bool display) {
    const KvNCRunEnv runEnv = NCRunEnv();
    KvNCData& program = Process(i);
    const double diameter = ToolDiameter(program);
    runEnv.state.ClearWorkOffset();
    const int loaded = ::LoadProgram(program, runEnv, program.FilePath(), i,
                                     KvNCData::kKeepFirstSlot, diameter, toolComments ? 1 : 0);
    KeepSubProgramMode(runEnv.state);
    if (loaded < 0) return false;
    if (toolComments && env_.machine && env_.machine->work.autoHeadSet != 0) {
        program.holderName = env_.machine->work.headSetName;
    }
    if (!display) return true;
    KvCoordPoint start = program.startPoint;
    GetStartPosition(i, start);
    BuildDisplay(program, start);
    return true;
}

KvNCRunEnv KvProject::NCRunEnv() {
    return KvNCRunEnv{
        .state = env_.ncState, .machine = env_.machine, .settings = env_.settings, .project = this};
}

void KvProject::AttachDrawing(KvGLHandle gl, KvWorkMeshBuilder* meshes) {
    gl_ = std::move(gl);
    meshes_ = meshes;
    AttachDisplays();
}

void KvProject::AttachDisplays() {
    auto report = [this](const std::string& text) { ReportError(text, vq::MbOk); };
    workDisplay_->AttachDrawing(gl_, meshes_, report);
    productDisplay_->AttachDrawing(gl_, meshes_, report);
}

KvCoordPoint KvProject::BuildDisplay(KvNCData& program, KvCoordPoint start) {
    // The walk follows sub-program calls, so that the caller goes on from where the called
    // program left the tool, and applies the machine's work offsets as the simulation does.
    std::array<KvNCData*, kMaxProcesses> programs{};
    for (int k = 0; k < kMaxProcesses; ++k) programs[static_cast<std::size_t>(k)] = &Process(k);
    KvNCViewEnv env{env_.ncState};
    env.gl = gl_;
    env.machine = env_.machine;
    env.programs = programs;
    if (env_.machine) env.rapidFeed = env_.machine->general.GetRapidFeed();
    program.CalcViewData(start, env);
    return start;
}

KvCoordPoint KvProject::DisplayStart(int i) const {
    const KvNCData& program = Process(i);
    KvCoordPoint start = program.startPoint;
    if (program.programNo > 0 &&
        env_.ncState.subPrograms.GetCallPoint(program.programNo, i, start) != 0) {
        return start;
    }
    // Chained in sub-program mode: where the last recalculation started it.
    if (subProgramMode != 0) return program.displayOrigin;
    GetStartPosition(i, start);
    return start;
}

void KvProject::ReadCallersAgain() {
    auto callsAny = [](const KvNCData& program) {
        for (const KvNCBlock& block : program.UsedBlocks()) {
            if (block.FindNote(kNoteSubCall)) return true;
        }
        return false;
    };
    // Deepest callers first (they mostly lie in later slots); again while an end moved, as
    // deep as calls can nest.
    for (int pass = 0; pass < KvSubCallChain::kMaxDepth; ++pass) {
        bool moved = false;
        for (int k = kMaxProcesses - 1; k >= 0; --k) {
            KvNCData& program = Process(k);
            if (!program.IsValid() || !callsAny(program)) continue;
            const KvCoordPoint before = program.endPoint;
            const KvNCRunEnv runEnv = NCRunEnv();
            runEnv.state.ClearWorkOffset();
            KvNCInterpreter::Interpret(program, runEnv, k, KvNCData::kKeepFirstSlot,
                                       ToolDiameter(program), 0);
            KeepSubProgramMode(runEnv.state);
            moved = moved || Apart(before, program.endPoint);
        }
        if (!moved) break;
    }
}

void KvProject::RecalcStartPositions() {
    // A caller read before the programs it calls did not know where they leave the tool.
    ReadCallersAgain();
    KvNCState& state = env_.ncState;
    const KvSubProRegistry& registry = state.subPrograms;
    auto called = [&](int k, KvCoordPoint& start) {
        const int number = Process(k).programNo;
        return number > 0 && registry.GetCallPoint(number, k, start) != 0;
    };
    // Called programs first, each from its call point: a caller built later walks into them
    // from where it really is and leaves them measured from there.
    for (int k = 0; k < kMaxProcesses; ++k) {
        KvNCData& program = Process(k);
        KvCoordPoint start{};
        if (!program.IsValid() || !called(k, start)) continue;
        state.ClearWorkOffset();
        if (subProgramMode != 0) StartAt(k, start);
        BuildDisplay(program, start);
    }
    bool positioned = false;
    KvCoordPoint running{};
    for (int k = 0; k < kMaxProcesses; ++k) {
        KvNCData& program = Process(k);
        KvCoordPoint start{};
        if (!program.IsValid() || called(k, start)) continue;
        if (subProgramMode == 0 || !positioned) GetStartPosition(k, running);
        positioned = true;
        state.ClearWorkOffset();
        if (subProgramMode != 0) StartAt(k, running);
        running = BuildDisplay(program, running);
    }
}

void KvProject::StartAt(int k, const KvCoordPoint& start) {
    KvNCData& program = Process(k);
    const bool moved = Apart(program.startPoint, start);
    program.SetStartCoord(start, false);
    if (!moved) return;
    // Read from another start, its first moves took the axes they leave out from there: read
    // again, they keep those of the tool where it really is.
    const KvNCRunEnv runEnv = NCRunEnv();
    KvNCInterpreter::Interpret(program, runEnv, k, KvNCData::kKeepFirstSlot, ToolDiameter(program),
                               0);
    KeepSubProgramMode(runEnv.state);
}

double KvProject::ToolDiameter(const KvNCData& program) const {
    if (env_.tools) {
        const int index = env_.tools->FindTool(program.toolName);
        if (index >= 0) return env_.tools->Tools()[static_cast<std::size_t>(index)].diam;
    }
    return kDefaultToolDiameter;
}

int KvProject::LoadOptimizedNC(int i, const std::string& path) {
    if (path.empty()) return 1;
    if (i < 0 || i >= kMaxProcesses) return 0;
    KvNCData& optimized = PrepareOptimizedSlot(i);
    const KvNCData& process = Process(i);
    optimized.calc = process.calc;
    optimized.calc.ncColor = env_.settings->optNcCol == 0 ? 1 : 0;
    optimized.calc.g01Divide = kNeverDivide;
    // The same pocket: the programs its calls enter are cut with this tool.
    optimized.toolNo = process.toolNo;
    // Where the program itself starts, a call point or a chained position included.
    const KvCoordPoint start = DisplayStart(i);
    optimized.SetStartCoord(start, false);

    std::vector<KvNCPart> parts;
    const KvNCRunEnv runEnv = NCRunEnv();
    const int split = SplitNcFile(runEnv, path, 0, parts, KvSplitNumbers::kNone);
    if (split != 1 || parts.empty() || parts.front().lineCount <= 0) {
        optimized.ClearProgram(true);
        return split == kMemoryFailed ? kMemoryFailed : 0;
    }
    // As the program it came from, it starts without the work offset another program named.
    runEnv.state.ClearWorkOffset();
    // The loader makes room for the lines it finds: blocks made before it would be held beside
    // the file's bytes while they are read.
    const int loaded = ::LoadProgram(optimized, runEnv, path, i, KvNCData::kKeepFirstSlot,
                                     process.toolDiameter, 0);
    KeepSubProgramMode(runEnv.state);
    if (loaded < 0) {
        optimized.ClearProgram(true);
        return loaded == kMemoryFailed ? kMemoryFailed : 0;
    }
    BuildDisplay(optimized, start);
    return 1;
}

int KvProject::RemoveScriptProcesses() {
    int removed = 0;
    for (int i = kMaxProcesses - 1; i >= 0; --i) {
        const KvNCData& program = Process(i);
        if (program.IsValid() && program.dialect == kDialectScript) {
            RemoveNC(i);
            ++removed;
        }
    }
    return removed;
}

int KvProject::RunScriptProcesses() {
    int scripts = 0;
    for (int i = 0; i < kMaxProcesses; ++i) {
        const KvNCData& program = Process(i);
        if (program.IsValid() && program.dialect == kDialectScript) ++scripts;
    }
    if (scripts == 0) return 0;
    for (int i = 0; i < kMaxProcesses; ++i) {
        KvNCData& program = Process(i);
        if (program.IsValid()) program.flags.active = program.dialect == kDialectScript ? 1 : 0;
    }
    if (env_.shell) env_.shell->StartCalculation();
    return scripts;
}

void KvProject::SetToleranceAll(double value) {
    for (int i = 0; i < kMaxProcesses; ++i) {
        KvNCData& program = Process(i);
        if (program.IsValid()) program.calc.toolxTol = value;
    }
}

void KvProject::ReloadIfRadiusChanged(int i) {
    KvNCData& program = Process(i);
    const double radius = atcTable.GetRadiusOffset(
        program.dNumber > 0 ? program.dNumber - 1 : program.toolNo - 1, program.toolDiameter);
    if (std::fabs(radius - program.compRadius) <= kRadiusTolerance) return;
    const KvCoordPoint start = DisplayStart(i);
    program.SetStartCoord(start, false);
    ReloadProgram(program, NCRunEnv(), i);
    BuildDisplay(program, start);
}

// 1. The process takes the tool's name and is selected; the calculation dialog shows it.
// 2-3. The diameter to use is the tool's, or the process's substitute tool's when the tool
//    brings its own block and the process keeps a substitute.
// 5. A process without tool number takes the diameter at once.
// 6. With a tool number, the tool changer's pocket takes the tool's name, and every other
//    process of that number follows when the user agrees.
int KvProject::SetTool(int i, const KvToolRecord& tool, bool update) {
    if (i < 0 || i >= kMaxProcesses) return 0;
    KvNCData& program = Process(i);
    program.toolName = tool.name;
    // A step its schedule leaves out stays out of the selection.
    if (!program.flags.excluded) program.flags.active = 1;
    if (env_.shell) env_.shell->ShowProcessTool(i);
    double diameter = tool.diam;
    if (tool.calcData != 0) {
        TakeToolBlock(program.calc, tool.calc, true);
        if (program.calc.calcToolUse) diameter = program.calc.calcToolD;
    }
    if (!update) return 1;

    const int toolNo = program.toolNo;
    if (toolNo == 0) {
        program.toolDiameter = diameter;
        ReloadIfRadiusChanged(i);
    } else {
        if (KvAtcEntry* pocket = atcTable.GetEntry(toolNo - 1)) {
            pocket->toolName = tool.name;
        } else {
            vq::ShowMessage(kAtcTooFew);
        }
        int users = 0;
        for (int k = 0; k < kMaxProcesses; ++k) {
            users += Process(k).IsValid() && Process(k).toolNo == toolNo ? 1 : 0;
        }
        if (users > 1 &&
            vq::ShowMessage(kSameToolQuestion, vq::MbOkCancel | vq::MbIconQuestion) == vq::IdOk) {
            for (int k = 0; k < kMaxProcesses; ++k) {
                KvNCData& other = Process(k);
                if (!other.IsValid() || other.toolNo != toolNo) continue;
                other.toolName = tool.name;
                other.flags.active = 1;
                if (env_.shell) env_.shell->ShowProcessTool(k);
                other.toolDiameter = diameter;
                if (tool.calcData != 0) {
                    TakeToolBlock(other.calc, tool.calc, false);
                    other.toolDiameter = other.calc.calcToolD;
                }
                ReloadIfRadiusChanged(k);
            }
        }
    }
    if (env_.shell) env_.shell->RefreshCalcDialog();
    return 1;
}

void KvProject::InitAtcTable() {
    if (atcTable.GetCount() == 0) atcTable.CopyFromMachine(env_.machine);
}

void KvProject::ReinterpretProcess(int i, double diameter) {
    if (i < 0 || i >= kMaxProcesses) return;
    KvNCData& program = Process(i);
    program.firstToolNo = 0;
    const KvNCRunEnv runEnv = NCRunEnv();
    KvNCInterpreter::Interpret(program, runEnv, i, KvNCData::kKeepFirstSlot, diameter, 0);
    KeepSubProgramMode(runEnv.state);
    BuildDisplay(program, DisplayStart(i));
}

void KvProject::GetStartPosition(int i, KvCoordPoint& out) const {
    if (i < 0 || i >= kMaxProcesses) return;
    double x = common.toolInitX, y = common.toolInitY, z = common.toolInitZ;
    if (common.initSepa != 0) {
        const KvNCData& program = Process(i);
        x = program.calc.toolInitSx;
        y = program.calc.toolInitSy;
        z = program.calc.toolInitSz;
        if (program.wCount > 0) z += program.firstW;
    }
    out = QuantizePoint({x, y, z});
}

bool KvProject::StartFromReturnPositions(KvCoordOffset& start) const {
    if (vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "CALC-INITPOS")),
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        return false;
    }
    const std::vector<KvNcListLine> lines = NcListLines();
    int reference = -1, worst = -1;
    double worstDistance = kStartTolerance;
    KvCoordOffset found{};
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const KvNCData& program = Process(lines[line].slot);
        KvCoordPoint last{};
        if (!program.IsValid() || program.GetLastPosition(last) == 0) continue;
        const KvCoordOffset point = ToMillimetres(last);
        if (reference < 0) {
            reference = static_cast<int>(line);
            for (std::size_t k = 0; k < found.size(); ++k) {
                found[k] = KvCutVolumeDlg::RoundSignificant(point[k]);
            }
            continue;
        }
        const double distance =
            std::hypot(point[0] - found[0], point[1] - found[1], point[2] - found[2]);
        if (distance > worstDistance) {
            worstDistance = distance;
            worst = static_cast<int>(line);
        }
    }
    if (reference < 0) {
        vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "CANNOT-CALC-INITPOS")));
        return false;
    }
    start = found;
    if (worst >= 0) {
        vq::ShowMessage(FormatMsg(MsgOf("PROJECT-MSG", "ILLEGAL-INITPOS"),
                                  {reference + 1, worst + 1, worstDistance}));
    }
    return true;
}

bool KvProject::CheckStartZ(double& highestZ) const {
    highestZ = -1000000.0;
    for (int i = 0; i < kMaxProcesses; ++i) {
        const KvNCData& program = Process(i);
        if (program.IsValid() && program.view.highestZ > highestZ) {
            highestZ = program.view.highestZ;
        }
    }
    return !(common.initSepa == 0 && highestZ - 0.01 > common.toolInitZ);
}

KvErrorFile* KvProject::GetErrorFile(bool recreate) {
    if (errorFile_) {
        if (!recreate) return errorFile_.get();
        CloseErrorFile();
    }
    return OpenErrorReport(KvErrorReportSettings::FromParam(*env_.settings));
}

KvErrorFile* KvProject::AppendErrorFile() {
    if (errorFile_) return errorFile_.get();
    KvErrorReportSettings settings = KvErrorReportSettings::FromParam(*env_.settings);
    settings.append = 1;
    return OpenErrorReport(settings);
}

KvErrorFile* KvProject::OpenErrorReport(const KvErrorReportSettings& settings) {
    const std::string path = GetErrorFilePath();
    if (path.empty()) return nullptr;
    KvErrorFileServices services;
    services.errorList = errorList_;
    // A holder collision names the part that hit, as the holder file names it.
    if (env_.holders) services.partNames = &env_.holders->PartNames();
    errorFile_ = KvErrorFile::Open(path, settings, services);
    if (errorFile_) errorFile_->WriteTitle(path_);
    return errorFile_.get();
}

void KvProject::CloseErrorFile() {
    if (errorFile_) errorFile_->Finish();
    errorFile_.reset();
}

void KvProject::TellUnwrittenOutputs() const {
    if (!errorFile_) return;
    for (const std::string& path : errorFile_->Unwritten()) {
        std::fprintf(stderr, kUnwrittenText, path.c_str());
    }
}

int KvProject::ReportError(const std::string& text, unsigned type) {
    if (!vq::Context().batchMode) return vq::ShowMessage(text, type);
    // A run without a window must never wait for a box: the batch message service puts the
    // text on standard error, where whoever started the run looks for the reason, the report
    // keeps it too, and the run ends as failed.
    vq::ShowMessage(text, type);
    // The run ends here, before the main program could name what it left unwritten.
    TellUnwrittenOutputs();
    if (errorFile_) {
        std::string escaped;
        for (char c : text) escaped += c == '%' ? std::string("%%") : std::string(1, c);
        errorFile_->WriteText(escaped + "\n");
        CloseErrorFile();
    }
    if (env_.exitProgram) {
        env_.exitProgram(1);
    } else {
        std::exit(1);
    }
    return vq::DefaultAnswer(type);
}

void KvProject::TakeRunResult(const KvCalcRunResult& result) {
    if (!result.refusal.empty()) ReportError(result.refusal, vq::MbOk);
    if (result.status == KvCalcRunStatus::kFinished ||
        result.status == KvCalcRunStatus::kCancelled) {
        CloseErrorFile();
    } else if (result.status == KvCalcRunStatus::kRefused && errorFile_) {
        // Nothing was calculated: the report of the last run that took place stays.
        errorFile_->Discard();
        errorFile_.reset();
    }
    if (result.saveProject) {
        SaveProject(kSaveSilent);
        ExportProjectTools();
    }
}

int KvProject::SetToolFolder(const std::string& folder) {
    wizard.toolFolder = folder;
    if (!env_.shell) return 1;
    if (!env_.shell->ReloadToolLibrary()) return 0;
    env_.shell->RefreshToolsAndMachine();
    return 1;
}

void KvProject::ClearWizardState() {
    if (!wizard.toolFolder.empty()) SetToolFolder({});
    wizard = KvWizardState{};
}

KvWorkData::ZmapLoad KvProject::DisplayLoad(int mode) const {
    KvWorkData::ZmapLoad load;
    load.range.enabled = displayRange.enabled;
    load.range.xMin = displayRange.xLower;
    load.range.xMax = displayRange.xUpper;
    load.range.yMin = displayRange.yLower;
    load.range.yMax = displayRange.yUpper;
    load.alter = &alter;
    load.mode = mode;
    // With ALTER-LAST the comparison is shown only on the work the last process left.
    load.lastWorkPath = GetLastWorkPath();
    return load;
}

int KvProject::LoadWorkShape(const std::string& zmapPath) {
    return workDisplay_->LoadZMapData(zmapPath, DisplayLoad(KvWorkData::kWork));
}

int KvProject::LoadProductShape(const std::string& zmapPath, int side) {
    KvWorkData::ZmapLoad load = DisplayLoad(side);
    load.offset = static_cast<float>(env_.settings->cadOffset);
    return productDisplay_->LoadZMapData(zmapPath, load);
}

// Around the alteration process the product is shown as its "A" variant up to that process and
// as its "B" variant after it; the A variant of the last process is compared with its companion.
int KvProject::LoadProcessWork(int n, int reload) {
    const std::string product = productDisplay_->FilePath();
    if (product.empty()) return 0;
    if (alterProcess <= 0) {
        if (reload == 1) LoadProductShape(product, KvWorkData::kProduct);
        return 1;
    }
    vq::PathParts parts = vq::SplitPath(product);
    if (parts.name.empty()) return 0;
    const bool before = n <= alterProcess;
    parts.name.back() = before ? 'A' : 'B';
    int side = KvWorkData::kProductVariant;
    if (before && n != CountValidPrograms()) side = KvWorkData::kProduct;
    LoadProductShape(vq::JoinPath(parts), side);
    return 1;
}
