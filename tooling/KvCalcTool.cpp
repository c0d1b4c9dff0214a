#include "tooling/KvCalcTool.h"

#include <climits>

#include "foundation/KvMachineDlg.h"
#include "foundation/KvMsgFormat.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "tooling/KvLibraryFiles.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kTemplate{
    KvCalcTool::kTemplateId,
    "プロジェクト (工具)",
    240,
    222,
    {
        {KvCalcTool::kRegisterMachine, ControlKind::PushButton, "加工機に登録", {7, 204, 60, 14}},
        {vq::IdOk, ControlKind::PushButton, "OK", {128, 204, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {184, 204, 50, 14}},
    }};

constexpr const char* kNoMachineText = "加工機が指定されていません。";
constexpr const char* kAskRegisterText = "加工機 [ %s ] の ATCに登録しますか。";
constexpr const char* kBadMachineNameText = "加工機 [ %s ] の名前ではファイルが作れません。";
constexpr std::size_t kExtensionLength = 4;  // ".mcn"
// The longest file name the file systems take, in bytes.
constexpr std::size_t kMaxFileNameBytes = NAME_MAX;

// The file name the machine is saved under: its base name (dots kept) with ".mcn". Empty when
// no file can have that name.
std::string MachineFileName(const std::string& machineName) {
    const std::string name = vq::SplitPath(machineName + KvMachineSettings::kExtension).name +
                             KvMachineSettings::kExtension;
    if (name.size() == kExtensionLength || name.size() > kMaxFileNameBytes) return {};
    return name;
}

}  // namespace

KvCalcTool::KvCalcTool(KvMachineDlg& machine, const KvToolProjectServices& project,
                       KvToolPicker* picker, vq::Window* parent)
    : vq::Dialog(kTemplate, parent),
      machine_(machine),
      project_(project),
      atcPage_(table_, kPockets, picker) {
    On(vq::Notify::Click, kRegisterMachine, [this] { OnRegisterMachine(); });
}

void KvCalcTool::OnInitDialog() {
    RelabelFromCatalog(
        {{vq::kDialogCaption, "PROJECT-TOOL-DLG", "TITLE"}, {vq::IdCancel, "COMMON", "CANCEL"}});
    // A run the host ended without the panel's buttons leaves the page's window behind.
    if (atcPage_.IsCreated()) atcPage_.Destroy();
    atcPage_.Create();
    atcPage_.SetParent(this);
    atcPage_.MoveTo(0, 0);
    atcPage_.Show(true);
}

void KvCalcTool::OnOK() {
    if (!atcPage_.UpdateData(true)) return;
    atcPage_.StorePage();
    EndDialog(vq::IdOk);
    atcPage_.Destroy();
}

void KvCalcTool::OnCancel() {
    EndDialog(vq::IdCancel);
    atcPage_.Destroy();
}

void KvCalcTool::OnRegisterMachine() {
    // The whole name: a cut one would name another machine.
    const std::string fileName = project_.GetMachineFileName();
    if (fileName.size() < kExtensionLength) {
        vq::ShowMessage(kNoMachineText);
        return;
    }
    // The project panel names the project's machine by its base name, a project file may name
    // it with its extension: only an extension that is there is dropped.
    const bool withExtension = vq::EqualsNoCase(fileName.substr(fileName.size() - kExtensionLength),
                                                KvMachineSettings::kExtension);
    const std::string machineName =
        withExtension ? fileName.substr(0, fileName.size() - kExtensionLength) : fileName;
    const std::string machineFile = MachineFileName(machineName);
    if (machineFile.empty()) {
        vq::ShowMessage(FormatText(kBadMachineNameText, {machineName}));
        return;
    }
    if (vq::ShowMessage(FormatText(kAskRegisterText, {machineName}),
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        return;
    }
    if (!atcPage_.UpdateData(true)) return;
    // What the shown tab holds is what the user registers.
    atcPage_.StorePage();

    KvMachineATC& machineAtc = machine_.AtcPage();
    machineAtc.CopyFrom(table_);
    machineAtc.ShowPage(machineAtc.ShownPage());
    machine_.SaveFile(machine_.MakeFilePath(machineFile));
}
