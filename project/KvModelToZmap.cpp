#include "project/KvModelToZmap.h"

#include <memory>

#include "foundation/KvMaterialTable.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "geometry/KvStlMesh.h"
#include "geometry/KvZmap2.h"
#include "platform/Path.h"

namespace {

void SetTransform(const KvStlRequest& request, KvStlMesh& mesh) {
    if (request.transformValues > 0) mesh.SetTransform(request.matrix);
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
    const std::string file = ext == ".zmp" || ext == ".ZMP" ? name : name + ".zmp";
    return folder.empty() ? file : vq::AppendPath(folder, file);
}

KvStlResult KvModelToZmap::ConvertStl(const KvStlRequest& request) {
    KvStlMesh bounds;
    SetTransform(request, bounds);
    KvStlBox box{};
    if (bounds.ReadBounds(request.stlPath, box) != KvStlMesh::kRead) return KvStlResult::kFileError;
    KvStampFields fields;
    SetSizeFromBounds(box, fields);
    fields.pitch = request.pitch >= 1e-6
                       ? request.pitch
                       : RoundMilli(settings_.GetWorkPitch(fields.size[0], fields.size[1]));
    fields.gap = request.offset >= 0 ? request.offset : settings_.stlExpand;
    fields.material = request.material;
    if (!request.material.empty()) fields.materialCoefs = materials_.FindRatios(request.material);
    const std::string output = BuildZmpPath(vq::SplitPath(request.stlPath).name);
    return Execute(request, fields, output) ? KvStlResult::kConverted : KvStlResult::kReported;
}

bool KvModelToZmap::Execute(const KvStlRequest& request, const KvStampFields& fields,
                            const std::string& output) {
    KvStlMesh mesh;
    SetTransform(request, mesh);
    if (mesh.ReadFile(request.stlPath) != KvStlMesh::kRead) {
        host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {request.stlPath}));
        return false;
    }
    if (mesh.TriangleCount() == 0) {
        host_.ReportError(MsgText(MsgOf("FILE-MSG", "FILE-TYPE")));
        return false;
    }
    // Stamped into a map of its own: the work changes only once the new map is saved.
    auto map = std::make_unique<KvZmap2>();
    if (StampModel(mesh, fields, 0, *map) != KvStampResult::kStamped) {
        host_.ReportError(MsgText(MsgOf("WORK-MSG", "NARROW-PITCH")));
        return false;
    }
    if (!map->Save(output)) {
        host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {output}));
        return false;
    }
    if (!host_.OpenWorkMap(output)) {
        host_.ReportError(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {output}));
        return false;
    }
    host_.SetWorkMapFile(output);
    return true;
}
