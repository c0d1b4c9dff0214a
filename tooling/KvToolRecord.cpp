/*
 * Keeps one tool's values in step with its text form through a single table of key rows: clearing,
 * reading, writing, the basic copy and the comparison walk the same rows, and the flags on a row
 * say where it is treated differently. The calculation block and the export flag have no row, so
 * each method deals with them by itself or leaves them alone. The remaining methods check or
 * correct the sizes directly on the members, mostly with a tolerance of 0.001.
 */
#include "tooling/KvToolRecord.h"

#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "tooling/KvRecordEnd.h"

namespace {

using R = KvToolRecord;
constexpr unsigned kNotBasic = R::kNotBasic;
constexpr unsigned kNotCompared = R::kNotCompared;

// clang-format off
constexpr KvKeyRow<R> kKeys[] = {
    {"NO",          &R::no},
    {"NAME",        &R::name,       0, "", kNotCompared},
    {"HOLDER",      &R::holder,     0, "", R::kCompareIfBoth},
    {"TYPE",        &R::type},
    {"T_TYPE",      &R::tType},
    {"HOLDER_SET",  &R::holderSet,  0, "", kNotCompared},
    {"MARK",        &R::mark,       0, "", kNotCompared | R::kByteValue},
    {"FLUTE",       &R::flute},
    {"DIAM",        &R::diam},
    {"RAD",         &R::rad},
    {"ANG",         &R::ang},
    {"EDGE",        &R::edge},
    {"LENGTH",      &R::length},
    {"REAL_LEN",    &R::realLen},
    {"CUT_VOLUME",  &R::cutVolume,  0, "", R::kCompareCutVolume},
    {"TP_NOSE_LEN", &R::tpNoseLen},
    {"T_START",     &R::tStart},
    {"T_DIAM",      &R::tDiam},
    {"T_UPDIAM",    &R::tUpdiam},
    {"T_ANG",       &R::tAng},
    {"T_LOW_DIAM",  &R::tLowDiam},
    {"CENTER_D",    &R::centerD},
    {"CHIP_W",      &R::chipW},
    {"BARREL_Z",    &R::barrelZ},
    {"BARREL_R",    &R::barrelR},
    {"LENS_R",      &R::lensR},
    {"VOL_SPIN",    &R::volSpin,    0, "", kNotBasic},
    {"VOL_FEED",    &R::volFeed,    0, "", kNotBasic},
    {"VOL_AD",      &R::volAd,      0, "", kNotBasic},
    {"VOL_RD",      &R::volRd,      0, "", kNotBasic},
    {"CALC_DATA",   &R::calcData,   0, "", kNotBasic},
    {"AUTO_CV",     &R::autoCv,     0, "", kNotBasic},
};
// clang-format on

constexpr const char* kToolRecordNameKey = "NAME";
// Sizes that differ by no more are equal.
constexpr double kSizeTolerance = 0.001;
// Much finer than the size tolerance, because a cut amount can be tiny: 0.0040 and 0.0045 would
// pass as equal sizes but are different amounts.
constexpr double kCutVolumeTolerance = 0.000001;

// The visitor is compiled once for each member type, so the type of the member picks the rule. For
// the cut amount the order of the arguments matters, since only a's value decides whether it is
// compared: 0 against 5 is equal, 5 against 0 is not.
bool RowEquals(const R& a, const R& b, const KvKeyRow<R>& row) {
    return std::visit(
        [&](auto member) {
            const auto& x = a.*member;
            const auto& y = b.*member;
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return !row.Has(R::kCompareIfBoth) || x.empty() || y.empty() || x == y;
            } else if constexpr (std::is_same_v<T, double>) {
                if (row.Has(R::kCompareCutVolume)) {
                    return x <= kSizeTolerance || std::fabs(x - y) <= kCutVolumeTolerance;
                }
                return std::fabs(x - y) <= kSizeTolerance;
            } else {
                return x == y;
            }
        },
        row.member);
}

double DegreesToRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

KvToolRecord::KvToolRecord() = default;

std::span<const KvKeyRow<KvToolRecord>> KvToolRecord::Keys() {
    return kKeys;
}

void KvToolRecord::Clear() {
    SetKeyDefaults(*this, Keys());
    exportFlag = 0;
}

// Comment lines do double duty here: before the name they are skipped, so a heading above the
// record does no harm, and after it the first one ends the record and is consumed. Unknown keys
// are passed over.
int KvToolRecord::Read(KvTextReader& in) {
    bool named = false;
    std::string line;
    while (in.NextWithComments(line)) {
        if (line.empty()) continue;
        if (line.front() == '#') {
            // The writer's "# (END OF SEGMENT)" closes the record once it has a name.
            if (named) break;
            continue;
        }
        // The block is read from the same reader, so the loop goes on where the block's reading
        // stopped. InitCalcTool has to follow the read, or values from the file would survive it.
        if (IsSegmentStart(line, "CALC")) {
            calc.Read(in);
            calc.InitCalcTool();
            continue;
        }
        std::string_view value;
        const KvKeyRow<R>* row = FindKeyRow(Keys(), line, value);
        if (!row) continue;
        ReadKeyValue(*this, *row, value);
        // A file value of 257 is kept as 1.
        if (row->Has(kByteValue)) mark &= 0xFF;
        // The key alone counts, so a NAME line with an empty value also makes the record named.
        if (std::string_view(row->key) == kToolRecordNameKey) named = true;
    }
    return named ? 1 : 0;
}

