/*
 * Runs one folder choice at a time. The Browse calls first clear the previous start and result,
 * then DoBrowse resolves the folder ids, asks the chooser and keeps the answer for the getters.
 * Title and root folder come from Setup and last across runs.
 */
#include "foundation/CBrowseFolderDialog.h"

#include <cstring>

#include "platform/Choosers.h"
#include "platform/Encoding.h"

namespace {

constexpr std::size_t kTitleBytes = 255;

}  // namespace

CBrowseFolderDialog::CBrowseFolderDialog(unsigned flags, const char* title, int rootFolderId) {
    Reset();
    Setup(flags, title, rootFolderId);
}

// Every folder here is a file-system folder, so the flags choose nothing.
void CBrowseFolderDialog::Setup(unsigned, const char* title, int rootFolderId) {
    rootFolderId_ = rootFolderId;
    // A null title keeps the one already set.
    if (title) title_ = vq::CutToCp932Bytes(title, kTitleBytes);
}

int CBrowseFolderDialog::GetPathBuffer(std::span<char> buffer, int which) const {
    // Without this, size() - 1 below would wrap around.
    if (buffer.empty()) return 0;
    const std::string& source = which == 1 ? resultPath_ : displayName_;
    // Cut on a character boundary: never half a UTF-8 sequence.
    std::size_t length = 0;
    while (length < source.size()) {
        const std::size_t next =
            length + vq::Utf8SequenceLength(static_cast<unsigned char>(source[length]));
        // With a 5-byte buffer and two 3-byte characters, the first fits (3) and the second (6 >
        // 4) does not, so 3 bytes are copied. The second test stops at a sequence cut short by the
        // end of the source.
        if (next > buffer.size() - 1 || next > source.size()) break;
        length = next;
    }
    std::memcpy(buffer.data(), source.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

void CBrowseFolderDialog::GetPath(std::string& out, int which) const {
    out = which == 1 ? resultPath_ : displayName_;
}

int CBrowseFolderDialog::Browse() {
    Reset();
    return DoBrowse();
}

int CBrowseFolderDialog::BrowseFromFolder(int initialFolderId) {
    Reset();
    initialFolderId_ = initialFolderId;
    return DoBrowse();
}

int CBrowseFolderDialog::BrowseFromPath(const char* initialPath) {
    Reset();
    if (initialPath) initialPath_ = initialPath;
    return DoBrowse();
}

void CBrowseFolderDialog::Reset() {
    initialFolderId_ = 0;
    initialPath_.clear();
    resultPath_.clear();
    displayName_.clear();
}

int CBrowseFolderDialog::DoBrowse() {
    vq::FolderChooserRequest request;
    std::string initialFolder;
    if (!GetSpecialFolder(rootFolderId_, request.rootFolder) ||
        !GetSpecialFolder(initialFolderId_, initialFolder)) {
        return -1;
    }
    request.title = title_;
    // A start path wins over the start folder id.
    request.initialFolder = initialPath_.empty() ? initialFolder : initialPath_;
    std::optional<std::string> chosen = vq::ChooseFolder(request);
    // After a cancel through a Browse call, both results are still empty from Reset.
    if (!chosen) return 2;
    resultPath_ = *chosen;
    const std::size_t slash = resultPath_.find_last_of('/');
    // "/work/parts" shows as "parts"; a path ending in a slash, such as "/", is shown whole, as
    // its last part would be empty.
    displayName_ = slash == std::string::npos || slash + 1 == resultPath_.size()
                       ? resultPath_
                       : resultPath_.substr(slash + 1);
    return 1;
}

bool CBrowseFolderDialog::GetSpecialFolder(int folderId, std::string& path) const {
    path.clear();
    // Any other id makes DoBrowse return -1 before the chooser opens, unless a derived class
    // resolves it.
    return folderId == 0;
}
