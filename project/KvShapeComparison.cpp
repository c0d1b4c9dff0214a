/*
 * Compares a work map with a product map cell by cell and replaces the codes of the work's
 * material cells with bands 1 to 5. CompareShapes checks its input, recodes both maps, widens the
 * product's outline if asked, then walks the work; Comparison yields a cell's deviation and
 * KvShapeBand its band. The recoding must come first, because the outline and raw stock tests read
 * the codes it writes. Heights are only read, but the earlier codes of both maps are overwritten.
 */
#include "project/KvShapeComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"

namespace {

// Codes the comparison writes into the work and the product.
constexpr std::uint16_t kRawMark = 0x4000;
// Contains the kRawMark bit, by which Deviation still recognises uncut stock after the recoding.
constexpr std::uint16_t kRawStock = 0x4001;
constexpr std::uint16_t kCompared = 7;
constexpr std::uint16_t kNoProduct = 1;
// The outline may be widened by at most this many pitches.
constexpr double kMaxOutlinePitches = 100;
// Steps higher than this many pitches (a wall steeper than 80 degrees) count no deviation;
// lower ones above a pitch are scaled down by their height.
constexpr double kWallPitches = 5.671;

bool HasMaterial(std::uint16_t code) {
    return ZmapCode::ClassOf(code) != 0;
}

// Work cells: below the map's minimum, or material, become compared cells; stock that was
// never cut keeps a mark of its own.
void CodeWork(KvZmap2& work) {
    const float minZ = work.GetMinZ();
    std::span<float> heights = work.Heights();
    std::span<std::uint16_t> codes = work.Codes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The new code lacks the kRawMark bit, so a cell below the minimum loses any mark it had.
        if (heights[i] < minZ) codes[i] = kCompared;
        if (!HasMaterial(codes[i])) continue;
        const bool raw = ZmapCode::ClassOf(codes[i]) == ZmapCode::kStock || (codes[i] & kRawMark);
        codes[i] = raw ? kRawStock : kCompared;
    }
}

void CodeProduct(KvZmap2& product) {
    const float minZ = product.GetMinZ();
    std::span<const float> heights = product.Heights();
    std::span<std::uint16_t> codes = product.Codes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A height exactly at the minimum counts as empty, since only cells strictly above it are
        // product.
        codes[i] = heights[i] > minZ ? kCompared : ZmapCode::kEmpty;
    }
}

// Every product cell within the radius of the product's material (sampled every s cells)
// becomes material, so that the work's outline may lie that far outside the product's.
void WidenOutline(KvZmap2& product, double radius) {
    const KvZmapHeader& h = product.Header();
    const int reach = static_cast<int>(radius / h.pitchX);
    // Samples lie about one unit apart, within limits: pitch 0.25 gives every 4th cell, pitch 2
    // every cell, and pitch 0.05 stops at every 10th.
    const int stride = std::clamp(static_cast<int>(1.0 / h.pitchX), 1, 10);
    const float minZ = product.GetMinZ();
    std::span<const float> heights = product.Heights();
    std::span<std::uint16_t> codes = product.Codes();
    for (int iy = 0; iy < h.ny; iy += stride) {
        for (int ix = 0; ix < h.nx; ix += stride) {
            // The test reads heights, not codes, because this loop writes codes: a cell just
            // widened would otherwise spread the outline further in its turn.
            if (heights[static_cast<std::size_t>(product.Index(ix, iy))] <= minZ) continue;
            for (int jy = std::max(iy - reach, 0); jy <= std::min(iy + reach, h.ny - 1); ++jy) {
                for (int jx = std::max(ix - reach, 0); jx <= std::min(ix + reach, h.nx - 1); ++jx) {
                    const double dx = (jx - ix) * static_cast<double>(h.pitchX);
                    const double dy = (jy - iy) * static_cast<double>(h.pitchY);
                    // Cuts the square of cells down to a circle. Only the code changes; the cell
                    // keeps its low height.
                    if (dx * dx + dy * dy <= radius * radius) {
                        codes[static_cast<std::size_t>(product.Index(jx, jy))] = kCompared;
                    }
                }
            }
        }
    }
}

// The largest height difference between the cell and its neighbours one and two cells away
// along X and along Y.
double LargestStep(const KvZmap2& work, int ix, int iy) {
    const KvZmapHeader& h = work.Header();
    std::span<const float> heights = work.Heights();
    const float here = heights[static_cast<std::size_t>(work.Index(ix, iy))];
    double largest = 0;
    // Neighbours beyond the grid's edge are skipped. The difference is not divided by the
    // distance, so a plane rising 1 per cell gives a step of 2.
    for (int d : {-2, -1, 1, 2}) {
        if (ix + d >= 0 && ix + d < h.nx) {
            const float there = heights[static_cast<std::size_t>(work.Index(ix + d, iy))];
            largest = std::max(largest, std::fabs(static_cast<double>(there - here)));
        }
        if (iy + d >= 0 && iy + d < h.ny) {
            const float there = heights[static_cast<std::size_t>(work.Index(ix, iy + d))];
            largest = std::max(largest, std::fabs(static_cast<double>(there - here)));
        }
    }
    return largest;
}

// Works out deviations for one pair of maps. It holds references only, so the maps and settings
// must outlive it, and both maps must already be recoded.
class Comparison {
public:
    Comparison(KvZmap2& work, const KvZmap2& product, const KvShapeCompareSettings& settings)
        : work_(work), product_(product), set_(settings) {}

