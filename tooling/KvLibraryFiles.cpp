/*
 * Builds library paths from the project's answers or the shared folder without checking that the
 * file exists; only KeepLargestBackup touches the disk.
 */
#include "tooling/KvLibraryFiles.h"

#include <filesystem>
#include <system_error>

#include "foundation/KvRegistry.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

std::string LibraryFilePath(const KvLibraryPlace& place, std::string_view extension) {
    const KvToolProjectServices* project = place.project;
    // A project not yet saved has no path to put files beside, so it uses the shared file even
    // when its own-file flag is set.
    if (project && project->GetOwnToolFile() != 0 && !project->GetPath().empty()) {
        return vq::AppendPath(project->GetFolder(), project->GetName() + std::string(extension));
    }
    return SharedLibraryPath(place, extension);
}

std::string SharedLibraryPath(const KvLibraryPlace& place, std::string_view extension) {
    std::string folder = place.project ? place.project->GetToolFolder() : std::string();
    if (folder.empty()) folder = place.toolFolder;
    return vq::AppendPath(folder, std::string(GetProductName()) + std::string(extension));
}

std::string BackupPathOf(const std::string& path) {
    vq::PathParts parts = vq::SplitPath(path);
    parts.name += "Max";
    return vq::JoinPath(parts);
}

bool KeepLargestBackup(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return true;  // nothing to keep
    const std::string backup = BackupPathOf(path);
    const auto backupSize = std::filesystem::file_size(backup, error);
    // With no backup yet, file_size sets error and returns the largest unsigned value; without the
    // error test that would pass as big enough and no first backup would be made.
    if (!error && backupSize >= size) return true;
    const std::optional<std::string> bytes = vq::ReadWholeFile(path);
    return bytes && vq::WriteFileAtomically(backup, *bytes);
}
