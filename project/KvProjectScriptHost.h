#pragma once

// What the work scripts of a run reach of the project: the work the run cuts, a scratch map of
// the run's own, the project's work file and folder, the turned-work path, the shape comparison
// and the run's error report, in which a line that cannot be run is an error of its step.

#include <string>

#include "geometry/KvZmap2.h"
#include "nc/simulation/KvWorkScript.h"

class KvParam;
class KvProject;

class KvProjectScriptHost : public KvWorkScriptHost {
public:
    KvProjectScriptHost(KvProject& project, KvZmap2& work, const KvParam& settings)
        : project_(project), work_(work), settings_(settings) {}

    KvZmap2& Work() override { return work_; }
    KvZmap2& Scratch() override { return scratch_; }
    std::string WorkPath() const override;
    std::string ProjectFolder() const override;
    void SetTurnedWorkPath(const std::string& path) override;
    void CompareWorkWithScratch() override;
    void ReportScriptError(const std::string& text) override;

private:
    KvProject& project_;
    KvZmap2& work_;
    const KvParam& settings_;
    KvZmap2 scratch_;
};
