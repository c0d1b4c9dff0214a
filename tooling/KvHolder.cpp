#include "tooling/KvHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/KvKeyTable.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "geometry/KvOutline2D.h"
#include "platform/NumberText.h"
#include "tooling/KvRecordEnd.h"
#include "tooling/KvSectionRows.h"

namespace {

constexpr const char* kNameKey = "NAME";
constexpr const char* kMinClampKey = "MIN_CLAMP";
constexpr const char* kAngle1Key = "ANGLE1";
constexpr const char* kAngle2Key = "ANGLE2";
constexpr const char* kRowCountKey = "NUMSEG";
constexpr const char* kRowKey = "DATA";
constexpr const char* kPointCountKey = "NUMPOLY";
constexpr const char* kPointKey = "POINT";
// A cut height below this takes every row.
constexpr double kNoCut = 0.000001;
// Rows below this height make the base diameter.
constexpr double kBaseLevel = 0.0001;
constexpr std::uint32_t kPartBitBase = 0x10000;

bool IsComment(const std::string& line) {
    return !line.empty() && line.front() == '#';
}

// The numbers of a DATA or POINT line are read in order as scanf reads "%d %d %lf ...": each
// after optional white space; the first that does not read, or is not finite, stops the line.
bool FiniteDouble(vq::NumberScanner& scan, double& out) {
    double value = 0;
    if (!scan.Double(value) || !std::isfinite(value)) return false;
    out = value;
    return true;
}

void ScanRow(std::string_view value, KvHolderSegment& row) {
    vq::NumberScanner scan(value);
    scan.Int(row.part) && scan.Int(row.kind) && FiniteDouble(scan, row.z) &&
        FiniteDouble(scan, row.diameter) && FiniteDouble(scan, row.ySize) &&
        FiniteDouble(scan, row.centreX) && FiniteDouble(scan, row.centreY);
}

std::string FormatRow(const KvHolderSegment& row) {
    std::string text = std::to_string(row.part) + " " + std::to_string(row.kind);
    for (double v : {row.z, row.diameter, row.ySize, row.centreX, row.centreY}) {
        text += " " + vq::FormatFixed(v, 6);
    }
    return text;
}

// A count from the file: refused when it does not scan or is negative.
bool ReadCount(std::string_view value, int& count) {
    int scanned = 0;
    if (!ReadIntValue(value, scanned) || scanned < 0) return false;
    count = scanned;
    return true;
}

}  // namespace

void KvHolderSegment::SetPolygon(std::span<const Point2> outline) {
    points.assign(outline.begin(), outline.end());
    if (!points.empty()) kind = kPolygon;
}

void KvHolderSegment::SetPolygonFromOutline(const KvOutline2D& outline) {
    std::vector<Point2> outlinePoints;
    outlinePoints.reserve(outline.Points().size());
    for (const KvOutlinePoint& p : outline.Points()) outlinePoints.push_back({p.x, p.y});
    SetPolygon(outlinePoints);
}

void KvHolderSegment::ReadPolygon(KvTextReader& in) {
    points.clear();
    int wanted = -1;  // unknown until NUMPOLY
    int read = 0;
    std::string line;
    while (wanted < 0 || read < wanted) {
        if (!in.NextWithComments(line)) return;
        if (line.empty()) continue;
        if (auto value = MatchKey(line, kPointCountKey)) {
            if (ReadCount(*value, wanted)) {
                read = 0;
                points.clear();
            }
        } else if (auto value = MatchKey(line, kPointKey)) {
            if (wanted < 0) continue;
            Point2 point{0.0, 0.0};
            vq::NumberScanner scan(*value);
            FiniteDouble(scan, point[0]) && FiniteDouble(scan, point[1]);
            ++read;
            if (PointCount() < KvHolder::kMaxPoints) points.push_back(point);
        } else {
            // A comment or a row of the holder: the holder's own lines end the polygon.
            in.PutBack();
            return;
        }
    }
}

int KvHolderSegment::WritePolygon(KvTextFile& out) const {
    int ok = out.WriteInt(kPointCountKey, PointCount());
    for (const Point2& p : points) {
        ok =
            out.WriteString(kPointKey, vq::FormatFixed(p[0], 6) + " " + vq::FormatFixed(p[1], 6)) &&
            ok;
    }
    return ok;
}

