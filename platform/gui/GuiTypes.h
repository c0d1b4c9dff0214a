#pragma once

// What the shell hands the GUI host: the main menu, the handlers of the 3-D area and the key
// hook. Mouse buttons, special keys and modifier bits use GLUT's values, so the shell's handlers
// read like GLUT callbacks; they run after the frame, never inside a GLUT callback.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// One entry of the main menu: a command, a submenu (items not empty) or a separator.
struct MenuItem {
    std::string text;
    int command = 0;
    std::vector<MenuItem> items;
    bool separator = false;
    bool enabled = true;

    static MenuItem Command(std::string text, int command) {
        return {std::move(text), command, {}, false, true};
    }
    static MenuItem Submenu(std::string text, std::vector<MenuItem> items) {
        return {std::move(text), 0, std::move(items), false, true};
    }
    static MenuItem Separator() { return {{}, 0, {}, true, true}; }
};

// Modifier bits of mouse and key events (GLUT_ACTIVE_SHIFT, _CTRL, _ALT).
enum KeyModifier : int { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct KeyEvent {
    // A character (Backspace 8, Tab 9, Enter 13, Escape 27, Delete 127) or, with special set,
    // a GLUT_KEY_ code.
    int key = 0;
    bool special = false;
    bool down = true;
    int modifiers = 0;
    int x = 0;  // the pointer in the 3-D area
    int y = 0;
};

struct MouseEvent {
    int button = 0;  // GLUT_LEFT_BUTTON, GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON
    bool down = true;
    int x = 0;  // in the 3-D area, origin at its top-left corner
    int y = 0;
    int modifiers = 0;
};

// What is drawn over the 3-D area's picture and under the windows: pixels of the area, origin
// at its top-left corner; colours with red in the low byte.
class ViewOverlay {
public:
    virtual ~ViewOverlay() = default;
    // A one-pixel outline through both corners.
    virtual void Rectangle(int x0, int y0, int x1, int y1, std::uint32_t color) = 0;
    // UTF-8 text whose line starts at the point, the point at the bottom of the line (where a
    // raster position puts a bitmap text).
    virtual void Text(int x, int y, std::string_view text, std::uint32_t color) = 0;
};

// The 3-D area. Each handler may be empty.
struct ViewHandlers {
    // Draws the area; the viewport and the scissor box are set to it. Called for the first frame,
    // after the area's size changed and after GuiHost::InvalidateView; other frames show the
    // picture it drew last. While a long operation runs, changes are drawn at most twice a
    // second and never for more than a fifth of the time.
    std::function<void(int width, int height)> draw;
    // The area got a new size (also once at start).
    std::function<void(int width, int height)> reshape;
    std::function<void(const MouseEvent&)> mouse;
    // The pointer moved over the area, or anywhere while a button pressed in it is held;
    // buttons: bit 0 left, bit 1 middle, bit 2 right.
    std::function<void(int x, int y, int buttons)> motion;
    // delta +1 for a wheel step away from the user, -1 towards.
    std::function<void(int delta, int x, int y)> wheel;
    // Keys while the 3-D area has the keyboard focus and no text field wants them.
    std::function<void(const KeyEvent&)> key;
    // Draws over the area's picture every frame (a rubber band, labels).
    std::function<void(ViewOverlay& overlay)> overlay;
};

// Sees every key first (like a thread keyboard hook); true keeps it from going on to the 3-D
// area or to the dialog's own key handling (Tab, Enter, Escape, the arrows). It runs after the
// frame in which the key came, like every handler; a character it keeps has already reached a
// text field. While a modal dialog or a long operation runs, keys bypass it.
using KeyHook = std::function<bool(const KeyEvent&)>;

}  // namespace vq
