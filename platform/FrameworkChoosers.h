#pragma once

// The framework's own chooser dialogs as the chooser service: each choice runs its dialog
// modally on the window host. The GUI host provides it in the context while it lives.

#include "platform/Choosers.h"

namespace vq {

class FrameworkChoosers final : public ChooserService {
public:
    std::vector<std::string> ChooseFiles(const FileChooserRequest& request) override;
    std::optional<std::string> ChooseFolder(const FolderChooserRequest& request) override;
    std::optional<ColorRef> ChooseColor(const ColorChooserRequest& request) override;
};

}  // namespace vq
