/*
 * Panel that gives each NC process a stock model and a material, and makes the project ready for a
 * calculation that changes its work on the way. The rows of the list are the project's process
 * slots, so edits go straight from the fields into the selected processes. Import gathers shape
 * names from the SURF files and the processes, and hands them to a conversion callback.
 * Preparation runs in a fixed order: check materials, make sure the maps exist, drop old script
 * processes, insert a script wherever the stock changes, then copy the first stock's map to the
 * work. Each step that fails stops the ones after it.
 */
#include "shell/panels/KvZebStockDlg.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "foundation/KvBase.h"
#include "foundation/KvMaterialConvTable.h"
#include "foundation/KvMaterialTable.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/ScaleDpi.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvProject.h"

namespace {

using vq::ControlKind;
using D = KvZebStockDlg;

constexpr const char* kNoSurfText =
    "SURF*.igs が見つかりません。\nCSV ファイルと同じフォルダに追加してください。";
constexpr const char* kNoShapeText =
    "%s.igs が見つかりません。\nCSV ファイルと同じフォルダに追加してください。";
constexpr const char* kUnknownMaterialText = "登録されていない材質名です。 [%s -> %s]";
constexpr const char* kNotImportedQuestion = "ワークが取り込まれていません。取り込みますか。";
constexpr const char* kMaterialChangedQuestion = "材質名を変更しました。ワークを取り込みます。";
constexpr const char* kTooManyProcessesText =
    "工程数の上限 %d を超えるため、ストック変更のスクリプトを挿入できません。";
constexpr const char* kWorkNotCopiedText = "ワークファイルが作成できません。\n[ %s ]";
constexpr const char* kScriptRow = " ---";
constexpr const char* kSumStock = "STOCKs";
constexpr const char* kStockPrefix = "STOCK";
constexpr const char* kDefaultWork = "Work";
constexpr const char* kAllWork = "WorkAll.zmp";
constexpr const char* kPreparedWork = "Work.zmp";
constexpr std::size_t kMaxListedEntries = 1000;

struct ListColumn {
    const char* title;
    int width;
};
// The order must match the cells that FillList passes to AddRow; the widths are unscaled and go
// through ScaleDpi when the window is set up.
constexpr ListColumn kColumns[] = {
    {"No", 32}, {"NCファイル名", 168}, {"ストックモデル", 112}, {"材質", 112}};

// The work map each check box combination shows; none when both are off.
const char* ShownWork(int stock, int surf) {
    if (stock && surf) return "WorkAll.zmp";
    if (stock) return "WorkStock.zmp";
    if (surf) return "WorkSurf.zmp";
    return nullptr;
}

// The edit and cancel-edit buttons share one rectangle, so one of them must be hidden at any time.
// The initial Hidden and Disabled styles match the state that SetEditMode(false) sets.
vq::DialogTemplate MakeTemplate() {
    vq::DialogTemplate t{D::kTemplateId, "ストック設定", 320, 300, {}};
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(D::kList, ControlKind::ReportList, "", {7, 7, 306, 170},
        vq::FullRowSelect | vq::MultiSelect);
    add(vq::kStaticId, ControlKind::Static, "ストックモデル", {7, 184, 60, 8});
    add(D::kStockModel, ControlKind::Edit, "", {70, 182, 160, 12}, vq::Disabled);
    add(vq::kStaticId, ControlKind::Static, "材質", {7, 200, 60, 8});
    add(D::kMaterial, ControlKind::Edit, "", {70, 198, 160, 12}, vq::Disabled);
    add(D::kUpdate, ControlKind::PushButton, "更新", {246, 181, 67, 14}, vq::Hidden);
    add(D::kEdit, ControlKind::PushButton, "編集", {246, 197, 67, 14});
    add(D::kCancelEdit, ControlKind::PushButton, "編集キャンセル", {246, 197, 67, 14}, vq::Hidden);
    add(vq::kStaticId, ControlKind::Static, "メイン材質名", {7, 222, 60, 8});
    add(D::kMainMaterial, ControlKind::Edit, "", {70, 220, 160, 12});
    add(D::kImport, ControlKind::PushButton, "取り込み", {246, 219, 67, 14});
    add(D::kShowStock, ControlKind::CheckBox, "STOCK", {7, 242, 60, 10});
    add(D::kShowSurf, ControlKind::CheckBox, "SURF", {70, 242, 60, 10});
    add(vq::IdOk, ControlKind::PushButton, "計算準備", {98, 274, 55, 14}, vq::DefaultButton);
    add(vq::IdCancel, ControlKind::PushButton, "閉じる", {164, 274, 55, 14});
    return t;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && vq::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           vq::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The SURF*.igs files of the folder in directory order, at most `maximum` of them among its
// first entries.
std::vector<std::string> SurfFiles(const std::string& folder, std::size_t maximum) {
    // A folder that cannot be opened yields an empty list through the error code, which
    // CollectShapeNames then reports as missing SURF files.
    std::vector<std::string> files;
    std::error_code error;
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // The first limit counts all directory entries, matching or not, so a very large folder is
        // scanned for 1000 entries and no further.
        if (++seen > kMaxListedEntries || files.size() >= maximum) break;
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && StartsWithNoCase(name, "SURF") &&
            EndsWithNoCase(name, ".igs")) {
            files.push_back(name);
        }
    }
    return files;
}

}  // namespace

