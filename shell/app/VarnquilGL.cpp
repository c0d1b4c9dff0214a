#include "shell/app/VarnquilGL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/KvCatalogTexts.h"
#include "foundation/KvCheckLog.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvPanelSettings.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCState.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/run/KvCalcRunServices.h"
#include "platform/AppContext.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "project/KvModelConverter.h"
#include "project/KvModelToZmap.h"
#include "project/KvProject.h"
#include "project/KvProjectCalc.h"
#include "shell/app/KvSubProDlg.h"
#include "tooling/KvToolDlg.h"

namespace {

// The error report's colour of a line that tells an error.
constexpr int kReportErrorLevel = 2;

std::unique_ptr<KvParam> MakeSettings(const VarnquilEnv& env) {
    if (!env.settingsFile) return std::make_unique<KvParam>();
    auto settings = std::make_unique<KvParam>(KvParam::DefaultsOnly{});
    settings->LoadFile(*env.settingsFile, true);
    return settings;
}

}  // namespace

// The view's side of a calculation run: the optimised programs come on show as each step ends,
// and the work the run saved last is opened for display. The calculation panel and the error
// list pass these calls on to it.
class VarnquilGL::ViewRunShell : public KvCalcRunShellServices {
public:
    explicit ViewRunShell(VarnquilGL& main) : main_(main) {}

    void OpenWorkFile(const std::string& path) override {
        main_.OpenFile(path, false, VarnquilGL::kSilentCheck, false);
    }
    // The calculation panel colours its own buttons.
    void SetReportButtonColor(unsigned, unsigned) override {}
    void SetToolMode(int bit, int on) override {
        if (VarnquilView* view = main_.view_) {
            view->SetToolMode(bit, on != 0);
            view->Redraw();
        }
    }
    void SetNcMode(int mode) override {
        if (VarnquilView* view = main_.view_) {
            view->SetNcMode(mode);
            view->Redraw();
        }
    }
    // The error list is the dialog manager's.
    void ClearErrors() override {}
    void SaveErrorList(const std::string&) override {}

private:
    VarnquilGL& main_;
};

// A run without a window shows nothing; its errors go into the main object's list, saved beside
// the run's error report.
class VarnquilGL::WindowlessRunShell : public KvCalcRunShellServices {
public:
    explicit WindowlessRunShell(VarnquilGL& main) : main_(main) {}

    void OpenWorkFile(const std::string&) override {}
    void SetReportButtonColor(unsigned, unsigned) override {}
    void SetToolMode(int, int) override {}
    void SetNcMode(int) override {}
    void ClearErrors() override { main_.errors_.ClearErrors(); }
    void SaveErrorList(const std::string&) override {
        const std::string report = main_.project_->GetErrorFilePath();
        if (!report.empty()) main_.errors_.SaveErrorList(report);
    }

private:
    VarnquilGL& main_;
};

// The main program's side of turning a model into the work: the project's path, error report
// and work file, and the open-file dispatch that shows the new map.
class VarnquilGL::ModelHost : public KvModelToZmapHost {
public:
    explicit ModelHost(VarnquilGL& main) : main_(main) {}

    std::string ProjectFile() const override { return main_.project_->GetPath(); }
    bool OpenWorkMap(const std::string& path) override {
        if (main_.LoadZmapWork(path) != 1) return false;
        // The new work is shown whole, as the open-file dispatch shows an opened one.
        main_.FitView();
        return true;
    }
    std::string WorkMapFile() const override { return main_.project_->workPath; }
    void SetWorkMapFile(const std::string& path) override { main_.project_->workPath = path; }
    bool LoadProductShape(const std::string& path) override {
        return main_.project_->LoadProductShape(path, 1) == 1;
    }
    bool IsBatch() const override { return main_.batch_; }
    bool Confirm(const std::string& question) override {
        return vq::ShowMessage(question, vq::MbOkCancel | vq::MbIconQuestion) == vq::IdOk;
    }
    void Inform(const std::string& text) override { vq::ShowMessage(text); }
    void ReportError(const std::string& text) override {
        KvProject& project = *main_.project_;
        project.GetErrorFile(false);
        project.ReportError(text, vq::MbOk);
        project.CloseErrorFile();
    }

private:
    VarnquilGL& main_;
};

