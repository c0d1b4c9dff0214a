#pragma once

// Who may take the user's input right now. The main loop lets everything through: the menu, the
// 3-D view and every window. A modal dialog lets through only itself and its child windows. A
// long operation that pumps messages (the busy gate) lets through only the controls with the
// WhileBusy style, its progress window's cancel button; menus, panels and the view wait, so
// nothing can change the data the operation reads. A modal dialog opened while busy (the cancel
// button's question) takes input again. The innermost scope decides.

#include <vector>

#include "platform/Dialog.h"

namespace vq {

class InputGate {
public:
    void PushModal(const Dialog& dialog) { scopes_.push_back({&dialog}); }
    void PushBusy() { scopes_.push_back({nullptr}); }
    void Pop() { scopes_.pop_back(); }

    bool IsBusy() const { return !scopes_.empty() && scopes_.back().modal == nullptr; }
    bool IsModal() const { return !scopes_.empty() && scopes_.back().modal != nullptr; }
    // The innermost modal dialog that is still open, or none.
    const Dialog* Modal() const;

    // The menu bar, the 3-D view and the close box of the main window.
    bool MainOpen() const { return scopes_.empty(); }
    // Some control of the window (or of its child windows) may take input: the window may be
    // focused and moved.
    bool WindowOpen(const Window& window) const;
    // The control of the dialog may take input.
    bool ControlOpen(const Dialog& dialog, const Control& control) const;
    // A command without a click (Enter, Escape, the close box) for the control id.
    bool CommandOpen(const Dialog& dialog, int id) const;

private:
    struct Scope {
        const Dialog* modal;  // none: busy
    };
    bool InsideModal(const Window& window) const;

    std::vector<Scope> scopes_;
};

}  // namespace vq
