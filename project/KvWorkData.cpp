#include "project/KvWorkData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <future>
#include <ios>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/KvAlterSettings.h"
#include "foundation/KvGLCalls.h"
#include "foundation/KvPalette.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/simulation/KvZmapLoadText.h"
#include "platform/AppContext.h"
#include "platform/Beside.h"
#include "project/KvProjectServices.h"
#include "project/KvWorkDrawing.h"
#include "project/KvWorkEdges.h"
#include "project/KvWorkFlats.h"

namespace {

// The edges over the faces.
constexpr workgl::Rgba kEdgeColor{0, 0, 0, 1};

// The array at the size given, its elements left as they are where it had them already. It grows
// by a quarter more than asked, so that the work after a calculation (a little larger than the
// block before) fits where the block was, and what it held is not copied when it moves.
template <class T>
void FitArray(std::vector<T>& array, std::size_t size) {
    if (array.capacity() < size) {
        std::vector<T>().swap(array);
        array.reserve(size + size / 4);
    }
    array.resize(size);
}

constexpr const char* kMemoryErrorText = "OpenGL のメモリーエラー：Varnquil を再起動してください。";
constexpr const char* kFileErrorText = "OpenGL のファイルエラー";

constexpr int kProfiles = 11;

// A mesh's normals are found in parts of at least this many items, on up to this many threads.
constexpr std::size_t kItemsPerPart = 32768;
constexpr std::size_t kMostParts = 4;

// The box of the points of a part of a mesh, axis by axis: the lowest and highest coordinates met
// first, as widening the box point by point would find them. A part without a point keeps the
// infinities it starts from, which widen no box, and a NaN coordinate widens none either.
struct PartBox {
    std::array<double, 3> low{kInfinity, kInfinity, kInfinity};
    std::array<double, 3> high{-kInfinity, -kInfinity, -kInfinity};
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    void Extend(const std::array<double, 3>& p) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double v = p[axis];
            low[axis] = v < low[axis] ? v : low[axis];
            high[axis] = v > high[axis] ? v : high[axis];
        }
    }
};

// The row of a cell of a map nx cells across, by the reciprocal instead of a division a corner
// (a mesh has millions): (cell + 0.5) / nx lies at least 0.5 / nx from a whole number, and the
// product's error stays far below that for any cell an int32 holds.
class CellRows {
public:
    explicit CellRows(std::int32_t nx) : nx_(nx), inverse_(1.0 / std::max(nx, 1)) {}
    std::int32_t Row(std::int32_t cell) const {
        return static_cast<std::int32_t>((static_cast<double>(cell) + 0.5) * inverse_);
    }
    std::int32_t Column(std::int32_t cell, std::int32_t row) const { return cell - row * nx_; }

private:
    std::int32_t nx_;
    double inverse_;
};

// Where the vertices of a map's mesh lie: a cell's centre at its height plus the offset, or, as a
// lower vertex, at the base or on the second map less the offset; in map units, and as drawn,
// divided by 1000. It reads the heights it is given, which must outlive it.
struct MeshPoints {
    double originX, originY, pitchX, pitchY;
    float baseZ, offset;
    const float* heights;
    const float* second;  // null: lower vertices lie at the base
    CellRows rows;

    std::array<double, 3> At(std::int32_t cell, std::int32_t column, std::int32_t row,
                             bool lower) const {
        const double x = originX + static_cast<double>(column) * pitchX;
        const double y = originY + static_cast<double>(row) * pitchY;
        const auto at = static_cast<std::size_t>(cell);
        const double z = !lower ? heights[at] + offset : second ? second[at] - offset : baseZ;
        return {x, y, z};
    }
    std::array<double, 3> At(std::int32_t cell, bool lower) const {
        const std::int32_t row = rows.Row(cell);
        return At(cell, rows.Column(cell, row), row, lower);
    }
    static std::array<float, 3> ToGl(const std::array<double, 3>& p) {
        return {static_cast<float>(p[0] * workgl::kToGl), static_cast<float>(p[1] * workgl::kToGl),
                static_cast<float>(p[2] * workgl::kToGl)};
    }
    std::array<float, 3> Drawn(std::int32_t cell, bool lower) const {
        return ToGl(At(cell, lower));
    }
};

KvItemColor Solid(const workgl::Rgba& rgba) {
    return {KvItemColor::kRgba, rgba};
}

KvItemColor Palette(int index) {
    const float* m = GetPaletteMaterial(index);
    return Solid({m[0], m[1], m[2], m[3]});
}

