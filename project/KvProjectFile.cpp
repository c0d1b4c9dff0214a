// The project file (.prj, and .prb for batch runs): a key-value text with the title "Project
// File". Paths of the project's own files are stored relative to the project file (see
// ResolveRelativePath.h), so a project folder can be moved as a whole.
//
//   MACHINE-FILE = mill.mcn
//   ZMP-FILE = .\\work.zmp
//   ...
//   SEGMENT COMMON ... SEGMENT END
//   SEGMENT ATC ... SEGMENT END
//   SUB-PRO = 0
//   NC-COUNT = 3
//   #
//   PROCESS = 1
//   TOOLNAME = D10-FLAT
//   ...
//   NC-FILE = .\nc\\p1.nc
//   SEGMENT CALC ... SEGMENT END
//   ...
//   WIZ-BASE-FOLDER = ...
//
// A file is read into a fresh project that replaces the current one only when the whole file
// was taken, so a refused file leaves the open project as it was; what reaches outside the
// project (the product shape, the tool folder, the NC mode, the part files of split NC files,
// STL conversions) follows only then.

#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "foundation/KvKeyTable.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "foundation/ResolveRelativePath.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCSplitter.h"
#include "nc/program/KvNCState.h"
#include "nc/simulation/KvZmapLoadText.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/NumberText.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "project/KvStlConversion.h"

namespace {

constexpr char kTitle[] = "Project File";

// The project's fields by key, the two display objects' file names, which are not members, and
// the project file, which the paths of the project's own files are stored relative to.
struct ProjectFields {
    KvProject& project;
    std::string& workShape;     // ZMP-FILE1
    std::string& productShape;  // ZMP-FILE2
    std::string projectFile;
};

using FieldRef = std::variant<std::string*, int*, double*>;

// A row's mark: the text is a path stored relative to the project file.
constexpr unsigned kRelativePath = 1;

struct ProjectKey {
    const char* key;
    FieldRef (*field)(const ProjectFields&);
    unsigned flags = 0;

