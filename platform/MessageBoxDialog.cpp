/*
 * Turns a message request into a dialog laid out around its content. MakeTemplate runs before the
 * base class is built: it expands tabs, wraps and measures the text, then places icon, text and
 * button row in dialog units. The constructor ties each button to ending the dialog with its own
 * id, and DialogMessageService::Show supplies a missing caption, runs the box and accepts only an
 * answer that belongs to the type.
 */
#include "platform/MessageBoxDialog.h"

#include <algorithm>

#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/TextMeasure.h"

namespace vq {
namespace {

constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;
constexpr int kMargin = 7;
constexpr int kIconSize = 20;
// Text wider than this share of the main window is wrapped.
constexpr int kWrapShareNumerator = 5;
constexpr int kWrapShareDenominator = 8;

const char* StandardLabel(int answer) {
    switch (answer) {
        case IdOk:
            return "OK";
        case IdCancel:
            return "キャンセル";
        case IdAbort:
            return "中止";
        case IdRetry:
            return "再試行";
        case IdIgnore:
            return "無視";
        case IdYes:
            return "はい";
        case IdNo:
            return "いいえ";
        default:
            return "";
    }
}

// Multiplies before dividing, because 5 / 8 alone is 0 in integers: a screen width of 1280 gives
// 800.
int WrapWidth() {
    return Context().screenWidth * kWrapShareNumerator / kWrapShareDenominator;
}

std::vector<std::string> ButtonLabels(const MessageBoxRequest& request,
                                      const std::vector<int>& answers) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // A missing or empty label falls back to the standard one for that button only: {"", "X"}
        // on an OK/Cancel box gives "OK" and "X". Labels beyond the last button are ignored.
        const bool custom = i < request.buttonLabels.size() && !request.buttonLabels[i].empty();
        labels.push_back(custom ? request.buttonLabels[i] : StandardLabel(answers[i]));
    }
    return labels;
}

// The box takes the size its text, its buttons and its caption need in the font in use.
DialogTemplate MakeTemplate(const MessageBoxRequest& request, TextMeasure& measure) {
    // Tabs go first, so that wrapping and measuring see the blanks that are drawn. The wrapped
    // text is also what the control receives, which keeps its measured size valid.
    const std::string text = WrapLines(ExpandTabs(request.text), WrapWidth(), measure);
    const TextExtent extent = measure.MeasureText(text, 0);
    // One pixel more than the widest line, so that no line wraps again where it is drawn.
    const int textWidth = PixelsToDialogUnitsX(extent.width + 1);
    // A height in dialog units, not a number of lines.
    const int textLines = PixelsToDialogUnitsY(extent.height);
    const bool hasIcon = (request.type & MbIconMask) != 0;
    // With an icon the text starts at 7 + 20 + 7 = 34, without one at 7.
    const int textX = kMargin + (hasIcon ? kIconSize + kMargin : 0);
    const int textHeight = std::max(textLines, hasIcon ? kIconSize : 0);

    const std::vector<int> answers = ButtonAnswers(request.type);
    const std::vector<std::string> labels = ButtonLabels(request, answers);
    const int buttonPixels = DialogUnitsToPixels({0, 0, 0, kButtonHeight}).height;
    int buttonWidth = kButtonWidth;
    // All buttons share the width of the widest label, and never go below kButtonWidth.
    for (const std::string& label : labels) {
        buttonWidth = std::max(buttonWidth, PixelsToDialogUnitsX(measure.ControlWidth(
                                                ControlKind::PushButton, label, buttonPixels)));
    }
    const int buttonCount = static_cast<int>(answers.size());
    // Gaps lie only between buttons: two of width 50 take 2 * 50 + 6 = 106, three take 162.
    const int rowWidth = buttonCount * buttonWidth + (buttonCount - 1) * kButtonGap;
    const int titleWidth = PixelsToDialogUnitsX(measure.TitleWidth(request.caption));
    // The widest of text, button row and caption decides. For two buttons of width 50 the row asks
    // for 106 + 14 = 120, and a longer text or caption widens the box further.
    const int width = std::max({textX + textWidth + kMargin, rowWidth + 2 * kMargin, titleWidth});
    const int buttonY = kMargin + textHeight + kMargin;

    DialogTemplate t{MessageBoxDialog::kTemplateId,
                     request.caption,
                     width,
                     buttonY + kButtonHeight + kMargin,
                     {}};
    if (hasIcon) {
        t.controls.push_back({MessageBoxDialog::kIcon,
                              ControlKind::Picture,
                              "",
                              {kMargin, kMargin, kIconSize, kIconSize},
                              0,
                              static_cast<int>(request.type & MbIconMask)});
    }
    t.controls.push_back({MessageBoxDialog::kText,
                          ControlKind::Static,
                          text,
                          {textX, kMargin, textWidth, textLines},
                          MultiLine});
    // DefaultAnswer picks from the same list of answers, so the search finds it and exactly one
    // button gets the default style.
    const int defaultIndex = static_cast<int>(
        std::find(answers.begin(), answers.end(), DefaultAnswer(request.type)) - answers.begin());
    // Centres the row: in a box 200 wide, a row of 106 starts at 47.
    int x = (width - rowWidth) / 2;
    for (int i = 0; i < buttonCount; ++i) {
        t.controls.push_back({answers[i],
                              ControlKind::PushButton,
                              labels[static_cast<std::size_t>(i)],
                              {x, buttonY, buttonWidth, kButtonHeight},
                              i == defaultIndex ? unsigned{DefaultButton} : 0u});
        x += buttonWidth + kButtonGap;
    }
    return t;
}

}  // namespace

