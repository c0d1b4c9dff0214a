/*
 * Draws a dialog's controls with ImGui, one per call of Draw, and turns what the user does to them
 * into actions on the dialog. Draw picks the method for the control's kind, which reads the
 * control's present state and draws it. Changes are not made on the spot: Queue asks the gate and
 * files them in the frame's action list as calls of the dialog's User... methods, so a control
 * shows its new state in a later frame. What must last between frames, such as an edit's buffer, a
 * dragged slider's value, a requested tab or the calendar's month, is kept in the target's state.
 */
#include "platform/gui/ControlPainter.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>

#include "platform/Encoding.h"
#include "platform/MessageBoxDialog.h"
#include "platform/MessageService.h"
#include "platform/gui/ControlMetrics.h"
#include "platform/gui/GuiFonts.h"
#include "platform/gui/GuiImages.h"
#include "platform/gui/ImGuiSurface.h"

namespace vq {
namespace {

ImVec2 Plus(ImVec2 a, ImVec2 b) {
    return {a.x + b.x, a.y + b.y};
}

// Keeps an edit within its byte limit as the user types: what does not fit is dropped.
int LimitCp932Bytes(ImGuiInputTextCallbackData* data) {
    const int maxBytes = *static_cast<const int*>(data->UserData);
    const std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    if (maxBytes <= 0 || Cp932ByteLength(text) <= static_cast<std::size_t>(maxBytes)) return 0;
    // The buffer is UTF-8 but the limit counts CP932 bytes, so the kept text's own size gives the
    // place of the cut. With a limit of 4, "日本語" (6 bytes in CP932, 9 in UTF-8) keeps "日本", and
    // the 3 bytes from offset 6 on are deleted.
    const std::string kept = CutToCp932Bytes(text, static_cast<std::size_t>(maxBytes));
    // Cut through ImGui's own call, which keeps its text length and cursor in step with the
    // buffer.
    data->DeleteChars(static_cast<int>(kept.size()),
                      data->BufTextLen - static_cast<int>(kept.size()));
    return 0;
}

// Draws the icon from shapes and one glyph, without an image. The radius is a pixel less than half
// the shorter side: a 32 by 32 control gives 15, and so a glyph 21 pixels high. A value whose icon
// bits match none of the four cases draws nothing.
void DrawMessageIcon(ImDrawList& list, ImFont* font, ImVec2 pos, ImVec2 size, int icon) {
    const float radius = std::min(size.x, size.y) / 2 - 1;
    const ImVec2 centre(pos.x + size.x / 2, pos.y + size.y / 2);
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    // Centres the glyph by its measured size; the huge width limit and the wrap width of 0 keep
    // the measure from being cut or wrapped.
    const auto mark = [&](const char* text, ImU32 color) {
        const float height = radius * 1.4f;
        const ImVec2 extent = font->CalcTextSizeA(height, 1e9f, 0, text);
        list.AddText(font, height, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2), color,
                     text);
    };
    switch (icon & MbIconMask) {
        case MbIconError: {
            list.AddCircleFilled(centre, radius, IM_COL32(200, 40, 40, 255));
            const float d = radius * 0.45f;
            list.AddLine({centre.x - d, centre.y - d}, {centre.x + d, centre.y + d}, white, 3);
            list.AddLine({centre.x - d, centre.y + d}, {centre.x + d, centre.y - d}, white, 3);
            break;
        }
        case MbIconQuestion:
            list.AddCircleFilled(centre, radius, IM_COL32(40, 100, 200, 255));
            mark("?", white);
            break;
        case MbIconWarning:
            list.AddTriangleFilled(
                {centre.x, centre.y - radius}, {centre.x + radius, centre.y + radius},
                {centre.x - radius, centre.y + radius}, IM_COL32(240, 200, 20, 255));
            mark("!", IM_COL32(0, 0, 0, 255));
            break;
        case MbIconInformation:
            list.AddCircleFilled(centre, radius, IM_COL32(40, 100, 200, 255));
            mark("i", white);
            break;
        default:
            break;
    }
}

// Pads with zeros to a fixed form: year 2024, month 3, day 7 gives "2024/03/07".
std::string FormatDate(const LocalTime& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", date.year, date.month, date.day);
    return text;
}

// The month must be 1 to 12. Leap years are taken into account: February has 29 days in 2024 and
// 28 in 2023.
int DaysInMonth(int year, int month) {
    using namespace std::chrono;
    return static_cast<int>(static_cast<unsigned>(
        year_month_day_last(std::chrono::year(year), month_day_last(std::chrono::month(month)))
            .day()));
}

// Counts from 0 for Sunday to 6 for Saturday, the order of the column headings in Calendar;
// 2024/03/01, a Friday, gives 5.
int WeekdayOf(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days days{
        year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))};
    return static_cast<int>(weekday(days).c_encoding());
}

}  // namespace

// Moves by months first, holding the day to the length of the month reached, and then by days
// across month ends. 2024/01/31 moved by one month gives 2024/02/29, and by one month and one day
// 2024/03/01. The weekday is worked out anew, and whatever else the date holds is copied from the
// input.
LocalTime ShiftDate(const LocalTime& date, int days, int months) {
    using namespace std::chrono;
    LocalTime out = date;
    // Months counted from year 0 with January as 0, so that passing a year's end needs no case of
    // its own. January 2024 less one month is 24288 - 1 = 24287, which divides into year 2023 and
    // remainder 11, that is December. The count must not be negative, since C++ division rounds
    // toward zero.
    int monthIndex = date.year * 12 + (date.month - 1) + months;
    out.year = monthIndex / 12;
    out.month = monthIndex % 12 + 1;
    out.day = std::clamp(date.day, 1, DaysInMonth(out.year, out.month));
    const sys_days shifted =
        sys_days{year_month_day(std::chrono::year(out.year), std::chrono::month(out.month),
                                std::chrono::day(out.day))} +
        std::chrono::days(days);
    const year_month_day ymd(shifted);
    out.year = static_cast<int>(ymd.year());
    out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    out.weekday = static_cast<int>(weekday(shifted).c_encoding());
    return out;
}

