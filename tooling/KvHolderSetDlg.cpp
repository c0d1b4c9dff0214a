/*
 * Shows the holders of a library in a dialog page, lets the user change a working copy of one
 * holder and its shape rows, and draws that copy as a solid. Picking a holder copies it into
 * edited_, and picking a row copies that row into editedRow_; row changes stay in edited_ until
 * OnAddUpdate stores the holder in the library. Handlers that need typed values call ReadControls
 * before they use the members and WriteControls after changing them. Rows keep part numbers from 0
 * while the fields and InsertRow count from 1. The input aid at the end turns a cylinder or taper
 * into rows through the page's InsertRow.
 */
#include "tooling/KvHolderSetDlg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/ScaleDpi.h"
#include "geometry/KvPolFile.h"
#include "geometry/KvPolyToolShapes.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvToolPictures.h"
#include "tooling/KvToolShellServices.h"

namespace {

using vq::ControlKind;
using H = KvHolderSetDlg;

// Faces of holders and shanks in the previews, and the palette material holders are drawn in.
constexpr std::uint32_t kHolderSetDlgPreviewFace = 4;
constexpr int kHolderSetDlgHolderMaterial = 3;
// Two rows are the same when their sizes differ by less than this.
constexpr double kSameSize = 0.001;

// The row fields start disabled and the update and cancel buttons hidden, which is the viewing
// state OnCancelRowEdit also restores. The two buttons take the place of the row buttons while a
// row is being edited.
vq::DialogTemplate HolderSetDlgMakeTemplate() {
    vq::DialogTemplate t{H::kTemplateId, "チャック・ホルダ", 420, 325, {}};
    t.controls = {
        {H::kHolderList, ControlKind::ReportList, "", {4, 4, 304, 96}, vq::FullRowSelect},
        // The part names are common to every holder.
        {2168, ControlKind::GroupBox, "共通", {312, 0, 104, 100}},
        {2172, ControlKind::Static, "部位名", {318, 12, 40, 8}},
        {H::kPartNames, ControlKind::ListBox, "", {318, 22, 92, 56}},
        {H::kPartNameText, ControlKind::Edit, "", {318, 82, 56, 12}},
        {H::kPartNameUpdate, ControlKind::PushButton, "更新", {378, 81, 32, 14}},

        {2169, ControlKind::Static, "名称", {4, 106, 30, 8}},
        {H::kName, ControlKind::Edit, "", {36, 104, 120, 12}},
        {H::kAddUpdate, ControlKind::PushButton, "追加・更新", {160, 103, 50, 14}},
        {H::kDelete, ControlKind::PushButton, "削除", {214, 103, 50, 14}},
        {2170, ControlKind::Static, "最小つかみ量 (mm)", {4, 122, 70, 8}},
        {H::kMinClamp, ControlKind::Edit, "", {76, 120, 48, 12}},
        {1720, ControlKind::Static, "傾斜・旋回角", {134, 122, 50, 8}},
        {H::kAngle1, ControlKind::Edit, "", {186, 120, 40, 12}},
        {H::kAngle2, ControlKind::Edit, "", {230, 120, 40, 12}},

        // The shape rows; the row's fields lie under the list's columns.
        {2171, ControlKind::GroupBox, "形状", {4, 136, 412, 146}},
        {H::kRowList,
         ControlKind::ReportList,
         "",
         {10, 148, 284, 110},
         vq::FullRowSelect | vq::MultiSelect},
        {H::kPart, ControlKind::Edit, "", {10, 264, 30, 12}, vq::Disabled},
        {H::kKind, ControlKind::DropList, "", {42, 264, 78, 60}, vq::Disabled},
        {H::kZ, ControlKind::Edit, "", {124, 264, 49, 12}, vq::Disabled},
        {H::kDiameter, ControlKind::Edit, "", {177, 264, 49, 12}, vq::Disabled},
        {H::kYSize, ControlKind::Edit, "", {230, 264, 49, 12}, vq::Disabled},
        {1154, ControlKind::CheckBox, "角型", {300, 266, 40, 10}, vq::Hidden},
        {H::kInputAid, ControlKind::PushButton, "入力補助", {300, 148, 50, 14}},
        {H::kAddRow, ControlKind::PushButton, "列追加", {300, 166, 50, 14}},
        {H::kEditRow, ControlKind::PushButton, "列編集", {300, 184, 50, 14}},
        {H::kDeleteRows, ControlKind::PushButton, "列削除", {300, 202, 50, 14}},
        {H::kUpdateRow, ControlKind::PushButton, "更新", {300, 226, 50, 14}, vq::Hidden},
        {H::kCancelRow, ControlKind::PushButton, "キャンセル", {300, 244, 50, 14}, vq::Hidden},
    };
    return t;
}

// The text is cut at 63 characters if a value needs more. With "%6.3lf", 12.5 becomes "12.500".
std::string HolderSetDlgFormat(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Number 3 with the name "Nut" gives "[ 3] Nut", and without a name "[ 3] ". KvHolderInp::OnOK
// reads the number back from behind the bracket, so the text must keep starting this way.
std::string PartLabel(int number, const std::string& name) {
    char text[16];
    std::snprintf(text, sizeof text, "[%2d]", number);
    return name.empty() ? std::string(text) + " " : std::string(text) + " " + name;
}

// The comparison is strict and not transitive: 0 and 0.0006 are the same, 0.0006 and 0.0012 are
// the same, but 0 and 0.0012 are not.
bool Same(double a, double b) {
    return std::fabs(a - b) < kSameSize;
}

// Stacks one row on the solid, as the base solid's sections.
void AddSection(KvPolyTool& solid, const KvHolderSegment& row, double z, double tolerance) {
    // Rows store full sizes, while the round and rectangular sections take half sizes, hence the
    // divisions by 2. The height comes in as a parameter instead of from row.z, so that
    // BuildPreview can lift the rows of an extra holder.
    switch (row.kind) {
        case KvHolderSegment::kRectangle:
            solid.AddRectSection(row.diameter / 2, row.ySize / 2, row.centreX, row.centreY, z,
                                 kHolderSetDlgPreviewFace);
            break;
        case KvHolderSegment::kHalfRound:
            solid.AddHalfRoundSection(row.diameter / 2, row.ySize / 2, row.centreX, row.centreY, z,
                                      tolerance, kHolderSetDlgPreviewFace);
            break;
        case KvHolderSegment::kPolygon:
            solid.AddPolygonSection(row.points, z, kHolderSetDlgPreviewFace);
            break;
        // Circles land here together with any kind value the cases above don't know. No centre is
        // passed on, so a centre stored in such a row has no effect.
        default:
            solid.AddCircleSection(row.diameter / 2, z, tolerance, kHolderSetDlgPreviewFace);
            break;
    }
}

}  // namespace

// Passing no library makes the page work on its own one, which is then filled from the file. A
// failed read is not reported here; the page simply starts with the library as it was.
KvHolderSetDlg::KvHolderSetDlg(KvParam& settings, const KvToolWindowEnv& env,
                               const KvLibraryPlace& place, bool readOnly, vq::Window* parent)
    : KvHolderSetDlg(settings, env, nullptr, readOnly, parent) {
    ReadHolderFile(place);
}

// The page works directly on the caller's library, so that object must outlive the page.
KvHolderSetDlg::KvHolderSetDlg(KvParam& settings, const KvToolWindowEnv& env,
                               KvHolderLibrary& library, bool readOnly, vq::Window* parent)
    : KvHolderSetDlg(settings, env, &library, readOnly, parent) {}

KvHolderSetDlg::KvHolderSetDlg(KvParam& settings, const KvToolWindowEnv& env,
                               KvHolderLibrary* library, bool readOnly, vq::Window* parent)
    : KvDialogBase(HolderSetDlgMakeTemplate(), parent),
      settings_(settings),
      env_(env),
      readOnly_(readOnly),
      library_(library ? *library : ownLibrary_) {
    On(vq::Notify::SelChange, kHolderList, [this] { OnHolderSelected(); });
    On(vq::Notify::SelChange, kRowList, [this] { OnRowSelected(); });
    On(vq::Notify::ColumnClick, kHolderList,
       [this](const vq::Notification& n) { OnColumnClick(n.detail); });
    On(vq::Notify::Click, kAddUpdate, [this] { OnAddUpdate(); });
    On(vq::Notify::Click, kDelete, [this] { OnDelete(); });
    On(vq::Notify::Click, kInputAid, [this] { OnInputHelper(); });
    // The new choice has to reach editedRow_.kind first, because EnableYSize decides by that
    // member and not by the control.
    On(vq::Notify::SelChange, kKind, [this] {
        ReadControls();
        EnableYSize();
    });
    On(vq::Notify::Click, kEditRow, [this] { OnEditRow(kRowEdit); });
    On(vq::Notify::Click, kAddRow, [this] { OnEditRow(kRowAdd); });
    On(vq::Notify::Click, kUpdateRow, [this] { OnUpdateRow(); });
    On(vq::Notify::Click, kCancelRow, [this] { OnCancelRowEdit(); });
    On(vq::Notify::Click, kDeleteRows, [this] { OnDeleteRows(); });
    On(vq::Notify::SelChange, kPartNames, [this] { OnPartNameSelected(); });
    On(vq::Notify::Click, kPartNameUpdate, [this] { OnPartNameUpdate(); });
    editedRow_.part = 1;  // the fields count parts from 1
}

void KvHolderSetDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kName, edited_.name);
    dx.Text(kMinClamp, edited_.minClamp);
    dx.Text(kAngle1, edited_.angle1);
    dx.Text(kAngle2, edited_.angle2);
    dx.Text(kPart, editedRow_.part).Range(1, KvPartNames::kPartCount);
    // The kind list offers circle, rectangle and half cylinder; a polygon row shows none and
    // keeps its kind.
    if (!dx.Saving())
        kindChoice_ = editedRow_.kind >= 0 && editedRow_.kind <= 2 ? editedRow_.kind : -1;
    // A choice of -1 selects nothing in the list. Once the user picks an item for a polygon row,
    // the choice is 0 to 2 and replaces the polygon kind on saving.
    dx.Selection(kKind, kindChoice_);
    if (dx.Saving() && kindChoice_ >= 0) editedRow_.kind = kindChoice_;
    dx.Text(kZ, editedRow_.z);
    dx.Text(kDiameter, editedRow_.diameter);
    dx.Text(kYSize, editedRow_.ySize);
    dx.Text(kPartNameText, partNameText_);
}

