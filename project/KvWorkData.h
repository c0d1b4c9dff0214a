#pragma once

// The drawable form of a work or product shape: a surface display list built from a Z-map's
// display mesh, with its edges drawn over the faces, and an outline list (the height profiles of
// the map). It keeps no shape of its
// own: the maps it draws are the main object's four Z-maps (work, product, reference, second
// variant), handed in. The project owns two, the work display and the product display. Every
// vertex is sent divided by 1000; the box stays in the map's units.
//
// The work display also shows other files as the work shape, without touching the maps: an STL
// mesh or a polygon file (with the box's wire frame as the outline), a 24-bit BMP picture as a
// coloured relief on the unit square (its box 0..1000 on every axis), and a text file with two
// measured point grids (the points as the outline, their cells as the surface).
//
// Without a GL context (batch mode, tests) no list is compiled and no mesh is built: the map is
// read, the outline's box and the flags, kind and name are set the same. The 3-D view attaches
// its context and mesh builder while it exists.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "foundation/KvBase.h"
#include "project/KvWorkMaps.h"

class KvAlterSettings;
class KvGridSurface;
class KvParam;
class KvProjectShellServices;
class KvZmap2;

// One display polygon of a Z-map mesh: three or four vertices, each a cell index and whether it
// is a lower vertex (at base height, or on the second map of a comparison mesh).
struct KvWorkItem {
    std::array<std::int32_t, 4> cell{};
    std::array<std::uint8_t, 4> lower{};
    std::uint16_t code = 0;
    std::uint8_t quad = 0;
};

// The part of the mesh window and coarseness a mesh is built with.
struct KvMeshWindow {
    int step = 0;     // DIV-POLYGON: blocks across the range (below 2: every cell)
    int enabled = 0;  // limit the mesh to the window
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// Builds the display mesh of a Z-map (the geometry's display mesh, which the 3-D view attaches
// with its GL context). The items stay valid until the next build of
// the same map.
class KvWorkMeshBuilder {
public:
    virtual ~KvWorkMeshBuilder() = default;
    // From the map alone; lower vertices stand for the base. No base faces with topOnly.
    virtual std::span<const KvWorkItem> BuildMesh(KvZmap2& map, const KvMeshWindow& window,
                                                  bool topOnly) = 0;
    // Against a second map of the same grid; lower vertices lie on it.
    virtual std::span<const KvWorkItem> BuildCompareMesh(KvZmap2& map, KvZmap2& second, int side,
                                                         int burrErase, float tolerance,
                                                         const KvMeshWindow& window) = 0;
};

// The material an item of a Z-map mesh takes (the colour rule of the work display).
struct KvItemColor {
    enum Kind { kNone, kPassMaterial, kRgba };
    Kind kind = kNone;  // kNone: no material sent (the previous one stays)
    std::array<float, 4> rgba{};
};

// What decides an item's colour besides its code.
struct KvColorRule {
    int mode = 0;                       // 0 work, 1 product, 2 product variant
    bool alterView = false;             // the reverse-side comparison is shown
    int alterColor = 0;                 // ALTER-COLOR
    int burrErase = 0;                  // BURR-ERASE
    int burrColor = 0;                  // BURR-COLOR
    int mapKind = 0;                    // the map's kind word: 2 a comparison map
    bool quad = false;                  // the item is a quad
    const KvParam* settings = nullptr;  // the comparison colours WORK-CK-C0..C4
};
KvItemColor ItemColor(std::uint16_t code, const KvColorRule& rule);

class KvWorkData : public KvBase {
public:
    enum Kind { kNothing = 0, kZmap = 1, kMesh = 3, kPicture = 4 };
    enum Mode { kWork = 0, kProduct = 1, kProductVariant = 2 };
    // The burr code of thin-plate items of the comparison mesh.
    static constexpr std::uint16_t kBurrCode = 115;
    static constexpr int kLoadTries = 5;

    // Tells the user of a failure to draw (a message box; in batch mode the run ends).
    using ReportError = std::function<void(const std::string& text)>;

    // The maps and settings the loads use; the shell's status bar may be absent.
    KvWorkData(const KvParam& settings, KvWorkMaps* maps, KvProjectShellServices* shell);
    ~KvWorkData() override;

    // What the surface is drawn with: the view's GL context and mesh builder (an empty handle
    // and null: nothing is drawn), and who is told when drawing fails. The owner attaches them.
    void AttachDrawing(KvGLHandle gl, KvWorkMeshBuilder* meshes, ReportError reportError);

    // The surface and the outline emptied.
    void ClearAll();
    // The surface: a Z-map's from its arrays, any other from its list.
    void Draw() override;
    // The outline's list (after the surface's Draw).
    void DrawSubList();

