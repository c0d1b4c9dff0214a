/*
 * Shows a one-line hint beside a control while the pointer rests on it. Attach must succeed before
 * a hover can place anything, and the popup reads its text back from the owning button at each
 * paint, so the two share one copy of the hint.
 */
#include "foundation/KvHintBtn.h"

#include <algorithm>

#include "foundation/ScaleDpi.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"

KvHintWnd::KvHintWnd(const vq::Rect& screenRect, KvHintBtn& owner) : owner_(owner) {
    SetTitle("HintWindow");
    SetPlacement(screenRect);
    SetTopmost(true);
    CreateWindow();
    Show(true);
}

void KvHintWnd::Paint(vq::DrawSurface& surface) {
    const vq::Rect client{0, 0, Placement().width, Placement().height};
    surface.SelectFont("ＭＳ ゴシック", 9);
    surface.FillRect(client, kBackground);
    surface.DrawText(client, owner_.GetHintText(), 0,
                     vq::TextCenter | vq::TextVCenter | vq::TextSingleLine);
}

KvHintBtn::~KvHintBtn() {
    // The item may have been given another widget since Attach, so only this button's own
    // registration is undone. The dialog must still exist here.
    if (parent_ && parent_->HasItem(id_) && parent_->Item(id_).Widget() == this) {
        parent_->Item(id_).AttachWidget(nullptr);
    }
}

bool KvHintBtn::Attach(int id, vq::Dialog& parent) {
    if (!parent.HasItem(id)) return false;
    parent.Item(id).AttachWidget(this);
    parent_ = &parent;
    id_ = id;
    return true;
}

void KvHintBtn::SetHint(std::string text, vq::Window* focusWindow) {
    // Measured before the move, which leaves text without a dependable value.
    hintLength_ = static_cast<int>(vq::Cp932ByteLength(text));
    hint_ = std::move(text);
    focusWindow_ = focusWindow;
}

void KvHintBtn::SetHint(std::nullptr_t, vq::Window* focusWindow) {
    focusWindow_ = focusWindow;
}

// The shown flag stays as it is, so after a close during a hover no new popup appears until the
// pointer has left.
void KvHintBtn::CloseHint() {
    popup_.reset();
}

void KvHintBtn::OnMouseHover(vq::Control& control) {
    if (hintLength_ == 0 || shown_ || !parent_) return;
    const vq::Rect button = parent_->ItemScreenRect(control.Id());
    // The width follows the CP932 byte count, in which a full-width character counts as two: 10
    // bytes give 67 before DPI scaling.
    vq::Rect popup{button.x, button.Bottom() + gap_,
                   ScaleDpi(static_cast<int>(hintLength_ * 6.5 + 2)), ScaleDpi(16)};
    // The whole popup stays on the screen: shifted left from the right edge, right from the left
    // edge, and above the button where below it would pass the bottom (without a screen there is
    // nothing to keep to).
    const int screenWidth = vq::Context().screenWidth;
    const int screenHeight = vq::Context().screenHeight;
    if (screenWidth > 0) popup.x = std::max(0, std::min(popup.x, screenWidth - popup.width));
    if (screenHeight > 0 && popup.Bottom() > screenHeight) {
        // With a screen height of 1080, a button at y 1060 and a popup 16 high, the popup goes to
        // 1040.
        popup.y = std::max(0, button.y - gap_ - popup.height);
    }
    shown_ = 1;
    if (popup_) {
        popup_->SetPlacement(popup);
        popup_->Show(true);
    } else {
        popup_ = std::make_unique<KvHintWnd>(popup, *this);
    }
    if (focusWindow_) focusWindow_->Activate();
}

void KvHintBtn::OnMouseLeave(vq::Control&) {
    if (popup_) popup_->Show(false);
    shown_ = 0;
}
