#pragma once

// Message boxes as framework dialogs: the interactive message service of the GUI runs one
// modally for every box. The box shows its icon, its text (tabs expanded to columns of eight
// half-width characters) and one button per answer of its type, labelled with the standard or
// the request's own labels; its default button has the focus. The box is as large as its text
// in the font in use, the text wrapped at five eighths of the main window's width. Escape and the
// close box answer Cancel where the box has a Cancel button, OK on a box with OK alone, and do
// nothing otherwise.

#include <string>
#include <string_view>

#include "platform/Dialog.h"
#include "platform/MessageService.h"
#include "platform/TextMeasure.h"

namespace vq {

// Tabs replaced by blanks up to the next multiple of `width` half-width columns (a character
// takes as many columns as its CP932 bytes).
std::string ExpandTabs(std::string_view text, int width = 8);

class MessageBoxDialog : public Dialog {
public:
    static constexpr int kTemplateId = 30000;
    // Buttons carry the answer they give as their id (IdOk, IdYes, ...).
    enum ControlId { kIcon = 1001, kText = 1002 };

    // The box is sized to its text with the measure.
    MessageBoxDialog(const MessageBoxRequest& request, TextMeasure& measure);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    unsigned type_;
};

// The interactive message service: every box is a modal MessageBoxDialog. A box without a
// caption of its own shows the default caption (the main window's title).
class DialogMessageService : public MessageService {
public:
    // The boxes are sized with the measure (the host's font).
    explicit DialogMessageService(TextMeasure& measure) : measure_(measure) {}
    int Show(const MessageBoxRequest& request) override;
    void SetDefaultCaption(std::string caption) { defaultCaption_ = std::move(caption); }

private:
    TextMeasure& measure_;
    std::string defaultCaption_;
};

}  // namespace vq
