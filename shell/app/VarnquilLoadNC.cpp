// NC programs into the project's 300 process slots: splitting a file into programs, continuous
// and sub-program mode, tool data taken from the tool changer, and the start positions.

#include <algorithm>
#include <vector>

#include "foundation/KvCheckLog.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCSplitter.h"
#include "nc/program/KvNCState.h"
#include "nc/program/KvNCViewData.h"
#include "platform/AppContext.h"
#include "project/KvProject.h"
#include "shell/app/KvSubProDlg.h"
#include "shell/app/VarnquilGL.h"
#include "tooling/KvToolRecord.h"

namespace {

// Turns an NC, plot or CSD file into entries of the project's process slots and builds what is
// drawn and measured for them. LoadNCFile splits the file, checks that enough slots are free, then
// hands the parts one after another to LoadOneProgram, with a LoadPass carrying the state from
// part to part. The interpreter state ncState_ is shared by these steps: its sub-program mode
// decides whether a part is displayed at once or listed in the sub-program dialog, and its work
// offset is cleared before a display is built. The remaining methods rebuild displays or empty the
// slots.
constexpr const char* kLoadingText = "%s 読み込み中";
constexpr const char* kReloadQuestion = "同じファイルが読み込まれています。再読み込みしますか";
constexpr const char* kNoSubProgramsText = "連続モードではサブプロが使用できません。";
// A full project once replaced the program of slot 0 without a word; a split file then kept only
// its last part.
constexpr const char* kProjectFullText =
    "工程数が 300 に達しているため、NC プログラムを読み込めません。\n[ %s ]";
constexpr double kDefaultDiameter = 10.0;
// A file whose lines give no move is loaded, but nothing of it can be checked: said at once
// rather than passed as a program that met no fault.
constexpr const char* kNoMovesText =
    "工具を動かす行がないため、この NC はチェックできません。"
    "(NC のアドレスは大文字で書きます: G01 X10.)\n[ %s ]";

bool AnyProgramCalled(const KvSubProRegistry& registry) {
    for (const KvSubProRegistry::Program& program : registry.Programs()) {
        if (program.called) return true;
    }
    return false;
}

}  // namespace

struct VarnquilGL::LoadPass {
    std::string path;
    bool takeDefaults = false;
    bool toolComments = false;
    int splitMode = 0;
    bool split = false;
    std::vector<KvNCPart> parts;
    // The sub-program mode as it stood before the first part was loaded; LoadOneProgram puts it
    // back after a load with split mode 0.
    int modeBefore = 0;
    // Slot of the file's first part, -1 until that part is loaded. Later parts are loaded with it
    // as their reference.
    int firstSlot = -1;
    // Slot of the part loaded last: the next part may take its end point from it, and LoadNCFile
    // looks there for moves.
    int previousSlot = -1;
};

// The lowest free slot wins, so a gap is filled before the end grows: with 0, 1 and 3 in use the
// result is 2. -1 means that no slot is free.
int VarnquilGL::FirstFreeSlot() const {
    for (int j = 0; j < KvProject::kMaxProcesses; ++j) {
        if (!project_->Process(j).IsValid()) return j;
    }
    return -1;
}

KvNCViewEnv VarnquilGL::ViewEnv() {
    KvNCViewEnv env{ncState_};
    env.machine = &machine_;
    env.gl = GL();
    // Read from the machine for each build, so a machine read anew counts from the next display
    // on.
    env.rapidFeed = machine_.general.GetRapidFeed();
    return env;
}

void VarnquilGL::BuildDisplay(KvNCData& program, KvCoordPoint start) {
    std::vector<KvNCData*> programs;
    // Empty slots are included, so that an index in this list is also the slot number.
    for (int k = 0; k < KvProject::kMaxProcesses; ++k) programs.push_back(&project_->Process(k));
    KvNCViewEnv env = ViewEnv();
    env.programs = programs;
    program.CalcViewData(start, env);
}

