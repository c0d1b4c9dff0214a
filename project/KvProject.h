#pragma once

// The current project of the main program: up to 300 machining steps (processes), each an NC
// program with its tool, head and calculation block, the optimised program of each step, the
// machine file, the work and product shapes, the common calculation block, the tool-changer
// table, the work alteration display, the instruction sheet or schedule it was imported from
// and the wizard's state. Exactly one exists; the main object creates it at start-up and every
// operation that opens, creates or imports a project resets it first.
//
// Slots: 0..299 hold the processes as loaded, 300..599 their optimised programs (process i at
// 300 + i); every slot holds a program object from construction on, and a slot is in use while
// its program is valid. A program takes room for its lines only when one is loaded, so an empty
// project stays small. The run's error report is made on demand.
//
// The project is the NC core's, the calculation run's and the tool library's view of "the
// current project" (the service interfaces it implements).

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/KvAlterSettings.h"
#include "foundation/KvAtcTable.h"
#include "foundation/KvCalcComData.h"
#include "foundation/KvGLHandle.h"
#include "geometry/KvCoordValue.h"
#include "nc/program/KvNCProjectServices.h"
#include "nc/run/KvCalcRunServices.h"
#include "project/KvWorkData.h"
#include "tooling/KvLibraryFiles.h"

class KvErrorFile;
class KvHolderLibrary;
class KvMachineSettings;
class KvNCData;
class KvNCErrorList;
class KvParam;
class KvProjectShellServices;
class KvSheetBookCells;
class KvTextFile;
class KvToolLibrary;
class KvToolRecord;
class KvStlConverter;
struct KvErrorReportSettings;
struct KvNCRunEnv;
struct KvNCState;
struct KvReportRows;
struct KvStlRequest;

// What the project is built with: the NC run state, the model conversion and the settings
// (required), the current machine, the shell's panels and the main object's Z-maps (each may be
// absent), and how the program ends.
struct KvProjectEnv {
    // The work offset, sub-program mode and call chain its programs are read and drawn with.
    KvNCState& ncState;
    // Turns the model of a project file's STL block into the work.
    KvStlConverter& stlConverter;
    KvParam* settings = nullptr;
    const KvMachineSettings* machine = nullptr;
    KvProjectShellServices* shell = nullptr;
    KvWorkMaps* maps = nullptr;
    // The tool library, for the stick-outs of the report and the export of the project's
    // tools; may be absent.
    KvToolLibrary* tools = nullptr;
    // The holder library, for the export of the project's holders; may be absent.
    KvHolderLibrary* holders = nullptr;
    // Ends the program with the exit code (an error in batch mode); std::exit when empty.
    // Tests inject one that records the code and returns.
    std::function<void(int code)> exitProgram{};
};

// The wizard's state (project keys WIZ-...).
struct KvWizardState {
    std::string baseFolder;  // WIZ-BASE-FOLDER
    std::string toolFolder;  // WIZ-TOOL-FOLDER: the project's own tool folder
    std::string work1;       // WIZ-WORK1
    std::string work2;       // WIZ-WORK2
    std::string sheet;       // WIZ-XLS
    std::string ncFolder;    // WIZ-NC-FOLDER
    std::string saveFolder;  // WIZ-SAVE-FOLDER
    int transWork1 = 0;      // WIZ-TRANS-WORK1
    int transWork2 = 0;      // WIZ-TRANS-WORK2
    int transSheet = 0;      // WIZ-TRANS-XLS
    int sheetType = 0;       // WIZ-XLS-TYPE
    int material = 0;        // WIZ-MATERIAL

    bool operator==(const KvWizardState&) const = default;
};

// How the project is named while it is edited: the name and folder the user typed, the path it
// was opened or created under and whether the next save has changes to write. The project
// panel edits these; the save and the panel's leave step build the file path from them.
struct KvProjectNaming {
    std::string name;        // base name of the project file
    std::string folder;      // folder of the project file
    std::string openedPath;  // path the project was opened or created under
    int modified = 0;        // 1 while the project has changes the next save must write
};

// A line of the project panel's NC list: the process slot it stands for and the NC file's name
// with extension, without folder.
struct KvNcListLine {
    int slot = 0;
    std::string name;