bool KvHolder::Read(KvTextReader& in) {
    bool named = false;
    int wanted = 0;  // rows NUMSEG announced
    int taken = 0;   // DATA lines taken towards them
    std::string line;
    while (in.NextWithComments(line)) {
        if (line.empty()) continue;
        if (IsComment(line)) {
            if (named) break;
            continue;
        }
        if (auto value = MatchKey(line, kNameKey)) {
            name = *value;
            named = true;
        } else if (auto value = MatchKey(line, kMinClampKey)) {
            ReadKeyText(*value, minClamp);
        } else if (auto value = MatchKey(line, kAngle1Key)) {
            ReadKeyText(*value, angle1);
        } else if (auto value = MatchKey(line, kAngle2Key)) {
            ReadKeyText(*value, angle2);
        } else if (auto value = MatchKey(line, kRowCountKey)) {
            if (ReadCount(*value, wanted)) {
                taken = 0;
                rows.clear();
            }
        } else if (auto value = MatchKey(line, kRowKey)) {
            if (taken >= wanted) continue;
            KvHolderSegment row;
            ScanRow(*value, row);
            if (row.kind == KvHolderSegment::kPolygon) row.ReadPolygon(in);
            ++taken;
            if (RowCount() < kMaxRows) rows.push_back(std::move(row));
            if (taken == wanted) break;
        }
    }
    UpdateSize();
    return named;
}

int KvHolder::Write(KvTextFile& out) const {
    int ok = out.WriteString(kNameKey, name);
    ok = out.WriteDouble(kMinClampKey, minClamp) && ok;
    ok = out.WriteDouble(kAngle1Key, angle1) && ok;
    ok = out.WriteDouble(kAngle2Key, angle2) && ok;
    ok = out.WriteInt(kRowCountKey, RowCount()) && ok;
    for (const KvHolderSegment& row : rows) {
        ok = out.WriteString(kRowKey, FormatRow(row)) && ok;
        if (row.kind == KvHolderSegment::kPolygon) ok = row.WritePolygon(out) && ok;
    }
    return out.WriteText(kRecordEnd) && ok;
}

void KvHolder::CopyFrom(const KvHolder& source) {
    const std::uint8_t keep = used;
    *this = source;
    used = keep;
    UpdateSize();
}

void KvHolder::UpdateSize() {
    height = 0;
    stepCount = 0;
    baseDiameter = 0;
    double before = 0;
    for (const KvHolderSegment& row : rows) {
        height = std::max(height, row.z);
        if (row.z > before) ++stepCount;
        before = row.z;
        if (row.z < kBaseLevel) baseDiameter = std::max(baseDiameter, row.diameter);
    }
}

KvHolderSection SectionOfRow(const KvHolderSegment& row, double baseZ) {
    KvHolderSection section;
    section.sizeA = static_cast<float>(row.diameter);
    section.sizeB = static_cast<float>(row.ySize);
    section.z = static_cast<float>(baseZ + row.z);
    const unsigned shift = (static_cast<unsigned>(row.part) + 1u) % 32u;
    section.partBits = kPartBitBase << shift;
    section.type = row.kind;
    section.centreX = static_cast<float>(row.centreX);
    section.centreY = static_cast<float>(row.centreY);
    if (row.kind == KvHolderSegment::kPolygon) section.SetPolygon(row.points);
    return section;
}

int KvHolder::ToShape(double baseZ, double cutHeight, KvSectionRows& out,
                      bool continuesStack) const {
    int added = 0;
    const KvHolderSegment* lastBelow = nullptr;  // the last row below the cut, fitted or not
    for (const KvHolderSegment& row : rows) {
        if (cutHeight >= kNoCut && row.z > cutHeight) break;
        lastBelow = &row;
        if (out.Add(SectionOfRow(row, baseZ))) ++added;
    }
    // Close the profile flat at the cut by repeating the section below it; a holder that added
    // nothing repeats the holder below it in the stack, if any.
    const bool repeatsStack = !lastBelow && continuesStack && out.Count() > 0;
    if (!lastBelow && !repeatsStack) return added;
    const double lastZ = lastBelow ? lastBelow->z : 0.0;
    const int kindBelow = lastBelow ? lastBelow->kind : out.Back().type;
    if (cutHeight <= lastZ || kindBelow == KvHolderSegment::kPolygon) return added;
    if (out.IsFull()) {
        out.Add(KvHolderSection());  // no room: counted as cut off like the rows before it
        return added;
    }
    // With room left every row below the cut fitted, so the last row is the one to repeat.
    KvHolderSection closing = out.Back();
    closing.z = static_cast<float>(baseZ + cutHeight);
    out.Add(std::move(closing));
    return added + 1;
}