VarnquilGL::VarnquilGL(vq::AppContext& context, VarnquilEnv env, bool batch)
    : context_(context), env_(std::move(env)), batch_(batch) {
    const std::string base = GetBaseFolder();
    WriteCheckLog("Install(VarnquilGL::VarnquilGL),", true);
    WriteCheckLog(base + "\n", false);

    // Batch mode first: every message box of the start-up must already go to the sink.
    if (batch_) context_.batchMode = true;

    catalog_.LoadFile(base);
    context_.Provide<KvMsgSource>(&catalog_);
    // Dialogs relabel their controls from the catalogue when they open.
    context_.ProvideOwned<vq::TextCatalog>(std::make_unique<KvCatalogTexts>());
    settings_ = MakeSettings(env_);
    context_.Provide<KvPanelSettings>(settings_.get());
    machine_.LoadFile(
        KvMachineSettings::MakeFilePath(settings_->toolFolder, settings_->machineFile));
    machine_.SetMachineName(settings_->machineFile);
    // From here on the machine's SUBPRO-LIST reaches the programs' registry (the start-up read
    // above left it waiting).
    machine_.general.SetSubProgramRegistry(&ncState_.subPrograms);

    maps_ = KvWorkMaps{&work_, &product_, &reference_, &variant_};
    // The conversion reaches the project only when a model is converted.
    modelHost_ = std::make_unique<ModelHost>(*this);
    modelToZmap_ = std::make_unique<KvModelToZmap>(*settings_, materials_, *modelHost_);
    // Models named by sheets may be CAD models: the outside converter makes their STL first.
    modelConverter_ = std::make_unique<KvModelConverter>(*settings_, context_.Messages(),
                                                         vq::RunningProgramPath());
    modelToZmap_->UseModelConverter(modelConverter_.get());
    KvProjectEnv projectEnv{.ncState = ncState_, .stlConverter = *modelToZmap_};
    projectEnv.settings = settings_.get();
    projectEnv.machine = &machine_;
    projectEnv.shell = this;
    projectEnv.maps = &maps_;
    projectEnv.tools = &tools_;
    projectEnv.holders = &holders_;
    projectEnv.exitProgram = [this](int code) { ExitProgram(code); };
    project_ = std::make_unique<KvProject>(projectEnv);
    project_->Reset();
    // The window's error list takes the errors over while it lives.
    project_->SetErrorList(&errors_);
    // A missing tool file leaves the library empty: programs then get the default diameter.
    ReloadToolLibrary();

    settings_->LoadToolTable();
    materials_.LoadDefaultFile(settings_->toolFolder);

    const int width = settings_->windowWidth;
    const int height = settings_->windowHeight;
    WriteCheckLog("WindowSize", true);
    WriteCheckValue(width);
    WriteCheckValue(height);
    WriteCheckLog("\n", false);
    if (!batch_) {
        windowSize_ = ClampWindowSize(width, height, context_.screenWidth, context_.screenHeight);
    }

    // Hidden until NC loading has sub-program calls to map.
    subProDlg_ = std::make_unique<KvSubProDlg>(ncState_.subPrograms, *this);
    runShell_ = std::make_unique<ViewRunShell>(*this);
    windowlessRun_ = std::make_unique<WindowlessRunShell>(*this);
}

VarnquilGL::~VarnquilGL() {
    context_.Provide<KvPanelSettings>(nullptr);
    context_.Provide<KvMsgSource>(nullptr);
    context_.Provide<vq::TextCatalog>(nullptr);
}

void VarnquilGL::ExitProgram(int code) {
    // The process ends without unwinding: the report a run or an opening left open is put in
    // place now, or its lines would stay in the temporary.
    if (project_) project_->CloseErrorFile();
    std::fflush(stdout);
    std::fflush(stderr);
    if (env_.exitProgram) {
        env_.exitProgram(code);
        return;
    }
    std::exit(code);
}

void VarnquilGL::EndAfterFailure(const std::string& text) {
    std::fprintf(stderr, "Varnquil: %s\n", text.c_str());
    if (!project_) {
        ExitProgram(vq::kExitAfterFailure);
        return;
    }
    project_->TellUnwrittenOutputs();
    if (KvErrorFile* report = project_->ErrorFile()) {
        // Short of memory even this line may fail; the report is closed all the same.
        try {
            report->AddText(kReportErrorLevel, text);
        } catch (...) {
        }
    }
    ExitProgram(vq::kExitAfterFailure);
}

void VarnquilGL::ConfirmQuit() {
    if (AskToQuit()) Quit();
}

bool VarnquilGL::AskToQuit() const {
    return vq::ShowMessage(MsgText(MsgOf("SYSTEM-MSG", "TERMINATE-OK")),
                           vq::MbOkCancel | vq::MbIconQuestion) == vq::IdOk;
}

void VarnquilGL::Quit() {
    settings_->SaveFile();
    ExitProgram(0);
}

