#include "platform/gui/GlutWindow.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/select.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/gui/GuiTypes.h"
#include "platform/gui/UriList.h"

// Xlib's table of event converters; its header defines min and max as macros, so it comes last.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace vq {
namespace {

Display* AsDisplay(void* display) {
    return static_cast<Display*>(display);
}

// The window talks to other programs' windows (a drag source, a clipboard owner or requestor),
// which may close before the words reach them; the server's error about such a window (BadWindow)
// is Xlib's reason to end the process. It is noted and the window goes on.
int NoteXError(Display* display, XErrorEvent* error) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error passed over: %s (request %d, resource 0x%lx)\n", text,
                 error->request_code, error->resourceid);
    return 0;
}

}  // namespace

// GLUT reads the X connection too, and throws away every event it has no use for: a clipboard
// request or a drag's message that reached the connection while GLUT was reading would be lost
// (the other program waits for an answer that never comes), and GLUT would destroy the window on
// a close request. Xlib turns each event read from the wire into its queued form through a table
// of converters, whoever reads; the window's own events are taken there, into a queue of the
// window's own, and never reach Xlib's queue.
struct OwnEventHook {
    static constexpr int kTypes[] = {SelectionClear, SelectionRequest, SelectionNotify,
                                     ClientMessage};
    using Convert = Bool (*)(Display*, XEvent*, xEvent*);
    static inline GlutWindow* window = nullptr;
    static inline Convert before[LASTEvent] = {};

    static Bool Take(Display* display, XEvent* event, xEvent* wire) {
        const Convert convert = before[wire->u.u.type & 0x7F];
        if (!convert(display, event, wire)) return False;
        if (!window || !window->IsOwnEvent(event)) return True;
        static_assert(sizeof(XEvent) <= sizeof(GlutWindow::EventRecord));
        GlutWindow::EventRecord record{};
        std::memcpy(record.data(), event, sizeof(XEvent));
        window->ownEvents_.push_back(record);
        return False;
    }
    static void Install(GlutWindow* w) {
        Display* display = AsDisplay(w->display_);
        for (int type : kTypes) before[type] = XESetWireToEvent(display, type, Take);
        window = w;
    }
    static void Remove(GlutWindow* w) {
        if (window != w) return;
        Display* display = AsDisplay(w->display_);
        for (int type : kTypes) XESetWireToEvent(display, type, before[type]);
        window = nullptr;
    }
};

GlutWindow::GlutWindow(const std::string& title, int width, int height,
                       const std::vector<std::string>& arguments)
    : width_(width), height_(height) {
    // GLUT and its connection to the display stay from the first window of the process to its
    // end: on a connection closed and opened again, the server refused the shared-memory image
    // requests of Mesa's software renderer for every later window.
    const bool first = glutGet(GLUT_INIT_STATE) == 0;
    if (first) {
        // GLUT ends the process when it cannot open the display; ask first, so that a program
        // without a screen gets an error it can report.
        if (Display* probe = XOpenDisplay(nullptr)) {
            XCloseDisplay(probe);
        } else {
            throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
        }
        std::vector<std::string> args = arguments;
        if (args.empty()) args.push_back("varnquil");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());
        glutInit(&argc, argv.data());
        XSetErrorHandler(NoteXError);
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutInitWindowPosition(0, 0);
    window_ = glutCreateWindow(title.c_str());
    glutSetWindowData(this);
    glutKeyboardFunc(OnKeyboard);
    glutKeyboardUpFunc(OnKeyboardUp);
    glutSpecialFunc(OnSpecial);
    glutSpecialUpFunc(OnSpecialUp);
    glutMouseFunc(OnMouse);
    glutMotionFunc(OnMotion);
    glutPassiveMotionFunc(OnMotion);
    glutMouseWheelFunc(OnWheel);
    glutReshapeFunc(OnReshape);
    glutDisplayFunc(OnDisplay);

    display_ = glXGetCurrentDisplay();
    xWindow_ = glXGetCurrentDrawable();
    protocolsAtom_ = XInternAtom(AsDisplay(display_), "WM_PROTOCOLS", False);
    deleteAtom_ = XInternAtom(AsDisplay(display_), "WM_DELETE_WINDOW", False);
    InternAtoms();
    OwnEventHook::Install(this);
    // The binding belongs to the connection.
    if (first) GiveShiftTabItsCharacter();
}