void KvHolderSetDlg::OnInitDialog() {
    // The order of the items matters: DoDataExchange uses the list index directly as the row's
    // kind, so 0 must stay the circle, 1 the rectangle and 2 the half cylinder.
    vq::Control& kinds = Item(kKind);
    kinds.ClearItems();
    for (const char* kind : {"円形", "四角", "半円柱"}) kinds.AddItem(kind);
    KvDialogBase::OnInitDialog();
    RelabelFromCatalog({
        {2168, "HOLDER-DLG", "COMMON"},
        {2169, "HOLDER-DLG", "NAME"},
        {kAddUpdate, "HOLDER-DLG", "ADD"},
        {kDelete, "HOLDER-DLG", "DELETE"},
        {2170, "HOLDER-DLG", "MIN-CLAMP"},
        {1720, "COMMON", "TOOL-ANGLE"},
        {2171, "HOLDER-DLG", "CHUCK-FIG"},
        {1154, "HOLDER-DLG", "BOX"},
        {kInputAid, "HOLDER-DLG", "ADD-DATA"},
        {kAddRow, "HOLDER-DLG", "ADD-LINE"},
        {kDeleteRows, "HOLDER-DLG", "DEL-LINE"},
        {2172, "HOLDER-DLG", "PART-NAME"},
        {kPartNameUpdate, "COMMON", "APPLY"},
    });
    // The buttons that change the library or the number of rows disappear, and the fields are
    // locked. The row edit button stays, and OnEditRow still opens the row fields for trying out
    // sizes in the working copy.
    if (readOnly_) {
        for (int id : {kPartNameUpdate, kAddUpdate, kDelete, kDeleteRows, kAddRow}) {
            Item(id).Show(false);
        }
        for (int id : {kName, kMinClamp, kPart, kZ, kDiameter, kYSize, kPartNameText}) {
            Item(id).Enable(false);
        }
    }
    // Sets the buttons and row fields for viewing, taking readOnly_ into account. The lists
    // follow, with their columns, which later refills of the rows alone rely on.
    OnCancelRowEdit();
    RefreshLists();
}

