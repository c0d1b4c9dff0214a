#pragma once

// The optimisation options page of the environment window ("最適化設定"): the feed
// optimisation, the air-cut removal, what opening a project loads, and the tool and work
// precision. Like the other settings pages it shows the values last loaded into it; only
// "更新" stores them and writes the settings file.

#include <memory>

#include "platform/Dialog.h"

class KvParam;

class KvOptionCalcD : public vq::Dialog {
public:
    static constexpr int kTemplateId = 201;
    enum ControlId {
        kBlockFeed = 1814,
        kVertG01 = 1889,
        kAppRatio = 2125,
        kSpinSet = 1616,
        kSpinData = 2482,
        kEdgeAng = 1541,
        kEdgeHeight = 1548,
        kSmoothLen = 1652,
        kSmoothArea = 1653,
        kHolderTol = 1613,
        kUseTolCut = 2355,
        kOuterWork = 1645,
        kClearFeed = 1829,
        kOptLoad = 1714,
        kLimitClear = 1715,
        kLoadTool = 2463,
        kOptCheck = 1723,
        kCalcCsv = 1877,
        kCheckInitPos = 2376,
        kAircutNc = 1861,
        kOptNcCol = 1890,
        kOptNcAll = 2124,
        kToolCalTol = 1886,
        kToolViewTol = 1887,
        kHolderList = 1828,
        kOptShankError = 1909,
        kPitchFixed = 1852,
        kPitchDivide = 1853,
        kWorkPitchVal = 1740,
        kOptRadiusCen = 2082,
        kCreateCsv = 1520,
    };

    explicit KvOptionCalcD(vq::Window* parent = nullptr);
    ~KvOptionCalcD() override;

    void LoadFromParam(KvParam& settings);
    void StoreToParam(KvParam& settings);
    void UpdateEnabling();

protected:
    void OnInitDialog() override;
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void OnApply();

    KvParam* settings_ = nullptr;
    std::unique_ptr<KvParam> page_;  // the page's members, laid out like the settings
};