// The 11 grid lines of n cells: (n div 10) * i for i < 10, and the last cell.
std::array<int, kProfiles> ProfileCells(int n) {
    std::array<int, kProfiles> cells{};
    for (int i = 0; i < kProfiles - 1; ++i) cells[static_cast<std::size_t>(i)] = (n / 10) * i;
    cells[kProfiles - 1] = n - 1;
    return cells;
}

// The path of the product's "S" companion: the letter before ".zmp" replaced.
std::string VariantPath(const std::string& path) {
    if (path.size() <= 4) return path;
    std::string variant = path;
    variant[variant.size() - 5] = 'S';
    return variant;
}

}  // namespace

KvItemColor ItemColor(std::uint16_t rawCode, const KvColorRule& rule) {
    bool cut = false;
    int code = rawCode;
    if (code >= 256) {
        code &= 0xFF;
        cut = rule.mapKind != 2;
    }
    code &= ~ZmapCode::kSteepMark;
    if (rule.mode != KvWorkData::kWork) return {KvItemColor::kPassMaterial, {}};
    if (rule.alterView && rule.alterColor > 0) {
        if (rule.burrErase != 0) return {};
        return Palette((code == KvWorkData::kBurrCode ? rule.burrColor : rule.alterColor) - 1);
    }
    if (cut) return Solid(workgl::kRed);
    if (rule.mapKind == 2) {
        if (code >= 1 && code <= KvParam::kCheckColorCount && rule.settings) {
            const auto colors = rule.settings->GetCheckColorsGL();
            return Solid(colors[static_cast<std::size_t>(code - 1)]);
        }
        // Quads of other codes keep the material before them.
        return rule.quad ? KvItemColor{} : Solid(workgl::kGrey);
    }
    switch (code) {
        case ZmapCode::kStock:
            return Solid(workgl::kBlue);
        case ZmapCode::kJig:
        case ZmapCode::kGridClass3:
            return Solid(workgl::kGreen);
        case ZmapCode::kHard:
            return Solid(workgl::kGrey);
        case ZmapCode::kHardCut:
            return Solid(workgl::kOlive);
        case ZmapCode::kEmpty:
            return {};
        default:
            return Palette((code - 4) % 10);
    }
}

std::array<float, 3> CalcTriangleNormalF(const std::array<float, 3>& p,
                                         const std::array<float, 3>& q,
                                         const std::array<float, 3>& r) {
    const std::array<double, 3> n =
        CalcTriangleNormal({p[0], p[1], p[2]}, {q[0], q[1], q[2]}, {r[0], r[1], r[2]});
    return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
}

std::array<double, 3> CalcTriangleNormal(const std::array<double, 3>& p,
                                         const std::array<double, 3>& q,
                                         const std::array<double, 3>& r) {
    const double ax = q[0] - p[0], ay = q[1] - p[1], az = q[2] - p[2];
    const double bx = r[0] - p[0], by = r[1] - p[1], bz = r[2] - p[2];
    std::array<double, 3> n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Collinear points have no normal; the zero vector is sent as it is.
    if (length > 0) {
        for (double& v : n) v /= length;
    }
    return n;
}

// One pass of faces (triangles or quads) as indices into its vertices: a vertex, the normal of
// its face and the material in force when the face is sent, four floats each. Faces that meet
// at a vertex with the same normal and material share it, as the flat cells of a work do: the
// display draws a quarter of the vertices.
struct KvWorkData::SurfaceArrays {
    struct Pass {
        explicit Pass(int primitive) : mode(primitive) {}
        int mode;
        std::vector<float> xyz;
        std::vector<float> normals;
        std::vector<float> rgba;
        std::vector<unsigned> indices;
        int vertexCount = 0;
        int indexCount = 0;
        // The faces before the first material the surface sets take the one in force where it
        // is drawn: the first indices, and vertices of their own.
        int inheritedVertices = 0;
        int inheritedIndices = 0;
        // The last vertex made of each cell and lower flag (kNoVertex: none yet).
        std::vector<unsigned> lastVertex;
    };
    // The mesh's triangles, its quads, and the faces its flat quads were joined into.
    std::array<Pass, 3> passes{Pass{workgl::kTriangles}, Pass{workgl::kQuads},
                               Pass{workgl::kTriangles}};
    static constexpr std::size_t kJoinedPass = 2;
    // No vertex made yet of that cell and lower flag.
    static constexpr unsigned kNoVertex = ~0u;
    // Each item's normal as it is lit.
    std::vector<std::array<float, 3>> itemNormals;
    KvWorkEdgeFinder edgeFinder;
    // What each item is to the joining of flat quads, the materials they name, and the joiner.
    std::vector<KvFlatJoiner::Quad> flats;
    std::vector<workgl::Rgba> materials;
    KvFlatJoiner joiner;
    std::span<const std::array<float, 3>> edges;
    // The heights the faces and edges are made from: a copy, so that the map may change while
    // they are made.
    std::vector<float> heights, secondHeights;
    bool shown = false;
    // The faces' arrays and the edges while they are filled and found (last: they are waited
    // for before the rest goes).
    std::future<void> pendingFaces;
    std::future<void> pendingEdges;

