// A project made from an instruction sheet or a schedule opened through the open-file
// dispatch: the file imported, the project named after it, the work and product shapes that the
// sheet's family keeps beside it taken or converted, the project saved and its programs loaded.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "foundation/KvRunningDlg.h"
#include "foundation/KvSheetBookCells.h"
#include "geometry/KvMeshSlicer.h"
#include "geometry/KvStlMesh.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvFileNameTags.h"
#include "project/KvMirrorNCDlg.h"
#include "project/KvModelToZmap.h"
#include "project/KvProject.h"
#include "project/KvSheetRecord.h"
#include "shell/app/VarnquilGL.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolCsv.h"
#include "tooling/KvToolDlg.h"

namespace {

constexpr const char* kSheetMachineText = "加工機ファイル %s 読み込み時にエラーが発生しました。";
constexpr const char* kNoWorkText = "ワークファイルが見つかりません。";
constexpr const char* kSheetMissingNcText =
    "CSV ファイルで指定している NC ファイルがありません。\nNo.%d [%s]";
constexpr const char* kScheduleMissingNcText =
    "SCHD ファイルで指定している NC ファイルがありません。\nNo.%d [%s]";
constexpr const char* kWorkOffsetTitle = "ワーク・オフセット";
constexpr const char* kUnusableFileText = "ファイルが使用できません。\n[ %s ]";
constexpr const char* kAttachmentPartText = "アッタチメント";
constexpr const char* kHolderFullText =
    "ホルダーライブラリに空きがないため、次のホルダーを登録できませんでした。\n[ %s ]";

// The sheet families with shapes of their own beside the sheet.
constexpr int kWorkBesideSheets[] = {1, 2};
constexpr int kModelPairSheet = 5;
constexpr int kMachineCheckSheet = 6;
constexpr int kShapeFolderSheets[] = {9, 10};
constexpr int kMirrorSheet = 10;
// At most this many work models are merged into one work.
constexpr int kMaxWorkModels = 10;
// A model's map takes its name, or else the first free of "<name>_2" up to this number.
constexpr int kMaxMapNames = 1000;
// The attachment model is cut into outlines this far apart, each triangle pushed this far out
// first so that the outlines do not fall inside the model's surface; its rows form this holder
// part.
constexpr double kAttachmentSliceStep = 10.0;
constexpr double kAttachmentGap = 0.01;
constexpr int kAttachmentPart = 5;
// The program names' character that marks a program calculated as it is ("ABCX..."), and the
// one from which a mirrored program keeps its own name.
constexpr std::size_t kAsIsMark = 3;

template <std::size_t N>
bool IsOneOf(int variant, const int (&variants)[N]) {
    for (int kind : variants) {
        if (kind == variant) return true;
    }
    return false;
}

// The calculation of a program marked as taken as it is: no optimisation, no feed change, no
// clearance, no added path, air cuts kept.
void TakeAsIs(KvCalcSetData& calc) {
    calc.optCalcMode = 0;
    calc.optFeedMode = 0;
    calc.autoClearMode = 0;
    calc.addPath = 0;
    calc.aircutMode = 0;
}

// A mirrored program's path: in the options' folder, the management number and the three
// leading characters in front of the name from its fourth character on.
std::string MirroredNcPath(const KvMirrorNCDlg& options, const std::string& path) {
    const vq::PathParts parts = vq::SplitPath(path);
    const std::string rest = parts.name.size() > kAsIsMark ? parts.name.substr(kAsIsMark) : "";
    const std::string prefix =
        options.management.empty() ? options.leading : options.management + "-" + options.leading;
    return vq::AppendPath(options.folder, prefix + rest + parts.ext);
}

}  // namespace

