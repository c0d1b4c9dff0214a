#pragma once

// What the calculation panel reaches outside itself: the dialog manager and the panels and
// dialogs it runs (KvCalcDlgPanels), the main object (KvCalcDlgShell) and whoever composes the
// calculation run (KvCalcRunStarter). The shell implements them; tests hand in fakes.

#include <string>
#include <vector>

#include "nc/run/KvCalcRun.h"
#include "platform/DrawSurface.h"

class KvCalcComData;
class KvCalcSetData;
class KvZmap2;

// What "工具変更" hands to the tool dialog's selection mode.
struct KvToolSelectRequest {
    int step = 0;          // 0-based
    std::string toolName;  // the row's tool name (what the user may have typed)
    std::string fileName;  // the row's file name
    int toolNo = 0;        // the row's T number
    int tilted = 0;        // TOOL-ANGLE-USE of the step
    double angle1 = 0;     // TOOL-ANGLE1
    double angle2 = 0;     // TOOL-ANGLE2
};

// The dialog manager and the dialogs the panel opens. The modal ones return when the user
// closed them; the panels are activated with the calculation panel put on the back stack
// unless said otherwise.
class KvCalcDlgPanels {
public:
    virtual ~KvCalcDlgPanels() = default;

    // The panel "閉じる" returns to is the wizard (which starts the run itself).
    virtual bool PreviousIsWizard() const = 0;
    // "閉じる": the previously active panel becomes the active one again.
    virtual void ActivatePrevious() = 0;
    // The report buttons of the compact panel and, when it exists, of the wizard.
    virtual void SetOtherReportButtons(vq::ColorRef text, vq::ColorRef face) = 0;

    // The tool dialog in selection mode for the step; it assigns the chosen tool itself.
    virtual void SelectTool(const KvToolSelectRequest& request) = 0;
    // The parameter editor on the step (modal); it may switch the step's calculation flag.
    virtual void EditStepParameters(int step) = 0;
    // The process information dialog on the step's block (modal).
    virtual void ShowProcessInfo(int step, KvCalcSetData& block) = 0;
    // The head assignment (modal), preset to the one step, or to all steps with -1.
    virtual void EditHeads(int step) = 0;
    // The common parameters (modal), loaded from the project's common block.
    virtual void EditCommonParameters(KvCalcComData& common) = 0;
    // The load graph panel.
    virtual void ShowLoadGraph() = 0;
    // The compact panel, showing its data, without the back stack.
    virtual void ShowCompactPanel() = 0;
    // The per-process stock dialog.
    virtual void ShowStockDialog() = 0;
    // The project details command, after the programs were replaced.
    virtual void ShowProjectDetails() = 0;
    // The NC error list on its first error, when the run found any.
    virtual void ShowErrors() = 0;
};

// How handing a file to the desktop's program went.
enum class KvDocumentStart {
    kOpened,
    kNoOpener,     // the desktop's opener (xdg-open) is not installed
    kOpenerFailed  // it found nothing to open the file with, or failed
};

// The main object as far as the panel calls it.
class KvCalcDlgShell {
public:
    virtual ~KvCalcDlgShell() = default;

    // The open-file dispatch on the path; its result (1 done).
    virtual int OpenFile(const std::string& path) = 0;
    // Loads an NC file into the project's free slots; the number of programs loaded.
    virtual int LoadNCFile(const std::string& path) = 0;
    virtual void RedrawView() = 0;
    // The work Z-map the view shows and the calculation cuts.
    virtual KvZmap2& WorkMap() = 0;
    // The work display rebuilt from the work map as it is in memory.
    virtual void RebuildWorkDisplay() = 0;
    // Starts the program of argv[0] (an existing executable) with the arguments, without
    // waiting for it; false when it could not be started.
    virtual bool StartViewer(const std::vector<std::string>& argv) = 0;
    // Opens the file with the desktop's program for its kind.
    virtual KvDocumentStart OpenDocument(const std::string& path) = 0;
};

// The panel's own parts that the calculation run uses.
struct KvCalcRunParts {
    KvCalcRunDialog& dialog;
    // The main object's services, with the report buttons coloured by the panel.
    KvCalcRunShellServices& shell;
    KvCalcRunProgress& progress;
    KvCalcToolPicker& toolPicker;
    // The project wizard started the run (the panel's wizard-run flag).
    bool wizardRun = false;
};

// Builds the run's environment around the panel's parts (the project, the libraries, the work,
// the feed optimisation) and runs it.
class KvCalcRunStarter {
public:
    virtual ~KvCalcRunStarter() = default;
    virtual KvCalcRunResult StartRun(const KvCalcRunParts& parts) = 0;
};
