#pragma once

// What the lower layers need of the current project and of the application shell, declared
// here and implemented by the project and shell layers, which hand their implementations to the
// application context (vq::Context().Provide<KvProjectServices>(...)). Operations on types of
// the NC and tool layers (programs, tool records, error reports) are declared by those layers
// beside the types in the same manner.

#include <string>

class KvAtcTable;

// The current project, as far as the lower layers read or change it.
class KvProjectServices {
public:
    virtual ~KvProjectServices() = default;

    // The project file's path; empty when the project has not been saved or opened.
    virtual std::string GetPath() const = 0;
    // Base name of the project file, without folder and extension.
    virtual std::string GetName() const = 0;
    // Folder of the project file, ending with its separator.
    virtual std::string GetFolder() const = 0;
    // True when the project names a work Z-map file.
    virtual bool HasWork() const = 0;
    // The project's work Z-map path.
    virtual std::string GetWorkPath() const = 0;
    // The machine file name of the project (such as "abc.mcn").
    virtual std::string GetMachineFileName() const = 0;
    // Non-zero: the project keeps its own tool and holder files beside the project file.
    virtual int GetOwnToolFile() const = 0;
    // The project's tool folder (may be empty).
    virtual std::string GetToolFolder() const = 0;
    // Non-zero: NC coordinates refer to the centre of the tool's corner radius.
    virtual int GetRadiusCentre() const = 0;
    // Number of NC programs of the project.
    virtual int GetProgramCount() const = 0;
    // 1: sub-program mode.
    virtual int GetSubProgramMode() const = 0;
    // The default material name.
    virtual std::string GetMaterialName() const = 0;
    // The project's own tool-changer table, from which NC programs take their D offsets.
    virtual const KvAtcTable& GetAtcTable() const = 0;

    // Shows the message (a box of the given type) and returns its answer; in batch mode the
    // text goes into the run's error report, which is closed, and the program ends with exit
    // code 1.
    virtual int ReportError(const std::string& text, unsigned type) = 0;
    // Writes the project report CSV (mode 1 before the run, 0 after it); 0 on failure.
    virtual int WriteReport(int mode) = 0;
    // Destroys the run's error report, which writes its last summary.
    virtual void CloseErrorFile() = 0;
    // Loads a written optimised program into the step's optimised slot.
    virtual void LoadOptimizedNC(int step, const std::string& path) = 0;
    // Saves the current project file.
    virtual void SaveProject() = 0;
    // Writes the tools and holders the project uses beside the project file; 0 on failure.
    virtual int ExportProjectTools() = 0;
};

// The shell's main object, dialog manager and panels, as far as the lower layers call them.
class KvShellServices {
public:
    virtual ~KvShellServices() = default;

    // Recomputes the start positions and display data of all loaded programs.
    virtual void RecalcStartPositions() = 0;
    // Resets all program slots and empties the sub-program registry.
    virtual void CloseAllNC() = 0;
    // Fits the 3-D view to the displayed objects.
    virtual void FitView() = 0;
    // Asks the 3-D view to be drawn again.
    virtual void RedrawView() = 0;
    // Opens a saved work Z-map file for display.
    virtual void OpenWorkFile(const std::string& path) = 0;
    // Makes the previously active panel the active one again.
    virtual void ActivatePrevious() = 0;
    // Colours (BGR) of the owner-drawn report buttons.
    virtual void SetReportButtonColor(unsigned color1, unsigned color2) = 0;
    // Sets (on 1) or clears one display flag of the 3-D view: 1 work, 2 product, 4 NC paths,
    // 8 tool preview.
    virtual void SetToolMode(int bit, int on) = 0;
    // The view's NC display mode (bits 0-1: as loaded / optimised / both; bits 2-3: G00 only /
    // G01 only; 0 keeps the mode).
    virtual void SetNcMode(int mode) = 0;
    // Refreshes the rows of the calculation dialog and marks the tool picker changed; flag 1
    // also refills the holder choice of the tool list page.
    virtual void RefreshCalcDialogs(int flag) = 0;
    // The NC error list.
    virtual int AddError(int step, int line, unsigned flags, float sx, float sy, float sz, float ex,
                         float ey, float ez) = 0;
    virtual void ClearErrors() = 0;
    virtual void SaveErrorList(const std::string& projectPath) = 0;
};

// A path stored relative to a base file: when it has no drive and its folder begins with "./"
// (or ".\"), it is taken relative to the base path's folder, each leading "../" going one folder
// up; any other path is returned unchanged (separators made native).
std::string ResolveRelativePath(const std::string& basePath, const std::string& path);