// The shapes a sheet family keeps beside its sheet, made into the project's work and product.
class VarnquilGL::SheetShapes {
public:
    SheetShapes(VarnquilGL& main, const std::string& csvPath, int variant)
        : main_(main),
          project_(*main.project_),
          settings_(*main.settings_),
          variant_(variant),
          parts_(vq::SplitPath(csvPath)),
          folder_(parts_.drive + parts_.folder),
          mirror_(main.settings_->koralMirrorNc != 0) {}

    // False when a save the shapes need failed (said why).
    bool Make(const KvSheetNames& names);
    bool Saved() const { return saved_; }

private:
    bool SaveNamed(int mode);
    std::string ProjectFolder() const { return vq::FolderOf(project_.SaveTargetPath()); }
    bool Stamp(const std::string& stl, const std::string& output, bool product, bool show);
    std::string OwnMapPath(const std::string& path) const;
    bool IsOwnMap(const std::string& path) const;
    bool ProductFromModels(const std::string& shape);
    void LoadWork(const std::string& work, const std::string& shape);
    bool WorkFromStl(const std::string& work, const std::string& shape);
    bool MergeWorkModels(const std::string& work);
    bool WorkFromCad(const std::string& work, const std::string& shape);
    bool AttachHolder();
    bool AddAttachment(const std::string& stl, const std::string& name);
    bool ImportToolCsv();
    void KeepLibraries();

    VarnquilGL& main_;
    KvProject& project_;
    KvParam& settings_;
    const int variant_;
    const vq::PathParts parts_;
    const std::string folder_;
    const bool mirror_;
    std::string projectName_;
    bool saved_ = false;
    // The Z-maps the project's file named before this import: a rerun of the sheet makes them
    // again.
    std::vector<std::string> ownMaps_;
};

bool VarnquilGL::SheetShapes::SaveNamed(int mode) {
    project_.naming.name = projectName_;
    if (!project_.SaveProject(main_.batch_ ? KvProject::kSaveSilent : mode)) return false;
    saved_ = true;
    return true;
}

// The model stamped into a Z-map of its own (the output, or named after the model), mirrored in
// X with the sheet's programs; the product or the work takes it.
bool VarnquilGL::SheetShapes::Stamp(const std::string& stl, const std::string& given, bool product,
                                    bool show) {
    const std::string output =
        given.empty() ? OwnMapPath(main_.modelToZmap_->BuildZmpPath(vq::SplitPath(stl).name))
                      : given;
    if (output.empty()) {
        main_.modelHost_->ReportError(FormatText(kUnusableFileText, {stl}));
        return false;
    }
    KvStlRequest request;
    request.stlPath = stl;
    request.offset = -1.0;
    if (mirror_) {
        request.transformValues = 16;
        request.matrix[0] = -1.0;
    }
    KvStampJob start;
    start.fields.gap = settings_.stlExpand;
    start.product = product;
    start.show = show;
    std::optional<KvStampJob> job =
        main_.modelToZmap_->PrepareConversion(request, start, output, 0);
    if (!job) {
        main_.modelHost_->ReportError(FormatText(kUnusableFileText, {stl}));
        return false;
    }
    return main_.modelToZmap_->Execute(*job) == KvStampOutcome::kSaved;
}

// A map named after its model lies where the settings keep Z-maps, which the projects of
// sheets of the same name in other folders share: a map there that this project's file does
// not name may be another project's work, so it is never replaced; the new map takes the first
// free name "<name>_2.zmp", "<name>_3.zmp", ... instead, which the project file then names.
// Empty when every name is taken.
std::string VarnquilGL::SheetShapes::OwnMapPath(const std::string& path) const {
    const vq::PathParts parts = vq::SplitPath(path);
    for (int n = 1; n <= kMaxMapNames; ++n) {
        const std::string candidate =
            n == 1 ? path
                   : vq::JoinPath(parts.drive, parts.folder, parts.name + "_" + std::to_string(n),
                                  parts.ext);
        if (!vq::FileExists(candidate) || IsOwnMap(candidate)) return candidate;
    }
    return {};
}

