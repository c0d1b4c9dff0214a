#include "shell/app/KvDocumentOpener.h"

#include "platform/Process.h"

bool KvDesktopOpener::Open(const std::string& path) {
    const std::string desktop = vq::FindProgramInPath("xdg-open");
    return !desktop.empty() && vq::StartDetached({desktop, path});
}
