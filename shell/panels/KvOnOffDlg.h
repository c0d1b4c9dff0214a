#pragma once

// The display on/off panel ("表示 On/Off"): which processes' programs are drawn (100 boxes per
// tab, one tab per hundred processes), which program and which moves, the error marks, and which
// state of the work is shown with or without the product shape. Its last tab is the tool page
// (KvOnOffTool), which shows the tool of one process at a chosen place and can write the tool,
// holder and tilt tried there into that process's program.
//
// The boxes are a view of the programs' shown flags: they are read from the programs when the
// page is refreshed and written back by "再表示", by a click in one-process mode and by the
// show/hide-all buttons.

#include <array>
#include <string>
#include <vector>

#include "foundation/KvDialogBase.h"
#include "foundation/KvHintBtn.h"
#include "shell/panels/KvOnOffModel.h"

class KvDisplayState;
class KvOnOffDlg;
class KvParam;

// What the tool page asks the tool dialog to show.
struct KvOnOffToolPreview {
    KvOnOffToolChoices choices;
    std::string headName;
    std::array<double, 3> position{};
};

// What the panel asks of the 3-D view and of the dialog manager.
class KvOnOffView {
public:
    virtual ~KvOnOffView() = default;
    // The 3-D view's display state; none without a view (nothing is drawn then).
    virtual KvDisplayState* Display() = 0;
    virtual void Redisplay() = 0;
    // "再作成": the programs' start positions and display data built again, the view fitted.
    virtual void RecalcDisplayData() = 0;
    // The tool page is on show: a click in the view is to pick the tool's place, not to
    // measure.
    virtual void FollowPicks() = 0;
    // "閉じる": the panel stops being the active one.
    virtual void ClosePanel() = 0;
};

// The work and product shapes the panel shows.
class KvOnOffWork {
public:
    virtual ~KvOnOffWork() = default;
    // The project's work file (empty: none) and the file of the work on show.
    virtual std::string ProjectWorkFile() const = 0;
    virtual std::string ShownWorkFile() const = 0;
    virtual void OpenWork(const std::string& path) = 0;
    // The product shape as it stands for the process, offset by zOffset.
    virtual void LoadProductShape(int process, bool reload, double zOffset) = 0;
};

// What the tool page reaches of the programs' tools and of the tool dialog: the choices a
// program carries, the holder names of the library, the tool preview and "工具変更".
class KvOnOffToolServices {
public:
    virtual ~KvOnOffToolServices() = default;
    virtual KvOnOffToolChoices ToolChoices(int process) const = 0;
    virtual std::string HeadName(int process) const = 0;
    virtual std::vector<std::string> HolderNames() const = 0;
    virtual void ShowTool(const KvOnOffToolPreview& preview) = 0;
    virtual void ChooseTool() = 0;
};

// What the panel reaches outside itself; the dialog manager implements each part over the
// project, the 3-D view and the tool dialog, tests hand in fakes.
struct KvOnOffEnv {
    KvOnOffPrograms& programs;
    KvOnOffView& view;
    KvOnOffWork& work;
    KvOnOffToolServices& tools;
};

class KvOnOffTool : public KvDialogBase {
public:
    static constexpr int kTemplateId = 247;
    enum ControlId {
        kProcessLabel = 2316,
        kProcessList = 1769,
        kApplyCalc = 2253,
        kChooseTool = 2032,
        kToolName = 1774,
        kHolderChange = 2076,
        kHolderList = 2251,
        kCalcTool = 2062,
        kStickOutLabel = 2160,
        kStickOut = 2260,
        kTilt = 1911,
        kAngle1 = 1719,
        kAngle2 = 1721,
        kPositionLabel = 2315,
        kPositionX = 1036,
        kPositionY = 1192,
        kPositionZ = 1193,
    };

    KvOnOffTool(KvOnOffDlg& panel, const KvOnOffEnv& env, vq::Window* parent = nullptr);

