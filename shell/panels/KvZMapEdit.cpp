/*
 * Drives the work-editing panel: moving, offsetting and re-marking the work file, comparing it
 * with a product map, and choosing the window shown in detail. Handlers read the controls into
 * members, act on the file or the project, and then refresh the controls or ask the host to redraw
 * or open a file. File edits report failure through one shared routine. Comparison settings are
 * copied from the stored settings at construction and go back when the panel is left, whereas
 * colours are stored as soon as they are chosen.
 */
#include "shell/panels/KvZMapEdit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "foundation/KvMaterialTable.h"
#include "foundation/KvMsgText.h"
#include "geometry/KvZmap2.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/Encoding.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "project/KvWorkEdit.h"

namespace {

using vq::ControlKind;
using E = KvZMapEdit;

constexpr char kWorkEditCaption[] = "ワーク編集";
constexpr char kCompareTitle[] = "形状比較";
constexpr char kOffsetText[] = "オフセット";
constexpr char kComputingText[] = "計算中．．．";
constexpr char kProductFilter[] = "%s File (*.zmp)|*.zmp|All Files (*.*)|*.*|";
constexpr char kWorkWord[] = "ワーク";
constexpr char kOutlineQuestion[] = "外形の製品オフセットの再計算をしますか？";
constexpr char kWorkKeptText[] = "ワークファイルは元のままです。";
// These two bounds apply to the six material coefficients in the data exchange.
constexpr double kMinCoef = 0.001;
constexpr double kMaxCoef = 100;
// An outline offset changed by more than this asks for the recalculation.
constexpr double kOutlineChange = 1e-4;
// CanLeavePanel offers the recalculation only when the settings' csvType has this value.
constexpr int kOutlineVariant = 3;
// The product's comparison map is saved as the product's name with this number.
constexpr int kComparisonNumber = 1;
// The window around a picked point is this much wider than the work seen at the zoom.
constexpr double kPickedRangeFactor = 1.25;

// Rounded to 0.0001, halves up: how coefficients and the extremes are shown.
double RoundTenThousandth(double value) {
    // For example 1.23456 becomes 12345.6, then 12346.1 with the half added, and is cut down to
    // 12346, which gives 1.2346.
    return std::floor(value * 10000 + 0.5) / 10000;
}
double ShownMaximum(double value) {
    // A maximum above zero is rounded by adding the half before cutting: 0.12346 becomes 1235.1,
    // then 1235, and shows as 0.1235.
    return std::trunc(value * 10000 + 0.5) / 10000;
}
double ShownMinimum(double value) {
    // The mirror case for a minimum below zero: -0.12346 becomes -1234.6, then -1235.1, is cut to
    // -1235 and shows as -0.1235.
    return std::trunc(value * 10000 - 0.5) / 10000;
}

// The product path with "-01" before its extension.
std::string ComparisonPath(const std::string& product) {
    // The result depends on the product path alone, so comparing different works with one product
    // names the same output file.
    const vq::PathParts parts = vq::SplitPath(product);
    return FormatText("%s%s%s-%2.2d%s",
                      {parts.drive, parts.folder, parts.name, kComparisonNumber, parts.ext});
}

vq::DialogTemplate MakeWorkEditTemplate() {
    vq::DialogTemplate t{E::kTemplateId, kWorkEditCaption, 240, 372, {}};
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(E::kMoveGroup, ControlKind::GroupBox, "ワーク移動", {4, 4, 232, 62});
    // The order of these four buttons carries meaning: the position of the chosen one, 0 to 3, is
    // stored in operation, which OnMove turns into the kind of move and OnOperation tests by
    // number.
    add(E::kMoveOrigin, ControlKind::RadioButton, "原点移動", {10, 14, 50, 10}, vq::Group);
    add(E::kFlip, ControlKind::RadioButton, "左右反転", {62, 14, 50, 10});
    add(E::kRotateLeft, ControlKind::RadioButton, "左90°回転", {114, 14, 56, 10});
    add(E::kRotateRight, ControlKind::RadioButton, "右90°回転", {172, 14, 56, 10});
    add(E::kUnmachined, ControlKind::CheckBox, "未加工ワーク", {10, 28, 70, 10});
    add(vq::kStaticId, ControlKind::Static, "X", {10, 45, 8, 8});
    add(E::kX, ControlKind::Edit, "", {20, 43, 44, 12});
    add(vq::kStaticId, ControlKind::Static, "Y", {68, 45, 8, 8});
    add(E::kY, ControlKind::Edit, "", {78, 43, 44, 12});
    add(vq::kStaticId, ControlKind::Static, "Z", {126, 45, 8, 8});
    add(E::kZ, ControlKind::Edit, "", {136, 43, 44, 12});
    add(E::kMove, ControlKind::PushButton, "移動", {186, 42, 44, 14});
    add(E::kOffsetGroup, ControlKind::GroupBox, "オフセット", {4, 70, 232, 28});
    add(vq::kStaticId, ControlKind::Static, "XY", {10, 82, 12, 8});
    add(E::kOffsetXY, ControlKind::Edit, "", {24, 80, 44, 12});
    add(vq::kStaticId, ControlKind::Static, "Z", {74, 82, 8, 8});
    add(E::kOffsetZ, ControlKind::Edit, "", {84, 80, 44, 12});
    add(E::kOffset, ControlKind::PushButton, "オフセット", {172, 79, 58, 14});
    add(E::kMaterialGroup, ControlKind::GroupBox, "材質設定", {4, 102, 232, 74});
    add(E::kMaterialLabel, ControlKind::Static, "材質", {10, 114, 30, 8});
    add(E::kMaterial, ControlKind::ComboBox, "", {42, 112, 100, 12});
    add(E::kChangeMaterial, ControlKind::PushButton, "変更", {186, 111, 44, 14});
    const char* coefLabels[] = {"基本係数", "アップカット", "溝加工",
                                "切り下げ", "高硬度材",     "回転数"};
    for (int i = 0; i < 6; ++i) {
        const int column = i % 2, row = i / 2;
        // Two columns of three rows. Index 3 is column 1, row 1, so its label stands at 122, 146
        // and its edit field at 178, 144.
        const int left = 10 + column * 112, top = 130 + row * 16;
        add(E::kCoefLabelIds[static_cast<std::size_t>(i)], ControlKind::Static, coefLabels[i],
            {left, top, 54, 8});
        add(E::kCoefIds[static_cast<std::size_t>(i)], ControlKind::Edit, "",
            {left + 56, top - 2, 40, 12});
    }
    add(E::kCompareGroup, ControlKind::GroupBox, "比較", {4, 180, 232, 114});
    add(E::kProductButton, ControlKind::PushButton, "製品ワーク", {10, 192, 50, 14});
    add(E::kProductPath, ControlKind::Edit, "", {64, 193, 166, 12});
    // The legend: five colour buttons with the four limits between them.
    for (int i = 0; i < KvParam::kCheckColorCount; ++i) {
        add(E::kColorIds[static_cast<std::size_t>(i)], ControlKind::PushButton, "",
            {10 + i * 46, 212, 18, 12}, vq::OwnerDraw);
    }
    const int limitIds[] = {E::kLimit0, E::kLimit1, E::kLimit2, E::kLimit3};
    // Buttons and limits share a step of 46. The first colour covers 10 to 28, the first limit 30
    // to 54, and the next colour starts at 56, so a limit stands between the two colours it
    // separates.
    for (int i = 0; i < 4; ++i) add(limitIds[i], ControlKind::Edit, "", {30 + i * 46, 212, 24, 12});
    add(E::kMaxLabel, ControlKind::Static, "最大値", {10, 232, 26, 8});
    add(E::kMaximum, ControlKind::Edit, "", {38, 230, 50, 12}, vq::ReadOnly);
    add(E::kMinLabel, ControlKind::Static, "最小値", {96, 232, 26, 8});
    add(E::kMinimum, ControlKind::Edit, "", {124, 230, 50, 12}, vq::ReadOnly);
    add(E::kOutline, ControlKind::CheckBox, "外形の製品オフセット", {10, 248, 96, 10});
    add(E::kOutlineOffset, ControlKind::Edit, "", {108, 247, 40, 12});
    add(E::kIgnoreSteps, ControlKind::CheckBox, "段差部を比較しない", {10, 262, 96, 10});
    add(E::kRawNotCut, ControlKind::CheckBox, "未加工部は食い込みとしない", {10, 276, 120, 10});
    add(E::kCompare, ControlKind::PushButton, "比較", {186, 274, 44, 14});
    add(E::kRangeOn, ControlKind::CheckBox, "詳細表示", {10, 300, 50, 10});
    add(E::kCentreMode, ControlKind::CheckBox, "中心点指定", {64, 300, 56, 10});
    add(E::kCentreX, ControlKind::Edit, "", {124, 299, 44, 12});
    add(E::kCentreY, ControlKind::Edit, "", {172, 299, 44, 12});
    add(vq::kStaticId, ControlKind::Static, "X", {10, 318, 8, 8});
    add(E::kXMin, ControlKind::Edit, "", {20, 316, 44, 12});
    add(E::kXTo, ControlKind::Static, "～", {68, 318, 10, 8});
    add(E::kXMax, ControlKind::Edit, "", {80, 316, 44, 12});
    add(vq::kStaticId, ControlKind::Static, "Y", {10, 334, 8, 8});
    add(E::kYMin, ControlKind::Edit, "", {20, 332, 44, 12});
    add(E::kYTo, ControlKind::Static, "～", {68, 334, 10, 8});
    add(E::kYMax, ControlKind::Edit, "", {80, 332, 44, 12});
    add(E::kMaxWidth, ControlKind::PushButton, "最大幅", {132, 315, 44, 14});
    add(E::kRedisplay, ControlKind::PushButton, "再表示", {132, 331, 44, 14});
    add(E::kClose, ControlKind::PushButton, "閉じる", {186, 352, 44, 14});
    return t;
}

}  // namespace

