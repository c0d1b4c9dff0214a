#pragma once

// The main object: the one controller of the main program. It owns the message catalogue, the
// settings, the current machine, the NC run state, the current project and the four Z-maps,
// composes them into the application context for the lower layers, and carries the operations
// every file of the program goes through: the open-file dispatch, NC loading into the project's
// slots, the start positions, the action after a sheet import, the quit question and the one
// exit path.
//
// The window is not its own: the start-up routine gives it a view (VarnquilView) once the GUI
// host exists; in batch mode there is none and nothing is drawn. Work that later parts of the
// shell do (importing sheets and schedules, converting models, the calculation run) is reached
// through registered file handlers and the calculation interface, so the dispatch's rules stay
// here.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/KvBusyGate.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvMaterialTable.h"
#include "foundation/KvMsgCatalog.h"
#include "geometry/KvCoordValue.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCState.h"
#include "nc/reports/KvNCErrorItems.h"
#include "project/KvProjectServices.h"
#include "project/KvWorkMaps.h"
#include "shell/app/KvDocumentOpener.h"
#include "shell/app/KvSubProShellServices.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace vq {
class AppContext;
}
class KvCalcSetData;
class KvGLHandle;
class KvModelToZmap;
class KvModelToZmapHost;
class KvModelConverter;
class KvNCData;
class KvParam;
class KvProject;
class KvSheetBookCells;
class KvSubProDlg;
class KvWorkMeshBuilder;
struct KvNCViewEnv;
struct KvNCState;
struct KvProjectCalcEnv;

// The calculation run over the project's steps. 1 when it ran to its end (errors found in NC
// programs are results), 0 when it was refused or failed.
class KvCalcLauncher {
public:
    virtual ~KvCalcLauncher() = default;
    virtual int RunAll(KvProject& project) = 0;
};

// What the main object asks of the 3-D window; absent in batch mode.
class VarnquilView {
public:
    virtual ~VarnquilView() = default;
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Redraw() = 0;
    virtual void FitView() = 0;
    // What the project's programs and shapes are drawn with: the view's GL context (cleared
    // when the view goes) and its Z-map mesh builder.
    virtual KvGLHandle GL() = 0;
    virtual KvWorkMeshBuilder* Meshes() = 0;
    // What is shown: the tool display bits and the NC display mode (a calculation run sets
    // them as its steps end).
    virtual void SetToolMode(int bit, bool on) = 0;
    virtual void SetNcMode(int mode) = 0;
    // The pick highlight and the measure line hidden: the programs they stood on are gone.
    virtual void HidePicks() = 0;
};

// What the open-file dispatch asks of the dialog manager; absent without a window.
class VarnquilPanels {
public:
    virtual ~VarnquilPanels() = default;
    // A new project written by the new-project panel under its name in its folder; 1 written.
    virtual int CreateProject() = 0;
    // The active panel shows its data again.
    virtual void RefreshActive() = 0;
    // The calculation panel shows the step's tool; shows the steps again, its tool picker reading
    // the tool files anew (they may have changed).
    virtual void ShowProcessTool(int step) = 0;
    virtual void RefreshCalcRows() = 0;
    // The block the calculation parameter editor shows now, which NC programs loaded with
    // defaults take.
    virtual void CopyCalcDefaults(KvCalcSetData& block) const = 0;
    // The machine of a project made from a sheet confirmed or changed by the user (the name and
    // folder only shown); false when the user did not confirm.
    virtual bool ConfirmSheetMachine(const std::string& name, const std::string& folder) = 0;
    // The stock settings panel becomes the active one.
    virtual void ShowStockSettings() = 0;
    // The machine panel shows the machine again (it was read anew).
    virtual void RefreshMachine() = 0;
    // The calculation panel's own start on the current project, the compact panel showing it
    // too, so that their ticks, status line and report buttons follow the run; 1 when the run
    // went to its end.
    virtual int StartCalculation() = 0;
    // What CSV-WINDOW shows once a sheet or schedule became the project: 1 the project panel,
    // 2 the calculation panel, 3 the compact calculation panel; nothing for other values.
    virtual void ShowImportedProject(int window) = 0;
    // A sheet or schedule replaced the project: the view and the error list keep nothing of the
    // old one.
    virtual void ForgetProject() = 0;
};

