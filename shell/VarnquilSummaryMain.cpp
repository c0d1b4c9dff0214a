// Prints the summary of the last calculation run of a project: what the run checked, per step
// the program, its tool, the moves, the volume removed, the machining time before and after
// optimisation and the blocks with errors, then where the outputs lie. The project is opened as
// the main program opens it (same data folder and registry store), so the files are found by
// its own rules.
//
//     VarnquilSummary <project.prb|project.prj> [<sheet>]
//
// A project made from an instruction sheet does not keep the sheet in its file, yet some sheet
// families have the run write its error report beside the sheet: the sheet the run read (with
// the settings' sheet family) finds that report, as the run that made the project found it.
//
// Exit code 0 when the summary was printed, 1 when the project or its report cannot be read.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvParam.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCBlock.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/app/VarnquilRunSummary.h"

namespace {

// The load report of a step: beside the project when the settings keep reports per project,
// else by the machine's naming; the first that exists.
std::string LoadReportOf(VarnquilGL& main, const KvNCData& program) {
    KvOutputNaming naming;
    naming.machine = &main.Machine().general;
    naming.projectPath = main.Project().GetPath();
    naming.projectFolder = main.Project().GetFolder();
    std::string fallback;
    for (int mode : {main.Settings().projectFolder, 0}) {
        naming.projectFolderMode = mode;
        const std::string path = MakeOutputName(program, kOutputCsv, naming, nullptr);
        if (vq::FileExists(path)) return path;
        if (fallback.empty()) fallback = path;
    }
    return fallback;
}

int CountMoves(const KvNCData& program) {
    const auto blocks = program.UsedBlocks();
    return static_cast<int>(
        std::ranges::count_if(blocks, [](const KvNCBlock& b) { return b.valid; }));
}

int CountCalls(const KvNCData& caller, int programNo) {
    int calls = 0;
    for (const KvNCBlock& block : caller.UsedBlocks()) {
        for (const KvNCAnnotation& note : block.Notes()) {
            if (note.key == kNoteSubCall && note.a == programNo) ++calls;
        }
    }
    return calls;
}

// The first step whose program calls the program of step i; none when no step does.
std::optional<int> CallerOf(KvProject& project, int i) {
    const int programNo = project.Process(i).programNo;
    if (programNo == 0) return std::nullopt;
    for (int k = 0; k < project.processCount; ++k) {
        if (k != i && CountCalls(project.Process(k), programNo) > 0) return k;
    }
    return std::nullopt;
}

// A sub-program is cut by the step at the top of its chain of callers: that step's slot, and
// its time there. The caller's display data follow every call and leave the called program's
// times measured from the point of the (last) call; the calls of one program differ only in
// where they start.
std::optional<int> PlaceSubProgram(VarnquilGL& main, int i, VarnquilStepPlan& plan) {
    KvProject& project = main.Project();
    std::optional<int> caller = CallerOf(project, i);
    if (!caller) return std::nullopt;
    const int calls = CountCalls(project.Process(*caller), project.Process(i).programNo);
    for (int depth = 0; depth < project.processCount; ++depth) {
        const std::optional<int> above = CallerOf(project, *caller);
        if (!above || *above == i) break;
        caller = above;
    }
    // From where the caller's own figures start (its start position, or in sub-program mode
    // where the program before it left the tool).
    main.BuildDisplay(project.Process(*caller), project.Process(*caller).displayOrigin);
    const KvNCViewData& view = project.Process(i).view;
    plan.minutesAsCalled = (view.rapidTime + view.feedTime) * calls;
    return caller;
}

VarnquilStepChecks ChecksOf(const KvCalcSetData& calc, const KvParam& settings) {
    VarnquilStepChecks checks;
    checks.shank = calc.edgeCkMode != 0;
    // A run that works out the stick-out a tool needs may take the holder's reach as that
    // length instead of a collision.
    checks.holder = !(calc.calcToolLen == 1 && settings.optShankError == 1);
    checks.depth = calc.depthCkMode == 1;
    // A step that is only checked never rewrites its program: the run switches its air-cut
    // deletion off whatever the project says.
    checks.airCutDeletion = calc.aircutMode != 0 && calc.optCalcMode != 0;
    return checks;
}

// The slots of the project report's rows: the programs in the order of their numbers, which
// may leave gaps (a sheet numbering its steps 1, 2, 4).
std::vector<int> ReportSlots(KvProject& project) {
    std::vector<int> slots;
    for (int slot = 0; slot < KvProject::kMaxProcesses; ++slot) {
        if (project.Process(slot).IsValid()) slots.push_back(slot);
    }
    return slots;
}

// Per report row, what the project says of its step.
std::vector<VarnquilStepPlan> StepPlans(VarnquilGL& main, const std::vector<int>& slots) {
    KvProject& project = main.Project();
    std::vector<VarnquilStepPlan> plans(slots.size());
    for (std::size_t row = 0; row < slots.size(); ++row) {
        const KvNCData& program = project.Process(slots[row]);
        VarnquilStepPlan& plan = plans[row];
        plan.number = slots[row] + KvProject::kFirstProcessNumber;
        plan.moves = CountMoves(program);
        plan.checkOnly = program.calc.optCalcMode == 0;
        plan.workScript = KvNCData::IsScriptFile(program.FilePath());
        plan.checks = ChecksOf(program.calc, main.Settings());
    }
    // After all steps were read: rebuilding a caller's display data changes its sub-programs'.
    for (std::size_t row = 0; row < slots.size(); ++row) {
        const std::optional<int> caller = PlaceSubProgram(main, slots[row], plans[row]);
        if (!caller) continue;
        const auto callerRow = std::ranges::find(slots, *caller);
        if (callerRow != slots.end()) {
            plans[row].calledBy = static_cast<std::size_t>(callerRow - slots.begin());
        }
    }
    return plans;
}

int RunProgram(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: VarnquilSummary <project.prb|project.prj> [<sheet>]\n");
        return 1;
    }
    vq::AppContext context;
    vq::ScopedContext installed(context);
    VarnquilEnv env;
    env.exitProgram = [](int code) { std::exit(code); };
    env.programFolder = vq::FolderOf(vq::RunningProgramPath());
    // Batch: whatever the project's reading has to say goes to standard error.
    VarnquilGL main(context, env, true);
    const std::string project = argv[1];
    if (!vq::FileExists(project) ||
        main.OpenFile(project, false, VarnquilGL::kSilentCheck, false) != VarnquilGL::kOpenDone) {
        std::fprintf(stderr, "VarnquilSummary: the project cannot be opened: %s\n",
                     project.c_str());
        return 1;
    }

    KvProject& p = main.Project();
    if (argc == 3) {
        p.importedSource = argv[2];
        p.importedKind = main.Settings().GetCsvType();
    }
    VarnquilRunFiles files;
    files.project = p.GetPath();
    files.report = p.GetReportPath();
    files.errorReport = p.GetErrorFilePath();
    files.work = p.workPath;
    const std::vector<int> slots = ReportSlots(p);
    for (int slot : slots) files.loadReports.push_back(LoadReportOf(main, p.Process(slot)));
    std::string error;
    const auto summary = ReadRunSummary(files, StepPlans(main, slots), error);
    if (!summary) {
        std::fprintf(stderr, "VarnquilSummary: %s\n", error.c_str());
        return 1;
    }
    std::fputs(FormatRunSummary(*summary).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("VarnquilSummary", "the summary",
                                   [&] { return RunProgram(argc, argv); });
}
