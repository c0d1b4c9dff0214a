#pragma once

// The folder picker behind every button that chooses a folder. Callers construct it with flags
// 1, no title and root 0, call BrowseFromPath with the folder their edit field shows, and on 1
// take GetPath(…, 1) into that field. It runs the framework's folder chooser (vq::ChooseFolder).

#include <span>
#include <string>

class CBrowseFolderDialog {
public:
    // Browse flags: only file-system folders can be chosen (the only kind there is here).
    static constexpr unsigned kFileSystemOnly = 1;

    // Special folders: 0 is the top of the folder tree (no restriction, no initial folder).
    explicit CBrowseFolderDialog(unsigned flags = kFileSystemOnly, const char* title = nullptr,
                                 int rootFolderId = 0);
    virtual ~CBrowseFolderDialog() = default;

    void Setup(unsigned flags, const char* title, int rootFolderId);
    // Copies the chosen path (which = 1) or its display name into the buffer, at most
    // buffer.size() - 1 bytes (whole characters) and a terminating zero; returns the bytes
    // copied, 0 when there is nothing to copy.
    int GetPathBuffer(std::span<char> buffer, int which) const;
    // The chosen path (which = 1) or its display name (the folder's own name).
    void GetPath(std::string& out, int which) const;

    // 1 chosen, 2 cancelled, -1 when a special folder could not be resolved.
    int Browse();
    int BrowseFromFolder(int initialFolderId);
    int BrowseFromPath(const char* initialPath);
    void Reset();
    int DoBrowse();

protected:
    // The folder of a special-folder id; id 0 gives the empty path (no restriction). False when
    // the id cannot be resolved.
    virtual bool GetSpecialFolder(int folderId, std::string& path) const;

private:
    std::string title_;
    int rootFolderId_ = 0;
    int initialFolderId_ = 0;
    std::string initialPath_;
    std::string resultPath_;
    std::string displayName_;
};
