/*
 * Edits one open project: its name, its work and product shapes, its list of NC programs and the
 * tool start positions. UpdateFromProject copies the project into the members and Refresh shows
 * them; handlers that write the controls read them first, so that typed text is not lost. lines_
 * maps list rows to process slots and selected_ is the row in use, -1 for none, so both must be
 * brought up to date when slots change. Drawing, machine loading and panel changes go through
 * owner_, which may be null.
 */
#include "shell/panels/KvProjDlg.h"

#include <cmath>

#include "foundation/KvBase.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCState.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvRuzConversion.h"

namespace {

using vq::ControlKind;
using PD = KvProjDlg;

constexpr const char* kProjDlgWorkFilter = "ワーク File (*.zmp)|*.zmp|All Files (*.*)|*.*|";
constexpr const char* kMachineErrorText = "加工機ファイル %s 読み込み時にエラーが発生しました。";
constexpr const char* kLimitText = "工程数の上限になりました。";
constexpr const char* kProjDlgReloadQuestion =
    "同じファイルが読み込まれています。再読み込みしますか";
constexpr const char* kProjDlgFileUnusableText = "ファイルが使用できません。\n[ %s ]";
constexpr const char* kNoNcText = "NC ファイルが読み込まれていません。";
constexpr const char* kOptimizedReloadQuestion =
    "最適化 NC は読み込み済みです。　再読み込みしますか";
constexpr const char* kOptimizedLoadQuestion = "最適化 NC を読みこんで良いですか";
constexpr const char* kProjDlgStartZText = "工具初期位置 Z は %.1lf mm 以上です";
// The NC information of a process, without and with its optimised program.
constexpr const char* kInfoText =
    "%s\r\n%s\r\nG00\t: 距離 %.3lf m  時間 %.1lf min  %s\r\n"
    "G01/2/3\t: 距離 %.3lf m  時間 %.1lf min  送り %d\r\n合計\t%.3lf m  %.1lf min";
constexpr const char* kInfoOptimizedText =
    "%s\r\n%s\t\t(%s : %d 行)\r\nG00\t: 距離 %.3lf m  時間 %.1lf min\t(%.3lf m  %.1lf min) %s\r\n"
    "G01/2/3\t: 距離 %.3lf m  時間 %.1lf min\t(%.3lf m  %.1lf min)  送り %d\r\n"
    "合計\t%.3lf m  %.1lf min\t(%.3lf m  %.1lf min)";
// Start positions closer than this are the same for the OK step that reinterprets programs.
constexpr double kStartUnchanged = 0.000001;

vq::DialogTemplate ProjDlgMakeTemplate() {
    vq::DialogTemplate t{PD::kTemplateId, "プロジェクト", 250, 330, {}};
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(2192, ControlKind::Static, "プロジェクト名", {7, 9, 56, 8});
    add(PD::kName, ControlKind::Edit, "", {66, 7, 114, 12});
    add(PD::kCopyProject, ControlKind::PushButton, "コピー作成", {185, 6, 55, 14});
    add(2193, ControlKind::Static, "加工機", {7, 25, 50, 8});
    add(PD::kMachineName, ControlKind::Edit, "", {64, 23, 176, 12}, vq::ReadOnly);
    add(2139, ControlKind::Static, "フォルダ", {7, 41, 50, 8});
    add(PD::kFolder, ControlKind::Edit, "", {64, 39, 176, 12}, vq::ReadOnly);
    add(2127, ControlKind::GroupBox, "ワーク", {5, 54, 240, 73});
    add(PD::kUncutWork, ControlKind::PushButton, "加工前", {10, 63, 45, 14});
    add(PD::kWorkPath, ControlKind::Edit, "", {60, 64, 180, 12});
    add(2194, ControlKind::Static, "表示データ", {10, 80, 45, 8});
    add(PD::kDisplayPath, ControlKind::Edit, "", {60, 78, 180, 12}, vq::ReadOnly);
    add(PD::kProductShape, ControlKind::PushButton, "製品形状", {10, 92, 45, 14});
    add(PD::kProductPath, ControlKind::Edit, "", {60, 93, 180, 12});
    add(PD::kNewWork, ControlKind::PushButton, "新規作成", {10, 108, 45, 14});
    add(PD::kStlConvert, ControlKind::PushButton, "STL 変換", {58, 108, 45, 14});
    add(PD::kEditWork, ControlKind::PushButton, "編集", {106, 108, 45, 14});
    // This button and kStockSettings share one rectangle. OnInitDialog shows exactly one of them,
    // so the two never overlap on screen.
    add(PD::kReverseSide, ControlKind::PushButton, "裏面登録", {154, 108, 55, 14});
    add(PD::kStockSettings, ControlKind::PushButton, "ストック設定", {154, 108, 55, 14},
        vq::Hidden);
    // The information on a program and its optimised one takes seven lines, their wrapped
    // paths included: the list and its buttons leave it the room.
    add(2195, ControlKind::GroupBox, "NC プログラム", {5, 130, 240, 181});
    add(PD::kInitPos, ControlKind::PushButton, "工具初期位置", {10, 140, 55, 14});
    add(PD::kStartX, ControlKind::Edit, "", {70, 141, 50, 12});
    add(PD::kStartY, ControlKind::Edit, "", {125, 141, 50, 12});
    add(PD::kStartZ, ControlKind::Edit, "", {180, 141, 50, 12});
    add(PD::kBallCenter, ControlKind::CheckBox, "工具中心 NC (ボールのみ)", {10, 157, 112, 10});
    add(PD::kEachProcess, ControlKind::CheckBox, "各工程ごと", {125, 157, 80, 10});
    add(PD::kNcList, ControlKind::ListBox, "", {10, 171, 180, 62});
    add(PD::kAdd, ControlKind::PushButton, "追加", {195, 171, 45, 13});
    add(PD::kDelete, ControlKind::PushButton, "消去", {195, 185, 45, 13});
    add(PD::kDeleteAll, ControlKind::PushButton, "全消去", {195, 199, 45, 13});
    add(PD::kOptimizedNc, ControlKind::PushButton, "最適化NC", {195, 213, 45, 13}, vq::Hidden);
    add(PD::kUp, ControlKind::PushButton, "↑", {195, 227, 20, 13});
    add(PD::kDown, ControlKind::PushButton, "↓", {220, 227, 20, 13});
    add(2196, ControlKind::Static, "NC 情報", {10, 243, 50, 8});
    add(PD::kNcInfo, ControlKind::Edit, "", {10, 252, 230, 56}, vq::ReadOnly | vq::MultiLine);
    add(vq::IdOk, ControlKind::PushButton, "計算設定へ", {70, 315, 55, 14}, vq::DefaultButton);
    add(vq::IdCancel, ControlKind::PushButton, "閉じる", {130, 315, 55, 14});
    return t;
}

// The Z compensation is named only when there is one.
constexpr double kNoZCompensation = 0.0001;

// A compensation of 0.5 with 120 lines gives "120 行 (Z 補正 0.500 mm)". One of 0.00005 would print
// as 0.000, so it is left out and the text is "120 行".
std::string LineText(const KvNCData& program) {
    if (std::abs(program.zCompensation) > kNoZCompensation) {
        return FormatText("%d 行 (Z 補正 %.3lf mm)", {program.lineCount, program.zCompensation});
    }
    return FormatText("%d 行", {program.lineCount});
}

// A firstW of -50 gives "W=-50.0mm" and one of 0.5 gives an empty string. The empty string still
// fills its %s, so the arguments keep matching the format.
std::string WText(const KvNCData& program) {
    return std::abs(program.firstW) > 1 ? FormatText("W=%.1lfmm", {program.firstW}) : std::string();
}

// With firstSlot 2 in slots 2, 3 and 4 this is true for slot 2 alone. A firstSlot of -1 makes it
// true in whatever slot the program sits.
bool IsFirstOrOnly(const KvNCData& program, int slot) {
    return program.firstSlot == slot || program.firstSlot == -1;
}

}  // namespace

