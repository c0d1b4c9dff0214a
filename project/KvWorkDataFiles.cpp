// The work display's loaders of the files it shows besides Z-maps: STL meshes, polygon files,
// pictures and point grids. Each reads its whole file before it touches the display, so a file
// that cannot be shown leaves the display as it was.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/KvGLCalls.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvPalette.h"
#include "geometry/KvGridSurface.h"
#include "geometry/KvPolFile.h"
#include "geometry/KvStlMesh.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "project/KvBitmapFile.h"
#include "project/KvWorkData.h"
#include "project/KvWorkDrawing.h"

namespace {

// A triangle whose normal lies closer to the XY plane keeps the facing of the one before it.
constexpr double kFacingNormalZ = 0.1;
// The picture's frame floats above the relief's lowest heights.
constexpr double kFrameZ = 0.5;
// A picture's box, in the units of the other shapes.
constexpr double kPictureBox = 1000;
// The drawn length of a polygon's normal, in drawing units.
constexpr double kNormalLength = 0.001;
// Count of the numbered cases in ReliefHeight, counting its default; a new pattern needs both a
// case there and a higher count here, or the modulo never reaches it.
constexpr int kReliefPatterns = 5;

// FormatText puts the path of the file in place of %s.
constexpr const char* kUnreadableText = "ワークが読み込めません。\n%s";

// Lets a unique_ptr own a C file handle, so every return path closes it. A unique_ptr skips its
// deleter for a null pointer, so fclose is not reached when the open failed.
struct GridFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void ReportUnreadable(const std::string& path) {
    vq::ShowMessage(FormatText(kUnreadableText, {path}));
}

// Scales in double and narrows to float last, so a large coordinate loses no more than the final
// rounding. 1500 becomes 1.5. The overloads below go through this one, which keeps the scale the
// same for every kind of point.
std::array<float, 3> ToDrawing(double x, double y, double z) {
    return {static_cast<float>(x * workgl::kToGl), static_cast<float>(y * workgl::kToGl),
            static_cast<float>(z * workgl::kToGl)};
}

std::array<float, 3> ToDrawing(const Vec3d& p) {
    return ToDrawing(p[0], p[1], p[2]);
}

std::array<float, 3> ToDrawing(const Vec3f& p) {
    return ToDrawing(p[0], p[1], p[2]);
}

std::array<float, 3> ToDrawing(const KvGridPoint& p) {
    return ToDrawing(p.x, p.y, p.z);
}

// Opens a list on the object's context, when it has one; returns whether to close it.
bool OpenList(KvBase& object, const KvGLHandle& gl) {
    // The list is requested and the primitive state reset even without a context, so the loaders
    // run the same path in batch mode; just the compiling is skipped.
    const unsigned list = object.NewDisplayList(gl);
    KvGLCalls* calls = gl.Get();
    if (calls && list != 0) calls->NewList(list);
    object.ResetPrimitive();
    return calls && list != 0;
}

// Takes the result of the matching OpenList, so that EndList is sent exactly when NewList was.
// OpenGL cannot nest lists: one must be closed here before the next is opened.
void CloseList(const KvGLHandle& gl, bool open) {
    if (KvGLCalls* calls = gl.Get(); calls && open) calls->EndList();
}

}  // namespace

// Inside the unit square every pattern stays between 0.5 and 1. At the centre a and b are both
// 0.25, giving 1 for pattern 0, 0.8125 for pattern 1 and 0.625 for pattern 2.
double ReliefHeight(double x, double y, int pattern) {
    const double a = x * (1 - x);
    const double b = y * (1 - y);
    switch (pattern % kReliefPatterns) {
        case 0:
            return a + b + 0.5;
        case 1:
            return b + a * a + 0.5;
        case 2:
            return a * a + b * b + 0.5;
        case 3:
            // A ridge of height 1 along both centre lines, falling towards the corners. At a
            // corner the formula gives 1 - 3 * 0.25 = 0.25, which the maximum lifts to 0.5.
            return std::max(0.5, 1 - 3 * std::abs(x - 0.5) * std::abs(y - 0.5));
        default:
            return 0.5;
    }
}

// The loaders call this last, once both lists are compiled, so a load that returned early has
// changed neither the name nor the kind shown.
void KvWorkData::ShowLoaded(const std::string& path, int newKind) {
    SetFileName(path);
    SetValid(1);
    SetVisible(1);
    outline.SetValid(1);
    outline.SetVisible(1);
    kind = newKind;
}