    bool Has(unsigned flag) const { return (flags & flag) != 0; }
};

bool ReadKeyValue(const ProjectFields& fields, const ProjectKey& row, std::string_view value) {
    const FieldRef field = row.field(fields);
    if (auto* const* text = std::get_if<std::string*>(&field); text && row.Has(kRelativePath)) {
        **text = ResolveRelativePath(fields.projectFile, std::string(value));
        return true;
    }
    return std::visit([&](auto* member) { return ReadKeyText(value, *member); }, field);
}

int WriteKeyValue(const ProjectFields& fields, const ProjectKey& row, KvTextFile& out) {
    const FieldRef field = row.field(fields);
    if (auto* const* text = std::get_if<std::string*>(&field); text && row.Has(kRelativePath)) {
        return out.WriteString(row.key, MakeRelativePath(fields.projectFile, **text));
    }
    return std::visit([&](auto* member) { return WriteKeyText(out, row.key, *member); }, field);
}

// Top-level keys before the blocks, in the order in which they are written.
constexpr ProjectKey kHeadKeys[] = {
    {"MACHINE-FILE", [](const ProjectFields& f) -> FieldRef { return &f.project.machineFile; }},
    {"ZMP-FILE", [](const ProjectFields& f) -> FieldRef { return &f.project.workPath; },
     kRelativePath},
    {"ZMP-FILE1", [](const ProjectFields& f) -> FieldRef { return &f.workShape; }, kRelativePath},
    {"ZMP-FILE2", [](const ProjectFields& f) -> FieldRef { return &f.productShape; },
     kRelativePath},
    {"TOOL-FOLDER", [](const ProjectFields& f) -> FieldRef { return &f.project.toolFolderFlag; }},
    {"MATERIAL", [](const ProjectFields& f) -> FieldRef { return &f.project.material; }},
    {"ALTER-PROC", [](const ProjectFields& f) -> FieldRef { return &f.project.alterProcess; }},
    {"ALTER-VIEW", [](const ProjectFields& f) -> FieldRef { return &f.project.alter.view; }},
    {"ALTER-SIDE", [](const ProjectFields& f) -> FieldRef { return &f.project.alter.side; }},
    {"ALTER-LAST", [](const ProjectFields& f) -> FieldRef { return &f.project.alter.last; }},
    {"ALTER-COLOR", [](const ProjectFields& f) -> FieldRef { return &f.project.alter.color; }},
    {"ALTER-ZMP", [](const ProjectFields& f) -> FieldRef { return &f.project.alter.zmpFile; },
     kRelativePath},
    {"ALTER-TOL", [](const ProjectFields& f) -> FieldRef { return &f.project.alter.tol; }},
    {"BURR-ERASE", [](const ProjectFields& f) -> FieldRef { return &f.project.alter.burrErase; }},
    {"BURR-COLOR", [](const ProjectFields& f) -> FieldRef { return &f.project.alter.burrColor; }},
};

// The wizard's keys, written last.
constexpr ProjectKey kWizardKeys[] = {
    {"WIZ-BASE-FOLDER",
     [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.baseFolder; },
     kRelativePath},
    {"WIZ-TOOL-FOLDER",
     [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.toolFolder; },
     kRelativePath},
    {"WIZ-WORK1", [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.work1; },
     kRelativePath},
    {"WIZ-WORK2", [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.work2; },
     kRelativePath},
    {"WIZ-XLS", [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.sheet; },
     kRelativePath},
    {"WIZ-NC-FOLDER", [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.ncFolder; },
     kRelativePath},
    {"WIZ-SAVE-FOLDER",
     [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.saveFolder; },
     kRelativePath},
    {"WIZ-TRANS-WORK1",
     [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.transWork1; }},
    {"WIZ-TRANS-WORK2",
     [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.transWork2; }},
    {"WIZ-TRANS-XLS",
     [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.transSheet; }},
    {"WIZ-XLS-TYPE",
     [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.sheetType; }},
    {"WIZ-MATERIAL", [](const ProjectFields& f) -> FieldRef { return &f.project.wizard.material; }},
};

// The plain keys of a process, between ORG-NC-NO and NC-FILE.
constexpr KvKeyRow<KvNCData> kProcessKeys[] = {
    {"TOOLNAME", &KvNCData::toolName},
    {"HEADNAME", &KvNCData::holderName},
    {"T-NO", &KvNCData::toolNo},
    {"NC-STOCK", &KvNCData::stockName},
    {"NC-MATERIAL", &KvNCData::materialName},
};

constexpr char kNotAShapeText[] = "製品形状のファイルが Z-map ファイルではありません。\n[ %s ]";
constexpr char kShapeUnreadableText[] = "製品形状のファイルが読み込めません。\n[ %s ]";

// Why the product shape the project names is refused, checked as the work is: a Z-map's sound
// header, all its cells, heights that are numbers; empty when it may be shown. A missing file
// is left to the display, which keeps its name.
std::string ProductShapeProblem(const std::string& path) {
    if (vq::InputKindOf(path) == vq::InputKind::kMissing) return {};
    KvZmap2 probe;
    if (probe.CheckFile(path)) return {};
    if (probe.GetLoadProblem() == KvZmap2::LoadProblem::kNotZmap) {
        return FormatText(kNotAShapeText, {path});
    }
    return WithZmapLoadProblem(FormatText(kShapeUnreadableText, {path}), probe);
}

constexpr int kMaxToolNumber = 9999;
constexpr int kMatrixRows = 4;

// Reads one project file into a fresh project.
class ProjectFileReader {
public:
    ProjectFileReader(KvProject& project, KvTextReader& in, const KvParam& settings)
        : fields_{project, workShape_, productShape_, project.GetPath()},
          project_(project),
          in_(in),
          settings_(settings) {}

    // False with the reason in Problem() when the file is refused.
    bool Run();
    const std::string& Problem() const { return problem_; }