int KvToolRecord::Write(KvTextFile& out) const {
    int ok = 1;
    // The call stands left of && so that a failed line does not keep the later lines from being
    // written; only the result remembers the failure.
    for (const KvKeyRow<R>& row : kKeys) ok = WriteKeyValue(*this, row, out) && ok;
    ok = calc.Write(out) && ok;
    return out.WriteText(kRecordEnd) && ok;
}

void KvToolRecord::CopyBasic(const KvToolRecord& source) {
    for (const KvKeyRow<R>& row : kKeys) {
        if (row.Has(kNotBasic)) continue;
        std::visit([&](auto member) { this->*member = source.*member; }, row.member);
    }
}

void KvToolRecord::CopyFrom(const KvToolRecord& source) {
    const std::uint8_t keep = exportFlag;
    *this = source;
    exportFlag = keep;
}

bool KvToolRecord::Equals(const KvToolRecord& other) const {
    for (const KvKeyRow<R>& row : kKeys) {
        if (!row.Has(kNotCompared) && !RowEquals(*this, other, row)) return false;
    }
    return calc.IsEqual(other.calc);
}

bool KvToolRecord::CheckLength() const {
    return length >= realLen && length >= edge;
}

// The first failing check decides: a 12 mm cutter on a 10 mm shank gives -1 even if its taper
// angle is also too small.
int KvToolRecord::CheckTaper() const {
    if (tType == kStraightShank) return 1;
    if (diam > tDiam) return -1;
    if (tAng < 0.01) return -2;
    if (edge > tStart) return -3;
    return 1;
}

// For a ball the larger size wins: diameter 10 with radius 3 gets radius 5, with radius 6 it gets
// diameter 12. A corner radius tool of diameter 10 becomes a ball from radius 4.999 on.
int KvToolRecord::NormalizeRadius() {
    const double half = diam / 2;
    switch (type) {
        case kFlat:
            if (std::fabs(rad) <= kSizeTolerance) return 0;
            rad = 0;
            return 1;
        case kBall:
            if (std::fabs(rad - half) <= kSizeTolerance) return 0;
            if (rad < half) {
                rad = half;
            } else {
                diam = rad * 2;
            }
            return 1;
        case kCornerRadius:
            if (std::fabs(rad) < kSizeTolerance) {
                type = kFlat;
                return 1;
            }
            if (rad < half - kSizeTolerance) return 0;
            type = kBall;
            if (rad < half) {
                rad = half;
            } else {
                diam = rad * 2;
            }
            return 1;
        case kSquareInsert:
            if (chipW < 0.1) chipW = 1.0;
            return 0;
        default:
            return 0;
    }
}

void KvToolRecord::UpgradeVersion() {
    if (tType == kStraightShank) tDiam = 0;
}

// The edge widens the cutter on both sides, hence the factor 2: diameter 6, angle 5 and edge 20
// give about 9.5.
double KvToolRecord::GetTopDiameter() const {
    if (type != kTaper) return diam;
    return diam + 2 * edge * std::tan(DegreesToRadians(ang));
}

// All checks come before the first assignment, so a refused block leaves the tool as it was. A
// diameter below 0.001 counts as not given; the block's radius is then ignored too and only its
// stick-out can apply.
int KvToolRecord::ApplyCalcTool(const KvCalcSetData& block) {
    const double d = block.calcToolD;
    const double r = block.calcToolR;
    const double l = block.calcToolL;
    if (d >= kSizeTolerance) {
        bool fits = false;
        switch (type) {
            case kFlat:
                fits = r <= kSizeTolerance;
                break;
            case kBall:
                fits = std::fabs(d / 2 - r) <= kSizeTolerance;
                break;
            case kCornerRadius:
                fits = std::fabs(r) >= kSizeTolerance;
                break;
            default:
                fits = d / 2 - r >= kSizeTolerance;
                break;
        }
        if (!fits) return -2;
        // The radius is held against the stick-out only when the block gives one.
        if (l >= kSizeTolerance && r > l) return -3;
        diam = d;
        rad = r;
    }
    if (l >= kSizeTolerance) realLen = l;
    return 0;
}

// With a 6 mm straight shank a 16 mm cutter still passes and a 16.5 mm one does not.
bool KvToolRecord::CheckShankMargin() const {
    double reference = tDiam;
    if (tType != kStraightShank) {
        if (tLowDiam <= 1.0) return true;
        reference = tLowDiam;
    }
    return !(diam > reference + 10.0);
}
