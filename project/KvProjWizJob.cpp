// The job's folders, its project state, the project file and the two shapes. The exchange with
// Sheetwriter is in KvProjWizSheet.cpp.

#include "project/KvProjWizJob.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "project/KvStlConversion.h"
#include "project/KvWizParam.h"

namespace {

constexpr const char* kWizNoFolderText = "フォルダ名が指定されていません。";
constexpr const char* kWizProductProgressText = "製品形状読み込み";
constexpr const char* kWizWorkProgressText = "加工前形状読み込み";
constexpr int kWizProductProgress = 50;
constexpr int kWizWorkProgress = 75;

// The texts of one of the two shapes.
struct WizShapeTexts {
    const char* overwriteQuestion;
    const char* cannotCopy;
};
constexpr WizShapeTexts kWizWorkTexts{"加工前形状 ZMP が存在します。上書きしますか。",
                                      "加工前形状 ZMP ファイルが作成できませんでした。"};
constexpr WizShapeTexts kWizProductTexts{"製品形状 ZMP が存在します。上書きしますか。",
                                         "製品形状 ZMP ファイルが作成できませんでした。"};

// The last name of a folder ("A12" of "/jobs/A12/").
std::string WizLastName(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return vq::FileNameOf(path);
}

std::string WizNativeWorkFolder(const KvWizParam& record) {
    return vq::ToNativePath(record.workFolder);
}

// The project folder below an existing work folder; the work folder itself is never made, so
// that a mistyped one is not made either.
bool WizMakeProjectFolder(const KvWizParam& record) {
    const std::string folder = KvProjWizJob::ProjectFolder(record);
    if (vq::FolderExists(folder)) return true;
    if (!vq::FolderExists(WizNativeWorkFolder(record))) return false;
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    return !error;
}

// The STL's conversion request: the shift as the translation of a 4 x 4 transform (row-major,
// the translation in the fourth column).
KvStlRequest WizStlRequest(const KvWizShape& shape) {
    KvStlRequest request;
    request.stlPath = vq::ToNativePath(shape.path);
    request.offset = -1.0;  // the gap the settings give models
    if (shape.shiftOn != 0) {
        request.transformValues = 16;
        request.matrix[3] = shape.shift[0];
        request.matrix[7] = shape.shift[1];
        request.matrix[11] = shape.shift[2];
    }
    return request;
}

bool WizIsZmapFile(const std::string& path) {
    const std::string ext = vq::SplitPath(path).ext;
    return ext == ".zmp" || ext == ".ZMP";
}

// The Z-map copied whole over the target, or the target left as it was.
bool WizCopyZmap(const std::string& source, const std::string& target) {
    const std::optional<std::string> bytes = vq::ReadWholeFile(source);
    return bytes && vq::WriteFileAtomically(target, *bytes);
}

}  // namespace

KvProjWizJob::KvProjWizJob(KvProjWizEnv env, KvProjWizHost& host)
    : env_(std::move(env)), host_(host) {}

std::string KvProjWizJob::ProjectFolder(const KvWizParam& record) {
    const std::string work = WizNativeWorkFolder(record);
    return record.projFname.empty() ? work : vq::AppendPath(work, record.projFname);
}

std::string KvProjWizJob::ProjectFile(const KvWizParam& record) {
    return vq::AppendPath(ProjectFolder(record), WizLastName(WizNativeWorkFolder(record)) + ".prj");
}

std::string KvProjWizJob::ShapeMapPath(const KvWizParam& record, bool product) {
    const std::string& name = product ? record.work1Name : record.work0Name;
    return vq::AppendPath(ProjectFolder(record), name + ".zmp");
}

bool KvProjWizJob::IsSameFile(std::string_view a, std::string_view b) {
    const vq::PathParts first = vq::SplitPath(a);
    const vq::PathParts second = vq::SplitPath(b);
    return vq::EqualsNoCase(first.drive, second.drive) &&
           vq::EqualsNoCase(first.folder, second.folder) &&
           vq::EqualsNoCase(first.name, second.name) && vq::EqualsNoCase(first.ext, second.ext);
}

