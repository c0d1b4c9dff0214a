#pragma once

// The recalculation dialog the load graph opens when its load slider is released ("NC 再計算"):
// the proposed cut volume per tooth for the process's tool and the feed limits of a new
// optimisation. The logic lives in KvGraphCalc; this window shows and reads its members.

#include "platform/Dialog.h"
#include "shell/panels/KvGraphCalc.h"

class KvGraphCalcDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 219;
    enum ControlId {
        kToolName = 1774,
        kAuto = 1863,
        kCurrentVolume = 1775,
        kNewVolume = 1776,
        kFeedMode = 1482,
        kFeedZero = 1673,
        kFeedMax = 1026,
        kFeedOrig = 1706,
        kFeedMin = 1478,
        kFeedOrigMin = 1684,
        kEdgeMode = 1540,
        kEdgeFeed = 1542,
        kRecalculate = 1773,
    };

    KvGraphCalcDlg(KvGraphCalcServices& services, vq::Window* parent = nullptr);

    // Fills the dialog for the graph's tool record, the proposed volume and the process.
    void Setup(KvToolRecord* tool, double newVolume, KvNCData* nc, int process) {
        calc_.Setup(tool, newVolume, nc, process);
        setUp_ = nc != nullptr && tool != nullptr;
    }
    // 0 nothing done, 1 the tool file was updated, 2 the program was optimised again.
    int Result() const { return calc_.result; }
    KvGraphCalc& Calc() { return calc_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void OnChangeTool();
    void OnRecalculate();

    KvGraphCalcServices& services_;
    KvGraphCalc calc_;
    bool setUp_ = false;
};
