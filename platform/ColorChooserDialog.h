#pragma once

// The framework's colour chooser: a modal dialog with the red, green and blue parts of the
// colour (0 .. 255 each) and a swatch that shows the colour as typed. OK takes the three parts.

#include "platform/Choosers.h"
#include "platform/Dialog.h"

namespace vq {

class ColorChooserDialog : public Dialog {
public:
    static constexpr int kTemplateId = 30003;
    enum ControlId { kRed = 1001, kGreen, kBlue, kSwatch };

    explicit ColorChooserDialog(const ColorChooserRequest& request);

    // The colour after IdOk.
    ColorRef Chosen() const { return MakeColorRef(red_, green_, blue_); }

protected:
    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

private:
    // Draws the swatch in the colour the parts show now.
    class Swatch : public ControlWidget {
    public:
        void Draw(DrawSurface& surface, const Control& control, const DrawState& state) override;
        ColorRef color = 0;
    };
    void UpdateSwatch();

    int red_;
    int green_;
    int blue_;
    Swatch swatch_;
};

}  // namespace vq
