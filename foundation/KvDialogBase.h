#pragma once

// The base of the modeless panels that the dialog manager creates at start-up and shows one at
// a time. The manager switches panels through the seven panel operations: CanLeavePanel on the
// active panel (0 keeps it), HidePanel on it, then ActivatePanel and ShowPanel on the new one;
// its keyboard hook moves the focus with NextControl and PrevControl unless the panel runs a
// modal child dialog (the modal-child flag).

#include "platform/Dialog.h"

class KvDialogBase : public vq::Dialog {
public:
    explicit KvDialogBase(vq::DialogTemplate dialogTemplate, vq::Window* parent = nullptr);

    // Shows the window; 1.
    virtual int ShowPanel();
    // Hides the window; 1.
    virtual int HidePanel();
    // The panel becomes the active one (overrides reload their data); 1.
    virtual int ActivatePanel();
    // Asked before another panel becomes active (overrides store or check their data); 0
    // refuses the switch.
    virtual int CanLeavePanel();
    // The keyboard focus to the next (previous) control of the panel.
    virtual void NextControl();
    virtual void PrevControl();
    // A redisplay request of the dialog manager; nothing here.
    virtual void RefreshPanel();

    // 1 while the panel runs a modal child dialog.
    int GetModalChild() const { return modalChild_; }
    void SetModalChild(int modalChild) { modalChild_ = modalChild; }
    // Runs the child modally with the flag set; returns its end code.
    int RunModalChild(vq::Dialog& child);

    // Sets the flag for a scope: around file and folder choosers and other modal steps.
    class ModalChildScope {
    public:
        explicit ModalChildScope(KvDialogBase& panel) : panel_(panel), before_(panel.modalChild_) {
            panel_.modalChild_ = 1;
        }
        ~ModalChildScope() { panel_.modalChild_ = before_; }
        ModalChildScope(const ModalChildScope&) = delete;
        ModalChildScope& operator=(const ModalChildScope&) = delete;

    private:
        KvDialogBase& panel_;
        int before_;
    };

private:
    int modalChild_ = 0;
};

// Moves the window to x, y keeping its size, shifted left and up as far as needed to end inside
// a width x height area; a width or height that is not positive is the primary screen's. There
// is no lower bound: a window larger than the area ends at a negative coordinate.
void MoveWindowInScreen(vq::Window& window, int x, int y, int width, int height);