    // Waits for the faces; a failure is the caller's.
    void WaitForFaces() {
        if (pendingFaces.valid()) pendingFaces.get();
    }

    // Waits for the edges; a failure is the caller's.
    void WaitForEdges() {
        if (pendingEdges.valid()) pendingEdges.get();
    }
    // Waits for the faces and the edges being made: they read the mesh builder's items. What
    // failed is not drawn.
    void Settle() {
        try {
            WaitForFaces();
        } catch (...) {
            shown = false;
        }
        try {
            WaitForEdges();
        } catch (...) {
            edges = {};
        }
    }
};

KvWorkData::KvWorkData(const KvParam& settings, KvWorkMaps* maps, KvProjectShellServices* shell)
    : settings_(settings),
      maps_(maps),
      shell_(shell),
      retryWait_([] { std::this_thread::sleep_for(std::chrono::seconds(1)); }) {}

KvWorkData::~KvWorkData() = default;

void KvWorkData::AttachDrawing(KvGLHandle gl, KvWorkMeshBuilder* meshes, ReportError reportError) {
    // The edges being found read the items of the builder that may be going.
    if (arrays_) arrays_->Settle();
    gl_ = std::move(gl);
    meshes_ = meshes;
    reportError_ = std::move(reportError);
}

void KvWorkData::ClearAll() {
    KvBase::Clear();
    outline.Clear();
    DropSurfaceArrays();
}

void KvWorkData::DrawSubList() {
    outline.Draw();
}

void KvWorkData::SetPane(const std::string& text) {
    if (shell_) shell_->SetPaneText(0, text);
}

void KvWorkData::AddVertex(double x, double y, double z) {
    outline.ExtendBox(x, y, z);
    outline.Vertex(x * workgl::kToGl, y * workgl::kToGl, z * workgl::kToGl);
}

int KvWorkData::AddTriangle(const std::array<std::array<float, 3>, 3>& p) {
    const std::array<float, 3> n = CalcTriangleNormalF(p[0], p[1], p[2]);
    Normal(n.data());
    for (const auto& v : p) VertexF(v.data());
    return 1;
}

int KvWorkData::AddQuad(const std::array<std::array<float, 3>, 4>& p) {
    const std::array<float, 3> n = CalcQuadNormalF(p);
    Normal(n.data());
    for (const auto& v : p) VertexF(v.data());
    return 1;
}

void KvWorkData::CreateZMapLine(const KvZmap2& map) {
    const KvZmapHeader& h = map.Header();
    outline.NewDisplayList(gl_);
    KvGLCalls* gl = gl_.Get();
    if (gl && outline.DisplayList() != 0) gl->NewList(outline.DisplayList());
    outline.ResetBox();
    outline.ResetPrimitive();
    const auto heights = map.Heights();
    const auto codes = map.Codes();
    auto height = [&](int ix, int iy) {
        const auto index = static_cast<std::size_t>(map.Index(ix, iy));
        return codes[index] != 0 ? static_cast<double>(heights[index]) : h.baseZ;
    };
    auto x = [&](int ix) { return h.originX + static_cast<double>(ix) * h.pitchX; };
    auto y = [&](int iy) { return h.originY + static_cast<double>(iy) * h.pitchY; };
    const auto columns = ProfileCells(h.nx);
    const auto rows = ProfileCells(h.ny);
    // One closed loop per profile: down to the base at the first cell, along the heights, down
    // to the base at the last cell, back along the base.
    for (int pass = 0; pass < 2; ++pass) {
        const auto& lines = pass == 0 ? columns : rows;
        const auto& across = pass == 0 ? rows : columns;
        for (int line : lines) {
            auto point = [&](int k, bool onBase) {
                const int ix = pass == 0 ? line : k;
                const int iy = pass == 0 ? k : line;
                AddVertex(x(ix), y(iy), onBase ? h.baseZ : height(ix, iy));
            };
            outline.Begin(workgl::kLineLoop);
            outline.SetColor(workgl::kCyan.data());
            point(across.front(), true);
            outline.SetColor(workgl::kWhite.data());
            for (int k : across) point(k, false);
            outline.SetColor(workgl::kCyan.data());
            point(across.back(), true);
            outline.End();
        }
    }
    if (gl && outline.DisplayList() != 0) gl->EndList();
    outline.SetValid(1);
}