    const std::string& ProductShape() const { return productShape_; }
    bool SubProgramRead() const { return subProgramRead_; }
    std::vector<std::pair<KvStlRequest, bool>>& StlBlocks() { return stlBlocks_; }
    const std::vector<std::string>& SplitSources() const { return splitSources_; }

private:
    bool TakeLine(const std::string& line);
    bool TakeProcessLine(std::string_view line);
    // The calculation block of the current process, with the start point from the common
    // block (or with INIT-SEPA the process's own).
    void ReadCalcBlock(bool commonStart);
    void ReadStlSegment();
    // Takes the line when it holds one of the keys; false when it holds none.
    bool TakeKey(std::string_view line, std::span<const ProjectKey> keys);

    std::string workShape_;
    std::string productShape_;
    ProjectFields fields_;
    KvProject& project_;
    KvTextReader& in_;
    const KvParam& settings_;
    int current_ = 0;
    bool subProgramRead_ = false;
    std::vector<std::pair<KvStlRequest, bool>> stlBlocks_;  // with "the matrix is incomplete"
    std::vector<std::string> splitSources_;                 // ORG-NC-FILE, resolved
    std::string problem_;
};

bool ProjectFileReader::Run() {
    std::string line;
    while (in_.Next(line)) {
        if (!TakeLine(line)) return false;
    }
    project_.WorkDisplay().SetFileName(workShape_);
    const int count = current_ + (project_.Process(current_).FilePath().empty() ? 0 : 1);
    if (count > settings_.maxProc) {
        problem_ = "最大工程数を超えるプロジェクトです。(" + std::to_string(count) +
                   " 工程)\n環境設定の最大工程数を変更して再起動してください。";
        return false;
    }
    project_.processCount = count;
    return true;
}

bool ProjectFileReader::TakeKey(std::string_view line, std::span<const ProjectKey> keys) {
    std::string_view value;
    const ProjectKey* row = FindKeyRow(keys, line, value);
    if (row) ReadKeyValue(fields_, *row, value);
    return row != nullptr;
}

bool ProjectFileReader::TakeLine(const std::string& line) {
    if (TakeKey(line, kHeadKeys)) return true;
    if (IsSegmentStart(line, "COMMON")) {
        project_.common.Read(in_);
        return true;
    }
    if (IsSegmentStart(line, "ATC")) {
        project_.atcTable.ReadSegment(in_);
        return true;
    }
    if (auto value = MatchKey(line, "SUB-PRO")) {
        subProgramRead_ = ReadKeyText(*value, project_.subProgramMode);
        return true;
    }
    if (MatchKey(line, "NC-COUNT")) return true;
    if (auto value = MatchKey(line, "PROCESS")) {
        int number = 0;
        if (!vq::ScanInt(*value, number) || number < KvProject::kFirstProcessNumber ||
            number > KvProject::kMaxProcesses) {
            // The project holds 300 processes; a number outside them names no slot.
            problem_ = "プロジェクトファイルの工程番号が範囲外です。(1 - 300)\n" + line;
            return false;
        }
        current_ = number - KvProject::kFirstProcessNumber;
        return true;
    }
    if (TakeProcessLine(line)) return true;
    if (TakeKey(line, kWizardKeys)) return true;
    if (IsSegmentStart(line, "CALC")) {
        ReadCalcBlock(false);
        return true;
    }
    if (IsSegmentStart(line, "STL")) ReadStlSegment();
    return true;
}

bool ProjectFileReader::TakeProcessLine(std::string_view line) {
    const std::string& path = project_.GetPath();
    KvNCData& process = project_.Process(current_);
    if (auto value = MatchKey(line, "ORG-NC-FILE")) {
        process.sourceFile = ResolveRelativePath(path, std::string(*value));
        if (!process.sourceFile.empty()) splitSources_.push_back(process.sourceFile);
        return true;
    }
    if (auto value = MatchKey(line, "ORG-NC-NO")) {
        process.firstSlot = 0;
        ReadKeyText(*value, process.firstSlot);
        return true;
    }
    std::string_view value;
    if (const auto* row = FindKeyRow(std::span(kProcessKeys), line, value)) {
        ReadKeyValue(process, *row, value);
        if (process.toolNo < 0 || process.toolNo > kMaxToolNumber) process.toolNo = 0;
        return true;
    }
    if (auto file = MatchKey(line, "NC-FILE")) {
        process.SetFileName(ResolveRelativePath(path, std::string(*file)));
        // Only a block that follows at once belongs to the file; anything else is the next
        // key of the project.
        std::string next;
        if (in_.Next(next)) {
            if (IsSegmentStart(next, "CALC")) {
                ReadCalcBlock(true);
                return true;
            }
            in_.PutBack();
        }
        const KvCalcComData& common = project_.common;
        if (common.initSepa == 1) {
            process.SetStartPosition(process.calc.toolInitSx, process.calc.toolInitSy,
                                     process.calc.toolInitSz, false);
        } else {
            process.SetStartPosition(common.toolInitX, common.toolInitY, common.toolInitZ, false);
        }
        return true;
    }
    if (auto file = MatchKey(line, "OPTNC-FILE")) {
        if (settings_.optLoad != 0) {
            project_.PrepareOptimizedSlot(current_).SetFileName(
                ResolveRelativePath(path, std::string(*file)));
        }
        return true;
    }
    return false;
}

void ProjectFileReader::ReadCalcBlock(bool commonStart) {
    KvNCData& process = project_.Process(current_);
    process.calc.Read(in_);
    const KvCalcComData& common = project_.common;
    if (commonStart && common.initSepa != 1) {
        process.SetStartPosition(common.toolInitX, common.toolInitY, common.toolInitZ, false);
    } else {
        process.SetStartPosition(process.calc.toolInitSx, process.calc.toolInitSy,
                                 process.calc.toolInitSz, false);
    }
}

void ProjectFileReader::ReadStlSegment() {
    KvStlRequest request;
    int rows = 0;
    std::string line;
    while (in_.NextInBlock(line)) {
        if (auto value = MatchKey(line, "STL-FILE")) {
            request.stlPath = ResolveRelativePath(project_.GetPath(), std::string(*value));
        } else if (auto pitch = MatchKey(line, "STL-PITCH")) {
            ReadKeyText(*pitch, request.pitch);
        } else if (auto offset = MatchKey(line, "STL-OFFSET")) {
            ReadKeyText(*offset, request.offset);
        } else if (auto material = MatchKey(line, "STL-MATERIAL")) {
            request.material = std::string(*material);
        } else if (auto row = MatchKey(line, "STL-MATRIX"); row && rows < kMatrixRows) {
            std::array<double, kMatrixRows> values{};
            std::string_view rest = *row;
            bool ok = true;
            for (int k = 0; k < kMatrixRows && ok; ++k) {
                const std::size_t used =
                    vq::ScanDoublePrefix(rest, values[static_cast<std::size_t>(k)]);
                ok = used > 0;
                rest.remove_prefix(used);
                if (ok && k + 1 < kMatrixRows) {
                    ok = !rest.empty() && rest.front() == ',';
                    if (ok) rest.remove_prefix(1);
                }
            }
            if (!ok) continue;
            for (int k = 0; k < kMatrixRows; ++k) {
                request.matrix[static_cast<std::size_t>(rows * kMatrixRows + k)] =
                    values[static_cast<std::size_t>(k)];
            }
            ++rows;
        }
    }
    request.transformValues = rows * kMatrixRows;
    const bool incomplete = rows != 0 && rows != kMatrixRows;
    stlBlocks_.emplace_back(std::move(request), incomplete);
}

}  // namespace