// project_ is bound through env_, because the env parameter has already been moved from. This
// needs env_ to be declared before project_ in the class, and env.project must not be null. The
// callbacks, by contrast, may be empty and are tested before each call.
KvZebStockDlg::KvZebStockDlg(KvZebStockEnv env, vq::Window* parent)
    : KvDialogBase(MakeTemplate(), parent), env_(std::move(env)), project_(*env_.project) {
    On(vq::Notify::SelChange, kList, [this] { OnListClick(); });
    On(vq::Notify::Click, kEdit, [this] { SetEditMode(true); });
    On(vq::Notify::Click, kUpdate, [this] { OnUpdate(); });
    On(vq::Notify::Click, kCancelEdit, [this] { OnCancelEdit(); });
    On(vq::Notify::Click, kShowStock, [this] { OnShowShape(); });
    On(vq::Notify::Click, kShowSurf, [this] { OnShowShape(); });
    On(vq::Notify::Click, kImport, [this] { OnImport(); });
    On(vq::Notify::Click, vq::IdOk, [this] { OnPrepare(); });
    On(vq::Notify::Click, vq::IdCancel, [this] {
        if (env_.closePanel) env_.closePanel();
    });
}

void KvZebStockDlg::OnInitDialog() {
    std::vector<vq::ListColumn> columns;
    for (const ListColumn& column : kColumns) {
        columns.push_back({column.title, ScaleDpi(column.width)});
    }
    Item(kList).SetColumns(columns);
    FillList();
    (void)UpdateData(false);
}

// All five members travel together, so a call meant to refresh one field also rewrites the other
// four controls from their members.
void KvZebStockDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kStockModel, stockModel_).MaxBytes(kMaxNameBytes);
    dx.Text(kMaterial, material_).MaxBytes(kMaxNameBytes);
    dx.Text(kMainMaterial, mainMaterial_).MaxBytes(kMaxNameBytes);
    dx.Check(kShowStock, showStock_);
    dx.Check(kShowSurf, showSurf_);
}

// Brings the panel back in step with the project, which may have changed while another panel was
// shown: rows, main material and source folder are taken anew and a pending edit is dropped.
int KvZebStockDlg::ActivatePanel() {
    FillList();
    SetEditMode(false);
    sheetFolder_.clear();
    mainMaterial_ = project_.material;
    (void)UpdateData(false);
    if (!project_.importedSource.empty()) {
        const vq::PathParts parts = vq::SplitPath(project_.importedSource);
        // Later code appends file names to this folder by plain concatenation, so it relies on the
        // separator that the split leaves at the end. With no imported source the folder stays
        // empty.
        sheetFolder_ = parts.drive + parts.folder;
    }
    return KvDialogBase::ActivatePanel();
}

bool KvZebStockDlg::IsScript(int slot) const {
    return KvNCData::IsScriptFile(project_.Process(slot).FilePath());
}