// Can be called before the window exists; the lists are then filled by OnInitDialog. A failed load
// leaves the library as it was, so the refresh shows the same holders again.
int KvHolderSetDlg::ReadHolderFile(const KvLibraryPlace& place) {
    const int read = library_.LoadHolderFile(place);
    if (IsCreated()) RefreshLists();
    return read;
}

// Also returns 1 when the library has no holders and nothing is written. On failure the user sees
// the path that was tried, and the caller gets 0.
int KvHolderSetDlg::SaveHolderFile(const KvLibraryPlace& place) {
    if (library_.SaveHolderFile(place)) return 1;
    vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {library_.SavePath(place)}),
                    vq::MbOk | vq::MbIconError);
    return 0;
}

// The only place that asks for columns as well as rows. The handlers refill with false, as the
// titles do not depend on the holders.
void KvHolderSetDlg::RefreshLists() {
    FillHolderList(true);
    FillRowList(true);
    FillPartNames();
    EnableYSize();
}

// List row k shows the library's holder k. OnHolderSelected, SelectHolder and AfterHolderStored
// use the row index as the holder index, so no holder may be skipped here.
void KvHolderSetDlg::FillHolderList(bool withColumns) {
    vq::Control& list = Item(kHolderList);
    list.ClearRows();
    if (withColumns) {
        // Without a loaded message catalogue the built-in titles are used.
        const bool loaded = IsMsgLoaded();
        list.SetColumns({
            {"No", ScaleDpi(40)},
            {loaded ? MsgText(MsgOf("COMMON", "NAME"), "名称") : "名称", ScaleDpi(180)},
            {loaded ? MsgText(MsgOf("COMMON", "CHUCK-DIAM"), "チャック径") : "チャック径",
             ScaleDpi(60)},
            {loaded ? MsgText(MsgOf("COMMON", "UNIT-NUM"), "段数") : "段数", ScaleDpi(60)},
            {loaded ? MsgText(MsgOf("COMMON", "HEIGHT"), "高さ") : "高さ", ScaleDpi(60)},
        });
    }
    int number = 0;
    // The holders are taken by reference, so a size beyond 1e10 in either direction becomes 0 in
    // the library itself and not just in the list; a later save writes that 0.
    for (KvHolder& holder : library_.Holders()) {
        // Sizes of a damaged file would fill the column with digits.
        if (std::fabs(holder.baseDiameter) > 1e10) holder.baseDiameter = 0;
        if (std::fabs(holder.height) > 1e10) holder.height = 0;
        char no[32];
        std::snprintf(no, sizeof no, "%5d", ++number);
        list.AddRow({no, holder.name, HolderSetDlgFormat("%6.3lf", holder.baseDiameter),
                     std::to_string(holder.stepCount),
                     HolderSetDlgFormat("%6.3lf", holder.height)});
    }
}