// Settings, project, materials and host are kept by reference and must outlive the panel.
KvZMapEdit::KvZMapEdit(KvParam& settings, KvProject& project, KvZMapEditMaps maps,
                       const KvMaterialTable& materials, KvZMapEditHost& host, vq::Window* parent)
    : KvDialogBase(MakeWorkEditTemplate(), parent),
      limits{settings.workCkP0, settings.workCkP1, settings.workCkP2, settings.workCkP3},
      outline(settings.workCkEdge),
      outlineOffset(settings.workCkOffset),
      ignoreSteps(settings.workCkEgnore),
      rawNotCut(settings.workCkEgRaw),
      settings_(settings),
      project_(project),
      maps_(maps),
      materials_(materials),
      host_(host),
      progress_(this) {
    On(vq::Notify::Click, kMove, [this] { OnMove(); });
    On(vq::Notify::Click, kOffset, [this] { OnOffset(); });
    On(vq::Notify::Click, kChangeMaterial, [this] { OnChangeMaterial(); });
    On(vq::Notify::SelChange, kMaterial, [this] { OnMaterialSelected(); });
    On(vq::Notify::Click, kProductButton, [this] { OnProductWork(); });
    On(vq::Notify::Click, kCompare, [this] { OnCompare(); });
    for (int id : {kMoveOrigin, kFlip, kRotateLeft, kRotateRight}) {
        On(vq::Notify::Click, id, [this] { OnOperation(); });
    }
    // The index is captured by value, so a button's handler keeps its own colour number after the
    // loop has moved on.
    for (int i = 0; i < KvParam::kCheckColorCount; ++i) {
        On(vq::Notify::Click, kColorIds[static_cast<std::size_t>(i)],
           [this, i] { OnChooseColor(i); });
    }
    On(vq::Notify::Click, kCentreMode, [this] { OnCentreMode(); });
    On(vq::Notify::Click, kMaxWidth, [this] { OnMaxWidth(); });
    On(vq::Notify::Click, kRedisplay, [this] { OnRedisplay(); });
    On(vq::Notify::Click, kClose, [this] { OnClose(); });
}