namespace {

// True when another program may still be writing the file, so that it can be read a moment
// later: an empty file, or one with a sound Z-map header whose cells are not all there yet. A
// missing file, another kind of file and a broken header stay so however long one waits.
bool MayStillBeWritten(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return false;
    if (size == 0) return true;
    KvZmap2 probe;
    if (!probe.LoadHeader(path)) return false;
    const auto cellBytes = static_cast<std::uintmax_t>(probe.Header().CellCount()) *
                           (sizeof(float) + sizeof(std::uint16_t));
    return size < KvZmapHeader::kSize + cellBytes;
}

// A surface's material: none until the surface sets one (the one in force where it is drawn).
using SurfaceMaterial = std::optional<workgl::Rgba>;

// Walks the items of one pass (the triangles or the quads) in their order, each with the
// material in force at it: an item whose colour code sets one changes it, the others keep the
// one before them. Gives the material the pass leaves in force.
template <class Visit>
SurfaceMaterial WalkPass(std::span<const KvWorkItem> items, const KvColorRule& rule, bool quads,
                         SurfaceMaterial material, Visit visit) {
    KvColorRule passRule = rule;
    passRule.quad = quads;
    int lastCode = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const KvWorkItem& item = items[i];
        if ((item.quad != 0) != quads) continue;
        if (item.code != lastCode) {
            const KvItemColor color = ItemColor(item.code, passRule);
            if (color.kind == KvItemColor::kRgba) material = color.rgba;
            lastCode = item.code;
        }
        visit(i, item, std::as_const(material));
    }
    return material;
}

}  // namespace

bool KvWorkData::ReadWithRetries(KvZmap2& map, const std::string& path) {
    for (int attempt = 1; attempt <= kLoadTries; ++attempt) {
        if (map.Load(path)) return true;
        if (attempt == kLoadTries || !MayStillBeWritten(path)) return false;
        retryWait_();
    }
    return false;
}

KvZmap2* KvWorkData::LoadComparison(const std::string& path, const ZmapLoad& load,
                                    const KvZmap2& map) {
    const KvAlterSettings* alter = load.alter;
    if (!alter || alter->view == 0 || load.mode == kProduct) return nullptr;
    if (load.mode == kWork && alter->last == 1 && path != load.lastWorkPath) return nullptr;
    KvZmap2* second = load.mode == kProductVariant ? maps_->variant : maps_->reference;
    const std::string secondPath =
        load.mode == kProductVariant ? VariantPath(path) : alter->zmpFile;
    if (!second || !second->Load(secondPath)) return nullptr;
    const auto cells = [](const KvZmap2& m) {
        return static_cast<std::int64_t>(m.Header().nx) * m.Header().ny;
    };
    return cells(*second) == cells(map) ? second : nullptr;
}

int KvWorkData::LoadZMapData(const std::string& path, const ZmapLoad& load) {
    if (!maps_) throw std::logic_error("the work display needs the main object's Z-maps");
    SetPane(path + " 読み込み中");
    bool read = load.read;
    if (load.mode != kWork && settings_.cadWork == 0) {
        polygonCount = 0;
        SetValid(0);
        SetVisible(0);
        outline.SetVisible(0);
        kind = kZmap;
        if (read) SetFileName(path);
        SetPane({});
        return 1;
    }
    KvZmap2* map = load.mode == kWork ? maps_->work : maps_->product;
    if (!map) throw std::logic_error("the work display needs the main object's Z-maps");
    if (load.mode != kWork && IsFileName(path)) read = false;
    if (read) {
        if (!ReadWithRetries(*map, path)) {
            if (load.message) {
                vq::ShowMessage(WithZmapLoadProblem("ワークが読み込めません。\n" + path, *map));
            }
            SetPane({});
            return 0;
        }
        CreateZMapLine(*map);
    }
    // Only now: a failed read keeps the lists and the box that goes with them.
    ResetBox();
    map->Header().displayOption = settings_.sideCol;

    polygonCount = 0;
    if (KvGLCalls* gl = gl_.Get(); gl && meshes_) {
        KvZmap2* second = LoadComparison(path, load, *map);
        // A failure while the surface is built is told; the load ends as any other.
        try {
            BuildSurface(*map, second, load);
        } catch (const std::bad_alloc&) {
            Tell(kMemoryErrorText);
        } catch (const std::ios_base::failure&) {
            Tell(kFileErrorText);
        } catch (const std::filesystem::filesystem_error&) {
            Tell(kFileErrorText);
        }
    }
    SetValid(1);
    SetVisible(1);
    outline.SetVisible(0);
    kind = kZmap;
    if (load.read) SetFileName(path);
    SetPane({});
    return 1;
}

