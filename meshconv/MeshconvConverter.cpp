#include "meshconv/MeshconvConverter.h"

#include <signal.h>

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <IMeshData_Status.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Message_ProgressIndicator.hxx>
#include <OSD.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "meshconv/MeshconvLimits.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

const char* const kMeshconvRefusedText =
    "Parasolid と ACIS のモデルは変換できません。IGES (.igs .iges) か STEP (.stp .step) "
    "で保存したモデルを指定してください。";

namespace {

struct ExtensionFormat {
    std::string_view ext;
    MeshconvFormat format;
};

constexpr std::array<ExtensionFormat, 13> kExtensions = {{
    {".igs", MeshconvFormat::kIges},
    {".iges", MeshconvFormat::kIges},
    {".stp", MeshconvFormat::kStep},
    {".step", MeshconvFormat::kStep},
    {".x_t", MeshconvFormat::kRefused},
    {".xmt_txt", MeshconvFormat::kRefused},
    {".x_b", MeshconvFormat::kRefused},
    {".xmt_bin", MeshconvFormat::kRefused},
    {".sat", MeshconvFormat::kRefused},
    {".sab", MeshconvFormat::kRefused},
    {".asat", MeshconvFormat::kRefused},
    {".asab", MeshconvFormat::kRefused},
    {".saa", MeshconvFormat::kRefused},
}};

MeshconvFormat FormatByContent(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string first;
    if (!file || !std::getline(file, first)) return MeshconvFormat::kUnknown;
    if (first.rfind("ISO-10303-21", 0) == 0) return MeshconvFormat::kStep;
    constexpr std::size_t kSectionColumn = 72;
    if (first.size() > kSectionColumn &&
        (first[kSectionColumn] == 'S' || first[kSectionColumn] == 'G')) {
        return MeshconvFormat::kIges;
    }
    return MeshconvFormat::kUnknown;
}

// A model file cut short (a download or a copy broken off) reads as far as it goes, and neither
// reader says that it ended early: the IGES reader takes the entities whose parameters were cut
// for whole ones, and makes a partial model of them or faults on them. So the end is looked at
// before the file is read.

// IGES records are 80 columns with the section letter in column 73 and the sequence number in
// columns 74 to 80. They are read as Open CASCADE's reader reads them: line ends (LF, CRLF, CR)
// part records and are otherwise passed over, and a run of more than 80 columns without one is
// cut into records of 80 (a file written without line ends at all).
constexpr std::size_t kIgesRecordLength = 80;
constexpr std::size_t kIgesSectionColumn = 72;
constexpr std::string_view kIgesCountedSections = "SGDP";

// Blanks, and the Ctrl-Z some systems end a text file with, after the last record.
bool IsFiller(std::string_view text) {
    return text.find_first_not_of(" \t\f\v\x1a") == std::string_view::npos;
}

// A number of the Terminate record or a sequence number: digits right-aligned in their columns,
// blanks or zeros before them.
std::optional<long long> IgesNumber(std::string_view columns) {
    const std::size_t first = columns.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    long long value = 0;
    for (const char c : columns.substr(first)) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The records of a whole IGES file end with its Terminate record ("T" in column 73, sequence
// number 1), whose four fields, S, G, D and P each with a number in the seven columns after it,
// count the records of those sections; only filler follows it.
class IgesEnd {
public:
    void Take(std::string_view record) {
        if (terminate_) {
            whole_ = whole_ && IsFiller(record);
            return;
        }
        if (record.size() <= kIgesSectionColumn) return;
        const std::size_t section = kIgesCountedSections.find(record[kIgesSectionColumn]);
        if (section != std::string_view::npos) {
            ++counts_[section];
        } else if (record[kIgesSectionColumn] == 'T') {
            terminate_ = true;
            whole_ = TerminateCountsRecords(record);
        }
    }

    bool Whole() const { return terminate_ && whole_; }

private:
    bool TerminateCountsRecords(std::string_view record) const {
        if (record.size() != kIgesRecordLength) return false;
        if (IgesNumber(record.substr(kIgesSectionColumn + 1)) != 1) return false;
        constexpr std::size_t kFieldLength = 8;
        for (std::size_t i = 0; i < kIgesCountedSections.size(); ++i) {
            const std::string_view field = record.substr(i * kFieldLength, kFieldLength);
            if (field[0] != kIgesCountedSections[i] || IgesNumber(field.substr(1)) != counts_[i])
                return false;
        }
        return true;
    }

    std::array<long long, 4> counts_{};
    bool terminate_ = false;
    bool whole_ = false;
};

bool IgesFileIsWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    IgesEnd end;
    std::string record;
    std::vector<char> chunk(1 << 16);
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        for (std::streamsize i = 0; i < file.gcount(); ++i) {
            const char c = chunk[static_cast<std::size_t>(i)];
            if (c == '\n' || c == '\r') {
                if (!record.empty()) end.Take(record);
                record.clear();
                continue;
            }
            record.push_back(c);
            if (record.size() == kIgesRecordLength) {
                end.Take(record);
                record.clear();
            }
        }
    }
    if (!record.empty()) end.Take(record);
    return end.Whole();
}

// A whole STEP file ends with "END-ISO-10303-21;"; blanks, line ends and comments may follow.
// The end is looked for in the file's last megabyte.
bool StepFileIsWhole(const std::string& path) {
    constexpr std::streamoff kTail = 1 << 20;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff size = file.tellg();
    if (size <= 0) return false;
    const std::streamoff start = std::max<std::streamoff>(0, size - kTail);
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    file.seekg(start);
    if (!file.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return false;
    std::string_view text = tail;
    constexpr std::string_view kSpace = " \t\r\n\f\v\x1a";
    for (;;) {
        const std::size_t last = text.find_last_not_of(kSpace);
        if (last == std::string_view::npos) return false;
        text = text.substr(0, last + 1);
        if (!text.ends_with("*/")) break;
        const std::size_t opening = text.rfind("/*", text.size() - 2);
        if (opening == std::string_view::npos) return false;
        text = text.substr(0, opening);
    }
    return text.ends_with("END-ISO-10303-21;");
}

// Faults inside Open CASCADE (CatchOpenCascadeFaults). Its handler turns a fault into a failure
// raised at the nearest OCC_CATCH_SIGNALS, and many of those lie inside Open CASCADE: the transfer
// of one body of a model, the meshing of one face, which go on without the part that faulted.
// So every fault is counted on its way to that handler, and a reading or meshing during which
// the count grew has not made the whole model, whatever it returned.
constexpr std::array<int, 5> kFaultSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS};
std::array<struct sigaction, kFaultSignals.size()> openCascadeFaultActions{};
volatile sig_atomic_t faultCount = 0;
volatile sig_atomic_t lastFault = 0;

void NoteFault(int number, siginfo_t* info, void* context) {
    faultCount = faultCount + 1;
    lastFault = number;
    for (std::size_t i = 0; i < kFaultSignals.size(); ++i) {
        if (kFaultSignals[i] != number) continue;
        const struct sigaction& next = openCascadeFaultActions[i];
        if ((next.sa_flags & SA_SIGINFO) != 0) {
            next.sa_sigaction(number, info, context);
        } else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN) {
            next.sa_handler(number);
        } else {
            // The faulting instruction runs again on return and ends the program by the signal.
            ::signal(number, SIG_DFL);
        }
        return;
    }
}