void KvZMapEdit::OnInitDialog() {
    RelabelFromCatalog({{vq::kDialogCaption, "WORK-EDIT-DLG", "TITLE"},
                        {kMoveGroup, "WORK-EDIT-DLG", "MOVE-WORK"},
                        {kMoveOrigin, "WORK-EDIT-DLG", "MOVE-ORIGIN"},
                        {kFlip, "WORK-EDIT-DLG", "MIRROR"},
                        {kRotateLeft, "WORK-EDIT-DLG", "TURN-LEFT"},
                        {kRotateRight, "WORK-EDIT-DLG", "TURN-RIGHT"},
                        {kUnmachined, "WORK-EDIT-DLG", "UNCUT-WORK"},
                        {kMove, "WORK-EDIT-DLG", "MOVE"},
                        {kOffsetGroup, "COMMON", "OFFSET"},
                        {kOffset, "COMMON", "OFFSET"},
                        {kMaterialGroup, "WORK-EDIT-DLG", "MATERIAL-SET"},
                        {kMaterialLabel, "COMMON", "MATERIAL"},
                        {kCoefLabelIds[0], "MATERIAL-DLG", "FEED-RATIO"},
                        {kCoefLabelIds[1], "MATERIAL-DLG", "UPCUT-RATIO"},
                        {kCoefLabelIds[2], "MATERIAL-DLG", "FACE-RATIO"},
                        {kCoefLabelIds[3], "MATERIAL-DLG", "DOWN-RATIO"},
                        {kCoefLabelIds[4], "MATERIAL-DLG", "HARD-RATIO"},
                        {kCoefLabelIds[5], "MATERIAL-DLG", "SPIN-RATIO"},
                        {kMinLabel, "WORK-EDIT-DLG", "MIN-VAL"},
                        {kCompare, "WORK-EDIT-DLG", "COMPARE"},
                        {kCompareGroup, "WORK-EDIT-DLG", "COMPARE"},
                        {kRangeOn, "WORK-EDIT-DLG", "DETAIL"},
                        {kXTo, "COMMON", "FROMTO"},
                        {kYTo, "COMMON", "FROMTO"},
                        {kMaxWidth, "WORK-EDIT-DLG", "MAX-WIDTH"},
                        {kRedisplay, "WORK-EDIT-DLG", "REDRAW"},
                        {kClose, "WORK-EDIT-DLG", "CANCEL"},
                        {kChangeMaterial, "WORK-EDIT-DLG", "CHANGE"},
                        {kMaxLabel, "WORK-EDIT-DLG", "MAX-VAL"},
                        {kIgnoreSteps, "WORK-EDIT-DLG", "IGNORE-GAP"},
                        {kCentreMode, "WORK-EDIT-DLG", "VIEW-CENTER"},
                        {kOutline, "WORK-EDIT-DLG", "OFFSET-OUTLINE"},
                        {kProductButton, "COMMON", "CAD-WORK"}});
    vq::Control& combo = Item(kMaterial);
    // Cleared first, so that creating the window again does not list the materials twice. The list
    // is filled before WriteControls puts the current material into the box.
    combo.ClearItems();
    for (const std::string& name : materials_.Names()) combo.AddItem(name);
    const std::array<int, KvParam::kCheckColorCount> colors = settings_.GetCheckColors();
    for (std::size_t i = 0; i < colorButtons_.size(); ++i) {
        // The colour buttons can be bound only now, when their controls exist.
        colorButtons_[i].Attach(kColorIds[i], *this);
        colorButtons_[i].faceColor = static_cast<vq::ColorRef>(colors[i]);
    }
    EnableForModes();
    WriteControls();
}