    // What a Z-map load is given besides the path.
    struct ZmapLoad {
        KvMeshWindow range;  // the project's display range (step is taken from DIV-POLYGON)
        const KvAlterSettings* alter = nullptr;
        bool read = true;  // read the file first
        int mode = kWork;
        float offset = 0;  // product height offset (CAD-OFFSET), modes 1 and 2
        bool message = true;
        // The project's numbered work file of the last process (ALTER-LAST in mode 0).
        std::string lastWorkPath;
    };
    // 1, or 0 when the file cannot be read (the lists and flags stay as they were). A file
    // another program may still be writing (empty, or with a sound header and not all its
    // cells yet) is tried up to kLoadTries times a second apart; any other is read once.
    int LoadZMapData(const std::string& path, const ZmapLoad& load);
    // How a load waits before it tries a file again: a second (tests count the waits).
    void SetRetryWait(std::function<void()> wait) { retryWait_ = std::move(wait); }
    // The outline: 11 height profiles along Y and 11 along X.
    void CreateZMapLine(const KvZmap2& map);
    // The outline: the wire frame of the surface's box.
    void CreateBoxLine();

    // Results of the loaders of other file kinds. A file that cannot be opened is left to the
    // caller to report; one that holds nothing to show is reported here. Either way the display
    // stays as it was.
    static constexpr int kShown = 1;
    static constexpr int kNotShown = 0;
    static constexpr int kCannotOpen = -2;
    // The most STL triangles drawn; larger meshes are thinned to every n-th triangle.
    static constexpr int kMaxDrawnTriangles = 2'000'000;
    // An STL mesh, white, each triangle turned to face upwards where its normal says which way.
    int LoadStl(const std::string& path);
    // A polygon file in the palette colours of its triangles, with their normals in green.
    bool LoadPolFile(const std::string& path);
    // A picture as a relief of its pixels' colours; each load takes the next relief pattern.
    int LoadBitmap(const std::string& path);
    // Two point grids of a text file (the second may be absent).
    int LoadGridText(const std::string& path);

    void AddVertex(double x, double y, double z);
    // One normal and the vertices, divided by 1000 already; 1.
    int AddTriangle(const std::array<std::array<float, 3>, 3>& p);
    int AddQuad(const std::array<std::array<float, 3>, 4>& p);

    KvBase outline;
    int kind = kNothing;
    int polygonCount = 0;
    // A Z-map's flat quads are drawn as the larger faces they join into: the same picture, in a
    // fraction of the time a software renderer takes for every quad. False: each quad as it is.
    bool joinFlatQuads = true;
    // The relief pattern of the last picture: every picture load takes the next one, so that
    // loading the same picture again shows it another way.
    int reliefPattern = -1;

private:
    // Reads the map, retrying while waiting can help; false after the last try failed.
    bool ReadWithRetries(KvZmap2& map, const std::string& path);
    // Whether the reverse-side comparison is shown, loading the comparison map when it is.
    KvZmap2* LoadComparison(const std::string& path, const ZmapLoad& load, const KvZmap2& map);
    // The display items of the map (against the comparison map when there is one), counted in
    // polygonCount and put into the surface's arrays.
    void BuildSurface(KvZmap2& map, KvZmap2* second, const ZmapLoad& load);
    void FillSurface(KvZmap2& map, KvZmap2* second, std::span<const KvWorkItem> items,
                     const ZmapLoad& load);
    // A loader of another kind compiles the surface into its list from now on.
    void DropSurfaceArrays();
    void SetPane(const std::string& text);
    // Tells the user of a failure to draw, when there is anyone to tell.
    void Tell(const char* text) const;
    // The two grid lists: the points (outline) and the cells (surface).
    void DrawPointGrids(const KvGridSurface& first, const KvGridSurface& second);
    void DrawGridSurfaces(const KvGridSurface& first, const KvGridSurface& second);
    // Both lists valid and visible, the name and the kind of the file shown.
    void ShowLoaded(const std::string& path, int newKind);

    const KvParam& settings_;
    KvWorkMaps* maps_;
    KvProjectShellServices* shell_;
    ReportError reportError_;
    std::function<void()> retryWait_;
    KvGLHandle gl_;
    KvWorkMeshBuilder* meshes_ = nullptr;
    // A Z-map's surface as the arrays it is drawn from, kept with their capacity for the next
    // build; null until the first.
    struct SurfaceArrays;
    std::unique_ptr<SurfaceArrays> arrays_;
};

// The height of a picture's relief at (x, y) of the unit square, by pattern modulo 5.
double ReliefHeight(double x, double y, int pattern);

// The unit normal of (q - p) x (r - p).
std::array<float, 3> CalcTriangleNormalF(const std::array<float, 3>& p,
                                         const std::array<float, 3>& q,
                                         const std::array<float, 3>& r);
std::array<double, 3> CalcTriangleNormal(const std::array<double, 3>& p,
                                         const std::array<double, 3>& q,
                                         const std::array<double, 3>& r);
