#pragma once

// The calculation run over the current project: builds the run's surroundings from the project,
// the settings, the machine, the tool, holder and material tables and the work Z-map, with the
// feed optimisation of the NC core and the project's work scripts, and runs the project's
// selected steps. The calculation dialog, the batch run and the tests all start the run here; a
// run without a window gives no dialog, shell or progress (the progress sink may still cancel).
//
//     KvProjectCalcEnv env{.project = project, .settings = settings, ...};
//     const KvCalcRunResult result = RunProjectCalculation(env);

#include <string>

#include "foundation/KvGLHandle.h"
#include "nc/run/KvCalcRun.h"

class KvHolderLibrary;
class KvMaterialTable;
class KvProject;

struct KvProjectCalcEnv {
    KvProject& project;
    KvParam& settings;
    const KvMachineSettings* machine = nullptr;
    KvToolLibrary& tools;
    KvHolderLibrary& holders;
    // The work Z-map the steps cut (the main object's first map).
    KvZmap2& work;
    // The materials of runs without a work (CSV type 4); the conversion table is read from the
    // system folder at each use.
    const KvMaterialTable& materials;
    KvCalcRunShellServices* shell = nullptr;
    KvCalcRunDialog* dialog = nullptr;
    KvCalcToolPicker* toolPicker = nullptr;
    KvCalcRunProgress* progress = nullptr;
    KvGLHandle gl{};
    bool batchMode = false;
    // The project wizard started the run: with the wizard's own sheet variant (CSV-TYPE 7) the
    // optimised programs go into the wizard's save folder, and the load reports and the project
    // report beside the project file.
    bool wizardRun = false;
};

// The project takes the result (KvProject::TakeRunResult) before it is returned. An exception
// that escapes the run goes on to the caller, once the project report of an earlier run is gone.
KvCalcRunResult RunProjectCalculation(const KvProjectCalcEnv& env);

// Where the project's runs write their programs and reports: beside the project or in the
// machine's save folder, as the settings' PROJECT-FOLDER says.
KvOutputNaming ProjectOutputNaming(const KvProject& project, const KvParam& settings,
                                   const KvMachineSettings& machine);

// The feed optimisation of one step's program again, as the run does it (the program keeps what
// its last simulation found; its target volume and feed limits may have changed since): the
// optimised program and its load report are written and loaded into the step's optimised
// slot, and what the optimisation has to say goes into the report (none: nowhere).
struct KvStepOptimization {
    int result = 0;  // KvOptimizeResult
    std::string outputName;
};
KvStepOptimization OptimizeProjectStep(const KvProjectCalcEnv& env, int step, KvErrorFile* report);

// True when the run's outcome is a success for the caller that must say so with an exit code:
// the run went to its end (errors found in NC programs are results of the run, not failures).
inline bool CalculationSucceeded(const KvCalcRunResult& result) {
    return result.status == KvCalcRunStatus::kFinished;
}