void KvWorkData::Tell(const char* text) const {
    if (reportError_) reportError_(text);
}

void KvWorkData::BuildSurface(KvZmap2& map, KvZmap2* second, const ZmapLoad& load) {
    // The faces and edges of the last surface read the items the builder is about to replace.
    if (arrays_) arrays_->Settle();
    KvMeshWindow window = load.range;
    window.step = settings_.divPolygon;
    std::span<const KvWorkItem> items;
    if (second) {
        map.ClearCutMarks();
        second->ClearCutMarks();
        items = meshes_->BuildCompareMesh(map, *second, load.alter->side, load.alter->burrErase,
                                          static_cast<float>(load.alter->tol), window);
    } else {
        items = meshes_->BuildMesh(map, window, settings_.eraseBottom != 0);
    }
    polygonCount = static_cast<int>(items.size());
    FillSurface(map, second, items, load);
}

void KvWorkData::DropSurfaceArrays() {
    if (!arrays_) return;
    arrays_->Settle();
    arrays_->edges = {};
    arrays_->shown = false;
}

// Triangles, then quads. The material changes with the colour code of the items; an item whose
// code sets none keeps the one before it.
void KvWorkData::FillSurface(KvZmap2& map, KvZmap2* second, std::span<const KvWorkItem> items,
                             const ZmapLoad& load) {
    DeleteDisplayList();
    if (!arrays_) arrays_ = std::make_unique<SurfaceArrays>();
    SurfaceArrays& arrays = *arrays_;
    arrays.Settle();
    arrays.edges = {};
    arrays.shown = false;

    const KvZmapHeader& h = map.Header();
    const auto heights = std::as_const(map).Heights();
    const float offset = load.mode == kWork ? 0.0f : load.offset;
    KvColorRule rule;
    rule.mode = load.mode;
    rule.alterView = second != nullptr;
    if (load.alter) {
        rule.alterColor = load.alter->color;
        rule.burrErase = load.alter->burrErase;
        rule.burrColor = load.alter->burrColor;
    }
    rule.mapKind = h.mapKind;
    rule.settings = &settings_;

    // The faces and edges are made beside what the caller does next: from a copy of the
    // heights, so that the map may change meanwhile, and from the items, which stay until the
    // next build.
    arrays.heights.assign(heights.begin(), heights.end());
    if (second) {
        arrays.secondHeights.assign(second->Heights().begin(), second->Heights().end());
    }
    const CellRows rows(h.nx);
    const MeshPoints points{.originX = h.originX,
                            .originY = h.originY,
                            .pitchX = h.pitchX,
                            .pitchY = h.pitchY,
                            .baseZ = h.baseZ,
                            .offset = offset,
                            .heights = arrays.heights.data(),
                            .second = second ? arrays.secondHeights.data() : nullptr,
                            .rows = rows};

    // Sized once for the whole mesh, filled in place and kept for the next build: a mesh runs
    // to a million vertices, and the work is built again after every calculation.
    std::array<std::size_t, 2> corners{};
    for (const KvWorkItem& item : items) corners[item.quad ? 1 : 0] += item.quad ? 4 : 3;
    for (std::size_t p = 0; p < 2; ++p) {
        SurfaceArrays::Pass& pass = arrays.passes[p];
        FitArray(pass.xyz, 3 * corners[p]);
        FitArray(pass.normals, 3 * corners[p]);
        FitArray(pass.rgba, 4 * corners[p]);
        FitArray(pass.indices, corners[p]);
    }
    FitArray(arrays.itemNormals, items.size());
    // Flat quads are joined on a work's own map; a comparison draws two surfaces that may meet,
    // where the order of its faces decides which shows.
    const bool joinFlats = second == nullptr && joinFlatQuads;
    FitArray(arrays.flats, joinFlats ? items.size() : 0);
    const std::size_t keys = 2 * static_cast<std::size_t>(std::max(h.CellCount(), std::int64_t{0}));
    for (std::size_t p = 0; p < 2; ++p) {
        FitArray(arrays.passes[p].lastVertex, corners[p] > 0 ? keys : 0);
    }

    // The normal each face is lit with, and the box of the vertices: in parts on threads of
    // their own for a large mesh, each part with its own box, the boxes widened in turn.
    const std::size_t partCount =
        items.size() < kItemsPerPart
            ? 1
            : std::min<std::size_t>({kMostParts, items.size() / kItemsPerPart,
                                     std::max(1u, std::thread::hardware_concurrency())});
    std::vector<PartBox> boxes(partCount);
    const auto normalsOf = [&](std::size_t part) {
        const std::size_t begin = items.size() * part / partCount;
        const std::size_t end = items.size() * (part + 1) / partCount;
        PartBox& box = boxes[part];
        for (std::size_t i = begin; i < end; ++i) {
            const KvWorkItem& item = items[i];
            std::array<std::array<float, 3>, 4> corner{};
            std::array<std::int32_t, 4> column{}, row{};
            for (int k = 0; k < (item.quad ? 4 : 3); ++k) {
                const auto c = static_cast<std::size_t>(k);
                const std::int32_t cell = item.cell[c];
                row[c] = rows.Row(cell);
                column[c] = rows.Column(cell, row[c]);
                const std::array<double, 3> p =
                    points.At(cell, column[c], row[c], item.lower[c] != 0);
                box.Extend(p);
                corner[c] = MeshPoints::ToGl(p);
            }
            const std::array<float, 3> normal =
                item.quad ? CalcQuadNormalF(corner)
                          : CalcTriangleNormalF(corner[0], corner[1], corner[2]);
            arrays.itemNormals[i] = normal;
            if (!joinFlats) continue;
            arrays.flats[i] = KvFlatJoiner::Flat(
                item, column, row, {corner[0][2], corner[1][2], corner[2][2], corner[3][2]},
                normal);
        }
    };
    {
        std::vector<std::future<void>> parts;
        for (std::size_t part = 1; part < partCount; ++part) {
            parts.push_back(vq::RunBeside([&normalsOf, part] { normalsOf(part); }));
        }
        normalsOf(0);
        for (std::future<void>& part : parts) part.get();
    }
    for (const PartBox& box : boxes) {
        ExtendBox(box.low[0], box.low[1], box.low[2]);
        ExtendBox(box.high[0], box.high[1], box.high[2]);
    }
    // The edges in buffers of their own: the display waits for them when it draws them, after
    // the faces.
    const auto findEdges = [&arrays, items, points] {
        arrays.edges = arrays.edgeFinder.Find(
            items, arrays.itemNormals,
            [&points](std::int32_t cell, bool lower) { return points.Drawn(cell, lower); });
    };
    arrays.pendingEdges = vq::RunBeside(findEdges);

    // The material each pass starts with: the one in force where the surface is drawn (none
    // until the surface sets one), or the pass's own.
    const auto passMaterial = [&](const SurfaceMaterial& before) -> SurfaceMaterial {
        if (load.mode != kWork) {
            return ColorRefToRgba(static_cast<vq::ColorRef>(settings_.cadColor));
        }
        if (second && load.alter && load.alter->color > 0) {
            const float* c = GetPaletteMaterial(load.alter->color - 1);
            return workgl::Rgba{c[0], c[1], c[2], c[3]};
        }
        return before;
    };
    // The quads start with the material the triangles leave in force.
    const SurfaceMaterial first = passMaterial(std::nullopt);
    const SurfaceMaterial quadsFirst = passMaterial(WalkPass(
        items, rule, false, first, [](std::size_t, const KvWorkItem&, const SurfaceMaterial&) {}));

    // The faces' arrays are filled beside what the caller does next, from what the task owns
    // or the surface keeps (the heights' copy, the items until the next build): the display
    // waits for them when it draws them.
    const auto fillFaces = [&arrays, items, rule, points, joinFlats, nx = h.nx, ny = h.ny, keys,
                            first, quadsFirst] {
        auto drawn = [&points](std::int32_t cell, bool lower) { return points.Drawn(cell, lower); };
        const auto fillPass = [&](int p, const SurfaceMaterial& start) {
            SurfaceArrays::Pass& pass = arrays.passes[static_cast<std::size_t>(p)];
            pass.vertexCount = pass.indexCount = pass.inheritedVertices = pass.inheritedIndices = 0;
            std::vector<unsigned>& lastVertex = pass.lastVertex;
            std::fill(lastVertex.begin(), lastVertex.end(), SurfaceArrays::kNoVertex);
            const bool quads = p == 1;
            const int cornerCount = quads ? 4 : 3;
            // The vertex v as made already, with this normal and material.
            auto same = [&](unsigned v, const std::array<float, 3>& normal,
                            const SurfaceMaterial& material) {
                const bool inherited = v < static_cast<unsigned>(pass.inheritedVertices);
                if (inherited != !material) return false;
                if (!std::equal(normal.begin(), normal.end(), pass.normals.begin() + 3 * v)) {
                    return false;
                }
                return !material || std::equal(material->begin(), material->end(),
                                               pass.rgba.begin() + 4 * static_cast<std::size_t>(v));
            };
            // The triangles' thread never looks at the joiner, which the quads' side fills
            // meanwhile.
            const auto joined = quads ? arrays.joiner.Joined() : std::span<const std::uint8_t>{};
            WalkPass(items, rule, quads, start,
                     [&](std::size_t i, const KvWorkItem& item, const SurfaceMaterial& material) {
                         // Drawn with the face it was joined into; its material still passes on.
                         if (i < joined.size() && joined[i]) return;
                         const std::array<float, 3>& normal = arrays.itemNormals[i];
                         for (int k = 0; k < cornerCount; ++k) {
                             const auto c = static_cast<std::size_t>(k);
                             const bool lower = item.lower[c] != 0;
                             const std::size_t key =
                                 2 * static_cast<std::size_t>(item.cell[c]) + (lower ? 1 : 0);
                             unsigned v = key < keys ? lastVertex[key] : SurfaceArrays::kNoVertex;
                             if (v == SurfaceArrays::kNoVertex || !same(v, normal, material)) {
                                 v = static_cast<unsigned>(pass.vertexCount++);
                                 const auto at = static_cast<std::size_t>(v);
                                 const std::array<float, 3> point = drawn(item.cell[c], lower);
                                 std::copy_n(point.begin(), 3, pass.xyz.begin() + 3 * at);
                                 std::copy_n(normal.begin(), 3, pass.normals.begin() + 3 * at);
                                 if (material) {
                                     std::copy_n(material->begin(), 4, pass.rgba.begin() + 4 * at);
                                 } else {
                                     std::fill_n(pass.rgba.begin() + 4 * at, 4, 0.0f);
                                     ++pass.inheritedVertices;
                                 }
                                 if (key < keys) lastVertex[key] = v;
                             }
                             pass.indices[static_cast<std::size_t>(pass.indexCount++)] = v;
                         }
                         if (!material) pass.inheritedIndices += cornerCount;
                     });
        };
        // Each joined face as a fan from its centre to every grid point of its rim, in the turn of
        // its quads (two-sided lighting lights a face from the side it turns to).
        const auto fillJoined = [&] {
            SurfaceArrays::Pass& pass = arrays.passes[SurfaceArrays::kJoinedPass];
            pass.vertexCount = pass.indexCount = pass.inheritedVertices = pass.inheritedIndices = 0;
            const KvFlatJoiner& joiner = arrays.joiner;
            std::size_t rims = 0;
            for (const KvFlatJoiner::Face& face : joiner.Faces()) {
                rims += 2 * static_cast<std::size_t>(face.x1 - face.x0 + face.y1 - face.y0);
            }
            FitArray(pass.xyz, 3 * (rims + joiner.Faces().size()));
            FitArray(pass.normals, 3 * (rims + joiner.Faces().size()));
            FitArray(pass.rgba, 4 * (rims + joiner.Faces().size()));
            FitArray(pass.indices, 3 * rims);
            std::vector<std::array<std::int32_t, 2>> rim;
            for (const KvFlatJoiner::Face& face : joiner.Faces()) {
                rim.clear();
                for (std::int32_t x = face.x0; x < face.x1; ++x) rim.push_back({x, face.y0});
                for (std::int32_t y = face.y0; y < face.y1; ++y) rim.push_back({face.x1, y});
                for (std::int32_t x = face.x1; x > face.x0; --x) rim.push_back({x, face.y1});
                for (std::int32_t y = face.y1; y > face.y0; --y) rim.push_back({face.x0, y});
                const std::array<float, 3>& normal = arrays.itemNormals[face.item];
                // Counter-clockwise seen from above faces up.
                if (normal[2] < 0) std::reverse(rim.begin(), rim.end());
                const workgl::Rgba& material =
                    arrays.materials[static_cast<std::size_t>(arrays.flats[face.item].material)];
                const auto add = [&](const std::array<float, 3>& point) {
                    const auto at = static_cast<std::size_t>(pass.vertexCount++);
                    std::copy_n(point.begin(), 3, pass.xyz.begin() + 3 * at);
                    std::copy_n(normal.begin(), 3, pass.normals.begin() + 3 * at);
                    std::copy_n(material.begin(), 4, pass.rgba.begin() + 4 * at);
                    return static_cast<unsigned>(at);
                };
                const std::array<float, 3> low =
                    drawn(joiner.Cell(face.x0, face.y0, nx), face.lower);
                const std::array<float, 3> high =
                    drawn(joiner.Cell(face.x1, face.y1, nx), face.lower);
                const unsigned centre =
                    add({(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, low[2]});
                const unsigned start = static_cast<unsigned>(pass.vertexCount);
                for (const auto& [x, y] : rim) add(drawn(joiner.Cell(x, y, nx), face.lower));
                const auto count = static_cast<unsigned>(rim.size());
                for (unsigned k = 0; k < count; ++k) {
                    for (const unsigned v : {centre, start + k, start + (k + 1) % count}) {
                        pass.indices[static_cast<std::size_t>(pass.indexCount++)] = v;
                    }
                }
            }
        };
        // The triangles on a thread of their own beside the quads: each pass has its own arrays.
        std::future<void> triangles = vq::RunBeside([&] { fillPass(0, first); });
        if (joinFlats) {
            // Each quad's material as the quads' pass sends it, as an index into the mesh's own.
            arrays.materials.clear();
            const auto materialIndex = [&](const workgl::Rgba& rgba) {
                const auto at = std::find(arrays.materials.begin(), arrays.materials.end(), rgba);
                if (at != arrays.materials.end()) {
                    return static_cast<std::int32_t>(at - arrays.materials.begin());
                }
                arrays.materials.push_back(rgba);
                return static_cast<std::int32_t>(arrays.materials.size() - 1);
            };
            WalkPass(items, rule, true, quadsFirst,
                     [&](std::size_t i, const KvWorkItem&, const SurfaceMaterial& material) {
                         arrays.flats[i].material = material ? materialIndex(*material) : -1;
                     });
            arrays.joiner.Join(arrays.flats, arrays.itemNormals, nx, ny);
        } else {
            arrays.joiner.Join({}, {}, 0, 0);
        }
        fillPass(1, quadsFirst);
        fillJoined();
        triangles.get();
    };
    const auto fillOrEmpty = [&arrays, fillFaces] {
        try {
            fillFaces();
        } catch (...) {
            // Nothing half filled is drawn.
            for (SurfaceArrays::Pass& pass : arrays.passes) pass.indexCount = 0;
            throw;
        }
    };
    arrays.pendingFaces = vq::RunBeside(fillOrEmpty);
    arrays.shown = true;
}

void KvWorkData::Draw() {
    if (!arrays_ || !arrays_->shown) {
        KvBase::Draw();
        return;
    }
    KvGLCalls* gl = gl_.Get();
    if (!IsValid() || !IsVisible() || !gl) return;
    // A failure while the faces were filled is told as one while the surface is built.
    try {
        arrays_->WaitForFaces();
    } catch (const std::bad_alloc&) {
        arrays_->shown = false;
        Tell(kMemoryErrorText);
        return;
    }
    for (const SurfaceArrays::Pass& pass : arrays_->passes) {
        KvGLArrays draw{.mode = pass.mode,
                        .first = 0,
                        .count = pass.inheritedIndices,
                        .xyz = pass.xyz.data(),
                        .normals = pass.normals.data(),
                        .indices = pass.indices.data()};
        if (draw.count > 0) gl->DrawArrays(draw);
        draw.first = pass.inheritedIndices;
        draw.count = pass.indexCount - pass.inheritedIndices;
        draw.rgba = pass.rgba.data();
        if (draw.count > 0) gl->DrawArrays(draw);
    }
    try {
        arrays_->WaitForEdges();
    } catch (const std::bad_alloc&) {
        // The faces stand without their edges.
        arrays_->edges = {};
        Tell(kMemoryErrorText);
        return;
    }
    const auto edges = arrays_->edges;
    if (edges.empty()) return;
    // Solid, whatever pattern the rapids of the last frame left, and unlit, so that they stay
    // dark whichever way the faces beside them turn.
    gl->Disable(workgl::kLineStipple);
    gl->Disable(workgl::kLighting);
    gl->Color3fv(kEdgeColor.data());
    gl->DrawArrays({.mode = workgl::kLines,
                    .count = static_cast<int>(edges.size()),
                    .xyz = edges.front().data()});
    gl->Enable(workgl::kLighting);
}