ControlPainter::ControlPainter(GuiFonts& fonts, GuiImages& images, int dpi, PaintFrame& frame)
    : fonts_(fonts), images_(images), dpi_(dpi), frame_(frame) {}

// Tells the fonts which text is about to be drawn and returns the string's own characters. The
// pointer lives no longer than the argument: a temporary lasts to the end of the full expression,
// so use the result within the same call and don't store it.
const char* ControlPainter::Label(const std::string& text) {
    fonts_.Want(text);
    return text.c_str();
}

// The way from a user's input to the dialog. The action runs later, when the target may be gone,
// so callers capture ids and values by copy and take the dialog from the action's parameter.
void ControlPainter::Queue(const Target& t, std::function<void(Dialog&)> action) {
    // Input to a control that the gate holds closed is dropped, not kept for later.
    if (!frame_.gate.ControlOpen(t.dialog, t.control)) return;
    // The action is filed for this dialog, which is what makes the cast from Window back to Dialog
    // valid.
    frame_.actions.AddFor(
        t.dialog, [action = std::move(action)](Window& w) { action(static_cast<Dialog&>(w)); });
    frame_.pressed = &t.dialog;
}

// Tests the mouse itself and makes no ImGui item, so it takes no press away from the widget drawn
// in the same place. The hover test keeps out presses that land on another window in front.
// Nothing is queued when the dialog's focus is already on the control.
void ControlPainter::FocusOnPress(const Target& t, ImVec2 pos, ImVec2 size) {
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        ImGui::IsMouseHoveringRect(pos, Plus(pos, size)) && t.dialog.FocusId() != t.control.Id()) {
        const int id = t.control.Id();
        Queue(t, [id](Dialog& d) { d.UserFocus(id); });
    }
}

// Does nothing for a control without the focus, so callers need not ask first. The surface has its
// origin at min, hence the rectangle that starts at 0, 0; fractions of a pixel are cut off.
void ControlPainter::FocusFrame(const Target& t, ImVec2 min, ImVec2 max) {
    if (!t.focused) return;
    ImGuiSurface surface(*ImGui::GetWindowDrawList(), fonts_, min,
                         ImVec2(max.x - min.x, max.y - min.y), dpi_);
    surface.DrawFocusRect({0, 0, static_cast<int>(max.x - min.x), static_cast<int>(max.y - min.y)});
}

// The widgets below have fixed labels such as "##edit", so the caller's ImGui ID stack must tell
// one control from another. Two controls under the same stack would share ids, and with them the
// active state and popups.
void ControlPainter::Draw(const Target& t) {
    const Control& c = t.control;
    // In a window that is open while busy, the controls that wait look disabled; what only
    // shows something (labels, the progress bar, a read-only text) stays as it is.
    const bool showsOnly = c.Kind() == ControlKind::Static || c.Kind() == ControlKind::GroupBox ||
                           c.Kind() == ControlKind::ProgressBar ||
                           c.Kind() == ControlKind::Picture || c.HasStyle(ReadOnly);
    // Greyed only where the window is open and this control is not; in a window that is closed as
    // a whole the controls keep their usual look.
    const bool gated =
        !showsOnly && frame_.gate.WindowOpen(t.dialog) && !frame_.gate.ControlOpen(t.dialog, c);
    // Kept in a variable so that BeginDisabled and EndDisabled stay paired whatever the drawing in
    // between does.
    const bool disabled = !c.IsEnabled() || gated;
    if (disabled) ImGui::BeginDisabled();
    switch (c.Kind()) {
        case ControlKind::Static:
            Static(t);
            break;
        case ControlKind::GroupBox:
            GroupBox(t);
            break;
        case ControlKind::Edit:
            Edit(t);
            break;
        case ControlKind::CheckBox:
            CheckBox(t);
            break;
        case ControlKind::RadioButton:
            RadioButton(t);
            break;
        case ControlKind::PushButton:
            PushButton(t);
            break;
        case ControlKind::ComboBox:
            ComboBox(t);
            break;
        case ControlKind::DropList:
            DropList(t);
            break;
        case ControlKind::ListBox:
            ListBox(t);
            break;
        case ControlKind::ReportList:
            ReportList(t);
            break;
        case ControlKind::TabControl:
            TabControl(t);
            break;
        case ControlKind::Slider:
            Slider(t);
            break;
        case ControlKind::ProgressBar:
            ProgressBar(t);
            break;
        case ControlKind::DatePicker:
            DatePicker(t);
            break;
        case ControlKind::Picture:
            Picture(t);
            break;
    }
    if (disabled) ImGui::EndDisabled();
    // Tests the rectangle and not the ImGui item, so a disabled control counts as hovered too.
    // Where such controls overlap, the one drawn last is the one noted.
    if (c.Widget() && ImGui::IsWindowHovered() &&
        ImGui::IsMouseHoveringRect(t.pos, Plus(t.pos, t.size))) {
        frame_.hoverDialog = &t.dialog;
        frame_.hoverId = c.Id();
    }
}

