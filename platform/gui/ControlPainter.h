#pragma once

// Draws one control of a dialog with ImGui, in its rectangle, and queues what the user did with
// it as the matching Dialog::User... call for after the frame.

#include <functional>

#include "platform/Clock.h"
#include "platform/gui/WindowPainter.h"

namespace vq {

class ControlPainter {
public:
    struct Target {
        Dialog& dialog;
        const Control& control;
        Rect rect;   // in the dialog's client area
        ImVec2 pos;  // its top-left corner on the screen
        ImVec2 size;
        WindowPainter::ControlState& state;
        WindowPainter::WindowState& window;
        bool dialogHasKeyboard;
        bool focused;  // the control has the keyboard focus
    };

    ControlPainter(GuiFonts& fonts, GuiImages& images, int dpi, PaintFrame& frame);
    void Draw(const Target& t);

private:
    void Static(const Target& t);
    void GroupBox(const Target& t);
    void Edit(const Target& t);
    void EditField(const Target& t, ImVec2 pos, ImVec2 size, bool multiLine);
    // A read-only multi-line edit: its text wrapped at the frame's width, scrolled down.
    void WrappedText(const Target& t);
    void CheckBox(const Target& t);
    void RadioButton(const Target& t);
    // A check box or radio button drawn by `widget` (true when clicked), centred in the
    // control's height and clipped to its box; a click reaches the dialog as the user's.
    void ToggleButton(const Target& t, const std::function<bool()>& widget);
    void PushButton(const Target& t);
    void ComboBox(const Target& t);
    void DropList(const Target& t);
    void ItemPopup(const Target& t, const char* id, ImVec2 pos, float width, float maxHeight);
    void ListBox(const Target& t);
    void ReportList(const Target& t);
    void ReportRowClicked(const Target& t, int row);
    void TabControl(const Target& t);
    void Slider(const Target& t);
    void ProgressBar(const Target& t);
    void DatePicker(const Target& t);
    void Calendar(const Target& t);
    void Picture(const Target& t);

    void Queue(const Target& t, std::function<void(Dialog&)> action);
    // A press on the control gives it the dialog's focus.
    void FocusOnPress(const Target& t, ImVec2 pos, ImVec2 size);
    void FocusFrame(const Target& t, ImVec2 min, ImVec2 max);
    const char* Label(const std::string& text);

    GuiFonts& fonts_;
    GuiImages& images_;
    int dpi_;
    PaintFrame& frame_;
};

// The date moved by days and months (the day kept within the month); weekday follows.
LocalTime ShiftDate(const LocalTime& date, int days, int months);

}  // namespace vq
