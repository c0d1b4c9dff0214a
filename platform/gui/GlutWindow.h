#pragma once

// The one GLUT window (RGB, double buffer, depth) and its connection to the X display. The GLUT
// callbacks only record what happened: input goes into the raw input queue, a new size and the
// window manager's close request are flags the loop takes. Closing, the clipboard and drag and
// drop are taken from the X connection as they are read, before GLUT sees them: GLUT would
// destroy the window at once on a close request and drop the others; the program decides.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/gui/RawInput.h"

namespace vq {

class GlutWindow {
public:
    // Throws std::runtime_error when no X display can be opened.
    GlutWindow(const std::string& title, int width, int height,
               const std::vector<std::string>& arguments);
    ~GlutWindow();
    GlutWindow(const GlutWindow&) = delete;
    GlutWindow& operator=(const GlutWindow&) = delete;

    void SetTitle(const std::string& title);
    // Shows the window as its icon.
    void Iconify();
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The screen's vertical resolution in dots per inch.
    int ScreenDpi() const;
    // The X window, for tests that send real input to it.
    unsigned long NativeWindow() const;

    // Handles the waiting window-system events; when none is waiting, first waits up to
    // waitMs for one.
    void ProcessEvents(int waitMs);
    // A round trip to the server: every event it sent the window before is read in.
    void SyncWithServer();
    RawInputQueue& Input() { return input_; }
    bool TakeResized();
    // The window was mapped or uncovered since the last call: its picture is to be drawn again.
    bool TakeExposed();
    bool TakeCloseRequest();
    // The close box was pressed and the request not taken yet.
    bool CloseRequested() const { return closeRequested_; }
    // The files of the next drop, in their order; empty when none is waiting.
    std::vector<std::string> TakeDrop();
    // Takes the X CLIPBOARD selection with the text, which other programs then get as UTF-8
    // (or the same bytes as STRING for older clients) until one of them takes the selection;
    // false when the X server refused it.
    bool SetClipboardText(const std::string& text);

    void SwapBuffers();
    // The back buffer as RGBA rows from the top.
    std::vector<std::uint8_t> ReadPixels() const;
    // The text this window offers on the clipboard; empty once another program took it.
    const std::string& ClipboardText() const { return clipboardText_; }
    // Seconds since the window was created.
    double Seconds() const;

private:
    static GlutWindow* From();
    static int Modifiers();
    static void OnKeyboard(unsigned char key, int x, int y);
    static void OnKeyboardUp(unsigned char key, int x, int y);
    static void OnSpecial(int key, int x, int y);
    static void OnSpecialUp(int key, int x, int y);
    static void OnMouse(int button, int state, int x, int y);
    static void OnMotion(int x, int y);
    static void OnWheel(int wheel, int direction, int x, int y);
    static void OnReshape(int width, int height);
    static void OnDisplay();
    void PushKey(int key, bool special, bool down, int x, int y);
    void TakeWindowEvents();
    bool IsOwnEvent(const void* xEvent) const;
    bool IsCloseRequest(const void* xEvent) const;
    void GiveShiftTabItsCharacter();
    void InternAtoms();
    void OnDragAndDrop(const void* xEvent);
    bool OffersUriList(unsigned long source, const long* data) const;
    void TellSource(unsigned long type, long flags, unsigned long action);
    void ReadDroppedFiles(const void* xEvent);
    void AnswerSelectionRequest(const void* xEvent);

    int window_ = 0;
    int width_;
    int height_;
    bool resized_ = true;
    bool exposed_ = true;
    bool closeRequested_ = false;
    RawInputQueue input_;
    void* display_ = nullptr;  // the X display GLUT draws on
    unsigned long xWindow_ = 0;
    unsigned long protocolsAtom_ = 0;
    unsigned long deleteAtom_ = 0;
    struct Atoms {
        unsigned long aware, enter, position, status, leave, drop, finished, selection, typeList,
            actionCopy, uriList, dropProperty;
    } dnd_{};
    unsigned long dragSource_ = 0;  // the window a drag over ours comes from; 0: none
    bool dragHasFiles_ = false;
    std::deque<std::vector<std::string>> drops_;
    struct ClipboardAtoms {
        unsigned long clipboard, targets, utf8, utf8Mime;
    } clip_{};
    std::string clipboardText_;
    bool ownsClipboard_ = false;
    // The window's own events (clipboard, drag and drop, close request) as they were read from
    // the connection, in their order; each as the bytes of an X event.
    using EventRecord = std::array<long, 24>;
    std::deque<EventRecord> ownEvents_;
    friend struct OwnEventHook;
};

}  // namespace vq
