#pragma once

// The tools and holders the tool window's tests list: a two-flute cutter 60 mm long with a 10 mm
// edge, and a straight holder 40 mm high.

#include <string>

#include "tooling/KvHolder.h"
#include "tooling/KvToolRecord.h"

namespace vqtest {

inline KvToolRecord WindowTool(const std::string& name, int no, double diam,
                               const std::string& holder = {}) {
    KvToolRecord tool;
    tool.name = name;
    tool.no = no;
    tool.diam = diam;
    tool.length = 60;
    tool.edge = 10;
    tool.realLen = 30;
    tool.flute = 2;
    tool.holder = holder;
    return tool;
}

inline KvHolder WindowHolder(const std::string& name, double diameter) {
    KvHolder holder;
    holder.name = name;
    for (double z : {0.0, 40.0}) {
        KvHolderSegment row;
        row.z = z;
        row.diameter = diameter;
        holder.rows.push_back(row);
    }
    holder.UpdateSize();
    return holder;
}

}  // namespace vqtest
