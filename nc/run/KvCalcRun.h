#pragma once

// The calculation run: takes the project's steps through the checks, the cutting simulation,
// the feed optimisation, the check of the optimised programs and the writers, saves the work of
// the steps and writes the project report. One function serves the calculation dialog, the
// batch run and the tests; the dialog, the tool picker, the progress window and the feed
// optimisation are reached through the small interfaces below.
//
//     KvCalcRunEnv env{...};
//     KvCalcRun run(env);
//     const KvCalcRunResult result = run.Run();

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/KvCoordValue.h"
#include "geometry/KvHolderSection.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/program/KvMoveSet.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCViewData.h"
#include "nc/run/KvCalcRunServices.h"
#include "nc/simulation/KvNCSimulation.h"
#include "tooling/KvToolRecord.h"

class KvErrorFile;
class KvHolderLibrary;
class KvMachineSettings;
class KvNCData;
class KvParam;
class KvToolAssembly;
class KvToolLibrary;
class KvZmap2;
struct KvNCRoute;

// The progress window of the run (its cancel button through KvSimProgress).
class KvCalcRunProgress : public KvSimProgress {
public:
    virtual void Show(const std::string& title) = 0;
    virtual void Hide() = 0;
};

// The calculation dialog as far as the run uses it.
class KvCalcRunDialog {
public:
    virtual ~KvCalcRunDialog() = default;
    virtual bool IsBusy() const = 0;
    virtual void SetBusy(bool busy) = 0;
    // The ten check boxes of the page shown set the selected flags of the page's programs.
    virtual void ReadPageSelections() = 0;
    // The selected flags of the page's programs back into the check boxes.
    virtual void WritePageSelections() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
};

// The tool picker, whose data the run reloads before it takes the tools.
class KvCalcToolPicker {
public:
    virtual ~KvCalcToolPicker() = default;
    virtual void ReloadData() = 0;
};

// The feed optimisation of one program, as the run calls it.
class KvCalcFeedSteps {
public:
    virtual ~KvCalcFeedSteps() = default;
    virtual void SetupTool(KvNCData& program, const KvToolRecord& tool, int calcMode) = 0;
    // The material's six feed factors: the work's coefficients, or ratios of the material table
    // when there is no work.
    virtual void SetFeedFactors(KvNCData& program, std::array<float, 6>& factors) = 0;
    virtual void SetFeedFactorsD(KvNCData& program, std::array<double, 6>& factors) = 0;
    // 0 when the percentages give no feed limits.
    virtual int SetupFeedLimits(KvNCData& program) = 0;
    virtual void ApplyConstantFeed(KvNCData& program, double factor) = 0;
    // Writes the optimised program and its load report: 0 written, 1 unchanged, -1 failed, -2
    // written with a note. Routes receive the traverses the writer inserted.
    virtual int Optimize(KvNCData& program, int step, KvErrorFile* errorFile,
                         const KvCoordPoint& start, std::vector<KvNCRoute>* routes,
                         bool keepFeeds) = 0;
};

// The material table and its conversion table, for runs without a work (CSV type 4).
class KvCalcMaterials {
public:
    virtual ~KvCalcMaterials() = default;
    // The registered name of a material as instruction sheets name it; none (said) when the
    // conversion table lacks it.
    virtual std::optional<std::string> ConvertMaterial(const std::string& name) const = 0;
    // The six feed ratios of a registered material; none when the table lacks it.
    virtual std::optional<std::array<double, 6>> FindRatios(const std::string& name) const = 0;
};

// Options of the project that the run follows.
struct KvCalcRunOptions {
    int codeReset = 0;      // the work's cell codes are reset to stock before the run
    int saveEveryStep = 0;  // the work of every step is saved under its numbered path
    int keepMarks = 0;      // the cut marks stay on the saved work
};

struct KvCalcRunEnv {
    KvParam& settings;
    const KvMachineSettings* machine = nullptr;
    KvToolLibrary& tools;
    KvHolderLibrary& holders;
    // The project as the run reads it, and what the run asks of it while it runs.
    KvCalcRunProject project;
    KvCalcRunMessages& messages;
    KvCalcRunPrograms& programs;
    KvCalcFeedSteps& feeds;
    // The work Z-map the steps cut (the main object's first map).
    KvZmap2& work;
    // The interpreter's surroundings and the display walk, for the programs read again.
    const KvNCRunEnv& nc;
    KvNCViewEnv view;
    // Settings, sub-programs and clearance of the simulation; the run sets its progress.
    KvSimEnv sim;
    // Runs the lines of the steps that are work scripts.
    KvSimScript& scripts;
    const KvCalcMaterials& materials;
    KvCalcRunOptions options;
    // The project's file and name, for the progress title and the NC error list.
    std::string projectPath;
    std::string projectName;
    // Where the optimised programs and the joined split files are written.
    KvOutputNaming naming;
    // Each may be absent (a batch run, a test).
    KvCalcRunShellServices* shell = nullptr;
    KvCalcRunDialog* dialog = nullptr;
    KvCalcToolPicker* toolPicker = nullptr;
    KvCalcRunProgress* progress = nullptr;
    bool batchMode = false;
};

