#pragma once

// The comparison of a work Z-map with a product Z-map: the work's cells are coded for display
// as a comparison map, and the smallest and largest deviation of the work from the product
// (work height minus product height) are measured. Steps in the work, unmachined stock and
// cells outside the product follow the settings' WORK-CK-* and SIDE-COL rules. Both maps are
// changed in memory, neither is saved; the caller marks the work as a comparison map.
//
//     KvShapeComparison result = CompareShapes(work, product, KvShapeCompareSettings(settings));
//     if (!result.done) report(result.refusal);

#include <string>

class KvParam;
class KvZmap2;

struct KvShapeCompareSettings {
    KvShapeCompareSettings() = default;
    explicit KvShapeCompareSettings(const KvParam& settings);

    int outline = 0;           // WORK-CK-EDGE: widen the product outline before comparing
    double outlineOffset = 0;  // WORK-CK-OFFSET: widening beyond two pitches, mm
    int ignoreSteps = 1;       // WORK-CK-EGNORE: attenuate deviations at steps
    int rawNotCut = 0;         // WORK-CK-EG-RAW: unmachined stock counts 0
    double bandTop = 0.5;      // WORK-CK-P0
    double bandHigh = 0.01;    // WORK-CK-P1
    double bandLow = -0.01;    // WORK-CK-P2
    int sideColour = 0;        // SIDE-COL: value of work cells where the product has none
};

struct KvShapeComparison {
    bool done = false;
    // The message of a refusal (empty when the product's pitch is unusable).
    std::string refusal;
    double minimum = 1000;
    double maximum = -1000;
};

KvShapeComparison CompareShapes(KvZmap2& work, KvZmap2& product,
                                const KvShapeCompareSettings& settings);
