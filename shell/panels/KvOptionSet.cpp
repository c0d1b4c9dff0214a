/*
 * Moves the conversion and import settings between a KvParam, the page's members and its controls.
 * LoadFromParam fills the members and remembers the settings object, UpdateData carries values
 * between members and controls through DoDataExchange, and StoreToParam writes the members into
 * the settings. Each step copies, so an edit stays out of the settings until StoreToParam runs.
 * OnApply does nothing unless LoadFromParam has supplied a settings object before.
 */
#include "shell/panels/KvOptionSet.h"

#include <utility>

#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "shell/app/KvConversionLauncher.h"
#include "shell/app/KvEnvSettings.h"

namespace {

using vq::ControlKind;
using S = KvOptionSet;

// Entry i here, entry i of kColumnKeys and columns_[i] are the same spreadsheet column: at i = 3
// they are kHomeX, csvHomexPos and columns_[3]. Both tables must keep one order. Raising
// kColumnCount without adding to both would leave a zero id and a null member pointer at the end,
// which the exchange, load and store loops would then use.
constexpr int kColumnIds[S::kColumnCount] = {S::kNoPos,   S::kNcPos,   S::kProjPos, S::kHomeX,
                                             S::kHomeY,   S::kHomeZ,   S::kToolPos, S::kDiamPos,
                                             S::kRadiPos, S::kWorkPos, S::kIgesPos};
constexpr int KvParam::*kColumnKeys[S::kColumnCount] = {
    &KvParam::csvNoPos,    &KvParam::csvNcPos,    &KvParam::csvProjPos, &KvParam::csvHomexPos,
    &KvParam::csvHomeyPos, &KvParam::csvHomezPos, &KvParam::csvToolPos, &KvParam::csvDiamPos,
    &KvParam::csvRadiPos,  &KvParam::csvWorkPos,  &KvParam::csvIgesPos};

// A control needs an id of its own if OnInitDialog is to relabel it. The labels added under
// vq::kStaticId keep the caption written here.
vq::DialogTemplate OptionSetMakeTemplate() {
    vq::DialogTemplate t{S::kTemplateId, "オプション", 330, 300, {}};
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(2282, ControlKind::GroupBox, "データ変換", {4, 2, 322, 50});
    add(S::kTransUse, ControlKind::CheckBox, "", {10, 15, 10, 10});
    add(S::kChooseProgram, ControlKind::PushButton, "ファイル指定", {22, 13, 56, 14});
    add(S::kTransExe, ControlKind::Edit, "", {80, 14, 240, 12});
    add(vq::kStaticId, ControlKind::Static, "SRF Fitness", {10, 34, 47, 8});
    add(S::kTransSrf, ControlKind::Edit, "", {60, 32, 34, 12});
    add(vq::kStaticId, ControlKind::Static, "CRV Fitness", {102, 34, 47, 8});
    add(S::kTransCrv, ControlKind::Edit, "", {152, 32, 34, 12});
    add(S::kServer, ControlKind::PushButton, "サーバー", {194, 31, 60, 14});
    add(S::kClient, ControlKind::PushButton, "クライアント", {258, 31, 60, 14});
    add(2283, ControlKind::GroupBox, "CSV 読み込み", {4, 56, 322, 190});
    add(2284, ControlKind::Static, "フォーマット", {10, 70, 50, 8});
    add(S::kCsvType, ControlKind::Edit, "", {62, 68, 30, 12});
    add(vq::kStaticId, ControlKind::Static, "保存フォルダ", {104, 70, 50, 8});
    // The set of choices starts at the button that carries vq::Group. DoDataExchange names this
    // first id alone and gets one int for the whole set, and the set at kWindow works the same
    // way.
    add(S::kPrjFolder, ControlKind::RadioButton, "プロジェクト", {156, 69, 64, 10}, vq::Group);
    add(2475, ControlKind::RadioButton, "CSVフォルダ", {222, 69, 60, 10});
    add(2476, ControlKind::RadioButton, "CSV内フォルダ", {222, 81, 68, 10}, vq::Hidden);
    add(1903, ControlKind::CheckBox, "CSV フォルダにプロジェクト作成", {156, 81, 136, 10},
        vq::Hidden);
    add(2285, ControlKind::Static, "ヘッダー行数", {10, 86, 50, 8});
    add(S::kHeader, ControlKind::Edit, "", {62, 84, 30, 12});
    add(2286, ControlKind::Static, "データ行数", {104, 86, 50, 8});
    add(S::kLines, ControlKind::Edit, "", {156, 84, 30, 12});
    add(2287, ControlKind::Static, "No.指定列", {10, 102, 50, 8});
    add(S::kNoPos, ControlKind::Edit, "", {62, 100, 30, 12});
    add(2288, ControlKind::Static, "NC 指定列", {104, 102, 50, 8});
    add(S::kNcPos, ControlKind::Edit, "", {156, 100, 30, 12});
    add(2192, ControlKind::Static, "プロジェクト名", {196, 102, 58, 8});
    add(S::kProjPos, ControlKind::Edit, "", {256, 100, 30, 12});
    add(S::kNcUse, ControlKind::CheckBox, "", {10, 117, 10, 10});
    add(1902, ControlKind::PushButton, "NCパス指定", {22, 115, 50, 14});
    add(S::kNcPath, ControlKind::Edit, "", {74, 116, 246, 12});
    add(2289, ControlKind::Static, "初期位置(XYZ)指定列", {10, 134, 78, 8});
    add(S::kHomeX, ControlKind::Edit, "", {92, 132, 28, 12});
    add(S::kHomeY, ControlKind::Edit, "", {124, 132, 30, 12});
    add(S::kHomeZ, ControlKind::Edit, "", {158, 132, 30, 12});
    add(S::kToolAdd, ControlKind::CheckBox, "工具登録", {10, 149, 48, 10});
    add(2290, ControlKind::Static, "工具名指定列", {62, 150, 50, 8});
    add(S::kToolPos, ControlKind::Edit, "", {114, 148, 30, 12});
    add(S::kToolDrl, ControlKind::CheckBox, "工具名に DRL 追加", {152, 149, 84, 10});
    add(2291, ControlKind::Static, "工具径指定列", {10, 166, 50, 8});
    add(S::kDiamPos, ControlKind::Edit, "", {62, 164, 30, 12});
    add(2292, ControlKind::Static, "刃先R指定列", {104, 166, 50, 8});
    add(S::kRadiPos, ControlKind::Edit, "", {156, 164, 30, 12});
    add(vq::kStaticId, ControlKind::Static, "ワーク形状", {196, 166, 42, 8});
    add(S::kWorkPos, ControlKind::Edit, "", {240, 164, 30, 12});
    add(2293, ControlKind::Static, "読み込み後ウィンドウ", {10, 182, 82, 8});
    add(S::kWindow, ControlKind::RadioButton, "無し", {94, 181, 32, 10}, vq::Group);
    add(1971, ControlKind::RadioButton, "プロジェクト", {128, 181, 64, 10});
    add(2073, ControlKind::RadioButton, "計算１", {194, 181, 40, 10});
    add(2100, ControlKind::RadioButton, "計算2", {236, 181, 36, 10});
    add(S::kAutoCalc, ControlKind::CheckBox, "自動計算", {10, 197, 48, 10});
    add(S::kWorkTolSet, ControlKind::CheckBox, "ワーク取り込み補正", {62, 197, 88, 10});
    add(2294, ControlKind::Static, "工具径TOL係数", {154, 198, 54, 8});
    add(S::kWorkXtol, ControlKind::Edit, "", {210, 196, 36, 12});
    add(2295, ControlKind::Static, "製品形状", {10, 214, 50, 8});
    add(S::kIgesPos, ControlKind::Edit, "", {62, 212, 30, 12});
    add(S::kKoral, ControlKind::CheckBox, "KORAL", {10, 229, 36, 10});
    add(S::kKoralToolOw, ControlKind::CheckBox, "同名の工具サイズを上書き", {50, 229, 112, 10});
    add(vq::kStaticId, ControlKind::Static, "シャンク細値", {166, 230, 50, 8});
    add(S::kSlimShank, ControlKind::Edit, "", {218, 228, 36, 12});
    add(vq::IdOk, ControlKind::PushButton, "更新", {272, 286, 50, 14});
    return t;
}

}  // namespace

