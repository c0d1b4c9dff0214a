/*
 * Runs the calculation parameter dialogs modally over the dialog that asks for them. A single
 * editor object serves both a project step and a tool's block: its data is set before the modal
 * run and cleared after it, so the editor keeps no pointer to data the caller may drop later.
 * While it runs, the editor calls back into this object to redisplay a step or to open the bulk
 * change, which works on the project of the last step edited.
 */
#include "shell/menu/KvCalcEditors.h"

#include "foundation/KvDialogBase.h"
#include "nc/program/KvNCData.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"
#include "shell/panels/KvCalcChangeDlg.h"
#include "shell/panels/KvHeadDlg.h"

KvCalcEditors::KvCalcEditors(KvParam& settings, std::function<void(KvNCData&)> redisplay,
                             vq::TextMeasure& measure)
    : redisplay_(std::move(redisplay)),
      measure_(measure),
      editor_(settings, this),
      common_(settings) {}

void KvCalcEditors::EditStepParameters(KvProject& project, int step, KvDialogBase& owner) {
    // A step outside 0 to kMaxProcesses - 1 opens nothing and leaves the remembered project as it
    // was.
    if (step < 0 || step >= KvProject::kMaxProcesses) return;
    project_ = &project;
    editor_.SetStepData(&project.Process(step));
    owner.RunModalChild(editor_);
    editor_.SetStepData(nullptr);
}

void KvCalcEditors::ShowProcessInfo(KvCalcSetData& block, KvDialogBase& owner) {
    KvCalcBtToolDlg dlg(block, &owner);
    owner.RunModalChild(dlg);
}

void KvCalcEditors::EditHeads(KvProject& project, int step,
                              std::optional<std::vector<std::string>> headNames,
                              std::function<void()> onRenamed, KvDialogBase& owner) {
    KvHeadDlg dlg(project, std::move(headNames), std::move(onRenamed), &owner);
    dlg.presetStep = step;
    owner.RunModalChild(dlg);
}

void KvCalcEditors::EditCommonParameters(KvCalcComData& common, KvDialogBase& owner) {
    common_.LoadFrom(common);
    owner.RunModalChild(common_);
}

bool KvCalcEditors::EditToolBlock(KvCalcSetData& block, KvDialogBase& owner) {
    editor_.SetToolData(&block);
    const int result = owner.RunModalChild(editor_);
    editor_.SetToolData(nullptr);
    // True for OK alone; any other ending of the dialog gives false.
    return result == vq::IdOk;
}

void KvCalcEditors::RedisplayStep(KvNCData& step) {
    if (redisplay_) redisplay_(step);
}

void KvCalcEditors::BulkChange(const KvCalcSetData& block) {
    KvCalcChangeDlg dlg(0, project_, measure_);
    dlg.LoadData(block);
    dlg.DoModal();
}
