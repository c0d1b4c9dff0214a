/*
 * Builds a dialog from static templates, with two child pages laid over its tab control. The
 * constructor only wires handlers; CreatePanel then makes the windows in parent-first order, and
 * OnInitDialog fills the lists. DoDataExchange ties the controls to public members, and the button
 * handlers leave their results in further public members, where a test can read them. The handlers
 * run in place, so the calculation and the choosers hold up their caller until they end.
 */
#include "tests/gui/sample/SamplePanel.h"

#include <chrono>
#include <thread>

#include "foundation/KvRunningDlg.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"

namespace vqsample {
namespace {

using vq::ControlKind;
using P = SamplePanel;

// Positions and sizes are in dialog units, as x, y, width, height. The two radio buttons stand
// next to each other with vq::Group on the first only, and DoDataExchange names that first one for
// the pair.
const vq::DialogTemplate kPanel{
    P::kTemplateId,
    "サンプル パネル",
    260,
    292,
    {
        {vq::kStaticId, ControlKind::Static, "工具名:", {7, 7, 40, 10}},
        {P::kName, ControlKind::Edit, "", {50, 5, 100, 12}},
        {vq::kStaticId, ControlKind::Static, "回転数:", {7, 23, 40, 10}},
        {P::kSpeed, ControlKind::Edit, "", {50, 21, 60, 12}},
        {vq::kStaticId, ControlKind::GroupBox, "加工方向", {160, 3, 93, 44}},
        {P::kClimb, ControlKind::RadioButton, "ダウンカット", {166, 15, 80, 10}, vq::Group},
        {P::kConventional, ControlKind::RadioButton, "アップカット", {166, 29, 80, 10}},
        {P::kCheck, ControlKind::CheckBox, "干渉チェック", {7, 38, 80, 10}},
        {vq::kStaticId, ControlKind::Static, "材質:", {7, 56, 40, 10}},
        {P::kMaterial, ControlKind::ComboBox, "", {50, 54, 100, 60}},
        {vq::kStaticId, ControlKind::Static, "機械:", {160, 56, 25, 10}},
        {P::kMachine, ControlKind::DropList, "", {188, 54, 65, 60}},
        {P::kTools, ControlKind::ReportList, "", {7, 72, 246, 64}, vq::FullRowSelect},
        {P::kTabs, ControlKind::TabControl, "", {7, 142, 246, 64}},
        {P::kFeed, ControlKind::Slider, "", {7, 212, 120, 12}},
        {P::kProgress, ControlKind::ProgressBar, "", {133, 213, 120, 10}},
        {vq::kStaticId, ControlKind::Static, "日付:", {7, 231, 30, 10}},
        {P::kDate, ControlKind::DatePicker, "", {40, 229, 80, 12}},
        {P::kReport, ControlKind::PushButton, "レポート", {7, 250, 70, 16}, vq::OwnerDraw},
        {P::kAsk, ControlKind::PushButton, "確認...", {83, 250, 55, 16}},
        {P::kRun, ControlKind::PushButton, "計算", {144, 250, 50, 16}},
        {P::kOpen, ControlKind::PushButton, "ファイル...", {200, 250, 53, 16}},
        {P::kFolder, ControlKind::PushButton, "フォルダ...", {7, 270, 70, 16}},
        {vq::IdOk, ControlKind::PushButton, "適用", {144, 270, 50, 16}, vq::DefaultButton},
    }};

// Sized to the 246 by 64 tab control: CreatePanel insets a page by 4 and 16, so 4 + 238 and 16 +
// 44 leave 4 units free at the right and at the bottom. The details page has the same size, so a
// change to the tab control touches both.
const vq::DialogTemplate kGeneralPage{
    9002,
    "",
    238,
    44,
    {
        {vq::kStaticId, ControlKind::Static, "コメント:", {4, 4, 40, 10}},
        {P::kComment, ControlKind::Edit, "", {46, 2, 186, 38}, vq::MultiLine},
    }};

const vq::DialogTemplate kDetailsPage{
    9003,
    "",
    238,
    44,
    {
        {vq::kStaticId, ControlKind::Static, "ホルダ:", {4, 4, 40, 10}},
        {P::kHolders, ControlKind::ListBox, "", {46, 2, 186, 38}},
    }};

}  // namespace

SamplePage::SamplePage(vq::DialogTemplate dialogTemplate, vq::Window& parent)
    : vq::Dialog(std::move(dialogTemplate)) {
    SetParent(&parent);
}

SamplePanel::SamplePanel()
    : KvDialogBase(kPanel), general_(kGeneralPage, *this), details_(kDetailsPage, *this) {
    On(vq::Notify::TabChange, kTabs, [this] { OnTabChange(); });
    On(vq::Notify::Click, kAsk, [this] { OnAsk(); });
    On(vq::Notify::Click, kRun, [this] { OnRun(); });
    On(vq::Notify::Click, kOpen, [this] { OnOpen(); });
    On(vq::Notify::Click, kFolder, [this] { OnFolder(); });
    // Only the clicked column is noted; the rows keep their order.
    On(vq::Notify::ColumnClick, kTools,
       [this](const vq::Notification& n) { sortColumn = n.detail; });
    // The controls are read before the count goes up, so whoever sees applied change finds the
    // members already updated. The count is of clicks, whatever the reading gave.
    On(vq::Notify::Click, vq::IdOk, [this] {
        ReadControls();
        ++applied;
    });
}

// The panel comes first, because the pages are its children and are placed by the rectangle of its
// tab control. The pages' own controls are filled only after their Create. The closing OnTabChange
// leaves just the selected tab's page showing.
void SamplePanel::CreatePanel() {
    Create();
    general_.Create();
    details_.Create();
    // The pages lie in the tab control's client area, below the tabs.
    const vq::Rect tabs = ItemRect(kTabs);
    const vq::Rect inset = vq::DialogUnitsToPixels({4, 16, 0, 0});
    general_.MoveTo(tabs.x + inset.x, tabs.y + inset.y);
    details_.MoveTo(tabs.x + inset.x, tabs.y + inset.y);
    general_.Item(kComment).SetText("荒加工用\r\n二枚刃");
    for (const char* holder : {"BT40-ホルダ A", "BT40-ホルダ B", "HSK63 ホルダ"}) {
        details_.Item(kHolders).AddItem(holder);
    }
    details_.Item(kHolders).SetSelection(0);
    OnTabChange();
}

void SamplePanel::OnInitDialog() {
    vq::Control& materials = Item(kMaterial);
    for (const char* m : {"S50C", "SKD11", "アルミ合金"}) materials.AddItem(m);
    vq::Control& machines = Item(kMachine);
    for (const char* m : {"立形マシニング", "横形マシニング"}) machines.AddItem(m);
    // The same limit as for kName in DoDataExchange; change the two together.
    Item(kName).SetMaxBytes(16);
    vq::Control& tools = Item(kTools);
    tools.SetColumns({{"番号", 48}, {"工具名", 200}, {"直径", 80}});
    const char* const names[] = {
        "フラットエンドミル", "ボールエンドミル", "ドリル", "面取りカッター", "タップ",
        "ラジアスエンドミル", "センタードリル",   "リーマ"};
    // Row i gets the number i + 1 and the diameter 2i + 4, so the list runs from T1 with 4.0 to T8
    // with 18.0.
    for (int i = 0; i < 8; ++i) {
        tools.AddRow({"T" + std::to_string(i + 1), names[i], std::to_string(2 * i + 4) + ".0"});
    }
    tools.SelectOnly(0);
    vq::Control& tabs = Item(kTabs);
    tabs.AddItem("一般");
    tabs.AddItem("詳細");
    tabs.SetSelection(0);
    Item(kProgress).SetRange(0, 100);
    Item(kProgress).SetPos(35);
    report_.faceColor = kReportFace;
    report_.Attach(kReport, *this);
    askHint_.Attach(kAsk, *this);
    askHint_.SetHint("保存するか確認します", this);
    // The base runs last, so that it meets lists that already hold the items which material and
    // machine refer to.
    KvDialogBase::OnInitDialog();
}

// The defaults lie inside the limits given here: speed 12000 within 0 to 50000, feed 40 within 0
// to 100. The tool list, the progress bar and the controls on the pages take no part in the
// exchange.
void SamplePanel::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kName, name).MaxBytes(16);
    dx.Text(kSpeed, speed).Range(0, 50000);
    dx.Radio(kClimb, direction);
    dx.Check(kCheck, check);
    dx.ComboText(kMaterial, material);
    dx.Selection(kMachine, machine);
    dx.Slider(kFeed, feed).Range(0, 100);
    dx.Date(kDate, date);
}

