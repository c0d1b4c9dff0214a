#pragma once

// The comparison of a work Z-map with a product Z-map: the work's cells are coded for display
// as a comparison map, and the smallest and largest deviation of the work from the product
// (work height minus product height) are measured. Each compared cell takes the code of the
// band its deviation falls in (KvShapeBand), which the work display draws in the five
// comparison colours. Steps in the work, unmachined stock and cells outside the product follow
// the settings' WORK-CK-* and SIDE-COL rules. Both maps are changed in memory, neither is saved;
// the caller marks the work as a comparison map.
//
//     KvShapeComparison result = CompareShapes(work, product, KvShapeCompareSettings(settings));
//     if (!result.done) report(result.refusal);

#include <cstdint>
#include <functional>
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
    double bandBottom = -0.5;  // WORK-CK-P3
    int sideColour = 0;        // SIDE-COL: value of work cells where the product has none
};

struct KvShapeComparison {
    bool done = false;
    // The message of a refusal (empty when the product's pitch is unusable).
    std::string refusal;
    double minimum = 1000;
    double maximum = -1000;
};

// The comparison code of a deviation, from the top band down: 1 above P0, 2 above P1 up to P0,
// 3 from P2 to P1 (the tolerance, limits included), 4 from P3 up to below P2, 5 below P3.
std::uint16_t KvShapeBand(double deviation, const KvShapeCompareSettings& settings);

// progress (when given) hears the percentage done: up to 10 while the outline is widened, then
// up to 100 over the work's columns, each change once.
KvShapeComparison CompareShapes(KvZmap2& work, KvZmap2& product,
                                const KvShapeCompareSettings& settings,
                                const std::function<void(int percent)>& progress = nullptr);
