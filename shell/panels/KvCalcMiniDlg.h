#pragma once

// "計算設定(MINI)": a compact alternative to the calculation panel for quick changes before a
// run. It lists the project's steps in pages of ten rows; per step the user switches feed
// optimisation, clearance raising and air-cut deletion and edits one chosen parameter in the
// value column. Start and report go through the calculation panel; the page the user is
// editing is stored into its steps before the run starts.

#include <array>
#include <string>

#include "foundation/KvColorButton.h"
#include "foundation/KvDialogBase.h"
#include "shell/panels/KvCalcParamEdits.h"

class KvParam;
class KvProject;

// What the compact panel forwards to the calculation panel.
class KvCalcMiniOwner {
public:
    virtual ~KvCalcMiniOwner() = default;
    virtual void StartCalculation() = 0;
    virtual void ShowReport() = 0;
    // "詳細設定": the calculation panel on the project, shown without the back stack.
    virtual void ShowDetails() = 0;
};

class KvCalcMiniDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 241;
    static constexpr int kRows = 10;
    enum ControlId {
        kWork = 1027,
        kDetails = 2033,
        kTabs = 1998,
        kReport = 1999,
        kFeedOn = 1992,
        kFeedOff = 1993,
        kClearOn = 1994,
        kClearOff = 1995,
        kAircutOn = 1996,
        kAircutOff = 1997,
        kColumn = 2101,
        kFirstNumber = 1091,
        kFirstFile = 1111,
        kFirstTool = 1071,
        kFirstFeed = 2001,
        kFirstClear = 2011,
        kFirstAircut = 2021,
        kFirstValue = 2041,
    };

    KvCalcMiniDlg(KvParam& settings, KvCalcMiniOwner* owner, vq::Window* parent = nullptr);

    void SetProject(KvProject* project) { project_ = project; }

    int ActivatePanel() override;
    int CanLeavePanel() override;
    void RefreshPanel() override;

    void RefreshRows();
    void StoreRows();
    int Page() const { return rows_.page; }

    // The report button follows the calculation panel's, which colours it by a run's outcome.
    void SetReportButtonColor(vq::ColorRef text, vq::ColorRef face);
    const KvColorButton& ReportButton() const { return reportButton_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnStart();
    void OnAll(int column, int value);
    void OnColumnChange();
    void OnPageChange();
    void LoadWorkName();
    void LabelRows();

    KvParam& settings_;
    KvCalcMiniOwner* owner_;
    KvProject* project_ = nullptr;
    std::string workName_;
    std::array<std::string, kRows> files_, tools_;
    KvMiniPage rows_;
    KvColorButton reportButton_;
    std::array<KvColorButton, kRows> rowButtons_;
};
