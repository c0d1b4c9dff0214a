#pragma once

// The programmed feeds of a program, grouped as interpretation leaves them for the feed
// optimisation and the calculation panel.

#include <span>

class KvNCData;

// Up to n groups of programmed cutting feeds (within 50 of each other) with their lengths,
// longest first; sets the program's baseFeed and baseIndex. 1, or 0 when the program has no
// cutting feed.
int CollectFeeds(KvNCData& program, int n, std::span<int> feeds, std::span<double> lengths,
                 int& baseIndex);