// What the main object is built with besides the command line.
struct VarnquilEnv {
    // Ends the program; std::exit when empty. Tests record the code and return.
    std::function<void(int code)> exitProgram;
    // Replaces the calculation run over the project (tests); none: the run itself.
    KvCalcLauncher* calculation = nullptr;
    // The folder of the running program (Sheetreader lies there).
    std::string programFolder;
    // Settings read from this file instead of the data folder's (tests).
    std::optional<std::string> settingsFile;
};

class KvCalcRunShellServices;
class KvToolDlg;
class KvMirrorNCDlg;

class VarnquilGL : public KvSubProShellServices, public KvProjectShellServices {
public:
    static constexpr const char* kDefaultTitle = "Varnquil (x64)";
    // The window may not be made smaller than this, nor larger than the screen.
    static constexpr int kMinWindowWidth = 640;
    static constexpr int kMinWindowHeight = 480;
    static constexpr int kSheetreaderTimeoutMs = 10 * 60 * 1000;

    // Results of OpenFile.
    enum OpenResult { kOpenDone = 1, kOpenNotDone = 0, kOpenMissing = -1, kOpenCannotShow = -2 };
    // Existence checks of OpenFile.
    enum ExistCheck { kNoCheck = 0, kSilentCheck = 1, kReportCheck = 2 };

    // A handler of an extension (upper case, with its dot): the dispatch's result.
    using FileHandler = std::function<int(const std::string& path, bool exitAllowed)>;

    // Builds everything in start-up order and installs it into the context (which must outlive
    // the object). batch: the run has no window; message boxes go to standard error.
    VarnquilGL(vq::AppContext& context, VarnquilEnv env, bool batch);
    ~VarnquilGL() override;
    VarnquilGL(const VarnquilGL&) = delete;
    VarnquilGL& operator=(const VarnquilGL&) = delete;

    // The one way the program ends: the code goes to the process exit, nothing is freed one by
    // one.
    void ExitProgram(int code);
    // Ends the program with exit code 1 after an exception escaped its work (text: what failed
    // and why): the text goes to standard error and into the error report when one is open,
    // which is then put in place.
    void EndAfterFailure(const std::string& text);
    // "終了しますか？": on OK the settings file is written and the program ends with 0.
    void ConfirmQuit();
    // The two halves of ConfirmQuit: the question (true for OK), and the end after it.
    bool AskToQuit() const;
    void Quit();
    bool IsBatch() const { return batch_; }

    // The window's size in pixels: the settings' WINDOW-WIDTH and -HEIGHT within the minimum and
    // the screen (a screen of 0 x 0 does not limit).
    static std::array<int, 2> ClampWindowSize(int width, int height, int screenWidth,
                                              int screenHeight);

    // The window's view (null when it goes): the project draws with its GL context from now on.
    void SetView(VarnquilView* view);
    // Makes the handler decide for files whose extension begins with the prefix.
    void RegisterFileHandler(const std::string& extensionPrefix, FileHandler handler);

