/*
 * Collects the shape, position, pitch and material of a stock from a dialog, builds a map from
 * them, saves it and has it opened as the work. Handlers share the public members: they call
 * ReadControls first, change the members and then call WriteControls, because writing without
 * reading would replace what the user has just typed with older values. Leaving a size edit can
 * recalculate the pitch. The create button runs checking, building, saving and opening in that
 * order, and the first step that fails ends the run with the panel still open.
 */
#include "shell/panels/KvZmpDlg.h"

#include <cmath>

#include "foundation/KvMaterialTable.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "shell/panels/KvZMapNCDlg.h"

namespace {

using vq::ControlKind;
using StockDlg = KvZmpDlg;

// A pitch below this (or not positive) gives no usable grid.
constexpr double kSmallestPitch = 0.0001;

// The buttons that carry vq::Group, kBox, kLeftBottom and kNewWork, are the ones DoDataExchange
// passes to dx.Radio for shape, anchor and mode. Adding or reordering buttons inside a group
// therefore has to be matched with the numbers those members take.
const vq::DialogTemplate kStockTemplate{
    StockDlg::kTemplateId,
    "ワーク新規作成",
    236,
    240,
    {
        {StockDlg::kFileNameLabel, ControlKind::Static, "ファイル名", {8, 10, 44, 8}},
        {StockDlg::kFileName, ControlKind::Edit, "", {52, 8, 176, 12}},
        {StockDlg::kBox, ControlKind::RadioButton, "直方体", {8, 26, 50, 10}, vq::Group},
        {StockDlg::kCylinder, ControlKind::RadioButton, "円柱", {62, 26, 50, 10}},
        {StockDlg::kHomeLabel, ControlKind::Static, "基準位置 (X Y Z)", {8, 42, 100, 8}},
        {StockDlg::kHomeX, ControlKind::Edit, "", {20, 52, 64, 12}},
        {StockDlg::kHomeY, ControlKind::Edit, "", {90, 52, 64, 12}},
        {StockDlg::kHomeZ, ControlKind::Edit, "", {160, 52, 64, 12}},
        {StockDlg::kLeftBottom, ControlKind::RadioButton, "左下", {8, 68, 42, 10}, vq::Group},
        {StockDlg::kCentre, ControlKind::RadioButton, "中央", {52, 68, 42, 10}},
        {StockDlg::kLeftTop, ControlKind::RadioButton, "左上", {96, 68, 42, 10}},
        {StockDlg::kRightTop, ControlKind::RadioButton, "右上", {140, 68, 42, 10}},
        {StockDlg::kRightBottom, ControlKind::RadioButton, "右下", {184, 68, 42, 10}},
        {StockDlg::kSizeLabel, ControlKind::Static, "サイズ (X Y Z)", {8, 86, 100, 8}},
        {StockDlg::kSplit, ControlKind::CheckBox, "中央振分", {160, 84, 64, 10}},
        // Left of the edits with room to spare, not under their frames.
        {StockDlg::kPlusLabel, ControlKind::Static, "＋側", {2, 100, 16, 8}},
        {StockDlg::kSizeX, ControlKind::Edit, "", {22, 98, 62, 12}},
        {StockDlg::kSizeY, ControlKind::Edit, "", {90, 98, 64, 12}},
        {StockDlg::kSizeZ, ControlKind::Edit, "", {160, 98, 64, 12}},
        {StockDlg::kMinusLabel, ControlKind::Static, "－側", {2, 116, 16, 8}},
        {StockDlg::kMinusX, ControlKind::Edit, "", {22, 114, 62, 12}},
        {StockDlg::kMinusY, ControlKind::Edit, "", {90, 114, 64, 12}},
        {StockDlg::kMinusZ, ControlKind::Edit, "", {160, 114, 64, 12}, vq::Hidden},
        {StockDlg::kDiameterLabel, ControlKind::Static, "サイズ (直径)", {8, 132, 60, 8}},
        {StockDlg::kDiameter, ControlKind::Edit, "", {70, 130, 50, 12}},
        {StockDlg::kHeightLabel, ControlKind::Static, "サイズ (Z)", {126, 132, 42, 8}},
        {StockDlg::kHeight, ControlKind::Edit, "", {170, 130, 54, 12}},
        {StockDlg::kAutoPitch, ControlKind::CheckBox, "ピッチ計算", {8, 148, 60, 10}},
        {StockDlg::kPitch, ControlKind::Edit, "", {70, 146, 50, 12}},
        {StockDlg::kNcRange, ControlKind::PushButton, "NC 動作範囲", {156, 145, 68, 14}},
        {vq::kStaticId, ControlKind::Static, "材質", {8, 168, 60, 8}},
        {StockDlg::kMaterial, ControlKind::ComboBox, "", {70, 166, 100, 12}},
        {StockDlg::kFeedLabel, ControlKind::Static, "送り速度（基本係数）", {8, 184, 96, 8}},
        {StockDlg::kFeedCoef, ControlKind::Edit, "", {108, 182, 50, 12}, vq::ReadOnly},
        {StockDlg::kNewWork, ControlKind::RadioButton, "新規作成", {8, 200, 60, 10}, vq::Group},
        {StockDlg::kAddToWork, ControlKind::RadioButton, "ワークに追加", {70, 200, 80, 10}},
        {vq::IdOk, ControlKind::PushButton, "作成", {62, 220, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {124, 220, 50, 14}},
    }};

std::string CellCountText(std::int64_t value) {
    return std::to_string(value);
}

void WarnStock(const std::string& text) {
    vq::ShowMessage(text, vq::MbOk | vq::MbIconWarning);
}

}  // namespace

// The members are ready before the window exists, so a caller can preset them and OnInitDialog
// shows them. closePanel may be empty, but zmpPath and openWork are called without a test and must
// be set, since calling an empty std::function throws.
KvZmpDlg::KvZmpDlg(KvZmpDlgEnv env, vq::Window* parent)
    : KvDialogBase(kStockTemplate, parent), env_(std::move(env)) {
    // Work pitch type 0 starts from the pitch in the settings; with another type the member's
    // default of 0.1 stands until a recalculation.
    if (env_.settings.workPitchType == 0) pitch = env_.settings.workPitchVal;
    On(vq::Notify::Click, vq::IdOk, [this] { OnBnClickedOk(); });
    On(vq::Notify::Click, vq::IdCancel, [this] { OnBnClickedCancel(); });
    // Only edits that affect the X and Y extent are hooked, because GetWorkPitch is given just
    // those two lengths. The Z sizes, the height and the home position leave the pitch alone.
    for (int id : {kSizeX, kSizeY, kMinusX, kMinusY, kDiameter}) {
        On(vq::Notify::KillFocus, id, [this] { RecalcPitch(); });
    }
    On(vq::Notify::Click, kBox, [this] { OnBox(); });
    On(vq::Notify::Click, kCylinder, [this] { OnCylinder(); });
    On(vq::Notify::SelChange, kMaterial, [this] { OnMaterialChange(); });
    On(vq::Notify::Click, kNcRange, [this] { OnNcRange(); });
    On(vq::Notify::Click, kSplit, [this] { OnCenterSize(); });
}

void KvZmpDlg::OnInitDialog() {
    RelabelFromCatalog({{vq::kDialogCaption, "WORK-CREATE-DLG", "TITLE"},
                        {kHomeLabel, "WORK-CREATE-DLG", "ORIGIN"},
                        {kLeftBottom, "WORK-CREATE-DLG", "LEFT-DOWN"},
                        {kCentre, "WORK-CREATE-DLG", "CENTER"},
                        {kLeftTop, "WORK-CREATE-DLG", "LEFT-UP"},
                        {kRightTop, "WORK-CREATE-DLG", "RIGHT-UP"},
                        {kRightBottom, "WORK-CREATE-DLG", "RIGHT-DOWN"},
                        {kBox, "WORK-CREATE-DLG", "CUBE"},
                        {kSizeLabel, "WORK-CREATE-DLG", "SIZE"},
                        {kPlusLabel, "WORK-CREATE-DLG", "PLUS-SIDE"},
                        {kSplit, "WORK-CREATE-DLG", "CENTER-WIDTH"},
                        {kMinusLabel, "WORK-CREATE-DLG", "MINUS-SIDE"},
                        {kCylinder, "WORK-CREATE-DLG", "POLOR"},
                        {kDiameterLabel, "WORK-CREATE-DLG", "DIAM"},
                        {kHeightLabel, "WORK-CREATE-DLG", "HEIGHT"},
                        {kAutoPitch, "WORK-CREATE-DLG", "CALC-PITCH"},
                        {kNcRange, "WORK-CREATE-DLG", "NC-AREA"},
                        {kFeedLabel, "WORK-CREATE-DLG", "FEED-RATIO"},
                        {vq::IdOk, "WORK-CREATE-DLG", "CREATE"},
                        {kFileNameLabel, "COMMON", "FILENAME"},
                        {vq::IdCancel, "COMMON", "CANCEL"}});
    // The list is filled before WriteControls runs, so that the preset material can be shown
    // against existing entries.
    vq::Control& combo = Item(kMaterial);
    combo.ClearItems();
    for (const std::string& name : env_.materials.Names()) combo.AddItem(name);
    EnableShapeControls(shape == KvStockShape::kCylinder);
    WriteControls();
}

// Ties each member to its control for both ReadControls and WriteControls. A new field needs a
// line here, otherwise typed text does not reach its member and changes to the member do not reach
// the screen.
void KvZmpDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kFileName, fileName);
    dx.Radio(kBox, shape);
    dx.Radio(kLeftBottom, anchor);
    dx.Text(kHomeX, home[0]);
    dx.Text(kHomeY, home[1]);
    dx.Text(kHomeZ, home[2]);
    dx.Text(kSizeX, size[0]);
    dx.Text(kSizeY, size[1]);
    dx.Text(kSizeZ, size[2]);
    dx.Text(kMinusX, minus[0]);
    dx.Text(kMinusY, minus[1]);
    dx.Text(kMinusZ, minus[2]);
    dx.Check(kSplit, split);
    dx.Text(kDiameter, diameter);
    dx.Text(kHeight, height);
    dx.Text(kPitch, pitch);
    dx.Check(kAutoPitch, autoPitch);
    dx.ComboText(kMaterial, material);
    dx.Text(kFeedCoef, feedCoef);
    dx.Radio(kNewWork, mode);
}

