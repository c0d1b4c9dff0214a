/*
 * Shows the material table as a list with edit fields for one entry, and applies the changes made
 * there to the table. A selected row is copied from the table into edit_ and from there to the
 * fields; the buttons read the fields back into edit_, change the table and rebuild the list. The
 * table is held by reference, so it must outlive the dialog, and changes reach it at once. Nothing
 * here writes it to a file.
 */
#include "shell/panels/KvMaterialDlg.h"

#include <cstdio>

#include "foundation/KvMsgText.h"
#include "foundation/ScaleDpi.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/TextCatalog.h"

namespace {

using vq::ControlKind;
using MD = KvMaterialDlg;

// The ids are not consecutive, so this array sets the order of the ratios. The labels, the catalog
// members and edit_.ratios are indexed the same way and must change together.
constexpr int kRatioIds[6] = {MD::kFeed0, MD::kFeed1, MD::kFeed2,
                              MD::kFeed3, MD::kFeed4, MD::kSpin};
constexpr const char* kRatioLabels[6] = {"基本係数", "アップカット", "溝加工",
                                         "切り下げ", "高硬度材",     "回転数"};
// The first width is for the name column; ratio i uses entry i + 1.
constexpr int kWidths[7] = {120, 60, 64, 60, 60, 60, 60};
constexpr const char* kRatioMembers[6] = {"FEED-RATIO", "UPCUT-RATIO", "FACE-RATIO",
                                          "DOWN-RATIO", "HARD-RATIO",  "SPIN-RATIO"};

vq::DialogTemplate MaterialDlgMakeTemplate() {
    vq::DialogTemplate t{MD::kTemplateId, "材質登録", 320, 260, {}};
    t.controls.push_back({MD::kList, ControlKind::ReportList, "", {7, 7, 306, 150}});
    t.controls.push_back({vq::kStaticId, ControlKind::Static, "材質", {7, 164, 40, 8}});
    t.controls.push_back({MD::kName, ControlKind::Edit, "", {7, 175, 80, 14}});
    // The six ratios in two columns of three, each label beside its field.
    for (int i = 0; i < 6; ++i) {
        // Ratio 4, for example, falls in the second column and second row: x = 208, y = 178.
        const int x = 100 + (i / 3) * 108;
        const int y = 162 + (i % 3) * 16;
        t.controls.push_back(
            {vq::kStaticId, ControlKind::Static, kRatioLabels[i], {x, y + 3, 50, 8}});
        t.controls.push_back({kRatioIds[i], ControlKind::Edit, "", {x + 52, y, 40, 14}});
    }
    t.controls.push_back({vq::IdOk, ControlKind::PushButton, "変更・追加", {7, 212, 60, 14}});
    t.controls.push_back({vq::IdCancel, ControlKind::PushButton, "削除", {72, 212, 60, 14}});
    t.controls.push_back({vq::kStaticId, ControlKind::Static, "設定ファイル", {7, 236, 50, 8}});
    t.controls.push_back({MD::kFileName, ControlKind::Edit, "", {60, 234, 180, 14}, vq::ReadOnly});
    t.controls.push_back(
        {MD::kAddFile, ControlKind::PushButton, "ファイル追加", {246, 234, 60, 14}});
    return t;
}

std::string Ratio(double value) {
    // Three decimals, so 1.2 reads "1.200". The size passed to snprintf keeps longer numbers
    // inside the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%5.3lf", value);
    return text;
}

}  // namespace

KvMaterialDlg::KvMaterialDlg(KvMaterialTable& table, vq::Window* parent)
    : vq::Dialog(MaterialDlgMakeTemplate(), parent), table_(table) {
    On(vq::Notify::SelChange, kList, [this] { OnSelect(); });
    // The standard OK and Cancel ids carry the change/add and delete buttons on this page.
    On(vq::Notify::Click, vq::IdOk, [this] { OnChangeAdd(); });
    On(vq::Notify::Click, vq::IdCancel, [this] { OnDelete(); });
    On(vq::Notify::Click, kAddFile, [this] { OnAddFile(); });
}

