// Page 1 of the project wizard: the pre-machining and product shapes (STL or Z-map files), the
// shift each STL is converted with, the names of the job's two Z-maps and the two display
// switches; "読込確認" brings both shapes into the job's Z-maps at once.

#include <array>
#include <cmath>
#include <string>

#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "project/KvWizParam.h"
#include "shell/panels/KvProjWiz.h"
#include "shell/panels/KvProjWizPages.h"

namespace {

using vq::ControlKind;
using P1 = KvProjWizP1;

constexpr const char* kP1ShapeFilter =
    "STL File (*.stl)|*.stl|ワーク File (*.zmp)|*.zmp|All Files (*.*)|*.*|";
constexpr const char* kP1NoWorkShapeQuestion =
    "加工前形状が指定されていません。指定しますか。\n[いいえ]　：　後で指定する。";
constexpr const char* kP1LoadShapesTitle = "STL 読み込み";
constexpr const char* kP1SavingSettingsText = "設定ファイル保存中";
constexpr const char* kP1LoadingProductText = "製品形状読み込み";
// A shift that moved by more than this (the sum over X, Y, Z, in mm) needs a new conversion.
constexpr double kP1ShiftChange = 0.001;

// The controls of one shape, in the order of the record's KvWizShape.
struct ShapeControls {
    int choose, path, converted, shift, x, y, z, mapName, shown;
};
constexpr ShapeControls kWorkControls{P1::kChooseWork, P1::kWorkPath,    P1::kWorkConverted,
                                      P1::kWorkShift,  P1::kWorkShiftX,  P1::kWorkShiftY,
                                      P1::kWorkShiftZ, P1::kWorkMapName, P1::kShowWork};
constexpr ShapeControls kProductControls{
    P1::kChooseProduct, P1::kProductPath,    P1::kProductConverted,
    P1::kProductShift,  P1::kProductShiftX,  P1::kProductShiftY,
    P1::kProductShiftZ, P1::kProductMapName, P1::kShowProduct};

// One group of a shape's controls, y its top in dialog units.
void AddShapeGroup(vq::DialogTemplate& t, const char* title, const char* showText,
                   const ShapeControls& c, int y) {
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(vq::kStaticId, ControlKind::GroupBox, title, {4, y, 228, 96});
    add(c.choose, ControlKind::PushButton, title, {10, y + 12, 58, 14});
    add(c.path, ControlKind::Edit, "", {72, y + 13, 154, 12});
    add(c.converted, ControlKind::CheckBox, "変換済み", {10, y + 32, 58, 10});
    add(vq::kStaticId, ControlKind::Static, "ZMP 名", {72, y + 33, 30, 8});
    add(c.mapName, ControlKind::Edit, "", {104, y + 31, 122, 12});
    add(c.shift, ControlKind::CheckBox, "平行移動", {10, y + 50, 58, 10});
    add(vq::kStaticId, ControlKind::Static, "X", {72, y + 51, 8, 8});
    add(c.x, ControlKind::Edit, "", {80, y + 49, 40, 12});
    add(vq::kStaticId, ControlKind::Static, "Y", {124, y + 51, 8, 8});
    add(c.y, ControlKind::Edit, "", {132, y + 49, 40, 12});
    add(vq::kStaticId, ControlKind::Static, "Z", {176, y + 51, 8, 8});
    add(c.z, ControlKind::Edit, "", {184, y + 49, 42, 12});
    add(c.shown, ControlKind::CheckBox, showText, {10, y + 72, 100, 10});
}

vq::DialogTemplate MakeProjWizP1Template() {
    vq::DialogTemplate t{P1::kTemplateId, "STL 読み込み", 236, 226, {}};
    AddShapeGroup(t, "加工前形状", "加工前形状表示", kWorkControls, 2);
    AddShapeGroup(t, "製品形状", "製品形状表示", kProductControls, 102);
    t.controls.push_back({P1::kLoadShapes, ControlKind::PushButton, "読込確認", {6, 206, 60, 14}});
    t.controls.push_back(
        {vq::IdOk, ControlKind::PushButton, "次へ", {176, 206, 54, 14}, vq::DefaultButton});
    return t;
}

void ExchangeShape(vq::DataExchange& dx, const ShapeControls& c, KvWizShape& shape,
                   std::string& mapName) {
    dx.Text(c.path, shape.path);
    dx.Check(c.converted, shape.converted);
    dx.Check(c.shift, shape.shiftOn);
    dx.Text(c.x, shape.shift[0]);
    dx.Text(c.y, shape.shift[1]);
    dx.Text(c.z, shape.shift[2]);
    dx.Text(c.mapName, mapName);
    dx.Check(c.shown, shape.shown);
}

// The translation the shape is converted with: none while its switch is off.
std::array<double, 3> ActiveShift(const KvWizShape& shape) {
    return shape.shiftOn ? shape.shift : std::array<double, 3>{};
}

// A shape converted with another shift than the one now set is converted again.
void ForgetMovedConversion(KvWizShape& shape, const KvWizShape& before) {
    const std::array<double, 3> now = ActiveShift(shape);
    const std::array<double, 3> then = ActiveShift(before);
    double moved = 0;
    for (std::size_t i = 0; i < now.size(); ++i) moved += std::fabs(now[i] - then[i]);
    if (moved > kP1ShiftChange) shape.converted = 0;
}

}  // namespace