bool VarnquilGL::SheetShapes::IsOwnMap(const std::string& path) const {
    std::error_code error;
    const std::filesystem::path map = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    return std::any_of(ownMaps_.begin(), ownMaps_.end(), [&](const std::string& own) {
        std::error_code ownError;
        return std::filesystem::weakly_canonical(own, ownError) == map && !ownError;
    });
}

bool VarnquilGL::SheetShapes::Make(const KvSheetNames& names) {
    projectName_ = names.project;
    ownMaps_ = KvProject::ZmapFilesNamedIn(project_.SaveTargetPath());
    const std::string& shape = names.work;
    if (variant_ == kModelPairSheet) {
        if (!SaveNamed(KvProject::kSaveReport)) return false;
        Stamp(folder_ + "SEIHIN.stl", {}, true, true);
        Stamp(folder_ + "KAKOUMAE.stl", {}, false, true);
        return true;
    }
    if (IsOneOf(variant_, kShapeFolderSheets)) {
        const bool attached = AttachHolder();
        if (!ProductFromModels(shape) || !SaveNamed(KvProject::kSaveSilent)) return false;
        // Saved once the project has its path: a project keeping its own libraries keeps them
        // beside it.
        if (ImportToolCsv() || attached) KeepLibraries();
        LoadWork(vq::AppendPath(ProjectFolder(), shape + ".zmp"), shape);
        return true;
    }
    if (IsOneOf(variant_, kWorkBesideSheets)) LoadWork(folder_ + shape + ".zmp", shape);
    return true;
}

// The product of the shape folder's families: the first DM_ model, and a check of the work
// against it as the step after the last.
bool VarnquilGL::SheetShapes::ProductFromModels(const std::string& shape) {
    const std::string model = FindFirstFile(parts_.drive, parts_.folder, "DM_*.stl");
    if (model.empty()) return true;
    if (!SaveNamed(KvProject::kSaveReport)) return false;
    const std::string product = vq::AppendPath(ProjectFolder(), shape + "-A.zmp");
    if (!Stamp(model, product, true, false) || project_.LoadProductShape(product, 1) != 1) {
        return true;
    }
    const double checkSideA[] = {0};
    if (project_.WriteWorkScript(KvProject::kCheckScript, checkSideA, parts_.drive + parts_.folder,
                                 project_.processCount)) {
        ++project_.processCount;
    }
    return true;
}

// The attachment model beside the sheet, when the settings take it: a polygon holder named
// after the model (mirrored with the programs) on top of every step's holder. True when the
// holder library changed.
bool VarnquilGL::SheetShapes::AttachHolder() {
    if (settings_.koralLoadAttach != 1) return false;
    std::string title;
    const std::vector<std::string> models = FindFiles(folder_ + "AAC_*.stl", 1, &title);
    if (models.empty()) return false;
    if (mirror_) title += "M";
    if (!AddAttachment(models.front(), title)) return false;
    KvPartNames& parts = main_.holders_.PartNames();
    if (parts.names[kAttachmentPart].empty()) parts.names[kAttachmentPart] = kAttachmentPartText;
    parts.count = std::max(parts.count, kAttachmentPart + 1);
    for (int slot = 0; slot < project_.processCount; ++slot) {
        project_.Process(slot).holderName = title;
    }
    return true;
}

// The model cut from its lowest to its highest point into the holder library; false, said why,
// when it cannot be read, gives no outline or finds no room. A step then keeps its own head.
bool VarnquilGL::SheetShapes::AddAttachment(const std::string& stl, const std::string& name) {
    KvStlMesh mesh;
    if (mesh.ReadFile(stl) != KvStlMesh::kRead || mesh.TriangleCount() == 0) {
        vq::ShowMessage(FormatText(kUnusableFileText, {stl}));
        return false;
    }
    const KvStlBox box = mesh.GetBounds();
    KvMeshSlicer slicer(box[2], box[5], kAttachmentSliceStep);
    for (int i = 0; i < mesh.TriangleCount(); ++i) {
        slicer.SliceTriangle(mesh.Triangle(i), kAttachmentGap);
    }
    if (mirror_) slicer.MirrorX();
    const int stored = main_.holders_.AddPolygonHolder(name, slicer, kAttachmentPart);
    if (stored == 0) vq::ShowMessage(FormatText(kUnusableFileText, {stl}));
    if (stored < 0) vq::ShowMessage(FormatText(kHolderFullText, {name}));
    return stored == 1;
}

