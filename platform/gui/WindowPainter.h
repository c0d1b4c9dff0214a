#pragma once

// Draws the framework's windows with ImGui, one frame at a time, and turns what the user does
// with their controls into actions for after the frame (Dialog::User...). Each top-level window
// is an ImGui window whose client area lies at the window's placement; its child windows (tab
// pages) are drawn inside it; a dialog's controls are drawn in template order at their
// rectangles. The dialog that has the keyboard focus keeps its focused edit active in ImGui, so
// typing goes where the dialog's focus is; Tab and the other dialog keys are the host's.

#include <imgui.h>

#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Dialog.h"
#include "platform/gui/InputGate.h"
#include "platform/gui/WindowRegistry.h"

namespace vq {

class GuiFonts;
class GuiImages;

// What one frame of drawing needs, and what it reports back.
struct PaintFrame {
    const InputGate& gate;
    const WindowRegistry& registry;
    ActionQueue& actions;
    Rect workArea;
    // The dialog that has the keyboard focus (a tab page, perhaps); none: the 3-D area.
    Dialog* keyboardDialog = nullptr;
    // A mouse button went down or up this frame, or is held: no edit is activated by code.
    bool mouseActive = false;

    // Reported: the top-level window ImGui has focused, the dialog the user pressed a control
    // of, and the control under the pointer that has a widget (for the hover time).
    Window* focusedTop = nullptr;
    Dialog* pressed = nullptr;
    Dialog* hoverDialog = nullptr;
    int hoverId = 0;
};

// Where a top-level window is drawn: its frame (title bar included) in window pixels, and
// whether its client scrolls because the window is larger than the work area (or than the part
// of it the window is kept in). A dialog taller than that keeps its bottom row of buttons (OK,
// キャンセル, 閉じる, ...) at the bottom of its frame while the rest scrolls above it, so the
// buttons that end it stay within reach.
struct WindowFrame {
    Rect frame;
    bool scrollX = false;
    bool scrollY = false;
    // The client's rows from this one down stay in view; -1: none do.
    int pinnedTop = -1;
    // The part of the client seen at once, scroll bars and title bar left out.
    int viewWidth = 0;
    int viewHeight = 0;
};

// The part of a client a drawing pass takes: the controls whose top lies in [from, to) of its
// rows, and its child windows with the rows above `to`.
struct ClientRows {
    int from = std::numeric_limits<int>::min();
    int to = std::numeric_limits<int>::max();
};

class WindowPainter {
public:
    WindowPainter(GuiFonts& fonts, GuiImages& images, int dpi);

    // Draws the top-level windows; later ones lie in front. focusRequest: the window to give
    // ImGui's focus this frame (none: leave it).
    void Draw(const std::vector<Window*>& topLevel, Window* focusRequest, PaintFrame& frame);
    // The frame of the window as it is drawn in the work area, or in the part of it the window
    // is kept in (Window::KeptIn); titleHeight 0: no title bar.
    static WindowFrame FrameOf(const Window& window, float titleHeight, const Rect& workArea);
    // The part of the work area the window is kept in: its own where that lies in the work area,
    // or the whole work area.
    static Rect AreaOf(const Window& window, const Rect& workArea);
    // Where a dialog's bottom row of push buttons begins in its client (with a few pixels of
    // space above it), when no other control or child window reaches into that row from above.
    static std::optional<int> ButtonRowTop(const Window& window);
    // Forgets the drawing state of a window that is gone.
    void Forget(const Window& window);

    // Per-control state that ImGui keeps between frames for us.
    struct ControlState {
        std::string edit;  // the edit's text while the user types
        int focusRequestFrame = -100;
        int tabShown = -2;       // the tab selection last seen
        int tabRequest = -1;     // a selection set by code, waiting for the tab bar
        int scrollRow = -1;      // the report list's scroll request last served
        int listSelection = -2;  // the list's selection last seen
        int anchorRow = -1;      // start of a shift-click range
        bool sliderActive = false;
        int sliderValue = 0;
        int calendarYear = 0;  // the month the date picker's calendar shows
        int calendarMonth = 0;
    };
    struct WindowState {
        ImVec2 framePos{-1e9f, -1e9f};  // where we last put or found the ImGui window
        int syncedFocus = 0;
        ImGuiID activeEdit = 0;     // the ImGui id of this dialog's edit that was active
        int activeEditControl = 0;  // and its control id
        std::unordered_map<int, ControlState> controls;
    };

private:
    void DrawTopLevel(Window& window, bool focus, PaintFrame& frame);
    void DrawClient(Window& window, ImVec2 origin, bool hasKeyboard, PaintFrame& frame,
                    ClientRows rows = {});
    void DrawDialog(Dialog& dialog, ImVec2 origin, bool hasKeyboard, PaintFrame& frame,
                    ClientRows rows = {});
    void KeepInWorkArea(Window& window, float titleHeight, const Rect& workArea);

    GuiFonts& fonts_;
    GuiImages& images_;
    int dpi_;
    std::unordered_map<const Window*, WindowState> states_;
};

}  // namespace vq
