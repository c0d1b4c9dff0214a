/*
 * Edits one holder set in a private copy, edited_, and draws that copy as a 3-D preview. Choosing
 * a row of the list copies a set from the library into edited_; choosing a holder fills its slot's
 * height and, when the holder is tilted, the angles. The handlers for choosing a holder,
 * registering and deleting first read the controls, so they work on what is typed. Registering and
 * deleting find the set in the library by its name and then refill the list. BuildPreview has the
 * library stack the copy into sections and turns these into one solid.
 */
#include "tooling/KvHolderGrpDlg.h"

#include <algorithm>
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
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvSectionRows.h"
#include "tooling/KvToolPreview.h"

namespace {

using vq::ControlKind;
using G = KvHolderGrpDlg;

// Face number given to each section of the solid and to ExportFaces, so the two have to agree for
// the sections to reach the preview.
constexpr std::uint32_t kPreviewFace = 4;
constexpr int kHolderMaterial = 3;
// Sections a set may stack into its preview.
constexpr int kMaxSections = 1000;

// The slots' rows, the machine side (the last slot) at the top.
constexpr int kSlotTop = 212;
// Slot 4 stands at y 212 and each lower slot 14 further down, which puts slot 0 at 212 + 4 * 14 =
// 268.
constexpr int kSlotPitch = 14;

vq::DialogTemplate MakeTemplate() {
    vq::DialogTemplate t{G::kTemplateId, "ホルダセット", 420, 325, {}};
    t.controls = {
        {G::kSetList, ControlKind::ReportList, "", {4, 4, 412, 120}, vq::FullRowSelect},
        {2227, ControlKind::GroupBox, "ホルダセット", {4, 128, 200, 50}},
        {2169, ControlKind::Static, "名称", {10, 142, 30, 8}},
        {G::kName, ControlKind::Edit, "", {44, 140, 150, 12}},
        {1720, ControlKind::Static, "傾斜・旋回角", {10, 158, 50, 8}},
        {G::kAngle1, ControlKind::Edit, "", {64, 156, 40, 12}},
        {G::kAngle2, ControlKind::Edit, "", {108, 156, 40, 12}},
        {G::kRegister, ControlKind::PushButton, "追加・更新", {212, 139, 50, 14}},
        {G::kDelete, ControlKind::PushButton, "削除", {212, 157, 50, 14}},

        {2228, ControlKind::GroupBox, "内容", {4, 184, 270, 112}},
        {2157, ControlKind::Static, "チャック・ホルダ", {30, 200, 126, 8}},
        {2229, ControlKind::Static, "高さ", {162, 200, 40, 8}},
        {2230, ControlKind::Static, "↑\n機\n械\n側", {10, kSlotTop, 12, 32}},
        {2231,
         ControlKind::Static,
         "工\n具\n側\n↓",
         {10, kSlotTop + 4 * kSlotPitch + 12 - 32, 12, 32}},
    };
    for (int slot = 0; slot < KvHolderGroup::kMaxHolders; ++slot) {
        // The slot number is turned round because slot 0 is the tool side and belongs at the
        // bottom. The control ids still rise with the slot, which the handlers and DoDataExchange
        // rely on.
        const int y = kSlotTop + (KvHolderGroup::kMaxHolders - 1 - slot) * kSlotPitch;
        t.controls.push_back({G::kHolderFirst + slot, ControlKind::DropList, "", {30, y, 126, 80}});
        t.controls.push_back({G::kHeightFirst + slot, ControlKind::Edit, "", {162, y, 48, 12}});
    }
    t.controls.push_back(
        {G::kClear, ControlKind::PushButton, "クリア", {216, kSlotTop + 4 * kSlotPitch, 50, 14}});
    return t;
}

// Text beyond 63 characters is cut off by snprintf, not written past the buffer.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

KvHolderGrpDlg::KvHolderGrpDlg(KvParam& settings, vq::Window* parent)
    : KvDialogBase(MakeTemplate(), parent), settings_(settings) {
    On(vq::Notify::SelChange, kSetList, [this] { OnGroupSelected(); });
    // One handler serves the five drop lists: ids 1815 to 1819 minus kHolderFirst give slots 0 to
    // 4.
    OnRange(vq::Notify::SelChange, kHolderFirst, kHolderFirst + KvHolderGroup::kMaxHolders - 1,
            [this](const vq::Notification& n) { OnHolderChosen(n.id - kHolderFirst); });
    On(vq::Notify::Click, kRegister, [this] { OnRegister(); });
    On(vq::Notify::Click, kDelete, [this] { OnDelete(); });
    On(vq::Notify::Click, kClear, [this] { OnClear(); });
}

void KvHolderGrpDlg::Attach(KvHolderLibrary* library, KvToolPreview* preview) {
    library_ = library;
    preview_ = preview;
}

// Covers the name, the angles and the heights. The drop lists are not part of it: ShowSlotHolders
// sets them from edited_, and OnHolderChosen takes a choice over, so code that changes
// edited_.holders has to update the lists itself.
void KvHolderGrpDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kName, edited_.name);
    dx.Text(kAngle1, edited_.angle1);
    dx.Text(kAngle2, edited_.angle2);
    for (int slot = 0; slot < KvHolderGroup::kMaxHolders; ++slot) {
        dx.Text(kHeightFirst + slot, edited_.heights[slot]);
    }
}