// The family's tools beside the sheet go into the program's libraries, with or without a tool
// window. True when they changed.
bool VarnquilGL::SheetShapes::ImportToolCsv() {
    const std::string tools = folder_ + "Tool.csv";
    if (!vq::FileExists(tools)) return false;
    return ImportToolCsvInto(tools, settings_, main_.tools_, main_.holders_).Changed();
}

// The libraries the sheet's files changed are saved at once, and the windows that list them
// show them again.
void VarnquilGL::SheetShapes::KeepLibraries() {
    project_.SaveSheetLibraries();
    if (main_.toolWindow_) main_.toolWindow_->RefreshLists();
    if (main_.panels_) main_.panels_->RefreshCalcRows();
}

// The work file when it can be read, else the work made from the models beside the sheet.
void VarnquilGL::SheetShapes::LoadWork(const std::string& work, const std::string& shape) {
    project_.workPath = work;
    if (vq::FileExists(work) && project_.LoadWorkShape(work) == 1) return;
    if (WorkFromStl(work, shape) || WorkFromCad(work, shape)) return;
    // The sheet's family says where it looked for the work.
    vq::ShowMessage(std::string(kNoWorkText) + "\n" + project_.MissingWorkNote());
}

bool VarnquilGL::SheetShapes::WorkFromStl(const std::string& work, const std::string& shape) {
    if (IsOneOf(variant_, kShapeFolderSheets)) return MergeWorkModels(work);
    const std::string named = folder_ + shape + ".stl";
    if (vq::FileExists(named)) return Stamp(named, {}, false, true);
    const std::string first = FindFirstFile(parts_.drive, parts_.folder, "*.stl");
    return !first.empty() && Stamp(first, {}, false, true);
}

// The MM_ models stamped one by one into the work file and merged; a model whose name carries
// an offset tag is dilated by it first.
bool VarnquilGL::SheetShapes::MergeWorkModels(const std::string& work) {
    const std::vector<std::string> models =
        FindFiles(folder_ + "MM_*.stl", kMaxWorkModels, nullptr);
    if (models.empty()) return false;
    KvZmap2 collected;
    for (const std::string& model : models) {
        if (!Stamp(model, work, false, true)) continue;
        const KvZmap2& stamped = *main_.maps_.work;
        double xy = 0, z = 0;
        if (!GetOffsetTag(vq::SplitPath(model).name, xy, z)) {
            collected.Merge(stamped);
            continue;
        }
        KvRunningDlg progress;
        progress.Create();
        progress.Show(1, kWorkOffsetTitle);
        progress.SetPos(0);
        const std::unique_ptr<KvZmap2> dilated = stamped.CreateOffsetMap(
            static_cast<float>(xy), static_cast<float>(z), KvZmap2::kProgressWhole,
            [&progress](int percent) { progress.SetPos(percent); });
        progress.Hide();
        if (dilated && dilated->Save(work)) collected.Merge(*dilated);
    }
    if (!collected.Save(work)) return false;
    project_.workPath = work;
    return project_.LoadWorkShape(work) == 1;
}

// The CAD model of the shape's name turned into an STL by the outside converter, then stamped.
bool VarnquilGL::SheetShapes::WorkFromCad(const std::string& work, const std::string& shape) {
    const std::string model = folder_ + shape + ".igs";
    if (!vq::FileExists(model)) return false;
    std::string stl;
    if (!main_.modelToZmap_->ModelToStl(model, stl)) return false;
    const bool shapeFolder = IsOneOf(variant_, kShapeFolderSheets);
    return Stamp(stl, shapeFolder ? work : std::string(), false, true);
}

