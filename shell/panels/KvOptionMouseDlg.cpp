/*
 * Shows a key list and a button list for each mouse operation and turns the chosen pairs back into
 * integers. The constructor copies the caller's values, OnInitDialog decodes them into list
 * positions, and OnOK checks and encodes them again. Until OnOK succeeds the copy stays unchanged,
 * so GetValues then returns what was passed in.
 */
#include "shell/panels/KvOptionMouseDlg.h"

#include <string>

#include "platform/AppContext.h"

namespace {

using vq::ControlKind;
using OMD = KvOptionMouseDlg;

constexpr const char* kOperations[OMD::kRows] = {"ズーム", "パン", "ロール", "初期化", "図形指示"};
// A text's position here is its index into kModifierCodes, and the button texts pair with
// kButtonCodes in the same way, so text and code must move together.
constexpr const char* kModifiers[] = {"ボタンのみ", "Shft キー", "Ctrl キー", "Alt キー"};
constexpr int kModifierCodes[] = {0, 1, 2, 4};
constexpr const char* kOptionMouseDlgButtons[] = {"左ボタン", "中ボタン", "右ボタン"};
constexpr int kButtonCodes[] = {1, 2, 4};
constexpr const char* kDuplicate = "同じ操作の機能があります。";

vq::DialogTemplate OptionMouseDlgMakeTemplate() {
    vq::DialogTemplate t{OMD::kTemplateId, "マウス設定", 200, 130, {}};
    for (int row = 0; row < OMD::kRows; ++row) {
        const int y = 10 + row * 18;
        t.controls.push_back(
            {vq::kStaticId, ControlKind::Static, kOperations[row], {7, y + 2, 50, 10}});
        t.controls.push_back(
            {OMD::kFirstModifier + row, ControlKind::DropList, "", {60, y, 60, 60}});
        t.controls.push_back(
            {OMD::kFirstButton + row, ControlKind::DropList, "", {126, y, 60, 60}});
    }
    t.controls.push_back(
        {vq::IdOk, ControlKind::PushButton, "OK", {80, 108, 50, 14}, vq::DefaultButton});
    t.controls.push_back({vq::IdCancel, ControlKind::PushButton, "ｷｬﾝｾﾙ", {140, 108, 50, 14}});
    return t;
}

}  // namespace

KvOptionMouseDlg::KvOptionMouseDlg(const Values& values, vq::Window* parent)
    : vq::Dialog(OptionMouseDlgMakeTemplate(), parent), values_(values) {}

// The highest set bit of the low byte wins: 4 gives index 3, 3 gives index 2, and 0 stays at index
// 0, the button alone.
int KvOptionMouseDlg::ModifierIndex(int value) {
    const int low = value & 0xFF;
    int index = 0;
    if (low & 1) index = 1;
    if (low & 2) index = 2;
    if (low & 4) index = 3;
    return index;
}

int KvOptionMouseDlg::ButtonIndex(int value) {
    // Values this dialog writes hold the button in the high byte; dividing by 255 gives the
    // same for them and keeps older values readable as they always were.
    const int button = value / 255;
    // Ctrl with the middle button is stored as 2 + 256 * 2 = 514; 514 / 255 is 2, which gives
    // index 1.
    int index = 0;
    if (button & 2) index = 1;
    if (button & 4) index = 2;
    return index;
}

int KvOptionMouseDlg::Encode(int modifierIndex, int buttonIndex) {
    return kModifierCodes[modifierIndex] + 256 * kButtonCodes[buttonIndex];
}

void KvOptionMouseDlg::OnInitDialog() {
    for (int row = 0; row < kRows; ++row) {
        vq::Control& modifier = Item(kFirstModifier + row);
        modifier.ClearItems();
        for (const char* text : kModifiers) modifier.AddItem(text);
        modifier.SetSelection(ModifierIndex(values_[row]));
        vq::Control& button = Item(kFirstButton + row);
        button.ClearItems();
        for (const char* text : kOptionMouseDlgButtons) button.AddItem(text);
        button.SetSelection(ButtonIndex(values_[row]));
    }
}

void KvOptionMouseDlg::OnOK() {
    std::array<int, kRows> modifier{};
    std::array<int, kRows> button{};
    for (int row = 0; row < kRows; ++row) {
        modifier[row] = Item(kFirstModifier + row).Selection();
        button[row] = Item(kFirstButton + row).Selection();
        // A negative index means no selection and counts as the first entry. Encode uses both
        // indices as array subscripts without a check.
        if (modifier[row] < 0) modifier[row] = 0;
        if (button[row] < 0) button[row] = 0;
    }
    for (int a = 0; a < kRows; ++a) {
        for (int b = a + 1; b < kRows; ++b) {
            // A clash returns with the dialog still open and values_ untouched, so the user can
            // change a row and press OK again.
            if (modifier[a] == modifier[b] && button[a] == button[b]) {
                vq::ShowMessage(kDuplicate, vq::MbOk | vq::MbIconWarning);
                return;
            }
        }
    }
    for (int row = 0; row < kRows; ++row) values_[row] = Encode(modifier[row], button[row]);
    EndDialog(vq::IdOk);
}
