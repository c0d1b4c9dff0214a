#pragma once

// The file paths of a text/uri-list, the form in which files dropped on the window arrive:
// one URI a line (CR LF or LF), "#" lines are comments. Only local files count ("file:" with no
// host or "localhost"); their escapes (%20) are decoded. Anything else is skipped.

#include <string>
#include <string_view>
#include <vector>

namespace vq {

std::vector<std::string> PathsOfUriList(std::string_view uriList);

}  // namespace vq
