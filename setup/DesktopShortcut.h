#pragma once

// The desktop shortcut: a Desktop Entry file (freedesktop.org Desktop Entry Specification) on
// the user's desktop. The format fixes UTF-8 with line feeds, so this file is not written in
// CP932 like the suite's own files.

#include <string>
#include <string_view>

namespace vqsetup {

// One argument of an Exec line as the file holds it: quoted in double quotes, with '"', '`',
// '$' and '\' escaped by a backslash, '%' doubled, and then the escapes of a string value
// applied ("\\" for a backslash, "\n", "\t", "\r"): the path /a b/x$ is written as
// "/a b/x\\$" (with its quotes).
std::string QuoteExecArgument(std::string_view argument);

// A string value: "\\" for a backslash, "\n", "\t" and "\r" for those characters.
std::string EscapeStringValue(std::string_view text);

}  // namespace vqsetup

// Writes a shortcut that starts target in workingFolder, named after description, at linkPath
// (replaced atomically; mode 0755, which desktops ask of launchers on the desktop). 1 on success,
// 0 otherwise.
int CreateDesktopShortcut(const std::string& target, const std::string& workingFolder,
                          const std::string& description, const std::string& linkPath);
