#pragma once

// The dialog manager: it creates the modeless panels at start-up, lines them up against the main
// window's right edge, shows one at a time with a two-deep back history, moves the keyboard
// focus between the controls of the active panel, and carries out the commands of the main menu
// and the floating tool bar.
//
// Each panel has a slot. A slot stays empty until its panel is built; a command that needs a
// panel (or the 3-D view) that is not there is disabled in the menu and refused here, never
// pretended. The command table in KvGLMenu.cpp says which handler each command id reaches.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvDialogBase.h"
#include "foundation/KvGLHandle.h"
#include "platform/DrawSurface.h"
#include "platform/gui/GuiTypes.h"

class KvCalcDlg;
class KvCalcEditors;
class KvCalcMiniDlg;
class KvDisplayState;
namespace vq {
class TextMeasure;
}
class KvDocumentOpener;
class KvOnOffDlg;
class KvGraphDlg;
class KvModelConverter;
class KvNCErrorDlg;
class KvParam;
class KvPickPanels;
class KvProjDlg;
class KvProjDlgOwner;
class KvProjWiz;
class KvProjectNewDlg;
class KvToolDlg;
class KvView;
class KvZMapEdit;
class KvZMapEditRange;
class KvZMapSTLDlg;
class KvZmpDlg;
class VarnquilCalcShell;
class VarnquilGL;
struct KvToolSelectRequest;
struct KvToolWindowEnv;

enum class KvPanel {
    kEnvironment,
    kStockBox,
    kWorkEdit,
    kModelConversion,
    kTools,
    kMachine,
    kOnOff,
    kProject,
    kProjectNew,
    kAbout,
    kCalc,
    kCalcMini,
    kGraph,
    kWizard,
    kNCError,
    kStockSettings,
    kCount
};

// What the manager is given besides the main object and the settings.
struct KvGLMenuEnv {
    // The keyboard focus back to the main window (the 3-D area); nothing when empty.
    std::function<void()> focusMainWindow;
    // The recent-project list changed: the main menu is to be rebuilt.
    std::function<void()> menuChanged;
    // The view the view commands move; none: they are disabled.
    KvView* view = nullptr;
    // The program's path as it was started (the about box reads its version block).
    std::string programPath;
    // Sets the 3-D view's pick mode (as VarnquilPick::SetPickMode); empty: the pick commands
    // are disabled.
    std::function<void(int mode)> setPickMode;
    // Forgets the view's picks of a project that is gone (as VarnquilPick::ForgetPicks).
    std::function<void()> forgetPicks;
    // What the 3-D view shows (the display on/off panel edits it); none: nothing is drawn.
    KvDisplayState* display = nullptr;
    // Load graph and error list: their moves marked in the 3-D view (as VarnquilPick's
    // MarkProgramLine and MarkSegment); empty: nothing is marked.
    std::function<bool(int slot, int index)> markProgramLine;
    std::function<void(const std::array<double, 3>& from, const std::array<double, 3>& to)>
        markSegment;
    // Opens the manual and the agreement's saved text; none: the main object's (the desktop's).
    KvDocumentOpener* documents = nullptr;
    // The font the panels are drawn with, which dialogs sized to their captions measure with
    // (the GUI host); none: the CP932 byte widths of a run without a window.
    vq::TextMeasure* textMeasure = nullptr;
    // The view's GL context, which the tool window's and the picker's previews are compiled in;
    // empty: they stay data.
    KvGLHandle gl{};
};

class KvGLMenu {
public:
    // Creates the panels that exist, without showing any.
    KvGLMenu(VarnquilGL& main, KvParam& settings, KvGLMenuEnv env);
    ~KvGLMenu();
    KvGLMenu(const KvGLMenu&) = delete;
    KvGLMenu& operator=(const KvGLMenu&) = delete;

