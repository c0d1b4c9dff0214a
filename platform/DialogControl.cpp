/*
 * Holds the state of one dialog control, whatever its kind, and guards every change to it. Methods
 * that touch kind-specific state first pass through Require, which throws std::logic_error for the
 * wrong kind, and then CheckIndex, which throws std::out_of_range, so a refused call changes
 * nothing. Items with selection_ serve the list kinds, while report lists keep a selected flag in
 * each row. The mutators keep dependent fields in step: a combo box's text and selection, the
 * selection's index as items come and go, and the position within its range.
 */
#include "platform/DialogControl.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Encoding.h"

namespace vq {
namespace {

// Only the bytes A to Z change, whatever the locale; every other byte passes through as it is.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    // This test keeps text[i] in bounds below. An empty prefix matches any text.
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    }
    return true;
}

}  // namespace

// The defaults do nothing, so a widget overrides only the events it cares about.
void ControlWidget::Draw(DrawSurface&, const Control&, const DrawState&) {}
void ControlWidget::OnMouseHover(Control&) {}
void ControlWidget::OnMouseLeave(Control&) {}

// The live fields start as copies of the template's values and change on their own afterwards;
// template_ keeps the original rectangle, style and caption.
Control::Control(const ControlTemplate& tmpl)
    : template_(tmpl),
      id_(tmpl.id),
      kind_(tmpl.kind),
      style_(tmpl.style),
      rect_(tmpl.rect),
      image_(tmpl.image),
      text_(tmpl.caption) {}

void Control::Require(bool ok, const char* operation) const {
    if (!ok) {
        throw std::logic_error("control " + std::to_string(id_) + " cannot take " + operation);
    }
}

// ControlKind is a scoped enum and does not convert to bool, so a call with a bare kind cannot
// land in the bool overload by mistake.
void Control::Require(ControlKind kind, const char* operation) const {
    Require(kind_ == kind, operation);
}

// Accepts 0 to count - 1. Insertions pass count + 1 so that the end is a valid place: with 3
// items, InsertItem takes 0 to 3.
void Control::CheckIndex(int index, int count, const char* operation) const {
    if (index < 0 || index >= count) {
        throw std::out_of_range("control " + std::to_string(id_) + ": " + operation + " index " +
                                std::to_string(index) + " of " + std::to_string(count));
    }
}

// DropList is left out because its text comes from the selected item rather than text_; SetText
// therefore throws on it.
bool Control::IsTextKind() const {
    switch (kind_) {
        case ControlKind::Static:
        case ControlKind::GroupBox:
        case ControlKind::Edit:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::PushButton:
        case ControlKind::ComboBox:
        case ControlKind::Picture:
            return true;
        default:
            return false;
    }
}

// ReportList is left out because its rows live in rows_, so the item methods throw on it.
bool Control::IsListKind() const {
    return kind_ == ControlKind::ListBox || kind_ == ControlKind::ComboBox ||
           kind_ == ControlKind::DropList || kind_ == ControlKind::TabControl;
}

std::string Control::Text() const {
    // Must come before Require, which would reject a DropList.
    if (kind_ == ControlKind::DropList) return selection_ >= 0 ? items_[selection_] : std::string();
    Require(IsTextKind(), "Text");
    return text_;
}

void Control::SetText(std::string text) {
    Require(IsTextKind(), "SetText");
    // A limit of 0 stores the text whole.
    text_ = maxBytes_ > 0 ? CutToCp932Bytes(text, maxBytes_) : std::move(text);
    // Searches for the stored text, after any cut. With items "10" and "20", setting "20" selects
    // 1 and setting "25" gives -1. The kind test is needed because FindExact throws on controls
    // without items.
    if (kind_ == ControlKind::ComboBox) selection_ = FindExact(text_);
}

