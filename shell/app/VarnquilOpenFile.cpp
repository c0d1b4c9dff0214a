// The open-file dispatch: every file that reaches the main program (command line, file dialogs,
// dropped files, panels) is handled by its extension here.

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string_view>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvSheetBookCells.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/KvProject.h"
#include "project/KvRuzConversion.h"
#include "shell/app/VarnquilGL.h"

namespace {

constexpr const char* kFileMissingText = "ファイルが見つかりません。\n[ %s ]";
constexpr const char* kProjectUnusableText = "プロジェクトが使用できません\n [ %s ]";
constexpr const char* kMachineUnreadableText =
    "加工機ファイル %s 読み込み時にエラーが発生しました。";
constexpr const char* kSheetreaderFailedText = "エクセル変換プログラムが実行できません。";
constexpr const char* kSheetreaderProgram = "Sheetreader";
constexpr const char* kSheetreaderParameters = "/Sheetreader.prm";
// Tolerances taken from the work's pitch are rounded to 0.0001 mm.
constexpr double kTolerancePlaces = 10000.0;

// The extension with its dot, ASCII letters in upper case only (Japanese names stay as they are).
std::string UpperExtension(const std::string& path) {
    std::string ext = vq::SplitPath(path).ext;
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ext;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string WithPath(const char* format, const std::string& path) {
    return FormatText(format, {path});
}

// The actions of the dispatch, in the order in which the extensions are compared: the first
// prefix that matches decides (only the first four characters count, five for .SCHD and .XLSX).
enum class FileAction {
    kProject,
    kSheetCsv,
    kSpreadsheet,
    kRuz,
    kGridText,
    kBitmap,
    kStl,
    kSchedule,
    kPolygon,
    kCsd,
    kZmap,
    kIges,
    kPlot,
    kNcProgram
};

struct ActionRow {
    const char* prefix;
    FileAction action;
};

constexpr ActionRow kActions[] = {
    {".PRJ", FileAction::kProject},   {".PRB", FileAction::kProject},
    {".CSV", FileAction::kSheetCsv},  {".XLS", FileAction::kSpreadsheet},
    {".RUZ", FileAction::kRuz},       {".TXT", FileAction::kGridText},
    {".BMP", FileAction::kBitmap},    {".STL", FileAction::kStl},
    {".SCHD", FileAction::kSchedule}, {".POL", FileAction::kPolygon},
    {".CSD", FileAction::kCsd},       {".ZMP", FileAction::kZmap},
    {".IGS", FileAction::kIges},      {".IGE", FileAction::kIges},
    {".STP", FileAction::kIges},      {".STE", FileAction::kIges},
    {".HPG", FileAction::kPlot},
};

FileAction ActionOf(const std::string& ext) {
    for (const ActionRow& row : kActions) {
        if (StartsWith(ext, row.prefix)) return row.action;
    }
    return FileAction::kNcProgram;
}

// The registered handler's key of an action that a later part of the shell carries out.
const char* HandlerKey(FileAction action) {
    switch (action) {
        case FileAction::kSheetCsv:
            return ".CSV";
        case FileAction::kStl:
            return ".STL";
        case FileAction::kSchedule:
            return ".SCHD";
        case FileAction::kIges:
            return ".IGS";
        default:
            return nullptr;
    }
}

}  // namespace

int VarnquilGL::OpenFile(const std::string& path, bool fitView, int existCheck, bool exitAllowed) {
    if (existCheck == kSilentCheck || existCheck == kReportCheck) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            if (existCheck == kReportCheck) {
                vq::ShowMessage(WithPath(kFileMissingText, path));
            }
            return kOpenMissing;
        }
    }

    const FileAction action = ActionOf(UpperExtension(path));
    int result = kOpenNotDone;
    switch (action) {
        case FileAction::kProject: {
            // The project panel opens projects where there is one, so that it shows them and the
            // recent list follows; a run without panels opens them itself.
            auto panel = handlers_.find(".PRJ");
            const bool viaPanel = panel != handlers_.end() && panel->second;
            if (viaPanel ? panel->second(path, exitAllowed) : OpenProjectFile(path)) {
                return kOpenDone;
            }
            vq::ShowMessage(WithPath(kProjectUnusableText, path));
            result = kOpenNotDone;
            break;
        }
        case FileAction::kSpreadsheet: {
            std::string csv;
            if (!ConvertSheetToCsv(path, csv)) {
                result = kOpenNotDone;
                break;
            }
            // The import names a cell it refuses as the book has it; without Sheetreader's list
            // it names the CSV's.
            KvSheetBookCells cells;
            cells.Read(path, csv);
            convertedBook_ = &cells;
            struct Forget {
                const KvSheetBookCells*& book;
                ~Forget() { book = nullptr; }
            } forget{convertedBook_};
            // A spreadsheet from the command line never ends the program after its calculation.
            return OpenFile(csv, fitView, existCheck, false);
        }
        case FileAction::kCsd:
            result = LoadCsdFile(path);
            break;
        case FileAction::kPlot:
            result = LoadPlotFile(path);
            break;
        case FileAction::kZmap:
            result = LoadZmapWork(path);
            break;
        case FileAction::kRuz:
            result = LoadRuzWork(path);
            break;
        case FileAction::kGridText:
            result = project_->WorkDisplay().LoadGridText(path);
            break;
        case FileAction::kBitmap:
            result = project_->WorkDisplay().LoadBitmap(path);
            break;
        case FileAction::kPolygon:
            result = project_->WorkDisplay().LoadPolFile(path) ? kOpenDone : kOpenNotDone;
            if (result == kOpenDone) SetMainTitle(path);
            break;
        case FileAction::kNcProgram:
            result = LoadNCFile(path, true, true, true, 2) >= 1 ? kOpenDone : kOpenNotDone;
            break;
        case FileAction::kSchedule: {
            const auto handler = handlers_.find(HandlerKey(action));
            if (handler != handlers_.end() && handler->second) {
                return handler->second(path, exitAllowed);
            }
            result = OpenSchedule(path);
            if (result == kOpenDone && !batch_) AfterLoadAction(exitAllowed);
            return result;
        }
        case FileAction::kSheetCsv: {
            // A sheet handler of the shell takes the sheet; without one the main object makes a
            // project of it.
            const auto handler = handlers_.find(".CSV");
            if (handler != handlers_.end() && handler->second) {
                return handler->second(path, exitAllowed);
            }
            result = OpenSheetCsv(path);
            if (result != kOpenDone) return result;
            // Every sheet shows its new project whole, also one opened again over its own project
            // file, whose programs replace those the view was fitted to.
            RedrawView();
            FitView();
            // A batch run calculates what it opened on its own.
            if (!batch_) AfterLoadAction(exitAllowed);
            return result;
        }
        case FileAction::kStl:
            // A project's models are converted into its maps; without a project one is only shown.
            if (project_->GetPath().empty()) {
                result = project_->WorkDisplay().LoadStl(path);
                if (result == kOpenDone) SetMainTitle(path);
                break;
            }
            [[fallthrough]];
        default: {
            auto handler = handlers_.find(HandlerKey(action));
            if (handler == handlers_.end() || !handler->second) return kOpenCannotShow;
            result = handler->second(path, exitAllowed);
            break;
        }
    }

    RedrawView();
    if (fitView) FitView();
    return result;
}

