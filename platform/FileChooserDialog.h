#pragma once

// The framework's file chooser: a modal dialog listing the folders and the files of the current
// folder that match the chosen filter. Opening accepts existing files only (several at once in
// OpenMultiple mode, written "a.nc" "b.nc" in the name field); saving adds the default
// extension to a name without one and asks before replacing a file. Choosing a folder row and
// pressing the default button enters it.

#include <string>
#include <vector>

#include "platform/Choosers.h"
#include "platform/Dialog.h"
#include "platform/FileFilter.h"
#include "platform/FolderListing.h"

namespace vq {

class FileChooserDialog : public Dialog {
public:
    static constexpr int kTemplateId = 30001;
    enum ControlId { kFolderEdit = 1001, kUpButton, kEntryList, kNameEdit, kFilterList };

    explicit FileChooserDialog(FileChooserRequest request);

    const std::string& Folder() const { return folder_; }
    // The chosen paths after IdOk.
    const std::vector<std::string>& Chosen() const { return chosen_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void Fill();
    void EnterFolder(const std::string& folder);
    void OnEntriesSelected();
    std::vector<std::string> TypedNames() const;
    std::string Resolve(const std::string& name) const;
    bool AcceptOpen(const std::vector<std::string>& paths);
    bool AcceptSave(std::string path);

    FileChooserRequest request_;
    std::vector<FileFilterEntry> filters_;
    std::string folder_;
    std::vector<FolderEntry> entries_;
    std::vector<std::string> chosen_;
};

}  // namespace vq
