#pragma once

// The framework's folder chooser: a modal dialog showing the current folder and its
// sub-folders. The default button ("開く") enters the selected sub-folder, "上へ" goes up (not
// above the root folder of the request), OK chooses the selected sub-folder, or the current
// folder when none is selected.

#include <string>
#include <vector>

#include "platform/Choosers.h"
#include "platform/Dialog.h"

namespace vq {

class FolderChooserDialog : public Dialog {
public:
    static constexpr int kTemplateId = 30002;
    enum ControlId { kTitleText = 1001, kFolderEdit, kUpButton, kFolderList, kOpenButton };

    explicit FolderChooserDialog(FolderChooserRequest request);

    const std::string& Folder() const { return folder_; }
    // The chosen folder after IdOk.
    const std::string& Chosen() const { return chosen_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void Fill();
    void EnterFolder(const std::string& folder);
    std::string SelectedFolder() const;

    FolderChooserRequest request_;
    std::string root_;  // empty: no limit
    std::string folder_;
    std::vector<std::string> names_;
    std::string chosen_;
};

}  // namespace vq
