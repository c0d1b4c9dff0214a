/*
 * Turns a work map over for machining its other side and derives the file paths that go with it.
 * MakeReverseWork copies the header, allocates the grid, fills the cells and only then writes the
 * new frame into the header. The work is read throughout, so out must be a different map.
 */
#include "project/KvReverseWork.h"

#include <algorithm>
#include <span>

#include "geometry/KvZmap2.h"
#include "platform/Path.h"

KvReverseCentre ProposedReverseCentre(const KvZmap2& work) {
    const KvZmapHeader& h = work.Header();
    return {h.originX, h.originY, (static_cast<double>(h.maxZ) + h.baseZ) / 2};
}

bool MakeReverseWork(const KvZmap2& work, const KvReverseCentre& centre, KvZmap2& out) {
    if (!work.HasGrid()) return false;
    const KvZmapHeader& w = work.Header();
    out.Header() = w;
    if (!out.Allocate(0, 0, 0)) return false;
    // Heights mirror as 2 Z - z, so the old base gives the new top: base 0, top 50 and centre z 30
    // give top 60 and bottom 10.
    const auto top = static_cast<float>(2 * centre.z - w.baseZ);
    const auto bottom = static_cast<float>(2 * centre.z - w.maxZ);
    std::span<const std::uint16_t> from = work.Codes();
    std::span<float> heights = out.Heights();
    std::span<std::uint16_t> codes = out.Codes();
    // Starting at the bottom gives a map without material a maxZ equal to its base.
    float highest = bottom;
    for (int iy = 0; iy < w.ny; ++iy) {
        for (int ix = 0; ix < w.nx; ++ix) {
            const std::uint16_t code = from[work.Index(w.nx - 1 - ix, iy)];
            const std::ptrdiff_t i = out.Index(ix, iy);
            codes[i] = code;
            heights[i] = code == ZmapCode::kEmpty ? bottom : top;
            highest = std::max(highest, heights[i]);
        }
    }
    KvZmapHeader& h = out.Header();
    // The old last column, reflected, becomes the new first one: origin 0, pitch 1, 101 columns
    // and centre x 0 give origin -100.
    h.originX =
        static_cast<float>(2 * centre.x - ((w.nx - 1) * static_cast<double>(w.pitchX) + w.originX));
    h.baseZ = h.minZ = bottom;
    h.maxZ = highest;
    h.turnOverAxis = 1;
    h.pivotX = static_cast<float>(centre.x);
    h.pivotY = static_cast<float>(centre.y);
    h.pivotZ = static_cast<float>(centre.z);
    return true;
}

std::string ReverseWorkPath(const std::string& workFile, const std::string& name) {
    vq::PathParts parts = vq::SplitPath(workFile);
    parts.name = name;
    return vq::JoinPath(parts);
}

std::string ReverseResultPath(const std::string& workFile, const std::string& name) {
    return ReverseWorkPath(workFile, name + "-00");
}

std::string ProposedReverseName(const std::string& workFile) {
    return vq::SplitPath(workFile).name + "-R";
}
