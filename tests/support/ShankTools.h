#pragma once

// Tool records the cutter and shank tests build from: a plain flat cutter and one whose neck
// widens into a tapered shank.

#include "tooling/KvToolRecord.h"

namespace vqtest {

// A flat cutter of the diameter, edge length and stick-out, 40 mm longer in all.
inline KvToolRecord FlatTool(double diameter, double edge, double realLen) {
    KvToolRecord tool;
    tool.name = "FLAT";
    tool.type = KvToolRecord::kFlat;
    tool.diam = diameter;
    tool.edge = edge;
    tool.realLen = realLen;
    tool.length = realLen + 40;
    tool.flute = 2;
    return tool;
}

// A D6 cutter on a neck that widens into a 10 mm shank from 20 mm above the tip.
inline KvToolRecord TaperTool(double angle) {
    KvToolRecord tool = FlatTool(6, 8, 60);
    tool.tType = KvToolRecord::kTaperShank;
    tool.tStart = 20;
    tool.tDiam = 10;
    tool.tAng = angle;
    return tool;
}

}  // namespace vqtest
