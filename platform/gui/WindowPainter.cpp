/*
 * Draws the windows as ImGui windows each frame and carries the user's dragging and closing back
 * into them. DrawTopLevel first fits a window to the work area, then opens its ImGui window and
 * hands the client area to DrawClient, which recurses into child windows; DrawDialog passes the
 * controls to ControlPainter. states_ keeps focus and position between frames under the window's
 * address, so Forget must run before that address can be used again, or a new window would inherit
 * old state. A click on the close box is queued in frame.actions, not carried out while drawing.
 */
#include "platform/gui/WindowPainter.h"

#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/MessageService.h"
#include "platform/gui/ControlMetrics.h"
#include "platform/gui/ControlPainter.h"
#include "platform/gui/GuiFonts.h"
#include "platform/gui/ImGuiSurface.h"

namespace vq {
namespace {

constexpr ImGuiWindowFlags kFixedWindow =
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
// A title bar stays this many pixels inside the work area, so the window can be dragged back.
constexpr int kReachable = 40;
// Space kept above a dialog's bottom row of buttons where it stays in view.
constexpr int kRowSpace = 6;

ImVec2 Add(ImVec2 origin, int x, int y) {
    return {origin.x + static_cast<float>(x), origin.y + static_cast<float>(y)};
}

}  // namespace

WindowPainter::WindowPainter(GuiFonts& fonts, GuiImages& images, int dpi)
    : fonts_(fonts), images_(images), dpi_(dpi) {}

void WindowPainter::Forget(const Window& window) {
    states_.erase(&window);
}

void WindowPainter::Draw(const std::vector<Window*>& topLevel, Window* focusRequest,
                         PaintFrame& frame) {
    for (Window* window : topLevel) DrawTopLevel(*window, window == focusRequest, frame);
}

// An empty KeptIn sets no limit, and one that lies wholly outside the work area is ignored, so
// there is still a place to put the window.
Rect WindowPainter::AreaOf(const Window& window, const Rect& workArea) {
    const Rect& kept = window.KeptIn();
    if (kept.IsEmpty()) return workArea;
    const int left = std::max(kept.x, workArea.x);
    const int top = std::max(kept.y, workArea.y);
    const Rect area{left, top, std::min(kept.Right(), workArea.Right()) - left,
                    std::min(kept.Bottom(), workArea.Bottom()) - top};
    return area.IsEmpty() ? workArea : area;
}

// Works out the outer frame, title bar included, without moving the window; Placement is the
// client area, so the frame starts a title height above it. For a client of 400 x 700, a title of
// 20, a scroll bar of 14 and a work area of 1000 x 600, the height of 720 is too much: the frame
// becomes 414 x 600 with a vertical bar, and the view is 400 x 580.
WindowFrame WindowPainter::FrameOf(const Window& window, float titleHeight, const Rect& workArea) {
    const Rect work = workArea.IsEmpty() ? workArea : AreaOf(window, workArea);
    const Rect& p = window.Placement();
    const int title = static_cast<int>(titleHeight);
    WindowFrame f{{p.x, p.y - title, p.width, p.height + title}, false, false};
    f.viewWidth = p.width;
    f.viewHeight = p.height;
    // Without a work area there is no limit, so the window keeps its full size and does not
    // scroll.
    if (work.IsEmpty()) return f;
    const int scrollbar = static_cast<int>(ImGui::GetStyle().ScrollbarSize);
    if (f.frame.height > work.height) {
        f.scrollY = true;
        f.frame.y = work.y;
        f.frame.height = work.height;
        f.frame.width += scrollbar;
    }
    if (f.frame.width > work.width) {
        f.scrollX = true;
        f.frame.x = work.x;
        f.frame.width = work.width;
        // The horizontal bar would cover part of the client, so the frame grows by it, and that
        // alone can make the vertical bar necessary. With the vertical bar already there, the
        // height is at its limit.
        if (!f.scrollY) {
            f.frame.height += scrollbar;
            if (f.frame.height > work.height) {
                f.scrollY = true;
                f.frame.y = work.y;
                f.frame.height = work.height;
            }
        }
    }
    f.viewWidth = f.frame.width - (f.scrollY ? scrollbar : 0);
    f.viewHeight = f.frame.height - title - (f.scrollX ? scrollbar : 0);
    if (f.scrollY) {
        // The row stays in view when half the frame is left for the rest to scroll in.
        const std::optional<int> row = ButtonRowTop(window);
        // With a view height of 580, a row starting at 644 in a client 700 high takes 56 pixels,
        // well under the 290 allowed, and is pinned.
        if (row && p.height - *row <= f.viewHeight / 2) f.pinnedTop = *row;
    }
    return f;
}

// Finds where the client can be cut so that the button row stays below and everything else above,
// or nothing when there is no such cut. Buttons at y 300 under a control ending at 280 give
// max(280, 294) = 294; if that control ends at 297, the result is 297, so the cut does not go
// through it.
std::optional<int> WindowPainter::ButtonRowTop(const Window& window) {
    const auto* dialog = dynamic_cast<const Dialog*>(&window);
    if (!dialog) return std::nullopt;
    std::vector<Rect> shown;
    for (const Control& control : dialog->Items()) {
        if (!control.IsVisible()) continue;
        const Rect r = DialogUnitsToPixels(control.Rectangle());
        // The host lays out controls without a rectangle of their own below all others.
        if (r.IsEmpty()) return std::nullopt;
        shown.push_back(r);
    }
    // The lowest push button, and those beside it.
    int lowest = -1;
    for (const Control& control : dialog->Items()) {
        if (control.IsVisible() && control.Kind() == ControlKind::PushButton) {
            lowest = std::max(lowest, DialogUnitsToPixels(control.Rectangle()).y);
        }
    }
    if (lowest < 0) return std::nullopt;
    // A button that reaches below the lowest one's top stands beside it. A taller neighbour
    // starting at 290 against 300 moves the row's top up to 290.
    int top = lowest;
    for (const Control& control : dialog->Items()) {
        const Rect r = DialogUnitsToPixels(control.Rectangle());
        if (control.IsVisible() && control.Kind() == ControlKind::PushButton &&
            r.Bottom() > lowest) {
            top = std::min(top, r.y);
        }
    }
    // Child windows (tab pages) scroll whole, above the row.
    for (const Window* child : window.Children()) {
        if (child->IsVisible()) shown.push_back(child->Placement());
        if (child->IsVisible() && child->Placement().Bottom() > top) return std::nullopt;
    }
    int above = 0;
    for (const Rect& r : shown) {
        // Something that crosses the row's top, such as a tall list beside the buttons, would be
        // split by the cut. What starts at or below the top belongs to the row.
        if (r.y < top && r.Bottom() > top) return std::nullopt;
        if (r.Bottom() <= top) above = std::max(above, r.Bottom());
    }
    return std::max(above, top - kRowSpace);
}

void WindowPainter::KeepInWorkArea(Window& window, float titleHeight, const Rect& workArea) {
    if (workArea.IsEmpty()) return;
    const Rect work = AreaOf(window, workArea);
    Rect p = window.Placement();
    const int title = static_cast<int>(titleHeight);
    // Only the scroll flags and the frame's width are used here. They follow from sizes, so it
    // does not matter that the position in f is still the old one.
    const WindowFrame f = FrameOf(window, titleHeight, workArea);
    // A window larger than the work area (or the part of it the window is kept in) lies against
    // its top and left edges and scrolls.
    if (f.scrollY) {
        p.y = work.y + title;
    } else {
        // The inner max keeps the upper bound from falling below the lower one in a very low work
        // area, for which std::clamp is undefined.
        p.y = std::clamp(p.y, work.y + title, std::max(work.y + title, work.Bottom() - kReachable));
    }
    if (f.scrollX) {
        p.x = work.x;
    } else if (f.scrollY) {
        // The scroll bar widens the frame; the whole frame stays in view.
        p.x = std::clamp(p.x, work.x, std::max(work.x, work.Right() - f.frame.width));
    } else {
        // A window 300 wide in a work area from 0 to 1000 may have x from -260 to 960, which
        // leaves 40 pixels in view on either side.
        p.x = std::clamp(p.x, work.x - p.width + kReachable,
                         std::max(work.x - p.width + kReachable, work.Right() - kReachable));
    }
    if (!(p == window.Placement())) window.SetPlacement(p);
}

void WindowPainter::DrawTopLevel(Window& window, bool focus, PaintFrame& frame) {
    auto* dialog = dynamic_cast<Dialog*>(&window);
    const bool open = frame.gate.WindowOpen(window);
    const std::string& title = window.Title();
    const bool hasTitle = dialog && !title.empty();
    const float titleHeight = hasTitle ? TitleBarHeight(ImGui::GetFontSize()) : 0.0f;
    // Comes before the placement and frame are read below, so this frame already shows the
    // corrected position.
    KeepInWorkArea(window, titleHeight, frame.workArea);

    WindowState& state = states_[&window];
    const Rect& p = window.Placement();
    const WindowFrame f = FrameOf(window, titleHeight, frame.workArea);
    const ImVec2 framePos(static_cast<float>(f.frame.x), static_cast<float>(f.frame.y));
    // state.framePos is where ImGui had the window last frame. The position is forced only when it
    // differs from that; forcing it every frame would undo a drag before it could be read back.
    if (framePos.x != state.framePos.x || framePos.y != state.framePos.y) {
        ImGui::SetNextWindowPos(framePos, ImGuiCond_Always);
    }
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(f.frame.width), static_cast<float>(f.frame.height)),
        ImGuiCond_Always);
    const bool scrolls = f.scrollX || f.scrollY;
    if (scrolls) {
        // The scroll range is set from the client size, because the items submitted do not show
        // it: some are skipped and a pinned row is drawn elsewhere.
        ImGui::SetNextWindowContentSize(
            ImVec2(static_cast<float>(p.width), static_cast<float>(p.height)));
    }
    if (focus) ImGui::SetNextWindowFocus();

    ImGuiWindowFlags flags = kFixedWindow;
    if (scrolls) flags &= ~(ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (f.scrollX) flags |= ImGuiWindowFlags_HorizontalScrollbar;
    if (!hasTitle) flags |= ImGuiWindowFlags_NoTitleBar;
    if (!dialog) {
        // Popups that paint themselves (hints) never take the pointer or the focus.
        flags |= ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                 ImGuiWindowFlags_NoBackground;
    }
    if (!open) flags |= ImGuiWindowFlags_NoInputs;
    fonts_.Want(title);
    // ImGui takes the window's identity from "###" onwards, so a changed title keeps the same
    // window, and equal titles are told apart by the serial.
    const std::string label = title + "###vq" + std::to_string(frame.registry.Serial(&window));
    bool keepOpen = true;
    // No padding puts the client origin in the inner corner, and the minimum of 1 admits very
    // small windows. Both are popped right after Begin, so child windows and controls do not
    // inherit them.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin(label.c_str(), hasTitle && open ? &keepOpen : nullptr, flags);
    ImGui::PopStyleVar(2);
    // Repeated every frame in drawing order, so of several such windows the last one drawn ends up
    // in front.
    if (window.IsTopmost() || (dialog && dialog->IsModal())) {
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    }
    const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    if (focused && dialog) frame.focusedTop = &window;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    if (f.pinnedTop < 0 || !dialog) {
        DrawClient(window, origin, focused, frame);
    } else {
        // The rest scrolls in the frame above the button row, which stays at its bottom, drawn
        // over its own background; what scrolls behind the row is neither seen nor hit.
        const ImRect inner = ImGui::GetCurrentWindow()->InnerRect;
        const float rowY = inner.Max.y - static_cast<float>(p.height - f.pinnedTop);
        ImGui::PushClipRect(inner.Min, ImVec2(inner.Max.x, rowY), true);
        DrawClient(window, origin, focused, frame, {.to = f.pinnedTop});
        ImGui::PopClipRect();
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(inner.Min.x, rowY), inner.Max,
                                                  ImGui::GetColorU32(ImGuiCol_WindowBg));
        // DrawDialog and not DrawClient: the child windows were already submitted with the
        // scrolled part and must not come twice.
        DrawDialog(*dialog, ImVec2(origin.x, rowY - static_cast<float>(f.pinnedTop)), focused,
                   frame, {.from = f.pinnedTop});
    }

    const ImVec2 pos = ImGui::GetWindowPos();
    if (pos.x != framePos.x || pos.y != framePos.y) {
        // Dragged by its title bar.
        window.MoveTo(static_cast<int>(pos.x), static_cast<int>(pos.y + titleHeight));
    }
    // Kept as ImGui reports it, after any drag, for the comparison in the next frame.
    state.framePos = pos;
    ImGui::End();

    // The close box shows on any open window with a title, but a busy scope may still bar the
    // cancel command, so the gate is asked again. The command is queued because it could change
    // the windows that are still being drawn.
    if (!keepOpen && dialog && frame.gate.CommandOpen(*dialog, IdCancel)) {
        frame.actions.AddFor(window,
                             [](Window& w) { static_cast<Dialog&>(w).UserCommand(IdCancel); });
        frame.pressed = dialog;
    }
}

