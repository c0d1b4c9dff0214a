#include "tooling/KvLibraryFiles.h"

#include <filesystem>
#include <system_error>

#include "foundation/KvHostServices.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

std::string LibraryFilePath(std::string_view extension) {
    const KvProjectServices* project = vq::Context().Find<KvProjectServices>();
    if (project && project->GetOwnToolFile() != 0 && !project->GetPath().empty()) {
        return vq::AppendPath(project->GetFolder(), project->GetName() + std::string(extension));
    }
    return SharedLibraryPath(extension);
}

std::string SharedLibraryPath(std::string_view extension) {
    const KvProjectServices* project = vq::Context().Find<KvProjectServices>();
    std::string folder = project ? project->GetToolFolder() : std::string();
    if (folder.empty()) folder = vq::Context().Get<KvParam>().toolFolder;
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
    if (!error && backupSize >= size) return true;
    const std::optional<std::string> bytes = vq::ReadWholeFile(path);
    return bytes && vq::WriteFileAtomically(backup, *bytes);
}
