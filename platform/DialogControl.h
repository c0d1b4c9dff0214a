#pragma once

// The live state of one control of a dialog: what the GUI host draws and what the dialog's code
// reads and sets. Setting state from code never runs handlers; only user input through the
// dialog (Dialog::User...) does. Operations that do not fit the control's kind fail loudly.

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DialogTemplate.h"

namespace vq {

class Control;

// Behaviour attached to a control: drawing an owner-drawn button, reacting to the mouse
// resting on it. The widget belongs to the dialog's code and must outlive the attachment.
class ControlWidget {
public:
    virtual ~ControlWidget() = default;

    struct DrawState {
        Rect rect;  // the control's client area, in pixels, origin at 0, 0
        bool focused = false;
        bool pressed = false;
        bool disabled = false;
    };
    // Called for controls with the OwnerDraw style.
    virtual void Draw(DrawSurface& surface, const Control& control, const DrawState& state);
    // The pointer has rested on the control for the hover time, and has left it.
    virtual void OnMouseHover(Control& control);
    virtual void OnMouseLeave(Control& control);
};

struct ListColumn {
    std::string header;
    int width = 0;  // pixels
};

class Control {
public:
    explicit Control(const ControlTemplate& tmpl);

    int Id() const { return id_; }
    ControlKind Kind() const { return kind_; }
    const ControlTemplate& Template() const { return template_; }
    unsigned Style() const { return style_; }
    bool HasStyle(unsigned style) const { return (style_ & style) == style; }
    void ModifyStyle(unsigned add, unsigned remove) { style_ = (style_ | add) & ~remove; }
    int Image() const { return image_; }
    void SetImage(int image) { image_ = image; }

    // Where the control lies, in dialog units: the template's rectangle until it is moved.
    const Rect& Rectangle() const { return rect_; }
    void MoveTo(const Rect& dialogUnits) { rect_ = dialogUnits; }

    bool IsEnabled() const { return !HasStyle(Disabled); }
    void Enable(bool enable) { enable ? ModifyStyle(0, Disabled) : ModifyStyle(Disabled, 0); }
    bool IsVisible() const { return !HasStyle(Hidden); }
    void Show(bool show) { show ? ModifyStyle(0, Hidden) : ModifyStyle(Hidden, 0); }

    // Caption of labels and buttons, text of edits and combo boxes; a drop-down list gives its
    // selected item.
    std::string Text() const;
    // An edit with a byte limit keeps the first MaxBytes CP932 bytes (whole characters). A
    // combo box's selection follows: the item equal to the text, or none.
    void SetText(std::string text);
    // Most CP932 bytes an edit takes; 0 for no limit.
    int MaxBytes() const { return maxBytes_; }
    void SetMaxBytes(int bytes);

    // Check boxes and radio buttons.
    int Check() const { return check_; }
    void SetCheck(int state);

    // Items of list boxes and combo boxes, labels of tab controls.
    void ClearItems();
    int AddItem(std::string text);  // returns its index
    void InsertItem(int index, std::string text);
    void DeleteItem(int index);
    void SetItemText(int index, std::string text);
    int ItemCount() const { return static_cast<int>(items_.size()); }
    const std::string& ItemText(int index) const;
    const std::vector<std::string>& Items() const { return items_; }
    // Index of the first item that begins with the text, ASCII letters compared without case,
    // starting after `after` (-1: from the top); -1 when none does.
    int FindPrefix(const std::string& text, int after = -1) const;
    int FindExact(const std::string& text) const;

    // Selected item of list and combo boxes, current tab of a tab control, first selected row
    // of a report list; -1 for none. Selecting an item of a combo box takes its text.
    int Selection() const;
    void SetSelection(int index);

    // Report lists.
    void SetColumns(std::vector<ListColumn> columns);
    const std::vector<ListColumn>& Columns() const { return columns_; }
    void ClearRows();
    int AddRow(std::vector<std::string> cells);  // cells beyond the columns are dropped
    void InsertRow(int index, std::vector<std::string> cells);
    void DeleteRow(int index);
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const std::string& Cell(int row, int column) const;
    void SetCell(int row, int column, std::string text);
    bool IsRowSelected(int row) const;
    void SetRowSelected(int row, bool selected);
    std::vector<int> SelectedRows() const;
    // Selects only this row (-1: none), makes it the focused row and scrolls it into view.
    void SelectOnly(int row);
    // The row the host scrolls into view (-1: none asked).
    int ScrollRow() const { return scrollRow_; }
    void EnsureVisible(int row);

    // Sliders and progress bars: range and position (kept within the range).
    int RangeMin() const { return rangeMin_; }
    int RangeMax() const { return rangeMax_; }
    void SetRange(int min, int max);
    int Pos() const { return pos_; }
    void SetPos(int pos);

    // Date pickers.
    const LocalTime& Date() const { return date_; }
    void SetDate(const LocalTime& date);

    ControlWidget* Widget() const { return widget_; }
    void AttachWidget(ControlWidget* widget) { widget_ = widget; }

    bool IsTextKind() const;
    bool IsListKind() const;

private:
    struct Row {
        std::vector<std::string> cells;
        bool selected = false;
    };

    void Require(bool ok, const char* operation) const;
    void Require(ControlKind kind, const char* operation) const;
    void CheckIndex(int index, int count, const char* operation) const;

    ControlTemplate template_;
    int id_;
    ControlKind kind_;
    unsigned style_;
    Rect rect_;
    int image_;
    std::string text_;
    int maxBytes_ = 0;
    int check_ = 0;
    std::vector<std::string> items_;
    int selection_ = -1;
    std::vector<ListColumn> columns_;
    std::vector<Row> rows_;
    int scrollRow_ = -1;
    int rangeMin_ = 0;
    int rangeMax_ = 100;
    int pos_ = 0;
    LocalTime date_;
    ControlWidget* widget_ = nullptr;
};

}  // namespace vq