// Adds one row per slot, scripts included, so that a row number can be used directly as a slot
// number in OnListClick and OnUpdate. Script rows show a dash mark in place of stock and material.
void KvZebStockDlg::FillList() {
    if (!IsCreated()) return;
    vq::Control& list = Item(kList);
    list.ClearRows();
    for (int slot = 0; slot < project_.processCount; ++slot) {
        const KvNCData& process = project_.Process(slot);
        const bool script = IsScript(slot);
        list.AddRow({FormatText("%3d", {slot + 1}), GetFileNameExt(process.FilePath()),
                     script ? kScriptRow : process.stockName,
                     script ? kScriptRow : process.materialName});
    }
}

void KvZebStockDlg::SetEditMode(bool edit) {
    if (!IsCreated()) return;
    Item(kEdit).Show(!edit);
    Item(kUpdate).Show(edit);
    Item(kCancelEdit).Show(edit);
    Item(kStockModel).Enable(edit);
    Item(kMaterial).Enable(edit);
    // The list is locked during an edit so that the selection OnUpdate writes to is still the one
    // the user started from. Import, preparation and closing are locked too, so none of them runs
    // with a half-finished edit.
    const int listModeIds[] = {kList, kImport, kShowStock, kShowSurf, vq::IdOk, vq::IdCancel};
    for (int id : listModeIds) Item(id).Enable(!edit);
}

// Loads the fields from the selected process; with no valid selection they are emptied so that
// they don't keep the values of an earlier row.
void KvZebStockDlg::OnListClick() {
    const int row = Item(kList).Selection();
    if (row >= 0 && row < project_.processCount) {
        const KvNCData& process = project_.Process(row);
        stockModel_ = process.stockName;
        material_ = process.materialName;
    } else {
        stockModel_.clear();
        material_.clear();
    }
    (void)UpdateData(false);
}

// Writes the same stock and material to every selected row, so a multiple selection ends up with
// one common pair, and an empty field clears that value in all of them.
void KvZebStockDlg::OnUpdate() {
    if (!UpdateData(true)) return;
    for (int row : Item(kList).SelectedRows()) {
        if (row < 0 || row >= project_.processCount) continue;
        KvNCData& process = project_.Process(row);
        process.stockName = stockModel_;
        process.materialName = material_;
        project_.naming.modified = 1;
    }
    FillList();
    SetEditMode(false);
}

// The processes were not touched during the edit, so nothing has to be undone there; only the two
// fields are emptied.
void KvZebStockDlg::OnCancelEdit() {
    SetEditMode(false);
    stockModel_.clear();
    material_.clear();
    (void)UpdateData(false);
}

void KvZebStockDlg::OnShowShape() {
    if (!UpdateData(true)) return;
    const char* shown = ShownWork(showStock_, showSurf_);
    if (shown) {
        project_.LoadWorkShape(vq::AppendPath(project_.GetFolder(), shown));
    } else {
        // With both boxes off there is no map to load, so the work display is marked invalid
        // instead and the redraw below takes it off the view.
        project_.WorkDisplay().SetValid(0);
    }
    if (env_.redraw) env_.redraw();
}

// Fills names with the SURF files first, then each further stock model once. The return value says
// only whether some non-script process has no stock name. Failure shows as an empty list and
// importStatus_ -1, which callers must check separately, since false is also a normal result.
bool KvZebStockDlg::CollectShapeNames(std::vector<std::string>& names) {
    names.clear();
    const std::vector<std::string> surfaces = SurfFiles(sheetFolder_, kMaxSurfFiles);
    // all_of is true for an empty range, so a folder without SURF files and one holding only "_K"
    // files are refused alike. One other SURF file is enough, and then the "_K" files are taken
    // along as well.
    const bool onlyInterference =
        std::all_of(surfaces.begin(), surfaces.end(),
                    [](const std::string& name) { return name.find("_K") != std::string::npos; });
    if (onlyInterference) {
        vq::ShowMessage(kNoSurfText);
        importStatus_ = -1;
        return false;
    }
    for (const std::string& file : surfaces) {
        // SurfFiles guarantees the four-character ending, so cutting it is in range: "SURF1.igs"
        // becomes "SURF1".
        names.push_back(vq::CutToCp932Bytes(file.substr(0, file.size() - 4), kMaxNameBytes));
    }
    bool noStock = false;
    for (int slot = 0; slot < project_.processCount; ++slot) {
        if (IsScript(slot)) continue;
        const std::string& stock = project_.Process(slot).stockName;
        if (stock.empty()) {
            // "STOCKs" stands for a sum of stocks, not for a shape file, so it is left out of the
            // names and no STOCKs.igs is asked for.
            noStock = true;
        } else if (!vq::EqualsNoCase(stock, kSumStock) &&
                   std::find(names.begin(), names.end(), stock) == names.end() &&
                   names.size() < kMaxShapeNames) {
            names.push_back(vq::CutToCp932Bytes(stock, kMaxNameBytes));
        }
    }
    return noStock;
}

