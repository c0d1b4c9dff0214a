/*
 * Runs the small panel that collects a project name, a machine and a folder, then has the project
 * write itself under them. The button handlers first read the controls into the public members,
 * change those and write them back, so text typed so far survives a step. The mode picks the
 * caption and decides whether the create button writes a project or just confirms the entries. The
 * project and the settings are held by reference and must outlive the panel.
 */
#include "shell/panels/KvProjectNewDlg.h"

#include <vector>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"

namespace {

using vq::ControlKind;
using PND = KvProjectNewDlg;

constexpr char kNewCaption[] = "新規プロジェクト";
constexpr char kCopyCaption[] = "コピープロジェクト";
constexpr char kSelectFolder[] = "フォルダ選択";

const vq::DialogTemplate kProjectNewDlgTemplate{
    PND::kTemplateId,
    kNewCaption,
    220,
    86,
    {
        {PND::kNameLabel, ControlKind::Static, "プロジェクト名", {8, 10, 56, 10}},
        {PND::kName, ControlKind::Edit, "", {68, 8, 144, 12}},
        {PND::kMachine, ControlKind::PushButton, "加工機", {8, 26, 56, 14}},
        {PND::kMachineName, ControlKind::Edit, "", {68, 27, 144, 12}, vq::ReadOnly},
        {PND::kFolderButton, ControlKind::PushButton, "フォルダ", {8, 44, 56, 14}},
        {PND::kFolder, ControlKind::Edit, "", {68, 45, 144, 12}, vq::ReadOnly},
        {vq::IdOk, ControlKind::PushButton, "作成", {54, 66, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {116, 66, 50, 14}},
    }};

}  // namespace

KvProjectNewDlg::KvProjectNewDlg(KvProject& project, KvParam& settings, KvProjectNewEnv env,
                                 vq::Window* parent)
    : KvDialogBase(kProjectNewDlgTemplate, parent),
      folder(settings.zmpFolder),
      project_(project),
      settings_(settings),
      env_(std::move(env)) {
    On(vq::Notify::Click, kMachine, [this] { OnMachine(); });
    On(vq::Notify::Click, kFolderButton, [this] { OnFolder(); });
    On(vq::Notify::Click, vq::IdOk, [this] { OnCreate(); });
}

void KvProjectNewDlg::OnInitDialog() {
    RelabelFromCatalog({{vq::kDialogCaption, "PROJECT-NEW-DLG", "TITLE"},
                        {kNameLabel, "COMMON", "PROJECT-NAME"},
                        {kMachine, "COMMON", "MACHINE"},
                        {kFolderButton, "COMMON", "FOLDER"},
                        {vq::IdOk, "PROJECT-NEW-DLG", "CREATE"},
                        {vq::IdCancel, "COMMON", "CANCEL"}});
    // SetMode may have run before the window existed, so the mode's caption is applied here, after
    // the relabelling has put in the plain title. The machine check keeps that title.
    if (mode_ != kMachineCheck) ShowModeCaption();
    WriteControls();
}

void KvProjectNewDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kName, projectName);
    dx.Text(kMachineName, machineName);
    dx.Text(kFolder, folder);
}

void KvProjectNewDlg::SetMode(int mode) {
    mode_ = mode;
    if (mode_ != kMachineCheck) ShowModeCaption();
}

void KvProjectNewDlg::ShowModeCaption() {
    SetTitle(mode_ == kCopy ? MsgText(MsgOf("PROJECT-NEW-DLG", "COPY"), kCopyCaption)
                            : MsgText(MsgOf("PROJECT-NEW-DLG", "TITLE"), kNewCaption));
}

void KvProjectNewDlg::RefreshControls() {
    if (IsCreated()) WriteControls();
}

// Uses the folder member as it stands, without reading the controls first, and passes the
// project's result through.
int KvProjectNewDlg::CreateProject(std::string_view name) {
    return project_.CreateProject(name, folder);
}

void KvProjectNewDlg::OnMachine() {
    // Without this read, RefreshControls at the end would overwrite a project name that was typed
    // but not yet taken into the member.
    ReadControls();
    std::vector<std::string> chosen;
    {
        ModalChildScope modal(*this);
        chosen = vq::ChooseFiles({vq::FileChooserMode::Open, kMachineFilter, settings_.toolFolder});
    }
    if (chosen.empty()) return;
    const std::string& path = chosen.front();
    // A machine that cannot be read leaves every name as it was.
    const std::optional<std::string> name =
        env_.loadMachine ? env_.loadMachine(path) : std::nullopt;
    if (!name) return;
    machineName = *name;
    // The settings keep the chosen path, while the panel shows the name the loader returned.
    settings_.machineFile = path;
    RefreshControls();
}

void KvProjectNewDlg::OnFolder() {
    ReadControls();
    vq::MessageBoxRequest question;
    question.text = MsgText(MsgOf("FILE-MSG", "INIT-FOLDER"));
    question.type = vq::MbYesNoCancel | vq::MbIconQuestion;
    // Only this box's No button reads otherwise; it chooses a folder.
    question.buttonLabels = {"", MsgText(MsgOf("PROJECT-NEW-DLG", "SELECT"), kSelectFolder), ""};
    const int answer = vq::Context().Messages().Show(question);
    if (answer == vq::IdYes) {
        // Yes takes the folder the settings hold now, which may differ from the one copied at
        // construction.
        folder = settings_.zmpFolder;
    } else if (answer == vq::IdNo) {
        std::optional<std::string> chosen;
        {
            ModalChildScope modal(*this);
            vq::FolderChooserRequest request;
            request.initialFolder = folder;
            chosen = vq::ChooseFolder(request);
        }
        if (!chosen) return;
        folder = *chosen;
    } else {
        // An answer other than Yes or No keeps the folder, as does leaving the folder chooser
        // without a choice.
        return;
    }
    RefreshControls();
}

void KvProjectNewDlg::OnCreate() {
    ReadControls();
    // An empty name or folder ends here with a message and leaves the panel open; this holds for
    // the machine check too.
    if (projectName.empty()) {
        vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECTNM")));
        return;
    }
    if (folder.empty()) {
        vq::ShowMessage(MsgText(MsgOf("FILE-MSG", "NO-FOLDERNAME")));
        return;
    }
    if (mode_ != kMachineCheck) {
        // A failed save has told its reason; the panel closes all the same.
        project_.CreateProject(projectName, folder);
        // The path is asked for after the create call, and an empty one is not entered among the
        // recent projects.
        if (!project_.GetPath().empty()) settings_.AddRecentProject(project_.GetPath());
        if (env_.projectCreated) env_.projectCreated();
    }
    EndDialog(vq::IdOk);
}