// Settings, project and machine are kept as references, so they must outlive the panel. The
// project is not read here; the fields are filled by UpdateFromProject.
KvProjDlg::KvProjDlg(KvParam& settings, KvProject& project, KvMachineSettings& machine,
                     KvProjDlgOwner* owner, vq::Window* parent)
    : KvDialogBase(ProjDlgMakeTemplate(), parent),
      settings_(settings),
      project_(project),
      machine_(machine),
      owner_(owner) {
    On(vq::Notify::Click, kUncutWork, [this] { OnUncutWork(); });
    On(vq::Notify::Click, kProductShape, [this] { OnProductShape(); });
    On(vq::Notify::Click, kAdd, [this] { OnAdd(); });
    On(vq::Notify::Click, kDelete, [this] { OnDelete(); });
    On(vq::Notify::Click, kDeleteAll, [this] { OnDeleteAll(); });
    On(vq::Notify::Click, kUp, [this] { OnMove(-1); });
    On(vq::Notify::Click, kDown, [this] { OnMove(1); });
    On(vq::Notify::SelChange, kNcList, [this] { OnSelect(); });
    On(vq::Notify::Click, kEachProcess, [this] { OnEachProcess(); });
    On(vq::Notify::Click, kInitPos, [this] { OnInitPos(); });
    On(vq::Notify::Click, kOptimizedNc, [this] { OnOptimizedNc(); });
    On(vq::Notify::Click, vq::IdOk, [this] { OnOk(); });
    On(vq::Notify::Click, vq::IdCancel, [this] { OnClose(); });
    On(vq::Notify::Click, kCopyProject, [this] { OnTarget(KvProjTarget::kCopyProject); });
    On(vq::Notify::Click, kNewWork, [this] { OnTarget(KvProjTarget::kNewWork); });
    On(vq::Notify::Click, kStlConvert, [this] { OnTarget(KvProjTarget::kModelToZmap); });
    On(vq::Notify::Click, kEditWork, [this] { OnTarget(KvProjTarget::kEditWork); });
    On(vq::Notify::Click, kReverseSide, [this] { OnTarget(KvProjTarget::kReverseSide); });
    On(vq::Notify::Click, kStockSettings, [this] { OnTarget(KvProjTarget::kStockSettings); });
}

void KvProjDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kWorkPath, workPath_);
    dx.Text(kDisplayPath, displayPath_);
    dx.Text(kProductPath, productPath_);
    dx.Text(kNcInfo, ncInfo_);
    // Name and folder are bound straight to the project, so reading the controls changes the
    // project at once. OnOk and OnClose therefore copy the old name before they read. The start
    // position and the two checks stop in members and need the Store methods to reach the project.
    dx.Text(kName, project_.naming.name);
    dx.Text(kStartX, startX_);
    dx.Text(kStartY, startY_);
    dx.Text(kStartZ, startZ_);
    dx.Text(kMachineName, machineName_);
    dx.Text(kFolder, project_.naming.folder);
    dx.Check(kBallCenter, ballCenter_);
    dx.Check(kEachProcess, eachProcess_);
}

void KvProjDlg::OnInitDialog() {
    RelabelFromCatalog({
        {vq::kDialogCaption, "PROJECT-INFO-DLG", "TITLE"},
        {2192, "COMMON", "PROJECT-NAME"},
        {kCopyProject, "PROJECT-INFO-DLG", "COPY-PROJECT"},
        {2193, "COMMON", "MACHINE"},
        {2139, "COMMON", "FOLDER"},
        {2127, "COMMON", "WORK"},
        {kUncutWork, "PROJECT-INFO-DLG", "UNCUT-WORK"},
        {2194, "PROJECT-INFO-DLG", "VIEW-WORK"},
        {kProductShape, "COMMON", "CAD-WORK"},
        {kNewWork, "PROJECT-INFO-DLG", "NEW-WORK"},
        {kStlConvert, "PROJECT-INFO-DLG", "TRANS-WORK"},
        {kEditWork, "COMMON", "EDIT"},
        {kReverseSide, "PROJECT-INFO-DLG", "BOTTOM-SET"},
        {2195, "PROJECT-INFO-DLG", "NC-PROGRAM"},
        {kInitPos, "PROJECT-INFO-DLG", "INIT-POS"},
        {kBallCenter, "PROJECT-INFO-DLG", "CENTER-NC"},
        {kEachProcess, "PROJECT-INFO-DLG", "EACH-PROC"},
        {kAdd, "PROJECT-INFO-DLG", "ADD"},
        {kDelete, "PROJECT-INFO-DLG", "DEL"},
        {kDeleteAll, "PROJECT-INFO-DLG", "DEL-ALL"},
        {kOptimizedNc, "PROJECT-INFO-DLG", "OPT-NC"},
        {kUp, "PROJECT-INFO-DLG", "UP"},
        {kDown, "PROJECT-INFO-DLG", "DOWN"},
        {2196, "PROJECT-INFO-DLG", "NC-INFO"},
        {vq::IdOk, "PROJECT-INFO-DLG", "TO-CALC"},
        {vq::IdCancel, "PROJECT-INFO-DLG", "CANCEL"},
    });
    // The fourth sheet variant keeps its stock in stock settings instead of a reverse side.
    const bool stockVariant = settings_.GetCsvType() == 4;
    Item(kStockSettings).Show(stockVariant);
    Item(kReverseSide).Show(!stockVariant);
    // The members may have been filled before the window existed, when Refresh does nothing, so
    // the list and the controls are brought up to date here.
    FillList();
    WriteControls();
}

void KvProjDlg::Refresh() {
    if (!IsCreated()) return;
    FillList();
    WriteControls();
}

void KvProjDlg::FillList() {
    if (!IsCreated()) return;
    vq::Control& list = Item(kNcList);
    list.ClearItems();
    for (const KvNcListLine& line : lines_) list.AddItem(line.name);
    // Refilling the list empties it first, so the selection is set again from selected_.
    list.SetSelection(selected_);
}