// Shows the rows of the working copy, not of the stored holder, in the order of edited_.rows.
// Selected list rows are used as indices into that vector.
void KvHolderSetDlg::FillRowList(bool withColumns) {
    vq::Control& list = Item(kRowList);
    list.ClearRows();
    if (withColumns) {
        const bool loaded = IsMsgLoaded();
        auto title = [loaded](MsgId entry, const char* builtIn) {
            return loaded ? MsgText(entry, builtIn) : std::string(builtIn);
        };
        list.SetColumns({{title(MsgOf("HOLDER-DLG", "PART-NAME"), "部位名"), ScaleDpi(160)},
                         {title(MsgOf("HOLDER-DLG", "Z-POSITION"), "Z位置"), ScaleDpi(72)},
                         {title(MsgOf("HOLDER-DLG", "DIAM"), "直径φ"), ScaleDpi(72)},
                         {title(MsgOf("HOLDER-DLG", "QUIL"), "クイル(Y)"), ScaleDpi(72)}});
    }
    const KvPartNames& names = library_.PartNames();
    for (const KvHolderSegment& row : edited_.rows) {
        // Guards the name array: stored parts 0 to 9 are valid and shown as 1 to 10, and anything
        // else shows "ERROR !". The Y size is left blank for kind 0, as a circle has only its
        // diameter.
        const bool known = row.part >= 0 && row.part < KvPartNames::kPartCount;
        list.AddRow({known ? PartLabel(row.part + 1, names.names[row.part]) : "ERROR !",
                     HolderSetDlgFormat("%6.3lf", row.z),
                     HolderSetDlgFormat("%6.3lf", row.diameter),
                     row.kind > 0 ? HolderSetDlgFormat("%6.3lf", row.ySize) : ""});
    }
}

// Clearing the list would lose the selected entry, which OnPartNameUpdate still needs, so the
// index is saved and set again. There is one item per possible part, so the index stays valid.
void KvHolderSetDlg::FillPartNames() {
    vq::Control& list = Item(kPartNames);
    const int selection = list.Selection();
    list.ClearItems();
    const KvPartNames& names = library_.PartNames();
    for (int i = 1; i <= KvPartNames::kPartCount; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "[%2d]", i);
        // Entries past names.count show only their number, so the user can select a part that has
        // no name yet and give it one.
        list.AddItem(i <= names.count ? PartLabel(i, names.names[i - 1]) : number);
    }
    if (selection >= 0) list.SetSelection(selection);
}

// The Y size can be typed only while a row is being edited and its kind is not a circle. Call this
// again after rowEditMode_ or editedRow_.kind changes.
void KvHolderSetDlg::EnableYSize() {
    Item(kYSize).Enable(rowEditMode_ != kRowView && editedRow_.kind != KvHolderSegment::kCircle);
}

// An index outside the holders is ignored. The copy replaces whatever was in edited_, so row
// changes not yet stored by OnAddUpdate are dropped.
void KvHolderSetDlg::SelectHolder(int index) {
    if (index < 0 || index >= library_.HolderCount()) return;
    selectedHolder_ = index;
    edited_.CopyFrom(library_.Holders()[index]);
    if (!IsCreated()) return;
    FillRowList(false);
    WriteControls();
}

// Returns false and keeps the current holder when the name is unknown. If several holders share
// the name, the first one is taken.
bool KvHolderSetDlg::SelectHolder(const std::string& name) {
    const int index = library_.FindHolderIndex(name);
    if (index < 0) return false;
    SelectHolder(index);
    if (IsCreated()) Item(kHolderList).SelectOnly(index);
    return true;
}

void KvHolderSetDlg::OnHolderSelected() {
    // The old row index belongs to the previous holder's rows. With -1, OnEditRow refuses to start
    // until a row of the new holder is picked.
    selectedRow_ = -1;
    const int index = Item(kHolderList).Selection();
    if (index >= 0 && index < library_.HolderCount()) {
        SelectHolder(index);
        EnableYSize();
    }
}

void KvHolderSetDlg::OnRowSelected() {
    const int index = Item(kRowList).Selection();
    if (index < 0 || index >= edited_.RowCount()) return;
    selectedRow_ = index;
    editedRow_ = edited_.rows[index];
    // The field accepts 1 to 10, while rows store 0 to 9: stored part 0 is shown as 1. OnUpdateRow
    // takes the 1 off again.
    editedRow_.part += 1;
    EnableYSize();
    WriteControls();
}

