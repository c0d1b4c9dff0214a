/*
 * Turns package entry names into paths below one base folder. SplitEntryName takes a name apart
 * without touching the disk; the methods of TargetFolder take those levels and look at the disk,
 * keeping nothing they find between calls. EntryPath, MakeFolder and Exists all go through
 * ParentFolder, so the folders above an entry must be created before it, outermost first.
 */
#include "setup/TargetFolder.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace vqsetup {
namespace {

std::optional<std::string> RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, so InsideBase refuses a missing folder.
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

bool IsRealFolder(const std::string& path) {
    struct stat st {};
    // lstat does not follow a link, so a link to a folder is no real folder here.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::optional<std::vector<std::string>> SplitEntryName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    if (name[0] == '/' || name[0] == '\\') return std::nullopt;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        return std::nullopt;
    }
    std::vector<std::string> levels;
    std::size_t start = 0;
    // The bound includes the end, so "a/" yields an empty last level, which is dropped like the
    // one in "a//b".
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view level = name.substr(start, end - start);
        if (level == "..") return std::nullopt;
        if (!level.empty() && level != ".") levels.emplace_back(level);
        start = end + 1;
    }
    if (levels.empty()) return std::nullopt;
    return levels;
}

bool IsPlainFileName(std::string_view name) {
    // The length 3 is given because the zero byte would otherwise end the string.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

TargetFolder::TargetFolder(std::string base) : base_(std::move(base)) {
    while (base_.size() > 1 && base_.back() == '/') base_.pop_back();
}

bool TargetFolder::InsideBase(const std::string& folder) const {
    const std::optional<std::string> base = RealPath(base_);
    const std::optional<std::string> real = RealPath(folder);
    if (!base || !real) return false;
    if (*base == "/" || *real == *base) return true;
    // The slash test keeps /a/bc from passing as a folder inside /a/b.
    return real->size() > base->size() && real->compare(0, base->size(), *base) == 0 &&
           (*real)[base->size()] == '/';
}

std::optional<std::string> TargetFolder::ParentFolder(std::span<const std::string> levels) const {
    if (levels.empty()) return std::nullopt;
    std::string folder = base_;
    // The last level is left out, as it may not exist yet. For a name of one level the folder is
    // the base itself.
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
        folder = Join(folder, levels[i]);
        if (!IsRealFolder(folder)) return std::nullopt;
    }
    if (!InsideBase(folder)) return std::nullopt;
    return folder;
}

std::optional<std::string> TargetFolder::EntryPath(std::span<const std::string> levels) const {
    std::optional<std::string> folder = ParentFolder(levels);
    if (!folder) return std::nullopt;
    return Join(*folder, levels.back());
}

bool TargetFolder::MakeFolder(std::span<const std::string> levels) const {
    const std::optional<std::string> path = EntryPath(levels);
    if (!path) return false;
    struct stat st {};
    // An entry that already exists is no error here; the check below decides whether it is a real
    // folder.
    if (::lstat(path->c_str(), &st) != 0 && ::mkdir(path->c_str(), 0777) != 0) return false;
    return IsRealFolder(*path) && InsideBase(*path);
}

bool TargetFolder::Exists(std::span<const std::string> levels) const {
    const std::optional<std::string> path = EntryPath(levels);
    struct stat st {};
    return path && ::lstat(path->c_str(), &st) == 0;
}

}  // namespace vqsetup