    bool operator==(const KvNcListLine&) const = default;
};

// The window of the work and product Z-maps that the display objects draw.
struct KvDisplayRange {
    int enabled = 0;
    double xUpper = 0, xLower = 0, yUpper = 0, yLower = 0;
};

// The names an instruction-sheet import starts from and gives back (KvProject::ImportSheet).
struct KvSheetNames {
    std::string project;   // in: the sheet's base name; out: the name the sheet gives
    std::string work;      // the shape name, the same way
    std::string material;  // out: the material of the sheet variant that names one, else empty
};

// Where an instruction-sheet import found its steps, so that their results go back onto their
// own lines: the file the step records were read from (the sheet, or the data file it names)
// and, by each step's NC file, the line its record starts on (counted from 0). The NC file
// names the step because no two steps share one and it stays with the step when steps move.
struct KvSheetSteps {
    std::string file;
    std::map<std::string, int> firstLines;
};

class KvProject : public KvToolProjectServices,
                  public KvNCProjectServices,
                  public KvCalcRunMessages,
                  public KvCalcRunPrograms {
public:
    static constexpr int kMaxProcesses = 300;
    static constexpr int kOptimizedBase = 300;
    // The project file's name of a process is its index + 1, so PROCESS lies in 1..300.
    static constexpr int kFirstProcessNumber = 1;
    // Said when a process number lies outside them.
    static constexpr const char* kProcessRangeText =
        "工程番号 %d は使用できません。工程は 1 から 300 までです。";

    explicit KvProject(KvProjectEnv env);
    ~KvProject() override;
    KvProject(const KvProject&) = delete;
    KvProject& operator=(const KvProject&) = delete;

    // The empty project: no path, the settings' machine file, common block and alteration
    // settings (without their Z-map), the machine's tool-changer table, no processes, no wizard
    // state. The own-tool-file flag stays. Returns 1.
    int Reset();

    // Paths and names.
    std::string GetPath() const override { return path_; }
    // The project file's path as the project panel decides it: emptied after a rename, so that
    // the next save builds it anew from the folder and the name.
    void SetPath(std::string path) { path_ = std::move(path); }
    // The base name of the project file, without folder and extension.
    std::string GetName() const override;
    // Drive and folder of the project file, ending with its separator.
    std::string GetFolder() const override;
    // "<folder><name>.lst" (HTML-ERROR 0) or ".htm"; in the folder of the imported sheet when
    // it was imported as sheet variant 3. Empty when the project has no path.
    std::string GetErrorFilePath() const;
    // "<folder><name>.zmp"; empty when the project has no path.
    std::string GetDefaultWorkPath() const;
    // The work Z-map saved after the last process: the work path numbered with the count of
    // valid programs.
    std::string GetLastWorkPath() const;
    bool HasWork() const { return !workPath.empty(); }

    // Processes.
    // Empties every program (as loaded and optimised) with the settings' default block; no
    // processes, sub-program mode 0. Returns 1.
    int ClearNC();
    // The index of the slot that already holds the name (case-sensitive): that index. Else the
    // first slot without a name takes it (the count grows to cover it) and -1; -2 when none is
    // free.
    int AddNCName(std::string_view name);
    // The first slot whose file name equals the name without regard to ASCII case; -1 when none.
    int FindNCFile(std::string_view name) const;
    // The first valid program among slots 0..count-1 with that program (O) number.
    KvNCData* FindProgram(int count, int programNumber);
    // The first program among slots 0..count-1 that uses canned cycles and whose last cycle
    // code is the given one.
    KvNCData* FindCycleProgram(int count, int cycleCode);
    // Opens an empty process at the index, moving the later ones (and their optimised
    // programs) one slot up. Refused with a message, nothing moved, when all 300 slots are in
    // use, since the last process would be lost: 0 then, else 1.
    int InsertNC(int index);
    // Removes the process at the index, moving the later ones down; slot 299 becomes empty.
    int RemoveNC(int index);
    // One line for every slot that names an NC file, in slot order. A project read with a gap
    // in its process numbers has lines whose slot is not their position, so every edit goes
    // through the line's slot.
    std::vector<KvNcListLine> NcListLines() const;
    // Swaps the processes (and their optimised programs) of two slots; each takes its new slot
    // and is marked for a new display. 0 for a slot outside the processes.
    int SwapProcesses(int a, int b);
    // The optimised program of process i, emptied and ready for a load.
    KvNCData& PrepareOptimizedSlot(int i);
    // Loads an optimised NC program into process i's optimised slot: its block is the
    // process's (NC-COLOR by OPT-NC-COL, long moves never divided) and it starts where the
    // process starts. 1 when the path is empty or the program was loaded; 0 when the file has
    // no lines or cannot be loaded, -1 when memory ran out while it was read (said), the slot
    // then left empty.
    int LoadOptimizedNC(int i, const std::string& path) override;
    // Loads the NC program of every process that names a file, in slot order (a main program
    // before the sub-programs it calls), each at its slot with its first slot and the diameter
    // of its tool, interpreted and displayed from its start position (stored in it, as
    // LoadNCFile stores it). 1; 0 after a message naming the first file that could not be
    // loaded (the processes before it stay loaded).
    int LoadPrograms();
    // Loads process i's named NC program and, with display, builds its display from its start
    // position (a caller that loads every program builds them all afterwards, with
    // RecalcStartPositions); false when it cannot be read. With toolComments the program's tool
    // comments give its tool data, and the machine's head set (AUTO-HEAD-SET) becomes its
    // holder.
    bool LoadProgram(int i, bool toolComments = false, bool display = true);
    // Loads the program an import named for process i, interpreted from the process's start
    // position (it carries none of its own yet), without its display: the importer builds all
    // of them with RecalcStartPositions once every program is read.
    bool LoadImportedProgram(int i);
    // Removes every valid work-script process; their number.
    int RemoveScriptProcesses();
    // Selects exactly the work-script processes and starts the calculation over them; their
    // number (0: nothing started).
    int RunScriptProcesses();
    // TOOLX-TOL of every valid process.
    void SetToleranceAll(double value);
    // Makes the tool the tool of process i (see KvProject.cpp); returns 1.
    int SetTool(int i, const KvToolRecord& tool, bool update);
    // Copies the machine's tool-changer table when the project's has no pockets.
    void InitAtcTable();
    // Interprets process i's loaded text again with the tool diameter (its first T word found
    // anew) and rebuilds its display from its start position: after the tool changer's radius
    // offsets changed under a program with cutter compensation.
    void ReinterpretProcess(int i, double diameter);

    // Work scripts (KvWorkScriptWriter.cpp): small files that stand as processes and change
    // the work instead of cutting it. The kinds: kTurnScript turns the work over (values: the
    // stock sizes X, Y, Z; the target is a folder) and shows the turned work; kCheckScript
    // checks it against the product's side A or, with a first value of 1, B (target: a
    // folder); kWorkChangeScript loads the stored work of that name, or for "STOCKs" adds the
    // numbered works of the values up to the first negative one, 20 at most (target: a name
    // in the project's folder). The process (its index) gets the script's path. 0 for an
    // unknown kind; 0 after a message for a process outside the 300, a name that is no plain
    // file name, a work change of a project without a folder or a file that cannot be written.
    // Then the process keeps its path.
    static constexpr int kTurnScript = 0;
    static constexpr int kCheckScript = 1;
    static constexpr int kWorkChangeScript = 2;
    int WriteWorkScript(int type, std::span<const double> values, const std::string& target,
                        int process);

    // Instruction sheets (KvProjectSheet.cpp). Builds a project from the sheet CSV of the
    // variant (the settings' CSV-TYPE): one process per step with its NC file, tool name,
    // angles and start position, and the header's names, home position, NC folder, stock and
    // material. The sheet is read into a fresh project that replaces this one only when the
    // whole sheet was taken: 1 then (perhaps with no process); 0, with this project as it was,
    // when the sheet cannot be read, its settings name no NC column, the user cancels, a
    // step's number lies beyond the 300 processes, a cell names a path outside the sheet's
    // folder or the NC folder, or a cell holds no number or a size no tool can have (the reason
    // shown, naming the cell). productFolder is where the product Z-maps go. Tools and holders
    // the sheet added or changed are saved to their library files. book: where the CSV's cells
    // lie in the book Sheetreader made it from, so that a cell is named as the book has it;
    // null for a CSV the user gave.
    int ImportSheet(const std::string& csvPath, int variant, const std::string& productFolder,
                    KvSheetNames& names, const KvSheetBookCells* book = nullptr);
    // Saves the tool and holder libraries a sheet's project changed into their files, so that a
    // later run of the same sheet finds them there; a file that cannot be written is reported.
    void SaveSheetLibraries();
    // Schedules (KvProjectSchedule.cpp). Builds a project from a controller's .SCHD job list:
    // one process per program line with its NC file beside the schedule, the start height and
    // head of its stage, the library tool its option line names; the steps of five-axis stages
    // are left out of the calculation. Read into a fresh project that replaces this one only
    // when the whole schedule was taken: 1 then (perhaps with no process); 0, with this project
    // as it was, when the file cannot be read, the settings name no NC column or a program
    // line names a file outside the schedule's folder (the reason shown).
    int ImportSchedule(const std::string& path);
    // The sub-folders of the folder in directory order ("." and ".." left out), at most
    // maximum of them among its first 1000 entries, each cut to 63 bytes.
    static std::vector<std::string> ListSubfolders(const std::string& folder, int maximum);
    // The first file among the folder's first 1000 entries whose name ends in ".MIN" or
    // ".min", its last 7 characters cut off; nullopt when there is none or its name is shorter
    // than 8 characters.
    static std::optional<std::string> FindNCInFolder(const std::string& folder);

    // Start positions.
    // The start point of process i, quantised to the NC resolution: the common start, or with
    // INIT-SEPA the process's own TOOL-INIT-SX/SY/SZ with its first W value added to Z. Out is
    // left as it was for an index outside the processes.
    void GetStartPosition(int i, KvCoordPoint& out) const override;
    // Builds the display data of every loaded program (its lengths and times with it) from
    // where the run moves the tool: a program that another program calls starts where it is
    // called; in sub-program mode every other program goes on from where the one before it
    // left the tool (the first from its process's start position), and takes that start as
    // its start point; in continuous mode each starts at its process's start position. A
    // caller's walk follows its calls into the called programs.
    void RecalcStartPositions();
    // The highest Z of the valid programs (from -1000000) into out; false when all processes
    // start at the common position and that Z lies more than 0.01 above TOOL-INIT-Z.
    bool CheckStartZ(double& highestZ) const;

    // Asks, then takes the start position from the return positions of the listed programs:
    // the first program whose last move gives X, Y and Z sets it (rounded to about four
    // significant digits) and the others are compared with it; the most deviating one (above
    // 0.001 mm) is reported with its line. False, start unchanged, when declined or when no
    // program gives a position (reported).
    bool StartFromReturnPositions(KvCoordOffset& start) const;

    // What the programs and shapes are drawn with: the 3-D view's GL context and Z-map mesh
    // builder (an empty handle and null: nothing is drawn, as in batch mode).
    void AttachDrawing(KvGLHandle gl, KvWorkMeshBuilder* meshes);
    // The error list panel, which every report opened from here on hands its errors to; null:
    // the errors go to the report only (batch mode).
    void SetErrorList(KvNCErrorList* list) { errorList_ = list; }
    KvNCErrorList* ErrorList() const { return errorList_; }

    // Shapes (the display objects of the work and the product).
    KvWorkData& WorkDisplay() { return *workDisplay_; }
    KvWorkData& ProductDisplay() { return *productDisplay_; }
    // Loads the product display from a Z-map file with the project's display range and
    // alteration settings, the side value (1 or 2) and the display offset CAD-OFFSET.
    int LoadProductShape(const std::string& zmapPath, int side);
    // Loads the work display from a Z-map file with the project's display range and alteration
    // settings; 0 when it cannot be read.
    int LoadWorkShape(const std::string& zmapPath);
    // How a Z-map of the project is loaded in the mode (KvWorkData::Mode): within the display
    // range, with the alteration settings and the numbered work file of the last process.
    KvWorkData::ZmapLoad DisplayLoad(int mode) const;
    // The product as it stands before process n: its "A" or "B" variant around the alteration
    // process, or the plain product (loaded again with reload). 0 when the product display has
    // no file.
    int LoadProcessWork(int n, int reload);

    // Error report and wizard.
    // The run's error report: the open one (closed first with recreate), else a new one on
    // GetErrorFilePath titled with the project path; none when there is no path or it cannot
    // be opened.
    KvErrorFile* GetErrorFile(bool recreate);
    // The report a later operation on one program adds to (a recalculation from the load
    // graph): the open one, else the report on GetErrorFilePath opened for appending whatever
    // ERROR-ADD says, so that the run's report is never lost; none as GetErrorFile.
    KvErrorFile* AppendErrorFile();
    KvErrorFile* OpenErrorFile() override { return GetErrorFile(true); }
    // Finishes and closes the error report.
    void CloseErrorFile();
    // Interactively a message box of the type, its answer returned. In batch mode no box ever
    // shows: the text goes into the error report, which is closed (to standard error when
    // there is none), and the program ends with exit code 1; the outputs the run had left
    // unwritten so far are named on standard error too (TellUnwrittenOutputs).
    int ReportError(const std::string& text, unsigned type) override;
    // Names on standard error, one line each (kUnwrittenText), the outputs the open error
    // report's run could not write so far.
    void TellUnwrittenOutputs() const;
    static constexpr const char* kUnwrittenText = "Varnquil: %s could not be written.\n";
    // What a calculation run left to the project: its refusal is told (in batch mode that ends
    // the program, as ReportError does); a run that went to its end has its error report
    // closed, a refused one has it dropped (the last run's report stays); the project file is saved
    // silently and its tools exported when the run asks so.
    void TakeRunResult(const KvCalcRunResult& result);
    // Sets (or with an empty path clears) the project's tool folder and reloads tools, holders
    // and the machine from there; 0 when the tool library cannot be reloaded.
    int SetToolFolder(const std::string& folder);
    // Clears the project's tool folder (reloading the shared library) and the wizard state.
    void ClearWizardState();

    // Files (KvProjectFile.cpp). WriteFile: the project file, replaced atomically; 0 when it
    // cannot be written (nothing changes), else the project takes the path, the path goes
    // first in the recent projects and 1 is returned. ReadFile: the project file is read into
    // a fresh project that replaces this one only when the whole file was taken; 0, with this
    // project as it was, when the file cannot be opened or is refused (the reason shown). A
    // file read names the project (naming: name, folder, opened path; modified untouched).
    int WriteFile(const std::string& file);
    int ReadFile(const std::string& file);
    // The Z-map files a project file names (its work, the work and product it shows, its
    // reverse-side work), resolved; none when it cannot be read.
    static std::vector<std::string> ZmapFilesNamedIn(const std::string& file);
    // Opening a project (KvProjectOpen.cpp), the one path of the panel, the open-file dispatch
    // and batch mode: the file is read (0 when refused, as ReadFile), then its work and every
    // NC program it names are loaded; a missing work file and missing programs are each told
    // once and the opening goes on. 1 once the file was read. In batch mode these notes go
    // into the error report, never into a box.
    int OpenProject(const std::string& file);

    // Program slots.
    KvNCData& Process(int i) override { return *slots_[static_cast<std::size_t>(i)]; }
    const KvNCData& Process(int i) const { return *slots_[static_cast<std::size_t>(i)]; }
    KvNCData& Optimized(int i) override {
        return *slots_[static_cast<std::size_t>(kOptimizedBase + i)];
    }
    const KvNCData& Optimized(int i) const {
        return *slots_[static_cast<std::size_t>(kOptimizedBase + i)];
    }
    // Number of valid programs in slots 0..299.
    int CountValidPrograms() const;
    KvErrorFile* ErrorFile() { return errorFile_.get(); }

    // Services of the lower layers.
    int GetOwnToolFile() const override { return toolFolderFlag; }
    std::string GetToolFolder() const override { return wizard.toolFolder; }
    const KvAtcTable& GetAtcTable() const override { return atcTable; }
    std::string GetMachineFileName() const override { return machineFile; }
    int GetRadiusCentre() const { return radiusCentre; }
    int GetProgramCount() const { return processCount; }
    // The project report CSV (KvProjectReport.cpp). With check only its temporary is made and
    // dropped, so the run knows before it starts that its report can be written while the
    // report of the last run stays as it is.
    // 0, after "レポート CSV が作成できません。 ...", when the file cannot be created or written.
    // After the report the results go into a copy of the sheet or schedule the project was
    // imported from (0 after a message when that copy cannot be written).
    int WriteReport(int checkOnly) override;
    // An earlier run's report goes when this run calculated and writes none (cancelled, or its
    // own report failed): the error report names it. One that cannot be removed is told.
    void DiscardReport() override;
    // Where the report goes: beside the project or in the machine's save folder, named after
    // the project with the machine's suffix.
    std::string GetReportPath() const;
    // For a project imported from a sheet or a schedule that names no work: where its family
    // takes the work from (the files looked for) and the setting that chooses it
    // (KvProjectWorkNote.cpp); empty for other projects and for the family that needs none.
    std::string MissingWorkNote() const;
    // Saving (KvProjectSave.cpp): one path for the project panel, the menu, the end of a
    // calculation run and batch mode.
    // The save modes: kSaveReport reports a missing name and asks before overwriting,
    // kSaveQuiet only asks before overwriting, kSaveSilent neither asks nor reports a missing
    // name.
    static constexpr int kSaveReport = 1;
    static constexpr int kSaveQuiet = 0;
    static constexpr int kSaveSilent = -1;
    // Writes the project file: to the project's path when it has one, else to the path built
    // from the naming's folder and name (SaveTargetPath), creating that folder (one level) when
    // missing. 1 written (modified flag cleared); 0 on a missing name, a declined overwrite or
    // a failed write, the failure reported with the path and the old file left as it was.
    int SaveProject(int mode);
    // The path built from the naming (SaveTargetPath, whatever path the project has now), with
    // the save's questions asked and its folder made, but nothing written: for a project about
    // to be imported whose files must lie beside its project file before it is whole (the
    // turned work's product maps). Empty, told as SaveProject tells it, when a save there would
    // not go ahead.
    std::string ClaimSaveTarget(int mode);
    // The file path a save builds from the folder and the name: with the settings'
    // PROJECT-FOLDER the project gets a folder of its own name below the folder (unless the
    // folder already ends with the name). Empty when that rule is on and the name is empty.
    std::string SaveTargetPath() const;
    // Writes the tools marked for export beside the project file (".tld") and the holders and
    // holder sets the run used (".hld"), then clears those marks. 0 when the project path is
    // shorter than three characters, or when a file cannot be written (its marks then stay).
    int ExportProjectTools();

    // Starting and creating a project (KvProjectNew.cpp): one path for the project panel, the
    // new-project panel, the menu, the wizard and the open-file dispatch.
    // Replaces the project by an empty one. When it holds anything (changes, an NC list line, a
    // pre-machining work display; with wizardCheck also the wizard's sheet or base folder) the
    // user is asked first, and No keeps it: 0. Otherwise the project is reset, named nothing in
    // the settings' ZMP-FOLDER and not modified, and the main window is titled "New Project": 1.
    int NewProject(bool wizardCheck);
    // Writes the project in memory as a new project file named name (kNewProjectName when
    // empty) in the folder: the path is dropped, so the save builds it from the two (with the
    // PROJECT-FOLDER rule) and asks as an explicit save does (kSaveReport). The save's result.
    int CreateProject(std::string_view name, const std::string& folder);
    static constexpr const char* kNewProjectName = "NewProject";

    std::string machineFile;  // MACHINE-FILE
    std::string workPath;     // ZMP-FILE: the stock Z-map the calculation cuts
    std::string importedSource;
    int importedKind = -1;  // -1 none, the sheet variant of the import, 16 a schedule
    // Kept for the write-back of this session only: the project file names no imported source,
    // so a reopened project writes nothing back.
    KvSheetSteps importedSteps;
    std::string material;  // MATERIAL
    KvCalcComData common;  // SEGMENT COMMON
    KvAtcTable atcTable;   // SEGMENT ATC
    // SUB-PRO: the mode NC loading decided (0 continuous, 1 main and sub-programs), as read
    // and written.
    int subProgramMode = 0;
    int processCount = 0;    // processes in use, 0..300
    int toolFolderFlag = 0;  // TOOL-FOLDER: tools and holders beside the project file
    KvDisplayRange displayRange;
    int alterProcess = -1;  // ALTER-PROC: from the next process on the product's B variant
    KvAlterSettings alter;
    KvWizardState wizard;
    // While a run of the wizard's sheet family that the wizard started goes on: the report and
    // the sheet's copy go beside the project file and the sheet, whatever the machine's save
    // settings say.
    bool wizardSheetRun = false;
    KvProjectNaming naming;
    // NC coordinates refer to the centre of the tool's corner radius (the NC-loading options;
    // not stored in the project file).
    int radiusCentre = 0;

    static constexpr int kSlotCount = 2 * kMaxProcesses;

    // The NC core's surroundings for this project's programs: the run state the main object
    // installed (or the project's own when there is none), the machine, the settings and the
    // project's tool changer.
    KvNCRunEnv NCRunEnv();

private:
    // The save's checks and questions for its target (KvProjectSave.cpp).
    bool ClaimTarget(const std::string& target, bool built, int mode);
    // The settings' alteration settings, without their Z-map file.
    void TakeAlterDefaults();
    // A new report on GetErrorFilePath with these settings, titled with the project path.
    KvErrorFile* OpenErrorReport(const KvErrorReportSettings& settings);
    // Step 5 of SetTool: the program is interpreted again when its compensation radius no
    // longer matches the tool changer.
    void ReloadIfRadiusChanged(int i);
    // Moves the program objects of process and optimised slot `from` to `to`.
    void MoveSlot(int from, int to);
    // A program in slot 0 that calls a sub-program switches the interpreter into sub-program
    // mode; reading or interpreting the project's programs again must not change the mode the
    // project was saved in.
    void KeepSubProgramMode(KvNCState& state) const;
    // A problem found while opening: a box interactively, a line of the error report in batch.
    void ReportOpenProblem(const std::string& text);
    // The lists of the program built from its start.
    // Where process i's display data start: its call point when another program calls it; in
    // sub-program mode where the last recalculation of the start positions chained it; else
    // its start position.
    KvCoordPoint DisplayStart(int i) const;
    // Interprets every program that calls sub-programs again, now that the programs it calls
    // are read: its moves after a call start where the called program left the tool.
    void ReadCallersAgain();
    // Makes start the start point of process k; a program read from a start elsewhere is
    // interpreted again from this one.
    void StartAt(int k, const KvCoordPoint& start);
    // DIAM of the program's tool in the library; the default diameter without one.
    double ToolDiameter(const KvNCData& program) const;
    // Builds the program's display data from start; where its walk ended.
    KvCoordPoint BuildDisplay(KvNCData& program, KvCoordPoint start);
    // The display objects it holds draw with its drawing and report through it.
    void AttachDisplays();
    // Takes the other project's data, display objects and programs; the error report, the
    // radius-centre setting and the environment stay.
    void TakeFrom(KvProject& other);
    // The report's rows: every valid program of slots 0..299 with its optimised program.
    KvReportRows GatherReportRows();
    // The report's lines after the file was opened.
    void WriteReportBody(KvTextFile& out, const KvReportRows& rows);
    // The results written into a copy of the imported sheet or schedule (KvSheetWriteBack):
    // what it did told, 0 after a message when a file could not be written.
    int WriteBack(const KvReportRows& rows);
    // Writes the part files of an NC file that processes were split from again (ORG-NC-FILE),
    // when it lies inside the project's folder; else says that it does not.
    void SplitSourceAgain(const std::string& source);
    // Converts the model of a project file's STL block into the work Z-map, reporting an
    // incomplete matrix and the conversion's failures.
    void ConvertStlBlock(const KvStlRequest& request, bool incompleteMatrix);

    KvProjectEnv env_;
    std::string path_;
    std::unique_ptr<KvWorkData> workDisplay_;
    std::unique_ptr<KvWorkData> productDisplay_;
    std::array<std::unique_ptr<KvNCData>, kSlotCount> slots_;
    std::unique_ptr<KvErrorFile> errorFile_;
    KvGLHandle gl_;
    KvWorkMeshBuilder* meshes_ = nullptr;
    KvNCErrorList* errorList_ = nullptr;
};