// Shift+Tab is the key symbol ISO_Left_Tab, which has no character: GLUT would drop it. Bound to
// a tab for this client, it reaches the keyboard callback as a tab with Shift held, also with
// Caps Lock or Num Lock on.
void GlutWindow::GiveShiftTabItsCharacter() {
    Display* display = AsDisplay(display_);
    // Loads the keyboard map first: XRebindKeysym would load it with the display locked and
    // wait on its own lock.
    for (KeySym modifier : {XK_Shift_L, XK_Num_Lock, XK_Caps_Lock}) {
        XkbKeysymToModifiers(display, modifier);
    }
    const unsigned char tab[] = {'\t'};
    // With the keyboard extension the Shift that chose ISO_Left_Tab is consumed and the binding
    // must name no Shift; without it, Shift is named. Either way the locks may be on too.
    const KeySym locks[][2] = {{NoSymbol, NoSymbol},
                               {XK_Num_Lock, NoSymbol},
                               {XK_Caps_Lock, NoSymbol},
                               {XK_Num_Lock, XK_Caps_Lock}};
    for (bool shift : {false, true}) {
        for (const auto& lock : locks) {
            KeySym modifiers[3];
            int count = 0;
            if (shift) modifiers[count++] = XK_Shift_L;
            for (KeySym l : lock) {
                if (l != NoSymbol) modifiers[count++] = l;
            }
            XRebindKeysym(display, XK_ISO_Left_Tab, modifiers, count, tab, 1);
        }
    }
}

GlutWindow::~GlutWindow() {
    OwnEventHook::Remove(this);
    if (window_ != 0) glutDestroyWindow(window_);
    // What the destroyed window still has on the connection is gone before a later window of
    // the process takes it.
    glutMainLoopEvent();
}

void GlutWindow::SetTitle(const std::string& title) {
    glutSetWindowTitle(title.c_str());
}

void GlutWindow::Iconify() {
    glutIconifyWindow();
}

int GlutWindow::ScreenDpi() const {
    const int pixels = glutGet(GLUT_SCREEN_HEIGHT);
    const int millimetres = glutGet(GLUT_SCREEN_HEIGHT_MM);
    if (pixels <= 0 || millimetres <= 0) return 96;
    return static_cast<int>(std::lround(pixels * 25.4 / millimetres));
}

unsigned long GlutWindow::NativeWindow() const {
    return xWindow_;
}

double GlutWindow::Seconds() const {
    return glutGet(GLUT_ELAPSED_TIME) / 1000.0;
}

GlutWindow* GlutWindow::From() {
    return static_cast<GlutWindow*>(glutGetWindowData());
}

int GlutWindow::Modifiers() {
    const int glut = glutGetModifiers();
    return ((glut & GLUT_ACTIVE_SHIFT) ? ModShift : 0) | ((glut & GLUT_ACTIVE_CTRL) ? ModCtrl : 0) |
           ((glut & GLUT_ACTIVE_ALT) ? ModAlt : 0);
}

void GlutWindow::PushKey(int key, bool special, bool down, int x, int y) {
    RawEvent e;
    e.kind = RawEvent::Kind::Key;
    e.key = key;
    e.special = special;
    e.down = down;
    e.x = x;
    e.y = y;
    e.modifiers = Modifiers();
    input_.Push(e);
}

void GlutWindow::OnKeyboard(unsigned char key, int x, int y) {
    if (GlutWindow* self = From()) self->PushKey(key, false, true, x, y);
}