// Only the name and diameter columns sort. sortState_ holds the column after an ascending sort,
// its negative after a descending one and 0 when the order is not known. Clicking the name three
// times thus gives 1 (ascending), -1 (descending) and 1 again.
void KvHolderSetDlg::OnColumnClick(int column) {
    if (column != 1 && column != 2) return;
    const bool descending = sortState_ == column;
    // The library itself is reordered, not only the view, so a later save writes the holders in
    // this order.
    std::span<KvHolder> holders = library_.Holders();
    // Names in the bytes the holder file holds them in.
    auto before = [column](const KvHolder& a, const KvHolder& b) {
        if (column == 1) return vq::Utf8ToCp932Lenient(a.name) < vq::Utf8ToCp932Lenient(b.name);
        return a.baseDiameter < b.baseDiameter;
    };
    // An exchange sort: every later holder that belongs before position i is swapped in.
    for (std::size_t i = 0; i + 1 < holders.size(); ++i) {
        for (std::size_t j = i + 1; j < holders.size(); ++j) {
            const bool swapIn =
                descending ? before(holders[i], holders[j]) : before(holders[j], holders[i]);
            if (swapIn) std::swap(holders[i], holders[j]);
        }
    }
    FillHolderList(false);
    sortState_ = descending ? -column : column;
}

// The name decides between update and append. Keeping the selected holder's name updates it
// without a question, a name held by another holder asks first, and a new name appends a holder
// and leaves the selected one as it is.
void KvHolderSetDlg::OnAddUpdate() {
    ReadControls();
    const int found = library_.FindHolderIndex(edited_.name);
    if (found >= 0 && found != selectedHolder_) {
        const std::string question = FormatMsg(MsgOf("TOOL-MSG", "OVERWRITE-HOLDER"), {found + 1});
        if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    }
    if (found >= 0) {
        // An update needs no free slot, so a full library still takes it.
        library_.Holders()[found].CopyFrom(edited_);
        selectedHolder_ = found;
    } else {
        // A full library takes no new holder; the working copy is kept, so the user can still
        // store it under an existing name.
        if (library_.AddHolder(edited_) < 0) {
            vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-HOLDERUM")));
            return;
        }
        selectedHolder_ = library_.HolderCount() - 1;
    }
    AfterHolderStored();
}

// Common end of storing by button and from XML, called with selectedHolder_ already set. The list
// is refilled first, so that a newly appended holder has a row to select and scroll to.
void KvHolderSetDlg::AfterHolderStored() {
    FillHolderList(false);
    // The stored name or diameter may break the sorted order, so the next column click starts with
    // an ascending sort again.
    sortState_ = 0;
    vq::Control& list = Item(kHolderList);
    if (selectedHolder_ >= 0 && selectedHolder_ < list.RowCount()) {
        list.SelectOnly(selectedHolder_);
        list.EnsureVisible(selectedHolder_);
        SetFocusItem(kHolderList);
    }
    env_.shell.RefreshCalcDialogs(1);
    WriteControls();
}

// The holder is found by the text in the name field, not by the selected list row. The working
// copy is kept after the deletion, so its values stay in the fields.
void KvHolderSetDlg::OnDelete() {
    ReadControls();
    const int found = library_.FindHolderIndex(edited_.name);
    if (found < 0) {
        vq::ShowMessage(FormatMsg(MsgOf("TOOL-MSG", "NO-HOLDER"), {edited_.name}));
        return;
    }
    const std::string question =
        FormatMsg(MsgOf("TOOL-MSG", "DELETE-TOOL"), {found + 1, edited_.name});
    if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    library_.RemoveHolder(found);
    // Keeps the index inside the shorter list: with three holders and index 2 selected, deleting
    // one moves it to 1. For an empty library it becomes 0, which SelectHolder would still reject.
    if (selectedHolder_ >= library_.HolderCount()) {
        selectedHolder_ = std::max(0, library_.HolderCount() - 1);
    }
    FillHolderList(false);
    sortState_ = 0;
    env_.shell.RefreshCalcDialogs(1);
    WriteControls();
}

// The aid calls InsertRow on this page while it is open, so its result is not needed here.
void KvHolderSetDlg::OnInputHelper() {
    KvHolderInp aid(*this, this);
    RunModalChild(aid);
}