void KvZmpDlg::SetFileName(const std::string& name) {
    fileName = name;
    // Before the window is created there are no controls to write; the name waits in the member
    // and OnInitDialog shows it.
    if (IsCreated()) WriteControls();
}

// Takes the shape from the argument but split from the member, so callers bring split up to date
// first, by ReadControls or by assignment. The minus edits need both a box and split: a box with
// split 0 enables the three sizes and leaves the minus edits disabled.
void KvZmpDlg::EnableShapeControls(bool cylinder) {
    const bool box = !cylinder;
    for (int id : {kSizeX, kSizeY, kSizeZ, kSplit}) Item(id).Enable(box);
    for (int id : {kMinusX, kMinusY, kMinusZ}) Item(id).Enable(box && split);
    Item(kPlusLabel).Enable(split != 0);
    Item(kDiameter).Enable(cylinder);
    Item(kHeight).Enable(cylinder);
}

void KvZmpDlg::OnBox() {
    ReadControls();
    EnableShapeControls(false);
}

void KvZmpDlg::OnCylinder() {
    ReadControls();
    EnableShapeControls(true);
}

// RecalcPitch comes first because it compares the old members with the controls; after a read both
// would be equal and a size change would go unnoticed. It returns early when automatic pitch is
// off, so the ReadControls that follows is what picks up the new split value in that case.
void KvZmpDlg::OnCenterSize() {
    RecalcPitch();
    ReadControls();
    if (split) {
        // Separate plus and minus sizes are measured from a middle point, so turning split on
        // moves the anchor to the centre. Turning it off keeps the anchor as it is.
        anchor = KvStockShape::kCentre;
        WriteControls();
    }
    EnableShapeControls(shape == KvStockShape::kCylinder);
}

