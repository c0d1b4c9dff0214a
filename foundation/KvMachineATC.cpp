/*
 * Shows an ATC table ten pockets at a time and carries edits back through rows_, a buffer of the
 * page on view. ShowPage fills rows_ from the table and writes the controls, DoDataExchange links
 * the edits to rows_, and StorePage or StoreDValues puts rows_ back into the table. ShowPage
 * overwrites the buffer, so edits have to be read and stored before it runs. The OFFSET-RAD check
 * box is bound to the table itself and does not wait for a store.
 */
#include "foundation/KvMachineATC.h"

#include <algorithm>

#include "platform/AppContext.h"
#include "platform/DataExchange.h"

namespace {

using vq::ControlKind;
using MATC = KvMachineATC;

vq::DialogTemplate MakeTemplate() {
    vq::DialogTemplate t{MATC::kTemplateId, "", 240, 200, {}};
    t.controls = {
        {MATC::kTabs, ControlKind::TabControl, "", {4, 4, 232, 14}},
        {MATC::kOffsetRadius, ControlKind::CheckBox, "工具半径", {170, 22, 60, 10}},
        {vq::kStaticId, ControlKind::Static, "T", {6, 34, 16, 10}},
        {vq::kStaticId, ControlKind::Static, "工具名", {26, 34, 100, 10}},
        {vq::kStaticId, ControlKind::Static, "径補正 (D値)", {176, 34, 60, 10}},
    };
    // Control ids are a base plus the row, so kRows has to fit the gaps between the bases: the D
    // values take 1390 to 1399 and the pocket numbers start at 1400.
    for (int row = 0; row < MATC::kRows; ++row) {
        const int y = 46 + row * 15;
        t.controls.push_back(
            {MATC::kFirstNumber + row, ControlKind::Static, "0", {6, y + 2, 16, 10}});
        t.controls.push_back({MATC::kFirstName + row, ControlKind::Edit, "", {26, y, 100, 12}});
        t.controls.push_back(
            {MATC::kFirstSelect + row, ControlKind::PushButton, "工具選択", {130, y, 40, 12}});
        t.controls.push_back({MATC::kFirstDValue + row, ControlKind::Edit, "", {176, y, 56, 12}});
    }
    return t;
}

// Page 2 of a 25-pocket table gives "21 - 25", since the last page stops at the count.
std::string TabLabel(int page, int count) {
    const int first = page * MATC::kRows + 1;
    const int last = std::min(first + MATC::kRows - 1, count);
    return std::to_string(first) + " - " + std::to_string(last);
}

}  // namespace

KvMachineATC::KvMachineATC(KvAtcTable& table, int count, KvToolPicker* picker, vq::Window* parent)
    : vq::Dialog(MakeTemplate(), parent), table_(table), picker_(picker) {
    table_.SetCount(count);
    On(vq::Notify::TabChange, kTabs, [this] { OnTabChange(); });
    On(vq::Notify::Click, kOffsetRadius, [this] { OnOffsetRadius(); });
    OnRange(vq::Notify::Click, kFirstSelect, kFirstSelect + kRows - 1,
            [this](const vq::Notification& n) { SelectTool(n.id - kFirstSelect); });
}

void KvMachineATC::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kOffsetRadius, table_.offsetRad);
    for (int row = 0; row < kRows; ++row) {
        dx.Text(kFirstName + row, rows_[row].name);
        dx.Text(kFirstDValue + row, rows_[row].dValue);
    }
}

void KvMachineATC::OnInitDialog() {
    RelabelFromCatalog({{"T", "ATC-DLG", "TOOLNAME"},
                        {"径補正 (D値)", "ATC-DLG", "D-OFFSET"},
                        {"工具選択", "ATC-DLG", "TOOL"}});
    // BuildTabs may lower shownPage_, so it has to run before the page is shown.
    BuildTabs();
    ShowPage(shownPage_);
    EnableOffsetEdits();
}

// Rounds up: 50 pockets give 5 pages, 51 give 6 and an empty table gives none.
int KvMachineATC::PageCount() const {
    return (table_.GetCount() + kRows - 1) / kRows;
}

void KvMachineATC::BuildTabs() {
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    const int pages = PageCount();
    for (int page = 0; page < pages; ++page) tabs.AddItem(TabLabel(page, table_.GetCount()));
    // A shrunken table can leave the shown page behind its last tab.
    if (shownPage_ >= pages) shownPage_ = std::max(pages - 1, 0);
    if (pages > 0) tabs.SetSelection(shownPage_);
}

