#pragma once

// "フォルダ選択": the small modal dialog in which the instruction-sheet import lets the user pick
// the sub-folder of the NC folder that holds the programs, "データ", "RH" or "LH". It is given the
// names of the sub-folders found; only the three it knows, spelled exactly, can be chosen.
//
//     KvFolderSelD choice(subfolders, &panel);
//     if (choice.DoModal() == vq::IdOk) {
//         if (auto folder = choice.GetFolder()) ncFolder = ResolveRelativePath(csv, *folder);
//     }

#include <optional>
#include <span>
#include <string>

#include "platform/Dialog.h"

class KvFolderSelD : public vq::Dialog {
public:
    static constexpr int kTemplateId = 245;
    enum ControlId { kData = 1946, kRight = 1947, kLeft = 1948 };
    enum Choice { kDataChoice = 0, kRightChoice = 1, kLeftChoice = 2 };

    // names: the sub-folders found; each name equal to one of the three marks it present.
    explicit KvFolderSelD(std::span<const std::string> names, vq::Window* parent = nullptr);

    // The chosen folder relative to the sheet's: ".\データ", ".\RH" or ".\LH"; nullopt when none
    // of the three was among the names.
    std::optional<std::string> GetFolder() const;
    bool IsPresent(int choice) const { return (present_ & (1 << choice)) != 0; }

    // The chosen one of the three (Choice).
    int selected = kDataChoice;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    // Bit 1 << Choice for each folder among the names.
    int present_ = 0;
};
