#pragma once

// The calculation parameter dialogs that live as long as the calculation panel: one parameter
// editor (borrowed by the tool dialog for a tool's block) and one common-data dialog, plus the
// per-run dialogs built on demand. The dialog manager forwards the calculation panel's
// requests (KvCalcDlgPanels) here; the tool dialog finds it as its KvToolCalcParamEditor.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/panels/KvCalcSetDlg.h"
#include "shell/panels/KvCalcSmallDlgs.h"
#include "tooling/KvToolSetDlg.h"

class KvParam;
namespace vq {
class TextMeasure;
}
class KvProject;
class KvDialogBase;

class KvCalcEditors : public KvToolCalcParamEditor, private KvCalcSetServices {
public:
    // redisplay: rebuilds and redraws a step's display after "再表示" (may be empty); measure:
    // the font in use, which the bulk change sizes its controls with.
    KvCalcEditors(KvParam& settings, std::function<void(KvNCData&)> redisplay,
                  vq::TextMeasure& measure);

    KvCalcSetDlg& Editor() { return editor_; }
    // The library the editor's "工具に登録" stores into.
    void SetToolLibrary(KvToolLibrary* tools) { editor_.SetToolLibrary(tools); }

    // The editor on the project's step, run modally with the owner's modal-child flag set.
    void EditStepParameters(KvProject& project, int step, KvDialogBase& owner);
    // The tilt of the step.
    void ShowProcessInfo(KvCalcSetData& block, KvDialogBase& owner);
    // The head assignment, preset to the step (-1: none).
    void EditHeads(KvProject& project, int step, std::optional<std::vector<std::string>> headNames,
                   std::function<void()> onRenamed, KvDialogBase& owner);
    void EditCommonParameters(KvCalcComData& common, KvDialogBase& owner);

    bool EditToolBlock(KvCalcSetData& block, KvDialogBase& owner) override;

private:
    void RedisplayStep(KvNCData& step) override;
    void BulkChange(const KvCalcSetData& block) override;

    std::function<void(KvNCData&)> redisplay_;
    vq::TextMeasure& measure_;
    KvProject* project_ = nullptr;
    KvCalcSetDlg editor_;
    KvCalcCommonDlg common_;
};