void GlutWindow::OnKeyboardUp(unsigned char key, int x, int y) {
    if (GlutWindow* self = From()) self->PushKey(key, false, false, x, y);
}

void GlutWindow::OnSpecial(int key, int x, int y) {
    if (GlutWindow* self = From()) self->PushKey(key, true, true, x, y);
}

void GlutWindow::OnSpecialUp(int key, int x, int y) {
    if (GlutWindow* self = From()) self->PushKey(key, true, false, x, y);
}

void GlutWindow::OnMouse(int button, int state, int x, int y) {
    GlutWindow* self = From();
    if (!self) return;
    RawEvent e;
    e.kind = RawEvent::Kind::MouseButton;
    switch (button) {
        case GLUT_LEFT_BUTTON:
            e.button = 0;
            break;
        case GLUT_RIGHT_BUTTON:
            e.button = 1;
            break;
        case GLUT_MIDDLE_BUTTON:
            e.button = 2;
            break;
        case 3:
        case 4:
            // Wheel steps that GLUT reports as buttons 4 and 5 (away from the user, towards).
            if (state == GLUT_DOWN) OnWheel(0, button == 3 ? 1 : -1, x, y);
            return;
        default:
            return;
    }
    e.down = state == GLUT_DOWN;
    e.x = x;
    e.y = y;
    e.modifiers = Modifiers();
    self->input_.Push(e);
}

void GlutWindow::OnMotion(int x, int y) {
    if (GlutWindow* self = From()) {
        RawEvent e;
        e.kind = RawEvent::Kind::MouseMove;
        e.x = x;
        e.y = y;
        self->input_.Push(e);
    }
}

void GlutWindow::OnWheel(int, int direction, int x, int y) {
    if (GlutWindow* self = From()) {
        RawEvent e;
        e.kind = RawEvent::Kind::Wheel;
        e.delta = direction > 0 ? 1 : -1;
        e.x = x;
        e.y = y;
        e.modifiers = Modifiers();
        self->input_.Push(e);
    }
}

void GlutWindow::OnReshape(int width, int height) {
    if (GlutWindow* self = From()) {
        self->width_ = std::max(width, 1);
        self->height_ = std::max(height, 1);
        self->resized_ = true;
    }
}

// The loop draws every frame itself; GLUT calls this when the window was exposed.
void GlutWindow::OnDisplay() {
    if (GlutWindow* self = From()) self->exposed_ = true;
}

