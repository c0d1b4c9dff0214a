/*
 * Reads STL files, binary or ASCII, into a mesh stored in fixed-size blocks, or measures only
 * their bounding box. The first bytes and the file size decide the format, then one parser hands
 * each complete facet to two callbacks: the first notes a vertex out of range, the second stores
 * the facet or widens a box. Facets with a value that is not finite are skipped without failing
 * the read. The transform is applied as facets arrive, so it has to be set before reading. A
 * refused read takes back the triangles it added and leaves the earlier ones.
 */
#include "geometry/KvStlMesh.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace {

// A binary STL starts with 80 free bytes and a 32-bit facet count. Each facet is twelve 4-byte
// floats plus two attribute bytes, which are ignored here.
constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kFacetBytes = 50;
// Must stay at least kHeaderBytes, because the format test reads the facet count out of the
// sniffed bytes.
constexpr std::size_t kSniffBytes = 256;
constexpr std::size_t kFacetsPerChunk = 4096;
constexpr double kEmptyMin = 1000000.0;
constexpr double kEmptyMax = -1000000.0;

struct StlFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using StlFilePtr = std::unique_ptr<std::FILE, StlFileCloser>;

// The size of the open file in bytes (-1 when unknown); the position is kept.
std::int64_t FileSize(std::FILE* file) {
    // ParseBinary asks for the size between the header and the facets, so the position has to be
    // put back or the facet reads would start at the end.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0) return -1;
    return end;
}

