#pragma once

// The tool list page of the tool window (and, read-only, of the tool picker): the tool library
// as a list with a mark column, and the fields of one tool at a time.
//
// Viewing: the list is live, the fields show the selected tool, "編集" and "削除" are offered.
// Editing ("編集" with at most one row selected): the fields are live and the list waits until
// "追加・更新" stores the tool or "キャンセル" drops the edit. "編集" with several rows selected
// runs the bulk edit on them. A read-only page offers no editing at all.
//
// The page edits the library it is given, or one of its own; rows and library indices differ
// while the filter hides tools, so every row operation acts on the tool the row shows.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvDialogBase.h"
#include "foundation/KvHintBtn.h"
#include "tooling/KvCutVolumeDlg.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolPreview.h"
#include "tooling/KvToolShellServices.h"

class KvHolderLibrary;
class KvParam;
struct KvCutterOutline;

// The calculation parameter editor of the calculation window, as far as the tool list page
// lets it edit a tool's own calculation block. The calculation window implements it and
// provides it through the application context; without it the button does nothing.
class KvToolCalcParamEditor {
public:
    virtual ~KvToolCalcParamEditor() = default;
    // Runs the editor modally on the block with the owner's modal-child flag set; true after
    // OK (the block then holds the edit), false after Cancel (the block unchanged).
    virtual bool EditToolBlock(KvCalcSetData& block, KvDialogBase& owner) = 0;
};

class KvToolSetDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 135;
    enum ControlId {
        kNumber = 1842,
        kName = 1030,
        kHolder = 1189,
        kTypeFirst = 1530,  // 1530 .. 1538: types 0 .. 8
        kTypeLast = 1538,
        kDiameter = 1129,
        kRadius = 1130,
        kAngle = 1131,
        kAngleLabel = 1916,
        kLength = 1140,
        kEdge = 1141,
        kRealLen = 1165,
        kFlutes = 1126,
        kCutVolume = 1183,
        kCalcData = 1883,
        kAutoCv = 1863,
        kTaperShank = 1135,
        kShankDiam = 1139,
        kLowDiam = 2477,
        kUpDiam = 1924,
        kTpNoseLen = 2420,
        kNeckLen = 1025,
        kShankAngle = 1136,
        kCenterDepth = 2056,
        kChipWidth = 2055,
        kBarrelZ = 2449,
        kBarrelR = 2447,
        kLensR = 2448,
        kList = 1134,
        kDelete = 1137,
        kAddUpdate = 1160,
        kFeedPerTooth = 1182,
        kEdit = 2037,
        kCancelEdit = 2361,
        kMarkOnMode = 1685,
        kMarkOffMode = 1686,
        kMarkModeEnd = 1687,
        kShowMarked = 1688,
        kShowUnmarked = 1689,
        kShowAll = 1690,
        kAllMarksOn = 1691,
        kAllMarksOff = 1692,
        kCalcParams = 1777,
        kRenumber = 1850,
    };
    // List columns.
    enum Column {
        kColMark,
        kColNumber,
        kColName,
        kColType,
        kColDiam,
        kColRadius,
        kColAngle,
        kColRealLen
    };
    // List filters (the settings' TOOL-VIEW-MODE).
    enum Filter { kShowAllTools = 0, kShowMarkedTools = 1, kShowUnmarkedTools = 2 };
    // Mark modes: what a click on a row does to its mark.
    enum MarkMode { kMarkNone = 0, kMarkOn = 1, kMarkOff = 2 };

    // `holders` gives the names of the holder choice and may be null (no choice offered).
    KvToolSetDlg(KvParam& settings, const KvToolWindowEnv& env, const KvHolderLibrary* holders,
                 bool readOnly, vq::Window* parent = nullptr);
    // The same on a library that others read too (the program's one tool library): what the
    // page stores there they see at once.
    KvToolSetDlg(KvParam& settings, const KvToolWindowEnv& env, KvToolLibrary& library,
                 const KvHolderLibrary* holders, bool readOnly, vq::Window* parent = nullptr);
    ~KvToolSetDlg() override;

    // The built-in names of the tool types 0 .. 8, as the type buttons and the list show them.
    static const std::array<const char*, 9>& TypeNames();

    KvToolLibrary& Library() { return library_; }
    const KvToolLibrary& Library() const { return library_; }
    // Library index of the tool the fields show; -1 none.
    int SelectedIndex() const { return selected_; }
    const KvToolRecord& EditedRecord() const { return edited_; }
    bool IsEditing() const { return editing_; }
    int GetMarkMode() const { return markMode_; }
    int GetFilter() const { return filter_; }
    // The text the tool window shows in its status pane (the mark mode).
    const std::string& StatusText() const { return statusText_; }
    // Library index of the tool the row shows.
    int RowTool(int row) const { return rowTools_.at(row); }

    // Rebuilds the list from the library (with the columns when asked), under the filter.
    void FillToolList(bool recreateColumns);
    // The list, the holder choice and the enabling afresh; row 0 becomes the selected tool.
    void RefreshList();
    void FillHolderCombo();
    void EnableByType();
    void SelectRow(int row);
    // Makes the first tool of that name the selected one and shows it; false when none.
    bool SelectTool(const std::string& name);
    // Adds a tool from a tool description XML file, or, when tools of its name exist, takes
    // the description's stick-out, edge length and flutes into the last of them; a tool without
    // a cut amount is switched to the automatic one with standard calculator inputs. The tool
    // becomes the selected one; its library index, or -1 when the file could not be read or
    // the library has no room for a new tool.
    int AddToolFromXml(const std::string& path);
    // Saves the library into its file; a failure is reported (the old file stays whole).
    int SaveToolFile(const KvLibraryPlace& place);

    // Library index of the tool of the list's selected row; -1 when no row is selected.
    int SelectedRowTool() const;
    // Drops an edit under way, as "キャンセル" does.
    void CancelEdit() { OnCancelEdit(); }
    // Ends the mark mode and empties its status text.
    void ClearMarkMode() { SetMarkMode(kMarkNone); }
    // Takes the holder choice into the edited tool and shows it.
    void TakeHolderChoice();
    void SetEditedHolderSet(int holderSet) { edited_.holderSet = holderSet; }

    // Builds the preview of the edited tool with its shank, its tip at (x, y, z), tilted by the
    // angles (the turn angle through the machine's head). The holder's distance above the tip
    // (base offset + stick-out, less the corner radius when the program gives the radius
    // centre), with the corner offset (where the holder's tilt pivots); -1 when the tool fails
    // a check, which is shown and leaves the previous preview as it was.
    double BuildPreview(double x, double y, double z, double angle1, double angle2,
                        int radiusCentre, double baseOffset, double& cornerOffset,
                        const std::function<double(double)>& headAngle);
    KvToolPreview& Preview() { return preview_; }
    const KvToolPreview& Preview() const { return preview_; }
    // What the last preview was built from; null before the first one.
    const KvCutterOutline* PreviewOutline() const { return previewOutline_.get(); }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    KvToolSetDlg(KvParam& settings, const KvToolWindowEnv& env, KvToolLibrary* library,
                 const KvHolderLibrary* holders, bool readOnly, vq::Window* parent);

    void OnKillFocusSize();
    void OnItemChanged();
    void OnColumnClick(int column);
    void OnDelete();
    void OnAddUpdate();
    void OnFeedPerTooth();
    void OnHolderChange();
    void OnMultiEdit();
    void OnCancelEdit();
    void OnRenumber();
    void OnCalcParams();
    void SetMarkMode(int mode);
    void SetAllMarks(int mark);
    void SetFilter(int filter);

    // The first check the edited tool fails, as its message; empty when it passes.
    std::string CheckEditedTool() const;
    void ShowSelected();
    int RowOfTool(int index) const;
    std::vector<int> SelectedTools() const;
    void RefreshCalcDialogs();
    void ShowButtons();

    KvParam& settings_;
    KvToolWindowEnv env_;
    const KvHolderLibrary* holders_;
    bool readOnly_;
    KvToolLibrary ownLibrary_;
    KvToolLibrary& library_;
    KvToolRecord edited_;
    int selected_ = -1;
    bool editing_ = false;
    int markMode_ = kMarkNone;
    int filter_ = kShowAllTools;
    int lastSortColumn_ = 0;
    int holderSetEntries_ = 0;
    std::string statusText_;
    std::vector<int> rowTools_;
    KvCutVolumeDlg cutVolume_;
    KvToolPreview preview_{env_.gl};
    std::unique_ptr<KvCutterOutline> previewOutline_;
    std::vector<std::unique_ptr<KvHintBtn>> hints_;
};
