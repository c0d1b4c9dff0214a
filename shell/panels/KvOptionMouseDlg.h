#pragma once

// The mouse assignment dialog ("マウス設定"): a modifier key and a mouse button for each of the
// five mouse operations of the 3-D view (zoom, pan, roll, reset, pick), kept in the settings as
// MOUSE-STATUS1 .. MOUSE-STATUS5. A stored value is the modifier code plus 256 times the button
// code. Two operations with the same modifier and button are refused.

#include <array>

#include "platform/Dialog.h"

class KvOptionMouseDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 224;
    static constexpr int kRows = 5;
    enum ControlId { kFirstModifier = 1832, kFirstButton = 1837 };

    using Values = std::array<int, kRows>;

    explicit KvOptionMouseDlg(const Values& values, vq::Window* parent = nullptr);

    // The encoded values; after OK those chosen in the dialog.
    const Values& GetValues() const { return values_; }

    // The list indices of a stored value, and the value of two indices.
    static int ModifierIndex(int value);
    static int ButtonIndex(int value);
    static int Encode(int modifierIndex, int buttonIndex);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    Values values_;
};
