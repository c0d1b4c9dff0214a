#include "project/KvProjectCalc.h"

#include <filesystem>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvMaterialConvTable.h"
#include "foundation/KvMaterialTable.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvSubCallChain.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/run/KvCalcFeeds.h"
#include "nc/simulation/KvNCAirCut.h"
#include "nc/simulation/KvNCSimulation.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "project/KvProjectScriptHost.h"
#include "project/KvSheetRecord.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvToolLibrary.h"

namespace {

// The sub-programs a call in a simulated program enters: the project's programs by their O
// number, nested as deep as the call chain allows.
class ProjectSubPrograms : public KvSimSubPrograms {
public:
    explicit ProjectSubPrograms(std::span<KvNCData* const> programs) : programs_(programs) {}

    KvNCData* PushSubCall(int programNumber, int& callIndex) override {
        KvNCData* program = nullptr;
        const int slot = ::PushSubCall(chain_, programNumber, programs_, program);
        if (slot < 0) return nullptr;
        callIndex = slot;
        return program;
    }
    void PopSubCall() override { ::PopSubCall(chain_); }

private:
    std::span<KvNCData* const> programs_;
    KvSubCallChain chain_;
};

// The material table of the program and the conversion table as it is on disk now.
class ProjectMaterials : public KvCalcMaterials {
public:
    explicit ProjectMaterials(const KvMaterialTable& table) : table_(table) {}

    std::optional<std::string> ConvertMaterial(const std::string& name) const override {
        return KvMaterialConvTable().Convert(name);
    }
    std::optional<std::array<double, 6>> FindRatios(const std::string& name) const override {
        return table_.FindRatios(name);
    }

private:
    const KvMaterialTable& table_;
};

KvSimSettings MakeSimSettings(const KvParam& settings, const KvMachineSettings* machine,
                              int programCount) {
    KvSimSettings s;
    s.outerWork = settings.outerWork;
    s.aircutNc = settings.aircutNc;
    s.optShankError = settings.optShankError;
    s.useTolCut = settings.useTolCut;
    s.limitClear = settings.limitClear;
    s.edgeAngle = settings.edgeAng;
    s.edgeHeight = settings.edgeHeight;
    s.programCount = programCount;
    if (machine) {
        s.g00Type = machine->general.g00Type;
        for (int i = 0; i < KvMachineWork::kOffsetCount; ++i) {
            const KvWorkOffset& o = machine->work.offsets[static_cast<std::size_t>(i)];
            s.workOffsets[static_cast<std::size_t>(i)] = {o.x, o.y, o.z};
        }
    }
    return s;
}

}  // namespace

KvOutputNaming ProjectOutputNaming(const KvProject& project, const KvParam& settings,
                                   const KvMachineSettings& machine) {
    KvOutputNaming naming;
    naming.machine = &machine.general;
    naming.projectPath = project.GetPath();
    naming.projectFolderMode = settings.projectFolder;
    naming.projectFolder = project.GetFolder();
    return naming;
}

namespace {

bool IsWizardSheetRun(const KvProjectCalcEnv& env) {
    return env.wizardRun && env.settings.GetCsvType() == KvSheetVariant::kWizardFolders;
}

// The names of a run's outputs: the project's, or in a run of the wizard's sheet family that the
// wizard started, its save folder for the optimised programs and the project's folder for the
// load reports. A save folder not chosen yet leaves them beside the project too, never in
// whatever folder the program was started in; one that does not exist yet is made, as the
// machine's save folder is.
KvOutputNaming RunOutputNaming(const KvProjectCalcEnv& env, const KvMachineSettings& machine) {
    KvOutputNaming naming = ProjectOutputNaming(env.project, env.settings, machine);
    if (!IsWizardSheetRun(env)) return naming;
    const std::string projectFolder = env.project.GetFolder();
    const std::string& saveFolder = env.project.wizard.saveFolder;
    if (!saveFolder.empty() && !vq::FolderExists(saveFolder)) {
        std::error_code ignored;
        std::filesystem::create_directory(saveFolder, ignored);
    }
    naming.wizardSheet = true;
    naming.wizardNcFolder = saveFolder.empty() ? projectFolder : saveFolder;
    naming.wizardReportFolder = projectFolder;
    return naming;
}

// The feed optimiser of a project, as the whole run and the recalculation of one program both use
// it: on the project's machine (a default one when it has none), naming outputs as the run does.
struct ProjectFeeds {
    explicit ProjectFeeds(const KvProjectCalcEnv& env)
        : machine(env.machine ? *env.machine : fallbackMachine),
          naming(RunOutputNaming(env, machine)),
          optimizer({.settings = env.settings,
                     .machine = &machine,
                     .programs = env.project,
                     .work = env.work,
                     .naming = naming,
                     .gl = env.gl,
                     .batchRun = env.batchMode}) {}