    // Open-file dispatch (VarnquilOpenFile.cpp).
    int OpenFile(const std::string& path, bool fitView, int existCheck, bool exitAllowed);
    // Runs Sheetreader on the workbook; true with the CSV's path when it ended with 0.
    bool ConvertSheetToCsv(const std::string& sheetPath, std::string& csvPath);
    // After a project was built from an instruction sheet or a schedule.
    void AfterLoadAction(bool exitAllowed);
    // Builds the project from an instruction sheet of the settings' variant
    // (VarnquilOpenSheet.cpp): the mirrored family's options asked first (not in batch runs),
    // the sheet imported, the shapes its family keeps beside it taken or converted, the machine
    // read, the project saved (beside the sheet with CSV-PRJ-FOLDER, else in the project
    // panel's folder) and its programs loaded. kOpenDone; kOpenNotDone when the options or the
    // machine confirmation are cancelled or the sheet is refused (the project as it was), when
    // the machine or a save the shapes need fails (said why), and in batch runs when a program
    // is missing (named).
    int OpenSheetCsv(const std::string& csvPath);
    // Builds the project from a schedule (.SCHD) the same way: imported, the machine read, the
    // Z-map of the schedule's name beside it taken as the work, the programs loaded and the
    // project saved under the schedule's name.
    int OpenSchedule(const std::string& path);
    // The calculation over the project's selected steps; ends the program with 1 in batch mode
    // when it was refused or failed, or when an optimised program failed its check, the reason
    // on standard error. 1 when it ran to its end.
    int RunCalculation();
    // Names on standard error every optimised program that failed its check; true when none did.
    bool TellFaultyPrograms() const;

    // NC loading (VarnquilLoadNC.cpp). splitMode: 0 no, 1 yes, 2 as SUBPRO-MODE, -1 as PRB-MODE.
    int LoadNCFile(const std::string& path, bool askReload, bool takeDefaults, bool toolComments,
                   int splitMode);
    int LoadPlotFile(const std::string& path);
    int LoadCsdFile(const std::string& path);
    void RecalcStartPositions() override;
    void CloseAllNC() override;
    // The step's display built again from its program as it is now, from its start position,
    // and the view redrawn; nothing for a program that is not one of the project's steps.
    void RedisplayStep(KvNCData& program);
    // Any program's display (a step's or an optimised one's) built again from the start.
    void RedisplayProgram(KvNCData& program, KvCoordPoint start);

    // Services of the lower layers.
    void FitView() override;
    void RedrawView() override;
    // The calculation panel follows the step's tool and the steps; nothing without one.
    void ShowProcessTool(int step) override;
    void RefreshCalcDialog() override;
    // The dialog manager attaches the tool window once it exists (nullptr when it goes): it
    // edits the libraries below, follows their reloads and draws its preview in the view.
    void SetToolWindow(KvToolDlg* window) { toolWindow_ = window; }
    KvToolDlg* ToolWindow() const { return toolWindow_; }
    // The dialog manager attaches itself once its panels exist (nullptr when it goes). Without
    // it NC programs loaded with defaults take the settings' default block.
    void SetPanels(VarnquilPanels* panels) { panels_ = panels; }
    void StartCalculation() override { RunCalculation(); }
    int ReloadToolLibrary() override;
    void RefreshToolsAndMachine() override;
    void SetPaneText(int pane, const std::string& text) override;
    void SetMainTitle(const std::string& title) override;