    // Puts a panel into its slot and creates its window, hidden; the manager owns it.
    void InstallPanel(KvPanel slot, std::unique_ptr<KvDialogBase> panel);
    KvDialogBase* Panel(KvPanel slot) const { return panels_[static_cast<int>(slot)].get(); }
    // The panels that follow the view's picks (the display on/off panel and the tool dialog);
    // the view is given them once the manager exists.
    KvPickPanels& PickPanels();
    KvCalcDlg* CalcPanel() const;
    KvCalcMiniDlg* CompactPanel() const;

    // The frame the window host draws around a panel's client area: the height of its title
    // bar above it and the width of the scroll bar it gets beside it where it scrolls, in
    // pixels (none until told).
    struct PanelFrame {
        int titleBar = 0;
        int scrollBar = 0;
    };
    void SetPanelFrame(const PanelFrame& frame) { panelFrame_ = frame; }
    // Places every panel with its top-left corner at (x, area top + 5), moved left and up as far
    // as needed to lie inside the area less 5 pixels at the right. A panel that would lie over
    // keepClear (the tool bar, with room for a title bar under it) starts below it instead, so
    // that neither hides the other and the tool bar never has to move for a panel. One without
    // the room to stand whole there is kept in the room below the bar (one beside the bar and
    // taller than the area, in the room right of it) and scrolls in it, as a window larger than
    // the area scrolls in the area: no panel lies over the bar.
    void MoveAllWnd(int x, const vq::Rect& area, const vq::Rect& keepClear = {});
    // After the window changed its size and the tool bar kept its place: panels made later line
    // up in the new area, and those that the right edge brought over keepClear, or that scroll in
    // the room beside or below it, take their lined-up place; the others stay where they are,
    // where the user may have put them.
    void KeepPanelsClear(int x, const vq::Rect& area, const vq::Rect& keepClear);
    // Whether every panel (the tool window too, before it is made), lined up by MoveAllWnd with
    // these values, stands whole beside or below keepClear, without scrolling. One whose frame
    // is larger than the area scrolls wherever it stands and does not count.
    bool PanelsStandClear(int x, const vq::Rect& area, const vq::Rect& keepClear) const;
    // The sizes of the panels in pixels, the tool window's too before it is made.
    std::vector<vq::Rect> PanelSizes() const;

    // Makes the panel (or none) the active one; see the back history in KvGLMenu.cpp.
    void Activate(KvDialogBase* panel, bool pushBack);
    void ActivatePrevious();
    void RefreshActive();
    KvDialogBase* Active() const { return active_; }
    KvDialogBase* Previous() const { return previous_; }
    KvDialogBase* Older() const { return older_; }

    // The key hook: Tab (backwards with Shift), Up and Down move the focus inside the active
    // panel unless it runs a modal child. True when the key was used.
    bool OnKey(const vq::KeyEvent& key);

    // The recent-project list changed (a project was opened or saved): the menu follows it.
    void UpdateRecentMenu();

    // Every command of the main menu and the tool bar.
    void OnMenuCommand(int command);
    // Whether the command reaches a handler now (the menu shows the others disabled).
    bool IsCommandEnabled(int command) const;
    // While it answers true (a long operation runs) every command is refused. The manager
    // starts with the main object's busy gate.
    void SetBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }

    // Files dropped on the main window, opened one after another in their order; a calculation
    // panel on show is hidden first.
    void OnDropFiles(const std::vector<std::string>& paths);

    // The file and help commands; each returns 1 when it did its work.
    int OpenWorkFile();
    int OpenNCFiles();
    int ShowHelp();

    // Load graph and error list (KvGLMenuGraph.cpp).
    KvGraphDlg* GraphPanel() const;
    KvNCErrorDlg* ErrorPanel() const;
    // The error list shows its first error and becomes the active panel.
    void ShowErrorList();
    // The project on show was closed or replaced: the view keeps nothing of it (its picks, the
    // tool and holder an error of its list showed) and the error list forgets its errors.
    void ForgetProjectView();

