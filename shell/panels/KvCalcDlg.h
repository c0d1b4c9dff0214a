#pragma once

// The calculation panel ("計算設定"): the project's steps ten to a page, with each step's file,
// O and T numbers, tool and head, tilt and calculation tick, and from each row its parameter
// editor, the tool selection and the process information. Its other buttons open the head
// assignment and the common parameters, review the tool changer (recomputing the programs whose
// cutter compensation it changed), clear the work colours, show the work as it was before the
// calculation, switch to the compact panel, open the load graph and show the report. "開始"
// hands the project to the calculation run, which uses the panel as its front end: the ticks,
// the progress window, the status line and the report button's colour.
//
// While a run (or any other long operation) holds the busy gate, every command of the panel
// is refused but "閉じる", which then asks the progress window to stop the run: the run pumps
// window messages, and a command that reloaded the work or replaced programs under it would
// pull its data away.
//
// The dialog manager creates the panel hidden at start-up and keeps it to the end; callers
// attach the current project (SetProject) before they show it.

#include <array>
#include <memory>
#include <string>

#include "foundation/KvColorButton.h"
#include "foundation/KvDialogBase.h"
#include "foundation/KvHintBtn.h"
#include "foundation/KvRunningDlg.h"
#include "nc/run/KvCalcRun.h"
#include "shell/panels/KvCalcDlgServices.h"
#include "tooling/KvCalcTool.h"
#include "tooling/KvToolDlg2.h"

class KvBusyGate;
class KvMachineDlg;
class KvNCData;
class KvParam;
class KvProject;
class KvToolLibrary;

// What the panel is built with. The references must outlive it; the pointers may be absent
// (their commands then do nothing).
struct KvCalcDlgEnv {
    KvParam& settings;
    // The machine panel, where the tool-changer review registers its table.
    KvMachineDlg& machine;
    KvBusyGate& gate;
    // The project whose tool and machine files the tool picker and the tool-changer review use.
    const KvToolProjectServices& project;
    // What the tool picker's pages reach of the shell.
    KvToolWindowEnv toolWindow;
    // The error list and the view as a run reaches them; the panel colours its own report
    // buttons.
    KvCalcRunShellServices& viewRun;
    // The tool library the compensation recompute looks tools up in.
    KvToolLibrary* tools = nullptr;
    KvCalcDlgPanels* panels = nullptr;
    KvCalcDlgShell* shell = nullptr;
    KvCalcRunStarter* starter = nullptr;
};

class KvCalcDlg : public KvDialogBase, public KvCalcRunDialog {
public:
    static constexpr int kTemplateId = 130;
    static constexpr int kRows = 10;
    static constexpr int kSteps = 300;
    enum ControlId {
        kModeText = 1188,
        kContinuousMode = 2072,
        kSubProgramMode = 1971,
        kWorkLabel = 2127,
        kWorkName = 1027,
        kResetDisplay = 1161,
        kClearColor = 1168,
        kCompact = 2031,
        kTabs = 1180,
        kHiddenList = 1980,
        kStock = 2428,
        kFileHead = 2128,
        kONumberHead = 2129,
        kTNumberHead = 2130,
        kToolHead = 2131,
        kHeads = 1960,
        kToolHolder = 1608,
        kCommonParams = 1124,
        kAllOn = 1812,
        kAllOff = 1813,
        kFirstTilt = 1931,
        kFirstNumber = 1091,
        kFirstFile = 1111,
        kFirstONumber = 1500,
        kFirstTNumber = 1490,
        kFirstToolText = 1071,
        kFirstToolChange = 1101,
        kFirstCalcParams = 1576,
        kStatus = 1023,
        kReport = 1978,
        kGraph = 1600,
        kMergeSubprograms = 2261,
    };
    // The calculation tick of each row; the ids are not consecutive.
    static constexpr std::array<int, kRows> kCalcChecks{1725, 1726, 1727, 1734, 1735,
                                                        1736, 1738, 1739, 1741, 1742};
    // Report button colours (BGR) of the run's outcome levels.
    static constexpr vq::ColorRef kBlack = 0x000000;
    static constexpr vq::ColorRef kWhite = 0xFFFFFF;
    static constexpr vq::ColorRef kYellow = 0x00FFFF;
    static constexpr vq::ColorRef kRed = 0x0000FF;

    explicit KvCalcDlg(KvCalcDlgEnv env, vq::Window* parent = nullptr);
    ~KvCalcDlg() override;

