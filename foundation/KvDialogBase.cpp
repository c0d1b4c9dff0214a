/*
 * Default panel operations that show or hide the window and otherwise agree to everything, so a
 * derived panel overrides only the steps where it has data to load, store or check.
 */
#include "foundation/KvDialogBase.h"

#include "platform/AppContext.h"

KvDialogBase::KvDialogBase(vq::DialogTemplate dialogTemplate, vq::Window* parent)
    : vq::Dialog(std::move(dialogTemplate), parent) {}

int KvDialogBase::ShowPanel() {
    Show(true);
    return 1;
}

int KvDialogBase::HidePanel() {
    Show(false);
    return 1;
}

int KvDialogBase::ActivatePanel() {
    return 1;
}

int KvDialogBase::CanLeavePanel() {
    return 1;
}

void KvDialogBase::NextControl() {
    NextFocus(true);
}

void KvDialogBase::PrevControl() {
    NextFocus(false);
}

void KvDialogBase::RefreshPanel() {}

int KvDialogBase::RunModalChild(vq::Dialog& child) {
    // The scope restores the earlier flag value on every way out, so a nested run leaves the flag
    // set for the outer one.
    ModalChildScope scope(*this);
    return child.DoModal();
}

void MoveWindowInScreen(vq::Window& window, int x, int y, int width, int height) {
    if (width <= 0) width = vq::Context().screenWidth;
    if (height <= 0) height = vq::Context().screenHeight;
    const vq::Rect& placement = window.Placement();
    // A window 300 wide asked for at x 1800 in a 1920 area lands at 1620.
    if (x + placement.width > width) x = width - placement.width;
    if (y + placement.height > height) y = height - placement.height;
    window.MoveTo(x, y);
}