std::uint32_t GetUint32Le(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

float GetFloatLe(const unsigned char* p) {
    const std::uint32_t raw = GetUint32Le(p);
    float value;
    // Copied byte by byte because facets are 50 bytes apart, so their floats are often not aligned
    // for a direct read.
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

bool StartsWithSolid(const unsigned char* bytes, std::size_t n) {
    std::size_t i = 0;
    while (i < n && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    static const char kSolid[] = "solid";
    const std::size_t len = sizeof kSolid - 1;
    // The loop above stops at i <= n, so the unsigned subtraction cannot wrap, even for an empty
    // buffer.
    if (n - i < len) return false;
    for (std::size_t k = 0; k < len; ++k) {
        if (std::tolower(bytes[i + k]) != kSolid[k]) return false;
    }
    return true;
}

bool Finite(const Vec3d& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool FiniteFacet(const Vec3d* normal, const std::array<Vec3d, 3>& vertices) {
    return (!normal || Finite(*normal)) && Finite(vertices[0]) && Finite(vertices[1]) &&
           Finite(vertices[2]);
}

// Calls onFacet(normal or null, vertices) for every complete finite facet of an ASCII STL
// read from the file's current position. A facet normal line with three numbers starts a
// facet; every vertex line with three numbers adds a vertex, three of them make a facet (a
// file without facet lines gives one facet per three vertices). Letters are compared in upper
// case. Stops early when onFacet returns false and returns false then.
template <typename OnFacet, typename OnAny>
bool ParseAscii(std::FILE* file, OnFacet onFacet, OnAny onAny) {
    std::string line;
    Vec3d normal{};
    bool hasNormal = false;
    std::array<Vec3d, 3> vertices{};
    int k = 0;
    while (vq::ReadTextLine(file, line)) {
        for (char& c : line) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        double v[3];
        std::size_t at = line.find("FACET NORMAL");
        // A facet line without three readable numbers falls through to the vertex test and leaves
        // the normal and the vertex count as they were.
        if (at != std::string::npos &&
            vq::NumberScanner(std::string_view(line).substr(at + 12)).Doubles(v) == 3) {
            normal = {v[0], v[1], v[2]};
            hasNormal = true;
            // Drops the one or two vertices of an unfinished facet, so they cannot mix with the
            // new one.
            k = 0;
            continue;
        }
        at = line.find("VERTEX");
        if (at == std::string::npos ||
            vq::NumberScanner(std::string_view(line).substr(at + 6)).Doubles(v) != 3) {
            continue;
        }
        vertices[k++] = {v[0], v[1], v[2]};
        if (k < 3) continue;
        const Vec3d* n = hasNormal ? &normal : nullptr;
        // Called before the finite test, so skipped facets are still counted and their bad values
        // can be reported.
        onAny(vertices);
        if (FiniteFacet(n, vertices) && !onFacet(n, vertices)) return false;
        k = 0;
        // A normal serves one facet only; the next three vertices without a facet line of their
        // own get a null normal.
        hasNormal = false;
    }
    return true;
}

// Calls onFacet for every finite facet of a binary STL read from the file's start. A file
// shorter than its facet count needs is refused before any facet is delivered.
template <typename OnFacet, typename OnAny>
int ParseBinary(std::FILE* file, OnFacet onFacet, OnAny onAny) {
    unsigned char header[kHeaderBytes];
    if (std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fread(header, 1, kHeaderBytes, file) != kHeaderBytes) {
        return KvStlMesh::kRefused;
    }
    const std::uint64_t facets = GetUint32Le(header + 80);
    const std::int64_t size = FileSize(file);
    // The count limit comes first and the product is 64-bit. Two facets need 84 + 2 * 50 = 184
    // bytes; extra bytes after the last facet are accepted.
    if (facets > KvStlMesh::kMaxTriangles || size < 0 ||
        static_cast<std::uint64_t>(size) < kHeaderBytes + kFacetBytes * facets) {
        return KvStlMesh::kRefused;
    }
    std::vector<unsigned char> chunk(kFacetsPerChunk * kFacetBytes);
    for (std::uint64_t done = 0; done < facets;) {
        // 10000 facets are read as 4096, 4096 and 1808.
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(facets - done, kFacetsPerChunk));
        if (std::fread(chunk.data(), kFacetBytes, n, file) != n) return KvStlMesh::kRefused;
        for (std::size_t f = 0; f < n; ++f) {
            const unsigned char* p = chunk.data() + f * kFacetBytes;
            double v[12];
            for (int i = 0; i < 12; ++i) v[i] = GetFloatLe(p + 4 * i);
            const Vec3d normal{v[0], v[1], v[2]};
            const std::array<Vec3d, 3> vertices{
                {{v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}}};
            onAny(vertices);
            if (FiniteFacet(&normal, vertices) && !onFacet(&normal, vertices)) {
                return KvStlMesh::kRefused;
            }
        }
        done += n;
    }
    return KvStlMesh::kRead;
}

void Widen(KvStlBox& box, const Vec3d& p) {
    for (int a = 0; a < 3; ++a) {
        box[a] = std::min(box[a], p[a]);
        box[a + 3] = std::max(box[a + 3], p[a]);
    }
}

// Minimum above maximum marks a box without points; the first point widened in, if within these
// limits, sets both sides.
constexpr KvStlBox kEmptyBox{kEmptyMin, kEmptyMin, kEmptyMin, kEmptyMax, kEmptyMax, kEmptyMax};

}  // namespace

void KvStlMesh::SetTransform(const std::array<double, 16>& matrix) {
    transform_ = matrix;
    transformOn_ = true;
}

// The matrix is stored by rows with the shift in the fourth column: m[3] = 5 in row 0 moves x by
// 5. The fourth row is not used.
void KvStlMesh::TransformPoint(Vec3d& point) const {
    if (!transformOn_) return;
    const double x = point[0], y = point[1], z = point[2];
    for (int row = 0; row < 3; ++row) {
        const double* m = &transform_[4 * row];
        point[row] = m[0] * x + m[1] * y + m[2] * z + m[3];
    }
}

// A direction takes no shift, so the fourth column is left out. The result is not scaled back to
// unit length.
void KvStlMesh::TransformNormal(Vec3d& vector) const {
    if (!transformOn_) return;
    const double x = vector[0], y = vector[1], z = vector[2];
    for (int row = 0; row < 3; ++row) {
        const double* m = &transform_[4 * row];
        vector[row] = m[0] * x + m[1] * y + m[2] * z;
    }
}

void KvStlMesh::AddBlock() {
    blocks_.push_back(std::make_unique<Block>());
}

bool KvStlMesh::AddTriangle(const Vec3d* normal, const std::array<Vec3d, 3>& vertices) {
    if (count_ >= kMaxTriangles) return false;
    const std::size_t block = static_cast<std::size_t>(count_ / kBlockSize);
    try {
        // The count grows by one at a time, so at most one block is lacking. Blocks kept after a
        // truncation are reused.
        if (blocks_.size() <= block) AddBlock();
    } catch (const std::bad_alloc&) {
        return false;
    }
    KvStlTriangle& t = (*blocks_[block])[count_ % kBlockSize];
    t.vertices = vertices;
    for (Vec3d& v : t.vertices) TransformPoint(v);
    t.normal = normal ? *normal : Vec3d{};
    if (normal) TransformNormal(t.normal);
    ++count_;
    return true;
}

void KvStlMesh::TruncateTo(int count) {
    count_ = std::clamp(count, 0, count_);
}

KvStlBox KvStlMesh::GetBounds() const {
    KvStlBox box = kEmptyBox;
    for (int i = 0; i < count_; ++i) {
        for (const Vec3d& v : Triangle(i).vertices) Widen(box, v);
    }
    return box;
}

bool KvStlMesh::IsBinaryFile(std::FILE* file) {
    std::rewind(file);
    unsigned char bytes[kSniffBytes];
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
    const std::int64_t size = FileSize(file);
    std::rewind(file);
    // An exact size match wins over the text, since a binary header may itself begin with "solid".
    if (n >= kHeaderBytes && size >= 0 &&
        static_cast<std::uint64_t>(size) ==
            kHeaderBytes + kFacetBytes * std::uint64_t{GetUint32Le(bytes + 80)}) {
        return true;
    }
    // Tab, line feed and carriage return are 9, 10 and 13, so ordinary text does not trip this.
    const bool control = std::any_of(bytes, bytes + n, [](unsigned char b) { return b < 8; });
    // A solid name may be written in a multi-byte encoding, so bytes above 126 alone do not
    // make a file that starts with "solid" binary.
    if (StartsWithSolid(bytes, n) && !control) return false;
    return control || std::any_of(bytes, bytes + n, [](unsigned char b) { return b > 126; });
}

// Keeps only the first bad vertex since the last reset, with facet and corner counted from 1 and
// the coordinates as read, before the transform.
void KvStlMesh::NoteBadVertex(long long facet, const std::array<Vec3d, 3>& vertices) const {
    if (badVertex_) return;
    for (int corner = 0; corner < 3; ++corner) {
        const Vec3d& p = vertices[static_cast<std::size_t>(corner)];
        for (const double value : p) {
            // Written so that a value that is not a number fails it.
            if (!(std::fabs(value) <= kMaxCoordinate)) {
                badVertex_ = BadVertex{facet, corner + 1, p};
                return;
            }
        }
    }
}

auto KvStlMesh::BadVertexNoter() const {
    return
        [this, facet = 0LL](const std::array<Vec3d, 3>& v) mutable { NoteBadVertex(++facet, v); };
}

// Takes the vertices by value so that it can transform them. The box is held by reference and must
// outlive the parse.
auto KvStlMesh::BoxWidener(KvStlBox& box) const {
    return [this, &box](const Vec3d*, std::array<Vec3d, 3> v) {
        for (Vec3d& p : v) {
            TransformPoint(p);
            Widen(box, p);
        }
        return true;
    };
}

int KvStlMesh::ReadFile(const std::string& path) {
    badVertex_.reset();
    StlFilePtr file(vq::OpenForReading(path));
    if (!file) return kCannotOpen;
    if (IsBinaryFile(file.get())) return ReadBinary(file.get());
    // The mesh may already hold triangles from earlier reads; this count is where a refused read
    // rolls back to.
    const int before = count_;
    const bool ok = ParseAscii(
        file.get(),
        [this](const Vec3d* n, const std::array<Vec3d, 3>& v) { return AddTriangle(n, v); },
        BadVertexNoter());
    if (ok) return kRead;
    TruncateTo(before);
    return kRefused;
}

int KvStlMesh::ReadBinary(std::FILE* file) {
    badVertex_.reset();
    const int before = count_;
    const int result = ParseBinary(
        file, [this](const Vec3d* n, const std::array<Vec3d, 3>& v) { return AddTriangle(n, v); },
        BadVertexNoter());
    if (result != kRead) TruncateTo(before);
    return result;
}

int KvStlMesh::ReadBounds(const std::string& path, KvStlBox& box) const {
    badVertex_.reset();
    box = kEmptyBox;
    StlFilePtr file(vq::OpenForReading(path));
    if (!file) return kCannotOpen;
    if (IsBinaryFile(file.get())) return ReadBinaryBounds(file.get(), box);
    KvStlBox found = kEmptyBox;
    // The result can be ignored because the box callback never stops the parse.
    ParseAscii(file.get(), BoxWidener(found), BadVertexNoter());
    box = found;
    return kRead;
}

int KvStlMesh::ReadBinaryBounds(std::FILE* file, KvStlBox& box) const {
    badVertex_.reset();
    KvStlBox found = kEmptyBox;
    const int result = ParseBinary(file, BoxWidener(found), BadVertexNoter());
    // Facets widened in before a failed read are discarded, so the caller gets an empty box, not a
    // partial one.
    box = result == kRead ? found : kEmptyBox;
    return result;
}