KvProjWizP1::KvProjWizP1(KvProjWiz& wizard) : KvProjWizP(MakeProjWizP1Template(), wizard) {
    On(vq::Notify::Click, kChooseWork, [this] { OnChooseShape(false); });
    On(vq::Notify::Click, kChooseProduct, [this] { OnChooseShape(true); });
    On(vq::Notify::Click, kWorkShift, [this] { OnShift(); });
    On(vq::Notify::Click, kProductShift, [this] { OnShift(); });
    On(vq::Notify::Click, kShowWork, [this] { OnShowShapes(); });
    On(vq::Notify::Click, kShowProduct, [this] { OnShowShapes(); });
    On(vq::Notify::Click, kLoadShapes, [this] { OnLoadShapes(); });
    On(vq::Notify::Click, vq::IdOk, [this] { wizard_.SelectPage(2, true); });
}

void KvProjWizP1::DoDataExchange(vq::DataExchange& dx) {
    KvWizParam& record = Record();
    ExchangeShape(dx, kWorkControls, record.work, record.work0Name);
    ExchangeShape(dx, kProductControls, record.product, record.work1Name);
}

void KvProjWizP1::OnInitDialog() {
    vq::Dialog::OnInitDialog();
    EnableShifts();
}

void KvProjWizP1::EnableShifts() {
    if (!IsCreated()) return;
    const KvWizParam& record = Record();
    for (const auto& [controls, shape] :
         {std::pair{kWorkControls, &record.work}, std::pair{kProductControls, &record.product}}) {
        for (int id : {controls.x, controls.y, controls.z}) Item(id).Enable(shape->shiftOn != 0);
    }
}

void KvProjWizP1::OnChooseShape(bool product) {
    ReadControls();
    const std::string chosen = ChooseFile(kP1ShapeFilter, JobFolder(Record().workFname));
    if (chosen.empty()) return;
    KvWizShape& shape = product ? Record().product : Record().work;
    shape.path = chosen;
    shape.converted = 0;
    WriteControls();
}

void KvProjWizP1::OnShift() {
    ReadControls();
    EnableShifts();
}

void KvProjWizP1::OnShowShapes() {
    ReadControls();
    wizard_.ShowShapes(Record().work.shown != 0, Record().product.shown != 0);
    wizard_.Redraw();
}

// The comparison record holds the shifts as they were when the page was entered or the shapes
// last loaded: a shift changed since, by the edits or by a switch, asks for a new conversion.
void KvProjWizP1::ForgetMovedConversions() {
    KvWizParam& record = Record();
    const KvWizParam& before = wizard_.Comparison();
    ForgetMovedConversion(record.work, before.work);
    ForgetMovedConversion(record.product, before.product);
    // Shown at once: the project's state is taken from the controls.
    WriteControls();
}

void KvProjWizP1::OnLoadShapes() {
    ReadControls();
    ForgetMovedConversions();
    wizard_.ShowProgress(kP1LoadShapesTitle, 0);
    wizard_.ShowProgress(kP1SavingSettingsText, 1);
    wizard_.WriteSettingsFile();
    wizard_.ShowProgress(kP1LoadingProductText, 50);
    wizard_.Job().LoadShapes();
    wizard_.HideProgress();
    wizard_.KeepComparison();
}

bool KvProjWizP1::CanLeavePage() {
    if (!TakeValues()) return false;
    ForgetMovedConversions();
    wizard_.KeepComparison();
    wizard_.SaveProjectState();
    wizard_.RefreshPages();
    if (Record().work.path.empty()) {
        return vq::ShowMessage(kP1NoWorkShapeQuestion, vq::MbYesNo | vq::MbIconQuestion) !=
               vq::IdYes;
    }
    return true;
}