// Any selection other than 0 or 1 hides both pages.
void SamplePanel::OnTabChange() {
    const int tab = Item(kTabs).Selection();
    general_.Show(tab == 0);
    details_.Show(tab == 1);
}

void SamplePanel::OnAsk() {
    lastAnswer =
        vq::ShowMessage("工具データを保存しますか？", vq::MbYesNoCancel | vq::MbIconQuestion);
}

// Works on the calling thread and returns only when the steps are done or cancelled; the default
// 300 steps of 20 ms take at least 6 seconds. busyCancelled is cleared first, so it describes the
// latest run only.
void SamplePanel::OnRun() {
    ++busyRuns;
    busyCancelled = false;
    KvRunningDlg progress(this);
    progress.Create();
    progress.MoveTo(Placement().x - 40, Placement().y + 120);
    progress.Show(0, "計算中");
    for (int step = 0; step < busySteps; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        progress.SetText("工程 " + std::to_string(step + 1) + " / " + std::to_string(busySteps));
        // Multiplying before dividing keeps the integer result from sticking at 0: of 300 steps,
        // step 150 gives 49 and the last, 299, gives 97. With busySteps at 0 the loop body, and so
        // the division, is not reached.
        progress.SetPos(step * 98 / busySteps);
        if (progress.TakeCancelRequest()) {
            busyCancelled = true;
            break;
        }
    }
    progress.Hide();
}

void SamplePanel::OnOpen() {
    // Lives until the function returns, so it covers the whole time the chooser is open.
    ModalChildScope modal(*this);
    chosenFiles =
        vq::ChooseFiles({vq::FileChooserMode::Open, "NC File (*.nc)|*.nc|All Files (*.*)|*.*|"});
}

void SamplePanel::OnFolder() {
    ModalChildScope modal(*this);
    // A chooser that returns no folder clears chosenFolder instead of keeping the earlier choice.
    chosenFolder = vq::ChooseFolder({"フォルダを選んでください"}).value_or("");
}

}  // namespace vqsample
