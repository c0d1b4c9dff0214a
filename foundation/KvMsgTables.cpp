/*
 * Resolves catalogue names to numbers at run time and turns numbers back into names for
 * diagnostics.
 */
#include "foundation/KvMsgTables.h"

std::optional<MsgId> FindMsgId(std::string_view group, std::string_view member) {
    int g = FindMsgGroupIndex(group);
    // An unknown group gives g = -1, which FindMsgMemberIndex answers with -1, so the one check
    // below covers both names.
    int m = FindMsgMemberIndex(g, member);
    if (m < 0) return std::nullopt;
    return MsgId{g, m};
}

std::string MsgIdName(MsgId id) {
    // The range tests precede the indexing, since a MsgId can hold any numbers.
    if (id.group >= 0 && id.group < kMsgGroupCount && id.member >= 0 &&
        id.member < kMsgMaxMembers && !kMsgGroups[id.group].members[id.member].empty()) {
        const MsgGroupInfo& info = kMsgGroups[id.group];
        return std::string(info.name) + "/" + std::string(info.members[id.member]);
    }
    return std::to_string(id.group) + ":" + std::to_string(id.member);
}