// Adds a circle row to the working copy in order of z, then diameter, and returns 1, or 0 when the
// user cancels. Part counts from 1. With rows (z 0, φ50) and (z 30, φ50), a new (30, φ40) goes
// between them and a new (30, φ63) goes to the end. The search expects the rows to be in this
// order already. It also works before the window exists.
int KvHolderSetDlg::InsertRow(int part, double z, double diameter) {
    KvHolderSegment row;
    row.part = part - 1;
    row.kind = KvHolderSegment::kCircle;
    row.z = z;
    row.diameter = diameter;
    std::vector<KvHolderSegment>& rows = edited_.rows;
    std::size_t index = rows.size();
    bool overwritten = false;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const KvHolderSegment& met = rows[k];
        // Tested before the position, so that a twin raises the question instead of being passed
        // over. Yes replaces the twin, No inserts the new row in front of it, and Cancel changes
        // nothing.
        if (Same(met.z, z) && Same(met.diameter, diameter)) {
            const std::string question = FormatMsgWith(
                MsgOf("TOOL-MSG", "OVERWRITE-TOOL"),
                "No.%d に同じデータがあります。上書きしますか？", {static_cast<int>(k) + 1});
            const int answer = vq::ShowMessage(question, vq::MbYesNoCancel | vq::MbIconQuestion);
            if (answer == vq::IdCancel) return 0;
            overwritten = answer == vq::IdYes;
            index = k;
            break;
        }
        // The first row that is higher, or equally high but wider, marks the place. The margin on
        // z keeps heights that count as equal from being ordered by rounding noise, so that the
        // diameter decides.
        if (met.z > z + kSameSize || (Same(met.z, z) && met.diameter > diameter)) {
            index = k;
            break;
        }
    }
    if (overwritten) {
        // The whole row is replaced: a twin of another kind becomes a circle and loses its Y size,
        // centre and points.
        rows[index] = row;
    } else {
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index), row);
    }
    selectedRow_ = static_cast<int>(index);
    edited_.UpdateSize();
    if (IsCreated()) {
        FillRowList(false);
        WriteControls();
    }
    return 1;
}

// Adding needs a selected row too, because the new row goes right after it. The typed values reach
// edited_ only in OnUpdateRow.
void KvHolderSetDlg::OnEditRow(int mode) {
    if (selectedRow_ == -1) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "NO-INSERT-SELECT")));
        return;
    }
    rowEditMode_ = mode;
    for (int id : {kAddRow, kEditRow, kDeleteRows}) Item(id).Show(false);
    for (int id : {kCancelRow, kUpdateRow}) Item(id).Show(true);
    for (int id : {kPart, kKind, kZ, kDiameter}) Item(id).Enable(true);
    EnableYSize();
    // While the fields belong to the selected row, no other row or holder can be picked in the
    // lists, and the holder can be neither stored nor deleted.
    for (int id : {kHolderList, kAddUpdate, kDelete, kRowList}) Item(id).Enable(false);
}

// The common way back to viewing, used for cancelling, after an accepted row and at start-up. The
// mode is set before the window test, so it is right even without controls.
void KvHolderSetDlg::OnCancelRowEdit() {
    rowEditMode_ = kRowView;
    if (!IsCreated()) return;
    // A read-only page edits rows but never adds or deletes them.
    Item(kEditRow).Show(true);
    for (int id : {kAddRow, kDeleteRows}) Item(id).Show(!readOnly_);
    for (int id : {kCancelRow, kUpdateRow}) Item(id).Show(false);
    for (int id : {kPart, kKind, kZ, kDiameter, kYSize}) Item(id).Enable(false);
    for (int id : {kHolderList, kAddUpdate, kDelete, kRowList}) Item(id).Enable(true);
}

void KvHolderSetDlg::OnUpdateRow() {
    ReadControls();
    if (selectedRow_ < 0 || selectedRow_ >= edited_.RowCount()) return;
    // The change to part numbers from 0 is made on a copy, so editedRow_ keeps the number from 1
    // that WriteControls shows afterwards.
    KvHolderSegment row = editedRow_;
    row.part -= 1;
    if (rowEditMode_ == kRowEdit) {
        edited_.rows[selectedRow_] = row;
    } else if (rowEditMode_ == kRowAdd) {
        // Right after the selected row, wherever its z would place it.
        edited_.rows.insert(edited_.rows.begin() + selectedRow_ + 1, row);
    }
    edited_.UpdateSize();
    FillRowList(false);
    WriteControls();
    OnCancelRowEdit();
}

// With rows selected in the list, those are removed; with none, the first row matching the typed
// values is. Both ask first and change only the working copy.
void KvHolderSetDlg::OnDeleteRows() {
    std::vector<KvHolderSegment>& rows = edited_.rows;
    const std::vector<int> selected = Item(kRowList).SelectedRows();
    if (!selected.empty()) {
        const std::string question = MsgText(MsgOf("TOOL-MSG", "DELETE-SELECT"));
        if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
        std::vector<KvHolderSegment> kept;
        // The selected indices refer to the unchanged vector. Collecting the rows to keep avoids
        // the shift that erasing one by one would cause.
        for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
            if (std::find(selected.begin(), selected.end(), k) == selected.end()) {
                kept.push_back(rows[k]);
            }
        }
        rows = std::move(kept);
    } else {
        ReadControls();
        // Part, height, diameter and Y size must all match, the sizes within kSameSize. The kind
        // is not compared.
        auto match = std::find_if(rows.begin(), rows.end(), [this](const KvHolderSegment& row) {
            return row.part == editedRow_.part - 1 && Same(row.z, editedRow_.z) &&
                   Same(row.diameter, editedRow_.diameter) && Same(row.ySize, editedRow_.ySize);
        });
        if (match == rows.end()) {
            vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "NO-NUM-DATA")));
            return;
        }
        const int number = static_cast<int>(match - rows.begin()) + 1;
        const std::string question = FormatMsg(MsgOf("TOOL-MSG", "DELETE-NUM"), {number});
        if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
        rows.erase(match);
    }
    edited_.UpdateSize();
    FillRowList(false);
    // The remaining rows may have moved to other indices, so the old selection no longer names a
    // row.
    selectedRow_ = -1;
    WriteControls();
}