void KvMaterialDlg::OnInitDialog() {
    // The static texts share one id, so they are named by their Japanese text, which must match
    // the template exactly.
    std::vector<vq::CatalogLabel> labels{{"材質", "COMMON", "MATERIAL"},
                                         {vq::IdOk, "MATERIAL-DLG", "APPLY"},
                                         {vq::IdCancel, "MATERIAL-DLG", "DELETE"}};
    for (int i = 0; i < 6; ++i)
        labels.push_back({kRatioLabels[i], "MATERIAL-DLG", kRatioMembers[i]});
    RelabelFromCatalog(labels);
    // The column headers say what the labels say.
    std::vector<vq::ListColumn> columns;
    columns.push_back(
        {vq::CatalogText("COMMON", "MATERIAL").value_or("材質"), ScaleDpi(kWidths[0])});
    for (int i = 0; i < 6; ++i)
        columns.push_back(
            {vq::CatalogText("MATERIAL-DLG", kRatioMembers[i]).value_or(kRatioLabels[i]),
             ScaleDpi(kWidths[i + 1])});
    Item(kList).SetColumns(columns);
    // The columns are set before the rows are filled, as each row brings one cell per column.
    FillList();
    (void)UpdateData(false);
}

void KvMaterialDlg::DoDataExchange(vq::DataExchange& dx) {
    // The limit is in bytes, so a name in Japanese reaches it with fewer than 32 characters.
    dx.Text(kName, edit_.name).MaxBytes(32);
    for (int i = 0; i < 6; ++i) dx.Text(kRatioIds[i], edit_.ratios[i]).Range(0.001, 100.0);
}

void KvMaterialDlg::FillList() {
    // This method is public and may be called before the window exists; OnInitDialog fills the
    // list later.
    if (!IsCreated()) return;
    vq::Control& list = Item(kList);
    list.ClearRows();
    // Rows follow the table's order, which lets OnSelect use a row number as an index into
    // Entries.
    for (const KvMaterialEntry& e : table_.Entries()) {
        std::vector<std::string> cells{e.name};
        for (double r : e.ratios) cells.push_back(Ratio(r));
        list.AddRow(cells);
    }
    Item(kFileName).SetText(table_.GetFileName());
}

void KvMaterialDlg::OnSelect() {
    const int row = Item(kList).Selection();
    if (row < 0 || row >= table_.Count()) return;
    // Taken from the table and not from the row's cells, which hold only three decimals.
    edit_ = table_.Entries()[static_cast<std::size_t>(row)];
    (void)UpdateData(false);
}

void KvMaterialDlg::OnChangeAdd() {
    // Nothing is changed when the fields cannot be read or the name is empty.
    if (!UpdateData(true) || edit_.name.empty()) return;
    table_.ChangeOrAdd(edit_);
    FillList();
    (void)UpdateData(false);
}

void KvMaterialDlg::OnDelete() {
    if (!UpdateData(true)) return;
    // The name in the field decides what is removed, not the selected row. The ratio fields are
    // read too and must pass the exchange first.
    if (!table_.Remove(edit_.name)) {
        vq::ShowMessage(
            MsgText(MsgOf("WORK-MSG", "CANNOT-USE-MAT"), "材質名が登録されていません。"));
        return;
    }
    // The fields are not rewritten, so the removed material's values stay there and can be added
    // again.
    FillList();
}

void KvMaterialDlg::OnAddFile() {
    // Reads the fields into edit_ first, so that the later UpdateData(false) puts back what was
    // typed and not older values.
    if (!UpdateData(true)) return;
    vq::FileChooserRequest request;
    request.filter = "材質 File (*.mtr)|*.mtr|All Files (*.*)|*.*|";
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    // No file chosen leaves the table as it is; of several, only the first is merged.
    if (chosen.empty()) return;
    table_.AddFile(chosen.front());
    FillList();
    (void)UpdateData(false);
}