std::string KvProjWizJob::FormatTime(double minutes) {
    const int hours = static_cast<int>(minutes / 60);
    const double rest = minutes - hours * 60.0;
    const int wholeMinutes = static_cast<int>(rest);
    const int seconds = static_cast<int>((rest - wholeMinutes) * 60);
    return FormatText("%d:%2.2d:%2.2d", {hours, wholeMinutes, seconds});
}

void KvProjWizJob::SaveProjectState() {
    host_.TakePageValues();
    env_.record.SaveJobTo(env_.project.wizard);
}

void KvProjWizJob::LoadProjectState() {
    env_.record.LoadJobFrom(env_.project.wizard);
    host_.RefreshPages();
}

void KvProjWizJob::ResetJob() {
    env_.project.ClearNC();
    env_.project.ClearWizardState();
    env_.record.ClearJob();
    host_.RefreshPages();
}

bool KvProjWizJob::ReadToolTable() {
    const std::string folder = vq::ToNativePath(env_.settings.toolFolder);
    return toolTable_.ReadFile(vq::AppendPath(folder, KvWizToolTable::kFileName));
}

int KvProjWizJob::MapToolName(std::string_view ncName, int material, std::string& out) const {
    const KvWizToolTable::Material* chosen = toolTable_.MaterialAt(material);
    return toolTable_.MapToolName(ncName, chosen ? chosen->number : KvWizToolTable::kAnyMaterial,
                                  out);
}

bool KvProjWizJob::PrepareProject() {
    KvWizParam& record = env_.record;
    if (record.workFolder.empty()) {
        vq::ShowMessage(kWizNoFolderText);
        host_.SelectPage(0, true);
        return false;
    }
    // A folder that cannot be made makes the save fail, which says where.
    WizMakeProjectFolder(record);
    KvProject& project = env_.project;
    project.SetPath(ProjectFile(record));
    project.naming.name = WizLastName(WizNativeWorkFolder(record));
    project.naming.folder = ProjectFolder(record);
    host_.RefreshProjectPanel();
    SaveProjectState();
    return project.SaveProject(KvProject::kSaveSilent) == 1;
}

int KvProjWizJob::LoadShapes() {
    KvWizParam& record = env_.record;
    WizMakeProjectFolder(record);
    // The conversion stamps into a map of its own, so the product's leaves the work's display
    // as it was.
    host_.ShowProgress(kWizProductProgressText, kWizProductProgress);
    if (!record.product.path.empty() && record.product.converted == 0) BringShape(true);
    host_.ShowProgress(kWizWorkProgressText, kWizWorkProgress);
    if (!record.work.path.empty() && record.work.converted == 0) BringShape(false);
    host_.FitView();
    host_.ShowShapes(record.work.shown != 0, record.product.shown != 0);
    host_.Redraw();
    host_.RefreshPages();
    SaveProjectState();
    env_.project.SaveProject(KvProject::kSaveSilent);
    return 1;
}

void KvProjWizJob::BringShape(bool product) {
    KvWizShape& shape = product ? env_.record.product : env_.record.work;
    const WizShapeTexts& texts = product ? kWizProductTexts : kWizWorkTexts;
    const std::string source = vq::ToNativePath(shape.path);
    const std::string target = ShapeMapPath(env_.record, product);
    if (IsSameFile(source, target)) {
        // The job's own map chosen again: nothing to copy, nothing to ask.
    } else if (vq::FileExists(target) &&
               vq::ShowMessage(texts.overwriteQuestion, vq::MbYesNo | vq::MbIconQuestion) !=
                   vq::IdYes) {
        // The map made before stays and is taken.
    } else if (WizIsZmapFile(source)) {
        if (!WizCopyZmap(source, target)) {
            vq::ShowMessage(texts.cannotCopy);
            return;
        }
    } else {
        // The conversion tells its own failures.
        if (!env_.stlConverter.ConvertStlTo(WizStlRequest(shape), target)) return;
    }
    if (TakeShapeMap(target, product)) shape.converted = 1;
}

bool KvProjWizJob::TakeShapeMap(const std::string& map, bool product) {
    KvProject& project = env_.project;
    if (product) return project.LoadProductShape(map, KvWorkData::kProduct) == 1;
    if (project.LoadWorkShape(map) != 1) return false;
    project.workPath = map;
    return true;
}