// The flag is evaluated for the argument before UpdateFromProject clears it. It holds back one
// message about the machine file; the next activation reports a failure again.
int KvProjDlg::ActivatePanel() {
    // Opening a project has just told of its machine file; showing it right after need not.
    UpdateFromProject(!machineJustReported_);
    machineJustReported_ = false;
    return 1;
}

int KvProjDlg::CanLeavePanel() {
    // A failed read skips the path step below but does not hold the user here, as both exits
    // return 1.
    if (IsCreated() && !UpdateData(true)) return 1;
    // The calculation and its reports need the path the next save will write; a project without
    // a name gets none (it would be a file named ".prj").
    if (project_.GetPath().empty() && !project_.naming.name.empty()) {
        project_.SetPath(project_.SaveTargetPath());
    }
    return 1;
}

// ----- Opening, saving, showing the project -----

int KvProjDlg::OpenProject(const std::string& path) {
    // The description and the selected row belong to the project shown so far, and the row would
    // point into the wrong list once lines_ is replaced.
    ncInfo_.clear();
    selected_ = -1;
    // The programs of the project are shown as they were read.
    if (owner_) owner_->SetNcMode(1);
    // The run environment is reached through the project object, which is used again for each file
    // opened. A work offset left in it is dropped before the new programs are read.
    project_.NCRunEnv().state.ClearWorkOffset();
    if (!project_.OpenProject(path)) {
        // The member was emptied above, so clearing this one control is enough. The other fields,
        // the title and the recent list are left alone after a failed open.
        if (IsCreated()) Item(kNcInfo).SetText("");
        return 0;
    }
    UpdateFromProject(true);
    // This has to follow UpdateFromProject, which clears the flag at its start. It is set only if
    // the machine file failed and the user was told so just now.
    machineJustReported_ = !machineRead_;
    // The view is fitted if there is a valid work shape or at least one valid program; otherwise
    // there is nothing to fit it to.
    bool loaded = project_.WorkDisplay().IsValid() != 0;
    for (const KvNcListLine& line : lines_) {
        loaded = loaded || project_.Process(line.slot).IsValid();
    }
    if (owner_) {
        if (loaded) owner_->FitView();
        owner_->SetMainTitle(project_.GetPath());
        owner_->Redraw();
    }
    // The entry is added before the owner is told that the recent projects changed. ProjectOpened
    // then gets the start position that UpdateFromProject put into the members.
    settings_.AddRecentProject(project_.GetPath());
    if (owner_) {
        owner_->RecentProjectsChanged();
        owner_->ProjectOpened(startX_, startY_, startZ_);
    }
    return 1;
}

int KvProjDlg::SaveProject(int mode) {
    // A hidden or uncreated panel is not read, and the project is saved with the values it already
    // holds. If a visible panel cannot be read, the result is 0 and nothing is saved.
    if (IsCreated() && IsVisible() && !UpdateData(true)) return 0;
    return project_.SaveProject(mode);
}

// Without an owner no machine can be loaded and the result is false. On failure machineName_ and
// *name keep their old values; name may be null if the caller does not need it.
bool KvProjDlg::LoadMachineFile(const std::string& nameOrPath, std::string* name) {
    const std::optional<std::string> loaded =
        owner_ ? owner_->LoadMachine(nameOrPath) : std::nullopt;
    if (!loaded) return false;
    machineName_ = *loaded;
    if (name) *name = *loaded;
    return true;
}

// Replaces the page's fields with the project's values, so edits that matter must be stored in the
// project before the call. report decides whether a machine file that cannot be read brings up a
// message; the rest of the page is filled either way.
void KvProjDlg::UpdateFromProject(bool report) {
    machineJustReported_ = false;
    machineRead_ = LoadMachineFile(project_.machineFile);
    if (!machineRead_ && report) {
        vq::ShowMessage(FormatText(kMachineErrorText, {project_.machineFile}));
    }
    workPath_ = project_.workPath;
    displayPath_ = project_.WorkDisplay().FilePath();
    productPath_ = project_.ProductDisplay().FilePath();
    ballCenter_ = project_.common.ballCenter;
    eachProcess_ = project_.common.initSepa;
    lines_ = project_.NcListLines();
    // lines_ is new at this point, so the row is tested against the new length. With row 2
    // selected and two lines left, 2 >= 2 drops the selection.
    if (selected_ >= static_cast<int>(lines_.size())) selected_ = -1;
    const KvNCData* program = nullptr;
    // With separate starts the selected line supplies the position, or the first line if none is
    // selected. If that line has no valid program, the common start is shown.
    if (eachProcess_) {
        const int line = selected_ >= 0 ? selected_ : 0;
        if (line < static_cast<int>(lines_.size())) program = LineProgram(line);
    }
    if (program) {
        startX_ = program->calc.toolInitSx;
        startY_ = program->calc.toolInitSy;
        startZ_ = program->calc.toolInitSz;
    } else {
        startX_ = project_.common.toolInitX;
        startY_ = project_.common.toolInitY;
        startZ_ = project_.common.toolInitZ;
    }
    Refresh();
}