// The window is drawn before its children, so they lie on top of it. hasKeyboard goes down
// unchanged; DrawDialog narrows it to the one dialog that has the keyboard.
void WindowPainter::DrawClient(Window& window, ImVec2 origin, bool hasKeyboard, PaintFrame& frame,
                               ClientRows rows) {
    if (auto* dialog = dynamic_cast<Dialog*>(&window)) {
        DrawDialog(*dialog, origin, hasKeyboard, frame, rows);
    } else {
        const Rect& p = window.Placement();
        ImGuiSurface surface(*ImGui::GetWindowDrawList(), fonts_, origin,
                             ImVec2(static_cast<float>(p.width), static_cast<float>(p.height)),
                             dpi_);
        window.Paint(surface);
    }
    for (Window* child : window.Children()) {
        const std::uint64_t serial = frame.registry.Serial(child);
        if (serial == 0 || !child->IsVisible()) continue;
        const Rect& c = child->Placement();
        if (c.y >= rows.to) continue;
        ImGui::SetCursorScreenPos(Add(origin, c.x, c.y));
        const std::string id = "##child" + std::to_string(serial);
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
        if (!frame.gate.WindowOpen(*child)) flags |= ImGuiWindowFlags_NoInputs;
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::BeginChild(id.c_str(),
                          ImVec2(static_cast<float>(c.width), static_cast<float>(c.height)), false,
                          flags);
        ImGui::PopStyleVar();
        // The row limits are in the parent's coordinates, so they are not passed on to the child.
        DrawClient(*child, ImGui::GetCursorScreenPos(), hasKeyboard, frame);
        ImGui::EndChild();
    }
}