int KvProject::WriteFile(const std::string& file) {
    const std::string full = std::filesystem::absolute(file).lexically_normal().string();
    KvTextFile out(full, KvTextFile::kCreate);
    if (!out.IsOpen()) return 0;

    std::string workShape = workDisplay_->FilePath();
    std::string productShape = productDisplay_->FilePath();
    const ProjectFields fields{*this, workShape, productShape, full};
    int ok = out.WriteHeader(kTitle);
    ok = WriteKeyRows(out, fields, std::span(kHeadKeys)) && ok;
    ok = common.Write(out) && ok;
    ok = atcTable.WriteSegment(out) && ok;
    ok = out.WriteInt("SUB-PRO", subProgramMode) && ok;
    ok = out.WriteInt("NC-COUNT", CountValidPrograms()) && ok;
    for (int i = 0; i < kMaxProcesses; ++i) {
        const KvNCData& process = Process(i);
        if (!process.IsValid()) continue;
        ok = out.WriteText("#\n") && ok;
        ok = out.WriteInt("PROCESS", i + kFirstProcessNumber) && ok;
        if (process.firstSlot == i) {
            ok = out.WriteString("ORG-NC-FILE", MakeRelativePath(full, process.sourceFile)) && ok;
        }
        if (process.firstSlot >= 0) ok = out.WriteInt("ORG-NC-NO", process.firstSlot) && ok;
        for (const auto& row : kProcessKeys) ok = WriteKeyValue(process, row, out) && ok;
        ok = out.WriteString("NC-FILE", MakeRelativePath(full, process.FilePath())) && ok;
        ok = process.calc.Write(out) && ok;
        const KvNCData& optimized = Optimized(i);
        if (optimized.IsValid()) {
            ok = out.WriteString("OPTNC-FILE", MakeRelativePath(full, optimized.FilePath())) && ok;
        }
    }
    ok = WriteKeyRows(out, fields, std::span(kWizardKeys)) && ok;
    if (!ok || !out.Close()) return 0;
    // Only a project that was saved is a recent one.
    path_ = full;
    env_.settings->AddRecentProject(full);
    return 1;
}

