#pragma once

// The tool types: the TYPE of a tool record, from which the tool assembly builds its cutters.
// Classes that speak of them take the names in with `using enum KvToolType::Code`, so that
// KvToolRecord::kBall and KvToolAssembly::kBall are one value.

struct KvToolType {
    enum Code : int {
        kFlat = 0,
        kBall = 1,
        kCornerRadius = 2,
        kDrill = 3,
        kChamfer = 4,
        kTaper = 5,
        kRoundInsert = 6,
        kSquareInsert = 7,
        kLensBarrel = 8,
    };
};
