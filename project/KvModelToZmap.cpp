/*
 * Turns an STL file into a saved Z-map and, if wanted, makes that map the current work or product
 * shape. ConvertStl and ConvertStlTo both let PrepareConversion fill a job from the request and
 * the model's bounds, and Execute then reads the mesh, stamps it, saves the map and hands it over.
 * Dialogue with the user and changes to the open project go through the host. ModelToStl is the
 * separate step before this for models that are not STL yet.
 */
#include "project/KvModelToZmap.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "foundation/KvMaterialTable.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "geometry/KvStlMesh.h"
#include "geometry/KvZmap2.h"
#include "platform/Path.h"
#include "project/KvModelConverter.h"

namespace {

// A requested pitch below this counts as not given.
constexpr double kUnsetPitch = 1e-6;

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The switches a caller's type sets; the other types make a plain new map.
void SetTypeSwitches(int type, KvStampFields& fields) {
    // Each switch is set anew, so nothing left in the caller's starting job slips through. Type 1
    // adds to the work, 2 makes a jig and 5 hard material.
    fields.keepSize = false;
    fields.hard = false;
    fields.addToWork = type == 1;
    fields.jig = type == 2;
    if (type == 5) fields.hard = true;
}

// "STL ファイルに使えない頂点があります。（三角形 12 の 2 番目の頂点: 1e+30, 0, 5）".
std::string BadVertexText(const KvStlMesh::BadVertex& bad, const std::string& path) {
    char text[160];
    std::snprintf(text, sizeof text, "（三角形 %lld の %d 番目の頂点: %.9g, %.9g, %.9g）",
                  bad.facet, bad.corner, bad.point[0], bad.point[1], bad.point[2]);
    return "STL ファイルに使えない頂点があります。" + std::string(text) + "\n[ " + path + " ]";
}

}  // namespace

KvModelToZmap::KvModelToZmap(KvParam& settings, const KvMaterialTable& materials,
                             KvModelToZmapHost& host)
    : settings_(settings), materials_(materials), host_(host) {}

std::string KvModelToZmap::BuildZmpPath(const std::string& name) const {
    const std::string project = host_.ProjectFile();
    const std::string folder = settings_.projectFolder == 1 && !project.empty()
                                   ? vq::FolderOf(project)
                                   : vq::ToNativePath(settings_.zmpFolder);
    const std::string ext = vq::SplitPath(name).ext;
    // Only the two spellings count as the extension: "box" and "box.v2" become "box.zmp" and
    // "box.v2.zmp", so a dot inside a name does no harm.
    const std::string file = ext == ".zmp" || ext == ".ZMP" ? name : name + ".zmp";
    // A name typed as a whole path ("/parts/box.zmp", or stored as "C:\parts\box.zmp") is the path.
    if (const std::string typed = vq::ToNativePath(file); typed.starts_with('/')) return typed;
    // With no folder set, the bare file name is returned and is relative to the current directory.
    return folder.empty() ? file : vq::AppendPath(folder, file);
}

// Needs the fields' sizes, so SetSizeFromBounds has to run before it.
double KvModelToZmap::ComputedPitch(const KvStampFields& fields) const {
    return RoundMilli(settings_.GetWorkPitch(fields.size[0], fields.size[1]));
}

KvStlResult KvModelToZmap::ConvertStl(const KvStlRequest& request) {
    KvStampJob start;
    start.fields.gap = settings_.stlExpand;
    const std::optional<KvStampJob> job = PrepareConversion(request, start, {}, 0);
    // No message is shown for a model whose bounds cannot be read; the caller learns it from
    // kFileError. After kReported, Execute has already told the user.
    if (!job) return KvStlResult::kFileError;
    // A prepared job is silent, so Execute does not ask about overwriting and kKept cannot come
    // back here.
    return Execute(*job) == KvStampOutcome::kFailed ? KvStlResult::kReported
                                                    : KvStlResult::kConverted;
}

bool KvModelToZmap::ConvertStlTo(const KvStlRequest& request, const std::string& output) {
    KvStampJob start;
    start.fields.gap = settings_.stlExpand;
    // Makes Execute stop after saving, so the open work and the project stay as they are.
    start.show = false;
    std::optional<KvStampJob> job = PrepareConversion(request, start, output, 0);
    if (!job) {
        host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {request.stlPath}));
        return false;
    }
    // Failures inside Execute are reported there, so false comes back after exactly one message
    // here as well.
    return Execute(*job) == KvStampOutcome::kSaved;
}

bool KvModelToZmap::ModelToStl(const std::string& model, std::string& stl,
                               const std::string& stlFolder) {
    // Without a converter object this fails with no message of its own.
    if (!modelConverter_) return false;
    const std::string target = stlFolder.empty()
                                   ? modelConverter_->StlPathFor(model, host_.ProjectFile())
                                   : vq::AppendPath(stlFolder, vq::SplitPath(model).name + ".stl");
    return modelConverter_->RunConverterTo(model, target, stl) == 1;
}

