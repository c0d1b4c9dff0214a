/*
 * Looks the desktop's opener up anew at each call and starts it detached; success means started,
 * not that the document was shown.
 */
#include "shell/app/KvDocumentOpener.h"

#include "platform/Process.h"

namespace {

constexpr const char* kDesktopOpener = "xdg-open";

}  // namespace

bool KvDesktopOpener::Open(const std::string& path) {
    const std::string desktop = vq::FindProgramInPath(kDesktopOpener);
    return !desktop.empty() && vq::StartDetached({desktop, path});
}

bool KvDesktopOpener::Installed() const {
    return !vq::FindProgramInPath(kDesktopOpener).empty();
}
