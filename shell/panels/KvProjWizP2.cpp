// Page 2 of the project wizard: the instruction sheet with its type and material, the folder of
// the job's NC programs and the folder the optimised ones go to. Everything the sheet's reading
// depends on clears the sheet-loaded flag, so the next run reads it again.

#include <optional>
#include <string>

#include "foundation/KvMsgFormat.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "project/KvWizParam.h"
#include "project/KvWizToolTable.h"
#include "shell/panels/KvProjWiz.h"
#include "shell/panels/KvProjWizPages.h"

namespace {

using vq::ControlKind;
using P2 = KvProjWizP2;

constexpr const char* kP2SheetFilter =
    "加工指示書 (*.xls;*.xlsx)|*.xls;*.xlsx|All Files (*.*)|*.*|";
constexpr const char* kP2ReadingSheetTitle = "加工指示書読み込み";
constexpr const char* kP2NoNcFolderQuestion =
    "NC フォルダが指定されていません。指定しますか。\n[いいえ]　：　後で指定する。";
constexpr const char* kP2NoSaveFolderQuestion =
    "保存フォルダが指定されていません。指定しますか。\n[いいえ]　：　後で指定する。";
constexpr const char* kP2SameFoldersQuestion =
    "NC フォルダと保存フォルダが同じです。変更しますか。\n[いいえ]　：　後で変更する。";
constexpr const char* kP2NoSheetQuestion =
    "加工指示書が指定されていません。指定しますか。\n[いいえ]　：　後で指定する。";
// The sheet type whose NC names carry the tool and so need a material.
constexpr int kP2ShapePartSheet = 0;

// clang-format off
const vq::DialogTemplate kProjWizP2Template{
    P2::kTemplateId,
    "NC 入出力",
    236,
    226,
    {
        {P2::kChooseSheet,      ControlKind::PushButton,  "加工指示書",     {6, 8, 58, 14}},
        {P2::kSheetPath,        ControlKind::Edit,        "",               {68, 9, 162, 12}},
        {P2::kShapeSheet,          ControlKind::RadioButton, "形状部加工",     {10, 30, 66, 10}, vq::Group},
        {P2::kStructureSheet,   ControlKind::RadioButton, "構造部加工",     {82, 30, 66, 10}},
        {vq::kStaticId,         ControlKind::Static,      "材質",           {10, 50, 26, 8}},
        {P2::kMaterial,         ControlKind::DropList,    "",               {38, 48, 118, 100}},
        {P2::kSheetLoaded,      ControlKind::CheckBox,    "読込済み",       {164, 49, 66, 10}},
        {P2::kChooseNcFolder,   ControlKind::PushButton,  "NC フォルダ",    {6, 72, 58, 14}},
        {P2::kNcFolder,         ControlKind::Edit,        "",               {68, 73, 162, 12}},
        {P2::kChooseSaveFolder, ControlKind::PushButton,  "保存フォルダ",   {6, 92, 58, 14}},
        {P2::kSaveFolder,       ControlKind::Edit,        "",               {68, 93, 162, 12}},
        {P2::kCalculation,      ControlKind::PushButton,  "計算ダイアログ", {6, 206, 72, 14}},
        {vq::IdOk,              ControlKind::PushButton,  "次へ",           {176, 206, 54, 14}, vq::DefaultButton},
    }};
// clang-format on

}  // namespace

// The next button only asks the wizard for page 3; the reading of the controls and the questions
// are in CanLeavePage. Both sheet type buttons share one handler, since OnSheetType takes the new
// type through the exchange and not from the button that was clicked.
KvProjWizP2::KvProjWizP2(KvProjWiz& wizard) : KvProjWizP(kProjWizP2Template, wizard) {
    On(vq::Notify::Click, kChooseSheet, [this] { OnChooseSheet(); });
    On(vq::Notify::Click, kShapeSheet, [this] { OnSheetType(); });
    On(vq::Notify::Click, kStructureSheet, [this] { OnSheetType(); });
    On(vq::Notify::SelChange, kMaterial, [this] { OnMaterial(); });
    On(vq::Notify::Click, kChooseNcFolder, [this] { OnChooseFolder(true); });
    On(vq::Notify::Click, kChooseSaveFolder, [this] { OnChooseFolder(false); });
    On(vq::Notify::Click, kCalculation, [this] { OnCalculation(); });
    On(vq::Notify::Click, vq::IdOk, [this] { wizard_.SelectPage(3, true); });
}

// The material is the combo's own: its selection is read by OnMaterial, never by the exchange,
// so that taking the other values cannot change it.
void KvProjWizP2::DoDataExchange(vq::DataExchange& dx) {
    KvWizParam& record = Record();
    dx.Text(kSheetPath, record.sheetPath);
    // The two radio buttons are exchanged as one value through the first of the group;
    // kP2ShapePartSheet is compared with that value.
    dx.Radio(kShapeSheet, record.xlsType);
    dx.Check(kSheetLoaded, record.sheetLoaded);
    dx.Text(kNcFolder, record.ncFolder);
    dx.Text(kSaveFolder, record.saveFolder);
}

