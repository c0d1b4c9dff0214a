/*
 * Splits, joins and compares paths as text, and looks at the file system to test containment, find
 * a file and locate the running program. SplitPath is the base: FolderOf and FileNameOf each
 * rejoin two of its four parts, and FindFileNoCase takes its search folder and wanted name from
 * them. Both separators are accepted on input, and folders come out with "/". No state is kept
 * between calls.
 */
#include "platform/Path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vq {
namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool HasDrive(std::string_view path) {
    // isalpha is undefined for negative values, hence the cast for bytes above 127.
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

bool IsRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts; a folder does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string WithForwardSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    // The drive goes first, so "C:y.prj" gives an empty folder and the name "y".
    if (HasDrive(path)) {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    std::size_t lastSep = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i])) lastSep = i;
    }
    std::string_view file = path;
    if (lastSep != std::string_view::npos) {
        parts.folder = WithForwardSlashes(path.substr(0, lastSep + 1));
        file = path.substr(lastSep + 1);
    }
    // Only the part after the last separator is searched, so a dot in a folder name starts no
    // extension. "a.tar.gz" gives "a.tar" and ".gz"; ".req" gives an empty name and the extension
    // ".req".
    std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = std::string(file);
    } else {
        parts.name = std::string(file.substr(0, dot));
        parts.ext = std::string(file.substr(dot));
    }
    return parts;
}

std::string JoinPath(std::string_view drive, std::string_view folder, std::string_view name,
                     std::string_view ext) {
    std::string out(drive);
    out += WithForwardSlashes(folder);
    // An empty folder gets no "/", which would turn a relative path into one from the root.
    if (!folder.empty() && !IsSeparator(folder.back())) out += '/';
    out += name;
    if (!ext.empty()) {
        if (ext.front() != '.') out += '.';
        out += ext;
    }
    return out;
}

std::string JoinPath(const PathParts& parts) {
    return JoinPath(parts.drive, parts.folder, parts.name, parts.ext);
}

std::string ToNativePath(std::string_view storedPath) {
    // "C:\x\y" becomes "/x/y", but "C:y" becomes the relative "y".
    if (HasDrive(storedPath)) storedPath.remove_prefix(2);
    return WithForwardSlashes(storedPath);
}

bool IsInsideFolder(std::string_view path, std::string_view folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The weak form accepts a path whose last parts do not exist yet, such as a file about to be
    // written.
    const fs::path inner = fs::weakly_canonical(fs::absolute(fs::path(path), error), error);
    if (error) return false;
    const fs::path outer = fs::weakly_canonical(fs::absolute(fs::path(folder), error), error);
    if (error) return false;
    // "/a/b/" ends in an empty name, which no path below it has at that place.
    auto outerEnd = outer.end();
    // The root "/" has no file name either, but its only element must stay in the comparison.
    if (outer.has_relative_path() && !outer.has_filename()) --outerEnd;
    const auto [stop, at] = std::mismatch(outer.begin(), outerEnd, inner.begin(), inner.end());
    // Whole path elements are compared, so "/a/bc" is not inside "/a/b". Something must also be
    // left of the inner path: "/a/b" is not inside itself.
    return stop == outerEnd && at != inner.end();
}

std::string FolderOf(std::string_view path) {
    PathParts parts = SplitPath(path);
    return parts.drive + parts.folder;
}

std::string FileNameOf(std::string_view path) {
    PathParts parts = SplitPath(path);
    return parts.name + parts.ext;
}

std::string AppendPath(std::string_view folder, std::string_view name) {
    std::string out = WithForwardSlashes(folder);
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    // An empty folder leaves the name relative, its leading separators already removed.
    if (!out.empty() && out.back() != '/') out += '/';
    out += WithForwardSlashes(name);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Bytes outside A to Z stay as they are, whatever the locale, so accented letters must
        // match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Only the file name is matched loosely; the folder must be spelled as it is on disk. With several
// matches the first one readdir returns wins, and that order is not defined.
std::optional<std::string> FindFileNoCase(std::string_view path) {
    std::string native = WithForwardSlashes(path);
    if (IsRegularFile(native)) return native;
    std::string folder = FolderOf(native);
    std::string wanted = FileNameOf(native);
    // opendir fails on an empty name, so a bare file name searches the current folder. The pointer
    // closes the folder on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                            ::closedir);
    if (!dir) return std::nullopt;
    while (dirent* entry = ::readdir(dir.get())) {
        if (::strcasecmp(entry->d_name, wanted.c_str()) != 0) continue;
        std::string candidate = folder + entry->d_name;
        // A folder with a matching name is passed over and the search goes on.
        if (IsRegularFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string RunningProgramPath() {
    std::string buffer(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0) return {};
    // readlink writes no terminating zero; its count alone gives the length.
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

}  // namespace vq
