/*
 * Gives the wizard's pages their shared way to the wizard's record, to folders below the job's
 * work folder, and to choosers that mark the wizard as running a modal child while they are open.
 */
#include "shell/panels/KvProjWizPages.h"

#include <utility>
#include <vector>

#include "platform/Choosers.h"
#include "platform/Path.h"
#include "project/KvWizParam.h"
#include "shell/panels/KvProjWiz.h"

KvProjWizP::KvProjWizP(vq::DialogTemplate dialogTemplate, KvProjWiz& wizard)
    : vq::Dialog(std::move(dialogTemplate)), wizard_(wizard) {}

KvWizParam& KvProjWizP::Record() {
    return wizard_.Record();
}

std::string KvProjWizP::JobFolder(const std::string& subFolder) {
    const std::string& work = Record().workFolder;
    return subFolder.empty() ? work : vq::AppendPath(work, subFolder);
}

std::string KvProjWizP::ChooseFile(const char* filter, const std::string& startFolder) {
    vq::FileChooserRequest request;
    request.filter = filter;
    request.initialFolder = startFolder;
    KvDialogBase::ModalChildScope modal(wizard_);
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    // Only the first file counts if several come back; a cancelled choice gives an empty string.
    return chosen.empty() ? std::string() : chosen.front();
}

std::optional<std::string> KvProjWizP::ChooseFolder(const std::string& startFolder) {
    vq::FolderChooserRequest request;
    request.initialFolder = startFolder;
    // The mark lasts until the chooser has returned.
    KvDialogBase::ModalChildScope modal(wizard_);
    return vq::ChooseFolder(request);
}