void KvHolderSetDlg::OnPartNameSelected() {
    const int index = Item(kPartNames).Selection();
    const KvPartNames& names = library_.PartNames();
    partNameText_ = index >= 0 && index < names.count ? names.names[index] : "";
    WriteControls();
}

// Changes the library's common names at once, without OnAddUpdate. Both the name list and the row
// list are refilled, because both show part names.
void KvHolderSetDlg::OnPartNameUpdate() {
    ReadControls();
    const int index = Item(kPartNames).Selection();
    if (index >= 0 && index < KvPartNames::kPartCount) {
        KvPartNames& names = library_.PartNames();
        names.names[index] = partNameText_;
        // Naming a later entry extends the count to it: with 2 names, naming entry 5 makes the
        // count 5, and entries 3 and 4 then count as well even if empty.
        names.count = std::max(names.count, index + 1);
        FillPartNames();
        FillRowList(false);
    }
    WriteControls();
}

// Returns the index of the stored holder, or -1 when the file cannot be read or the library is
// full. Unlike OnAddUpdate, it replaces a holder of the same name without asking.
int KvHolderSetDlg::AddHolderFromXml(const std::string& path) {
    KvHolder holder;
    // Reading goes into a local holder that starts with the values of edited_. If it fails,
    // neither edited_ nor the library has changed.
    holder.CopyFrom(edited_);
    if (holder.ReadXml(path) != KvHolder::kXmlRead) return -1;
    const int found = library_.FindHolderIndex(holder.name);
    if (found >= 0) {
        library_.Holders()[found].CopyFrom(holder);
        selectedHolder_ = found;
    } else {
        if (library_.AddHolder(holder) < 0) {
            vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-HOLDERUM")));
            return -1;
        }
        selectedHolder_ = library_.HolderCount() - 1;
    }
    edited_.CopyFrom(holder);
    if (IsCreated()) AfterHolderStored();
    return selectedHolder_;
}

double KvHolderSetDlg::Tolerance() const {
    return std::max(settings_.toolViewTol, 0.005);
}

// Draws the working copy d above z and returns the height of its top: z 100, d 20 and a holder
// height of 60 give 180. Without rows it returns z and leaves the old preview alone. An extra
// holder is drawn but not counted in the result.
double KvHolderSetDlg::BuildPreview(double x, double y, double z, double d, double pivot,
                                    const std::string& extraHolder) {
    // Takes in what is typed but not yet read, so the picture follows the fields.
    if (IsCreated()) (void)UpdateData(true);
    if (edited_.rows.empty()) return z;
    edited_.UpdateSize();
    const double tolerance = Tolerance();
    const KvHolderSegment& first = edited_.rows.front();
    const float base = static_cast<float>(d);
    std::unique_ptr<KvPolyTool> solid;
    // The first row becomes the base solid, whose class depends on the row's kind. These classes
    // get the full diameter and Y size, unlike the half sizes AddSection passes.
    if (first.kind == KvHolderSegment::kPolygon) {
        solid = std::make_unique<KvPolyToolLoop>(first.points, first.z, 0.0f, 0.0f, base);
    } else if (first.kind == KvHolderSegment::kRectangle ||
               first.kind == KvHolderSegment::kHalfRound) {
        solid = std::make_unique<KvPolyToolBox>(first.diameter, first.ySize, first.centreX,
                                                first.centreY, 0.0f, 0.0f, base, first.kind);
    } else {
        solid = std::make_unique<KvPolyToolFlat>(first.diameter, 0.0, 0.0f, 0.0f, base, 0);
    }
    const KvPreviewAngles angles =
        angleOverride_.value_or(KvPreviewAngles{edited_.angle1, edited_.angle2});
    // Row 0 is skipped because it is the base; begin() + 1 is valid since an empty list has
    // already returned. One half-round row above the base is enough to set the tilt, even with
    // both angles 0.
    const bool halfRound =
        std::any_of(edited_.rows.begin() + 1, edited_.rows.end(),
                    [](const KvHolderSegment& r) { return r.kind == KvHolderSegment::kHalfRound; });
    if (halfRound || std::fabs(angles.angle1) > 0.000001 || std::fabs(angles.angle2) > 0.000001) {
        solid->SetTilt(pivot, angles.angle1, headAngle_(angles.angle2));
    }
    solid->Build(90, tolerance, kHolderSetDlgPreviewFace, false);
    solid->SetPosition(0, 0, edited_.height, true);
    // Starts at 1, as row 0 is already in the base solid.
    for (std::size_t k = 1; k < edited_.rows.size(); ++k) {
        AddSection(*solid, edited_.rows[k], edited_.rows[k].z, tolerance);
    }
    KvHolder extra;
    if (!extraHolder.empty() && library_.FindHolder(extraHolder, extra)) {
        // The extra holder's rows count from its own zero, so they are raised by the height of the
        // last row. With a last z of 80, extra rows at 0 and 25 are drawn at 80 and 105.
        const double lift = edited_.rows.back().z;
        for (const KvHolderSegment& row : extra.rows)
            AddSection(*solid, row, row.z + lift, tolerance);
    }
    KvPolFile table;
    solid->ExportFaces(table, kHolderSetDlgPreviewFace);
    preview_.ResetBox();
    preview_.SetFaces(
        table, [](std::int32_t) { return kHolderSetDlgHolderMaterial; }, x, y, z);
    return z + d + edited_.height;
}