// Returns the number of programs loaded, and 0 when the file gives no parts or too few slots are
// free. A cancelled reload question returns 1, which OpenFile takes as done, not as a failure.
int VarnquilGL::LoadNCFile(const std::string& path, bool askReload, bool takeDefaults,
                           bool toolComments, int splitMode) {
    SetPaneText(0, FormatText(kLoadingText, {path}));
    if (askReload) {
        const int held = project_->FindNCFile(path);
        if (held >= 0) {
            const int answer =
                vq::ShowMessage(kReloadQuestion, vq::MbYesNoCancel | vq::MbIconQuestion);
            if (answer == vq::IdCancel) {
                SetPaneText(0, "");
                return 1;
            }
            // Yes empties the old slot before free slots are counted, so it can be used again. No
            // keeps the old program and loads the file a second time.
            if (answer == vq::IdYes) project_->Process(held).ClearProgram(true);
        }
    }

    LoadPass pass;
    pass.path = path;
    pass.takeDefaults = takeDefaults;
    pass.toolComments = toolComments;
    if (splitMode == 2) splitMode = settings_->subproMode;
    if (splitMode == -1) splitMode = settings_->prbMode != 0 ? 1 : 0;
    pass.splitMode = splitMode;

    const int result = SplitNcFile(project_->NCRunEnv(), path, splitMode, pass.parts);
    if (result < 0 || pass.parts.empty()) {
        SetPaneText(0, "");
        return 0;
    }
    pass.split = result >= 1000;
    const int n = static_cast<int>(pass.parts.size());

    // Counted before any part is loaded, so a file is not cut short for want of room: 3 parts with
    // 2 free slots load nothing. LoadOneProgram relies on this, as it uses the free slot without
    // testing for -1.
    int freeSlots = 0;
    for (int j = 0; j < KvProject::kMaxProcesses; ++j) {
        freeSlots += project_->Process(j).IsValid() ? 0 : 1;
    }
    if (freeSlots < n) {
        vq::ShowMessage(FormatText(kProjectFullText, {path}));
        SetPaneText(0, "");
        return 0;
    }

    const bool nothingLoaded = !project_->Process(0).IsValid();
    if (nothingLoaded && takeDefaults) {
        // A file split into 3 programs sets the mode to 1, a file with a single program to 0.
        ncState_.subProgramMode = pass.split && n >= 2 ? 1 : 0;
        project_->subProgramMode = ncState_.subProgramMode;
    } else if (!nothingLoaded && ncState_.subProgramMode == 0 && pass.split && n >= 2) {
        vq::ShowMessage(kNoSubProgramsText);
    }
    pass.modeBefore = ncState_.subProgramMode;

    int loaded = 0;
    bool anyMove = false;
    for (int i = 0; i < n; ++i) {
        // The first part that fails ends the loop; the parts before it stay in their slots and are
        // counted.
        if (!LoadOneProgram(pass, i)) break;
        ++loaded;
        anyMove = anyMove || project_->Process(pass.previousSlot).HasMoves();
    }
    if (loaded > 0 && !anyMove) vq::ShowMessage(FormatText(kNoMovesText, {path}));
    // The first file of a project decides its mode: a split file, or a main program whose calls
    // switched the interpreter to sub-programs when the file was split.
    if (nothingLoaded && takeDefaults) project_->subProgramMode = ncState_.subProgramMode;

    if (ncState_.subProgramMode != 0 && ncState_.subPrograms.Calls().empty()) {
        subProDlg_->OnOK();
    } else if (ncState_.subProgramMode == 0 && AnyProgramCalled(ncState_.subPrograms)) {
        // A caller read before the program it calls walked past the call; both start anew.
        project_->RecalcStartPositions();
    }
    SetPaneText(0, "");
    return loaded;
}