// Reads the surface's box, so it must run after the loader has extended that box and after the
// surface's list is closed.
void KvWorkData::CreateBoxLine() {
    const bool open = OpenList(outline, gl_);
    outline.ResetBox();
    // The four corners in order around the rectangle, so that a line loop through them gives its
    // sides and no diagonal. The same order serves the bottom, the top and the uprights.
    const double x[4] = {boxMin_[0], boxMax_[0], boxMax_[0], boxMin_[0]};
    const double y[4] = {boxMin_[1], boxMin_[1], boxMax_[1], boxMax_[1]};
    outline.SetColor(workgl::kWhite.data());
    for (double z : {boxMin_[2], boxMax_[2]}) {
        outline.Begin(workgl::kLineLoop);
        for (int i = 0; i < 4; ++i) AddVertex(x[i], y[i], z);
        outline.End();
    }
    // Separate segments, two vertices each: the four uprights that join the bottom loop to the top
    // one.
    outline.Begin(workgl::kLines);
    for (int i = 0; i < 4; ++i) {
        AddVertex(x[i], y[i], boxMin_[2]);
        AddVertex(x[i], y[i], boxMax_[2]);
    }
    outline.End();
    CloseList(gl_, open);
    outline.SetValid(1);
}

int KvWorkData::LoadStl(const std::string& path) {
    KvStlMesh mesh;
    const int read = mesh.ReadFile(path);
    if (read == KvStlMesh::kCannotOpen) return kCannotOpen;
    // A file that reads well but has no triangles is treated like a damaged one; from here on the
    // display is changed.
    if (read != KvStlMesh::kRead || mesh.TriangleCount() == 0) {
        ReportUnreadable(path);
        return kNotShown;
    }
    ResetBox();
    DropSurfaceArrays();
    const bool open = OpenList(*this, gl_);
    Material(workgl::kFrontAndBack, workgl::kAmbientAndDiffuse, workgl::kWhite.data());
    Begin(workgl::kTriangles);
    const int count = mesh.TriangleCount();
    // The division rounds up, so the limit holds: 2,000,000 triangles give step 1, 2,000,001 give
    // step 2 and 5,000,000 give step 3, of which 1,666,667 are drawn.
    const int step = std::max(1, (count + kMaxDrawnTriangles - 1) / kMaxDrawnTriangles);
    bool flipped = false;
    for (int i = 0; i < count; i += step) {
        const KvStlTriangle& t = mesh.Triangle(i);
        // Between the two thresholds neither line applies and the flag carries over from the
        // previous drawn triangle, so steep walls follow their neighbours in file order. The first
        // triangle starts unflipped.
        if (t.normal[2] > kFacingNormalZ) flipped = false;
        if (t.normal[2] < -kFacingNormalZ) flipped = true;
        const double sign = flipped ? -1 : 1;
        const std::array<float, 3> normal{static_cast<float>(sign * t.normal[0]),
                                          static_cast<float>(sign * t.normal[1]),
                                          static_cast<float>(sign * t.normal[2])};
        Normal(normal.data());
        // A flipped triangle swaps its last two vertices along with the negated normal, so winding
        // and normal agree. A normal z of -0.8 is sent as 0.8 with the vertices in the order 0, 2,
        // 1.
        for (int k : {0, flipped ? 2 : 1, flipped ? 1 : 2}) {
            const Vec3d& v = t.vertices[static_cast<std::size_t>(k)];
            // The box grows in source units while the vertex goes out scaled; CreateBoxLine below
            // depends on these extents.
            ExtendBox(v[0], v[1], v[2]);
            VertexF(ToDrawing(v).data());
        }
    }
    End();
    CloseList(gl_, open);
    CreateBoxLine();
    ShowLoaded(path, kMesh);
    return kShown;
}

