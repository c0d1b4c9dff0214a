#pragma once

// The GUI host: one freeglut window whose 3-D area the shell draws, with Dear ImGui drawing the
// main menu bar, the status bar and every framework window over it (panels, the floating tool
// bar, modal dialogs, message boxes, the file and folder choosers). The window is the desktop
// of the framework's windows: their placements are pixels of its client area.
//
// The host runs its own loop around glutMainLoopEvent. The GLUT callbacks only record input;
// each frame takes some of it, draws, and leaves what the user did as actions that run after
// the frame. A handler may therefore open a modal dialog, whose nested loop runs the same
// frames. A long operation that pumps messages (through the context's pump) runs frames in
// which only redrawing and its progress window's cancel button are processed.
//
// The shell uses it like this:
//
//     vq::GuiHost host(vq::Context(), {title, width, height, glutArguments});
//     host.SetViewHandlers({.draw = ..., .mouse = ..., .key = ...});
//     host.SetMenu(menu, [&](int command) { dialogManager.OnMenuCommand(command); });
//     host.SetStatusPanes({0, 120, 160});
//     host.SetCloseHandler([&] { ConfirmQuit(); });
//     host.SetDropHandler([&](const std::vector<std::string>& paths) { ...OpenFile each... });
//     host.SetKeyHook([&](const vq::KeyEvent& key) { return dialogManager.OnKey(key); });
//     ... create the panels, place them against host.ViewArea().Right() ...
//     return host.Run();
//
// Constructing it installs the host in the context as the window host, the interactive message
// service, the pump, the chooser service (the framework's chooser dialogs) and the screen's size
// and resolution; the destructor puts back what was there. Its timers (ticking between frames
// that are not busy) and its text measure are handed to those that need them (Timers(), the host
// itself).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AppContext.h"
#include "platform/Clipboard.h"
#include "platform/FrameworkChoosers.h"
#include "platform/MessageBoxDialog.h"
#include "platform/PictureImages.h"
#include "platform/TextMeasure.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/gui/GuiTypes.h"
#include "platform/gui/InputGate.h"
#include "platform/gui/WindowRegistry.h"