    // Attaches the project (the main object's current one); the number of rows up to the last
    // loaded step of the current page, 0 when none is loaded.
    int SetProject(KvProject* project);
    KvProject* Project() const { return project_; }
    // Fills the ten rows of the current page from the project's steps; returns as SetProject.
    int RefreshRows();
    // "%s : %s" of tool and head, the tool alone, or empty.
    void SetRowToolText(int row, const std::string& tool, const std::string& head);
    // The row's tool text up to its first ":" (and the blank before it).
    std::string GetRowToolName(int row) const;
    void SetRowFileName(int row, const std::string& text);
    const std::string& GetRowFileName(int row) const;
    // The report buttons of this panel, the compact panel and the wizard.
    void SetReportButtonColor(vq::ColorRef text, vq::ColorRef face);
    // Black on the settings' button colour, the status line emptied.
    void ResetReport();
    // The tool texts of the ten rows again from the steps.
    void RefreshToolTexts();
    // The step's row shows its tool again when the step lies on the current page.
    void ShowProcessTool(int step);
    // The tool picker reads the tool files again at its next use.
    void InvalidateToolPicker();

    // The commands ("開始", "レポート表示"); the compact panel and the wizard call them too.
    // How the run ended; refused while another operation holds the panel.
    KvCalcRunStatus OnStart();
    void OnReport();

    int ActivatePanel() override;

    // KvCalcRunDialog: the running flag, the page's ticks and the status line.
    bool IsBusy() const override { return running_ != 0; }
    void SetBusy(bool busy) override { running_ = busy ? 1 : 0; }
    void ReadPageSelections() override;
    void WritePageSelections() override;
    void SetStatusText(const std::string& text) override;

    int CurrentPage() const { return currentPage_; }
    int FocusedRow() const { return focusedRow_; }
    const std::string& StatusText() const { return status_; }
    const KvColorButton& ReportButton() const { return reportButton_; }
    const KvColorButton& RowButton(int row) const { return rowButtons_.at(row); }
    KvRunningDlg& ProgressDialog() { return progress_; }
    KvCalcTool& ToolChangerDialog() { return calcTool_; }
    KvToolDlg2& ToolPicker() { return toolPicker_; }
    // The error list and the view as the panel's runs reach them.
    KvCalcRunShellServices& RunServices() const { return env_.viewRun; }
    // Set by the wizard around its call of OnStart.
    int wizardRun = 0;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    class RunShell;
    class RunProgress;
    class RunToolPicker;

    // Binds a command that the busy gate refuses.
    void Command(int id, void (KvCalcDlg::*handler)());
    void RowCommand(int firstId, void (KvCalcDlg::*handler)(int row));
    bool Refused() const;
    int StepOfRow(int row) const { return currentPage_ * kRows + row; }
    KvNCData* LoadedStep(int step) const;
    void StoreTicks();
    void LabelRowButtons();
    void SyncToolChanger(int row, KvNCData& step);
    std::string ModeText() const;

    void OnPageChange();
    void OnAllOn();
    void OnAllOff();
    void OnToolChange(int row);
    void OnCalcParams(int row);
    void OnProcessInfo(int row);
    void OnHeads();
    void OnCommonParams();
    void OnToolHolder();
    int RecomputeCompensation();
    void OnClearColor();
    void OnResetDisplay();
    void OnGraph();
    void OnCompact();
    void OnStock();
    void OnHiddenList();
    void OnClose();
    void OnMergeSubprograms();
    // The run with the panel as its front end, the busy gate held meanwhile.
    KvCalcRunResult RunCalculation();
    // Empty when the report was handed to a program, else the message that says why not.
    std::string OpenReport(const std::string& path);

    KvCalcDlgEnv env_;
    std::string modeText_;
    std::string workName_;
    std::array<std::string, kRows> fileNames_{};
    std::array<std::string, kRows> toolTexts_{};
    std::array<int, kRows> oNumbers_{};
    std::array<int, kRows> tNumbers_{};
    std::array<int, kRows> calcFlags_{};
    KvProject* project_ = nullptr;
    KvRunningDlg progress_;
    KvToolDlg2 toolPicker_;
    KvCalcTool calcTool_;
    std::array<int, kRows> tiltFlags_{};
    std::array<KvColorButton, kRows> rowButtons_{};
    KvColorButton reportButton_;
    int currentPage_ = 0;
    int focusedRow_ = -1;
    int running_ = 0;
    std::string status_;
    KvHintBtn allOnButton_;
    KvHintBtn allOffButton_;
    int loadingMode_ = 0;
};