void Control::SetMaxBytes(int bytes) {
    Require(kind_ == ControlKind::Edit || kind_ == ControlKind::ComboBox, "SetMaxBytes");
    // A negative limit becomes 0, no limit. Text already held is not cut here; the limit acts in
    // SetText.
    maxBytes_ = std::max(bytes, 0);
}

void Control::SetCheck(int state) {
    Require(kind_ == ControlKind::CheckBox || kind_ == ControlKind::RadioButton, "SetCheck");
    check_ = state;
}

void Control::ClearItems() {
    Require(IsListKind(), "ClearItems");
    items_.clear();
    selection_ = -1;
}

int Control::AddItem(std::string text) {
    Require(IsListKind(), "AddItem");
    items_.push_back(std::move(text));
    return ItemCount() - 1;
}

void Control::InsertItem(int index, std::string text) {
    Require(IsListKind(), "InsertItem");
    CheckIndex(index, ItemCount() + 1, "InsertItem");
    items_.insert(items_.begin() + index, std::move(text));
    // Keeps the same item selected: with 2 selected, inserting at 1 or 2 moves the selection to 3,
    // inserting at 3 leaves it. No selection (-1) is below any valid index and stays.
    if (selection_ >= index) ++selection_;
}

void Control::DeleteItem(int index) {
    Require(IsListKind(), "DeleteItem");
    CheckIndex(index, ItemCount(), "DeleteItem");
    items_.erase(items_.begin() + index);
    // Deleting the selected item leaves none selected; deleting an earlier one shifts the index,
    // so 2 becomes 1 after item 0 goes.
    if (selection_ == index) {
        selection_ = -1;
    } else if (selection_ > index) {
        --selection_;
    }
}

void Control::SetItemText(int index, std::string text) {
    Require(IsListKind(), "SetItemText");
    CheckIndex(index, ItemCount(), "SetItemText");
    items_[index] = std::move(text);
}

const std::string& Control::ItemText(int index) const {
    Require(IsListKind(), "ItemText");
    CheckIndex(index, ItemCount(), "ItemText");
    return items_[index];
}

int Control::FindPrefix(const std::string& text, int after) const {
    Require(IsListKind(), "FindPrefix");
    // The search does not wrap round to the top. With "Abc", "abd" and "xyz", looking for "AB"
    // after 0 starts at 1 and returns 1.
    for (int i = std::max(after + 1, 0); i < ItemCount(); ++i) {
        if (StartsWithNoCase(items_[i], text)) return i;
    }
    return -1;
}