// One list serves both directions, for ReadControls and WriteControls alike. A new field has to be
// added here, or its member and its control drift apart.
void KvZMapEdit::DoDataExchange(vq::DataExchange& dx) {
    dx.Radio(kMoveOrigin, operation);
    dx.Check(kUnmachined, unmachined);
    dx.Text(kX, x);
    dx.Text(kY, y);
    dx.Text(kZ, z);
    dx.Text(kOffsetXY, offsetXY);
    dx.Text(kOffsetZ, offsetZ);
    dx.ComboText(kMaterial, material);
    for (std::size_t i = 0; i < coefs.size(); ++i) {
        dx.Text(kCoefIds[i], coefs[i]).Range(kMinCoef, kMaxCoef);
    }
    dx.Text(kProductPath, productPath);
    dx.Text(kLimit0, limits[0]);
    dx.Text(kLimit1, limits[1]);
    dx.Text(kLimit2, limits[2]);
    dx.Text(kLimit3, limits[3]);
    dx.Text(kMaximum, maximum);
    dx.Text(kMinimum, minimum);
    dx.Check(kOutline, outline);
    dx.Text(kOutlineOffset, outlineOffset);
    dx.Check(kIgnoreSteps, ignoreSteps);
    dx.Check(kRawNotCut, rawNotCut);
    dx.Check(kRangeOn, rangeOn);
    dx.Check(kCentreMode, centreMode);
    dx.Text(kXMin, xMin);
    dx.Text(kXMax, xMax);
    dx.Text(kYMin, yMin);
    dx.Text(kYMax, yMax);
    dx.Text(kCentreX, centreX);
    dx.Text(kCentreY, centreY);
}

void KvZMapEdit::RefreshControls() {
    // Without a window the members simply keep their values, and OnInitDialog shows them later.
    if (!IsCreated()) return;
    EnableForModes();
    WriteControls();
}

// An empty result means the user has already been told, so callers just return.
std::string KvZMapEdit::WorkFileOrSay() const {
    if (project_.workPath.empty()) vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECTW")));
    return project_.workPath;
}