// Turns a list row into its program by way of the slot kept in lines_; a row number must not be
// used as a slot number. The range test comes first because -1 would become a huge index in the
// cast. The result is null for a row outside the list and for a slot without a valid program.
KvNCData* KvProjDlg::LineProgram(int line) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return nullptr;
    KvNCData& program = project_.Process(lines_[static_cast<std::size_t>(line)].slot);
    return program.IsValid() ? &program : nullptr;
}

std::string KvProjDlg::DescribeProcess(int slot) const {
    // A slot outside the range or without a valid program gives an empty text, so callers can show
    // the result without a test of their own.
    if (slot < 0 || slot >= KvProject::kMaxProcesses) return {};
    const KvNCData& program = project_.Process(slot);
    if (!program.IsValid()) return {};
    const KvNCViewData& v = program.view;
    const KvNCData& optimized = project_.Optimized(slot);
    if (!optimized.IsValid()) {
        // The lengths are divided by 1000 to fit the metres in the text, so 12500 is shown as
        // 12.500 m. The totals are not stored anywhere; they are added up here from the rapid and
        // feed parts.
        return FormatText(kInfoText,
                          {program.FilePath(), LineText(program), v.rapidLength / 1000, v.rapidTime,
                           WText(program), v.feedLength / 1000, v.feedTime, program.baseFeed,
                           (v.rapidLength + v.feedLength) / 1000, v.rapidTime + v.feedTime});
    }
    const KvNCViewData& o = optimized.view;
    // The arguments follow the placeholders of kInfoOptimizedText in order, with the optimised
    // figures in brackets after those of the program itself. A change to one of the two has to be
    // made in the other.
    return FormatText(
        kInfoOptimizedText,
        {program.FilePath(), LineText(program), GetFileNameExt(optimized.FilePath()),
         optimized.lineCount, v.rapidLength / 1000, v.rapidTime, o.rapidLength / 1000, o.rapidTime,
         WText(program), v.feedLength / 1000, v.feedTime, o.feedLength / 1000, o.feedTime,
         program.baseFeed, (v.rapidLength + v.feedLength) / 1000, v.rapidTime + v.feedTime,
         (o.rapidLength + o.feedLength) / 1000, o.rapidTime + o.feedTime});
}

// ----- Work and product -----

std::string KvProjDlg::ChooseWorkFile() {
    vq::FileChooserRequest request;
    request.filter = kProjDlgWorkFilter;
    request.initialFolder = project_.naming.folder;
    // The scope object lives until the method returns and so covers the time the chooser is open.
    // An empty string tells the callers that nothing was chosen.
    ModalChildScope modal(*this);
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    return chosen.empty() ? std::string() : chosen.front();
}

void KvProjDlg::OnUncutWork() {
    // The controls are read first because WriteControls at the end puts the members back into
    // them, which would undo text typed since the last read.
    ReadControls();
    const std::string path = ChooseWorkFile();
    if (path.empty()) return;
    // The project is marked as modified after the test for an empty path, so a cancelled choice
    // leaves it unmodified.
    project_.naming.modified = 1;
    workPath_ = path;
    project_.workPath = path;
    displayPath_ = path;
    project_.LoadWorkShape(path);
    if (owner_) owner_->Redraw();
    WriteControls();
}

void KvProjDlg::OnProductShape() {
    ReadControls();
    const std::string path = ChooseWorkFile();
    if (path.empty()) return;
    project_.naming.modified = 1;
    // A grid file is converted into a Z-map beside it, which is loaded in its place.
    productPath_ = PrepareProductShape(path);
    // The path loaded is the one PrepareProductShape returned, which can differ from the file
    // picked, and the page shows that same path.
    project_.LoadProductShape(productPath_, KvWorkData::kProduct);
    WriteControls();
}

void KvProjDlg::OnTarget(KvProjTarget target) {
    // What was typed is taken into the members before the owner shows the other target.
    ReadControls();
    if (owner_) owner_->ShowTarget(target);
}

// ----- The NC list -----

void KvProjDlg::OnAdd() {
    ReadControls();
    vq::FileChooserRequest request;
    request.mode = vq::FileChooserMode::OpenMultiple;
    request.filter = machine_.general.GetNcFileFilter();
    std::vector<std::string> chosen;
    {
        // The inner block ends the modal scope as soon as the chooser closes, before AddFile puts
        // up questions and messages of its own.
        ModalChildScope modal(*this);
        chosen = vq::ChooseFiles(request);
    }
    for (const std::string& path : chosen) AddFile(path);
}

