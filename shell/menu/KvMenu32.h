#pragma once

// The floating tool bar: a strip of 30 picture buttons with hints over the 3-D window, one click
// for the main menu's commands plus the project wizard and the bottom view, which the menu
// lacks. The strip folds away into a single restore button (KvMenu32Close) and unfolds again;
// folding changes nothing else. A button whose command is disabled in the menu is disabled here.
// In a narrow window the strip wraps its buttons into rows.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/KvHintBtn.h"
#include "platform/Dialog.h"

class KvGLMenu;
class KvParam;
class KvMenu32;

struct KvMenu32Env {
    // The modifier bits (vq::ModShift ...) held at the moment of a click.
    std::function<int()> modifiers;
    std::function<void()> focusMainWindow;
};

class KvMenu32Close : public vq::Dialog {
public:
    static constexpr int kTemplateId = 169;
    static constexpr int kUnfold = 1420;

    KvMenu32Close(KvMenu32& strip, std::function<void()> focusMainWindow);
    const std::string& Hint() const { return button_.GetHintText(); }

protected:
    void OnInitDialog() override;
    // Enter and Escape end dialogs; the restore button stays until it is clicked.
    void OnOK() override {}
    void OnCancel() override {}

private:
    KvMenu32& strip_;
    std::function<void()> focusMainWindow_;
    KvHintBtn button_;
};

class KvMenu32 : public vq::Dialog {
public:
    static constexpr int kTemplateId = 167;
    static constexpr int kFold = 1410;
    static constexpr int kButtonCount = 30;
    // Pictures are square, this many pixels a side; a button's picture has its control id as
    // its image number.
    static constexpr int kPictureSize = 24;
    // The sheet variant whose new-project button opens the wizard.
    static constexpr int kWizardSheetVariant = 7;

    struct Button {
        int control;
        const char* hint;  // built in
        int member;        // of catalogue group 50
        int command;       // 0: fold
    };
    static const std::array<Button, kButtonCount> kButtons;

    KvMenu32(KvGLMenu& menu, const KvParam& settings, KvMenu32Env env);
    ~KvMenu32() override;

    // Builds both windows; the strip is shown, the restore button hidden.
    void CreateBar();
    KvMenu32Close& RestoreWindow() { return restore_; }
    void Fold();
    void Unfold();
    // The command a click on the button gives now (the Shift variants), 0 for the fold button.
    int CommandOf(int control) const;
    // The hint of a button of the strip (or of the restore button); empty for another id.
    const std::string& HintOf(int control) const;
    // Enables each button whose command the menu has now.
    void UpdateButtons();
    // Lays the buttons out in as few rows as keep the strip within the width (pixels), the rows
    // as even as they can be; one button a row at the least.
    void FitWidth(int pixels);

    // The picture of the button (or of the restore button 1420): kPictureSize squared RGBA
    // words, rows from the top.
    static std::vector<std::uint32_t> ButtonPicture(int control);

protected:
    void OnInitDialog() override;
    // Enter and Escape end dialogs; the strip stays until it is folded.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnButton(int control);

    KvGLMenu& menu_;
    const KvParam& settings_;
    KvMenu32Env env_;
    std::array<KvHintBtn, kButtonCount> buttons_;
    KvMenu32Close restore_;
};