// A box without split takes the pitch of its size whenever a size edit is left; with split, and
// for a cylinder, only when a size changed.
void KvZmpDlg::RecalcPitch() {
    if (!autoPitch) return;
    // These copies have to be taken before ReadControls overwrites the members. Comparing against
    // them lets a pitch typed by hand survive when the user merely passes through an edit without
    // changing it.
    const std::array<double, 3> sizeBefore = size;
    const std::array<double, 3> minusBefore = minus;
    const double diameterBefore = diameter;
    ReadControls();
    if (shape == KvStockShape::kCylinder) {
        if (diameter != diameterBefore) {
            pitch = env_.settings.GetWorkPitch(2 * diameter, 2 * diameter);
        }
    } else if (split) {
        const bool same = size[0] == sizeBefore[0] && size[1] == sizeBefore[1] &&
                          minus[0] == minusBefore[0] && minus[1] == minusBefore[1];
        // With split, the extent is the sum of both sides: plus sizes of 60 and 30 with minus
        // sizes of 40 and 20 ask for the pitch of a 100 by 50 stock.
        if (!same) pitch = env_.settings.GetWorkPitch(size[0] + minus[0], size[1] + minus[1]);
    } else {
        pitch = env_.settings.GetWorkPitch(size[0], size[1]);
    }
    WriteControls();
}