int VarnquilGL::OpenSheetCsv(const std::string& csvPath) {
    KvParam& settings = *settings_;
    const int variant = settings.GetCsvType();
    settings.koralMirrorNc = 0;
    // Batch runs ask nothing: the family's options stay as the settings give them.
    KvMirrorNCDlg options(csvPath, settings);
    if (variant == kMirrorSheet && !batch_ && options.DoModal() != vq::IdOk) return kOpenNotDone;
    const vq::PathParts parts = vq::SplitPath(csvPath);
    const std::string folder = parts.drive + parts.folder;
    const std::string mirrored = settings.koralMirrorNc != 0 ? "M" : "";
    KvSheetNames names{parts.name + mirrored, parts.name + mirrored, {}};
    KvProject& project = *project_;
    const std::string projectFolder = SheetProjectFolder(folder);
    const KvSheetBookCells* book =
        convertedBook_ && convertedBook_->CsvPath() == csvPath ? convertedBook_ : nullptr;
    // The turned work's check and turn scripts read and write their maps beside the project
    // file, so its place is fixed before the import writes the product's sides there; it keeps
    // that place (and the sheet's name) whatever name the sheet's cells give.
    const bool turned = variant == KvSheetVariant::kTurnedWork;
    if (turned) {
        const KvProjectNaming before = project.naming;
        project.naming.name = names.project;
        project.naming.folder = projectFolder;
        project.naming.openedPath.clear();
        const std::string target =
            project.ClaimSaveTarget(batch_ ? KvProject::kSaveSilent : KvProject::kSaveReport);
        const bool imported =
            !target.empty() &&
            project.ImportSheet(csvPath, variant, vq::FolderOf(target), names, book);
        if (!imported) {
            project.naming = before;
            return kOpenNotDone;
        }
        names.project = project.naming.name;
    } else if (!project.ImportSheet(csvPath, variant, projectFolder, names, book)) {
        return kOpenNotDone;
    }
    if (panels_) panels_->ForgetProject();
    // A batch run has nothing to calculate in a sheet without steps; the import said why.
    if (batch_ && project.processCount == 0) return kOpenNotDone;
    project.material = names.material;
    project.naming.name = names.project;
    project.naming.folder = projectFolder;
    project.naming.openedPath.clear();
    if (!LoadSheetMachine()) return kOpenNotDone;

    SheetShapes shapes(*this, csvPath, variant);
    if (!shapes.Make(names)) return kOpenNotDone;
    if (variant == kMachineCheckSheet && panels_ &&
        !panels_->ConfirmSheetMachine(names.project, projectFolder)) {
        return kOpenNotDone;
    }
    project.naming.name = names.project;
    // The turned work's save was asked for before its import.
    const bool asked = shapes.Saved() || turned || batch_;
    project.SaveProject(asked ? KvProject::kSaveSilent : KvProject::kSaveReport);
    if (variant == KvSheetVariant::kTurnedWork) KeepTurnedWork();
    if (variant == kMirrorSheet) ApplyMirrorRules(options);
    const bool complete = LoadImportedPrograms(kSheetMissingNcText);
    if (complete) project.SaveProject(KvProject::kSaveSilent);
    if (panels_) panels_->RefreshActive();
    RedrawView();
    if (variant == KvSheetVariant::kMaterial && panels_) panels_->ShowStockSettings();
    // A batch run calculates what it opened: a project without all its programs is refused.
    return complete || !batch_ ? kOpenDone : kOpenNotDone;
}