// The input aid.

namespace {

using I = KvHolderInp;

const vq::DialogTemplate kInputTemplate{
    I::kTemplateId,
    "ホルダ入力",
    220,
    150,
    {
        {vq::kStaticId, ControlKind::Picture, "", {7, 7, 80, 100}, 0, KvToolPictures::kHolderRow},
        {vq::kStaticId, ControlKind::Static, "Z 位置 (mm)", {95, 9, 60, 10}},
        {I::kZ, ControlKind::Edit, "", {160, 7, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "Z 高さ (mm)", {95, 25, 60, 10}},
        {I::kHeight, ControlKind::Edit, "", {160, 23, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "直径φ (mm)", {95, 41, 60, 10}},
        {I::kDiameter, ControlKind::Edit, "", {160, 39, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "部位名", {95, 57, 60, 10}},
        {I::kPart, ControlKind::DropList, "", {160, 55, 50, 60}},
        {vq::kStaticId, ControlKind::Static, "先端φ", {95, 73, 60, 10}},
        {I::kTipDiameter, ControlKind::Edit, "", {160, 71, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "テーパ高さ (mm)", {95, 89, 62, 10}},
        {I::kTaperHeight, ControlKind::Edit, "", {160, 87, 50, 12}},
        {vq::IdOk, ControlKind::PushButton, "追加", {100, 128, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {160, 128, 50, 14}},
    }};

}  // namespace

KvHolderInp::KvHolderInp(KvHolderSetDlg& page, vq::Window* parent)
    : vq::Dialog(kInputTemplate, parent), page_(page) {}

// The part is not exchanged here; OnOK takes it from the selected list item.
void KvHolderInp::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kZ, z);
    dx.Text(kHeight, height);
    dx.Text(kDiameter, diameter);
    dx.Text(kTipDiameter, tipDiameter);
    dx.Text(kTaperHeight, taperHeight);
}

void KvHolderInp::OnInitDialog() {
    KvToolPictures::HolderRow().Register(KvToolPictures::kHolderRow);
    vq::Control& parts = Item(kPart);
    parts.ClearItems();
    const KvPartNames& names = page_.Library().PartNames();
    // Only parts with a name are offered, so the list index is not the part number. If only parts
    // 1 and 3 are named, index 1 is part 3, which is why OnOK reads the number from the item's
    // text.
    for (int i = 0; i < KvPartNames::kPartCount; ++i) {
        if (!names.names[i].empty()) parts.AddItem(PartLabel(i + 1, names.names[i]));
    }
    vq::Dialog::OnInitDialog();
}

void KvHolderInp::OnOK() {
    if (!UpdateData(true)) return;
    // The checks run before the first InsertRow, so refused input leaves the page's rows unchanged
    // and the dialog open.
    if (diameter < 1 || height < 1) {
        vq::ShowMessage("外形が小さすぎます。");
        return;
    }
    // A taper as high as the whole piece is allowed; it then has no straight section.
    if (taperHeight > height) {
        vq::ShowMessage("テーパー高さが大きすぎます。");
        return;
    }
    const vq::Control& parts = Item(kPart);
    const int chosen = parts.Selection();
    if (chosen < 0) {
        vq::ShowMessage("部位名が選択されていません。");
        return;
    }
    // The part's number follows the item's first character; an item without one inserts part 0.
    int part = 0;
    const std::string_view item = parts.ItemText(chosen);
    if (!item.empty()) vq::ScanInt(item.substr(1), part);
    // A cancelled overwrite skips its row only; the rows after it are still added.
    if (tipDiameter > 0.5 && taperHeight > 0.5) {
        // A taper needs both a tip diameter and a taper height above 0.5. With z 10, height 40,
        // φ50, tip φ30 and taper height 15, the rows are (10, φ30), (25, φ50) and (50, φ50).
        page_.InsertRow(part, z, tipDiameter);
        // When the taper fills the whole height, this row would equal the closing row below and
        // raise the overwrite question, so it is left out.
        if (height > taperHeight) page_.InsertRow(part, z + taperHeight, diameter);
    } else {
        page_.InsertRow(part, z, diameter);
    }
    // The closing row is common to both shapes. A plain cylinder at z 10 with height 40 and φ50
    // consists of (10, φ50) and this row at (50, φ50).
    page_.InsertRow(part, z + height, diameter);
    EndDialog(vq::IdOk);
}