    KvProject& Project() { return *project_; }
    KvParam& Settings() { return *settings_; }
    KvMachineSettings& Machine() { return machine_; }
    KvToolLibrary& Tools() { return tools_; }
    KvHolderLibrary& Holders() { return holders_; }
    // The folder of the running program, where its companion programs lie.
    const std::string& ProgramFolder() const { return env_.programFolder; }
    // The run's material table (read from the tool folder at start-up; the environment window
    // edits it).
    KvMaterialTable& Materials() { return materials_; }
    // Stamps models into the project's Z-maps (the model panel's step).
    KvModelToZmap& ModelToZmap() { return *modelToZmap_; }
    // The surroundings of a calculation over the project: its tables, the work and the batch
    // flag; the caller adds its window's parts.
    KvProjectCalcEnv CalculationEnv();
    KvNCState& NCState() { return ncState_; }
    // Opens documents in the program the desktop has for them.
    KvDocumentOpener& DocumentOpener() { return documentOpener_; }
    // The view's side of a calculation run (the optimised programs shown as each step ends, the
    // work the run saved opened for display), which the panels pass the run's calls on to.
    KvCalcRunShellServices& ViewRun() { return *runShell_; }
    KvSubProDlg& SubProgramDialog() { return *subProDlg_; }
    KvZmap2& WorkMap() { return work_; }
    // Held while a long operation pumps messages; the menu and the panels refuse their commands
    // meanwhile. Also in the context.
    KvBusyGate& BusyGate() { return busyGate_; }
    KvZmap2& ProductMap() { return product_; }
    KvZmap2& ReferenceMap() { return reference_; }
    // The size the window is opened with (0 x 0 in batch mode).
    std::array<int, 2> WindowSize() const { return windowSize_; }
    // Rebuilds a program's display data (lengths, times, paths) from the start position,
    // following its sub-program calls into the project's programs.
    void BuildDisplay(KvNCData& program, KvCoordPoint start);

private:
    int OpenProjectFile(const std::string& path);
    // The project's machine file in the project's tool folder, or in the settings' one.
    std::string ProjectMachinePath() const;
    // Reads the project's machine over the run's one, which then bears its name; the machine
    // panel shows it. False (the machine as it was) when the file cannot be read.
    bool LoadProjectMachine();
    // Imported sheets and schedules (VarnquilOpenSheet.cpp).
    class SheetShapes;
    std::string SheetProjectFolder(const std::string& sheetFolder) const;
    // The imported project's machine; false after a message when it cannot be read.
    bool LoadSheetMachine();
    void KeepTurnedWork();
    void ApplyMirrorRules(const KvMirrorNCDlg& options);
    bool LoadImportedPrograms(const char* missingText);
    int LoadWorkShape(const std::string& extension, const std::string& path);
    int LoadZmapWork(const std::string& path);
    // A RUZ grid converted into the project's default work file and shown as the work.
    int LoadRuzWork(const std::string& path);
    // Step 6 of LoadNCFile for one program; false stops the loading.
    struct LoadPass;
    bool LoadOneProgram(LoadPass& pass, int i);
    int FirstFreeSlot() const;
    KvNCViewEnv ViewEnv();
    // The view's GL context; none without a view.
    KvGLHandle GL() const;

    vq::AppContext& context_;
    VarnquilEnv env_;
    bool batch_;
    KvMsgCatalog catalog_;
    std::unique_ptr<KvParam> settings_;
    KvMachineSettings machine_;
    KvToolLibrary tools_;
    KvHolderLibrary holders_;
    KvMaterialTable materials_;
    KvNCState ncState_;
    KvZmap2 work_, product_, reference_, variant_;
    KvWorkMaps maps_;
    // The project converts the models of its STL blocks with it: made first, gone last.
    class ModelHost;
    std::unique_ptr<KvModelToZmapHost> modelHost_;
    std::unique_ptr<KvModelConverter> modelConverter_;
    std::unique_ptr<KvModelToZmap> modelToZmap_;
    std::unique_ptr<KvProject> project_;
    std::unique_ptr<KvSubProDlg> subProDlg_;
    std::array<int, 2> windowSize_{0, 0};
    VarnquilView* view_ = nullptr;
    std::map<std::string, FileHandler> handlers_;
    KvBusyGate busyGate_;
    KvDesktopOpener documentOpener_;
    KvToolDlg* toolWindow_ = nullptr;
    VarnquilPanels* panels_ = nullptr;
    // While the CSV Sheetreader made from a book is opened: where its cells lie in the book.
    const KvSheetBookCells* convertedBook_ = nullptr;
    // What a calculation run shows in the view (none in batch mode).
    class ViewRunShell;
    std::unique_ptr<KvCalcRunShellServices> runShell_;
    // A run without a window keeps its errors here and saves them beside its report, as the
    // window's error list does, so that the project opens with them later.
    class WindowlessRunShell;
    KvNCErrorItems errors_;
    std::unique_ptr<KvCalcRunShellServices> windowlessRun_;
};