// Copies the text while counting columns from the last line feed. With width 8, the tab in "ab\tc"
// becomes six blanks and "c" lands in column 8. The width must not be 0, as it is used as a
// divisor.
std::string ExpandTabs(std::string_view text, int width) {
    std::string out;
    int column = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\t') {
            // Adds a blank before testing, so a tab already on a stop moves on to the next one: at
            // column 8 it gives eight blanks.
            do {
                out += ' ';
                ++column;
            } while (column % width != 0);
            ++i;
        } else if (c == '\n') {
            out += c;
            column = 0;
            ++i;
        } else {
            // Cut to what is left, so a sequence broken off at the end of the text is not counted
            // past it.
            const std::size_t length =
                std::min(Utf8SequenceLength(static_cast<unsigned char>(c)), text.size() - i);
            const std::string_view character = text.substr(i, length);
            out += character;
            // Columns follow the CP932 size, not the UTF-8 size: "あ" is three bytes in UTF-8 but
            // two columns here, so a tab after it adds six blanks.
            column += static_cast<int>(Cp932ByteLength(character));
            i += length;
        }
    }
    return out;
}

MessageBoxDialog::MessageBoxDialog(const MessageBoxRequest& request, TextMeasure& measure)
    : Dialog(MakeTemplate(request, measure)), type_(request.type) {
    // The handler holds its answer by value, because the loop variable is gone by the time a
    // button is clicked.
    for (int answer : ButtonAnswers(type_)) {
        On(Notify::Click, answer, [this, answer] { EndDialog(answer); });
    }
}

void MessageBoxDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    SetFocusItem(DefaultButton());
}

// Enter always reaches the default button; an IdOk command on a box without OK does nothing.
void MessageBoxDialog::OnOK() {}

// Only a box with OK alone is answered here. A Cancel button has its own click handler from the
// constructor, and a Yes/No box stays open because neither answer means cancelling.
void MessageBoxDialog::OnCancel() {
    if ((type_ & MbButtonMask) == MbOk) EndDialog(IdOk);
}

int DialogMessageService::Show(const MessageBoxRequest& request) {
    // A copy, so that filling in the default caption leaves the caller's request as it was.
    MessageBoxRequest shown = request;
    if (shown.caption.empty()) shown.caption = defaultCaption_;
    MessageBoxDialog box(shown, measure_);
    const int answer = box.DoModal();
    // A box that could not be shown takes its default answer, as in batch mode.
    const std::vector<int> answers = ButtonAnswers(request.type);
    return std::find(answers.begin(), answers.end(), answer) != answers.end()
               ? answer
               : DefaultAnswer(request.type);
}

}  // namespace vq
