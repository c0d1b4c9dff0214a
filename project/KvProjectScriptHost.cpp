/*
 * Passes a work script's requests on to the project and compares the run's two maps, with refusals
 * going through ReportScriptError into the project's error file.
 */
#include "project/KvProjectScriptHost.h"

#include "nc/reports/KvErrorFile.h"
#include "project/KvProject.h"
#include "project/KvShapeComparison.h"

namespace {

// The report's colour of an error: the run ends "with errors".
constexpr int kErrorColour = 2;

}  // namespace

std::string KvProjectScriptHost::WorkPath() const {
    return project_.workPath;
}

std::string KvProjectScriptHost::ProjectFolder() const {
    return project_.GetFolder();
}

// Overwrites the field that the sheet import's TurnWork fills with a path ending in "-R.zmp".
void KvProjectScriptHost::SetTurnedWorkPath(const std::string& path) {
    project_.alter.zmpFile = path;
}

void KvProjectScriptHost::CompareWorkWithScratch() {
    const KvShapeComparison result =
        CompareShapes(work_, scratch_, KvShapeCompareSettings(settings_));
    // A comparison that is not done and gives no reason adds no line to the report.
    if (!result.done && !result.refusal.empty()) ReportScriptError(result.refusal);
}

// Without an error file the text is dropped.
void KvProjectScriptHost::ReportScriptError(const std::string& text) {
    if (KvErrorFile* report = project_.ErrorFile())
        report->AddText(kErrorColour, "ERROR : " + text);
}