// Goes straight to the draw list and makes no ImGui item, so a label takes no mouse input and
// doesn't move the layout cursor. The clip rectangle cuts text that is longer than the control.
void ControlPainter::Static(const Target& t) {
    const std::string text = t.control.Text();
    fonts_.Want(text);
    ImFont* font = fonts_.Font();
    const ImVec4 clip(t.pos.x, t.pos.y, t.pos.x + t.size.x, t.pos.y + t.size.y);
    const ImU32 color =
        ImGui::GetColorU32(t.control.IsEnabled() ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    // Only a multi-line label wraps; a label breaks its lines at line feeds.
    const float wrap = t.control.HasStyle(MultiLine) ? t.size.x : 0.0f;
    ImGui::GetWindowDrawList()->AddText(font, ImGui::GetFontSize(), t.pos, color, text.data(),
                                        text.data() + text.size(), wrap, &clip);
}

void ControlPainter::GroupBox(const Target& t) {
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const std::string text = t.control.Text();
    fonts_.Want(text);
    const float fontSize = ImGui::GetFontSize();
    // The frame's upper edge runs through the middle of the caption's line: with a 12-pixel font
    // it lies 6 pixels below the control's top.
    const float top = t.pos.y + fontSize / 2;
    const ImVec2 bottomRight = Plus(t.pos, t.size);
    // An etched frame: a shadow line with a highlight beside it.
    list.AddRect({t.pos.x + 1, top + 1}, bottomRight, ToImColor(0xFFFFFF));
    list.AddRect({t.pos.x, top}, {bottomRight.x - 1, bottomRight.y - 1}, ToImColor(0xA0A0A0));
    if (!text.empty()) {
        const ImVec2 extent = ImGui::CalcTextSize(text.c_str());
        const ImVec2 at(t.pos.x + GroupCaptionInset(), t.pos.y);
        // Covers the frame behind the caption and 2 pixels to either side, so that the line seems
        // to stop there. It has to come after the frame and before the text.
        list.AddRectFilled({at.x - 2, at.y}, {at.x + extent.x + 2, at.y + extent.y},
                           ImGui::GetColorU32(ImGuiCol_WindowBg));
        list.AddText(
            at, ImGui::GetColorU32(t.control.IsEnabled() ? ImGuiCol_Text : ImGuiCol_TextDisabled),
            text.c_str());
    }
}

void ControlPainter::Edit(const Target& t) {
    const bool multiLine = t.control.HasStyle(MultiLine);
    // A read-only multi-line text is shown as wrapped plain text, so EditField gets multi-line
    // edits only when they can be typed in.
    if (multiLine && t.control.HasStyle(ReadOnly)) {
        WrappedText(t);
        return;
    }
    // ImGui makes a one-line input as high as the font plus its padding and takes no height for
    // it, so the padding is what fits it into the rectangle. A multi-line input is given its size
    // directly and keeps the style's padding.
    const float padding = multiLine ? ImGui::GetStyle().FramePadding.y
                                    : FramePaddingFor(t.size.y, ImGui::GetFontSize());
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, padding));
    EditField(t, t.pos, t.size, multiLine);
    ImGui::PopStyleVar();
}

void ControlPainter::WrappedText(const Target& t) {
    const std::string text = t.control.Text();
    fonts_.Want(text);
    FocusOnPress(t, t.pos, t.size);
    ImGui::SetCursorScreenPos(t.pos);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The child window takes on the look of an input frame: its colour, padding and border.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetColorU32(ImGuiCol_FrameBg));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, style.FramePadding);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, style.FrameBorderSize);
    ImGui::BeginChild("##text", t.size, true);
    // Lines wrap at the frame's inner edge (left of the scroll bar when there is one).
    ImGui::PushTextWrapPos(0.0f);
    // Passed unformatted, so that a percent sign in the text is shown and not read as a format.
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    FocusFrame(t, t.pos, Plus(t.pos, t.size));
}

// Draws the input over the buffer in the target's state. While the user is not in the field, the
// buffer is filled from the control in each frame, so changes made by code appear; while the user
// types, the buffer is left alone, since the control may not have received the latest text yet.
// ComboBox uses this for its one-line part.
void ControlPainter::EditField(const Target& t, ImVec2 pos, ImVec2 size, bool multiLine) {
    const Control& c = t.control;
    const int id = c.Id();
    // The same label under the same ID stack gives the id the input below will have, so its state
    // can be asked for before it is drawn. Change the labels together.
    const ImGuiID itemId = ImGui::GetID("##edit");
    const bool active = ImGui::GetActiveID() == itemId;
    if (!active) t.state.edit = c.Text();
    // The dialog's focus is on this edit: ImGui's keyboard focus follows it (after Tab, after
    // Enter, when the dialog is activated), but never while the mouse is doing something.
    if (t.focused && !active && !frame_.mouseActive &&
        ImGui::GetFrameCount() - t.state.focusRequestFrame > 2) {
        // Acts on the next item, so nothing may be drawn between this and the input.
        ImGui::SetKeyboardFocusHere();
        // Holds back further requests while ImGui carries this one out. Asked for in frame 10, the
        // whole text is selected on activation in frames 10 to 12, and a new request can follow
        // from frame 13 on.
        t.state.focusRequestFrame = ImGui::GetFrameCount();
    }
    ImGuiInputTextFlags flags = 0;
    // Taking the focus from the keyboard selects the whole text, as tabbing into an edit does.
    if (ImGui::GetFrameCount() - t.state.focusRequestFrame <= 2) {
        flags |= ImGuiInputTextFlags_AutoSelectAll;
    }
    if (c.HasStyle(ReadOnly)) flags |= ImGuiInputTextFlags_ReadOnly;
    // The callback gets this local by pointer, which is enough because it runs inside the input
    // call below. A limit of 0 or less means none, and then no callback is set.
    int maxBytes = c.MaxBytes();
    ImGuiInputTextCallback limit = nullptr;
    if (maxBytes > 0) {
        flags |= ImGuiInputTextFlags_CallbackEdit;
        limit = LimitCp932Bytes;
    }
    ImGui::SetCursorScreenPos(pos);
    bool changed = false;
    if (multiLine) {
        changed = ImGui::InputTextMultiline("##edit", &t.state.edit, size, flags, limit, &maxBytes);
    } else {
        ImGui::SetNextItemWidth(size.x);
        changed = ImGui::InputText("##edit", &t.state.edit, flags, limit, &maxBytes);
    }
    // After the input, so that characters typed in this very frame are included.
    fonts_.Want(t.state.edit);
    // Asked again instead of using the value from above, since the input may have become active or
    // inactive just now.
    if (ImGui::GetActiveID() == itemId) {
        t.window.activeEdit = itemId;
        t.window.activeEditControl = id;
    }
    // A field entered by a click tells the dialog. When ImGui was only following the dialog's
    // focus, the ids already match and nothing is sent back.
    if (ImGui::IsItemActivated() && t.dialog.FocusId() != id) {
        Queue(t, [id](Dialog& d) { d.UserFocus(id); });
    }
    if (changed) {
        // Every change reaches the control at once, so nothing typed is lost when a button
        // is pressed next.
        Queue(t, [id, text = t.state.edit](Dialog& d) { d.UserType(id, text); });
    }
}