void KvProjDlg::AddFile(const std::string& path) {
    // UpdateFromProject further down reads the checks and the start position back from the
    // project. Storing them first keeps an edit to the checks or the common start from being lost.
    StoreStartInCommon();
    StoreChecks();
    // A file that a slot already holds does not take a second slot. It is reloaded in place if the
    // user agrees, and the method returns whatever the answer was.
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        KvNCData& held = project_.Process(i);
        if (!held.IsFileName(path)) continue;
        // The conditions run from left to right: the reload is tried after a yes, and the redraw
        // follows if the reload gave a positive result and there is an owner.
        if (vq::ShowMessage(kProjDlgReloadQuestion, vq::MbYesNo | vq::MbIconQuestion) ==
                vq::IdYes &&
            ReloadProgram(held, project_.NCRunEnv(), i) > 0 && owner_) {
            KvCoordPoint start = QuantizePoint({0, 0, 0});
            project_.GetStartPosition(i, start);
            owner_->RedisplayProgram(held, start);
        }
        return;
    }
    bool free = false;
    // A slot counts as free if it has neither a valid program nor a file path. One that names a
    // file but holds no valid program is still taken.
    for (int i = 0; i < KvProject::kMaxProcesses && !free; ++i) {
        free = !project_.Process(i).IsValid() && project_.Process(i).FilePath().empty();
    }
    if (!free) {
        vq::ShowMessage(kLimitText);
        return;
    }
    // Without an owner nothing can load the file, which ends in the same message as a result below
    // 1. The project is not marked as modified in either case.
    if (!owner_ || owner_->LoadNCFile(path, false, true, true, 2) < 1) {
        vq::ShowMessage(
            FormatMsgWith(MsgOf("FILE-MSG", "CANNOT-USE"), kProjDlgFileUnusableText, {path}));
        return;
    }
    project_.naming.modified = 1;
    UpdateFromProject(true);
    if (owner_) owner_->Redraw();
}

// Makes a row the selected one, or clears the selection if the row has no valid program, as with
// -1. It does not store the start position shown before; OnSelect does that for separate starts
// before it calls this.
void KvProjDlg::Select(int line) {
    KvNCData* program = LineProgram(line);
    if (!program) {
        ncInfo_.clear();
        selected_ = -1;
    } else {
        ncInfo_ = DescribeProcess(lines_[static_cast<std::size_t>(line)].slot);
        // Must be set before ShowStartPosition, which looks up the program through selected_.
        selected_ = line;
        ShowStartPosition();
    }
    Refresh();
}

void KvProjDlg::OnDelete() {
    if (selected_ < 0) return;
    // Row and slot are copied now because UpdateFromProject rebuilds lines_ and may reset
    // selected_.
    const int line = selected_;
    const int slot = lines_[static_cast<std::size_t>(line)].slot;
    project_.RemoveNC(slot);
    // The programs that moved up draw from their new process's start.
    for (int i = slot; i < KvProject::kMaxProcesses; ++i) {
        for (KvNCData* moved : {&project_.Process(i), &project_.Optimized(i)}) {
            if (moved->IsValid()) moved->view.outOfDate = 1;
        }
    }
    UpdateFromProject(true);
    // The same row now holds the program that followed. After deleting row 1 of three, row 1 is
    // the former row 2; after deleting row 2, the list has two lines and nothing is selected.
    Select(line < static_cast<int>(lines_.size()) ? line : -1);
}

void KvProjDlg::OnDeleteAll() {
    // Any answer but yes leaves the programs, the description and the selection as they are.
    if (vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "ALL-NC-DEL")),
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        return;
    }
    ncInfo_.clear();
    selected_ = -1;
    project_.ClearNC();
    // Subprograms are held in the run environment and not in the process slots, so they are
    // cleared by a call of their own.
    project_.NCRunEnv().state.subPrograms.Clear();
    // The list is fetched here because UpdateFromProject is not called: the machine is not loaded
    // again and the start fields keep what they show.
    lines_ = project_.NcListLines();
    if (owner_) owner_->Redraw();
    Refresh();
}

// step is -1 for up and 1 for down. Row 0 with -1 gives -1 and nothing happens, as with the last
// row and 1, or with no selection.
void KvProjDlg::OnMove(int step) {
    const int line = selected_;
    const int other = line + step;
    if (line < 0 || other < 0 || other >= static_cast<int>(lines_.size())) return;
    // The processes themselves change places in the project, and the list is then read again from
    // it. Selecting the other row afterwards keeps the selection on the program that was moved.
    project_.SwapProcesses(lines_[static_cast<std::size_t>(line)].slot,
                           lines_[static_cast<std::size_t>(other)].slot);
    UpdateFromProject(true);
    Select(other);
}

