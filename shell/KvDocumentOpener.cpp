/*
 * An opener found in the context has the last word: its false is returned, and xdg-open is not
 * tried after it.
 */
#include "shell/KvDocumentOpener.h"

#include "platform/AppContext.h"
#include "platform/Process.h"

bool OpenDocument(const std::string& path) {
    if (KvDocumentOpener* opener = vq::Context().Find<KvDocumentOpener>()) {
        return opener->Open(path);
    }
    const std::string desktop = vq::FindProgramInPath("xdg-open");
    return !desktop.empty() && vq::StartDetached({desktop, path});
}
