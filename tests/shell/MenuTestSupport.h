#pragma once

// A loaded message catalogue for menu and tool bar tests: ten filler groups make it count as
// complete, and every member of group 50 reads "M<member>".

#include <string>

#include "foundation/KvMsgCatalog.h"
#include "foundation/KvMsgTables.h"

namespace vqtest {

inline std::string MenuCatalogueBytes() {
    std::string bytes;
    for (int g = 0; g < 10; ++g) {
        bytes += "SEGMENT " + std::string(kMsgGroups[g].name) + "\n";
        for (std::string_view key : kMsgGroups[g].members) {
            if (!key.empty()) bytes += std::string(key) + " = text\n";
        }
        bytes += "SEGMENT END\n";
    }
    bytes += "SEGMENT MENU\n";
    for (int m = 0; m < kMsgMaxMembers; ++m) {
        std::string_view key = kMsgGroups[50].members[m];
        if (!key.empty()) bytes += std::string(key) + " = M" + std::to_string(m) + "\n";
    }
    return bytes + "SEGMENT END\n";
}

}  // namespace vqtest
