/*
 * Releases, copies and replaces the outline points held by a holder section.
 */
#include "geometry/KvHolderSection.h"

void KvHolderSection::FreePoints() {
    points.clear();
    // clear alone would keep the capacity allocated.
    points.shrink_to_fit();
}

void KvHolderSection::Copy(KvHolderSection& destination, const KvHolderSection& source) {
    destination = source;
}

void KvHolderSection::SetPolygon(std::span<const Point2> outline) {
    if (outline.empty()) return;
    points.assign(outline.begin(), outline.end());
    type = kPolygon;
}