void KvHolderGrpDlg::OnInitDialog() {
    KvDialogBase::OnInitDialog();
    RelabelFromCatalog({
        {2227, "HOLDERSET-DLG", "HOLDER-SET"},
        {2228, "HOLDERSET-DLG", "CONTENT"},
        {2169, "HOLDERSET-DLG", "NAME"},
        {1720, "COMMON", "TOOL-ANGLE"},
        {2157, "COMMON", "CHUCK-HOLDER"},
        {kClear, "HOLDERSET-DLG", "CLEAR"},
        {2229, "HOLDERSET-DLG", "HEIGHT"},
        {2230, "HOLDERSET-DLG", "MACHINE-SIDE"},
        {2231, "HOLDERSET-DLG", "TOOL-SIDE"},
        {kRegister, "TOOL-DLG", "ADD"},
        {kDelete, "TOOL-DLG", "DELETE"},
    });
    RefreshLists();
}

void KvHolderGrpDlg::RefreshLists() {
    FillGroupList(true);
    // The choices have to be filled before ShowSlotHolders, which finds a slot's holder by its
    // text among the items.
    FillCombos();
    ShowSlotHolders();
}

// Rows are added in the library's order, so a row index is also the set's index in Sets(); the
// selection code depends on this. The columns are set up on a full refresh and left alone when a
// set was merely added or deleted.
void KvHolderGrpDlg::FillGroupList(bool withColumns) {
    if (library_ == nullptr) return;
    vq::Control& list = Item(kSetList);
    list.ClearRows();
    if (withColumns) {
        const bool loaded = IsMsgLoaded();
        auto title = [loaded](MsgId entry, const char* builtIn) {
            return loaded ? MsgText(entry, builtIn) : std::string(builtIn);
        };
        list.SetColumns(
            {{"No", ScaleDpi(40)},
             {title(MsgOf("COMMON", "NAME"), "名称"), ScaleDpi(180)},
             {title(MsgOf("COMMON", "CHUCK-HOLDER"), "チャック・ホルダ"), ScaleDpi(120)},
             {title(MsgOf("COMMON", "UNIT-NUM"), "段数"), ScaleDpi(60)},
             {title(MsgOf("COMMON", "HEIGHT"), "高さ"), ScaleDpi(60)}});
    }
    int number = 0;
    for (const KvHolderGroup& set : library_->Sets()) {
        double height = 0;
        // count is a public field, so it is limited before it indexes the heights. Heights of 20
        // and 60 with count 2 are shown as a total of 80.000.
        const int counted = std::clamp(set.count, 0, KvHolderGroup::kMaxHolders);
        for (int slot = 0; slot < counted; ++slot) height += set.heights[slot];
        char no[32];
        std::snprintf(no, sizeof no, "%5d", ++number);
        list.AddRow(
            {no, set.name, set.holders[0], std::to_string(set.count), Format("%6.3lf", height)});
    }
}

void KvHolderGrpDlg::FillCombos() {
    if (library_ == nullptr) return;
    for (int slot = 0; slot < KvHolderGroup::kMaxHolders; ++slot) {
        vq::Control& combo = Item(kHolderFirst + slot);
        combo.ClearItems();
        for (const KvHolder& holder : library_->Holders()) combo.AddItem(holder.name);
    }
}

