#pragma once

// A button (or any control) that shows a one-line hint in a small popup below itself while the
// pointer rests on it, and the popup window. The popup is made at the first hover, hidden when
// the pointer leaves and shown again, moved to the new place, at the next hover; the button
// owns it.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Dialog.h"

class KvHintBtn;

class KvHintWnd : public vq::Window {
public:
    static constexpr vq::ColorRef kBackground = 0xD2F0F0;

    // Creates the topmost popup window, shown, at the rectangle (screen pixels).
    KvHintWnd(const vq::Rect& screenRect, KvHintBtn& owner);

    KvHintBtn& Owner() const { return owner_; }
    // The owner button's current hint, centred on one line in a 9-point gothic font.
    void Paint(vq::DrawSurface& surface) override;

private:
    KvHintBtn& owner_;
};

class KvHintBtn : public vq::ControlWidget {
public:
    KvHintBtn() = default;
    ~KvHintBtn() override;
    KvHintBtn(const KvHintBtn&) = delete;
    KvHintBtn& operator=(const KvHintBtn&) = delete;

    // Takes over the dialog's control with that id; false when the dialog has none.
    bool Attach(int id, vq::Dialog& parent);
    // Stores the hint and the window that gets the focus on hover. With nullptr only the focus
    // window changes and an earlier hint stays.
    void SetHint(std::string text, vq::Window* focusWindow);
    void SetHint(std::nullptr_t, vq::Window* focusWindow);
    // Deletes the popup (which closes its window).
    void CloseHint();

    void OnMouseHover(vq::Control& control) override;
    void OnMouseLeave(vq::Control& control) override;

    const std::string& GetHintText() const { return hint_; }
    // Bytes of the hint in CP932; 0: no hint.
    int GetHintLength() const { return hintLength_; }
    bool IsHintShown() const { return shown_ != 0; }
    KvHintWnd* GetHintWnd() const { return popup_.get(); }
    // Pixels between the button's bottom edge and the popup.
    int GetGap() const { return gap_; }

protected:
    vq::Dialog* GetParentDialog() const { return parent_; }
    int GetControlId() const { return id_; }

private:
    std::unique_ptr<KvHintWnd> popup_;
    vq::Window* focusWindow_ = nullptr;
    std::string hint_;
    int gap_ = 4;
    int hintLength_ = 0;
    int shown_ = 0;
    vq::Dialog* parent_ = nullptr;
    int id_ = 0;
};