// Returns 0 only when the project has no work file. An unreadable header leaves the earlier values
// in the fields, and the product path is still refreshed.
int KvZMapEdit::InitFromWork() {
    const std::string path = WorkFileOrSay();
    if (path.empty()) return 0;
    KvZmap2 header;
    // The header alone holds all that the fields need, so the grid is not loaded.
    if (header.LoadHeader(path) == 1) {
        header.ValidateMaterial();
        const KvZmapHeader& h = header.Header();
        x = h.originX;
        y = h.originY;
        z = h.baseZ;
        // The file stores the name in CP932 while the panel works in UTF-8; OnChangeMaterial
        // converts it the other way.
        material = vq::Cp932ToUtf8Lenient(h.materialName.data());
        for (std::size_t i = 0; i < coefs.size(); ++i) {
            coefs[i] = RoundTenThousandth(h.materialCoefs[i]);
        }
    }
    productPath = project_.ProductDisplay().FilePath();
    RefreshControls();
    return 1;
}

// An unreadable file gets just its message. The other failures add the line saying that the work
// file is as it was.
void KvZMapEdit::TellEditFailure(int result, const std::string& path) {
    switch (result) {
        case kWorkUnreadable:
            vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {path}));
            break;
        case kWorkNotSaved:
            vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {path}) + "\n" +
                            kWorkKeptText);
            break;
        default:
            vq::ShowMessage(MsgText(MsgOf("WORK-MSG", "CANNOT-WRITE-WORK")) + "\n" + kWorkKeptText);
            break;
    }
}

// The move is made on the file's own map; the work is shown again and said updated only once
// the file holds the moved map.
void KvZMapEdit::OnMove() {
    ReadControls();
    const std::string path = WorkFileOrSay();
    if (path.empty()) return;
    KvWorkMove move;
    // Clamped before the cast, so that a value outside the four buttons, such as -1, becomes 0
    // instead of a kind that does not exist.
    move.kind = static_cast<KvWorkMove::Kind>(std::clamp(operation, 0, 3));
    move.x = x;
    move.y = y;
    move.z = z;
    move.unmachined = unmachined != 0;
    // The lambda takes the move by reference, which is sound because the edit has finished when
    // EditWorkFile returns its result.
    const KvWorkEditResult result =
        EditWorkFile(path, [&move](KvZmap2& map) { return MoveWork(map, move); });
    if (result != kWorkEdited) {
        TellEditFailure(result, path);
        return;
    }
    // If the moved file cannot be shown, the panel stays open after the message, although the file
    // already holds the move.
    if (!host_.OpenWorkFile(path)) {
        vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {path}));
        return;
    }
    vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "UPDATE"), {path}));
    HidePanel();
    host_.ClosePanel();
}

void KvZMapEdit::OnOffset() {
    ReadControls();
    const std::string path = WorkFileOrSay();
    if (path.empty()) return;
    // Only the XY offset has a lower bound; the Z offset is passed on as entered.
    if (offsetXY < 0.001) {
        vq::ShowMessage(MsgText(MsgOf("WORK-MSG", "ERR-XY-OFFSET")));
        return;
    }
    // The progress window is created at first use and then reused, here and in CompareShapes.
    if (!progress_.IsCreated()) progress_.Create();
    const std::string title = MsgText(MsgOf("COMMON", "OFFSET"), kOffsetText);
    progress_.Show(1, title.c_str());
    progress_.SetText(title);
    progress_.SetPos(0);
    const KvWorkEditResult result =
        OffsetWorkFile(path, offsetXY, offsetZ, [this](int percent) { progress_.SetPos(percent); });
    progress_.SetPos(100);
    // Hidden before the result is examined, so that it does not stay up beside a message.
    progress_.Hide();
    // Tested ahead of the general failure because here an edit that was not made points to the
    // offset, so the message names it instead of the general text.
    if (result == kWorkNotEdited) {
        vq::ShowMessage(MsgText(MsgOf("WORK-MSG", "ERR-XY-OFFSET")) + "\n" + kWorkKeptText);
        return;
    }
    if (result != kWorkEdited) {
        TellEditFailure(result, path);
        return;
    }
    vq::ShowMessage(MsgText(MsgOf("WORK-MSG", "CALC-OFFSET")));
    // The file has changed beneath the display, so the shape is loaded again before the redraw.
    // Unlike a move, an offset leaves the panel open.
    project_.LoadWorkShape(path);
    host_.Redraw();
}