// The button handlers read mainProgram_, clientTimeoutMs_ and pump_ when the click comes, so a
// call of SetClientTimeout after construction still takes effect.
KvOptionSet::KvOptionSet(std::string mainProgram, std::function<void()> pump, vq::Window* parent)
    : vq::Dialog(OptionSetMakeTemplate(), parent),
      mainProgram_(std::move(mainProgram)),
      pump_(std::move(pump)) {
    On(vq::Notify::Click, vq::IdOk, [this] { OnApply(); });
    On(vq::Notify::Click, kChooseProgram, [this] { OnChooseProgram(); });
    On(vq::Notify::Click, kServer, [this] { KvStartConversionServer(mainProgram_); });
    // The client's path is not taken over as the converter: only a program the user picks is.
    On(vq::Notify::Click, kClient,
       [this] { KvRunConversionClient(mainProgram_, clientTimeoutMs_, pump_); });
}

void KvOptionSet::OnInitDialog() {
    // Ids that are not in this table, such as kServer and kClient, keep the caption from the
    // template. The UpdateData call at the end shows the values that LoadFromParam may have put
    // into the members before the window existed.
    RelabelFromCatalog({
        {2282, "PARAM-OPTION-DLG", "TRANS"},
        {2283, "PARAM-OPTION-DLG", "READ-CSV"},
        {1903, "PARAM-OPTION-DLG", "CREATE-PROJ"},
        {2285, "PARAM-OPTION-DLG", "HEADER-L"},
        {2286, "PARAM-OPTION-DLG", "DATA-L"},
        {2287, "PARAM-OPTION-DLG", "NO-POS"},
        {2288, "PARAM-OPTION-DLG", "NC-POS"},
        {2192, "PARAM-OPTION-DLG", "PRJ-POS"},
        {1902, "PARAM-OPTION-DLG", "NC-FOLDER"},
        {2289, "PARAM-OPTION-DLG", "INIT-POS"},
        {kToolAdd, "PARAM-OPTION-DLG", "REGIST-TOOL"},
        {2290, "PARAM-OPTION-DLG", "TOOLNAME-POS"},
        {kToolDrl, "PARAM-OPTION-DLG", "TOOLNAME-DRL"},
        {2291, "PARAM-OPTION-DLG", "DIAM-POS"},
        {2292, "PARAM-OPTION-DLG", "RADIUS-POS"},
        {2293, "PARAM-OPTION-DLG", "VIEW-WINDOW"},
        {kWindow, "PARAM-OPTION-DLG", "NONE"},
        {2073, "PARAM-OPTION-DLG", "CALC-1"},
        {2100, "PARAM-OPTION-DLG", "CALC-2"},
        {kWorkTolSet, "PARAM-OPTION-DLG", "WORK-CORRECT"},
        {2294, "PARAM-OPTION-DLG", "TOOL-TOL"},
        {2284, "PARAM-OPTION-DLG", "FORMAT"},
        {kAutoCalc, "PARAM-OPTION-DLG", "AUTO-EXEC"},
        {kChooseProgram, "PARAM-COMMON-DLG", "PROGRAM"},
        {1971, "COMMON", "PROJECT"},
        {2295, "COMMON", "CAD-WORK"},
        {vq::IdOk, "COMMON", "APPLY"},
    });
    (void)UpdateData(false);
}