// The common part of check boxes and radio buttons. The widget passed in draws the ImGui item and
// returns whether it was clicked; it must leave that item as the last one, because the focus frame
// is drawn round the last item's rectangle.
void ControlPainter::ToggleButton(const Target& t, const std::function<bool()>& widget) {
    const float padding =
        TogglePaddingFor(t.size.x, t.size.y, ImGui::GetFontSize(), !t.control.Text().empty());
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, padding));
    ImGui::PushClipRect(t.pos, Plus(t.pos, t.size), true);
    // Centres the frame in height, which needs the padding pushed above: an 18-pixel frame in a
    // rectangle 24 high starts 3 pixels down. A frame higher than the rectangle starts at its top
    // and is clipped.
    ImGui::SetCursorScreenPos(
        ImVec2(t.pos.x, t.pos.y + std::max(0.0f, (t.size.y - ImGui::GetFrameHeight()) / 2)));
    const bool clicked = widget();
    FocusFrame(t, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::PopClipRect();
    ImGui::PopStyleVar();
    if (clicked) {
        const int id = t.control.Id();
        Queue(t, [id](Dialog& d) { d.UserClick(id); });
    }
}

void ControlPainter::CheckBox(const Target& t) {
    const Control& c = t.control;
    ToggleButton(t, [&] {
        // ImGui flips this copy, which is then thrown away; the click alone goes to the dialog. A
        // check value of 2 is drawn with the mixed mark, any other but 0 as ticked.
        bool checked = c.Check() != 0;
        const bool mixed = c.Check() == 2;
        if (mixed) ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, true);
        const bool clicked = ImGui::Checkbox(Label(c.Text()), &checked);
        if (mixed) ImGui::PopItemFlag();
        return clicked;
    });
}

void ControlPainter::RadioButton(const Target& t) {
    const Control& c = t.control;
    ToggleButton(t, [&] { return ImGui::RadioButton(Label(c.Text()), c.Check() != 0); });
}

// Draws one of three faces: the control's own widget if it is owner-drawn and has one, else its
// image, else a plain button with the caption. An image number of 0, or one that is not found,
// ends at the caption. The three share the click handling at the end.
void ControlPainter::PushButton(const Target& t) {
    const Control& c = t.control;
    ImDrawList& list = *ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(t.pos);
    bool clicked = false;
    const GuiImages::Image* image = c.Image() != 0 ? images_.Find(c.Image()) : nullptr;
    if (c.HasStyle(OwnerDraw) && c.Widget()) {
        // The invisible button gives the click and the held state and must come first, since the
        // drawing depends on them. The face counts as pressed only while the mouse is held over
        // it, so it comes up again when the mouse is dragged off.
        clicked = ImGui::InvisibleButton("##button", t.size);
        const ControlWidget::DrawState state{{0, 0, t.rect.width, t.rect.height},
                                             t.focused,
                                             ImGui::IsItemActive() && ImGui::IsItemHovered(),
                                             !c.IsEnabled()};
        ImGuiSurface surface(list, fonts_, t.pos, t.size, dpi_);
        c.Widget()->Draw(surface, c, state);
    } else if (image) {
        clicked = ImGui::InvisibleButton("##button", t.size);
        const bool pressed = ImGui::IsItemActive() && ImGui::IsItemHovered();
        {
            ImGuiSurface surface(list, fonts_, t.pos, t.size, dpi_);
            const Rect face{0, 0, t.rect.width, t.rect.height};
            surface.FillRect(face, 0xF0F0F0);
            surface.DrawEdge(face, pressed ? EdgeStyle::Sunken : EdgeStyle::Raised);
        }
        // A pressed image moves one pixel right and down with the sunken edge. Rounding down keeps
        // it on whole pixels: 24 pixels in a button 75 wide leave 25.5 on the left, which becomes
        // 25, or 26 when pressed, for a button at a whole position.
        const float shift = pressed ? 1.0f : 0.0f;
        const ImVec2 at(std::floor(t.pos.x + (t.size.x - image->width) / 2 + shift),
                        std::floor(t.pos.y + (t.size.y - image->height) / 2 + shift));
        const ImU32 tint = c.IsEnabled() ? IM_COL32_WHITE : IM_COL32(255, 255, 255, 100);
        list.AddImage(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image->texture)), at,
            Plus(at, ImVec2(static_cast<float>(image->width), static_cast<float>(image->height))),
            ImVec2(0, 0), ImVec2(1, 1), tint);
        if (t.focused)
            FocusFrame(t, Plus(t.pos, {3, 3}), Plus(t.pos, {t.size.x - 3, t.size.y - 3}));
    } else {
        clicked = ImGui::Button(Label(c.Text()), t.size);
        if (c.HasStyle(DefaultButton)) {
            list.AddRect(t.pos, Plus(t.pos, t.size), ImGui::GetColorU32(ImGuiCol_Text));
        }
        if (t.focused)
            FocusFrame(t, Plus(t.pos, {3, 3}), Plus(t.pos, {t.size.x - 3, t.size.y - 3}));
    }
    if (clicked) {
        const int id = c.Id();
        Queue(t, [id](Dialog& d) { d.UserClick(id); });
    }
}