private:
    struct CommandRow;
    // What the calculation panel asks of the manager.
    class CalcPanels;
    // What the compact panel forwards to the calculation panel.
    class CompactOwner;
    // What the main object's open-file dispatch asks of the manager.
    class MainPanels;
    static const CommandRow* FindCommand(int command);
    bool Available(const CommandRow& row) const;
    void ActivateSlot(KvPanel slot);
    void FocusMainWindow();
    KvDocumentOpener& Documents() const;
    void CreatePanels();
    // Load graph and error list (KvGLMenuGraph.cpp): what the panels reach of the main object.
    class GraphServices;
    class ErrorServices;
    void CreateGraphPanels();
    void OnGraph(int command);
    void OnErrorList(int command);

    // Handlers of the command table.
    void OnWorkOpen(int command);
    void OnNcOpen(int command);
    void OnQuit(int command);
    void OnView(int command);
    void OnMachine(int command);
    void OnHelp(int command);
    void OnAbout(int command);
    void OnRecentClear(int command);
    void OnCalc(int command);
    void OnPick(int command);

    // New project (KvGLMenuProjectNew.cpp): the new-project panel, its command, and the machine
    // file the panel reads as the project's machine (the machine panel reads it; nullopt when
    // it cannot).
    void CreateProjectNewPanel();
    KvProjectNewDlg* ProjectNewPanel() const;
    bool ConfirmSheetMachine(const std::string& name, const std::string& folder);
    void OnProjectNew(int command);
    // The project replaced by an empty one with the settings' machine (see KvProject::NewProject
    // for the question); 0 when the user keeps the current one.
    int NewProjectFor(bool wizardCheck);
    std::optional<std::string> LoadProjectMachine(const std::string& pathOrName);

    // The project wizard (KvGLMenuWizard.cpp) and its command; what it reaches of the main
    // object and the other panels is made before it and goes after it.
    class WizardShell;
    static void DeleteWizardShell(WizardShell* shell);
    std::unique_ptr<WizardShell, void (*)(WizardShell*)> wizardShell_{nullptr, &DeleteWizardShell};
    void CreateWizardPanel();
    KvProjWiz* WizardPanel() const;
    void OnWizard(int command);

    // The model-to-Z-map panel (KvGLMenuModels.cpp); OpenModel hands it a model file of the
    // open-file dispatch (cadModel: IGES or STEP) and makes it active.
    void CreateModelPanel();
    KvZMapSTLDlg* ModelPanel() const;
    void OnStlConvert(int command);
    int OpenModel(const std::string& path, bool cadModel);
    // The per-process stock panel (KvGLMenuModels.cpp), which converts the sheet's shape set
    // through the model panel; ShowStockPanel makes it active with the back stack.
    void CreateStockPanel();
    void ShowStockPanel();
    int ConvertShapeSet(const std::string& folder, const std::string& material,
                        const std::vector<std::string>& names);

    // Stock without a model (KvGLMenuStock.cpp): the stock box and cylinder panel, its command,
    // and the reverse-side work dialog (modal over the project panel); 1 when it ended with OK.
    void CreateStockBoxPanel();
    KvZmpDlg* StockBoxPanel() const;
    void OnWorkNew(int command);
    int RunReverseSide();
    // A panel that closes itself: the one active before comes back, or none.
    void ClosePanelToPrevious();

    // The work-edit panel (KvGLMenuWorkEdit.cpp): what it reaches of the main object is made
    // before it and goes after it.
    class WorkEditHost;
    static void DeleteWorkEditHost(WorkEditHost* host);
    std::unique_ptr<WorkEditHost, void (*)(WorkEditHost*)> workEditHost_{nullptr,
                                                                         &DeleteWorkEditHost};
    void CreateWorkEditPanel();
    void OnWorkEdit(int command);

    // Environment window (KvGLMenuEnv.cpp).
    void CreateEnvironmentPanel();
    void OnEnvironment(int command);

    VarnquilGL& main_;
    KvParam& settings_;
    KvGLMenuEnv env_;
    std::function<bool()> busy_;
    // Before the panels: the panels keep references to them to their end.
    // What the tool pages (the tool window's and the picker's) ask of the shell.
    class ToolServices;
    std::unique_ptr<ToolServices> toolServices_;
    // The head names the machine panel and the head dialog offer: the holders of the library the
    // tool window edits.
    class HeadNames;
    std::unique_ptr<HeadNames> headNames_;
    std::unique_ptr<VarnquilCalcShell> calcShell_;
    std::unique_ptr<CalcPanels> calcPanels_;
    // The parameter dialogs of the calculation panel; also the tool dialog's block editor.
    std::unique_ptr<KvCalcEditors> calcEditors_;
    std::unique_ptr<CompactOwner> compactOwner_;
    std::unique_ptr<MainPanels> mainPanels_;
    // The display on/off panel and its tool page (KvGLMenuOnOff.cpp). What the panel reaches
    // outside itself, and the picks it follows, outlive the panel.
    class OnOffParts;
    void CreateOnOffPanel();
    void OnOnOff(int command);
    KvOnOffDlg* OnOffPanel() const;
    // The on/off panel is the active one with its tool page on show.
    bool IsOnOffActive() const;
    static void DeleteOnOffParts(OnOffParts* parts);
    std::unique_ptr<OnOffParts, void (*)(OnOffParts*)> onOffParts_{nullptr, &DeleteOnOffParts};

    // Load graph and error list: before the panels, which keep references to them.
    std::unique_ptr<GraphServices> graphServices_;
    std::unique_ptr<ErrorServices> errorServices_;
    // The model panel's converter: before the panels, the panel keeps a reference to it.
    std::unique_ptr<KvModelConverter> modelConverter_;
    std::array<std::unique_ptr<KvDialogBase>, static_cast<int>(KvPanel::kCount)> panels_;
    KvDialogBase* active_ = nullptr;
    KvDialogBase* previous_ = nullptr;
    KvDialogBase* older_ = nullptr;
    bool shiftHeld_ = false;
    // Where MoveAllWnd lined the panels up: a panel made later takes its place there.
    void PlacePanel(KvDialogBase& panel) const;
    // Where MoveAllWnd puts a panel: its client area, and the room its frame is kept in and
    // scrolls in (empty where it stands whole, or has the whole area).
    struct LinedUp {
        vq::Rect place;
        vq::Rect keptIn;
    };
    // For a panel of the size: the x of its top-left corner, the area it stays in, the room it
    // keeps clear.
    LinedUp LinedUpPlace(const vq::Rect& size, int x, const vq::Rect& area,
                         const vq::Rect& keepClear) const;
    int placeX_ = 0;
    vq::Rect placeArea_;
    vq::Rect keepClear_;
    PanelFrame panelFrame_;

    // Tools and holders (KvGLMenuTools.cpp): the tool window, made on first use.
    // What the tool window and the calculation panel's tool picker are handed of the shell.
    KvToolWindowEnv ToolWindowEnv() const;
    KvToolDlg& ToolWindow();
    void OnTools(int command);
    void SelectToolForStep(const KvToolSelectRequest& request);
    std::vector<std::string> HolderNames() const;
    // Where the tool preview stands when the window is made: the opened project's start.
    std::array<double, 3> toolStart_{};

public:
    // The work-edit panel, the window its range follows the view's picks with, and showing it
    // filled from the project's work (1), or not when the project has no work (0).
    KvZMapEdit* WorkEditPanel() const;
    KvZMapEditRange* WorkEditRange() const;
    int ShowWorkEdit(bool remember);

    // The project panel and its commands (KvGLMenuProject.cpp).
    KvProjDlg* ProjectPanel() const;
    // The open-project command's file choice and opening; 1 when a project was opened.
    int OpenProjectFile();

private:
    class ProjectOwner;
    void CreateProjectPanel();
    void OnProjectOpen(int command);
    void OnProjectDetail(int command);
    void OnProjectSave(int command);
    void OnRecentProject(int command);
    void ShowProjectDetails();
    // After a project was opened: its tools merged into the library when LOAD-TOOL asks.
    void MergeProjectTools();
    void ResetCalcReport();
    std::unique_ptr<KvProjDlgOwner> projectOwner_;
};
