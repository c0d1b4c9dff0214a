#pragma once

// The project wizard's settings: the names of the two shapes, the sub-folders of a job folder,
// the base folder of the jobs, the comparison tolerances and the sheet columns that receive the
// CAM times and lengths. They persist in Varnquil.wiz in the data folder:
//
//   #
//   # Wizzard Parameter File
//   # 2026/12/13-09:05:07
//   #
//   WORK0-NAME = WORK          (the keys in the order of Keys())
//   ...
//   CAM1-LENCELL = 23
//
// The file is only read here, never opened for writing, so a read-only one still gives its
// values.
//
// The record also holds the state of the wizard's current job (the work folder, the shapes, the
// sheet, the NC folders), which is not in the file: the project keeps it in its WIZ-* keys, so
// that a saved project reopens the wizard where it stood.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "foundation/KvKeyTable.h"

class KvParam;
class KvTextReader;
struct KvWizardState;

// One of the job's two shapes.
struct KvWizShape {
    std::string path;  // the STL or Z-map file chosen (WIZ-WORK1, WIZ-WORK2)
    // 1 once the shape is in the job's Z-map (WIZ-TRANS-WORK1, WIZ-TRANS-WORK2).
    int converted = 0;
    // The translation applied when an STL is converted, while shiftOn is 1 (mm).
    int shiftOn = 0;
    std::array<double, 3> shift{};
    int shown = 1;  // the display switch of the shape
};

class KvWizParam {
public:
    static constexpr const char* kFileName = "Varnquil.wiz";

    // Defaults, then the file of the data folder; an empty base folder becomes the settings'
    // ZMP-FOLDER.
    explicit KvWizParam(const KvParam& settings);
    // The same with the file in another folder.
    KvWizParam(const KvParam& settings, const std::string& dataFolder);

    // The keys in the order they are written.
    static std::span<const KvKeyRow<KvWizParam>> Keys();
    // Varnquil.wiz in the folder.
    static std::string GetFilePath(const std::string& dataFolder);

    // Every field at its default.
    void SetDefaults();
    // Reads the file over the fields: 0 when there is none (the fields stay), else 1. A file that
    // exists but cannot be read, and values that do not scan, are reported in one message each;
    // their fields keep what they held.
    int ReadFile();
    // Writes every key; false when the file could not be written (the old one stays whole).
    bool WriteFile() const;

    const std::string& FilePath() const { return filePath_; }

    std::string work0Name;   // WORK0-NAME: the first shape (the work)
    std::string work1Name;   // WORK1-NAME: the second shape (the product)
    int workType = 0;        // WORK-TYPE: kind of work shape
    int xlsType = 0;         // XLS-TYPE: kind of instruction sheet
    int viewNc = 0;          // VIEW-NC: show the NC programs
    double compPlus = 0;     // COMP-PLUS: upper comparison tolerance
    double compMinus = 0;    // COMP-MINUS: lower comparison tolerance
    std::string baseFolder;  // BASE-FOLDER: where the jobs' folders are
    std::string workFname;   // WORK-FNAME: sub-folder of the shape models
    std::string excelFname;  // EXCEL-FNAME: sub-folder of the instruction sheet
    std::string nc0Fname;    // NC0-FNAME: sub-folder of the CAM NC programs
    std::string projFname;   // PROJ-FNAME: sub-folder of the project
    std::string toolFname;   // TOOL-FNAME: sub-folder of the tools
    std::string nc1Fname;    // NC1-FNAME: sub-folder of the optimised NC programs
    int cam0TimeCell = 0;    // CAM0-TIMECELL: sheet column of the CAM times before optimising
    int cam0LenCell = 0;     // CAM0-LENCELL: and of the CAM lengths
    int cam1TimeCell = 0;    // CAM1-TIMECELL: sheet column of the optimised times
    int cam1LenCell = 0;     // CAM1-LENCELL: and of the optimised lengths

    // The job's state. The material of the job is workType (the wizard's material list,
    // 1-based; 0 none chosen) and its sheet type xlsType (0 shape-part, 1 structure-part
    // machining).
    std::string workFolder;  // WIZ-BASE-FOLDER: the folder of the current job
    std::string toolFolder;  // WIZ-TOOL-FOLDER: the job's tool folder
    KvWizShape work;         // the pre-machining shape
    KvWizShape product;      // the finished product
    std::string sheetPath;   // WIZ-XLS: the instruction sheet workbook
    // WIZ-TRANS-XLS: 1 once the sheet was read into the project without a missing NC program.
    int sheetLoaded = 0;
    std::string ncFolder;    // WIZ-NC-FOLDER: the job's NC programs
    std::string saveFolder;  // WIZ-SAVE-FOLDER: where the optimised programs go

    // Ends the job: folders, shape and sheet paths emptied, the converted, shift and loaded
    // flags and the shift values cleared. The tool folder, sheet type, material and display
    // switches stay.
    void ClearJob();
    // The job's state into the project's WIZ-* values (the material too).
    void SaveJobTo(KvWizardState& state) const;
    // The project's WIZ-* values into the job's state; the material only when the project
    // names one (above 0).
    void LoadJobFrom(const KvWizardState& state);

private:
    // The key lines whose values did not scan.
    std::vector<std::string> ReadKeys(KvTextReader& in);
    void FillBaseFolder();

    std::string zmpFolder_;
    std::string filePath_;
};