// The faults so far, to compare after a step.
int FaultsSoFar() {
    return faultCount;
}

// What a step during which the count grew is told with.
std::string FaultText(const char* step) {
    return std::string(step) + "の途中で異常 (" + ::strsignal(lastFault) + ") が起きました";
}

// The model as one shape; a null shape when the file could not be read or held nothing. The
// transfer stops early when the limits break it off.
template <class Reader>
TopoDS_Shape ReadShape(const std::string& path, const MeshconvLimits& limits) {
    Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return {};
    reader.TransferRoots(Message_ProgressIndicator::Start(limits.Indicator()));
    return reader.OneShape();
}

// Binary STL: an 80-byte header, the facet count, then per facet the normal and three vertices
// as little-endian float32 and a zero attribute word.
class BinaryStl {
public:
    BinaryStl() : bytes_(84, '\0') {
        constexpr std::string_view kHeader = "Meshconv binary STL";
        bytes_.replace(0, kHeader.size(), kHeader);
    }

    void Add(const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& c) {
        gp_Vec normal = gp_Vec(a, b).Crossed(gp_Vec(a, c));
        if (normal.Magnitude() <= 0) return;  // a facet without area adds nothing to a map
        normal.Normalize();
        PutFloats(normal.X(), normal.Y(), normal.Z());
        for (const gp_Pnt* p : {&a, &b, &c}) PutFloats(p->X(), p->Y(), p->Z());
        bytes_.append(2, '\0');
        ++count_;
    }

