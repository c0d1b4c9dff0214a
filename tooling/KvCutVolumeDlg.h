#pragma once

// The small modal calculator of the volume one tooth removes ("１刃あたりの切削量"): from spindle
// speed, feed, flutes and the axial and radial depth of cut it gives the feed per tooth and the
// volume per tooth. The owner sets the inputs, calls Calculate once and runs it; on OK it takes
// the volume and the inputs back.

#include "platform/Dialog.h"

class KvCutVolumeDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 154;
    enum ControlId {
        kSpindle = 1034,
        kFeed = 1187,
        kFlutes = 1184,
        kAxialDepth = 1185,
        kRadialDepth = 1186,
        kFeedPerTooth = 1127,
        kVolumePerTooth = 1128,
    };

    explicit KvCutVolumeDlg(vq::Window* parent = nullptr);

    // Both results from the inputs; false (the results 0, or only the feed per tooth) when
    // speed, feed or flutes are missing or a depth is zero.
    bool Calculate();
    // About four significant digits: one decimal above 100, three from 1, five from 0.01 and
    // more below; values above a million are returned as they are.
    static double RoundSignificant(double value);

    int spindle = 0;            // min⁻¹
    int feed = 0;               // mm/min
    unsigned flutes = 0;        // teeth
    double axialDepth = 0;      // ap, mm
    double radialDepth = 0;     // ae, mm
    double feedPerTooth = 0;    // fz, mm
    double volumePerTooth = 0;  // mm³

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    // Hands its drawing of a cut to the window.
    void OnInitDialog() override;
    // Recalculates (the flute count may have changed without it), then ends only with a volume.
    void OnOK() override;

private:
    void OnEditKillFocus();
};
