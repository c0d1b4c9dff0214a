/*
 * Builds the text of a desktop entry, with values escaped for the file format and the program path
 * additionally quoted for Exec, then writes it and makes it executable.
 */
#include "setup/DesktopShortcut.h"

#include <sys/stat.h>

#include "platform/FileIo.h"

namespace vqsetup {

std::string EscapeStringValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string QuoteExecArgument(std::string_view argument) {
    // Quoting always: every reserved character (blanks, quotes, "$", "~", ";" ...) is then safe.
    std::string quoted = "\"";
    for (char c : argument) {
        // Quoting comes first and the string escapes are applied to its result, so one backslash
        // in a path becomes two here and four in the file.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '%') {
            // A single percent sign would start a field code in an Exec line.
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return EscapeStringValue(quoted);
}

}  // namespace vqsetup

int CreateDesktopShortcut(const std::string& target, const std::string& workingFolder,
                          const std::string& description, const std::string& linkPath) {
    using vqsetup::EscapeStringValue;
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=" +
        EscapeStringValue(description) +
        "\n"
        "Exec=" +
        vqsetup::QuoteExecArgument(target) +
        "\n"
        "Path=" +
        EscapeStringValue(workingFolder) +
        "\n"
        "Terminal=false\n";
    if (!vq::WriteFileAtomically(linkPath, entry)) return 0;
    // The mode is set by name, so the file must already be in place. If this fails the result is 0
    // although the shortcut exists.
    return ::chmod(linkPath.c_str(), 0755) == 0 ? 1 : 0;
}