// Runs twice a frame for a dialog with a pinned row, once for each part. The first run settles a
// focus change, and the second then finds syncedFocus up to date.
void WindowPainter::DrawDialog(Dialog& dialog, ImVec2 origin, bool hasKeyboard, PaintFrame& frame,
                               ClientRows rows) {
    WindowState& state = states_[&dialog];
    const bool keyboardHere = hasKeyboard && frame.keyboardDialog == &dialog;
    const bool focusChanged = dialog.FocusId() != state.syncedFocus;
    if (focusChanged) {
        // The focus moved away from the edit the user was typing into: ImGui lets go of it.
        if (state.activeEdit != 0 && state.activeEditControl != dialog.FocusId()) {
            // Another widget may have become active since; only the edit's own id is cleared.
            if (ImGui::GetActiveID() == state.activeEdit) ImGui::ClearActiveID();
            state.activeEdit = 0;
        }
        state.syncedFocus = dialog.FocusId();
    }

    ControlPainter painter(fonts_, images_, dpi_, frame);
    const Rect client = dialog.Placement();
    int nextFreeY = 8;
    const std::vector<Control>& controls = dialog.Items();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& control = controls[i];
        Rect rect = DialogUnitsToPixels(control.Rectangle());
        if (rect.IsEmpty()) {
            // Laid out by the host: one row each, below everything placed so far.
            rect = {8, nextFreeY, std::max(client.width - 16, 1),
                    static_cast<int>(ImGui::GetFrameHeight())};
        }
        // Done before the visibility and row tests, so hidden controls keep their place and both
        // passes get the same layout. A control ending at 40 puts the next free row at 44.
        nextFreeY = std::max(nextFreeY, rect.Bottom() + 4);
        if (!control.IsVisible() || rect.y < rows.from || rect.y >= rows.to) continue;
        // The index is both the ImGui id and the key of the control's state. Controls sharing an
        // id stay apart, but the state belongs to the position in Items, not to the control.
        ImGui::PushID(static_cast<int>(i));
        ControlPainter::Target target{
            dialog,
            control,
            rect,
            Add(origin, rect.x, rect.y),
            ImVec2(static_cast<float>(rect.width), static_cast<float>(rect.height)),
            state.controls[static_cast<int>(i)],
            state,
            keyboardHere,
            keyboardHere && dialog.FocusId() == control.Id()};
        painter.Draw(target);
        ImGui::PopID();
    }
}

}  // namespace vq