    // The list of processes that hold a program; the process selected before stays selected
    // while it is listed.
    void FillProcessList();
    // Loads the page from the process's program (a negative process only clears the checks)
    // and runs the panel's "再表示".
    void SelectProcess(int process);
    // Shows the process, hands the page to the tool dialog when asked and, with
    // "計算ダイアログに反映", writes it into the process's program. The selected process.
    int Apply(bool showTool);
    void SetDisplayPosition(double x, double y, double z);
    // The tool the tool dialog chose for this page.
    void SetToolName(const std::string& name);
    void FillHolderList();

    int SelectedProcess() const { return process_; }
    const KvOnOffToolEntries& Entries() const { return entries_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnListChange();
    void OnHolderChange();
    void OnLeaveValue();
    KvOnOffToolChoices Choices() const;

    KvOnOffDlg& panel_;
    KvOnOffPrograms& programs_;
    KvOnOffView& view_;
    KvOnOffToolServices& tools_;
    KvOnOffToolEntries entries_;
    int process_ = -1;
    int entry_ = -1;
    int applyCalc_ = 1;
    std::string toolName_;
    int holderChange_ = 0;
    std::string holderName_;
    int calcTool_ = 0;
    double stickOut_ = 0;
    int tilt_ = 0;
    double angle1_ = 0;
    double angle2_ = 0;
    std::array<double, 3> position_{};
};

class KvOnOffDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 162;
    static constexpr int kBoxes = 100;
    enum ControlId {
        kTabs = 1194,
        kNcGroup = 2178,
        kFirstBox = 1201,
        kLastBox = 1300,
        kFirstRowLabel = 1950,
        kLegendOn = 1325,
        kLegendOff = 1326,
        kLegendDisabled = 1327,
        kLegendNoData = 2179,
        kOriginalNc = 1654,
        kOptimizedNc = 1655,
        kBothNc = 1656,
        kAllOn = 1320,
        kAllOff = 1321,
        kRapid = 2375,
        kCutting = 2377,
        kErrors = 2429,
        kInfo = 1604,
        kShowWork = 1322,
        kLastWork = 1881,
        kWithNc = 1627,
        kBeforeCut = 1631,
        kAfterCut = 1632,
        kProduct = 2083,
        kOffsetLabel = 2180,
        kOffset = 2104,
        kRedrawNow = 1633,
        kOneProcess = 1634,
        kRecreate = 1323,
    };

    // The number of process tabs is MAX-PROC / 100 as the settings hold it now.
    KvOnOffDlg(KvParam& settings, const KvOnOffEnv& env, vq::Window* parent = nullptr);

    KvOnOffTool& ToolPage() { return tool_; }
    int ProcessTabs() const { return processTabs_; }
    int CurrentTab() const { return currentTab_; }
    bool ToolTabShown() const { return currentTab_ == processTabs_; }
    double ZOffset() const { return zOffset_; }
    bool OneProcessMode() const { return oneProcess_ != 0; }
    bool LastWork() const { return lastWork_ != 0; }

    // The boxes of the page from the programs and the rest from the display state.
    void RefreshPage();
    // "再表示".
    void ApplyDisplay();

    int ActivatePanel() override;
    int CanLeavePanel() override;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnTabChange();
    void OnBoxClick(int box);
    void OnAll(bool shown);
    void OnRecreate();
    void OnClose();
    void OnWithNc();
    void OnOneProcess();
    void OnMoves(bool rapidClicked);
    void OnErrors();
    void OnProgramChoice();
    void UpdateEnabling();
    void ShowProcessControls(bool show);
    int NcMode() const;

    KvParam& settings_;
    KvOnOffPrograms& programs_;
    KvOnOffView& view_;
    KvOnOffWork& work_;
    KvOnOffTool tool_;
    std::array<KvHintBtn, kBoxes> hints_;
    int processTabs_;
    int currentTab_ = 0;
    int page_ = 0;
    std::array<int, kBoxes> boxes_{};
    std::array<std::string, 10> rowLabels_;
    int programChoice_ = 0;
    int rapid_ = 1;
    int cutting_ = 1;
    int errors_ = 0;
    std::string info_;
    int showWork_ = 1;
    int lastWork_ = 1;
    int withNc_ = 1;
    int afterCut_ = 1;
    int product_ = 0;
    double zOffset_ = 0;
    int redrawNow_ = 1;
    int oneProcess_ = 1;
};
