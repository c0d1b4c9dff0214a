/*
 * Turns a triangle table into an OpenGL display list for the preview. SetFaces converts the table
 * into its own triangles, and Compile then records them, so the list matches the data of the last
 * SetFaces call.
 */
#include "tooling/KvToolPreview.h"

#include "foundation/KvGLCalls.h"
#include "foundation/KvPalette.h"
#include "geometry/KvPolFile.h"

namespace {

// OpenGL's enumerants, as the display list takes them.
constexpr int kTriangles = 4;
constexpr int kFrontAndBack = 0x0408;
constexpr int kAmbientAndDiffuse = 0x1602;

}  // namespace

int KvToolPreview::SetFaces(const KvPolFile& table, const MaterialOf& materialOf, double x,
                            double y, double z) {
    triangles_.clear();
    for (std::int32_t i = 0; i < table.Count(); ++i) {
        const KvPolTriangle& t = table.Record(i);
        Triangle out;
        out.material = materialOf(t.attribute);
        out.normal = t.normal;
        const Vec3f* corners[3] = {&t.p0, &t.p1, &t.p2};
        for (int k = 0; k < 3; ++k) {
            const Vec3f& p = *corners[k];
            ExtendBox(p[0], p[1], p[2]);
            // The offset is added before the scaling, so it is in the table's units: 250 with an
            // offset of 50 becomes 0.3.
            out.corners[k] = {static_cast<float>((p[0] + x) / 1000.0),
                              static_cast<float>((p[1] + y) / 1000.0),
                              static_cast<float>((p[2] + z) / 1000.0)};
        }
        triangles_.push_back(out);
    }
    Compile();
    // An empty table still compiles an empty list, but does not set the preview visible or valid.
    if (!triangles_.empty()) {
        SetVisible(1);
        SetValid(1);
    }
    return static_cast<int>(triangles_.size());
}

void KvToolPreview::Compile() {
    const unsigned list = NewDisplayList(gl_);
    KvGLCalls* gl = GL();
    if (list == 0 || !gl) return;  // no GL context: the triangles stay data
    gl->NewList(list);
    for (const Triangle& t : triangles_) {
        gl->Materialfv(kFrontAndBack, kAmbientAndDiffuse, GetPaletteMaterial(t.material));
        gl->Begin(kTriangles);
        // OpenGL gives each vertex the normal current at that moment, so it has to come before the
        // corners; one normal for all three shades the face flat.
        gl->Normal3fv(t.normal.data());
        for (const auto& corner : t.corners) gl->Vertex3fv(corner.data());
        gl->End();
    }
    gl->EndList();
}
