#pragma once

// "プロジェクト": the panel through which the user opens, names and saves the current project,
// picks its machine, work and product shapes, and edits its list of processes (one NC program
// each) with their tool start positions. The dialog manager creates it once and shows it on the
// project commands; opening and saving go through the project's own open and save, which the
// open-file dispatch and batch mode share.
//
// The NC list shows one line per process slot that names a file. A project read from a file
// with a gap in its process numbers has lines whose slot is not their position, so every edit
// of a line goes through the slot it stands for.

#include <optional>
#include <string>
#include <vector>

#include "foundation/KvDialogBase.h"
#include "geometry/KvCoordValue.h"
#include "project/KvProject.h"

class KvMachineSettings;
class KvNCData;
class KvParam;

// The other panels the project panel leads to.
enum class KvProjTarget {
    kCopyProject,    // the new-project panel in copy mode
    kNewWork,        // the stock box and cylinder panel
    kModelToZmap,    // the model-to-Z-map panel
    kEditWork,       // the work editing panel
    kReverseSide,    // the reverse-side work registration (modal)
    kStockSettings,  // the stock settings panel
};

// What the project panel asks of the program around it: the main object's NC loading and view,
// and the dialog manager's panel switching.
class KvProjDlgOwner {
public:
    virtual ~KvProjDlgOwner() = default;
    // As VarnquilGL::LoadNCFile.
    virtual int LoadNCFile(const std::string& path, bool askReload, bool takeDefaults,
                           bool toolComments, int splitMode) = 0;
    // The program's display built again from the start (a step's or an optimised one's).
    virtual void RedisplayProgram(KvNCData& program, const KvCoordPoint& start) = 0;
    virtual void Redraw() = 0;
    virtual void FitView() = 0;
    virtual void SetMainTitle(const std::string& title) = 0;
    // The recent-project list changed: the menu follows.
    virtual void RecentProjectsChanged() = 0;
    // Reads the machine file of a path or machine name from the tool folder as the project's
    // machine (the run's machine and the machine panel follow): its base name, or nullopt when
    // it cannot be read.
    virtual std::optional<std::string> LoadMachine(const std::string& nameOrPath) = 0;
    // "計算設定へ": the calculation panel on the project, without going back here.
    virtual void ShowCalculation() = 0;
    // "閉じる": no panel active.
    virtual void ClosePanel() = 0;
    virtual void ShowTarget(KvProjTarget target) = 0;
    // The view's NC display mode (as KvDisplayState::SetNcMode).
    virtual void SetNcMode(int mode) = 0;
    // A project was opened: what the panels kept of the project before goes. The load graph
    // empties, the tool preview stands at the project's start position (not redrawn), and the
    // error list becomes the one saved with the project's last calculation.
    virtual void ProjectOpened(double startX, double startY, double startZ) = 0;
};

class KvProjDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 188;
    enum ControlId {
        kWorkPath = 1565,
        kDisplayPath = 1603,
        kProductPath = 1568,
        kNcInfo = 1567,
        kName = 1570,
        kNcList = 1638,
        kStartX = 1975,
        kStartY = 1976,
        kStartZ = 1977,
        kMachineName = 1662,
        kFolder = 1680,
        kBallCenter = 1722,
        kEachProcess = 1906,
        kCopyProject = 1891,
        kUncutWork = 1569,
        kProductShape = 1158,
        kNewWork = 1571,
        kStlConvert = 1572,
        kEditWork = 1573,
        kReverseSide = 1747,
        kStockSettings = 2428,
        kInitPos = 1854,
        kAdd = 1566,
        kDelete = 1586,
        kDeleteAll = 1679,
        kOptimizedNc = 1657,
        kUp = 1676,
        kDown = 1677,
    };

    KvProjDlg(KvParam& settings, KvProject& project, KvMachineSettings& machine,
              KvProjDlgOwner* owner, vq::Window* parent = nullptr);

    // Reads the project file and loads what it names (the project's one open path), then shows
    // it; 0 when the file was refused (the reader said why).
    int OpenProject(const std::string& path);
    // The project's save (KvProject::kSaveReport, kSaveQuiet, kSaveSilent); 1 when written.
    int SaveProject(int mode);
    // The project's tools and holders beside its file.
    int ExportProjectTools() { return project_.ExportProjectTools(); }
    // Loads the project's machine file and shows the project; with report a machine file that
    // cannot be read is told.
    void UpdateFromProject(bool report);
    // Reads the machine file of the name or path from the tool folder; its base name becomes
    // the machine name (also copied to *name). False when it cannot be read.
    bool LoadMachineFile(const std::string& nameOrPath, std::string* name = nullptr);
    // Pushes the start positions into the programs and rebuilds the displays that changed.
    void ApplyStartPositions();
    // The start position to edit: the selected program's own in per-process mode, else the
    // common one.
    void ShowStartPosition();
    // The NC information text of the program in the slot (empty when none is loaded).
    std::string DescribeProcess(int slot) const;

    int ActivatePanel() override;
    int CanLeavePanel() override;

    // The list line selected, -1 when none.
    int SelectedLine() const { return selected_; }
    const std::vector<KvNcListLine>& Lines() const { return lines_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    // Buttons.
    void OnUncutWork();
    void OnProductShape();
    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    void OnMove(int step);
    void OnSelect();
    void OnEachProcess();
    void OnInitPos();
    void OnOptimizedNc();
    void OnOk();
    void OnClose();
    void OnTarget(KvProjTarget target);

    void AddFile(const std::string& path);
    // The program of the line, nullptr when the line has none loaded.
    KvNCData* LineProgram(int line);
    // The edited start into the selected program (per-process mode) or the common start.
    void StoreEditedStart();
    void StoreStartInSelected();
    void StoreStartInCommon();
    // The check boxes into the project and the defaults of new projects.
    void StoreChecks();
    void StoreDefaults();
    void FillList();
    void Select(int line);
    void Refresh();
    std::string ChooseWorkFile();

    KvParam& settings_;
    KvProject& project_;
    KvMachineSettings& machine_;
    KvProjDlgOwner* owner_;

    std::string workPath_;
    std::string displayPath_;
    std::string productPath_;
    std::string ncInfo_;
    std::string machineName_;
    double startX_ = 0, startY_ = 0, startZ_ = 0;
    int ballCenter_ = 0;
    int eachProcess_ = 0;
    int selected_ = -1;
    std::vector<KvNcListLine> lines_;
    // The last refresh could read the machine file.
    bool machineRead_ = false;
    // Opening a project told that its machine file cannot be read, and nothing refreshed since.
    bool machineJustReported_ = false;
};