bool VarnquilGL::LoadOneProgram(LoadPass& pass, int i) {
    const KvNCPart& part = pass.parts[static_cast<std::size_t>(i)];
    const int j = FirstFreeSlot();
    KvNCData& program = project_->Process(j);
    if (pass.takeDefaults) {
        if (panels_) {
            panels_->CopyCalcDefaults(program.calc);
        } else {
            program.calc = settings_->calcDefaults;
        }
    }
    // The tool changer's pocket is the tool number.
    if (part.toolNo >= 0 && program.toolNo <= 0) program.toolNo = part.toolNo;

    KvCoordPoint start = QuantizePoint({0, 0, 0});
    // The setting decides the chaining here, not the split mode this load was called with.
    if (i > 0 && settings_->subproMode != 0) {
        // A chained part starts where the part before it ended.
        start = project_->Process(pass.previousSlot).endPoint;
    } else {
        project_->GetStartPosition(j, start);
    }
    program.SetStartCoord(start, true);
    program.ReserveBlocks(part.lineCount + 100);

    double diameter = kDefaultDiameter;
    KvToolRecord tool;
    // Only a tool name the slot already holds can give the diameter at this point; otherwise 10.0
    // is used.
    if (!program.toolName.empty() && tools_.GetToolByName(program.toolName, tool, 0)) {
        diameter = tool.diam;
    }
    const int firstSlot = i == 0 ? -1 : pass.firstSlot;
    if (LoadProgram(program, project_->NCRunEnv(), part.fileName, j, firstSlot, diameter,
                    pass.toolComments ? 1 : 0) <= 0) {
        return false;
    }
    pass.previousSlot = j;
    if (pass.splitMode == 0) ncState_.subProgramMode = pass.modeBefore;
    if (i == 0) {
        pass.firstSlot = j;
        if (pass.split && pass.parts.size() > 1) {
            program.sourceFile = pass.path;
            program.firstSlot = j;
        }
    }

    if (pass.takeDefaults && program.toolNo > 0) {
        // Tool numbers count from 1 and table entries from 0, so tool 3 reads entry 2. The slot's
        // tool stays as it is when the pocket is empty or the library lacks its tool.
        const KvAtcEntry* pocket = project_->atcTable.GetEntry(program.toolNo - 1);
        if (pocket && !pocket->toolName.empty() &&
            tools_.GetToolByName(pocket->toolName, tool, 0)) {
            project_->SetTool(j, tool, false);
        }
    }

    if (ncState_.subProgramMode == 0) {
        ncState_.ClearWorkOffset();
        KvCoordPoint origin = start;
        // Asked again, also for a chained part, because the program and perhaps its tool are in
        // the slot now.
        project_->GetStartPosition(j, origin);
        BuildDisplay(program, origin);
    } else {
        if (settings_->subproMode != 0) project_->common.initSepa = 1;
        if (pass.splitMode == 1) {
            subProDlg_->UpdateList();
            subProDlg_->ShowPanel();
        } else {
            // The registry is emptied before the list is updated, so that the list follows the
            // emptied registry.
            ncState_.subPrograms.Clear();
            subProDlg_->UpdateList();
        }
        PumpMessages();
    }
    // One past the highest slot filled: filling slot 4 leaves a count of 7 alone, filling slot 7
    // makes it 8.
    project_->processCount = std::max(project_->processCount, j + 1);
    if (pass.toolComments && machine_.work.autoHeadSet != 0) {
        program.holderName = machine_.work.headSetName;
    }
    return true;
}

int VarnquilGL::LoadPlotFile(const std::string& path) {
    const int j = std::max(FirstFreeSlot(), 0);
    KvNCData& program = project_->Process(j);
    LoadPlotProgram(program, project_->NCRunEnv(), path, j);
    KvCoordPoint start = QuantizePoint({0, 0, 0});
    project_->GetStartPosition(j, start);
    KvCoordOffset mm = ToMillimetres(start);
    // The plot is drawn from height 0, with X and Y kept: a start of (10, 20, 50) becomes (10, 20,
    // 0).
    mm[2] = 0;
    BuildDisplay(program, QuantizePoint(mm));
    project_->processCount = std::max(project_->processCount, j + 1);
    return 1;
}

int VarnquilGL::LoadCsdFile(const std::string& path) {
    const int j = std::max(FirstFreeSlot(), 0);
    KvNCData& program = project_->Process(j);
    LoadProgramText(program, path);
    ncState_.ClearWorkOffset();
    KvCoordPoint start = QuantizePoint({0, 0, 0});
    project_->GetStartPosition(j, start);
    BuildDisplay(program, start);
    project_->processCount = std::max(project_->processCount, j + 1);
    return 1;
}

void VarnquilGL::RedisplayStep(KvNCData& program) {
    for (int k = 0; k < KvProject::kMaxProcesses; ++k) {
        // The step is recognised by its address, so an equal copy of a program is not one of the
        // steps.
        if (&project_->Process(k) != &program) continue;
        if (program.IsValid()) {
            ncState_.ClearWorkOffset();
            KvCoordPoint start = QuantizePoint({0, 0, 0});
            project_->GetStartPosition(k, start);
            BuildDisplay(program, start);
        }
        // Also done for a program that is no longer valid, so that the view is drawn again after a
        // step was emptied.
        RedrawView();
        return;
    }
}

// Does not redraw the view; that is left to the caller.
void VarnquilGL::RedisplayProgram(KvNCData& program, KvCoordPoint start) {
    if (!program.IsValid()) return;
    ncState_.ClearWorkOffset();
    BuildDisplay(program, start);
}

void VarnquilGL::RecalcStartPositions() {
    // The project builds them as the run moves the tool, so that what is drawn and measured
    // is what is simulated.
    project_->RecalcStartPositions();
}

void VarnquilGL::CloseAllNC() {
    for (int k = 0; k < KvProject::kMaxProcesses; ++k) project_->Process(k).ClearProgram(true);
    ncState_.subPrograms.Clear();
    subProDlg_->UpdateList();
    if (view_) view_->HidePicks();
}
