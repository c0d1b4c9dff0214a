#pragma once

// The project wizard's file work for one machining job, apart from its window: the project file
// in the job's folder, the two shapes brought into the job's Z-maps, the tool table, the job
// rows of the instruction sheet read through Sheetwriter into the project's steps and the
// results written back through it. The wizard panel owns one and calls it from its pages; what
// needs the window goes through KvProjWizHost, which the panel implements.
//
// A job folder (the work folder) is laid out in the sub-folders the wizard's settings name:
//   <work folder>/1-MODEL/     shapes and the instruction sheet
//   <work folder>/2-NC/        the CAM programs
//   <work folder>/10-Varnquil/ the project <folder name>.prj, the job's Z-maps <work map
//                              name>.zmp and <product map name>.zmp, XLS-Load.csv, XLS-Save.csv
//   <work folder>/11-Tool/<material name>/  the job's tools
//   <work folder>/12-NC/       the optimised programs
//
// The converted flags and the sheet-loaded flag of the working record make the steps
// idempotent: a converted shape is not converted again and a loaded sheet is not read again
// until the user changes what they depend on.

#include <string>
#include <string_view>
#include <vector>

#include "project/KvWizToolTable.h"

class KvParam;
class KvProject;
class KvStlConverter;
class KvToolLibrary;
class KvWizParam;
struct KvWizSheetRow;

// What the job asks of the wizard panel and the windows around it.
class KvProjWizHost {
public:
    virtual ~KvProjWizHost() = default;
    // Shows page index (0 to 3); with ask the shown page may refuse to be left.
    virtual void SelectPage(int index, bool ask) = 0;
    // Every page's control values into the working record.
    virtual void TakePageValues() = 0;
    // Every page's controls from the working record.
    virtual void RefreshPages() = 0;
    // The shared progress dialog: position 0 shows it titled with the text (without its cancel
    // button); another position sets its text line and position.
    virtual void ShowProgress(const std::string& text, int position) = 0;
    virtual void HideProgress() = 0;
    // Called about every 50 ms while Sheetwriter runs: pumps the waiting window messages, the
    // progress dialog offering its cancel button; true once the user asked to stop.
    virtual bool PumpWhileWaiting() = 0;
    // The 3-D view fitted to the shapes and programs, and redrawn.
    virtual void FitView() = 0;
    virtual void Redraw() = 0;
    // The display switches of the work and the product shape.
    virtual void ShowShapes(bool work, bool product) = 0;
    // The calculation dialog attached to the project and refreshed from its steps.
    virtual void AttachCalculation() = 0;
    // The project panel shows the project's name and folder again.
    virtual void RefreshProjectPanel() = 0;
};

// What the job is built with.
struct KvProjWizEnv {
    // The wizard's working record: its settings and the job's state.
    KvWizParam& record;
    KvProject& project;
    // TOOL-FOLDER, where ToolTable.csv is read.
    const KvParam& settings;
    // Turns an STL shape into a job Z-map.
    KvStlConverter& stlConverter;
    // The library whose tools the sheet's steps get; none: the steps keep the sheet's name only.
    const KvToolLibrary* tools = nullptr;
    // The folder of the main program, where Sheetwriter is.
    std::string programFolder;
    // How long one Sheetwriter run may take before it is ended.
    int sheetwriterTimeoutMs = 10 * 60 * 1000;
};

class KvProjWizJob {
public:
    static constexpr const char* kSheetwriterProgram = "Sheetwriter";
    static constexpr const char* kLoadFileName = "XLS-Load.csv";
    static constexpr const char* kSaveFileName = "XLS-Save.csv";
    // XLS-Load.csv is read up to one line per process slot.
    static constexpr int kMaxSheetLines = 300;

    KvProjWizJob(KvProjWizEnv env, KvProjWizHost& host);

    // The job's folders and files, from the working record (native paths).
    // The work folder and PROJ-FNAME, or the work folder itself when PROJ-FNAME is empty.
    static std::string ProjectFolder(const KvWizParam& record);
    // "<project folder>/<last name of the work folder>.prj".
    static std::string ProjectFile(const KvWizParam& record);
    // The job's Z-map of the work ("<project folder>/<WORK0-NAME>.zmp") or of the product
    // (WORK1-NAME).
    static std::string ShapeMapPath(const KvWizParam& record, bool product);
    // True when drive, folder, base name and extension are equal without regard to case.
    static bool IsSameFile(std::string_view a, std::string_view b);
    // A time in minutes as hours:minutes:seconds ("2:05:30" for 125.5), the seconds cut.
    static std::string FormatTime(double minutes);

    // The page values taken and copied into the project's WIZ-* values.
    void SaveProjectState();
    // The project's WIZ-* values copied into the working record, the pages refreshed.
    void LoadProjectState();
    // The end of a job: the project's NC slots and WIZ-* values and the job fields of the
    // working record cleared, the pages refreshed. The settings stay.
    void ResetJob();

    // Reads ToolTable.csv of the settings' tool folder; true when it gave at least one tool.
    bool ReadToolTable();
    const KvWizToolTable& ToolTable() const { return toolTable_; }
    // The library tool for an NC name of the sheet with the material of the wizard's material
    // list (1-based), as KvWizToolTable::MapToolName.
    int MapToolName(std::string_view ncName, int material, std::string& out) const;

    // Gives the project its file in the job's project folder (made when missing) and saves it.
    // False after a message when there is no work folder or the save failed.
    bool PrepareProject();
    // Brings both shapes into the job's Z-maps (asking before one is overwritten) and loads
    // them; then the view is fitted and the project saved. 1: failures are told and leave that
    // shape not converted.
    int LoadShapes();
    // Reads the instruction sheet through Sheetwriter into the project's steps. 1 when the
    // project holds the sheet's steps (a missing NC program is told, the sheet stays not
    // loaded); 0 after a message when nothing could be taken, also when a row's origin or tool
    // number cell holds no number (the open project is left as it was).
    int LoadSheet();
    // Writes XLS-Save.csv from the project's results and has Sheetwriter write them into the
    // sheet. 1 when Sheetwriter finished its run; 0 after a message otherwise.
    int WriteBackSheet();

private:
    // One shape brought into its job Z-map and loaded; converted once that succeeded.
    void BringShape(bool product);
    // The job Z-map loaded as the product, or as the work that the calculation cuts.
    bool TakeShapeMap(const std::string& map, bool product);

    // The sheet exchange (KvProjWizSheet.cpp).
    // Where XLS-Load.csv and XLS-Save.csv go: the project file's folder, or the job's project
    // folder while the project has no file.
    std::string ExchangeFolder() const;
    // The job's tool folder of the chosen material made the project's; false after a message.
    bool TakeToolFolder();
    // One job row of XLS-Load.csv, read before anything of the project changes, into process
    // k; false when its NC program could not be loaded (its path in missingPath).
    bool TakeSheetLine(int k, const KvWizSheetRow& row, std::string& missingPath);
    // XLS-Save.csv from XLS-Load.csv's job rows and the project's results; false after a message.
    bool WriteSaveFile(const std::string& loadFile, const std::string& saveFile);
    // Runs Sheetwriter with the arguments and waits for it (the user may stop it); true when it
    // finished its run. A failure is told.
    bool RunSheetwriter(const std::vector<std::string>& args);

    KvProjWizEnv env_;
    KvProjWizHost& host_;
    KvWizToolTable toolTable_;
};
