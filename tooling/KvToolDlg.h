#pragma once

// The tool window ("工具設定"): the tool list page, the holder-set page and the holder page on
// three tabs, the preview of the selected tool with its shank and its holder or holder set, and
// the imports of another tool file or a tool CSV file. It edits the program's tool and holder
// libraries, which the calculation reads too. The dialog manager creates it and shows and
// hides it; the libraries are saved each time it closes or hides, into the files they were
// loaded from.
//
// Modes (SetSelectMode): registration (a negative slot other than -2: "閉じる"), selection of
// the tool of an NC program slot (0..299: OK assigns the tool to the slot, only that slot's
// program is visible meanwhile) and selection for the display on/off dialog (slot -2: OK hands
// the tool's name over).

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "foundation/KvDialogBase.h"
#include "platform/DrawSurface.h"
#include "tooling/KvHolderGrpDlg.h"
#include "tooling/KvHolderSetDlg.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvToolSetDlg.h"
#include "tooling/KvToolShellServices.h"

class KvCalcSetData;
class KvParam;

// The project, the view and the shell as the tool window reaches them. The shell implements it
// and hands it to the window in its KvToolWindowEnv.
class KvToolWindowServices {
public:
    virtual ~KvToolWindowServices() = default;

    // The calculation block of the NC program in the slot; null when the slot holds none.
    virtual KvCalcSetData* GetProgramBlock(int slot) = 0;
    // The holder name of the NC program in the slot.
    virtual std::string GetProgramHolderName(int slot) const = 0;
    // The project assigns the tool to the slot's NC program.
    virtual void SetTool(int slot, const KvToolRecord& tool, int flag) = 0;
    // The project's radius-centre flag.
    virtual int GetRadiusCentre() const = 0;
    // The machine's head angle for a turn angle.
    virtual double GetHeadAngle(double angle) const = 0;
    // Visibility of the project's NC programs; 0 for a program that is not valid.
    virtual int GetProgramVisible(int slot) const = 0;
    virtual void SetProgramVisible(int slot, int visible) = 0;
    // The display on/off dialog's tool page takes the tool name and shows it.
    virtual void SetOnOffToolName(const std::string& name) = 0;
    // What the view shows: the work, the product, the NC paths and the tool preview.
    virtual void SetDisplayFlags(int work, int product, int nc, int toolPreview) = 0;
    virtual void Redraw() = 0;
};

class KvToolDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 137;
    static constexpr int kPrograms = 300;
    enum ControlId {
        kTabs = 1163,
        kClose = 1162,
        kRedisplay = 1164,
        kAddTools = 1682,
        kPositionX = 1036,
        kPositionY = 1192,
        kPositionZ = 1193,
        kShowWork = 1191,
        kShowNc = 1301,
    };
    enum Tab { kToolTab = 0, kSetTab = 1, kHolderTab = 2 };
    // Selection slots besides the NC program slots 0..299.
    static constexpr int kRegistration = -1;
    static constexpr int kOnOffDialog = -2;

    // The window's size in dialog units, known before it is made (the main window leaves room
    // for it).
    static vq::Rect TemplateSize();

    // Edits the libraries as they stand (loaded from the place) and checks the tools' holder
    // links.
    KvToolDlg(KvParam& settings, const KvToolWindowEnv& env, KvLibraryPlace place,
              KvToolLibrary& tools, KvHolderLibrary& holders, vq::Window* parent = nullptr);

    KvToolSetDlg& ToolPage() { return toolPage_; }
    KvHolderGrpDlg& SetPage() { return setPage_; }
    KvHolderSetDlg& HolderPage() { return holderPage_; }
    int CurrentTab() const { return currentTab_; }
    int Slot() const { return slot_; }
    // Pane 0 shows the mode, pane 1 the tool page's mark mode.
    const std::string& StatusText(int pane) const;
    void SetStatusText(int pane, std::string text) { status_.at(pane) = std::move(text); }
    const std::array<double, 3>& Position() const { return position_; }

    void SetSelectMode(int slot, const std::string& toolName, const std::string& label, int tNumber,
                       int angleFlag, double angle1, double angle2);
    void SetPreviewHolder(int flag, const std::string& holderName, int overrideFlag,
                          double stickOut);
    void SetToolPosition(double x, double y, double z, int redisplay);
    // Places the tool so that its corner touches the surface point with the unit normal; the
    // position of the tip.
    std::array<double, 3> PlaceToolOnAxis(double nx, double ny, double nz, double px, double py,
                                          double pz, int redisplay);
    void OnRedisplay();
    void DrawPreview();
    void GetPreviewBounds(std::array<double, 6>& box) const;
    // Reads both files of the place again and checks the links; the tool file's read result
    // (0: it could not be read, the tools stay as they were).
    int ReloadData();
    // Where the libraries are read from and saved to when they were never read.
    void SetPlace(KvLibraryPlace place) { place_ = std::move(place); }
    void RefreshLists();
    void SelectTab(int tab);
    // Selects the edited tool's holder (or the named one) on its page: 1 a holder set, 2 a
    // holder, 0 none. Flag 1 takes the name as a holder set.
    int ShowToolHolder(int flag, const std::string& name = {});

    // Merges another tool file and its holder file; -1 a CSV path, -2 the tool file or -3 the
    // holder file unreadable, 0 cancelled, else the tools, holders and sets added or replaced.
    int MergeToolFile(const std::string& path, bool interactive);
    // Imports a tool CSV file; -1 when it cannot be opened or lies past the text files' limits
    // (said in a message), else the tools added or replaced.
    int ImportToolCsv(const std::string& path);

    int ShowPanel() override;
    int HidePanel() override;
    int CanLeavePanel() override;
    void NextControl() override;
    void PrevControl() override;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnClose();
    void OnTabChange();
    void OnAddTools();
    void SaveLibraries();
    KvDialogBase& PageOf(int tab);
    void SetPageAngles();

    KvParam& settings_;
    KvToolWindowEnv env_;
    KvLibraryPlace place_;
    KvHolderSetDlg holderPage_;
    KvHolderGrpDlg setPage_;
    KvToolSetDlg toolPage_;
    std::array<double, 3> position_{};
    int showWork_ = 1;
    int showNc_ = 1;
    int currentTab_ = kToolTab;
    int slot_ = kRegistration;
    std::array<int, kPrograms> savedVisibility_{};
    std::optional<KvPreviewAngles> angleOverride_;
    double stickOutOverride_ = 0;
    std::array<std::string, 2> status_;
    // The other files of a merge, kept from the first merge on.
    std::unique_ptr<KvToolLibrary> mergeTools_;
    std::unique_ptr<KvHolderLibrary> mergeHolders_;
};