bool KvWorkData::LoadPolFile(const std::string& path) {
    KvPolFile polygons;
    // The result is a bool, so a file that cannot be opened is reported here too, unlike in the
    // other loaders.
    if (!polygons.LoadFile(path) || !polygons.HasData()) {
        ReportUnreadable(path);
        return false;
    }
    double box[6];
    polygons.GetBounds(box);
    ResetBox();
    // The bounds hold two opposite corners, three values each; extending by both gives the whole
    // box without visiting the vertices.
    ExtendBox(box[0], box[1], box[2]);
    ExtendBox(box[3], box[4], box[5]);
    DropSurfaceArrays();
    const bool open = OpenList(*this, gl_);
    Begin(workgl::kTriangles);
    for (std::int32_t i = 0; i < polygons.Count(); ++i) {
        const KvPolTriangle& t = polygons.Record(i);
        Material(workgl::kFrontAndBack, workgl::kAmbientAndDiffuse,
                 GetPaletteMaterial(t.attribute));
        Normal(t.normal.data());
        for (const Vec3f* p : {&t.p0, &t.p1, &t.p2}) VertexF(ToDrawing(*p).data());
    }
    End();
    // The normals and the box's upright edges as plain lines, so that they keep their colour.
    Disable(workgl::kLighting);
    // Starts after End because OpenGL does not allow lighting to be switched between Begin and
    // End. The switch is compiled into the list, so it has to be turned back on at the end or
    // whatever is drawn next would be unlit.
    SetColor(workgl::kGreen.data());
    Begin(workgl::kLines);
    for (std::int32_t i = 0; i < polygons.Count(); ++i) {
        const KvPolTriangle& t = polygons.Record(i);
        std::array<double, 3> c{};
        for (int k = 0; k < 3; ++k) {
            const auto axis = static_cast<std::size_t>(k);
            // The centroid in drawing units: x values 0, 30 and 60 give 0.03. With a normal x of 1
            // the line ends at 0.031, one source unit away.
            c[axis] = (t.p0[axis] + t.p1[axis] + t.p2[axis]) / 3 * workgl::kToGl;
        }
        Vertex(c[0], c[1], c[2]);
        Vertex(c[0] + t.normal[0] * kNormalLength, c[1] + t.normal[1] * kNormalLength,
               c[2] + t.normal[2] * kNormalLength);
    }
    for (double x : {box[0], box[3]}) {
        for (double y : {box[1], box[4]}) {
            Vertex(x * workgl::kToGl, y * workgl::kToGl, box[2] * workgl::kToGl);
            Vertex(x * workgl::kToGl, y * workgl::kToGl, box[5] * workgl::kToGl);
        }
    }
    End();
    Enable(workgl::kLighting);
    CloseList(gl_, open);
    CreateBoxLine();
    ShowLoaded(path, kMesh);
    return true;
}

int KvWorkData::LoadBitmap(const std::string& path) {
    // Starts from -1, so the first picture gets pattern 0. The step is taken before the file is
    // read, so a failed load uses up a pattern as well.
    ++reliefPattern;
    KvBitmap picture;
    const KvBitmapRead read = ReadBitmap24(path, picture);
    if (read == KvBitmapRead::kCannotOpen) return kCannotOpen;
    if (read != KvBitmapRead::kRead) {
        ReportUnreadable(path);
        return kNotShown;
    }
    const int w = picture.width;
    const int h = picture.height;
    // One scale for both axes keeps the proportions, with the longer side just under 1. A picture
    // of 200 by 100 pixels has s = 0.005 and its frame ends at 0.995 and 0.495.
    const double s = 1.0 / std::max(w, h);

    // The frame, in drawing units like the whole picture.
    const bool outlineOpen = OpenList(outline, gl_);
    outline.Material(workgl::kFrontAndBack, workgl::kAmbientAndDiffuse, workgl::kWhite.data());
    outline.SetColor(workgl::kWhite.data());
    outline.Begin(workgl::kLineStrip);
    const double right = (w - 1) * s, top = (h - 1) * s;
    const std::array<std::array<double, 2>, 5> frame{
        {{0, 0}, {right, 0}, {right, top}, {0, top}, {0, 0}}};
    // Vertex takes drawing units as they are; AddVertex would scale by 1000 again.
    for (const auto& [x, y] : frame) outline.Vertex(x, y, kFrameZ);
    outline.End();
    CloseList(gl_, outlineOpen);

    DropSurfaceArrays();
    const bool open = OpenList(*this, gl_);
    Begin(workgl::kTriangles);
    int triangles = 0;
    // Pixels are the grid points of the relief, so neighbouring cells compute identical shared
    // corners and leave no gaps.
    auto corner = [&](int column, int row) {
        const double x = column * s, y = row * s;
        return std::array<float, 3>{static_cast<float>(x), static_cast<float>(y),
                                    static_cast<float>(ReliefHeight(x, y, reliefPattern))};
    };
    // Cells lie between pixels, one fewer than the pixels each way: 200 by 100 pixels give 199 *
    // 99 cells and 39402 triangles. A picture one pixel wide or high gives none.
    for (int i = 0; i + 1 < h; ++i) {
        for (int j = 0; j + 1 < w; ++j) {
            const auto rgb = picture.Rgb(i, j);
            const workgl::Rgba color{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1};
            // The material counts while lighting is on and the plain colour while it is off, so
            // both are sent. A cell takes the colour of its first corner's pixel.
            Material(workgl::kFrontAndBack, workgl::kAmbientAndDiffuse, color.data());
            SetColor(color.data());
            const auto c1 = corner(j, i), c2 = corner(j + 1, i), c3 = corner(j + 1, i + 1),
                       c4 = corner(j, i + 1);
            triangles += AddTriangle({c1, c2, c4});
            triangles += AddTriangle({c2, c3, c4});
        }
    }
    End();
    CloseList(gl_, open);
    polygonCount = triangles;
    ResetBox();
    ExtendBox(0, 0, 0);
    ExtendBox(kPictureBox, kPictureBox, kPictureBox);
    ShowLoaded(path, kPicture);
    return kShown;
}