namespace vq {

class GlutWindow;
class GuiFonts;
class GuiImages;
class WindowPainter;
struct RawEvent;
struct WindowFrame;

// A caption that does not fit its control in the font in use, or a control or window that lies
// outside the window or the work area it belongs to.
struct LayoutFault {
    int templateId = 0;  // the dialog's template
    int control = 0;     // kDialogCaption: the dialog's own title or frame
    std::string text;    // the caption
    std::string problem;
    // A control the user reaches only by scrolling its window, which is larger than the work
    // area: no fault of the layout where the screen is smaller than the layouts are made for.
    bool scrolledTo = false;
};

struct GuiHostOptions {
    std::string title = "Varnquil (x64)";
    int width = 1280;  // the client area, pixels
    int height = 800;
    // GLUT's own command-line options, the program's name first; empty: none.
    std::vector<std::string> arguments{};
};

class GuiHost final : public WindowHost,
                      public ClipboardService,
                      public PictureImageService,
                      public TextMeasure {
public:
    // Throws std::runtime_error when there is no X display or no Japanese font.
    GuiHost(AppContext& context, GuiHostOptions options);
    ~GuiHost() override;
    GuiHost(const GuiHost&) = delete;
    GuiHost& operator=(const GuiHost&) = delete;

    // The main window.
    void SetTitle(const std::string& title);
    // Shows the main window as its icon (a program that works on its own, such as a server).
    void Minimize();
    // The main menu; a chosen command goes to onCommand after the frame.
    void SetMenu(std::vector<MenuItem> headings, std::function<void(int command)> onCommand);
    // Status bar panes by width in pixels, left to right; a width of 0 stretches. No panes: no
    // status bar.
    void SetStatusPanes(std::vector<int> widths);
    // Ignored for a pane that does not exist.
    void SetPaneText(int pane, const std::string& text);
    std::string PaneText(int pane) const;
    // Pixels at the right of the window kept free of the 3-D area, for the panels.
    void SetPanelColumn(int width);
    // The host's timers, run by its loop.
    TimerService& Timers() { return timers_; }
    // The main window's client area in pixels.
    Rect WindowArea() const;
    // Between the menu bar and the status bar, in window pixels.
    Rect WorkArea() const;
    // The 3-D area: the work area less the panel column.
    Rect ViewArea() const;
    void SetViewHandlers(ViewHandlers handlers);
    // The 3-D area's picture is out of date: the next frame draws it anew.
    void InvalidateView();
    // Draws the 3-D area now, outside the frame (its picture then stays until invalidated).
    void DrawViewNow();
    // How often the area has been drawn (tests).
    int ViewDraws() const { return viewDraws_; }
    // How many frames the window has drawn (tests): none while nothing changes.
    int FramesDrawn() const { return framesDrawn_; }
    // Puts the text on the desktop's clipboard (and on the windows' own).
    void CopyToClipboard(const std::string& text);
    std::string ClipboardText() const;
    void SetKeyHook(KeyHook hook);
    // Called after the frame when the user closes the main window, also in a frame of a long
    // operation; it decides (the quit question). Without one the program closes: Run returns 0.
    void SetCloseHandler(std::function<void()> onClose);
    // Called after the frame with the files dropped on the window, in their order. Drops while a
    // modal dialog or a long operation runs are refused.
    void SetDropHandler(std::function<void(const std::vector<std::string>& paths)> onDrop);
    // Called when the main window changed its size, after the windows were moved to stay inside
    // its client area: those on its right half keep their distance from the right edge.
    void SetResizeHandler(std::function<void(const Rect& workArea)> onResize);
    // The X CLIPBOARD selection (the service the host provides in the context).
    bool SetClipboardText(const std::string& text) override;
    // The modifier keys (ModShift, ModCtrl, ModAlt) held at the last click or key, for handlers
    // that run after the frame of a click.
    int Modifiers() const;
    // The keyboard goes to the 3-D area (as after a click into it).
    void FocusView();
    bool ViewHasFocus() const;
    // The dialog that has the keyboard focus; none when the 3-D area has it.
    Dialog* KeyboardDialog() const;
    // A picture for picture buttons and static pictures with this image number.
    void SetImage(int number, int width, int height, const std::vector<std::uint32_t>& rgba);
    // The same for the pictures dialogs compute (the service the host provides in the context).
    void SetPictureImage(int number, int width, int height,
                         const std::vector<std::uint32_t>& rgba) override {
        SetImage(number, width, height, rgba);
    }
    // Makes sure the font has the glyphs of the text (the catalogue's texts at start-up; texts
    // drawn later add theirs by themselves).
    void AddGlyphs(std::string_view text);
    bool HasGlyph(char32_t c) const;

    // The loop. Run returns the code given to Quit.
    int Run();
    // Runs frames until done() (asked after every frame) or Quit.
    void RunUntil(const std::function<bool()>& done);
    // Runs frames until what the server sent the window up to now has been handled: input
    // that another program made through the server (a test's xdotool that has ended) and the
    // actions it left. A program's ending says nothing of when its events reach the window.
    void CatchUpWithServer();
    // One busy frame for a long operation (the context's pump): see the class comment.
    void Pump();
    // Runs the action after the current frame.
    void Post(std::function<void()> action);
    // Ends every loop: modal dialogs end with IdCancel, Run returns the code.
    void Quit(int code);
    bool Quitting() const { return quitting_; }
    // After that many more frames, writes the window's pixels as a PNG file and quits (with
    // code 1 when the file could not be written). The environment variable
    // VARNQUIL_GUI_SNAPSHOT=frames:path asks for the same at start (tests only), and
    // VARNQUIL_GUI_DPI=dots draws everything as for a screen of that resolution (tests only).
    void RequestSnapshot(int frames, std::string pngPath);
    // Draws frames until one after this call is whole and writes it as a PNG file, the loop
    // going on (tests compare pictures of one window); false when it cannot be written.
    bool SnapshotNow(const std::string& pngPath);

    const std::vector<Window*>& Windows() const { return registry_.Windows(); }

    // The measure of texts in the font the host draws with (the service it provides in the
    // context), by the same rules the controls are drawn by.
    TextExtent MeasureText(std::string_view text, int wrapWidth) override;
    int ControlWidth(ControlKind kind, std::string_view caption, int height) override;
    int TitleWidth(std::string_view caption) override;
    // What is wrong with the layout of a shown window as the host draws it: captions of its
    // visible controls (and of its visible child windows' controls) that do not fit their
    // rectangles, controls and child windows outside their window, its title wider than its
    // frame, its frame outside the work area, the buttons that end it out of view until the
    // user scrolls. Empty when the user sees every text whole.
    std::vector<LayoutFault> CheckLayout(const Window& window);
    // Where a top-level window is drawn: its frame, title bar included, in window pixels.
    Rect FrameOf(const Window& window) const;
    // The height of a titled window's title bar, drawn above its client area, in pixels.
    int TitleBarPixels() const;
    // The width of the scroll bar beside the client area of a window taller than its room.
    int ScrollBarPixels() const;
    // The X window, for tests that send real input to it.
    unsigned long NativeWindow() const;

    void WindowCreated(Window& window) override;
    void WindowDestroyed(Window& window) override;
    void ActivateWindow(Window& window) override;
    void RunModal(Dialog& dialog) override;

private:
    // How long the pointer rests on a control before its hint shows.
    static constexpr double kHoverSeconds = 0.4;

    void SetUpImGui();
    void Frame(bool busy);
    // Whether this frame is to be drawn, and how long the loop may wait for input before it.
    bool FrameDue() const;
    bool UserActive(double now) const;
    // The pointer rests on a control whose hint is not shown yet.
    bool HoverWaits() const;
    // Something changed by code: the next few frames are drawn.
    void WantFrames();
    void RunActions(std::vector<std::function<void()>> actions);
    void RenderFrame(bool busy);
    void TakeSnapshot();
    // Draws the 3-D area into its picture, or the picture into the area when it is current or,
    // in a frame of a long operation, its scene waits.
    void PaintView(const Rect& view, bool busy);
    // While a long operation runs, a changed scene waits for its time (see kBusySceneSeconds).
    bool SceneWaits() const;
    void DrawViewPicture(const Rect& view);
    void DrawOverlay(const Rect& view);
    int WaitTime() const;

    // Input routing (GuiHostInput.cpp).
    void ApplyInput();
    bool Route(const RawEvent& event);
    void FeedImGuiKey(const RawEvent& event);
    bool OverImGui(float x, float y) const;
    bool RouteKey(const RawEvent& event);
    void NoteModifiers(const RawEvent& event);
    bool IsDialogKey(const Dialog& dialog, const RawEvent& event) const;
    void DialogKey(Dialog& dialog, const KeyEvent& key);
    void UpdateHover(Dialog* dialog, int id);
    bool PopupOpen() const;
    float BarHeight() const;

    // Layout (GuiHostLayout.cpp).
    void PrepareFont();
    float FontSize() const;
    float TitleHeightOf(const Window& window) const;
    void FollowResize(const Rect& before, const Rect& after);
    void CheckControls(const Dialog& dialog, std::vector<LayoutFault>& faults);
    std::optional<Rect> UsedArea(const Control& control, const Rect& r);
    void CheckClient(const Window& window, std::vector<LayoutFault>& faults);
    void CheckReachable(const Dialog& dialog, const WindowFrame& f,
                        std::vector<LayoutFault>& faults);

    // Drawing (GuiHostChrome.cpp).
    void DrawMenuBar();
    void DrawMenuItems(const std::vector<MenuItem>& items);
    void DrawStatusBar();
    std::vector<Window*> TopLevelInDrawOrder() const;

    AppContext& context_;
    // What the host replaced in the context, put back by the destructor.
    MessageService* previousMessages_;
    std::function<void()> previousPump_;
    WindowHost* previousHost_;
    ClipboardService* previousClipboard_;
    PictureImageService* previousImages_;
    ChooserService* previousChoosers_;
    int previousWidth_, previousHeight_, previousDpi_;
    AppContext::BaseUnits previousBaseUnits_;

    DialogMessageService messages_;
    TimerQueue timers_;
    FrameworkChoosers choosers_;
    std::unique_ptr<GlutWindow> glut_;
    std::unique_ptr<GuiFonts> fonts_;
    std::unique_ptr<GuiImages> images_;
    std::unique_ptr<WindowPainter> painter_;
    WindowRegistry registry_;
    ActionQueue actions_{registry_};
    InputGate gate_;
    int dpi_ = 96;
    std::string title_;

    std::vector<MenuItem> menu_;
    std::function<void(int)> onCommand_;
    std::vector<int> paneWidths_;
    std::vector<std::string> paneTexts_;
    int panelColumn_ = 0;
    float menuHeight_ = 0;
    float statusHeight_ = 0;
    ViewHandlers view_;
    // The 3-D area's last picture, as a texture of its size.
    unsigned viewTexture_ = 0;
    Rect pictureArea_;
    bool viewDirty_ = true;
    int viewDraws_ = 0;
    int framesDrawn_ = 0;
    // Frames still to draw after a change made by code.
    int framesWanted_ = 0;
    // When the scene was last drawn into the picture, and how long that took (seconds).
    double lastSceneDraw_ = -1e9;
    double sceneSeconds_ = 0;
    // When the long operation that pumps began; negative while none runs.
    double busySince_ = -1;
    KeyHook keyHook_;
    std::function<void()> onClose_;
    std::function<void(const std::vector<std::string>&)> onDrop_;
    std::function<void(const Rect&)> onResize_;
    // The work area the windows were last placed for.
    Rect placedWork_;

    // Keyboard and pointer.
    bool viewFocus_ = true;
    int modifiers_ = 0;
    WindowRef keyboardDialog_;
    WindowRef focusRequest_;  // a top-level window to give ImGui's focus next frame
    bool unfocusRequest_ = false;
    bool closePopups_ = false;  // Escape closes the open menus next frame
    int viewButtons_ = 0;       // buttons pressed in the 3-D area and still held
    int holdFrames_ = 0;        // frames that take no input while a focus change settles
    bool mouseActive_ = false;
    Rect reportedView_;
    WindowRef hoverDialog_;
    int hoverId_ = 0;
    double hoverSince_ = 0;
    bool hoverShown_ = false;

    // The loop.
    bool quitting_ = false;
    int exitCode_ = 0;
    bool inFrame_ = false;
    double lastFrame_ = -1;
    // How long the last frame took to draw, seconds.
    double frameSeconds_ = 0;
    double lastInput_ = 0;
    int snapshotFrames_ = -1;
    std::string snapshotPath_;
    // A snapshot taken while the loop goes on, and whether it was written.
    bool snapshotGoesOn_ = false;
    bool snapshotWritten_ = false;
};

}  // namespace vq