// Compares the whole text, case included; among duplicates the first wins.
int Control::FindExact(const std::string& text) const {
    Require(IsListKind(), "FindExact");
    auto it = std::find(items_.begin(), items_.end(), text);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int Control::Selection() const {
    if (kind_ == ControlKind::ReportList) {
        for (int r = 0; r < RowCount(); ++r) {
            if (rows_[r].selected) return r;
        }
        return -1;
    }
    Require(IsListKind(), "Selection");
    return selection_;
}

void Control::SetSelection(int index) {
    if (kind_ == ControlKind::ReportList) {
        SelectOnly(index);
        return;
    }
    Require(IsListKind(), "SetSelection");
    if (index != -1) CheckIndex(index, ItemCount(), "SetSelection");
    selection_ = index;
    // Writes text_ directly, since SetText would search again and move the selection to the first
    // of two equal items. Clearing with -1 leaves the text alone.
    if (kind_ == ControlKind::ComboBox && index >= 0) text_ = items_[index];
}

void Control::SetColumns(std::vector<ListColumn> columns) {
    Require(ControlKind::ReportList, "SetColumns");
    columns_ = std::move(columns);
    // Every row holds exactly one cell per column, which lets Cell and SetCell check against
    // columns_ alone. New columns get empty cells; removed ones lose theirs.
    for (Row& row : rows_) row.cells.resize(columns_.size());
}

void Control::ClearRows() {
    Require(ControlKind::ReportList, "ClearRows");
    rows_.clear();
    scrollRow_ = -1;
}

int Control::AddRow(std::vector<std::string> cells) {
    InsertRow(RowCount(), std::move(cells));
    return RowCount() - 1;
}

void Control::InsertRow(int index, std::vector<std::string> cells) {
    Require(ControlKind::ReportList, "InsertRow");
    CheckIndex(index, RowCount() + 1, "InsertRow");
    // Keeps the one-cell-per-column rule: with 3 columns, 2 cells gain an empty third and 4 lose
    // the last.
    cells.resize(columns_.size());
    rows_.insert(rows_.begin() + index, Row{std::move(cells), false});
}

void Control::DeleteRow(int index) {
    Require(ControlKind::ReportList, "DeleteRow");
    CheckIndex(index, RowCount(), "DeleteRow");
    rows_.erase(rows_.begin() + index);
}

const std::string& Control::Cell(int row, int column) const {
    Require(ControlKind::ReportList, "Cell");
    CheckIndex(row, RowCount(), "Cell row");
    CheckIndex(column, static_cast<int>(columns_.size()), "Cell column");
    return rows_[row].cells[column];
}

void Control::SetCell(int row, int column, std::string text) {
    Require(ControlKind::ReportList, "SetCell");
    CheckIndex(row, RowCount(), "SetCell row");
    CheckIndex(column, static_cast<int>(columns_.size()), "SetCell column");
    rows_[row].cells[column] = std::move(text);
}

bool Control::IsRowSelected(int row) const {
    Require(ControlKind::ReportList, "IsRowSelected");
    CheckIndex(row, RowCount(), "IsRowSelected");
    return rows_[row].selected;
}

void Control::SetRowSelected(int row, bool selected) {
    Require(ControlKind::ReportList, "SetRowSelected");
    CheckIndex(row, RowCount(), "SetRowSelected");
    // Without MultiSelect the other rows are cleared first, before the flag is set below, so at
    // most this row ends up selected. Deselecting touches only the given row.
    if (selected && !HasStyle(MultiSelect)) {
        for (Row& r : rows_) r.selected = false;
    }
    rows_[row].selected = selected;
}

std::vector<int> Control::SelectedRows() const {
    Require(ControlKind::ReportList, "SelectedRows");
    std::vector<int> selected;
    for (int r = 0; r < RowCount(); ++r) {
        if (rows_[r].selected) selected.push_back(r);
    }
    return selected;
}

void Control::SelectOnly(int row) {
    Require(ControlKind::ReportList, "SelectOnly");
    // Checked before the flags are cleared, so a bad index leaves the selection as it was.
    if (row != -1) CheckIndex(row, RowCount(), "SelectOnly");
    for (Row& r : rows_) r.selected = false;
    if (row >= 0) {
        rows_[row].selected = true;
        scrollRow_ = row;
    }
}

// Asks for scrolling without touching the selection, unlike SelectOnly.
void Control::EnsureVisible(int row) {
    Require(ControlKind::ReportList, "EnsureVisible");
    CheckIndex(row, RowCount(), "EnsureVisible");
    scrollRow_ = row;
}

void Control::SetRange(int min, int max) {
    Require(kind_ == ControlKind::Slider || kind_ == ControlKind::ProgressBar, "SetRange");
    rangeMin_ = min;
    // A maximum below the minimum collapses the range, so (10, 5) becomes 10 to 10; std::clamp
    // needs its bounds in order.
    rangeMax_ = std::max(min, max);
    pos_ = std::clamp(pos_, rangeMin_, rangeMax_);
}

// A position outside the range is pulled to the nearer end rather than refused.
void Control::SetPos(int pos) {
    Require(kind_ == ControlKind::Slider || kind_ == ControlKind::ProgressBar, "SetPos");
    pos_ = std::clamp(pos, rangeMin_, rangeMax_);
}

void Control::SetDate(const LocalTime& date) {
    Require(ControlKind::DatePicker, "SetDate");
    date_ = date;
}

}  // namespace vq
