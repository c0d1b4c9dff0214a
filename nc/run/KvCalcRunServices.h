#pragma once

// What the calculation run needs of the current project and of the application shell, declared
// here and implemented by the project and shell layers, which hand them to the run when they
// start it. The errors the run finds go to the NC error list (KvNCErrorList).

#include <string>
#include <vector>

#include "geometry/KvCoordValue.h"

class KvErrorFile;
class KvNCData;

// What the run reads of the current project; taken once when the run is set up.
struct KvCalcRunProject {
    // The project's work Z-map path; empty when the project names no work.
    std::string workPath;
    // Number of NC programs of the project.
    int programCount = 0;
    bool subProgramMode = false;
    // Non-zero: NC coordinates refer to the centre of the tool's corner radius.
    int radiusCentre = 0;
    // The default material name.
    std::string materialName;
    // Where the project's source takes its work from, told when it names none; may be empty.
    std::string missingWorkNote;
    // The tool file the project's tools belong to, named when a step's tool is not in it.
    std::string toolFile;
};

// What the run must ask of the project while it runs.
class KvCalcRunMessages {
public:
    virtual ~KvCalcRunMessages() = default;

    // Shows the message (a box of the given type) and returns its answer; in batch mode the
    // text goes into the run's error report, which is closed, and the program ends with exit
    // code 1.
    virtual int ReportError(const std::string& text, unsigned type) = 0;
    // Writes the project report CSV (mode 1 before the run, 0 after it); 0 on failure.
    virtual int WriteReport(int mode) = 0;
    // Removes the project report an earlier run left, for a run that calculated and writes none
    // of its own (cancelled): beside this run's error report it would read as this run's. A
    // refused run leaves both reports of the last run that took place.
    virtual void DiscardReport() = 0;
};

// The project's programs and the run's error report.
class KvCalcRunPrograms {
public:
    virtual ~KvCalcRunPrograms() = default;
    virtual KvNCData& Process(int step) = 0;
    virtual KvNCData& Optimized(int step) = 0;
    virtual void GetStartPosition(int step, KvCoordPoint& out) const = 0;
    // The run's error report (recreated); null when it cannot be opened.
    virtual KvErrorFile* OpenErrorFile() = 0;
    // Loads a written optimised program into the step's optimised slot; 0 when the file has no
    // lines or cannot be loaded, -1 when memory ran out while it was read (said; the slot is
    // left empty in both), 1 otherwise.
    virtual int LoadOptimizedNC(int step, const std::string& path) = 0;
};

enum class KvCalcRunStatus {
    kFinished,   // every selected step was calculated
    kCancelled,  // the user stopped the run; the steps done so far were saved
    kRefused,    // a check or the start stopped the run before anything was simulated
    kBusy,       // a run was under way
};

// What a run hands back to the project that started it. The project tells the refusal, closes
// the run's error report once the run went to its end and saves itself when asked to.
struct KvCalcRunResult {
    KvCalcRunStatus status = KvCalcRunStatus::kRefused;
    int level = 0;  // 0 none, 1 warnings, 2 errors, 3 system errors
    // The outputs the run could not write (a full disk, a folder without write rights): the
    // optimised programs, load reports and joined programs the writers reported, and the error
    // report itself when it could not be completed.
    std::vector<std::string> unwritten;
    // Why the run was refused; empty when it was not, or when the user chose to stop.
    std::string refusal;
    // The project file and the tools it uses are to be saved (a run that went to its end,
    // not cancelled, outside batch mode).
    bool saveProject = false;
};

// The shell's main object, view and panels, as far as the calculation run calls them.
class KvCalcRunShellServices {
public:
    virtual ~KvCalcRunShellServices() = default;

    // Opens a saved work Z-map file for display.
    virtual void OpenWorkFile(const std::string& path) = 0;
    // Colours (BGR) of the owner-drawn report buttons.
    virtual void SetReportButtonColor(unsigned color1, unsigned color2) = 0;
    // Sets (on 1) or clears one display flag of the 3-D view: 1 work, 2 product, 4 NC paths,
    // 8 tool preview.
    virtual void SetToolMode(int bit, int on) = 0;
    // The view's NC display mode (bits 0-1: as loaded / optimised / both; bits 2-3: G00 only /
    // G01 only; 0 keeps the mode).
    virtual void SetNcMode(int mode) = 0;
    // Empties the NC error list.
    virtual void ClearErrors() = 0;
    // Saves the NC error list beside the project.
    virtual void SaveErrorList(const std::string& projectPath) = 0;
};