void KvZmpDlg::OnMaterialChange() {
    ReadControls();
    // A material missing from the table yields no ratios, and the feed coefficient shown before
    // then stays. Only the first ratio is displayed; BuildTarget hands the whole set to the map.
    if (const auto ratios = env_.materials.FindRatios(material)) {
        feedCoef = (*ratios)[0];
        WriteControls();
    }
}

// Replaces shape, anchor, home and sizes with the box chosen in the child dialog. Without a
// loadable range, or when the child is not confirmed, the members and controls stay untouched.
void KvZmpDlg::OnNcRange() {
    KvZMapNCDlg range;
    if (!range.LoadRange(env_.project)) {
        vq::ShowMessage(KvZMapNCDlg::kNoProgramText);
        return;
    }
    if (RunModalChild(range) != vq::IdOk) return;
    // Picks up the file name, material and other edits that the box does not supply, so the
    // WriteControls below does not undo them.
    ReadControls();
    anchor = KvStockShape::kLeftBottom;
    shape = KvStockShape::kBox;
    const std::array<double, 6> box = range.GetStockBox();
    // The six values are the home corner followed by the X, Y and Z lengths: {10, 20, 0, 100, 50,
    // 30} gives home (10, 20, 0) and size (100, 50, 30). The left-bottom anchor set above goes
    // with that corner.
    home = {box[0], box[1], box[2]};
    size = {box[3], box[4], box[5]};
    // Cleared before EnableShapeControls, which reads it to decide on the minus edits.
    split = 0;
    EnableShapeControls(false);
    WriteControls();
    // Runs after WriteControls because it reads the controls back. With a box and split off it
    // recalculates without comparing sizes, so the new box gets its pitch although the members
    // already hold its lengths.
    RecalcPitch();
}

void KvZmpDlg::OnBnClickedCancel() {
    Close();
}

void KvZmpDlg::Close() {
    HidePanel();
    if (env_.closePanel) env_.closePanel();
}

KvStockShape KvZmpDlg::StockShape() const {
    KvStockShape stock;
    stock.shape = shape;
    stock.anchor = anchor;
    stock.home = home;
    stock.size = size;
    stock.minus = minus;
    stock.split = split != 0;
    stock.diameter = diameter;
    stock.height = height;
    stock.pitch = pitch;
    return stock;
}

