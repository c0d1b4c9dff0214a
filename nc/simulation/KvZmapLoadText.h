#pragma once

// Why a work or product Z-map file was not read, as the messages that name the file add it on a
// line of their own: what the path named, or what in the file is wrong.

#include <string>

class KvZmap2;

// The reason of the map's last failed read, one sentence; empty after a read that succeeded
// and for a file that is not there, which the message naming it says well enough.
std::string ZmapLoadProblemText(const KvZmap2& map);
// The message with the reason on a line of its own after it, when there is one.
std::string WithZmapLoadProblem(const std::string& message, const KvZmap2& map);
