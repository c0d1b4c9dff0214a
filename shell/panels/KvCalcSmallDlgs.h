#pragma once

// Two small modal dialogs of the calculation panel: the project's common calculation data
// ("計算パラメータ（共通項目）", kept by the panel) and the tilt of one step ("工程情報").

#include "foundation/KvCalcComData.h"
#include "platform/Dialog.h"

class KvParam;
class KvCalcSetData;

class KvCalcCommonDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 142;
    enum ControlId {
        kWorkSave = 1981,
        kAddError = 1597,
        kInitLabel = 2281,
        kInitX = 1975,
        kInitY = 1976,
        kInitZ = 1977,
        kClearColor = 2396,
        kRegister = 1635,
    };

    explicit KvCalcCommonDlg(KvParam& settings, vq::Window* parent = nullptr);
    // The fields from the project's common block, which OK writes back.
    void LoadFrom(KvCalcComData& common);

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    KvParam& settings_;
    KvCalcComData fields_;
    KvCalcComData* common_ = nullptr;
};

class KvCalcBtToolDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 239;
    enum ControlId { kTilted = 1911, kAngle1 = 1719, kAngle2 = 1721 };

    explicit KvCalcBtToolDlg(KvCalcSetData& block, vq::Window* parent = nullptr);

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    KvCalcSetData& block_;
    int tilted_;
    double angle1_, angle2_;
};