void KvMachineATC::RefreshTabs() {
    if (!IsCreated()) return;
    vq::Control& tabs = Item(kTabs);
    // Labels are compared as well as their number: going from 45 to 48 pockets keeps five tabs but
    // turns "41 - 45" into "41 - 48".
    bool same = tabs.ItemCount() == PageCount();
    for (int page = 0; same && page < tabs.ItemCount(); ++page) {
        same = tabs.ItemText(page) == TabLabel(page, table_.GetCount());
    }
    if (same) return;
    BuildTabs();
    ShowPage(shownPage_);
}

void KvMachineATC::ShowPage(int n) {
    shownPage_ = n;
    for (int row = 0; row < kRows; ++row) {
        const int index = n * kRows + row;
        const KvAtcEntry* entry = table_.GetEntry(index);
        // Indexes count from 0 and pocket numbers from 1: row 3 of page 2 is index 23, pocket 24.
        // Number 0 marks a row that the store methods must skip.
        rows_[row] = entry ? Row{index + 1, entry->toolName, entry->dValue} : Row{};
    }
    if (!IsCreated()) return;
    for (int row = 0; row < kRows; ++row) {
        Item(kFirstNumber + row).SetText(std::to_string(rows_[row].number));
    }
    WriteControls();
}

void KvMachineATC::StorePage() {
    for (const Row& row : rows_) {
        KvAtcEntry* entry = row.number > 0 ? table_.GetEntry(row.number - 1) : nullptr;
        if (!entry) continue;
        entry->dValue = row.dValue;
        if (!entry->toolName.empty() && row.name.empty()) entry->toolName.clear();
    }
}

void KvMachineATC::StoreDValues() {
    for (const Row& row : rows_) {
        if (KvAtcEntry* entry = row.number > 0 ? table_.GetEntry(row.number - 1) : nullptr) {
            entry->dValue = row.dValue;
        }
    }
}

void KvMachineATC::SelectTool(int row) {
    if (row < 0 || row >= kRows || rows_[row].number == 0) return;
    if (!picker_) return;
    // What was typed on the page must survive the refresh below.
    if (IsCreated()) ReadControls();
    const std::optional<std::string> name = picker_->PickTool();
    if (!name) return;
    rows_[row].name = *name;
    // StorePage never copies a non-empty name, so the picked one has to reach the table here; the
    // copy in rows_ only serves the display.
    if (KvAtcEntry* entry = table_.GetEntry(rows_[row].number - 1)) entry->toolName = *name;
    if (IsCreated()) WriteControls();
}

int KvMachineATC::SetToolCount(int n, bool rebuildTabs) {
    if (n == table_.GetCount()) return 1;
    if (n <= 0 || !table_.SetCount(n)) return 0;
    // Without a rebuild the tabs and rows_ keep their old state until RefreshTabs or ShowPage
    // runs.
    if (rebuildTabs && IsCreated()) {
        BuildTabs();
        ShowPage(shownPage_);
    }
    return 1;
}

void KvMachineATC::CopyFrom(const KvAtcTable& other) {
    if (other.GetCount() <= 0) return;
    SetToolCount(other.GetCount(), true);
    table_.CopyFrom(other);
}

int KvMachineATC::CopyTo(KvAtcTable& other) {
    return table_.CopyTo(other);
}

int KvMachineATC::WriteSegment(KvTextFile& out) {
    // Takes rows_ as it stands; text still in the edits must have been read into it beforehand.
    StoreDValues();
    return table_.WriteSegment(out);
}

void KvMachineATC::EnableOffsetEdits() {
    if (!IsCreated()) return;
    for (int row = 0; row < kRows; ++row) {
        Item(kFirstDValue + row).Enable(table_.offsetRad == 0);
    }
}

void KvMachineATC::OnTabChange() {
    // A refused value keeps its tab in front, so that the rows shown are the rows stored.
    if (!UpdateData(true)) {
        Item(kTabs).SetSelection(shownPage_);
        return;
    }
    // The tab control already has the new selection, but rows_ still carries the old page's pocket
    // numbers, so the values land in the right pockets.
    StorePage();
    ShowPage(Item(kTabs).Selection());
}

void KvMachineATC::OnOffsetRadius() {
    // Brings the new check state into the table, where EnableOffsetEdits looks for it.
    ReadControls();
    EnableOffsetEdits();
}
