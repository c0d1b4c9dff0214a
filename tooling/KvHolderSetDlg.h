#pragma once

// The chuck-holder page of the tool window (and, read-only, of the tool picker): the holder
// library as a list, one holder at a time in the edit fields with its shape rows, the ten part
// names, and the 3-D preview of the edited holder.
//
// The edited holder and the edited row are copies: nothing reaches the library before
// "追加・更新", and nothing reaches the file before SaveHolderFile. "列編集" and "列追加" enter a
// row edit mode (both need a selected row) in which the lists and the holder buttons wait until
// "更新" stores the row or "キャンセル" drops it. The edited row shows its part counted from 1.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "foundation/KvDialogBase.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolPreview.h"
#include "tooling/KvToolShellServices.h"

class KvParam;
struct KvLibraryPlace;

// The tilt and turn angle that a caller puts in place of a holder's own for the preview.
struct KvPreviewAngles {
    double angle1 = 0;
    double angle2 = 0;
};

// The preview's view of the machine: its head angle for a turn angle.
using KvHeadAngle = std::function<double(double angle)>;

class KvHolderSetDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 136;
    enum ControlId {
        kHolderList = 1142,
        kName = 1481,
        kAddUpdate = 1159,
        kDelete = 1156,
        kMinClamp = 1181,
        kAngle1 = 1719,
        kAngle2 = 1721,
        kRowList = 1147,
        kPart = 1149,
        kKind = 1923,
        kZ = 1150,
        kDiameter = 1148,
        kYSize = 1152,
        kInputAid = 1990,
        kAddRow = 1157,
        kEditRow = 2267,
        kDeleteRows = 1155,
        kUpdateRow = 2364,
        kCancelRow = 2268,
        kPartNames = 1145,
        kPartNameText = 1151,
        kPartNameUpdate = 1153,
    };
    enum RowEditMode { kRowView = 0, kRowEdit = 1, kRowAdd = 2 };

    // Reads the holder file of the place into the library.
    KvHolderSetDlg(KvParam& settings, const KvToolWindowEnv& env, const KvLibraryPlace& place,
                   bool readOnly, vq::Window* parent = nullptr);
    // On a library that others read too (the program's one holder library), as it stands.
    KvHolderSetDlg(KvParam& settings, const KvToolWindowEnv& env, KvHolderLibrary& library,
                   bool readOnly, vq::Window* parent = nullptr);

    KvHolderLibrary& Library() { return library_; }
    const KvHolderLibrary& Library() const { return library_; }
    KvToolPreview& Preview() { return preview_; }
    const KvToolPreview& Preview() const { return preview_; }
    const KvHolder& EditedHolder() const { return edited_; }
    int SelectedHolder() const { return selectedHolder_; }
    int SelectedRow() const { return selectedRow_; }
    int RowEditMode() const { return rowEditMode_; }

    // Reads the holder file of the place (the project's own file or the shared one); the
    // library's read result.
    int ReadHolderFile(const KvLibraryPlace& place);
    // Saves the library into the file it was read from, keeping the largest earlier file as
    // the backup; a failure is reported (the old file stays whole). 1 saved or nothing to save.
    int SaveHolderFile(const KvLibraryPlace& place);
    void RefreshLists();
    void FillHolderList(bool withColumns);
    void SelectHolder(int index);
    // Selects the first holder of that name; false when none.
    bool SelectHolder(const std::string& name);
    int AddHolderFromXml(const std::string& path);
    // Inserts a circle row of the part (counted from 1) in order of z, then of diameter; an
    // equal row asks whether to overwrite it. 1, or 0 when the user cancelled.
    int InsertRow(int part, double z, double diameter);
    // Builds the preview of the edited holder with its base at height d above the tip placed at
    // (x, y, z); the extra holder, when named and found, stacked on top. The result is
    // z + d + the holder's height, or z when the holder has no rows.
    double BuildPreview(double x, double y, double z, double d, double pivot,
                        const std::string& extraHolder);
    // The angles that replace the holder's own in the preview; none: the holder's.
    void SetAngleOverride(std::optional<KvPreviewAngles> angles) { angleOverride_ = angles; }
    void SetHeadAngle(KvHeadAngle headAngle) { headAngle_ = std::move(headAngle); }
    void OnCancelRowEdit();

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    KvHolderSetDlg(KvParam& settings, const KvToolWindowEnv& env, KvHolderLibrary* library,
                   bool readOnly, vq::Window* parent);

    void OnHolderSelected();
    void OnRowSelected();
    void OnColumnClick(int column);
    void OnAddUpdate();
    void OnDelete();
    void OnInputHelper();
    void OnEditRow(int mode);
    void OnUpdateRow();
    void OnDeleteRows();
    void OnPartNameSelected();
    void OnPartNameUpdate();
    void FillRowList(bool withColumns);
    void FillPartNames();
    void EnableYSize();
    void AfterHolderStored();
    double Tolerance() const;

    KvParam& settings_;
    KvToolWindowEnv env_;
    bool readOnly_;
    KvHolderLibrary ownLibrary_;
    KvHolderLibrary& library_;
    KvToolPreview preview_{env_.gl};
    int selectedHolder_ = 0;
    KvHolder edited_;
    KvHolderSegment editedRow_;
    int kindChoice_ = 0;
    int selectedRow_ = -1;
    int sortState_ = 0;
    int rowEditMode_ = kRowView;
    std::string partNameText_;
    std::optional<KvPreviewAngles> angleOverride_;
    KvHeadAngle headAngle_ = [](double angle) { return angle; };
};

// The input aid ("ホルダ入力"): the rows of a cylinder, or of a tapered cylinder, from a Z
// position, a height, a diameter, a part and an optional taper.
class KvHolderInp : public vq::Dialog {
public:
    static constexpr int kTemplateId = 140;
    enum ControlId {
        kPart = 1474,
        kZ = 1475,
        kHeight = 1476,
        kDiameter = 1477,
        kTipDiameter = 1479,
        kTaperHeight = 1480,
    };

    explicit KvHolderInp(KvHolderSetDlg& page, vq::Window* parent = nullptr);

    double z = 0;
    double height = 0;
    double diameter = 0;
    double tipDiameter = 0;
    double taperHeight = 0;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    KvHolderSetDlg& page_;
};