// Has to be called in each frame, since the popup stays open only while it is drawn. The width is
// fixed; the height follows the items up to the limit, beyond which the popup scrolls.
void ControlPainter::ItemPopup(const Target& t, const char* id, ImVec2 pos, float width,
                               float maxHeight) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, maxHeight));
    // EndPopup may be called only when BeginPopup returned true.
    if (!ImGui::BeginPopup(id)) return;
    const Control& c = t.control;
    const int controlId = c.Id();
    for (int i = 0; i < c.ItemCount(); ++i) {
        // The index keeps items with the same text, or with none, apart. A Selectable closes its
        // popup on a click by itself.
        ImGui::PushID(i);
        if (ImGui::Selectable(Label(c.ItemText(i)), i == c.Selection())) {
            Queue(t, [controlId, i](Dialog& d) { d.UserSelect(controlId, i); });
        }
        ImGui::PopID();
    }
    ImGui::EndPopup();
}

void ControlPainter::ComboBox(const Target& t) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x,
                               ClosedFramePadding(t.size.y, ImGui::GetFontSize())));
    const float frameHeight = ImGui::GetFrameHeight();
    const float arrowWidth = frameHeight;
    // The arrow button is a square as wide as the frame is high, and the edit gets the rest: 82 of
    // 100 pixels beside an 18-pixel frame. At least 1 is kept, because ImGui gives widths of 0 and
    // below another meaning.
    EditField(t, t.pos, ImVec2(std::max(t.size.x - arrowWidth, 1.0f), frameHeight), false);
    ImGui::SetCursorScreenPos(ImVec2(t.pos.x + t.size.x - arrowWidth, t.pos.y));
    if (ImGui::ArrowButton("##open", ImGuiDir_Down)) {
        ImGui::OpenPopup("##items");
        if (t.dialog.FocusId() != t.control.Id()) {
            const int id = t.control.Id();
            Queue(t, [id](Dialog& d) { d.UserFocus(id); });
        }
    }
    ImGui::PopStyleVar();
    // The template's height is the dropped list's.
    ItemPopup(t, "##items", ImVec2(t.pos.x, t.pos.y + frameHeight), t.size.x,
              std::max(t.size.y - frameHeight, frameHeight * 4));
}