std::array<int, 2> VarnquilGL::ClampWindowSize(int width, int height, int screenWidth,
                                               int screenHeight) {
    auto clamp = [](int value, int least, int most) {
        value = std::max(value, least);
        return most > 0 ? std::min(value, std::max(most, least)) : value;
    };
    return {clamp(width, kMinWindowWidth, screenWidth),
            clamp(height, kMinWindowHeight, screenHeight)};
}

void VarnquilGL::RegisterFileHandler(const std::string& extensionPrefix, FileHandler handler) {
    handlers_[extensionPrefix] = std::move(handler);
}

int VarnquilGL::RunCalculation() {
    int result = 0;
    if (env_.calculation) {
        result = env_.calculation->RunAll(*project_);
    } else {
        // The run's own refusals have told their reason (in batch mode on standard error).
        KvProjectCalcEnv env = CalculationEnv();
        if (batch_) env.shell = windowlessRun_.get();
        const KvCalcRunResult run = RunProjectCalculation(env);
        result = CalculationSucceeded(run) ? 1 : 0;
        // A run whose outputs are missing did not do its work, though it went to its end; in
        // batch mode nobody reads the report to find out.
        if (batch_ && !run.unwritten.empty()) {
            for (const std::string& path : run.unwritten) {
                std::fprintf(stderr, KvProject::kUnwrittenText, path.c_str());
            }
            result = 0;
        }
    }
    if (!result && batch_) {
        std::fprintf(stderr, "Varnquil: the calculation was refused or failed.\n");
        ExitProgram(1);
    }
    if (result && batch_ && !TellFaultyPrograms()) ExitProgram(1);
    return result;
}

bool VarnquilGL::TellFaultyPrograms() const {
    bool none = true;
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        const KvNCData& optimized = project_->Optimized(i);
        if (!optimized.IsValid() || !optimized.flags.faulty) continue;
        std::fprintf(stderr,
                     "Varnquil: step %d: the optimised program %s failed its check and is not "
                     "the result.\n",
                     i + 1, optimized.FilePath().c_str());
        none = false;
    }
    return none;
}

KvProjectCalcEnv VarnquilGL::CalculationEnv() {
    return {.project = *project_,
            .settings = *settings_,
            .machine = &machine_,
            .tools = tools_,
            .holders = holders_,
            .work = work_,
            .materials = materials_,
            .gl = GL(),
            .batchMode = batch_};
}

void VarnquilGL::SetView(VarnquilView* view) {
    view_ = view;
    project_->AttachDrawing(GL(), view ? view->Meshes() : nullptr);
}

KvGLHandle VarnquilGL::GL() const {
    return view_ ? view_->GL() : KvGLHandle{};
}

void VarnquilGL::FitView() {
    if (view_) view_->FitView();
}

void VarnquilGL::ShowProcessTool(int step) {
    if (panels_) panels_->ShowProcessTool(step);
}

void VarnquilGL::RefreshCalcDialog() {
    if (panels_) panels_->RefreshCalcRows();
}

void VarnquilGL::RedrawView() {
    if (view_) view_->Redraw();
}

int VarnquilGL::ReloadToolLibrary() {
    const KvLibraryPlace place{project_.get(), settings_->toolFolder};
    if (toolWindow_) {
        // The window lists these libraries: it reads them itself, checks the holder links
        // again and refills its lists, so no row names a tool that is gone.
        toolWindow_->SetPlace(place);
        const int read = toolWindow_->ReloadData();
        toolWindow_->RefreshLists();
        return read;
    }
    // The run takes the holders from the same folder as the tools; a missing holder file leaves
    // the library empty, and the run then names the holder it lacks.
    holders_.LoadHolderFile(place);
    return tools_.LoadToolFile(place);
}

void VarnquilGL::RefreshToolsAndMachine() {
    LoadProjectMachine();
}

bool VarnquilGL::LoadProjectMachine() {
    if (!machine_.LoadFile(ProjectMachinePath())) return false;
    // The machine panel's "更新" writes the machine under this name.
    machine_.SetMachineName(project_->machineFile);
    // The project names the machine it was read with by its base name, as the project panel
    // names it, so that its report and its file say the same whoever opened it.
    project_->machineFile = machine_.GetMachineName();
    if (panels_) panels_->RefreshMachine();
    return true;
}

std::string VarnquilGL::ProjectMachinePath() const {
    return KvMachineSettings::MakeFilePath(
        project_->GetToolFolder().empty() ? settings_->toolFolder : project_->GetToolFolder(),
        project_->machineFile);
}

void VarnquilGL::SetPaneText(int pane, const std::string& text) {
    if (view_) view_->SetPaneText(pane, text);
}

void VarnquilGL::SetMainTitle(const std::string& title) {
    if (view_) view_->SetTitle(title);
}
