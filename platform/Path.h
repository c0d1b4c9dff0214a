#pragma once

// Paths inside the program use "/". Paths read from stored files may use "\" and a drive prefix
// such as "C:"; the split accepts both separators and the native form drops the drive.

#include <optional>
#include <string>
#include <string_view>

namespace vq {

// The four parts of a path, the way the suite's file naming expects them:
// "C:\x\y.prj" gives drive "C:", folder "/x/", name "y", ext ".prj". The folder ends with "/"
// when it is not empty; the extension keeps its dot and starts at the last dot of the name.
struct PathParts {
    std::string drive;
    std::string folder;
    std::string name;
    std::string ext;
};

PathParts SplitPath(std::string_view path);

// Joins the parts; a missing "/" after the folder and a missing "." before the extension are
// added.
std::string JoinPath(std::string_view drive, std::string_view folder, std::string_view name,
                     std::string_view ext);
std::string JoinPath(const PathParts& parts);

// "\" becomes "/".
std::string WithForwardSlashes(std::string_view path);

// The stored path as a native path: separators converted and a drive prefix dropped.
std::string ToNativePath(std::string_view storedPath);

// Drive and folder of a path ("" when it has none), ending with "/".
std::string FolderOf(std::string_view path);

// Name and extension of a path.
std::string FileNameOf(std::string_view path);

// Joins a folder and a relative name with exactly one "/" between them.
std::string AppendPath(std::string_view folder, std::string_view name);

// True when the path lies in the folder or below it once "." and ".." are resolved and the
// symbolic links that exist are followed: a file written at the path stays inside the folder.
bool IsInsideFolder(std::string_view path, std::string_view folder);

// True when the two texts are equal with ASCII letters compared without regard to case, as
// names on the machine's file systems and extensions are ("A.REQ" and "a.req").
bool EqualsNoCase(std::string_view a, std::string_view b);

// Finds an existing file: the path itself, else a file in the same folder whose name matches
// without regard to ASCII case ("A.PRB" for "a.prb"). nullopt when there is neither.
std::optional<std::string> FindFileNoCase(std::string_view path);

// The path of the running program's file.
std::string RunningProgramPath();

}  // namespace vq