void GlutWindow::InternAtoms() {
    Display* display = AsDisplay(display_);
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    dnd_ = {atom("XdndAware"),      atom("XdndEnter"),     atom("XdndPosition"),
            atom("XdndStatus"),     atom("XdndLeave"),     atom("XdndDrop"),
            atom("XdndFinished"),   atom("XdndSelection"), atom("XdndTypeList"),
            atom("XdndActionCopy"), atom("text/uri-list"), atom("VARNQUIL_DROP")};
    clip_ = {atom("CLIPBOARD"), atom("TARGETS"), atom("UTF8_STRING"),
             atom("text/plain;charset=utf-8")};
    // The window takes drops (protocol version 5).
    const Atom version = 5;
    XChangeProperty(display, xWindow_, dnd_.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
}

bool GlutWindow::IsCloseRequest(const void* xEvent) const {
    const auto& e = *static_cast<const XEvent*>(xEvent);
    return e.type == ClientMessage && e.xclient.message_type == protocolsAtom_ &&
           static_cast<unsigned long>(e.xclient.data.l[0]) == deleteAtom_;
}

// Whether an event is one this window answers itself: a clipboard request or loss, the answer
// to its own selection request, the window manager's close request or a drag's message.
bool GlutWindow::IsOwnEvent(const void* xEvent) const {
    const auto& e = *static_cast<const XEvent*>(xEvent);
    if (e.type == SelectionNotify) return e.xselection.requestor == xWindow_;
    if (e.type == SelectionRequest) return e.xselectionrequest.owner == xWindow_;
    if (e.type == SelectionClear) return e.xselectionclear.window == xWindow_;
    if (e.type != ClientMessage || e.xclient.window != xWindow_) return false;
    const unsigned long type = e.xclient.message_type;
    return IsCloseRequest(&e) || type == dnd_.enter || type == dnd_.position ||
           type == dnd_.leave || type == dnd_.drop;
}

void GlutWindow::TakeWindowEvents() {
    // Reads what the server has sent; the own events among it land in ownEvents_.
    XPending(AsDisplay(display_));
    while (!ownEvents_.empty()) {
        XEvent event;
        std::memcpy(&event, ownEvents_.front().data(), sizeof event);
        ownEvents_.pop_front();
        if (event.type == SelectionRequest) {
            AnswerSelectionRequest(&event);
        } else if (event.type == SelectionClear) {
            // Another program took the clipboard: our text is no longer on it.
            if (event.xselectionclear.selection == clip_.clipboard) {
                ownsClipboard_ = false;
                clipboardText_.clear();
            }
        } else if (IsCloseRequest(&event)) {
            closeRequested_ = true;
        } else {
            OnDragAndDrop(&event);
        }
    }
}

bool GlutWindow::OffersUriList(unsigned long source, const long* data) const {
    if ((data[1] & 1) == 0) {
        // Up to three types come in the message itself.
        for (int i = 2; i <= 4; ++i) {
            if (static_cast<unsigned long>(data[i]) == dnd_.uriList) return true;
        }
        return false;
    }
    Display* display = AsDisplay(display_);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, source, dnd_.typeList, 0, 256, False, XA_ATOM, &type, &format,
                           &count, &after, &value) == Success &&
        value && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(value);
        for (unsigned long i = 0; i < count; ++i) found |= atoms[i] == dnd_.uriList;
    }
    if (value) XFree(value);
    return found;
}

void GlutWindow::TellSource(unsigned long type, long flags, unsigned long action) {
    Display* display = AsDisplay(display_);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = dragSource_;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(xWindow_);
    message.xclient.data.l[1] = flags;
    if (type == dnd_.status) {
        message.xclient.data.l[4] = static_cast<long>(action);
    } else {
        message.xclient.data.l[2] = static_cast<long>(action);
    }
    XSendEvent(display, dragSource_, False, NoEventMask, &message);
    XFlush(display);
}

void GlutWindow::OnDragAndDrop(const void* xEvent) {
    const auto& e = *static_cast<const XEvent*>(xEvent);
    if (e.type == SelectionNotify) {
        ReadDroppedFiles(xEvent);
        return;
    }
    const unsigned long type = e.xclient.message_type;
    const long* data = e.xclient.data.l;
    if (type == dnd_.enter) {
        dragSource_ = static_cast<unsigned long>(data[0]);
        dragHasFiles_ = OffersUriList(dragSource_, data);
    } else if (type == dnd_.position && static_cast<unsigned long>(data[0]) == dragSource_) {
        // Accepted anywhere in the window; more positions are not needed.
        TellSource(dnd_.status, dragHasFiles_ ? 1 : 0, dragHasFiles_ ? dnd_.actionCopy : None);
    } else if (type == dnd_.leave) {
        dragSource_ = 0;
    } else if (type == dnd_.drop && static_cast<unsigned long>(data[0]) == dragSource_) {
        if (!dragHasFiles_) {
            TellSource(dnd_.finished, 0, None);
            dragSource_ = 0;
            return;
        }
        // The files come as the drag selection's text/uri-list (SelectionNotify).
        XConvertSelection(AsDisplay(display_), dnd_.selection, dnd_.uriList, dnd_.dropProperty,
                          xWindow_, static_cast<Time>(data[2]));
    }
}

