#pragma once

// The feed optimisation of the calculation run over the NC core's own passes: the tool's S,
// teeth and target volume, the material's feed factors, the step's feed limits, the constant
// factor of runs without a work, and Optimize, which writes the optimised program with the
// machine's digits and its CSV load report and loads the written program into the step's
// optimised slot.
//
//     KvCalcFeedOptimizer feeds({.settings = settings, .machine = &machine, ...});
//     KvCalcRunEnv env{..., .feeds = feeds, ...};

#include <array>

#include "foundation/KvGLHandle.h"
#include "foundation/KvMachineSettings.h"
#include "nc/optimise/KvNCOptimize.h"
#include "nc/run/KvCalcRun.h"

struct KvCalcFeedEnv {
    const KvParam& settings;
    // The current machine: output digits, rapid feed and feed rise; defaults when absent.
    const KvMachineSettings* machine = nullptr;
    // The programs before the step (cycle rewrite) and the step's optimised slot, into which
    // the written program is loaded.
    KvCalcRunPrograms& programs;
    // The work the run cuts: its X pitch is added to the stick-out of tools with a body.
    const KvZmap2& work;
    KvOutputNaming naming;
    // The error marks of the 3-D view; none in batch runs and tests.
    KvGLHandle gl{};
    // A batch run: nothing shows a program after its step; those no other program calls are
    // given back once written (KvOptimizeEnv::releaseWritten).
    bool batchRun = false;
};

class KvCalcFeedOptimizer : public KvCalcFeedSteps {
public:
    explicit KvCalcFeedOptimizer(KvCalcFeedEnv env);

    void SetupTool(KvNCData& program, const KvToolRecord& tool, int calcMode) override;
    void SetFeedFactors(KvNCData& program, std::array<float, 6>& factors) override;
    void SetFeedFactorsD(KvNCData& program, std::array<double, 6>& factors) override;
    int SetupFeedLimits(KvNCData& program) override;
    void ApplyConstantFeed(KvNCData& program, double factor) override;
    int Optimize(KvNCData& program, int step, KvErrorFile* errorFile, const KvCoordPoint& start,
                 std::vector<KvNCRoute>* routes, bool keepFeeds) override;

    // What Optimize hands to the program for the step (the writer's and the report's settings).
    KvOptimizeEnv MakeOptimizeEnv(const KvNCData& program, int step);

private:
    KvCalcFeedEnv env_;
    KvMachineSettings defaultMachine_;
    std::vector<const KvNCData*> earlier_;
};