class KvCalcRun {
public:
    static constexpr int kSteps = 300;
    static constexpr int kMaxHolderRows = 200;

    explicit KvCalcRun(KvCalcRunEnv& env);
    ~KvCalcRun();

    KvCalcRunResult Run();

    // The tool and holder rows of a step the checks took (up to the last program).
    const KvToolRecord& Tool(int step) const { return tools_[static_cast<std::size_t>(step)]; }
    std::span<const KvHolderSection> HolderRows(int step) const;

private:
    struct StepData {
        double tiltAngle = 0;
        double headValue = 0;
        int rowCount = 0;
    };

    bool Start();
    void ResetCodes();
    bool CheckSteps();
    bool CheckStep(int step, KvNCData& program);
    // Refuses the run for a program the loader or the interpreter refused (flags.refused), with
    // the reason when the loader has not told it (an arc past the radius limit).
    bool RefuseUnreadProgram(int step, const KvNCData& program);
    bool CheckTool(int step, KvNCData& program);
    bool FillHolderRows(int step, const KvNCData& program);
    bool CheckFeeds(int step, KvNCData& program);
    bool CheckCalcTool(int step, KvNCData& program);
    bool CheckAddPath(int step, const KvNCData& program);
    bool CheckStartPosition(int step, KvNCData& program);
    void RefreshDivision(int step, KvNCData& program);
    void Prepare();
    std::unique_ptr<KvToolAssembly> BuildAssembly(int step, KvNCData& program);
    void RunSteps();
    bool ReloadWork(int step);
    bool SaveWorkAs(const std::string& path, const KvNCData& program);
    void RunStep(int step, KvNCData& program, KvCoordPoint& position);
    void RunScriptStep(int step, KvNCData& program);
    // Simulates and (outside sub-program mode) optimises the step; false when it stopped.
    bool SimulateStep(int step, KvNCData& program, KvCoordPoint& position);
    void TakeOptimizeResult(int step, int result);
    void OptimizeStep(int step, KvNCData& program, KvToolAssembly& assembly);
    // cleared: the moves the step's run cleared, which the check need not measure.
    void CheckOptimized(int step, KvNCData& program, KvNCData& optimized, KvToolAssembly& assembly,
                        KvMoveSet cleared);
    void SystemError(const std::string& text, const KvCoordPoint& a, const KvCoordPoint& b);
    void RunSubProgramEnd();
    void CheckTraverses(int step, KvNCData& program, std::span<const KvNCRoute> routes);
    void SaveLastWork();
    // Takes the outcome of saving a step's work under the path.
    void TakeWorkSave(const std::string& path, bool saved);
    // A work that could not be saved: a line of the report, and the file among the run's
    // unwritten outputs.
    void NoteUnsavedWork(const std::string& path);
    static std::string UnsavedWorkText(const std::string& path);
    // Whether a failure reported once the run has calculated ends the program before the run's
    // project report is written (a batch run that writes one).
    bool FailureEndsProgram() const;
    void Finish();
    void SetButtonColours();
    void JoinSplitFiles();
    int Refuse(const std::string& text);
    void Progress(const std::string& text, int position);
    void RaiseLevel(int level);

    KvCalcRunEnv& env_;
    std::vector<KvToolRecord> tools_;
    std::vector<KvHolderSection> rows_;
    std::vector<StepData> steps_;
    KvErrorFile* report_ = nullptr;
    double tolerance_ = 0.01;
    bool noWork_ = false;
    bool subMode_ = false;
    bool cancelled_ = false;
    // The last work saved was written; and whether any was saved at all (a run stopped in its
    // first step saves none, which is no failure).
    bool workSaved_ = false;
    bool workSaveTried_ = false;
    bool anyRun_ = false;
    int lastValid_ = -1;
    int lastRun_ = -1;
    int level_ = 0;
    std::string workSavedPath_;
    std::string unsavedWork_;  // the last work that could not be saved
    std::string refusal_;
    std::vector<std::string> unwritten_;
    // Steps whose optimisation gave output in this run: only they may be joined.
    std::vector<std::uint8_t> produced_;
};
