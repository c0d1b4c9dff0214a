/*
 * Each method builds a dialog from the request, blocks until it ends and returns the choice by
 * value, since the dialog dies with the call. Ending with anything but IdOk gives an empty list
 * for files and nullopt for a folder or a colour.
 */
#include "platform/FrameworkChoosers.h"

#include "platform/ColorChooserDialog.h"
#include "platform/FileChooserDialog.h"
#include "platform/FolderChooserDialog.h"
#include "platform/MessageService.h"

namespace vq {

std::vector<std::string> FrameworkChoosers::ChooseFiles(const FileChooserRequest& request) {
    FileChooserDialog dialog(request);
    return dialog.DoModal() == IdOk ? dialog.Chosen() : std::vector<std::string>();
}

std::optional<std::string> FrameworkChoosers::ChooseFolder(const FolderChooserRequest& request) {
    FolderChooserDialog dialog(request);
    if (dialog.DoModal() != IdOk) return std::nullopt;
    return dialog.Chosen();
}

std::optional<ColorRef> FrameworkChoosers::ChooseColor(const ColorChooserRequest& request) {
    ColorChooserDialog dialog(request);
    if (dialog.DoModal() != IdOk) return std::nullopt;
    return dialog.Chosen();
}

}  // namespace vq
