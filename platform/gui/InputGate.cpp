/*
 * Answers each question about input by testing for an empty scope stack, then for a modal top
 * scope, which leaves a busy one as the last case. InsideModal reads the top scope unchecked and
 * relies on that order.
 */
#include "platform/gui/InputGate.h"

namespace vq {
namespace {

bool HasBusyControl(const Window& window) {
    if (const auto* dialog = dynamic_cast<const Dialog*>(&window)) {
        for (const Control& c : dialog->Items()) {
            if (c.HasStyle(WhileBusy)) return true;
        }
    }
    for (const Window* child : window.Children()) {
        if (HasBusyControl(*child)) return true;
    }
    return false;
}

}  // namespace

// Busy scopes are passed over, so a dialog beneath a running operation is still found although
// IsModal is false then.
const Dialog* InputGate::Modal() const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        if (it->modal) return it->modal;
    }
    return nullptr;
}

bool InputGate::InsideModal(const Window& window) const {
    for (const Window* w = &window; w; w = w->Parent()) {
        if (w == scopes_.back().modal) return true;
    }
    return false;
}

bool InputGate::WindowOpen(const Window& window) const {
    if (scopes_.empty()) return true;
    if (IsModal()) return InsideModal(window);
    return HasBusyControl(window);
}

bool InputGate::ControlOpen(const Dialog& dialog, const Control& control) const {
    if (scopes_.empty()) return true;
    if (IsModal()) return InsideModal(dialog);
    return control.HasStyle(WhileBusy);
}

bool InputGate::CommandOpen(const Dialog& dialog, int id) const {
    if (scopes_.empty()) return true;
    if (IsModal()) return InsideModal(dialog);
    // An id the dialog lacks is refused; HasItem comes first so that Item is asked only for a
    // control that exists.
    return dialog.HasItem(id) && dialog.Item(id).HasStyle(WhileBusy);
}

}  // namespace vq