    long long Count() const { return count_; }

    // The bytes with the facet count filled in.
    const std::string& Finish() {
        const auto count = static_cast<std::uint32_t>(count_);
        for (int i = 0; i < 4; ++i) bytes_[80 + i] = static_cast<char>((count >> (8 * i)) & 0xff);
        return bytes_;
    }

private:
    void PutFloats(double x, double y, double z) {
        for (double value : {x, y, z}) {
            const auto f = static_cast<float>(value);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            for (int i = 0; i < 4; ++i)
                bytes_.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
        }
    }

    std::string bytes_;
    long long count_ = 0;
};

// The triangles of one meshed face, placed and turned outwards; false for a face without a mesh.
bool AddFace(const TopoDS_Face& face, BinaryStl& stl) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) return false;
    const gp_Trsf placement = location.Transformation();
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= mesh->NbTriangles(); ++i) {
        int n1 = 0, n2 = 0, n3 = 0;
        mesh->Triangle(i).Get(n1, n2, n3);
        if (reversed) std::swap(n2, n3);
        stl.Add(mesh->Node(n1).Transformed(placement), mesh->Node(n2).Transformed(placement),
                mesh->Node(n3).Transformed(placement));
    }
    return true;
}

// The STL of the whole shape: every face, whether it bounds a solid or stands alone. The
// deviations rule; the angles only keep the mesher's first cut of a curve from being coarse.
// `unmeshed` counts the faces the mesher left without a mesh: it gives up on a face when memory
// runs short or the face is broken, and an STL without them would have holes.
// The mesher stops at its next step when the limits break it off.
BinaryStl MeshShape(const TopoDS_Shape& shape, const MeshconvOptions& options,
                    const MeshconvLimits& limits, int& unmeshed) {
    IMeshTools_Parameters parameters;
    parameters.Deflection = options.CurveDeviation();
    parameters.DeflectionInterior = options.SurfaceDeviation();
    parameters.Angle = 0.5;
    parameters.AngleInterior = 0.5;
    BRepMesh_IncrementalMesh mesher(shape, parameters,
                                    Message_ProgressIndicator::Start(limits.Indicator()));
    BinaryStl stl;
    unmeshed = 0;
    for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
        if (!AddFace(TopoDS::Face(faces.Current()), stl)) ++unmeshed;
    }
    if (unmeshed == 0 && (mesher.GetStatusFlags() & IMeshData_Failure) != 0) unmeshed = 1;
    return stl;
}

MeshconvOutcome Failed(int code, std::string message) {
    return {code, std::move(message), 0};
}

// The farthest any point of the shape lies from the origin along an axis; none for a shape
// without geometry.
std::optional<double> FarthestCoordinate(const TopoDS_Shape& shape) {
    Bnd_Box box;
    BRepBndLib::Add(shape, box, false);
    if (box.IsVoid()) return std::nullopt;
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    box.Get(x0, y0, z0, x1, y1, z1);
    return std::max(
        {std::fabs(x0), std::fabs(y0), std::fabs(z0), std::fabs(x1), std::fabs(y1), std::fabs(z1)});
}

