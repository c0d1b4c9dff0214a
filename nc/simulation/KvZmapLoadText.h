#pragma once

// Why a work or product Z-map file was not read, as the messages that name the file add it on a
// line of their own: what the path named, or what in the file is wrong.

#include <string>

class KvZmap2;

// The reason of the map's last failed read, one sentence; empty after a read that succeeded.
std::string ZmapLoadProblemText(const KvZmap2& map);