    // The deviation of one work cell (a compared one); may recode the cell.
    double Deviation(int ix, int iy) {
        const KvZmapHeader& h = work_.Header();
        const std::size_t i = static_cast<std::size_t>(work_.Index(ix, iy));
        // A reference into the map, so CompareShapes sees a recoding made here when it checks the
        // cell again.
        std::uint16_t& code = work_.Codes()[i];
        const float x = h.originX + static_cast<float>(ix) * h.pitchX;
        const float y = h.originY + static_cast<float>(iy) * h.pitchY;
        float productHeight = 0;
        std::uint16_t productCode = 0;
        const int where = product_.GetHeightAt(x, y, productHeight, productCode);
        if (where == -1) code = kNoProduct;
        // Comes after the kNoProduct assignment and overrides it: with the outline option on, a
        // cell over no product material takes the product's code and is left without a band.
        if (set_.outline != 0 && !HasMaterial(productCode)) code = productCode;
        // Positive where the work stands higher than the product, negative where it is cut deeper.
        double e = work_.Heights()[i] - productHeight;
        if (set_.ignoreSteps != 0) {
            const double step = LargestStep(work_, ix, iy);
            if (step > kWallPitches * h.pitchX) {
                e = 0;
            } else if (step > h.pitchX) {
                // With pitch 0.5, a step of 2 scales a deviation of 0.4 down to 0.1, while steps
                // above about 2.84 have already given 0.
                e = e * h.pitchX / step;
            }
        }
        if (set_.rawNotCut != 0 && (code & kRawMark)) e = 0;
        if (where == 0) e = 0;
        if (where == -1) {
            // Set last so that no earlier rule alters it. One above bandTop always lands in band
            // 1; the midpoint lands in band 3 as long as the limits descend.
            e = set_.sideColour == 1 ? set_.bandTop + 1 : (set_.bandHigh + set_.bandLow) / 2;
        }
        return e;
    }

private:
    KvZmap2& work_;
    const KvZmap2& product_;
    const KvShapeCompareSettings& set_;
};

}  // namespace

KvShapeCompareSettings::KvShapeCompareSettings(const KvParam& settings)
    : outline(settings.workCkEdge),
      outlineOffset(settings.workCkOffset),
      ignoreSteps(settings.workCkEgnore),
      rawNotCut(settings.workCkEgRaw),
      bandTop(settings.workCkP0),
      bandHigh(settings.workCkP1),
      bandLow(settings.workCkP2),
      bandBottom(settings.workCkP3),
      sideColour(settings.sideCol) {}

// Tests the limits from the top down, so they must be in descending order. The upper two are
// exclusive and the lower two inclusive: with 0.2, 0.1, -0.1 and -0.2, a deviation of 0.1 is band
// 3, 0.15 band 2, -0.2 band 4 and -0.3 band 5.
std::uint16_t KvShapeBand(double deviation, const KvShapeCompareSettings& settings) {
    if (deviation > settings.bandTop) return 1;
    if (deviation > settings.bandHigh) return 2;
    if (deviation >= settings.bandLow) return 3;
    if (deviation >= settings.bandBottom) return 4;
    return 5;
}

KvShapeComparison CompareShapes(KvZmap2& work, KvZmap2& product,
                                const KvShapeCompareSettings& settings,
                                const std::function<void(int percent)>& progress) {
    KvShapeComparison result;
    const double pitch = product.Header().pitchX;
    // Checked before any code is changed, so a refusal leaves both maps as they were. With pitch
    // 0.1 the largest offset accepted is 10.
    if (settings.outline != 0 && settings.outlineOffset > kMaxOutlinePitches * pitch) {
        result.refusal = FormatMsg(MsgOf("WORK-MSG", "WORK-OFFSET-MAX"),
                                   {kMaxOutlinePitches, kMaxOutlinePitches * pitch});
        return result;
    }
    // Returns without a refusal text and without setting done; the pitch test also protects the
    // divisions by pitch in WidenOutline.
    if (pitch < 1e-6 || !work.HasGrid() || !product.HasGrid()) return result;

    CodeWork(work);
    CodeProduct(product);
    // Two pitches are added even for a zero offset: pitch 0.1 and offset 0.5 give 0.7. With the
    // option off the radius is 0 and no widening takes place.
    const double radius = settings.outline != 0 ? 2 * pitch + settings.outlineOffset : 0;
    // Starts at a value no percentage takes, so the first call is passed on; after that, repeats
    // of the same figure are dropped.
    int told = -1;
    auto tell = [&](int percent) {
        if (progress && percent != told) progress(percent);
        told = percent;
    };
    if (radius >= pitch && radius > 1e-4) {
        tell(0);
        WidenOutline(product, radius);
    }

    Comparison comparison(work, product, settings);
    const KvZmapHeader& h = work.Header();
    for (int ix = 0; ix < h.nx; ++ix) {
        // The first 10 percent is left to the preparation. The division is in whole numbers:
        // column 100 of 200 reports 55.
        tell(10 + 90 * ix / h.nx);
        for (int iy = 0; iy < h.ny; ++iy) {
            std::uint16_t& code = work.Codes()[static_cast<std::size_t>(work.Index(ix, iy))];
            if (!HasMaterial(code)) continue;
            const double e = comparison.Deviation(ix, iy);
            result.minimum = std::min(result.minimum, e);
            result.maximum = std::max(result.maximum, e);
            // A cell the outline option cleared stays empty.
            if (HasMaterial(code)) code = KvShapeBand(e, settings);
        }
    }
    tell(100);
    result.done = true;
    return result;
}