int KvProject::ReadFile(const std::string& file) {
    const std::string full = std::filesystem::absolute(file).lexically_normal().string();
    KvTextReader in;
    if (!in.Open(full)) return 0;

    auto fresh = std::make_unique<KvProject>(env_);
    fresh->toolFolderFlag = toolFolderFlag;
    fresh->Reset();
    fresh->path_ = full;
    ProjectFileReader reader(*fresh, in, *env_.settings);
    if (!reader.Run()) {
        ReportError(reader.Problem(), vq::MbOk);
        return 0;
    }

    const std::string oldToolFolder = wizard.toolFolder;
    TakeFrom(*fresh);
    // The opened file names the project: a later save writes it back under the same name.
    const vq::PathParts parts = vq::SplitPath(full);
    naming.name = parts.name;
    naming.openedPath = full;
    naming.folder = parts.drive + parts.folder;
    if (reader.SubProgramRead()) {
        env_.ncState.subProgramMode = subProgramMode;
    }
    const std::string& product = reader.ProductShape();
    if (const std::string problem = product.empty() ? "" : ProductShapeProblem(product);
        !problem.empty()) {
        vq::ShowMessage(problem, vq::MbOk | vq::MbIconWarning);
    } else if (!product.empty()) {
        LoadProductShape(product, KvWorkData::kProduct);
    }
    if (!oldToolFolder.empty() || !wizard.toolFolder.empty()) SetToolFolder(wizard.toolFolder);
    for (const std::string& source : reader.SplitSources()) SplitSourceAgain(source);
    for (auto& [request, incomplete] : reader.StlBlocks()) ConvertStlBlock(request, incomplete);
    return 1;
}

