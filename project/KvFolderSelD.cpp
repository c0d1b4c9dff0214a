/*
 * Offers a choice among three fixed folder names, of which only those found can be picked. The
 * constructor turns the names into bits, and these decide which buttons are enabled, which one
 * starts selected and whether OK counts as a choice. `selected` passes to and from the radio
 * buttons by data exchange, and GetFolder builds its answer from it.
 */
#include "project/KvFolderSelD.h"

#include <array>

#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using vq::ControlKind;

// The three folders in choice order: their names and their radio buttons.
constexpr std::array<const char*, 3> kFolders = {"データ", "RH", "LH"};
// Must keep the order of kFolders and Choice, as one choice number indexes both arrays.
constexpr std::array<int, 3> kRadios = {KvFolderSelD::kData, KvFolderSelD::kRight,
                                        KvFolderSelD::kLeft};

const vq::DialogTemplate kTemplate{
    KvFolderSelD::kTemplateId,
    "フォルダ選択",
    120,
    76,
    {
        {KvFolderSelD::kData, ControlKind::RadioButton, "データ", {12, 8, 60, 10}, vq::Group},
        {KvFolderSelD::kRight, ControlKind::RadioButton, "RH", {12, 22, 60, 10}},
        {KvFolderSelD::kLeft, ControlKind::RadioButton, "LH", {12, 36, 60, 10}},
        {vq::IdOk, ControlKind::PushButton, "OK", {8, 56, 48, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {64, 56, 48, 14}},
    }};

}  // namespace

KvFolderSelD::KvFolderSelD(std::span<const std::string> names, vq::Window* parent)
    : vq::Dialog(kTemplate, parent) {
    for (const std::string& name : names) {
        for (int choice = kDataChoice; choice <= kLeftChoice; ++choice) {
            // "データ" and "LH" together give 1 | 4 = 5; a name that comes twice sets the same bit
            // again.
            if (name == kFolders[static_cast<std::size_t>(choice)]) present_ |= 1 << choice;
        }
    }
}

std::optional<std::string> KvFolderSelD::GetFolder() const {
    if (present_ == 0 || selected < kDataChoice || selected > kLeftChoice) return std::nullopt;
    return std::string(".\\") + kFolders[static_cast<std::size_t>(selected)];
}

void KvFolderSelD::DoDataExchange(vq::DataExchange& dx) {
    dx.Radio(kData, selected);
}

void KvFolderSelD::OnInitDialog() {
    for (int choice = kDataChoice; choice <= kLeftChoice; ++choice) {
        if (IsPresent(choice)) {
            // The first folder present replaces any selection made before the dialog opened, so a
            // disabled button does not start selected.
            selected = choice;
            break;
        }
    }
    for (int choice = kDataChoice; choice <= kLeftChoice; ++choice) {
        Item(kRadios[static_cast<std::size_t>(choice)]).Enable(IsPresent(choice));
    }
    WriteControls();
}

void KvFolderSelD::OnOK() {
    // Brings `selected` up to date before the dialog ends, since GetFolder is asked afterwards.
    ReadControls();
    // Without any of the three folders there is nothing to choose: OK is a cancel.
    EndDialog(present_ != 0 ? vq::IdOk : vq::IdCancel);
}