// One list serves both directions: UpdateData(false) writes the members to the controls and
// UpdateData(true) reads them back. A new setting needs an entry here as well as one in
// LoadFromParam and one in StoreToParam.
void KvOptionSet::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kTransUse, transUse_);
    dx.Text(kTransExe, transExe_);
    dx.Text(kTransSrf, transSrf_);
    dx.Text(kTransCrv, transCrv_);
    dx.Text(kCsvType, csvType_);
    dx.Radio(kPrjFolder, prjFolder_);
    dx.Text(kHeader, header_);
    dx.Text(kLines, lines_);
    dx.Check(kNcUse, ncUse_);
    dx.Text(kNcPath, ncPath_);
    dx.Check(kToolAdd, toolAdd_);
    dx.Check(kToolDrl, toolDrl_);
    dx.Radio(kWindow, window_);
    dx.Check(kAutoCalc, autoCalc_);
    dx.Check(kWorkTolSet, workTolSet_);
    dx.Text(kWorkXtol, workXtol_);
    dx.Check(kKoral, koral_);
    dx.Check(kKoralToolOw, koralToolOw_);
    dx.Text(kSlimShank, slimShank_);
    // The columns travel as text between control and member. The change to and from the int in the
    // settings happens in LoadFromParam and StoreToParam.
    for (int i = 0; i < kColumnCount; ++i) dx.Text(kColumnIds[i], columns_[i]);
}

