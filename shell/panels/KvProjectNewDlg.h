#pragma once

// "新規プロジェクト": the small panel in which the user names a project, picks its machine file
// and its folder, and creates the project file. The dialog manager keeps one standing instance
// for the new-project command and the project panel's "コピー作成" (copy mode); the sheet import
// runs a second one modally only to confirm the machine. New and copy differ in the caption
// only: both write the project that is in memory under the new name and folder.
//
// The folder button asks whether to go back to the work folder; the question's middle button
// reads "フォルダ選択" and opens the folder chooser instead.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/KvDialogBase.h"

class KvParam;
class KvProject;

// What the panel asks of its surroundings.
struct KvProjectNewEnv {
    // Reads a machine file (a path or a machine name) as the project's machine: the machine's
    // base name, or nullopt when it cannot be read (the reader has said why). Empty: no machine
    // can be read.
    std::function<std::optional<std::string>(const std::string& pathOrName)> loadMachine;
    // A project file was created: the recent-project menu follows and the project panel takes
    // this panel's place. Empty: nothing follows.
    std::function<void()> projectCreated;
};

class KvProjectNewDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 234;
    enum ControlId {
        kNameLabel = 2192,
        kName = 1570,
        kMachine = 1664,
        kMachineName = 1662,
        kFolderButton = 1681,
        kFolder = 1680,
    };
    enum Mode { kNew = 0, kCopy = 1, kMachineCheck = 2 };
    static constexpr const char* kMachineFilter = "Machine File (*.mcn)|*.mcn|All Files (*.*)|*.*|";

    // The folder starts as the settings' ZMP-FOLDER.
    KvProjectNewDlg(KvProject& project, KvParam& settings, KvProjectNewEnv env,
                    vq::Window* parent = nullptr);

    // kNew and kCopy set their caption; kMachineCheck (the sheet import's confirmation) leaves
    // it and makes "作成" only close the dialog.
    void SetMode(int mode);
    int GetMode() const { return mode_; }
    // Writes the project in memory as a new project file named name ("NewProject" when empty)
    // in this panel's folder, asking as an explicit save does. The save's result: 1 written.
    int CreateProject(std::string_view name = {});
    // Shows the members in the controls (once the window exists).
    void RefreshControls();

    std::string projectName;
    // Base name of the machine file; only shown.
    std::string machineName;
    // Folder of the project file; only shown, changed by the folder button.
    std::string folder;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnMachine();
    void OnFolder();
    void OnCreate();
    void ShowModeCaption();

    KvProject& project_;
    KvParam& settings_;
    KvProjectNewEnv env_;
    int mode_ = kNew;
};