void ControlPainter::DropList(const Target& t) {
    const Control& c = t.control;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x,
                               ClosedFramePadding(t.size.y, ImGui::GetFontSize())));
    const float frameHeight = ImGui::GetFrameHeight();
    // Only the closed frame counts. The rest of the template's rectangle belongs to the dropped
    // list and may lie over other controls.
    FocusOnPress(t, t.pos, ImVec2(t.size.x, frameHeight));
    ImGui::SetCursorScreenPos(t.pos);
    ImGui::SetNextItemWidth(t.size.x);
    // Replaces ImGui's own height limit for combo lists. With an 18-pixel frame, a rectangle 100
    // high leaves 82 for the list; one only 20 high gets the minimum of four frames, 72.
    ImGui::SetNextWindowSizeConstraints(
        ImVec2(t.size.x, 0), ImVec2(t.size.x, std::max(t.size.y - frameHeight, frameHeight * 4)));
    const std::string preview = c.Text();
    const int id = c.Id();
    if (ImGui::BeginCombo("##drop", Label(preview))) {
        for (int i = 0; i < c.ItemCount(); ++i) {
            ImGui::PushID(i);
            const bool selected = i == c.Selection();
            if (ImGui::Selectable(Label(c.ItemText(i)), selected)) {
                Queue(t, [id, i](Dialog& d) { d.UserSelect(id, i); });
            }
            // Lets the list open with the selected item in view.
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // Stops short of the arrow at the right end, which is as wide as the frame is high.
    FocusFrame(t, Plus(t.pos, {2, 2}), Plus(t.pos, {t.size.x - frameHeight - 2, frameHeight - 2}));
    ImGui::PopStyleVar();
}

void ControlPainter::ListBox(const Target& t) {
    const Control& c = t.control;
    const int id = c.Id();
    ImGui::SetCursorScreenPos(t.pos);
    const int selection = c.Selection();
    // The list scrolls to the selection only in a frame where it has changed; done in each frame,
    // it would stop the user from scrolling away.
    const bool selectionMoved = selection != t.state.listSelection;
    t.state.listSelection = selection;
    if (ImGui::BeginListBox("##list", t.size)) {
        for (int i = 0; i < c.ItemCount(); ++i) {
            ImGui::PushID(i);
            const bool selected = i == selection;
            if (ImGui::Selectable(Label(c.ItemText(i)), selected,
                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                const bool twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
                // The selection goes first, so that the default button's command finds the
                // double-clicked item selected.
                Queue(t, [id, i, twice](Dialog& d) {
                    d.UserSelect(id, i);
                    if (twice) d.UserCommand(d.DefaultButton());
                });
            }
            if (selected && selectionMoved) ImGui::SetScrollHereY();
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    FocusFrame(t, t.pos, Plus(t.pos, t.size));
}

// Works out what a click on a row selects. In a list with multiple selection, Ctrl switches the
// one row and Shift takes the range from the anchor; otherwise the row is selected alone, and a
// double click also presses the default button. Ctrl is tested first, so Ctrl and Shift together
// act as Ctrl.
void ControlPainter::ReportRowClicked(const Target& t, int row) {
    const Control& c = t.control;
    const int id = c.Id();
    const ImGuiIO& io = ImGui::GetIO();
    const bool twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    if (c.HasStyle(MultiSelect) && io.KeyCtrl) {
        // The set gives the rows in rising order without duplicates. With 2 and 5 selected, a
        // click on 5 leaves 2, and a click on 3 gives 2, 3, 5.
        std::set<int> rows;
        for (int r : c.SelectedRows()) rows.insert(r);
        if (!rows.erase(row)) rows.insert(row);
        Queue(t, [id, rows = std::vector<int>(rows.begin(), rows.end())](Dialog& d) {
            d.UserSelectRows(id, rows);
        });
        t.state.anchorRow = row;
        return;
    }
    // The anchor may be unset, or beyond the end when the list has become shorter since; the click
    // is then treated as a plain one.
    if (c.HasStyle(MultiSelect) && io.KeyShift && t.state.anchorRow >= 0 &&
        t.state.anchorRow < c.RowCount()) {
        std::vector<int> rows;
        // Works in both directions: anchor 7 and a click on 4 give 4, 5, 6, 7. The anchor stays
        // where it is, so a further Shift click starts from the same row.
        for (int r = std::min(row, t.state.anchorRow); r <= std::max(row, t.state.anchorRow); ++r) {
            rows.push_back(r);
        }
        Queue(t, [id, rows](Dialog& d) { d.UserSelectRows(id, rows); });
        return;
    }
    t.state.anchorRow = row;
    Queue(t, [id, row, twice](Dialog& d) {
        d.UserSelect(id, row);
        if (twice) d.UserCommand(d.DefaultButton());
    });
}

void ControlPainter::ReportList(const Target& t) {
    const Control& c = t.control;
    const int id = c.Id();
    const int columns = static_cast<int>(c.Columns().size());
    FocusOnPress(t, t.pos, t.size);
    // An ImGui table needs at least one column, so a list without columns is drawn as an empty
    // sunken frame.
    if (columns == 0) {
        ImGuiSurface surface(*ImGui::GetWindowDrawList(), fonts_, t.pos, t.size, dpi_);
        surface.DrawEdge({0, 0, t.rect.width, t.rect.height}, EdgeStyle::Sunken);
        return;
    }
    ImGui::SetCursorScreenPos(t.pos);
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_BordersOuter | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_RowBg | ImGuiTableFlags_Resizable |
                                  ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("##report", columns, flags, t.size)) return;
    // Keeps the header row in place while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const ListColumn& column : c.Columns()) {
        // The width only starts the column off; after that ImGui keeps the width the user drags it
        // to. The minimum of 8 leaves a narrow column something to take hold of.
        ImGui::TableSetupColumn(Label(column.header), ImGuiTableColumnFlags_WidthFixed,
                                static_cast<float>(std::max(column.width, 8)));
    }
    // The headers are laid out one by one, and not with ImGui's call for the whole row, so that a
    // click on each can be sent to the dialog with its column number.
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    for (int column = 0; column < columns; ++column) {
        ImGui::TableSetColumnIndex(column);
        ImGui::PushID(column);
        ImGui::TableHeader(c.Columns()[column].header.c_str());
        if (ImGui::IsItemClicked()) {
            Queue(t, [id, column](Dialog& d) { d.UserColumnClick(id, column); });
        }
        ImGui::PopID();
    }

    // One height for all rows: the scrolling below and the clipper both compute positions from it,
    // so it must agree with the height given to TableNextRow.
    const float rowHeight = ImGui::GetTextLineHeight() + ImGui::GetStyle().CellPadding.y * 2;
    // Compared with the row last asked for, so that a request is carried out once and the user can
    // scroll freely afterwards. A negative row asks for nothing.
    if (c.ScrollRow() != t.state.scrollRow) {
        t.state.scrollRow = c.ScrollRow();
        if (t.state.scrollRow >= 0) {
            // Scrolled only as far as needed to show the row below the header.
            const float top = t.state.scrollRow * rowHeight;
            // In a table 200 high with 16-pixel rows, 168 remain. Row 20 has its top at 320 and
            // its bottom at 336, so from the start the list scrolls to 336 - 168 = 168; a row
            // already in view moves nothing.
            const float visible = ImGui::GetWindowHeight() - rowHeight * 2;
            const float scroll = ImGui::GetScrollY();
            if (top < scroll) ImGui::SetScrollY(top);
            if (top + rowHeight > scroll + visible) ImGui::SetScrollY(top + rowHeight - visible);
        }
    }
    // Only the rows in view are built, so the cost of a frame does not grow with the length of the
    // list.
    ImGuiListClipper clipper;
    clipper.Begin(c.RowCount(), rowHeight);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            ImGui::TableNextRow(0, rowHeight);
            ImGui::TableSetColumnIndex(0);
            ImGui::PushID(row);
            // An unlabelled item across all columns takes the clicks and shows the selection; the
            // cell texts are drawn over it.
            if (ImGui::Selectable("##row", c.IsRowSelected(row),
                                  ImGuiSelectableFlags_SpanAllColumns |
                                      ImGuiSelectableFlags_AllowItemOverlap |
                                      ImGuiSelectableFlags_AllowDoubleClick)) {
                ReportRowClicked(t, row);
            }
            for (int column = 0; column < columns; ++column) {
                if (column > 0) {
                    ImGui::TableSetColumnIndex(column);
                } else {
                    // Goes back to the line of the row's Selectable, which would otherwise push
                    // the first cell's text below it.
                    ImGui::SameLine(0, 0);
                }
                ImGui::TextUnformatted(Label(c.Cell(row, column)));
            }
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
    FocusFrame(t, t.pos, Plus(t.pos, t.size));
}

// Keeps ImGui's tab bar and the control's selection in step in both directions. A change by code
// becomes a request that the bar follows; a tab chosen by the user is sent to the dialog.
void ControlPainter::TabControl(const Target& t) {
    const Control& c = t.control;
    const int id = c.Id();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(t.pos);
    ImGui::PushClipRect(t.pos, Plus(t.pos, t.size), true);
    if (c.Selection() != t.state.tabShown) {
        // Chosen by code: the tab bar follows in the next frames.
        t.state.tabShown = c.Selection();
        t.state.tabRequest = c.Selection();
    }
    int shown = -1;
    if (ImGui::BeginTabBar("##tabs",
                           ImGuiTabBarFlags_NoTooltip | ImGuiTabBarFlags_FittingPolicyScroll)) {
        for (int i = 0; i < c.ItemCount(); ++i) {
            ImGui::PushID(i);
            // Set in each frame until the bar shows the requested tab, as it may take more than
            // one.
            const ImGuiTabItemFlags flags =
                i == t.state.tabRequest ? ImGuiTabItemFlags_SetSelected : 0;
            if (ImGui::BeginTabItem(Label(c.ItemText(i)), nullptr, flags)) {
                shown = i;
                ImGui::EndTabItem();
            }
            ImGui::PopID();
        }
        ImGui::EndTabBar();
    }
    const float barBottom = ImGui::GetCursorScreenPos().y;
    list.AddRect(ImVec2(t.pos.x, barBottom - 1), Plus(t.pos, t.size), ToImColor(0xA0A0A0));
    ImGui::PopClipRect();
    // While a request is open, a difference between bar and control means that the bar lags
    // behind. Without this case the old tab would be taken for the user's choice and sent back.
    if (t.state.tabRequest >= 0) {
        if (shown == t.state.tabRequest) t.state.tabRequest = -1;
    } else if (shown >= 0 && c.Selection() >= 0 && shown != c.Selection()) {
        // Noted at once, so that the control's new selection is not mistaken for a change by code.
        // If the user goes from tab 0 to 2, the next frame finds 2 in both places. If the gate
        // dropped the action, the control still says 0, which differs from 2, and the bar is sent
        // back to tab 0.
        t.state.tabShown = shown;
        Queue(t, [id, shown](Dialog& d) { d.UserSelect(id, shown); });
    }
}

void ControlPainter::Slider(const Target& t) {
    const Control& c = t.control;
    const int id = c.Id();
    ImGui::SetCursorScreenPos(t.pos);
    // During a drag the value comes from the state, because the control learns of it only at the
    // end and its own position would pull the knob back.
    int value = t.state.sliderActive ? t.state.sliderValue : c.Pos();
    // Trackbars show no number.
    if (c.HasStyle(Vertical)) {
        // A vertical track bar has the range's minimum at the top, ImGui's slider at the bottom.
        int shown = c.RangeMin() + c.RangeMax() - value;
        ImGui::VSliderInt("##slider", t.size, &shown, c.RangeMin(), c.RangeMax(), "");
        // The same mirroring undoes itself: in a range of 0 to 10 the value 3 is shown as 7, and 7
        // turns back into 3.
        value = c.RangeMin() + c.RangeMax() - shown;
    } else {
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(ImGui::GetStyle().FramePadding.x,
                                   FramePaddingFor(t.size.y, ImGui::GetFontSize())));
        ImGui::SetNextItemWidth(t.size.x);
        ImGui::SliderInt("##slider", &value, c.RangeMin(), c.RangeMax(), "");
        ImGui::PopStyleVar();
    }
    if (ImGui::IsItemActive()) {
        t.state.sliderActive = true;
        t.state.sliderValue = value;
    }
    // The dialog gets one move with the final value when the slider is let go, not one for each
    // step of the drag.
    if (ImGui::IsItemDeactivated() && t.state.sliderActive) {
        t.state.sliderActive = false;
        Queue(t, [id, value](Dialog& d) { d.UserMoveSlider(id, value); });
    }
    FocusFrame(t, t.pos, Plus(t.pos, t.size));
}

void ControlPainter::ProgressBar(const Target& t) {
    const Control& c = t.control;
    const int span = c.RangeMax() - c.RangeMin();
    // An empty or reversed range shows an empty bar instead of dividing by zero. Position 50 in a
    // range of 0 to 200 gives 0.25.
    const float fraction = span > 0 ? static_cast<float>(c.Pos() - c.RangeMin()) / span : 0.0f;
    ImGui::SetCursorScreenPos(t.pos);
    // The empty text keeps ImGui from writing the percentage on the bar.
    ImGui::ProgressBar(fraction, t.size, "");
}

void ControlPainter::DatePicker(const Target& t) {
    const Control& c = t.control;
    ImGui::PushStyleVar(
        ImGuiStyleVar_FramePadding,
        ImVec2(ImGui::GetStyle().FramePadding.x, FramePaddingFor(t.size.y, ImGui::GetFontSize())));
    ImGui::SetCursorScreenPos(t.pos);
    const float frameHeight = ImGui::GetFrameHeight();
    const std::string text = FormatDate(c.Date());
    if (ImGui::Button(text.c_str(), ImVec2(t.size.x, frameHeight))) {
        // Each opening starts at the month of the control's date; paging through months changes
        // these two values and not the control.
        t.state.calendarYear = c.Date().year;
        t.state.calendarMonth = c.Date().month;
        ImGui::OpenPopup("##calendar");
        if (t.dialog.FocusId() != c.Id()) {
            const int id = c.Id();
            Queue(t, [id](Dialog& d) { d.UserFocus(id); });
        }
    }
    FocusFrame(t, Plus(t.pos, {3, 3}), Plus(t.pos, {t.size.x - 3, frameHeight - 3}));
    ImGui::PopStyleVar();
    ImGui::SetNextWindowPos(ImVec2(t.pos.x, t.pos.y + frameHeight));
    if (ImGui::BeginPopup("##calendar")) {
        Calendar(t);
        ImGui::EndPopup();
    }
}

// Draws the month held in the state and sends the picked day to the dialog. Year and month are
// references, so the arrow buttons change the state, and the rest of this frame already shows the
// new month.
void ControlPainter::Calendar(const Target& t) {
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    int& year = t.state.calendarYear;
    int& month = t.state.calendarMonth;
    if (ImGui::ArrowButton("##previous", ImGuiDir_Left)) {
        // Shifts from day 1, which every month has; going back from January 2024 gives December
        // 2023.
        const LocalTime shifted = ShiftDate({year, month, 1}, 0, -1);
        year = shifted.year;
        month = shifted.month;
    }
    ImGui::SameLine();
    const std::string heading = std::to_string(year) + "年" + std::to_string(month) + "月";
    ImGui::TextUnformatted(Label(heading));
    ImGui::SameLine();
    if (ImGui::ArrowButton("##next", ImGuiDir_Right)) {
        const LocalTime shifted = ShiftDate({year, month, 1}, 0, 1);
        year = shifted.year;
        month = shifted.month;
    }
    const float cell = ImGui::GetFontSize() * 2;
    for (int w = 0; w < 7; ++w) {
        // The offset counts from the window's left edge, so the padding is added to line up with
        // the first column. A 12-pixel font gives cells of 24 and steps of 26 pixels.
        if (w > 0) ImGui::SameLine(w * (cell + 2) + ImGui::GetStyle().WindowPadding.x);
        ImGui::TextUnformatted(Label(kWeekdays[w]));
    }
    const LocalTime& current = t.control.Date();
    const int first = WeekdayOf(year, month, 1);
    const int id = t.control.Id();
    for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        // In a month that starts on a Friday (5), day 1 is in column 5, day 2 in column 6 and day
        // 3 in column 0. There no SameLine is called, so the button starts a new line.
        const int column = (first + day - 1) % 7;
        const float x = column * (cell + 2) + ImGui::GetStyle().WindowPadding.x;
        if (day == 1) {
            ImGui::SetCursorPosX(x);  // the first week starts on a line of its own
        } else if (column > 0) {
            ImGui::SameLine(x);
        }
        const bool isCurrent = current.year == year && current.month == month && current.day == day;
        if (isCurrent)
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
        if (ImGui::Button(std::to_string(day).c_str(), ImVec2(cell, 0))) {
            // Starts from the present date, so that whatever it holds beside the four fields set
            // here is kept.
            LocalTime picked = current;
            picked.year = year;
            picked.month = month;
            picked.day = day;
            picked.weekday = WeekdayOf(year, month, day);
            Queue(t, [id, picked](Dialog& d) { d.UserPickDate(id, picked); });
            // Unlike a Selectable, a button does not close the popup it is in.
            ImGui::CloseCurrentPopup();
        }
        if (isCurrent) ImGui::PopStyleColor();
    }
}