void KvHolderGrpDlg::ShowSlotHolders() {
    for (int slot = 0; slot < KvHolderGroup::kMaxHolders; ++slot) {
        vq::Control& combo = Item(kHolderFirst + slot);
        const std::string& name = edited_.holders[slot];
        // An empty slot gets -1, no selection, without a search for an empty text.
        combo.SetSelection(name.empty() ? -1 : combo.FindExact(name));
    }
}

// An index outside the library's sets changes nothing. Before the page is created just edited_ is
// filled, so a set can be chosen ahead of the window; afterwards the drop lists and the edit
// fields follow it.
void KvHolderGrpDlg::SelectGroup(int index) {
    if (library_ == nullptr || index < 0 || index >= library_->SetCount()) return;
    if (IsCreated()) (void)UpdateData(true);
    // A copy, not a reference, so edits stay out of the library until OnRegister. CopyFrom leaves
    // edited_.used as it was.
    edited_.CopyFrom(library_->Sets()[index]);
    if (!IsCreated()) return;
    ShowSlotHolders();
    WriteControls();
}

bool KvHolderGrpDlg::SelectGroup(const std::string& name) {
    if (library_ == nullptr) return false;
    const int index = library_->FindGroupIndex(name);
    if (index < 0) return false;
    SelectGroup(index);
    // Marks the row as well, since the call above changes the edit fields but not the list's
    // selection.
    if (IsCreated()) Item(kSetList).SelectOnly(index);
    return true;
}

void KvHolderGrpDlg::OnGroupSelected() {
    if (library_ == nullptr) return;
    const int index = Item(kSetList).Selection();
    if (index >= 0 && index < library_->SetCount()) SelectGroup(index);
}

void KvHolderGrpDlg::OnHolderChosen(int slot) {
    // WriteControls at the end overwrites the edit fields from edited_, so values typed but not
    // yet read would be lost without this.
    ReadControls();
    const vq::Control& combo = Item(kHolderFirst + slot);
    const int chosen = combo.Selection();
    edited_.holders[slot] = chosen >= 0 ? combo.ItemText(chosen) : "";
    KvHolder holder;
    if (library_ != nullptr && library_->FindHolder(edited_.holders[slot], holder)) {
        // The whole holder counts at first; the user may then lower the height to cut it.
        edited_.heights[slot] = holder.height;
        // A tilted holder tilts the whole set.
        if (std::fabs(holder.angle1) > 0.000001 || std::fabs(holder.angle2) > 0.000001) {
            edited_.angle1 = holder.angle1;
            edited_.angle2 = holder.angle2;
        }
    } else {
        // No choice, or a name the library does not hold, leaves the slot without height, so it
        // adds nothing to the stack.
        edited_.heights[slot] = 0;
    }
    WriteControls();
}

void KvHolderGrpDlg::OnRegister() {
    if (library_ == nullptr) return;
    ReadControls();
    // AddGroup compacts its own copy of the set. Doing it here too makes the page show the slots
    // as they were stored.
    edited_.Compact();
    // A negative result means a new name with no room left. A set whose name is already there is
    // replaced, even in a full library.
    if (library_->AddGroup(edited_) < 0) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-HOLDERUM")));
        return;
    }
    ShowSlotHolders();
    FillGroupList(false);
    WriteControls();
}

void KvHolderGrpDlg::OnDelete() {
    if (library_ == nullptr) return;
    ReadControls();
    // Success returns the number of sets left, which may be 0, so the test is against -1. The
    // edited set stays in the fields and can be registered again.
    if (library_->DeleteGroup(edited_.name) == -1) {
        vq::ShowMessage("ホルダセット [ " + edited_.name + " ] が消去できません。");
        return;
    }
    FillGroupList(false);
}

// Empties the slots and angles of the edited copy. The set's name and the library are not touched.
void KvHolderGrpDlg::OnClear() {
    edited_.count = 0;
    edited_.holders.fill({});
    edited_.heights.fill(0);
    edited_.angle1 = 0;
    edited_.angle2 = 0;
    edited_.used = 0;
    for (int slot = 0; slot < KvHolderGroup::kMaxHolders; ++slot) {
        Item(kHolderFirst + slot).SetSelection(-1);
    }
    WriteControls();
}