std::vector<std::string> KvProject::ZmapFilesNamedIn(const std::string& file) {
    std::vector<std::string> maps;
    if (!vq::FileExists(file)) return maps;
    const std::string full = std::filesystem::absolute(file).lexically_normal().string();
    KvTextReader in;
    if (!in.Open(full)) return maps;
    std::string line;
    while (in.Next(line)) {
        for (const char* key : {"ZMP-FILE", "ZMP-FILE1", "ZMP-FILE2", "ALTER-ZMP"}) {
            const std::optional<std::string_view> value = MatchKey(line, key);
            if (value && !value->empty()) {
                maps.push_back(ResolveRelativePath(full, std::string(*value)));
            }
        }
    }
    return maps;
}

// The part files are what the processes load: they are made again from the file they were split
// from, which may lie in any folder (shops keep their programs on shared drives). They replace
// files of their names, so they are written beside the file only when it lies in the project's
// folder; the parts of a file elsewhere go into the project's folder, and the processes that
// named them beside it load them from there. A project file must not be able to write outside
// its own folder.
void KvProject::SplitSourceAgain(const std::string& source) {
    const std::string folder = GetFolder();
    const bool inside = vq::IsInsideFolder(source, folder);
    std::vector<KvNCPart> parts;
    if (SplitNcFile(NCRunEnv(), source, 1, parts, KvSplitNumbers::kProgramsAndTools,
                    inside ? std::string() : folder) < 1000 ||
        inside) {
        return;
    }
    const std::string sourceFolder = vq::FolderOf(source);
    auto normal = [](const std::string& path) {
        return std::filesystem::path(path).lexically_normal();
    };
    for (const KvNCPart& part : parts) {
        const auto besideSource =
            normal(vq::AppendPath(sourceFolder, vq::FileNameOf(part.fileName)));
        for (int i = 0; i < kMaxProcesses; ++i) {
            KvNCData& process = Process(i);
            if (normal(process.FilePath()) == besideSource) process.SetFileName(part.fileName);
        }
    }
}

void KvProject::TakeFrom(KvProject& other) {
    std::swap(path_, other.path_);
    std::swap(machineFile, other.machineFile);
    std::swap(workPath, other.workPath);
    std::swap(workDisplay_, other.workDisplay_);
    std::swap(productDisplay_, other.productDisplay_);
    AttachDisplays();
    std::swap(importedSource, other.importedSource);
    std::swap(importedKind, other.importedKind);
    std::swap(importedSteps, other.importedSteps);
    std::swap(material, other.material);
    std::swap(common, other.common);
    std::swap(atcTable, other.atcTable);
    std::swap(subProgramMode, other.subProgramMode);
    std::swap(processCount, other.processCount);
    std::swap(toolFolderFlag, other.toolFolderFlag);
    std::swap(displayRange, other.displayRange);
    std::swap(alterProcess, other.alterProcess);
    std::swap(alter, other.alter);
    std::swap(wizard, other.wizard);
    std::swap(slots_, other.slots_);
}

// An STL block: its matrix problem and the conversion's failures are reported through the
// error report (a box interactively; in batch mode the run ends).
void KvProject::ConvertStlBlock(const KvStlRequest& request, bool incompleteMatrix) {
    auto report = [this](const std::string& text) {
        GetErrorFile(false);
        ReportError(text, vq::MbOk);
        CloseErrorFile();
    };
    if (incompleteMatrix) report("ERROR : STL 変換 ... STL-MATRIX エラー");
    try {
        switch (env_.stlConverter.ConvertStl(request)) {
            case KvStlResult::kConverted:
            case KvStlResult::kReported:
                break;
            case KvStlResult::kFileError:
                report("ERROR : STL 変換 ... ファイルエラー");
                break;
            case KvStlResult::kUnavailable:
                // Only a program built without model conversion says so.
                report(FormatText(
                    "ERROR : STL 変換 ... このプログラムはモデルを変換できません。 [ %s ]",
                    {request.stlPath}));
                break;
        }
    } catch (const std::bad_alloc&) {
        report("ERROR : STL 変換 ... メモリーエラー");
    } catch (const std::system_error&) {
        report("ERROR : STL 変換 ... ファイルエラー");
    }
}