int VarnquilGL::OpenProjectFile(const std::string& path) {
    ncState_.ClearWorkOffset();
    if (!project_->OpenProject(path)) return 0;
    // The machine names the outputs: a project whose machine cannot be read must not run with
    // the names of another.
    if (!LoadProjectMachine()) {
        vq::ShowMessage(WithPath(kMachineUnreadableText, ProjectMachinePath()));
        return 0;
    }
    // A project is its programs: one that cannot load them all cannot be calculated.
    for (const KvNcListLine& line : project_->NcListLines()) {
        if (!project_->Process(line.slot).IsValid()) return 0;
    }
    // An opened project is a recent one, as the project panel keeps it (the report lists them).
    settings_->AddRecentProject(project_->GetPath());
    return 1;
}

int VarnquilGL::LoadZmapWork(const std::string& path) {
    if (project_->workPath.empty()) project_->workPath = path;
    return project_->LoadWorkShape(path);
}

int VarnquilGL::LoadRuzWork(const std::string& path) {
    // The grid becomes the project's work, beside the project file: a project must exist.
    std::string target = project_->GetDefaultWorkPath();
    if (target.empty() && panels_) {
        panels_->CreateProject();
        target = project_->GetDefaultWorkPath();
    }
    if (target.empty()) {
        vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECT")));
        return kOpenNotDone;
    }
    if (ConvertRuzToZmp(path, target) == KvRuzConversion::kFailed) return kOpenCannotShow;
    const int loaded = project_->LoadWorkShape(target);
    if (loaded == 1) {
        project_->workPath = target;
        if (settings_->workTolSet != 0) {
            const double tolerance = work_.Header().pitchX * settings_->workXtol;
            project_->SetToleranceAll(std::round(tolerance * kTolerancePlaces) / kTolerancePlaces);
        }
    }
    if (panels_) panels_->RefreshActive();
    return loaded;
}

bool VarnquilGL::ConvertSheetToCsv(const std::string& sheetPath, std::string& csvPath) {
    const vq::PathParts parts = vq::SplitPath(sheetPath);
    csvPath = parts.drive + parts.folder + parts.name + ".csv";
    const std::string program = vq::AppendPath(env_.programFolder, kSheetreaderProgram);
    std::vector<std::string> argv{program, "IN=" + sheetPath, "OUT=" + csvPath};
    // A data folder without a layout file reads books with Sheetreader's default layout; one
    // that is there is passed even when it gives no layout, so that Sheetreader names it.
    const std::string layout = GetSystemFolder() + kSheetreaderParameters;
    if (vq::InputKindOf(layout) != vq::InputKind::kMissing) argv.push_back("PRM=" + layout);
    if (!vq::IsExecutableFile(program)) {
        vq::ShowMessage(kSheetreaderFailedText);
        return false;
    }
    // Sheetreader answers through its exit code; without a pump the windows wait for it.
    return vq::RunProgram(argv, kSheetreaderTimeoutMs) == 0;
}

void VarnquilGL::AfterLoadAction(bool exitAllowed) {
    const bool autoCalc = settings_->csvAutoCalc == 1;
    int ran = 0;
    if (autoCalc) ran = panels_ ? panels_->StartCalculation() : RunCalculation();
    const int window = settings_->csvWindow;
    if (window == 0 && autoCalc && exitAllowed) {
        // The run's outcome is the program's: a refused or failed run is no success.
        if (!ran) std::fprintf(stderr, "Varnquil: the calculation was refused or failed.\n");
        ExitProgram(ran ? 0 : 1);
        return;
    }
    if (panels_) panels_->ShowImportedProject(window);
}