int VarnquilGL::OpenSchedule(const std::string& path) {
    KvProject& project = *project_;
    if (!project.ImportSchedule(path)) return kOpenNotDone;
    if (panels_) panels_->ForgetProject();
    const vq::PathParts parts = vq::SplitPath(path);
    project.naming.name = parts.name;
    project.naming.folder = SheetProjectFolder(parts.drive + parts.folder);
    project.naming.openedPath.clear();
    if (!LoadSheetMachine()) return kOpenNotDone;
    // A schedule names no work: the Z-map of its name beside it is the work when there is one,
    // so that the job can be calculated as it comes.
    const std::string work = parts.drive + parts.folder + parts.name + ".zmp";
    if (vq::FileExists(work) && project.LoadWorkShape(work) == 1) project.workPath = work;
    // The project file keeps the programs that were read, so it is written after them; a
    // schedule with a missing program is saved all the same.
    const bool complete = LoadImportedPrograms(kScheduleMissingNcText);
    if (!project.SaveProject(batch_ ? KvProject::kSaveSilent : KvProject::kSaveReport)) {
        return kOpenNotDone;
    }
    if (panels_) panels_->RefreshActive();
    RedrawView();
    return complete || !batch_ ? kOpenDone : kOpenNotDone;
}

// The project file goes beside the sheet when the settings say so, else into the folder the
// project panel stands at. A panel that stands at no folder of its own (none, or the relative
// default, which would follow wherever the program was started) keeps it beside the sheet.
std::string VarnquilGL::SheetProjectFolder(const std::string& sheetFolder) const {
    const std::string& current = project_->naming.folder;
    const bool ownFolder = !current.empty() && std::filesystem::path(current).is_absolute();
    return settings_->csvPrjFolder == 1 || !ownFolder ? sheetFolder : current;
}

bool VarnquilGL::LoadSheetMachine() {
    if (LoadProjectMachine()) return true;
    vq::ShowMessage(FormatText(kSheetMachineText, {ProjectMachinePath()}));
    return false;
}

// The turned work's family keeps the work it built (the stock box) beside the project file.
void VarnquilGL::KeepTurnedWork() {
    KvProject& project = *project_;
    std::string path = project.GetPath();
    if (path.size() <= 3) return;
    path.replace(path.size() - 3, 3, "zmp");
    if (!work_.Save(path)) return;
    project.workPath = path;
    project.LoadWorkShape(path);
}

// The mirrored family's per-program rules: programs marked with "X" as their fourth character
// are taken as they are, and mirrored programs are read from the options' folder under their
// mirrored names. Work scripts keep their paths.
void VarnquilGL::ApplyMirrorRules(const KvMirrorNCDlg& options) {
    KvProject& project = *project_;
    const bool mirror = settings_->koralMirrorNc != 0;
    for (int slot = 0; slot < project.processCount; ++slot) {
        KvNCData& process = project.Process(slot);
        const std::string path = process.FilePath();
        if (path.empty()) continue;
        const vq::PathParts parts = vq::SplitPath(path);
        if (parts.name.size() > kAsIsMark && parts.name[kAsIsMark] == 'X') TakeAsIs(process.calc);
        if (mirror && parts.ext != ".scr") process.SetFileName(MirroredNcPath(options, path));
    }
}

// Loads the programs the import named: one that is missing or cannot be read keeps none of the
// others from loading. False, after one message naming the last of them, when any could not be
// loaded.
bool VarnquilGL::LoadImportedPrograms(const char* missingText) {
    KvProject& project = *project_;
    ncState_.subPrograms.Clear();
    int missing = 0;
    std::string missingPath;
    for (int slot = 0; slot < project.processCount; ++slot) {
        const KvNCData& program = project.Process(slot);
        const std::string path = program.FilePath();
        if (path.empty() || program.IsValid()) continue;
        if (!vq::FileExists(path) || !project.LoadImportedProgram(slot)) {
            missing = slot + 1;
            missingPath = path;
        }
    }
    project.RecalcStartPositions();
    if (missing == 0) return true;
    vq::ShowMessage(FormatText(missingText, {missing, missingPath}));
    return false;
}