void KvProjDlg::OnSelect() {
    // At this point the list already has the new row while selected_ is still the old one. Select
    // must therefore come last, or the typed start would go to the wrong program.
    ReadControls();
    // The edit belongs to the line that was selected while it was typed.
    if (eachProcess_) StoreStartInSelected();
    Select(Item(kNcList).Selection());
}

// Switching the check changes what the three start fields mean, so their content is first stored
// under the old meaning: in the selected program when the check goes off, in the common start when
// it goes on. Then the fields are filled for the new meaning.
void KvProjDlg::OnEachProcess() {
    const int before = eachProcess_;
    ReadControls();
    if (before && !eachProcess_) {
        StoreStartInSelected();
    } else if (!before && eachProcess_) {
        StoreStartInCommon();
    }
    ShowStartPosition();
    WriteControls();
}

// Separate starts with a selected row show that program's position, and without a selection the
// common one. If the selected row has no valid program, the fields stay as they are.
void KvProjDlg::ShowStartPosition() {
    if (eachProcess_ && selected_ >= 0) {
        if (const KvNCData* program = LineProgram(selected_)) {
            startX_ = program->calc.toolInitSx;
            startY_ = program->calc.toolInitSy;
            startZ_ = program->calc.toolInitSz;
        }
        return;
    }
    startX_ = project_.common.toolInitX;
    startY_ = project_.common.toolInitY;
    startZ_ = project_.common.toolInitZ;
}

void KvProjDlg::OnInitPos() {
    ReadControls();
    KvCoordOffset start{};
    // When the project yields no start position the method ends before the three members are
    // touched.
    if (!project_.StartFromReturnPositions(start)) return;
    startX_ = start[0];
    startY_ = start[1];
    startZ_ = start[2];
    // The controls show the new position whichever program it came from, so that the next
    // button that takes the controls keeps it.
    WriteControls();
}

void KvProjDlg::OnOptimizedNc() {
    // Counts the valid programs and how many of them have a valid optimised one, to choose the
    // question. With three programs and two optimised ones the counts differ, so the user is asked
    // about loading and not about loading again.
    int used = 0, optimized = 0;
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        if (!project_.Process(i).IsValid()) continue;
        ++used;
        if (project_.Optimized(i).IsValid()) ++optimized;
    }
    if (used == 0) {
        vq::ShowMessage(kNoNcText);
        return;
    }
    const char* question = used == optimized ? kOptimizedReloadQuestion : kOptimizedLoadQuestion;
    if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) == vq::IdNo) return;
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        const KvNCData& program = project_.Process(i);
        // Each valid program is handled, including those whose optimised one is already loaded.
        // The path comes from the program's own path and the number 1.
        if (program.IsValid()) project_.LoadOptimizedNC(i, MakeNumberedPath(program.FilePath(), 1));
    }
    if (owner_) owner_->Redraw();
}

// ----- Start positions and ending the edit -----

void KvProjDlg::ApplyStartPositions() {
    // Both points start as the common position and live outside the loop, so a value fetched for
    // one line carries over to the next. For slots 0, 1 and 2 with firstSlot 0, 0 and 2, slot 1 is
    // drawn from the point fetched for slot 0, and slot 2 fetches its own.
    const KvCoordPoint common = QuantizePoint(
        {project_.common.toolInitX, project_.common.toolInitY, project_.common.toolInitZ});
    KvCoordPoint first = common;
    KvCoordPoint second = common;
    for (const KvNcListLine& line : lines_) {
        KvNCData& program = project_.Process(line.slot);
        if (!program.IsValid()) continue;
        // A program split off another file goes on from the triple of the line before it.
        const bool own = IsFirstOrOnly(program, line.slot);
        if (own) {
            // This is done even for programs that are not redrawn, because a following line split
            // off the same file needs the point in first.
            project_.GetStartPosition(line.slot, first);
            program.CompareStartPosition(first);
        }
        if (!program.view.outOfDate || !owner_) continue;
        owner_->RedisplayProgram(program, first);
        // The optimised program is reached only if the program in the same slot was out of date,
        // and is then redrawn with it.
        KvNCData& optimized = project_.Optimized(line.slot);
        if (!optimized.IsValid()) continue;
        if (own) project_.GetStartPosition(line.slot, second);
        owner_->RedisplayProgram(optimized, second);
    }
}

void KvProjDlg::StoreChecks() {
    project_.common.ballCenter = ballCenter_;
    project_.common.initSepa = eachProcess_;
}

// The check decides where the typed position belongs. For separate starts a row must still be
// selected, so callers do this before they reset selected_.
void KvProjDlg::StoreEditedStart() {
    if (eachProcess_) {
        StoreStartInSelected();
    } else {
        StoreStartInCommon();
    }
}