// The most a coordinate of that size moves when STL stores it as a 32-bit number: half the
// step between neighbouring 32-bit numbers there.
double Float32Rounding(double coordinate) {
    const auto f = static_cast<float>(std::min(coordinate, 3.0e38));
    return (std::nextafter(f, 3.4e38f) - f) / 2.0;
}

std::string Millimetres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g mm", value);
    return text;
}

MeshconvOutcome Convert(const MeshconvOptions& options, MeshconvFormat format,
                        MeshconvLimits& limits) {
    const int faultsBefore = FaultsSoFar();
    const TopoDS_Shape shape = format == MeshconvFormat::kIges
                                   ? ReadShape<IGESControl_Reader>(options.input, limits)
                                   : ReadShape<STEPControl_Reader>(options.input, limits);
    // A model cut short by a limit is no model to mesh.
    if (std::optional<MeshconvOutcome> passed = limits.Passed()) return *passed;
    if (FaultsSoFar() != faultsBefore) {
        return Failed(kMeshconvUnreadable,
                      "モデルが読めません: " + options.input + " (" + FaultText("読み込み") + ")");
    }
    if (shape.IsNull()) return Failed(kMeshconvUnreadable, "モデルが読めません: " + options.input);
    const std::optional<double> farthest = FarthestCoordinate(shape);
    if (!farthest)
        return Failed(kMeshconvNothingToMesh, "モデルに面がありません: " + options.input);
    // Farther out, the STL's numbers would move the mesh by more than it may deviate, and
    // its facets would fold or vanish.
    const double allowed = std::max(options.SurfaceDeviation(), options.CurveDeviation());
    if (!std::isfinite(*farthest) || Float32Rounding(*farthest) > allowed) {
        return Failed(kMeshconvTooFar,
                      "モデルが原点から遠すぎて STL の数値で表せません (原点から " +
                          Millimetres(*farthest) + "、誤差 " +
                          Millimetres(Float32Rounding(*farthest)) + "): " + options.input);
    }
    int unmeshed = 0;
    BinaryStl stl;
    std::optional<std::string> meshFailure;
    const int faultsBeforeMeshing = FaultsSoFar();
    try {
        OCC_CATCH_SIGNALS
        stl = MeshShape(shape, options, limits, unmeshed);
    } catch (const Standard_OutOfMemory&) {
        throw;
    } catch (const Standard_Failure& failure) {
        // The mesher failed as a whole, or faulted outside its guard around each face.
        meshFailure = failure.GetMessageString();
    }
    if (FaultsSoFar() != faultsBeforeMeshing) meshFailure = FaultText("メッシュ作成");
    // The faces a break left without a mesh are the limit's doing, not the model's; and from
    // here on the conversion ends by itself, so the STL is never cut off while it is written.
    limits.ClaimEnding();
    if (std::optional<MeshconvOutcome> passed = limits.Passed()) return *passed;
    if (meshFailure) {
        return Failed(kMeshconvFacesUnmeshed,
                      "モデルをメッシュにできません (" + *meshFailure + "): " + options.input);
    }
    if (unmeshed > 0) {
        return Failed(kMeshconvFacesUnmeshed,
                      "面 " + std::to_string(unmeshed) +
                          " 枚をメッシュにできません (メモリ不足か壊れた面): " + options.input);
    }
    if (stl.Count() == 0) {
        return Failed(kMeshconvNothingToMesh, "モデルに面がありません: " + options.input);
    }
    if (!vq::WriteFileAtomically(options.output, stl.Finish())) {
        return Failed(kMeshconvCannotWrite, "STL ファイルが書けません: " + options.output);
    }
    return {kMeshconvDone, "STL ファイルを作成しました: " + options.output, stl.Count()};
}

}  // namespace

