#pragma once

// "計算パラメータ一括変更": copies chosen calculation parameters into the blocks of many steps at
// once. It shows a block with the editor's value controls; beside each parameter or group a
// change button (yellow while flagged) marks its keys for copying, and "一括変更" copies the
// flagged keys into every loaded step of the range. The multi-tool editor uses it in selection
// mode only to choose values and flags, which it reads back afterwards.

#include <array>
#include <memory>
#include <string>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvColorButton.h"
#include "platform/Dialog.h"
#include "shell/panels/KvCalcParamEdits.h"
#include "shell/panels/KvCalcSetDlg.h"

class KvProject;
namespace vq {
class TextMeasure;
}

// A change button: its face is yellow while its flag is set.
class KvCalcChangeBtn : public KvColorButton {
public:
    static constexpr vq::ColorRef kFlaggedFace = vq::MakeColorRef(255, 255, 0);
    KvCalcChangeBtn();
    void Setup(int id, vq::Dialog& owner);
    void Toggle();
    void SetFlag(int flag);
    int flag = 0;

private:
    vq::ColorRef normalFace_;
};

class KvCalcChangeDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 220;
    enum ControlId {
        kAllOn = 1801,
        kAllOff = 1809,
        kAllSteps = 1780,
        kStepRange = 1781,
        kFirst = 1782,
        kLast = 1810,
        kByTool = 1811,
        kToolList = 1783,
        kOptFeedBase = 2487,
    };

    // project: the steps "一括変更" writes into (null in selection mode).
    // The measure sizes the captioned controls to their captions in the font in use.
    KvCalcChangeDlg(int selectionMode, KvProject* project, vq::TextMeasure& measure,
                    vq::Window* parent = nullptr);

    void LoadData(const KvCalcSetData& block);
    void SetChangeFlags(const KvCalcChangeFlags& flags);
    KvCalcChangeFlags GetChangeFlags() const;
    const KvCalcSetData& Data() const { return data_; }

    int range = 0;  // KvBulkRange
    int first = 1;
    int last = 100;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void ReadAll();
    void EnableRange();

    int selectionMode_;
    KvProject* project_;
    KvCalcSetData data_;
    std::array<std::string, kCalcBulkTextFieldCount> texts_;
    std::array<std::unique_ptr<KvCalcChangeBtn>, kCalcChangeButtonCount> buttons_;
    KvCalcChangeFlags flags_{};
};
