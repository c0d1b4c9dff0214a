#pragma once

// The tool and holder the calculation tests cut with: a cutter with a 20 mm edge reaching 40 mm
// out of an 80 mm body, two flutes at 8000 rpm, in a straight holder 40 mm wide and 50 mm high.

#include <string>
#include <utility>

#include "tooling/KvHolder.h"
#include "tooling/KvToolRecord.h"

namespace vqtest {

inline KvToolRecord CalcTestTool(const std::string& name, int type, double diameter, double radius,
                                 const std::string& holder) {
    KvToolRecord tool;
    tool.name = name;
    tool.holder = holder;
    tool.type = type;
    tool.diam = diameter;
    tool.rad = radius;
    tool.edge = 20;
    tool.realLen = 40;
    tool.length = 80;
    tool.flute = 2;
    tool.volSpin = 8000;
    return tool;
}

inline KvHolder StraightHolder(const std::string& name) {
    KvHolder holder;
    holder.name = name;
    for (auto [z, d] : {std::pair{0.0, 40.0}, std::pair{50.0, 40.0}}) {
        KvHolderSegment& row = holder.rows.emplace_back();
        row.z = z;
        row.diameter = d;
    }
    return holder;
}

}  // namespace vqtest
