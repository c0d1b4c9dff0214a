#include "platform/MessageBoxDialog.h"

#include <algorithm>

#include "platform/Encoding.h"

namespace vq {
namespace {

constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;
constexpr int kMargin = 7;
constexpr int kIconSize = 20;
constexpr int kLineHeight = 8;
constexpr int kColumnWidth = 4;  // dialog units of one half-width character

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

DialogTemplate MakeTemplate(const MessageBoxRequest& request) {
    const std::string text = ExpandTabs(request.text);
    int columns = 0;
    int lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        columns =
            std::max(columns, static_cast<int>(Cp932ByteLength(text.substr(start, end - start))));
        ++lines;
        start = end + 1;
    }
    const bool hasIcon = (request.type & MbIconMask) != 0;
    const int textX = kMargin + (hasIcon ? kIconSize + kMargin : 0);
    const int textWidth = columns * kColumnWidth;
    const int textHeight = std::max(lines * kLineHeight, hasIcon ? kIconSize : 0);

    const std::vector<int> answers = ButtonAnswers(request.type);
    const int buttonCount = static_cast<int>(answers.size());
    const int rowWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
    const int width = std::max(textX + textWidth, rowWidth) + kMargin;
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
                          {textX, kMargin, textWidth, lines * kLineHeight},
                          MultiLine});
    const int defaultIndex = static_cast<int>(
        std::find(answers.begin(), answers.end(), DefaultAnswer(request.type)) - answers.begin());
    int x = (width - rowWidth) / 2;
    for (int i = 0; i < buttonCount; ++i) {
        const bool custom =
            i < static_cast<int>(request.buttonLabels.size()) && !request.buttonLabels[i].empty();
        t.controls.push_back({answers[i],
                              ControlKind::PushButton,
                              custom ? request.buttonLabels[i] : StandardLabel(answers[i]),
                              {x, buttonY, kButtonWidth, kButtonHeight},
                              i == defaultIndex ? unsigned{DefaultButton} : 0u});
        x += kButtonWidth + kButtonGap;
    }
    return t;
}

}  // namespace

std::string ExpandTabs(std::string_view text, int width) {
    std::string out;
    int column = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\t') {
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
            const std::size_t length =
                std::min(Utf8SequenceLength(static_cast<unsigned char>(c)), text.size() - i);
            const std::string_view character = text.substr(i, length);
            out += character;
            column += static_cast<int>(Cp932ByteLength(character));
            i += length;
        }
    }
    return out;
}

MessageBoxDialog::MessageBoxDialog(const MessageBoxRequest& request)
    : Dialog(MakeTemplate(request)), type_(request.type) {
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

void MessageBoxDialog::OnCancel() {
    if ((type_ & MbButtonMask) == MbOk) EndDialog(IdOk);
}

int DialogMessageService::Show(const MessageBoxRequest& request) {
    MessageBoxDialog box(request);
    const int answer = box.DoModal();
    // A box that could not be shown takes its default answer, as in batch mode.
    const std::vector<int> answers = ButtonAnswers(request.type);
    return std::find(answers.begin(), answers.end(), answer) != answers.end()
               ? answer
               : DefaultAnswer(request.type);
}

}  // namespace vq
