#pragma once

// Where the entries of a package land. Entry names come from the package, which is outside
// input: a name is taken apart into folder levels ("\" and "/" both separate them) and refused
// when it could reach outside its target folder. Below the target folder every level is walked
// without following links: a level must be a real folder, and its resolved path must still lie
// inside the target folder. So neither a crafted name nor a link inside the target folder lets
// the installer write anywhere else.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vqsetup {

// The levels of an entry name ("a\b.txt" gives {"a", "b.txt"}); empty levels and "." are
// dropped. nullopt for a name that is empty, absolute ("/x", "\x", "C:x"), holds a ".." level or
// a zero byte, or has no level left.
std::optional<std::vector<std::string>> SplitEntryName(std::string_view name);

// True for a name of one level that stays in its folder: not empty, ".", ".." and without "/",
// "\" or a zero byte (the application name that names the main program and its backup).
bool IsPlainFileName(std::string_view name);

class TargetFolder {
public:
    // base: an absolute folder; links in the base itself are the user's choice and followed.
    explicit TargetFolder(std::string base);

    const std::string& Base() const { return base_; }

    // The path of an entry whose folder levels exist as real folders inside the base; nullopt
    // when a level is missing, a link or not a folder, or resolves outside the base.
    std::optional<std::string> EntryPath(std::span<const std::string> levels) const;
    // Creates the entry's last level as a folder when it is not there; the levels above must
    // exist. True when a real folder stands there afterwards.
    bool MakeFolder(std::span<const std::string> levels) const;
    // True when anything (a file, a folder, a link) already has the entry's name.
    bool Exists(std::span<const std::string> levels) const;

private:
    // The checked folder that holds the entry.
    std::optional<std::string> ParentFolder(std::span<const std::string> levels) const;
    bool InsideBase(const std::string& folder) const;

    std::string base_;
};

}  // namespace vqsetup
