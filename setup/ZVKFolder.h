#pragma once

// The start dialog of the installer: install (the main dialog follows), uninstall, or cancel.
// Uninstalling deletes the main program, its help file and the desktop shortcut by their fixed
// names and nothing else; the folders, the data and the store's values stay, and the data
// folder is shown so that the user can decide about the rest.

#include "platform/Dialog.h"
#include "setup/SetupEnvironment.h"

class ZVKFolder : public vq::Dialog {
public:
    static constexpr int kTemplateId = 130;
    enum ControlId { kUninstall = 1016, kPicture = 1017 };

    explicit ZVKFolder(SetupEnvironment environment);

    // Ends the dialog with kUninstall.
    void OnUninstall();

protected:
    void OnInitDialog() override;

private:
    SetupEnvironment env_;
};