// Checks that every shape file exists before the project's material is changed or anything is
// converted, so a missing file leaves the project as it was. Also called from EnsureImported and
// EnsureMaterial, which rely on true meaning that the conversion succeeded.
bool KvZebStockDlg::OnImport() {
    // CollectShapeNames only ever sets the failure value, so the status of an earlier run has to
    // be cleared first.
    importStatus_ = 0;
    (void)UpdateData(true);
    std::vector<std::string> names;
    const bool noStock = CollectShapeNames(names);
    if (importStatus_ != 0) return false;
    if (names.empty() && !noStock) return false;
    if (env_.becomeActive) env_.becomeActive();
    for (const std::string& name : names) {
        if (!vq::FileExists(sheetFolder_ + name + ".igs")) {
            vq::ShowMessage(FormatText(kNoShapeText, {name}));
            importStatus_ = -1;
            return false;
        }
    }
    // The main material edited here becomes the project's; left empty it is the project's.
    if (mainMaterial_.empty()) {
        mainMaterial_ = project_.material;
    } else {
        project_.material = mainMaterial_;
    }
    // A missing conversion callback counts as a failed import.
    if (!env_.convertShapes || !env_.convertShapes(sheetFolder_, mainMaterial_, names)) {
        importStatus_ = -1;
        return false;
    }
    return true;
}

// Each process is checked under its own material or, if that is empty, the main one. The name must
// first convert through the table and the result must then be found among the registered
// materials; without a material table the check fails.
bool KvZebStockDlg::CheckMaterials() const {
    const KvMaterialConvTable table(env_.conversionFile);
    for (int slot = 0; slot < project_.processCount; ++slot) {
        if (IsScript(slot)) continue;
        const std::string& own = project_.Process(slot).materialName;
        const std::string& name = own.empty() ? mainMaterial_ : own;
        const std::optional<std::string> registered = table.Convert(name);
        if (!registered) return false;
        if (!env_.materials || env_.materials->FindIndex(*registered) < 0) {
            vq::ShowMessage(FormatText(kUnknownMaterialText, {name, *registered}));
            return false;
        }
    }
    return true;
}

// Looks for the .zmp of each name in the project folder, and for WorkAll.zmp when a process has no
// stock. True with imported still false means that all maps were already there, which
// EnsureMaterial uses to decide whether to convert.
bool KvZebStockDlg::EnsureImported(const std::vector<std::string>& names, bool noStock,
                                   bool& imported) {
    const std::string folder = project_.GetFolder();
    bool missing = noStock && !vq::FileExists(vq::AppendPath(folder, kAllWork));
    for (const std::string& name : names) {
        missing = missing || !vq::FileExists(vq::AppendPath(folder, name + ".zmp"));
    }
    if (!missing) return true;
    if (vq::ShowMessage(kNotImportedQuestion, vq::MbYesNo) != vq::IdYes) return false;
    imported = OnImport();
    return imported;
}

// Runs after EnsureImported because a successful import makes both material names equal, so the
// user isn't asked to import twice.
bool KvZebStockDlg::EnsureMaterial(const std::vector<std::string>& names, bool imported) {
    if (mainMaterial_ != project_.material) {
        if (vq::ShowMessage(kMaterialChangedQuestion, vq::MbYesNo) != vq::IdYes) return false;
        if (!OnImport()) return false;
        (void)UpdateData(false);
        return true;
    }
    // The maps are present and the main material is unchanged, so the callback gets an empty
    // material name and its result does not stop the preparation.
    if (!imported && env_.convertShapes) env_.convertShapes(sheetFolder_, std::string(), names);
    return true;
}