void KvZMapEdit::OnChangeMaterial() {
    ReadControls();
    if (material.empty()) {
        vq::ShowMessage(MsgText(MsgOf("WORK-MSG", "NO-MAT-NAME")));
        return;
    }
    const std::string path = WorkFileOrSay();
    if (path.empty()) return;
    // The length is counted in CP932 bytes. Full-width characters take two each, so at most 16 of
    // them fit.
    const std::string name = vq::CutToCp932Bytes(material, 32);
    const KvWorkEditResult result = SetWorkMaterial(path, vq::Utf8ToCp932Lenient(name), coefs);
    if (result != kWorkEdited) {
        TellEditFailure(result, path);
        return;
    }
    // The project takes the shortened name, as written to the file, and only after the file was
    // changed.
    project_.material = name;
    vq::ShowMessage(FormatMsg(MsgOf("WORK-MSG", "RATIO-CHANGE"), {path}));
}

// Only fills in the table's coefficients for the chosen name; the file changes when the change
// button is pressed. A name not in the table leaves the coefficients alone.
void KvZMapEdit::OnMaterialSelected() {
    ReadControls();
    const std::optional<KvMaterialRatios> ratios = materials_.FindRatios(material);
    if (!ratios) return;
    for (std::size_t i = 0; i < coefs.size(); ++i) coefs[i] = RoundTenThousandth((*ratios)[i]);
    WriteControls();
}

void KvZMapEdit::OnProductWork() {
    ReadControls();
    std::vector<std::string> chosen;
    {
        ModalChildScope modal(*this);
        vq::FileChooserRequest request;
        request.filter = FormatText(kProductFilter, {MsgText(MsgOf("COMMON", "WORK"), kWorkWord)});
        request.initialFolder = settings_.zmpFolder;
        chosen = vq::ChooseFiles(request);
    }
    if (chosen.empty()) return;
    // Of the files chosen, the first is used. It is loaded for display at once, while the
    // comparison later loads its own copy from the path.
    productPath = chosen.front();
    project_.LoadProductShape(productPath, KvWorkData::kProduct);
    WriteControls();
    host_.Redraw();
}

void KvZMapEdit::OnOperation() {
    ReadControls();
    // Flipping starts from zero in all three fields, and moving the origin starts from the work's
    // present origin and base z. The two rotations keep what was entered.
    if (operation == 1) {
        x = y = z = 0;
    } else if (operation == 0 && !project_.workPath.empty()) {
        KvZmap2 header;
        // An unreadable work file is passed over without a message here, as the user has merely
        // picked an option; OnMove reports it when the move is tried.
        if (header.LoadHeader(project_.workPath) == 1) {
            header.ValidateMaterial();
            x = header.Header().originX;
            y = header.Header().originY;
            z = header.Header().baseZ;
        }
    }
    RefreshControls();
}

void KvZMapEdit::EnableForModes() {
    // Operation 1, the flip, makes no use of the Y field.
    Item(kY).Enable(operation != 1);
    // Either the four limits or the centre can be edited, not both, so the two descriptions of the
    // window cannot be typed against each other.
    for (int id : {kXMin, kXMax, kYMin, kYMax}) Item(id).Enable(centreMode == 0);
    for (int id : {kCentreX, kCentreY}) Item(id).Enable(centreMode != 0);
}

void KvZMapEdit::OnChooseColor(int index) {
    const auto i = static_cast<std::size_t>(index);
    // The settings hand out and take back the colours as a whole set, so one is changed in a copy
    // and the set is stored. This does not wait for the panel to be left.
    std::array<int, KvParam::kCheckColorCount> colors = settings_.GetCheckColors();
    vq::ColorChooserRequest request;
    request.initial = static_cast<vq::ColorRef>(colors[i]);
    std::optional<vq::ColorRef> chosen;
    {
        ModalChildScope modal(*this);
        chosen = vq::ChooseColor(request);
    }
    if (!chosen) return;
    colors[i] = static_cast<int>(*chosen);
    settings_.SetCheckColors(colors);
    colorButtons_[i].faceColor = *chosen;
}

void KvZMapEdit::OnCentreMode() {
    // The tick must reach centreMode before the fields are switched by it.
    ReadControls();
    EnableForModes();
}

