/*
 * Reads tags by plain substring search and lists the files of one folder that match a wildcard.
 * The tag readers work on the name alone and do not touch the disk. FindFirstFile is FindFiles
 * with a limit of one, its result put back under the caller's own drive and folder text.
 */
#include "project/KvFileNameTags.h"

#include <dirent.h>

#include <memory>

#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "platform/Path.h"

namespace {

constexpr double kSmallestOffset = 0.01;
constexpr double kMarkedValue = 10.0;
constexpr std::size_t kExtensionLength = 4;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool OnlySpace(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

// "*" any run of characters, "?" any one character, everything else itself.
bool MatchWildcard(std::string_view pattern, std::string_view name) {
    // `star` is the place of the last "*" met and `resume` the place in the name where the text
    // after its run is tried.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last "*" takes one more character and the rest of the pattern is
            // tried again. With "*b" and "abb", the run grows from "" to "a", where the first "b"
            // matches but a character is left over, then to "ab", which fits.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so the pattern matches only if nothing but "*" was left in it.
    return p == pattern.size();
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

int GetAxisTag(std::string_view name) {
    if (Contains(name, "_X")) return 1;
    if (Contains(name, "_Y")) return 2;
    return 0;
}

bool HasKTag(std::string_view name) {
    return Contains(name, "_K");
}

double GetTagValue(std::string_view name) {
    double value = 0;
    // "_FC_" has to be tested before the shorter marks, since a name that contains it contains
    // them as well.
    if (const auto at = name.find("_FC_"); at != std::string_view::npos) {
        const std::string_view rest = name.substr(at + 4);
        if (vq::ScanDouble(rest, value)) return value;
        // Other text after "_FC_" does not end the search: "A_FC_x_12" goes on to the loop below
        // and gives 12.
        if (OnlySpace(rest)) return 0;
    } else if (Contains(name, "_FC") || Contains(name, "_F")) {
        return kMarkedValue;
    }
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] != '_') continue;
        const char next = name[i + 1];
        // The check on the first character keeps out forms such as "_+5"; an underscore that
        // starts no number is passed over and the next one tried.
        if ((next == '-' || next == '.' || IsDigit(next)) &&
            vq::ScanDouble(name.substr(i + 1), value)) {
            return value;
        }
    }
    return 0;
}

bool GetOffsetTag(std::string_view name, double& xy, double& z) {
    xy = 0;
    z = 0;
    const auto at = name.find("_XY");
    if (at == std::string_view::npos) return false;
    const std::string_view rest = name.substr(at + 3);
    double value = 0;
    // Both results are still 0 when this refuses the name.
    if (!vq::ScanDouble(rest, value) || value < kSmallestOffset) return false;
    xy = value;
    z = value;
    // The "Z" may stand anywhere behind the tag, not just next to the number: "_XY2.5_AZ3" gives
    // 2.5 and 3.
    if (const auto zAt = rest.find('Z'); zAt != std::string_view::npos) {
        vq::ScanDouble(rest.substr(zAt + 1), z);
    }
    if (z < kSmallestOffset) z = xy;
    return true;
}

bool IsNameInList(std::string_view name, std::span<const std::string> names) {
    if (name.size() <= 3) return false;
    // Four characters are cut whatever they are, so "part.iges" is compared as "part." and does
    // not match "part".
    const std::string_view base =
        name.substr(0, name.size() >= kExtensionLength ? name.size() - kExtensionLength : 0);
    for (const std::string& listed : names) {
        if (vq::EqualsNoCase(base, listed)) return true;
    }
    return false;
}

std::vector<std::string> FindFiles(std::string_view pattern, int limit, std::string* title) {
    std::vector<std::string> found;
    const std::string folder = vq::FolderOf(pattern);
    const std::string namePattern = vq::FileNameOf(pattern);
    const std::string native = vq::ToNativePath(folder.empty() ? std::string(".") : folder);
    std::unique_ptr<DIR, DirCloser> dir(::opendir(native.c_str()));
    if (!dir || limit <= 0) return found;
    // readdir gives the folder's own order, which is the order the files are taken in.
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view file = entry->d_name;
        if (file == "." || file == ".." || !MatchWildcard(namePattern, file)) continue;
        const std::string path = vq::AppendPath(native, file);
        if (entry->d_type == DT_DIR) continue;
        // Some file systems do not report an entry's type; only then is the path itself looked up
        // to leave out folders.
        if (entry->d_type == DT_UNKNOWN && vq::FolderExists(path)) continue;
        // Set at the first match only, so the title keeps its old content when nothing is found.
        if (found.empty() && title) *title = vq::SplitPath(file).name;
        // A pattern without a folder gives bare file names, although the search itself runs in
        // ".".
        found.push_back(folder.empty() ? std::string(file) : path);
        if (static_cast<int>(found.size()) >= limit) break;
    }
    return found;
}

std::string FindFirstFile(std::string_view drive, std::string_view folder,
                          std::string_view namePattern) {
    const std::string pattern = std::string(drive) + std::string(folder) + std::string(namePattern);
    const std::vector<std::string> found = FindFiles(pattern, 1);
    if (found.empty()) return {};
    // The found path is in native form, so only its file name is used and the result keeps the
    // caller's spelling of the folder.
    return std::string(drive) + std::string(folder) + vq::FileNameOf(found.front());
}