// Keeps the address of the settings, not a copy, so the object must live as long as the page can
// be applied. Loading again replaces edits that were not stored, and loading from another object
// makes that one the target of OnApply.
void KvOptionSet::LoadFromParam(KvParam& settings) {
    settings_ = &settings;
    transUse_ = settings.transUse;
    transExe_ = settings.transExe;
    transSrf_ = settings.transSrf;
    transCrv_ = settings.transCrv;
    // The format is read through GetCsvType() but stored straight into csvType, so the two
    // directions do not take the same route.
    csvType_ = settings.GetCsvType();
    prjFolder_ = settings.csvPrjFolder;
    header_ = settings.csvHeader;
    lines_ = settings.csvLine;
    ncUse_ = settings.csvNcUse;
    ncPath_ = settings.csvNcPath;
    toolAdd_ = settings.csvToolAdd;
    toolDrl_ = settings.csvToolDrl;
    window_ = settings.csvWindow;
    autoCalc_ = settings.csvAutoCalc;
    workTolSet_ = settings.workTolSet;
    workXtol_ = settings.workXtol;
    koral_ = settings.csvKoral;
    koralToolOw_ = settings.koralToolOw;
    slimShank_ = settings.koralSlimShank;
    // The second argument is the text the page has held so far; it is passed in before the
    // assignment replaces it.
    for (int i = 0; i < kColumnCount; ++i)
        columns_[i] = KvColumnText(settings.*kColumnKeys[i], columns_[i]);
    // Without a window there are no controls to fill yet; OnInitDialog then writes the members to
    // them.
    if (IsCreated()) (void)UpdateData(false);
}

// Writes out the members and does not look at the controls, so text typed since the last
// UpdateData(true) is not included. The settings file is not touched here; OnApply saves it
// afterwards.
void KvOptionSet::StoreToParam(KvParam& settings) {
    settings.transUse = transUse_;
    settings.transExe = transExe_;
    settings.transSrf = transSrf_;
    settings.transCrv = transCrv_;
    settings.csvType = csvType_;
    settings.csvPrjFolder = prjFolder_;
    settings.csvHeader = header_;
    settings.csvLine = lines_;
    settings.csvNcUse = ncUse_;
    settings.csvNcPath = ncPath_;
    settings.csvToolAdd = toolAdd_;
    settings.csvToolDrl = toolDrl_;
    settings.csvWindow = window_;
    settings.csvAutoCalc = autoCalc_;
    settings.workTolSet = workTolSet_;
    settings.workXtol = workXtol_;
    settings.csvKoral = koral_;
    settings.koralToolOw = koralToolOw_;
    settings.koralSlimShank = slimShank_;
    for (int i = 0; i < kColumnCount; ++i) settings.*kColumnKeys[i] = KvColumnCode(columns_[i]);
}

// The order matters: read the controls, check the converter, store, then save. If the read or the
// check fails, the settings and their file stay as they were, although the members may already
// hold what was typed. An empty converter path passes without a check. Nothing here ends the
// dialog, so the page stays open after a save.
void KvOptionSet::OnApply() {
    if (!UpdateData(true) || !settings_) return;
    // A converter typed into the field is held to the same rule as one picked.
    if (!transExe_.empty() && !KvCheckConverterProgram(transExe_)) return;
    StoreToParam(*settings_);
    settings_->SaveFile();
}

void KvOptionSet::OnChooseProgram() {
    // The other fields are read first because the UpdateData(false) at the end rewrites the
    // controls from the members. Without this read, text typed but not yet applied would fall back
    // to its old value.
    if (!UpdateData(true)) return;
    vq::FileChooserRequest request;
    request.filter = "EXE File (*.exe)|*.exe|All Files (*.*)|*.*|";
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    // The empty list is tested first, since front() must not be called on an empty vector. A
    // cancelled choice or a refused program leaves transExe_ as it was.
    if (chosen.empty() || !KvCheckConverterProgram(chosen.front())) return;
    // The path goes into the page alone; the settings receive it when OnApply runs.
    transExe_ = chosen.front();
    (void)UpdateData(false);
}