void KvZMapEdit::OnMaxWidth() {
    ReadControls();
    if (WorkFileOrSay().empty()) return;
    rangeOn = 1;
    const KvZmapHeader& h = maps_.work.Header();
    // The widest window spans divPolygon - 1 cells. With 501 divisions and a pitch of 0.2 that is
    // 100: a centre of 50 gives 0 to 100.
    const double cells = settings_.divPolygon - 1;
    if (centreMode != 0) {
        xMin = centreX - cells * h.pitchX / 2;
        xMax = centreX + cells * h.pitchX / 2;
        yMin = centreY - cells * h.pitchY / 2;
        yMax = centreY + cells * h.pitchY / 2;
    } else {
        // Without a centre the lower limits stay fixed and the rest follows: a width of 100 from
        // 10 gives an upper limit of 110 and a centre of 60.
        xMax = xMin + cells * h.pitchX;
        yMax = yMin + cells * h.pitchY;
        centreX = (xMin + xMax) / 2;
        centreY = (yMin + yMax) / 2;
    }
    // The window is just written into the fields; the display changes with OnRedisplay.
    WriteControls();
}

// The displays are built again from the maps they show, within the window.
void KvZMapEdit::OnRedisplay() {
    ReadControls();
    if (!project_.workPath.empty()) {
        // The maxima come before the minima in this list. The limits are used even in centre mode,
        // so a newly typed centre counts only after OnMaxWidth has turned it into limits.
        project_.displayRange = {rangeOn, xMax, xMin, yMax, yMin};
    }
    KvWorkData::ZmapLoad work = project_.DisplayLoad(KvWorkData::kWork);
    work.read = false;
    project_.WorkDisplay().LoadZMapData(project_.WorkDisplay().FilePath(), work);
    // The product is rebuilt only while the settings show it, and with their display offset, which
    // is separate from the panel's offsets.
    if (settings_.cadWork != 0) {
        KvWorkData::ZmapLoad product = project_.DisplayLoad(KvWorkData::kProduct);
        product.read = false;
        product.offset = static_cast<float>(settings_.cadOffset);
        project_.ProductDisplay().LoadZMapData(project_.ProductDisplay().FilePath(), product);
    }
    host_.Redraw();
}

void KvZMapEdit::SetDisplayRange(const Vec3d& centre, double factor) {
    const KvZmapHeader& h = maps_.work.Header();
    const double extent =
        std::max(h.nx * static_cast<double>(h.pitchX), h.ny * static_cast<double>(h.pitchY));
    // The half width is the larger of two: half the span OnMaxWidth uses, or the scaled work size.
    // For a work 100 long with pitch 0.1 and 201 divisions, a factor of 0.2 gives 25 against 10,
    // so 25 wins; a factor of 0.05 gives 6.25, so 10 wins.
    const double half = std::max((settings_.divPolygon - 1) * static_cast<double>(h.pitchX) / 2,
                                 extent * factor * kPickedRangeFactor);
    centreX = centre[0];
    centreY = centre[1];
    rangeOn = 1;
    centreMode = 1;
    // One half width serves both axes, so the window is square even over an oblong work.
    xMin = centreX - half;
    xMax = centreX + half;
    yMin = centreY - half;
    yMax = centreY + half;
    RefreshControls();
}

void KvZMapEdit::ResetRange() {
    // The limits and the centre are kept, so ticking the box again brings back the same window.
    rangeOn = 0;
    RefreshControls();
}

KvShapeCompareSettings KvZMapEdit::CompareSettings() const {
    // Begins with the stored settings and lays the panel's values over them, so changes count in a
    // comparison before they are stored.
    KvShapeCompareSettings set(settings_);
    set.outline = outline;
    set.outlineOffset = outlineOffset;
    set.ignoreSteps = ignoreSteps;
    set.rawNotCut = rawNotCut;
    // The four limits run from the top band downwards, in the order they stand in the legend.
    set.bandTop = limits[0];
    set.bandHigh = limits[1];
    set.bandLow = limits[2];
    set.bandBottom = limits[3];
    return set;
}

