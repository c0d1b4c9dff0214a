#pragma once

// "複数工具編集": changes chosen fields of several tools at once. It shows a copy of the list
// page's edited tool; the user switches on, with the toggle buttons, the fields that are to be
// copied, edits their values and applies them to every chosen tool. Fields whose button is off
// are left alone in every tool, and nothing is checked: the per-type checks belong to editing
// one tool. The calculation block takes part through the change flags, one per group of keys.

#include <array>
#include <string>
#include <vector>

#include "foundation/KvColorButton.h"
#include "platform/Dialog.h"
#include "tooling/KvToolRecord.h"

class KvHolderLibrary;
class KvToolLibrary;

class KvToolSetMultiDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 246;
    static constexpr int kToggleCount = 23;
    static constexpr int kCalcFlagCount = 37;
    enum ControlId {
        kApply = 1,  // "一括変更"; the dialog ends only through "キャンセル"
        kClose = 2,
        kHolder = 1189,
        kAllOn = 1801,
        kAllOff = 1809,
    };

    // The toggle buttons in their fixed order.
    static const std::array<int, kToggleCount>& ToggleIds();
    // The calculation keys each change flag copies.
    static std::vector<std::string> CalcFlagKeys(int flag);

    // `tools` are the library indices of the chosen rows' tools; `holders` may be null.
    KvToolSetMultiDlg(const KvToolRecord& record, KvToolLibrary& library, std::vector<int> tools,
                      const KvHolderLibrary* holders, vq::Window* parent = nullptr);

    // Face of a button that is on.
    static constexpr vq::ColorRef kOnFace = 0x00FFFF;  // yellow

    bool IsToggleOn(int index) const { return toggles_.at(index); }
    const KvColorButton& ToggleButton(int index) const { return buttons_.at(index); }
    // Change flags of the calculation groups; the calculation change dialog sets them.
    std::array<std::uint8_t, kCalcFlagCount>& CalcFlags() { return calcFlags_; }
    KvToolRecord& WorkingRecord() { return working_; }

    // Copies the fields of every button that is on and the keys of every flag that is set from
    // the working record into the tool.
    void ApplyToTool(KvToolRecord& tool) const;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnApply();
    void OnHolderChange();
    void SetToggle(int index, bool on);
    void SetAllToggles(bool on);
    void OnClose();

    KvToolRecord working_;
    KvToolLibrary& library_;
    std::vector<int> tools_;
    const KvHolderLibrary* holders_;
    int holderSetEntries_ = 0;
    std::array<bool, kToggleCount> toggles_{};
    std::array<KvColorButton, kToggleCount> buttons_;
    vq::ColorRef offFace_ = 0;
    std::array<std::uint8_t, kCalcFlagCount> calcFlags_{};
};
