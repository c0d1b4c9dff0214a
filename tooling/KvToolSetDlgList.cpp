// The list of the tool list page: its rows as the filter shows them, their order, selection and
// marks.

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/ScaleDpi.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "tooling/KvToolSetDlg.h"

namespace {

using D = KvToolSetDlg;

// Type 8 has no entry here, so TypeName gives its built-in name even when messages are loaded.
constexpr std::array<MsgId, 8> kTypeEntries{
    MsgOf("TOOL-DLG", "FLAT"),      MsgOf("TOOL-DLG", "BALL"),     MsgOf("TOOL-DLG", "RADIUS"),
    MsgOf("TOOL-DLG", "DRILL"),     MsgOf("TOOL-DLG", "CHAMFER"),  MsgOf("TOOL-DLG", "TAPER"),
    MsgOf("TOOL-DLG", "CHIP-BALL"), MsgOf("TOOL-DLG", "CHIP-FLAT")};

struct ColumnSpec {
    const char* header;
    // Unscaled width; FillToolList passes it through ScaleDpi.
    int width;
};

// The order must match the Column enum and the message entries in FillToolList, because all three
// are indexed by the same position.
constexpr std::array<ColumnSpec, 8> kColumns{{{"*", 15},
                                              {"No", 40},
                                              {"名称", 166},
                                              {"タイプ", 70},
                                              {"工具径", 60},
                                              {"刃先R", 55},
                                              {"先端角", 60},
                                              {"工具長", 60}}};

// Three decimals, padded on the left to six characters: 6 gives " 6.000" and 12.5 gives "12.500".
std::string Fixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%6.3lf", value);
    return text;
}

std::string TypeName(int type) {
    if (type >= 0 && type < static_cast<int>(kTypeEntries.size()) && IsMsgLoaded()) {
        return MsgText(kTypeEntries[type], KvToolSetDlg::TypeNames()[type]);
    }
    // The clamp keeps the index inside the nine names, so a type of 12 reads as type 8 and -1 as
    // type 0.
    return KvToolSetDlg::TypeNames()[std::clamp(type, 0, 8)];
}

// The sort key of a column; names compare by their CP932 bytes, as the files hold them.
struct SortKey {
    double number = 0;
    std::string bytes;
    // Bytes decide first and the number only breaks ties. The numeric columns leave the bytes
    // empty, so there the number alone decides.
    bool operator<(const SortKey& other) const {
        return bytes == other.bytes ? number < other.number : bytes < other.bytes;
    }
};

SortKey KeyOf(const KvToolRecord& tool, int column) {
    switch (column) {
        case D::kColNumber:
            return {static_cast<double>(tool.no), {}};
        case D::kColName:
            return {0, vq::Utf8ToCp932Lenient(tool.name)};
        case D::kColType:
            // Groups by type, then by diameter: type 1 with diameter 6 gives 1006, type 2 with
            // diameter 3 gives 2003. The grouping relies on diameters below 1000.
            return {tool.type * 1000.0 + tool.diam, {}};
        default:
            return {tool.diam, {}};
    }
}

}  // namespace

// Rows and rowTools_ are rebuilt together, and the row operations depend on the two staying
// parallel. The selection is not restored here; callers that need it look the row up again with
// RowOfTool.
void KvToolSetDlg::FillToolList(bool recreateColumns) {
    vq::Control& list = Item(kList);
    list.ClearRows();
    if (recreateColumns) {
        const std::array<MsgId, 8> entries{MsgId{},
                                           MsgId{},
                                           MsgOf("COMMON", "NAME"),
                                           MsgOf("COMMON", "TYPE"),
                                           MsgOf("COMMON", "DIAM2"),
                                           MsgOf("COMMON", "RADIUS"),
                                           MsgOf("COMMON", "ANGLE"),
                                           MsgOf("COMMON", "LENGTH")};
        std::vector<vq::ListColumn> columns;
        for (std::size_t k = 0; k < kColumns.size(); ++k) {
            std::string header = kColumns[k].header;
            // The mark and number columns have empty message ids and keep their built-in headers.
            if (k >= kColName && IsMsgLoaded()) header = MsgText(entries[k], header);
            columns.push_back({header, ScaleDpi(kColumns[k].width)});
        }
        list.SetColumns(std::move(columns));
    }
    library_.SetHighestNumber(0);
    rowTools_.clear();
    std::span<KvToolRecord> tools = library_.Tools();
    for (std::size_t k = 0; k < tools.size(); ++k) {
        KvToolRecord& tool = tools[k];
        if ((filter_ == kShowMarkedTools && tool.mark == 0) ||
            (filter_ == kShowUnmarkedTools && tool.mark != 0)) {
            continue;
        }
        // Writes through the span into the library itself, so a tool of unknown type stays type 8
        // after being listed.
        if (tool.type < 0 || tool.type > 8) tool.type = 8;
        char number[32];
        std::snprintf(number, sizeof number, "%5d", tool.no);
        list.AddRow({tool.mark ? "*" : "", number, tool.name, TypeName(tool.type), Fixed(tool.diam),
                     Fixed(tool.rad), Fixed(tool.ang), Fixed(tool.realLen)});
        // Row to library index: with tools 0 to 3, of which 1 and 3 are marked, the marked filter
        // yields {1, 3}, so row 1 acts on tool 3.
        rowTools_.push_back(static_cast<int>(k));
        library_.SetHighestNumber(std::max(library_.HighestNumber(), tool.no));
    }
}

void KvToolSetDlg::RefreshList() {
    FillToolList(true);
    FillHolderCombo();
    EnableByType();
    Item(kCutVolume).Enable(editing_ && edited_.autoCv == 0);
    if (Item(kList).RowCount() > 0) {
        SelectRow(0);
        // Loads row 0 into the edited tool and the fields. With an empty list this is skipped, and
        // the previous selection and edited tool remain.
        OnItemChanged();
    }
}

