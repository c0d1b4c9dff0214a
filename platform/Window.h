#pragma once

// The framework's window: a top-level or child window that the GUI host draws. Dialogs are
// windows built from a template; a few small windows (hint popups) paint themselves. The state
// lives here, headless; the host reads it every frame.

#include <string>
#include <vector>

#include "platform/DrawSurface.h"

namespace vq {

class Dialog;
class Window;

// What the framework asks of the GUI host. The host keeps the created windows, draws the
// visible ones every frame (a dialog from its controls, any other window through Paint), feeds
// the user's input to the dialogs (Dialog::User...) and runs modal dialogs in a nested loop.
// Without a host (batch mode) nothing is drawn and a modal dialog ends at once with IdCancel.
// The host is found in the application context and must outlive the windows it was told of.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void WindowCreated(Window& window) = 0;
    virtual void WindowDestroyed(Window& window) = 0;
    // Brings the window to the front of its band and gives it the keyboard focus.
    virtual void ActivateWindow(Window& window) = 0;
    // Runs the created, shown dialog until it has ended (Dialog::HasEnded).
    virtual void RunModal(Dialog& dialog) = 0;
};

class Window {
public:
    explicit Window(Window* owner = nullptr) : owner_(owner) {}
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool IsCreated() const { return created_; }

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // Placement in pixels: on the screen for a top-level window, in the parent's client area
    // for a child window. The rectangle is the client area; the host adds its own frame.
    const Rect& Placement() const { return placement_; }
    void SetPlacement(const Rect& rect) { placement_ = rect; }
    void MoveTo(int x, int y);
    // The client area on the screen.
    Rect ScreenRect() const;
    // The part of the main window's work area a top-level window's frame is kept in, and where
    // its client scrolls when the window is larger (a panel without the room to stand whole
    // below the tool bar keeps to the room below it). Empty: the whole work area.
    const Rect& KeptIn() const { return keptIn_; }
    void KeepIn(const Rect& area) { keptIn_ = area; }

    bool IsVisible() const { return visible_; }
    void Show(bool show) { visible_ = show; }
    // Topmost windows stay in front of all others.
    bool IsTopmost() const { return topmost_; }
    void SetTopmost(bool topmost) { topmost_ = topmost; }

    // The window a modal dialog is centred on (none: the screen).
    Window* Owner() const { return owner_; }
    // A child window lies inside its parent and is drawn with it; none: a top-level window.
    Window* Parent() const { return parent_; }
    void SetParent(Window* parent);
    const std::vector<Window*>& Children() const { return children_; }

    // Brings the window to the front and gives it the keyboard focus.
    void Activate();

    // Windows other than dialogs draw their client area (at 0, 0) here.
    virtual void Paint(DrawSurface& surface);

protected:
    // Registers the window with the GUI host; DestroyWindow takes it back (also on deletion).
    void CreateWindow();
    void DestroyWindow();

private:
    Window* owner_;
    Window* parent_ = nullptr;
    std::vector<Window*> children_;
    WindowHost* host_ = nullptr;
    std::string title_;
    Rect placement_;
    Rect keptIn_;
    bool created_ = false;
    bool visible_ = false;
    bool topmost_ = false;
};

}  // namespace vq
