#pragma once

// What the calculation run needs of the current project and of the application shell, declared
// here and implemented by the project and shell layers, which hand their implementations to the
// application context. The errors the run finds go to the NC error list (KvNCErrorList).

#include <string>

// The current project, as far as the calculation run reads or changes it.
class KvCalcRunProjectServices {
public:
    virtual ~KvCalcRunProjectServices() = default;

    // True when the project names a work Z-map file.
    virtual bool HasWork() const = 0;
    // The project's work Z-map path.
    virtual std::string GetWorkPath() const = 0;
    // The machine file name of the project (such as "abc.mcn").
    virtual std::string GetMachineFileName() const = 0;
    // Non-zero: NC coordinates refer to the centre of the tool's corner radius.
    virtual int GetRadiusCentre() const = 0;
    // Number of NC programs of the project.
    virtual int GetProgramCount() const = 0;
    // 1: sub-program mode.
    virtual int GetSubProgramMode() const = 0;
    // The default material name.
    virtual std::string GetMaterialName() const = 0;

    // Shows the message (a box of the given type) and returns its answer; in batch mode the
    // text goes into the run's error report, which is closed, and the program ends with exit
    // code 1.
    virtual int ReportError(const std::string& text, unsigned type) = 0;
    // Writes the project report CSV (mode 1 before the run, 0 after it); 0 on failure.
    virtual int WriteReport(int mode) = 0;
    // Destroys the run's error report, which writes its last summary.
    virtual void CloseErrorFile() = 0;
    // Loads a written optimised program into the step's optimised slot; 0 when the file has no
    // lines or cannot be loaded (the slot is left empty), 1 otherwise.
    virtual int LoadOptimizedNC(int step, const std::string& path) = 0;
    // Saves the current project file.
    virtual void SaveProject() = 0;
    // Writes the tools and holders the project uses beside the project file; 0 on failure.
    virtual int ExportProjectTools() = 0;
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