void KvToolSetDlg::SelectRow(int row) {
    vq::Control& list = Item(kList);
    list.SelectOnly(row);
    SetFocusItem(kList);
}

// Gives -1 for a tool the filter hides and for index -1, so callers test the result before
// selecting a row.
int KvToolSetDlg::RowOfTool(int index) const {
    auto it = std::find(rowTools_.begin(), rowTools_.end(), index);
    return it == rowTools_.end() ? -1 : static_cast<int>(it - rowTools_.begin());
}

std::vector<int> KvToolSetDlg::SelectedTools() const {
    std::vector<int> tools;
    for (int row : Item(kList).SelectedRows()) tools.push_back(rowTools_.at(row));
    return tools;
}

bool KvToolSetDlg::SelectTool(const std::string& name) {
    const int index = library_.FindTool(name);
    if (index < 0) return false;
    selected_ = index;
    edited_.CopyFrom(library_.Tools()[index]);
    // Before the window exists only the state is set; the controls are left alone.
    if (!IsCreated()) return true;
    const int row = RowOfTool(index);
    // A tool hidden by the filter has no row to select, yet it still becomes the selected tool and
    // fills the fields.
    if (row >= 0) SelectRow(row);
    EnableByType();
    ShowSelected();
    return true;
}

void KvToolSetDlg::OnItemChanged() {
    const std::vector<int> rows = Item(kList).SelectedRows();
    // With no row selected, the fields keep the last tool.
    if (rows.empty()) return;
    if (markMode_ != kMarkNone) {
        for (int row : rows) {
            library_.Tools()[rowTools_.at(row)].mark = markMode_ == kMarkOn ? 1 : 0;
            // Only the cell changes, not the list, so a row that no longer matches the filter
            // stays visible until the next fill.
            Item(kList).SetCell(row, kColMark, markMode_ == kMarkOn ? "*" : "");
        }
        RefreshCalcDialogs();
    }
    selected_ = rowTools_.at(Item(kList).Selection());
    edited_.CopyFrom(library_.Tools()[selected_]);
    EnableByType();
    ShowSelected();
}

void KvToolSetDlg::OnColumnClick(int column) {
    if (column != kColNumber && column != kColName && column != kColType && column != kColDiam) {
        return;
    }
    const bool descending = lastSortColumn_ == column;
    // The negated column records a descending sort, so the next click on it ascends again. For
    // column 1 the stored values run 0, 1, -1, 1.
    lastSortColumn_ = descending ? -column : column;

    std::span<KvToolRecord> tools = library_.Tools();
    // Keys are computed once and swapped along with the tools, so keys[i] always belongs to
    // tools[i].
    std::vector<SortKey> keys;
    for (const KvToolRecord& tool : tools) keys.push_back(KeyOf(tool, column));
    // An exchange sort: only pairs out of order are swapped, so equal keys may change places.
    for (std::size_t i = 0; i + 1 < tools.size(); ++i) {
        for (std::size_t j = i + 1; j < tools.size(); ++j) {
            const bool outOfOrder = descending ? keys[i] < keys[j] : keys[j] < keys[i];
            if (!outOfOrder) continue;
            std::swap(keys[i], keys[j]);
            // This reorders the library itself, hidden tools included, so library indices taken
            // before the sort may now name other tools.
            std::swap(tools[i], tools[j]);
            // The selected index follows its tool through each swap; otherwise it would end up
            // naming a different tool.
            if (selected_ == static_cast<int>(i)) {
                selected_ = static_cast<int>(j);
            } else if (selected_ == static_cast<int>(j)) {
                selected_ = static_cast<int>(i);
            }
        }
    }
    // The row mapping is stale after the sort and must be rebuilt before RowOfTool is asked.
    FillToolList(false);
    const int row = RowOfTool(selected_);
    if (row >= 0) SelectRow(row);
}

void KvToolSetDlg::SetMarkMode(int mode) {
    markMode_ = mode;
    if (mode == kMarkOn) {
        statusText_ = MsgText(MsgOf("TOOL-DLG", "HINT-MARC-ON"), "マーク On モード");
    } else if (mode == kMarkOff) {
        statusText_ = MsgText(MsgOf("TOOL-DLG", "HINT-MARC-OFF"), "マーク Off モード");
    } else {
        statusText_.clear();
    }
}

void KvToolSetDlg::SetAllMarks(int mark) {
    const MsgId question = mark ? MsgOf("TOOL-MSG", "MARK-ON") : MsgOf("TOOL-MSG", "MARK-OFF");
    if (vq::ShowMessage(MsgText(question), vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    // Covers the whole library, including tools the filter hides.
    for (KvToolRecord& tool : library_.Tools()) tool.mark = mark;
    // Ending the mode first keeps later selection changes from altering marks: in On mode,
    // selecting a row after clearing all marks would set its mark again.
    SetMarkMode(kMarkNone);
    FillToolList(false);
    const int row = RowOfTool(selected_);
    if (row >= 0) SelectRow(row);
    RefreshCalcDialogs();
}

void KvToolSetDlg::SetFilter(int filter) {
    filter_ = filter;
    settings_.toolViewMode = filter;
    // No tool counts as selected until a row is chosen or SelectTool is called; the edited record
    // keeps its contents.
    selected_ = -1;
    FillToolList(false);
}

int KvToolSetDlg::SelectedRowTool() const {
    const int row = Item(kList).Selection();
    // The range check covers both no selection (-1) and a row without an entry in rowTools_.
    return row >= 0 && row < static_cast<int>(rowTools_.size()) ? rowTools_[row] : -1;
}