// Puts a work-change script before each process whose stock differs from the one before it. Stocks
// A, A, B, B give a single change, at slot 2.
bool KvZebStockDlg::InsertStockScripts() {
    struct Change {
        int slot;
        bool stock;  // its stock model begins with "STOCK"
    };
    std::vector<Change> changes;  // highest slot first
    // Slot 0 needs no script, since StartFromFirstStock supplies its work. Going downwards
    // matters: an insertion at a high slot leaves the lower slots recorded here valid.
    for (int slot = project_.processCount - 1; slot >= 1; --slot) {
        const std::string& stock = project_.Process(slot).stockName;
        if (stock != project_.Process(slot - 1).stockName && changes.size() < kMaxStockChanges) {
            changes.push_back({slot, StartsWithNoCase(stock, kStockPrefix)});
        }
    }
    // Every insertion moves the later processes up: refused before any moves when the last
    // processes would not fit.
    if (project_.processCount + static_cast<int>(changes.size()) > KvProject::kMaxProcesses) {
        vq::ShowMessage(FormatText(kTooManyProcessesText, {KvProject::kMaxProcesses}));
        return false;
    }
    const int count = static_cast<int>(changes.size());
    for (int n = 0; n < count; ++n) {
        const int slot = changes[static_cast<std::size_t>(n)].slot;
        // Copied, not referenced, because after InsertNC this slot holds the new script and the
        // process has moved up by one.
        const std::string stock = project_.Process(slot).stockName;
        std::vector<double> works;
        if (vq::EqualsNoCase(stock, kSumStock)) {
            for (int m = n; m < count; ++m) {
                const Change& change = changes[static_cast<std::size_t>(m)];
                // This is the slot the script of change m has once all are inserted: its own slot
                // plus one for each of the count - 1 - m insertions below it. For STOCK1, STOCK2,
                // STOCKs the changes are slots 2 and 1, giving 2 + 2 - 0 - 1 = 3 and 2 + 1 - 1 - 1
                // = 1, which are the final places of the two scripts.
                if (change.stock) works.push_back(count + change.slot - m - 1);
            }
        }
        // Every list ends with -1; for a stock other than "STOCKs" it is the only entry.
        works.push_back(-1);
        if (!project_.InsertNC(slot)) return false;
        const std::string name = stock.empty() ? kDefaultWork : stock;
        if (!project_.WriteWorkScript(KvProject::kWorkChangeScript, works, name, slot)) {
            // Takes back the slot just inserted, so no process without a written script is left
            // there.
            project_.RemoveNC(slot);
            return false;
        }
        project_.LoadProgram(slot);
    }
    return true;
}

// Copies the first process's map, or WorkAll.zmp if it has no stock name, to Work.zmp and makes
// that the project's work. The imported map keeps its content because the project works on the
// copy. If reading or writing fails, workPath stays as it was and the calculation is not shown.
void KvZebStockDlg::StartFromFirstStock() {
    const std::string folder = project_.GetFolder();
    const std::string& first = project_.Process(0).stockName;
    const std::string from = vq::AppendPath(folder, first.empty() ? kAllWork : first + ".zmp");
    const std::string work = vq::AppendPath(folder, kPreparedWork);
    const std::optional<std::string> bytes = vq::ReadWholeFile(from);
    if (!bytes || !vq::WriteFileAtomically(work, *bytes)) {
        vq::ShowMessage(FormatText(kWorkNotCopiedText, {work}));
        return;
    }
    project_.workPath = work;
    project_.LoadWorkShape(work);
    if (env_.redraw) env_.redraw();
    if (env_.showCalculation) env_.showCalculation();
}

void KvZebStockDlg::OnPrepare() {
    if (!UpdateData(true) || !CheckMaterials()) return;
    std::vector<std::string> names;
    const bool noStock = CollectShapeNames(names);
    if (names.empty()) return;
    bool imported = false;
    if (!EnsureImported(names, noStock, imported) || !EnsureMaterial(names, imported)) return;
    // Scripts from an earlier preparation must go first; otherwise they would pile up and stand
    // between the processes whose stocks are compared.
    project_.RemoveScriptProcesses();
    const bool inserted = InsertStockScripts();
    // Runs even if the insertion was refused, because the removal above may already have shifted
    // the slots that the rows stand for.
    FillList();
    if (inserted) StartFromFirstStock();
}