void CatchOpenCascadeFaults() {
    // Open CASCADE takes hangup, interrupt and quit as well, and would turn them into failures of
    // the conversion or pass them over: they keep what they did.
    constexpr std::array<int, 3> kKept = {SIGHUP, SIGINT, SIGQUIT};
    std::array<struct sigaction, kKept.size()> before{};
    for (std::size_t i = 0; i < kKept.size(); ++i) ::sigaction(kKept[i], nullptr, &before[i]);
    // Floating-point exceptions stay quiet, as they always were here: trapping them could fail a
    // model that converts.
    OSD::SetSignal(false);
    for (std::size_t i = 0; i < kKept.size(); ++i) ::sigaction(kKept[i], &before[i], nullptr);
    for (std::size_t i = 0; i < kFaultSignals.size(); ++i) {
        struct sigaction noting = {};
        if (::sigaction(kFaultSignals[i], nullptr, &openCascadeFaultActions[i]) != 0) continue;
        noting = openCascadeFaultActions[i];
        noting.sa_sigaction = NoteFault;
        noting.sa_flags |= SA_SIGINFO;
        ::sigaction(kFaultSignals[i], &noting, nullptr);
    }
}

MeshconvFormat DetectMeshconvFormat(const std::string& path) {
    const std::string ext = vq::SplitPath(path).ext;
    for (const ExtensionFormat& known : kExtensions) {
        if (vq::EqualsNoCase(ext, known.ext)) return known.format;
    }
    return FormatByContent(path);
}

MeshconvOutcome ConvertModelToStl(const MeshconvOptions& options, MeshconvLimits& limits) {
    // The readers open the model by its name and would wait for ever on a named pipe.
    if (vq::IsNotAFile(vq::InputKindOf(options.input))) {
        return Failed(kMeshconvUnreadable,
                      "通常のファイルではないため読めません: " + options.input);
    }
    const MeshconvFormat format = DetectMeshconvFormat(options.input);
    if (format == MeshconvFormat::kRefused)
        return Failed(kMeshconvRefusedFormat, kMeshconvRefusedText);
    if (format == MeshconvFormat::kUnknown) {
        return Failed(kMeshconvUnreadable, "IGES でも STEP でもないファイルです: " + options.input);
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(options.input, error);
    if (!error && size > kMaxModelBytes) {
        return Failed(kMeshconvTooLarge, "モデルファイルが大きすぎます (最大 " +
                                             std::to_string(kMaxModelBytes >> 20) +
                                             " MB): " + options.input);
    }
    const bool iges = format == MeshconvFormat::kIges;
    if (!(iges ? IgesFileIsWhole(options.input) : StepFileIsWhole(options.input))) {
        const std::string missing =
            iges ? "IGES の終わりの T レコードがないか、その行数がファイルと合いません"
                 : "STEP の終わりの END-ISO-10303-21; がありません";
        return Failed(kMeshconvUnreadable,
                      "モデルファイルが途中で切れています (" + missing + "): " + options.input);
    }
    const std::string outOfMemory = "メモリが不足したため変換できません: " + options.input;
    MeshconvOutcome outcome;
    try {
        // A fault inside the reader ends up here as a failure of the reading.
        OCC_CATCH_SIGNALS
        outcome = Convert(options, format, limits);
    } catch (const Standard_OutOfMemory&) {
        outcome = Failed(kMeshconvOutOfMemory, outOfMemory);
    } catch (const std::bad_alloc&) {
        outcome = Failed(kMeshconvOutOfMemory, outOfMemory);
    } catch (const Standard_Failure& failure) {
        outcome = Failed(kMeshconvUnreadable, "モデルが読めません: " + options.input + " (" +
                                                  failure.GetMessageString() + ")");
    } catch (const std::exception& failure) {
        outcome = Failed(kMeshconvUnreadable,
                         "モデルが読めません: " + options.input + " (" + failure.what() + ")");
    }
    // What a break or a ceiling reached brought about is told as the limit it was.
    if (outcome.exitCode != kMeshconvDone) {
        if (std::optional<MeshconvOutcome> passed = limits.Passed()) return *passed;
    }
    return outcome;
}