int KvHolderGrpDlg::GetEditedAngles(double& angle1, double& angle2) {
    if (IsCreated()) (void)UpdateData(true);
    edited_.Compact();
    if (library_ != nullptr) {
        // The library's answer is the set's own two angles, the same values as in the branch
        // below.
        library_->GetGroupAngles(edited_, angle1, angle2);
    } else {
        angle1 = edited_.angle1;
        angle2 = edited_.angle2;
    }
    return 1;
}

// Compacts the edited set, stacks it into sections, begins a solid with the first section, adds
// the others in order and hands the exported faces to the preview. With z 0, d 50 and a last
// section at z 80 the result is 130.
double KvHolderGrpDlg::BuildPreview(double x, double y, double z, double d, double pivot,
                                    const std::string& extraHolder) {
    if (IsCreated()) (void)UpdateData(true);
    if (preview_ == nullptr || library_ == nullptr) return z;
    edited_.Compact();
    KvSectionRows sections(kMaxSections);
    double setAngle1 = 0;
    double setAngle2 = 0;
    // The use value 0 keeps the used flags unchanged, so a preview does not count as a calculation
    // run.
    library_->StackGroup(edited_, 0, sections, setAngle1, setAngle2, 0, extraHolder);
    if (sections.Count() == 0) {
        // The solid needs a first section, and rows.front() below must not be called on an empty
        // span.
        preview_->SetVisible(0);
        return z + d;
    }
    // An override, once set, wins over both angles of the set.
    const KvPreviewAngles angles = angleOverride_.value_or(KvPreviewAngles{setAngle1, setAngle2});
    // A finer setting is raised to 0.005: a toolViewTol of 0.001 gives 0.005, while 0.02 stays.
    const double tolerance = std::max(settings_.toolViewTol, 0.005);
    std::span<const KvHolderSection> rows = sections.Rows();
    const KvHolderSection& first = rows.front();
    const float base = static_cast<float>(d);
    std::unique_ptr<KvPolyTool> solid;
    // The first section decides the kind of solid and is passed with its full sizes. The later
    // sections are added with half sizes, so a circle of diameter 40 goes in as 20.
    if (first.type == KvHolderSection::kCircle) {
        solid = std::make_unique<KvPolyToolFlat>(first.sizeA, 0.0, 0.0f, 0.0f, base, 0);
    } else {
        solid = std::make_unique<KvPolyToolBox>(first.sizeA, first.sizeB, first.centreX,
                                                first.centreY, 0.0f, 0.0f, base, first.type);
    }
    // begin() + 1 is valid because an empty table has already returned.
    const bool blocks = std::any_of(rows.begin() + 1, rows.end(), [](const KvHolderSection& s) {
        return s.type == KvHolderSection::kRectangle || s.type == KvHolderSection::kHalfRound;
    });
    if (blocks || std::fabs(angles.angle1) > 0.000001 || std::fabs(angles.angle2) > 0.000001) {
        // The second angle goes through headAngle_, which returns it unchanged unless SetHeadAngle
        // put in another function. An upright stack without rectangles or half cylinders above its
        // first section skips this step.
        solid->SetTilt(pivot, angles.angle1, headAngle_(angles.angle2));
    }
    solid->Build(90, tolerance, kPreviewFace, false);
    solid->SetPosition(0, 0, d + 10, true);
    // Starts at 1 because the first section went into the constructor.
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const KvHolderSection& s = rows[k];
        if (s.type == KvHolderSection::kRectangle) {
            solid->AddRectSection(s.sizeA / 2, s.sizeB / 2, s.centreX, s.centreY, s.z,
                                  kPreviewFace);
        } else if (s.type == KvHolderSection::kHalfRound) {
            solid->AddHalfRoundSection(s.sizeA / 2, s.sizeB / 2, s.centreX, s.centreY, s.z,
                                       tolerance, kPreviewFace);
        } else {
            solid->AddCircleSection(s.sizeA / 2, s.z, tolerance, kPreviewFace);
        }
    }
    KvPolFile table;
    solid->ExportFaces(table, kPreviewFace);
    preview_->ResetBox();
    preview_->SetFaces(
        table, [](std::int32_t) { return kHolderMaterial; }, x, y, z);
    return z + d + rows.back().z;
}