// Works on its own copy of the starting job and reads only the model's bounds; nothing is stamped
// or written yet. An empty result means that the bounds could not be read.
std::optional<KvStampJob> KvModelToZmap::PrepareConversion(const KvStlRequest& request,
                                                           KvStampJob job,
                                                           const std::string& output,
                                                           int type) const {
    job.transform.reset();
    if (request.transformValues > 0) job.transform = request.matrix;
    KvStlMesh bounds;
    // The bounds are taken with the same transform that Execute later gives to the mesh. Otherwise
    // the box, and with it the grid, would not fit the stamped model.
    if (job.transform) bounds.SetTransform(*job.transform);
    KvStlBox box{};
    if (bounds.ReadBounds(request.stlPath, box) != KvStlMesh::kRead) return std::nullopt;
    job.stlPath = request.stlPath;
    KvStampFields& fields = job.fields;
    SetSizeFromBounds(box, fields);
    // For types 1, 2 and 5 without an output path the job keeps the map name it came with;
    // otherwise the map is named after the STL.
    const bool keepName = output.empty() && (type == 1 || type == 2 || type == 5);
    if (!keepName) job.zmpName = vq::SplitPath(request.stlPath).name;
    fields.pitch = request.pitch >= kUnsetPitch ? request.pitch : ComputedPitch(fields);
    // An offset of 0 is a real value and turns the growing off; a negative one keeps the gap of
    // the starting job.
    if (request.offset >= 0) fields.gap = request.offset;
    fields.material = request.material;
    // Clears coefficients that may belong to another material, so that Execute looks them up for
    // the requested one.
    fields.materialCoefs.reset();
    SetTypeSwitches(type, fields);
    job.output = output;
    job.type = type;
    job.silent = true;
    return job;
}

// Each failure is reported before it returns. Nothing is written to disk until the stamping has
// succeeded, but a failure to open the map afterwards leaves the saved file in place.
KvStampOutcome KvModelToZmap::Execute(const KvStampJob& job) {
    if (job.zmpName.empty() && job.output.empty()) {
        host_.ReportError(MsgText(MsgOf("FILE-MSG", "NO-FILENAME")));
        return KvStampOutcome::kFailed;
    }
    KvStlMesh mesh;
    if (job.transform) mesh.SetTransform(*job.transform);
    if (mesh.ReadFile(job.stlPath) != KvStlMesh::kRead) {
        host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {job.stlPath}));
        return KvStampOutcome::kFailed;
    }
    // A vertex no model has would size and place the map by itself; say which one it is.
    if (const std::optional<KvStlMesh::BadVertex>& bad = mesh.FirstBadVertex()) {
        host_.ReportError(BadVertexText(*bad, job.stlPath));
        return KvStampOutcome::kFailed;
    }
    if (mesh.TriangleCount() == 0) {
        host_.ReportError(MsgText(MsgOf("FILE-MSG", "FILE-TYPE")));
        return KvStampOutcome::kFailed;
    }
    KvStampFields fields = job.fields;
    // Coefficients given in the job win; the table is asked only for a named material without
    // them.
    if (!fields.materialCoefs && !fields.material.empty()) {
        fields.materialCoefs = materials_.FindRatios(fields.material);
    }
    // Stamped into a map of its own: the work changes only once the new map is saved.
    auto map = std::make_unique<KvZmap2>();
    // The two grid types make a new map, but StampModel takes the grid from the header of the map
    // it is given, so the work has to be loaded for them too.
    const bool onWork =
        fields.addToWork || job.type == kStampKeepGrid || job.type == kStampMirrorGrid;
    if (onWork) {
        const std::string work = host_.WorkMapFile();
        if (work.empty()) {
            host_.ReportError(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECTW")));
            return KvStampOutcome::kFailed;
        }
        if (map->Load(work) != 1) {
            host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {work}));
            return KvStampOutcome::kFailed;
        }
    }
    if (StampModel(mesh, fields, job.type, *map) != KvStampResult::kStamped) {
        host_.ReportError(MsgText(MsgOf("WORK-MSG", "NARROW-PITCH")));
        return KvStampOutcome::kFailed;
    }
    const std::string output = job.output.empty() ? BuildZmpPath(job.zmpName) : job.output;
    // Silent jobs and batch runs replace an existing file without a question and end without the
    // closing message.
    const bool ask = !job.silent && !host_.IsBatch();
    if (ask && FileExists(output) && !host_.Confirm(MsgText(MsgOf("FILE-MSG", "OVERWRITE")))) {
        // The user's refusal is not a failure: the old file and the work both stay, and no error
        // is shown.
        return KvStampOutcome::kKept;
    }
    if (!map->Save(output)) {
        host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {output}));
        return KvStampOutcome::kFailed;
    }
    if (!job.show) return KvStampOutcome::kSaved;
    if (!host_.OpenWorkMap(output)) {
        host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {output}));
        return KvStampOutcome::kFailed;
    }
    // The saved map is opened in either case; only then is it recorded as the project's work file
    // or, for a product, loaded as the product shape with the work file name left alone.
    if (!job.product) {
        host_.SetWorkMapFile(output);
    } else if (!host_.LoadProductShape(output)) {
        host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {output}));
        return KvStampOutcome::kFailed;
    }
    if (ask) host_.Inform(FormatMsg(MsgOf("FILE-MSG", "CREATE-FILE"), {output}));
    return KvStampOutcome::kSaved;
}