// Compares with the members as they are, without reading the controls. The quiet form leaves out
// the progress window, but a refusal is still shown and the extremes are still updated.
KvShapeComparison KvZMapEdit::CompareShapes(KvZmap2& work, KvZmap2& product, bool quiet) {
    if (!quiet) {
        if (!progress_.IsCreated()) progress_.Create();
        progress_.Show(1, MsgText(MsgOf("WORK-EDIT-DLG", "COMPARE"), kCompareTitle).c_str());
        progress_.SetText(outline != 0 ? MsgText(MsgOf("COMMON", "OFFSET"), kOffsetText)
                                       : MsgText(MsgOf("RUNNING-DLG", "TITLE"), kComputingText));
        progress_.SetPos(0);
    }
    // With an outline offset the text first speaks of the offset and changes once, at 10 percent.
    // Without one the computing text is there from the start, so the flag begins as true.
    bool computing = outline == 0;
    auto progress = [this, &computing](int percent) {
        if (!computing && percent >= 10) {
            progress_.SetText(MsgText(MsgOf("RUNNING-DLG", "TITLE"), kComputingText));
            computing = true;
        }
        progress_.SetPos(percent);
    };
    const KvShapeComparison result =
        ::CompareShapes(work, product, CompareSettings(),
                        quiet ? std::function<void(int)>() : std::function<void(int)>(progress));
    if (!quiet) progress_.Hide();
    if (!result.done && !result.refusal.empty()) vq::ShowMessage(result.refusal);
    if (result.done) {
        maximum = ShownMaximum(result.maximum);
        minimum = ShownMinimum(result.minimum);
        // This writes all fields, not just the extremes, so a caller with fresh input on screen
        // has to read the controls first, as OnCompare does.
        WriteControls();
    }
    return result;
}

// The comparison runs on copies of the work and the product, so that a failure leaves the maps
// the displays show as they were; its map becomes the work display once it is saved.
void KvZMapEdit::OnCompare() {
    ReadControls();
    // The work compared is the file on display, which need not be the project's work path.
    const std::string workPath = project_.WorkDisplay().FilePath();
    if (workPath.empty()) {
        vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECT")));
        return;
    }
    if (productPath.empty()) {
        vq::ShowMessage(MsgText(MsgOf("FILE-MSG", "NO-FILENAME")));
        return;
    }
    KvZmap2 work, product;
    for (const auto& [map, path] : {std::pair{&work, workPath}, std::pair{&product, productPath}}) {
        // Loading stops at the first file that fails, and the message names that one.
        if (map->Load(path) != 1) {
            vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {path}));
            return;
        }
    }
    if (!CompareShapes(work, product, false).done) return;
    // Set before the save, so that the output file carries this kind.
    work.Header().mapKind = 2;
    const std::string output = ComparisonPath(productPath);
    if (work.Save(output) != 1) {
        vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {output}));
        return;
    }
    // Reached only with the output saved. If it cannot be opened, the file remains and the user is
    // told.
    if (!host_.OpenWorkFile(output)) {
        vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {output}));
    }
}

// Writes back the same eight values the constructor took from the settings. Colours are not among
// them, as OnChooseColor has already stored those.
void KvZMapEdit::StoreSettings() {
    settings_.workCkEdge = outline;
    settings_.workCkOffset = outlineOffset;
    settings_.workCkP0 = limits[0];
    settings_.workCkP1 = limits[1];
    settings_.workCkP2 = limits[2];
    settings_.workCkP3 = limits[3];
    settings_.workCkEgnore = ignoreSteps;
    settings_.workCkEgRaw = rawNotCut;
}

int KvZMapEdit::ActivatePanel() {
    // The colours may have been changed in the settings while the panel was hidden, so the buttons
    // take them again before it is shown.
    const std::array<int, KvParam::kCheckColorCount> colors = settings_.GetCheckColors();
    for (std::size_t i = 0; i < colorButtons_.size(); ++i) {
        colorButtons_[i].faceColor = static_cast<vq::ColorRef>(colors[i]);
    }
    return KvDialogBase::ActivatePanel();
}

// The panel's comparison settings become the settings (the work scripts' checks use them); an
// outline offset changed under an instruction sheet that offsets outlines asks whether the
// checks are to be run again.
int KvZMapEdit::CanLeavePanel() {
    // Input that cannot be read keeps the panel open, and nothing is stored.
    if (!UpdateData(true)) return 0;
    // Has to be taken before StoreSettings overwrites it; otherwise the difference below would be
    // zero.
    const double oldOffset = settings_.workCkOffset;
    StoreSettings();
    if (settings_.csvType == kOutlineVariant &&
        std::fabs(outlineOffset - oldOffset) > kOutlineChange) {
        // A change from 0.1 to 0.2 asks, one from 0.1 to 0.10005 does not. The new settings are
        // already stored, so a rerun uses them, and they stay stored after a No.
        const int answer = vq::ShowMessage(kOutlineQuestion, vq::MbYesNo | vq::MbIconQuestion);
        if (answer == vq::IdYes) project_.RunScriptProcesses();
    }
    return 1;
}

void KvZMapEdit::OnClose() {
    // The close button passes the same check as other ways of leaving, so the comparison settings
    // are stored before the panel goes.
    if (!CanLeavePanel()) return;
    HidePanel();
    host_.ClosePanel();
}