int KvWorkData::LoadGridText(const std::string& path) {
    std::unique_ptr<std::FILE, GridFileCloser> file(vq::OpenForReading(path));
    if (!file) return kCannotOpen;
    // Both grids come from one stream, the second continuing where the first stopped, so the order
    // of these two declarations matters.
    const KvGridSurface first(file.get(), false);
    const KvGridSurface second(file.get(), false);
    file.reset();
    // The first grid decides whether there is anything to show. An empty second one adds nothing
    // to the box or to either list.
    if (first.Points().empty()) {
        ReportUnreadable(path);
        return kNotShown;
    }
    ResetBox();
    for (const KvGridSurface* grid : {&first, &second}) {
        for (const KvGridPoint& p : grid->Points()) ExtendBox(p.x, p.y, p.z);
    }
    DrawPointGrids(first, second);
    DrawGridSurfaces(first, second);
    ShowLoaded(path, kPicture);
    return kShown;
}

// Fills the outline's list with one point for each grid point, its colour telling measured points
// from the others.
void KvWorkData::DrawPointGrids(const KvGridSurface& first, const KvGridSurface& second) {
    const bool open = OpenList(outline, gl_);
    outline.ResetBox();
    outline.Begin(workgl::kPoints);
    // The colour sent last, compared by address and kept across both grids, so that runs of points
    // in the same state send it once. The colours are namespace constants, so the pointer stays
    // valid between the two calls.
    const workgl::Rgba* last = nullptr;
    auto points = [&](const KvGridSurface& grid, const workgl::Rgba& measured,
                      const workgl::Rgba& other) {
        for (const KvGridPoint& p : grid.Points()) {
            const workgl::Rgba* color = p.state == KvGridPoint::kMeasured ? &measured : &other;
            if (color != last) {
                outline.Material(workgl::kFrontAndBack, workgl::kAmbientAndDiffuse, color->data());
                outline.SetColor(color->data());
                last = color;
            }
            AddVertex(p.x, p.y, p.z);
        }
    };
    points(first, workgl::kWhite, workgl::kCyan);
    points(second, workgl::kYellow, workgl::kGreen);
    outline.End();
    CloseList(gl_, open);
}

void KvWorkData::DrawGridSurfaces(const KvGridSurface& first, const KvGridSurface& second) {
    DropSurfaceArrays();
    const bool open = OpenList(*this, gl_);
    Begin(workgl::kTriangles);
    int triangles = 0;
    // The second grid's cells are wound the other way: it is measured from the other side.
    auto cells = [&](const KvGridSurface& grid, const workgl::Rgba& color, bool reversed) {
        // A grid needs two rows and two columns to form a cell; an absent second grid leaves here
        // before its colour is sent.
        if (grid.Rows() < 2 || grid.Cols() < 2) return;
        Material(workgl::kFrontAndBack, workgl::kAmbientAndDiffuse, color.data());
        // Indices start at 1, and the loops stop one short because each cell also reads the next
        // row and column. A grid of 3 rows and 4 columns gives 6 cells and 12 triangles.
        for (int i = 1; i < grid.Rows(); ++i) {
            for (int j = 1; j < grid.Cols(); ++j) {
                const auto a = ToDrawing(grid.At(i, j)), b = ToDrawing(grid.At(i, j + 1)),
                           c = ToDrawing(grid.At(i + 1, j)), d = ToDrawing(grid.At(i + 1, j + 1));
                // Both triangles share the diagonal from b to c and wind the same way, so the cell
                // faces one side as a whole. Swapping the last two corners in both turns it over.
                triangles += reversed ? AddTriangle({a, c, b}) : AddTriangle({a, b, c});
                triangles += reversed ? AddTriangle({b, c, d}) : AddTriangle({b, d, c});
            }
        }
    };
    cells(first, workgl::kGreen, false);
    cells(second, workgl::kYellow, true);
    End();
    CloseList(gl_, open);
    polygonCount = triangles;
}