void KvProjDlg::StoreStartInSelected() {
    KvNCData* program = LineProgram(selected_);
    // With no selection, or a row without a valid program, the typed position is not stored.
    if (!program) return;
    program->calc.toolInitSx = startX_;
    program->calc.toolInitSy = startY_;
    program->calc.toolInitSz = startZ_;
    // Marks the program for the redraw in ApplyStartPositions, even if the numbers are the same as
    // before.
    program->view.outOfDate = 1;
}

void KvProjDlg::StoreStartInCommon() {
    project_.common.toolInitX = startX_;
    project_.common.toolInitY = startY_;
    project_.common.toolInitZ = startZ_;
}

void KvProjDlg::StoreDefaults() {
    // What the user settles here becomes the default of new projects.
    settings_.commonData.ballCenter = ballCenter_;
    settings_.commonData.initSepa = eachProcess_;
    // A separate start belongs to one program, so it is not made the default. The values go into
    // the settings object here; the settings file is not written.
    if (!eachProcess_) {
        settings_.commonData.toolInitX = startX_;
        settings_.commonData.toolInitY = startY_;
        settings_.commonData.toolInitZ = startZ_;
    }
}

void KvProjDlg::OnOk() {
    // The common start and the name are copied before ReadControls and the Store methods overwrite
    // them; both copies are compared with the new values further down.
    const KvCalcComData before = project_.common;
    const std::string nameBefore = project_.naming.name;
    ReadControls();
    StoreChecks();
    // Comes before selected_ is reset, since with separate starts the selected row says which
    // program gets the position.
    StoreEditedStart();
    double highest = 0;
    // A start below the highest Z brings up a message but does not stop the step to the
    // calculation.
    if (!project_.CheckStartZ(highest)) vq::ShowMessage(FormatText(kProjDlgStartZText, {highest}));
    StoreDefaults();
    ncInfo_.clear();
    selected_ = -1;
    Refresh();
    KvProjectNaming& naming = project_.naming;
    // A name that differs from that of the opened file counts as a change, so the save below is
    // not skipped.
    if (naming.name != vq::SplitPath(naming.openedPath).name) naming.modified = 1;
    // The three differences are summed without sign, so they cannot cancel out: from (0, 0, 100)
    // to (10, -10, 100) gives 20 and not 0.
    const double moved = std::abs(before.toolInitX - startX_) +
                         std::abs(before.toolInitY - startY_) +
                         std::abs(before.toolInitZ - startZ_);
    if (moved > kStartUnchanged && !lines_.empty()) {
        for (const KvNcListLine& line : lines_) {
            KvNCData& program = project_.Process(line.slot);
            if (!program.IsValid()) continue;
            // The program gets its new start before it is reinterpreted, so that the
            // interpretation begins from there.
            program.SetStartCoord(QuantizePoint({startX_, startY_, startZ_}), false);
            project_.ReinterpretProcess(line.slot, program.toolDiameter);
        }
    }
    // The redraw waits until the programs have been reinterpreted, so the picture is made from the
    // new data.
    ApplyStartPositions();
    // A renamed project is saved to a new file; the old one stays.
    if (naming.name != nameBefore) project_.SetPath({});
    // An unmodified project is not saved again. If the save fails, the method ends here and the
    // calculation is not shown.
    if (naming.modified && !project_.SaveProject(KvProject::kSaveReport)) return;
    if (owner_) {
        owner_->Redraw();
        owner_->ShowCalculation();
    }
}

void KvProjDlg::OnClose() {
    const std::string nameBefore = project_.naming.name;
    ReadControls();
    // The edits are stored before the question below, so they are in the project even if the user
    // then decides to stay.
    StoreChecks();
    StoreEditedStart();
    StoreDefaults();
    ncInfo_.clear();
    selected_ = -1;
    const KvProjectNaming& naming = project_.naming;
    // A project with a name, or one without changes, closes without a question. The case left over
    // is a changed project without a name. Closing does not save; the modified flag stays as it
    // is.
    if (!naming.name.empty() || !naming.modified) {
        if (naming.name != nameBefore) project_.SetPath({});
        ApplyStartPositions();
        Refresh();
        if (owner_) owner_->ClosePanel();
        return;
    }
    if (vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECTNM2")),
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        // The panel stays open, and its controls are brought in line with the description and
        // selection cleared above.
        Refresh();
        return;
    }
    // After a yes the nameless project is given up: it is reset, and its opened path and modified
    // flag are cleared as well, so it no longer counts as changed.
    project_.Reset();
    project_.naming.openedPath.clear();
    project_.naming.modified = 0;
    // The emptied project is shown without a message about its machine file, since the panel is
    // about to close.
    UpdateFromProject(false);
    if (owner_) owner_->ClosePanel();
}