void KvProjWizP2::OnInitDialog() {
    vq::Dialog::OnInitDialog();
    FillMaterials();
}

void KvProjWizP2::FillMaterials() {
    // Can be called from outside before the page has its controls; nothing is done then, and
    // OnInitDialog fills the list later.
    if (!IsCreated()) return;
    vq::Control& combo = Item(kMaterial);
    combo.ClearItems();
    for (const KvWizToolTable::Material& m : wizard_.Job().ToolTable().Materials()) {
        // The text shows the material's number, but the selection works by position: the first
        // entry added stands for workType 1, whatever number it shows. The entries must therefore
        // stay in the table's order.
        combo.AddItem(FormatText("%d : %s", {m.number, m.name}));
    }
    SelectMaterial();
}

void KvProjWizP2::SelectMaterial() {
    vq::Control& combo = Item(kMaterial);
    // workType counts from 1, the combo from 0. With four materials, workType 3 selects entry 2,
    // while 0 gives -1 and 5 gives 4, both out of range, so no entry is selected.
    const int index = Record().workType - 1;
    combo.SetSelection(index >= 0 && index < combo.ItemCount() ? index : -1);
    combo.Enable(Record().xlsType == kP2ShapePartSheet);
}

bool KvProjWizP2::OnShowPage() {
    // The exchange leaves the material out, so a workType changed while another page was shown
    // reaches the combo only here.
    if (IsCreated()) SelectMaterial();
    return true;
}

void KvProjWizP2::OnChooseSheet() {
    // Pending edits are taken first, because WriteControls below writes the whole record back over
    // the controls.
    ReadControls();
    const std::string chosen = ChooseFile(kP2SheetFilter, JobFolder(Record().excelFname));
    if (chosen.empty()) return;
    Record().sheetPath = chosen;
    // Cleared even when the same file is chosen again. The check box must follow through
    // WriteControls, or the next ReadControls would take the old tick back into the record.
    Record().sheetLoaded = 0;
    WriteControls();
}

void KvProjWizP2::OnSheetType() {
    // The read comes first for two reasons: SelectMaterial needs the new type to enable or disable
    // the combo, and the read also takes the loaded check box, which would undo a flag cleared
    // before it.
    ReadControls();
    Record().sheetLoaded = 0;
    SelectMaterial();
    WriteControls();
}

void KvProjWizP2::OnMaterial() {
    const int material = Item(kMaterial).Selection() + 1;
    // No selection is -1 and gives 0, which is ignored. Choosing the current material again also
    // ends here, so a loaded sheet stays loaded.
    if (material <= 0 || material == Record().workType) return;
    Record().workType = material;
    Record().sheetLoaded = 0;
    WriteControls();
}

void KvProjWizP2::OnChooseFolder(bool ncFolder) {
    ReadControls();
    KvWizParam& record = Record();
    // A reference into the record: what is assigned below changes the NC or the save folder
    // itself.
    std::string& folder = ncFolder ? record.ncFolder : record.saveFolder;
    // An empty folder takes the work folder as its starting point and keeps it when the chooser is
    // cancelled, which is why the controls are written on both paths.
    if (folder.empty()) folder = record.workFolder;
    const std::optional<std::string> chosen = ChooseFolder(folder);
    if (chosen) {
        folder = *chosen;
        // The sheet's programs are read from the NC folder.
        if (ncFolder) record.sheetLoaded = 0;
    }
    WriteControls();
}

void KvProjWizP2::OnCalculation() {
    ReadControls();
    wizard_.WriteSettingsFile();
    wizard_.ShowProgress(kP2ReadingSheetTitle, 0);
    const int loaded = wizard_.Job().LoadSheet();
    wizard_.HideProgress();
    // A result of 0 leaves the calculation closed; the progress display is gone by then in either
    // case.
    if (loaded) wizard_.Shell().ShowCalculation();
}

bool KvProjWizP2::StaysFor(bool condition, const char* question) {
    // The message appears only when the condition holds. Yes means that the user wants to fill the
    // gap now, so it keeps the page.
    return condition && vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) == vq::IdYes;
}

bool KvProjWizP2::CanLeavePage() {
    wizard_.KeepComparison();
    // A refused value keeps the page before anything is saved or asked.
    if (!TakeValues()) return false;
    // Saved before the questions, so the values are kept even when the user then chooses to stay.
    wizard_.SaveProjectState();
    wizard_.RefreshPages();
    const KvWizParam& record = Record();
    // The questions come one at a time, and the first Yes ends them and keeps the page. With only
    // the sheet missing, just the last one is asked, and No lets the wizard go on.
    return !(StaysFor(record.ncFolder.empty(), kP2NoNcFolderQuestion) ||
             StaysFor(record.saveFolder.empty(), kP2NoSaveFolderQuestion) ||
             StaysFor(record.ncFolder == record.saveFolder, kP2SameFoldersQuestion) ||
             StaysFor(record.sheetPath.empty(), kP2NoSheetQuestion));
}