void GlutWindow::ReadDroppedFiles(const void* xEvent) {
    const auto& e = *static_cast<const XEvent*>(xEvent);
    if (dragSource_ == 0) return;
    std::string list;
    bool read = false;
    if (e.xselection.property != None) {
        Display* display = AsDisplay(display_);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        // At most 1 MiB of names: what a drop of many files takes, and a bound on what another
        // program can make us read.
        if (XGetWindowProperty(display, xWindow_, e.xselection.property, 0, 1 << 18, True,
                               AnyPropertyType, &type, &format, &count, &after,
                               &value) == Success &&
            value && format == 8) {
            list.assign(reinterpret_cast<const char*>(value), count);
            read = true;
        }
        if (value) XFree(value);
    }
    std::vector<std::string> paths = PathsOfUriList(list);
    TellSource(dnd_.finished, read && !paths.empty() ? 1 : 0, read ? dnd_.actionCopy : None);
    dragSource_ = 0;
    if (!paths.empty()) drops_.push_back(std::move(paths));
}

std::vector<std::string> GlutWindow::TakeDrop() {
    if (drops_.empty()) return {};
    std::vector<std::string> drop = std::move(drops_.front());
    drops_.pop_front();
    return drop;
}

void GlutWindow::ProcessEvents(int waitMs) {
    Display* display = AsDisplay(display_);
    if (waitMs > 0 && XPending(display) == 0) {
        const int fd = ConnectionNumber(display);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
        select(fd + 1, &fds, nullptr, nullptr, &timeout);
    }
    XPending(display);
    TakeWindowEvents();
    glutMainLoopEvent();
}

void GlutWindow::SyncWithServer() {
    XSync(AsDisplay(display_), False);
}

bool GlutWindow::SetClipboardText(const std::string& text) {
    Display* display = AsDisplay(display_);
    XSetSelectionOwner(display, clip_.clipboard, xWindow_, CurrentTime);
    ownsClipboard_ = XGetSelectionOwner(display, clip_.clipboard) == xWindow_;
    clipboardText_ = ownsClipboard_ ? text : std::string();
    XFlush(display);
    return ownsClipboard_;
}

// Another program pastes: it asks for the list of types or for the text as UTF-8 (an older
// client asks for STRING and gets the same bytes). Anything else (or a request after we lost
// the selection) is refused with no property.
void GlutWindow::AnswerSelectionRequest(const void* xEvent) {
    Display* display = AsDisplay(display_);
    const XSelectionRequestEvent& request = static_cast<const XEvent*>(xEvent)->xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Clients of the old convention name no property: the target is used.
    const Atom property = request.property != None ? request.property : request.target;
    if (ownsClipboard_ && request.selection == clip_.clipboard) {
        if (request.target == clip_.targets) {
            const Atom types[] = {static_cast<Atom>(clip_.targets), static_cast<Atom>(clip_.utf8),
                                  static_cast<Atom>(clip_.utf8Mime), XA_STRING};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(types), 4);
            reply.xselection.property = property;
        } else if (request.target == clip_.utf8 || request.target == clip_.utf8Mime ||
                   request.target == XA_STRING) {
            XChangeProperty(display, request.requestor, property, request.target, 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(clipboardText_.data()),
                            static_cast<int>(clipboardText_.size()));
            reply.xselection.property = property;
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

bool GlutWindow::TakeResized() {
    return std::exchange(resized_, false);
}

bool GlutWindow::TakeExposed() {
    return std::exchange(exposed_, false);
}

bool GlutWindow::TakeCloseRequest() {
    return std::exchange(closeRequested_, false);
}

void GlutWindow::SwapBuffers() {
    glutSwapBuffers();
}

std::vector<std::uint8_t> GlutWindow::ReadPixels() const {
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width_) * height_ * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        std::copy_n(bottomUp.begin() + (height_ - 1 - y) * row, row, topDown.begin() + y * row);
    }
    return topDown;
}

}  // namespace vq