    // First: the machine may refer to it.
    KvMachineSettings fallbackMachine;
    const KvMachineSettings& machine;
    const KvOutputNaming naming;
    KvCalcFeedOptimizer optimizer;
};

}  // namespace

KvStepOptimization OptimizeProjectStep(const KvProjectCalcEnv& env, int step, KvErrorFile* report) {
    ProjectFeeds feeds(env);
    KvNCData& program = env.project.Process(step);
    KvStepOptimization done;
    done.result =
        feeds.optimizer.Optimize(program, step, report, program.startPoint, nullptr, false);
    done.outputName = MakeOutputName(program, kOutputOptimized, feeds.naming, nullptr);
    return done;
}

KvCalcRunResult RunProjectCalculation(const KvProjectCalcEnv& env) {
    KvProject& project = env.project;
    // The report and the sheet's copy follow the wizard's run for as long as it goes on.
    struct WizardSheetRun {
        KvProject& project;
        ~WizardSheetRun() { project.wizardSheetRun = false; }
    } wizardSheetRun{project};
    project.wizardSheetRun = IsWizardSheetRun(env);
    std::vector<KvNCData*> programs;
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) programs.push_back(&project.Process(i));

    ProjectFeeds projectFeeds(env);
    const KvMachineSettings& machine = projectFeeds.machine;
    const KvOutputNaming& naming = projectFeeds.naming;
    KvCalcFeedOptimizer& feeds = projectFeeds.optimizer;
    ProjectSubPrograms subPrograms(programs);
    KvNCClearanceNotes clearance;
    KvProjectScriptHost scriptHost(project, env.work, env.settings);
    KvWorkScript scripts(scriptHost);
    const ProjectMaterials materials(env.materials);
    const KvNCRunEnv nc = project.NCRunEnv();

    KvSimEnv sim;
    sim.settings = MakeSimSettings(env.settings, &machine, project.GetProgramCount());
    sim.subPrograms = &subPrograms;
    sim.clearance = &clearance;
    const std::string toolFile = env.tools.SavePath({&project, env.settings.toolFolder});
    KvCalcRunEnv run{.settings = env.settings,
                     .machine = &machine,
                     .tools = env.tools,
                     .holders = env.holders,
                     .project = {.workPath = project.workPath,
                                 .programCount = project.processCount,
                                 .subProgramMode = project.subProgramMode == 1,
                                 .radiusCentre = project.radiusCentre,
                                 .materialName = project.material,
                                 .missingWorkNote = project.MissingWorkNote(),
                                 .toolFile = toolFile},
                     .messages = project,
                     .programs = project,
                     .feeds = feeds,
                     .work = env.work,
                     .nc = nc,
                     .view = {.state = nc.state,
                              .machine = &machine,
                              .programs = programs,
                              .rapidFeed = machine.general.GetRapidFeed(),
                              .gl = env.gl},
                     .sim = std::move(sim),
                     .scripts = scripts,
                     .materials = materials,
                     .options = {.codeReset = project.common.clearColor,
                                 .saveEveryStep = project.common.workSave,
                                 .keepMarks = project.common.addError},
                     .projectPath = project.GetPath(),
                     .projectName = project.GetName(),
                     .naming = naming,
                     .shell = env.shell,
                     .dialog = env.dialog,
                     .toolPicker = env.toolPicker,
                     .progress = env.progress,
                     .batchMode = env.batchMode};
    KvCalcRun calculation(run);
    KvCalcRunResult result;
    try {
        result = calculation.Run();
    } catch (...) {
        // The run stopped half way and writes no project report of its own: the one an earlier
        // run left would read as its own beside the error report this run leaves.
        if (env.settings.calcCsv) project.DiscardReport();
        throw;
    }
    project.TakeRunResult(result);
    return result;
}
