// Kept apart from the tests: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.

#include "tests/gui/XDragSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vqtest {

// Plays the dragging program's side of an X drag from an unmapped 1x1 window on its own display
// connection. The constructor takes the drag selection and sends enter and position; everything
// after that happens in Step, which the caller repeats while the target runs. Step hands over the
// URI list on request, sends the drop at the first accepting status and notes the finish. All of
// them share State, which also keeps Xlib's types out of the header.
struct XDragSource::State {
    Display* display = nullptr;
    Window source = 0;
    Window target = 0;
    std::string uriList;
    Atom enter, position, status, drop, finished, selection, actionCopy, uriListType;
    bool accepted = false;
    bool dropSent = false;
    bool finishedSeen = false;
    bool success = false;

    void Send(Atom type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &e);
        XFlush(display);
    }

    // The reply starts out as a refusal, since a property of None tells the requestor that nothing
    // was converted. Only a request for text/uri-list gets its property named in the reply, after
    // the data is in place.
    void Answer(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == uriListType) {
            // Written before the notification goes out, because the requestor reads the property
            // as soon as it is told. Format 8 makes the length a count of bytes.
            XChangeProperty(display, request.requestor, request.property, uriListType, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(uriList.data()),
                            static_cast<int>(uriList.size()));
            reply.xselection.property = request.property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
    }
};

XDragSource::XDragSource(unsigned long target, std::string uriList) : state_(new State) {
    State& s = *state_;
    s.display = XOpenDisplay(nullptr);
    // Without a display the object stays inert: Started gives false, Step returns true at once so
    // a waiting loop ends, and the destructor makes no X calls.
    if (!s.display) return;
    s.target = target;
    s.uriList = std::move(uriList);
    s.source = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0, 1, 1, 0, 0, 0);
    const auto atom = [&](const char* name) { return XInternAtom(s.display, name, False); };
    s.enter = atom("XdndEnter");
    s.position = atom("XdndPosition");
    s.status = atom("XdndStatus");
    s.drop = atom("XdndDrop");
    s.finished = atom("XdndFinished");
    s.selection = atom("XdndSelection");
    s.actionCopy = atom("XdndActionCopy");
    s.uriListType = atom("text/uri-list");
    XSetSelectionOwner(s.display, s.selection, s.source, CurrentTime);
    // The top byte carries protocol version 5. The low bit stays clear, which means the offered
    // types fit in this message: one here, the other two slots zero.
    s.Send(s.enter, 5L << 24, static_cast<long>(s.uriListType), 0, 0);
    // The root position is packed as x in the high 16 bits and y in the low 16, here x 40 and y
    // 60.
    s.Send(s.position, 0, (40L << 16) | 60L, CurrentTime, static_cast<long>(s.actionCopy));
}

XDragSource::~XDragSource() {
    if (state_->display) {
        XDestroyWindow(state_->display, state_->source);
        XCloseDisplay(state_->display);
    }
}

bool XDragSource::Started() const {
    return state_->display != nullptr;
}

// Handles what has already arrived and does not wait for more. A target that never accepts gets no
// drop, so the caller needs a limit of its own.
bool XDragSource::Step() {
    State& s = *state_;
    if (!s.display) return true;
    while (XPending(s.display) > 0) {
        XEvent e;
        XNextEvent(s.display, &e);
        if (e.type == SelectionRequest) {
            s.Answer(e.xselectionrequest);
        } else if (e.type == ClientMessage && e.xclient.message_type == s.status) {
            s.accepted = (e.xclient.data.l[1] & 1) != 0;
            // Each status overwrites accepted, but dropSent holds the drop to one even if the
            // target accepts repeatedly.
            if (s.accepted && !s.dropSent) {
                s.dropSent = true;
                s.Send(s.drop, 0, CurrentTime, 0, 0);
            }
        } else if (e.type == ClientMessage && e.xclient.message_type == s.finished) {
            s.finishedSeen = true;
            s.success = (e.xclient.data.l[1] & 1) != 0;
        }
    }
    return s.finishedSeen;
}

bool XDragSource::Accepted() const {
    return state_->accepted;
}

bool XDragSource::FinishedWithSuccess() const {
    return state_->success;
}

}  // namespace vqtest