// Tries the possible contents in order: a message box's icon, an image, the control's own widget,
// and last an empty sunken frame. The image number has two meanings: in a message box it carries
// the icon bits, elsewhere it names an image.
void ControlPainter::Picture(const Target& t) {
    const Control& c = t.control;
    ImDrawList& list = *ImGui::GetWindowDrawList();
    if (t.dialog.TemplateId() == MessageBoxDialog::kTemplateId) {
        DrawMessageIcon(list, fonts_.Font(), t.pos, t.size, c.Image());
        return;
    }
    // A left press reaches the dialog with its point in the picture's pixels. The picture is an
    // item of its own, so that the press does not start moving the window.
    if (c.IsEnabled()) {
        ImGui::SetCursorScreenPos(t.pos);
        ImGui::InvisibleButton("##picture", t.size);
        // True in the frame of the press and not of the release. The recorded press position is
        // used, relative to the picture's corner and cut to whole pixels.
        if (ImGui::IsItemActivated()) {
            const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
            const int id = c.Id();
            const int x = static_cast<int>(press.x - t.pos.x);
            const int y = static_cast<int>(press.y - t.pos.y);
            Queue(t, [id, x, y](Dialog& d) { d.UserClickPicture(id, x, y); });
        }
    }
    if (const GuiImages::Image* image = c.Image() != 0 ? images_.Find(c.Image()) : nullptr) {
        // The image is drawn in its own size from the upper left corner; what goes beyond the
        // control is clipped, not scaled down.
        list.PushClipRect(t.pos, Plus(t.pos, t.size), true);
        list.AddImage(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image->texture)), t.pos,
            Plus(t.pos,
                 ImVec2(static_cast<float>(image->width), static_cast<float>(image->height))));
        list.PopClipRect();
        return;
    }
    ImGuiSurface surface(list, fonts_, t.pos, t.size, dpi_);
    if (c.HasStyle(OwnerDraw) && c.Widget()) {
        c.Widget()->Draw(surface, c,
                         {{0, 0, t.rect.width, t.rect.height}, t.focused, false, !c.IsEnabled()});
        return;
    }
    surface.DrawEdge({0, 0, t.rect.width, t.rect.height}, EdgeStyle::Sunken);
}

}  // namespace vq