// Returns 1 only after the saved file has been opened as the work. The target map is local, so a
// failed build or save simply drops it, and workPath is recorded after openWork succeeds so that
// the project does not point at a map that could not be shown.
int KvZmpDlg::OnBnClickedOk() {
    ReadControls();
    std::string path;
    if (!CheckFields(path)) return 0;
    KvZmap2 target;
    if (!BuildTarget(target) || !SaveTarget(target, path)) return 0;
    if (!env_.openWork(path)) return 0;
    env_.project.workPath = path;
    vq::ShowMessage(FormatText(kCreatedText, {path}));
    Close();
    return 1;
}

// A negative pitch is as unusable as a tiny one.
bool KvZmpDlg::CheckFields(std::string& path) {
    // Written as a negated comparison so that a NaN is refused too, since NaN makes every ordered
    // comparison false. A pitch of 0.0001 passes and 0.00005 does not.
    if (!(pitch >= kSmallestPitch)) {
        WarnStock(MsgText(MsgOf("WORK-MSG", "NARROW-PITCH")));
        return false;
    }
    if (fileName.empty()) {
        WarnStock(MsgText(MsgOf("FILE-MSG", "NO-FILENAME")));
        return false;
    }
    path = env_.zmpPath(fileName);
    // An existing file needs an explicit OK. Any other answer returns to the open panel with
    // nothing built or written.
    if (vq::FileExists(path)) {
        const int answer = vq::ShowMessage(MsgText(MsgOf("FILE-MSG", "OVERWRITE")),
                                           vq::MbOkCancel | vq::MbIconQuestion);
        if (answer != vq::IdOk) return false;
    }
    return true;
}

// The stock alone (new work) or merged onto a copy of the work (add to the work, at the work's
// pitch): the work itself changes only when the file is open as the work.
bool KvZmpDlg::BuildTarget(KvZmap2& target) {
    // A working copy, so that taking over the work's pitch leaves the user's own value in the
    // panel: with 0.1 typed and a work at 0.5, the added stock is built at 0.5 while the edit
    // still says 0.1.
    KvStockShape wanted = StockShape();
    const bool add = mode == 1;
    if (add) {
        if (!env_.workMap.HasGrid()) {
            vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECTW")));
            return false;
        }
        wanted.pitch = env_.workMap.Header().pitchX;
    }
    KvZmap2 added;
    // When adding, the new stock goes into its own map because target must first become the copy
    // of the work. For a new work it is built straight into target.
    KvZmap2& built = add ? added : target;
    // An empty material sets neither name nor coefficients. A name the table does not know is
    // still stored, converted to CP932, but without coefficients.
    if (!material.empty()) {
        built.SetMaterialName(vq::Utf8ToCp932Lenient(material));
        if (const auto ratios = env_.materials.FindRatios(material)) {
            built.SetMaterialCoefs(*ratios);
        }
    }
    // Needed only for the cell counts in the too-large message; BuildStockMap makes the decision
    // itself.
    const KvStockGrid grid = StockGrid(wanted);
    switch (BuildStockMap(wanted, built)) {
        case KvStockBuild::kSizeWrong:
            WarnStock(kSizeWrongText);
            return false;
        case KvStockBuild::kTooLarge:
            WarnStock(FormatText(kTooLargeText, {CellCountText(grid.nx), CellCountText(grid.ny),
                                                 CellCountText(KvZmap2::kMaxCells)}));
            return false;
        case KvStockBuild::kBuilt:
            break;
    }
    if (!add) return true;
    // The order matters: Merge works on the copy and is skipped when the copy fails. A failure
    // here may leave target half done, which is harmless to the work because workMap is const and
    // the caller discards target.
    if (!target.CopyFrom(env_.workMap) || target.Merge(added) != 1) {
        WarnStock(kNotMergedText);
        return false;
    }
    return true;
}

bool KvZmpDlg::SaveTarget(KvZmap2& target, const std::string& path) {
    const std::string folder = vq::FolderOf(path);
    // A path without a folder part has nothing to create. The result of CreateFolders is not
    // tested here; if the folder is still missing, Save fails and the message below reports it.
    if (!folder.empty() && !vq::FileExists(folder)) vq::CreateFolders(folder);
    if (target.Save(path)) return true;
    vq::ShowMessage(FormatText(kCannotCreateText, {path}));
    return false;
}
