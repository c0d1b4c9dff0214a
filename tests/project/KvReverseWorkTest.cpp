// The reverse-side work: a small work map turned over about a centre, against maps written out
// by hand, and the names and paths proposed beside a work file.

#include <gtest/gtest.h>

#include <string>

#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "project/KvReverseWork.h"
#include "tests/support/ZmapText.h"

namespace {

void ReverseFixture(const std::string& name, KvZmap2& map) {
    const std::string path = std::string(VARNQUIL_TEST_DATA_DIR) + "/reverse/" + name;
    EXPECT_TRUE(vqtest::ReadZmapText(vq::ReadWholeFile(path).value_or(""), map)) << path;
}

// The fixture's text without its comment lines.
std::string ReverseFixtureText(const std::string& name) {
    KvZmap2 map;
    ReverseFixture(name, map);
    return vqtest::ZmapText(map);
}

TEST(KvReverseWorkTest, TheWorkTurnsOverIntoFullColumnsMirroredInX) {
    KvZmap2 work;
    ReverseFixture("work.txt", work);
    const KvReverseCentre proposed = ProposedReverseCentre(work);
    EXPECT_DOUBLE_EQ(proposed.x, 10);
    EXPECT_DOUBLE_EQ(proposed.y, -4);
    EXPECT_DOUBLE_EQ(proposed.z, 3.5);
    struct Case {
        KvReverseCentre centre;
        const char* expected;
    };
    const Case cases[] = {{proposed, "proposed.txt"}, {{0, 7, 10}, "centre-0-10.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        KvZmap2 reverse;
        ASSERT_TRUE(MakeReverseWork(work, c.centre, reverse));
        EXPECT_EQ(vqtest::ZmapText(reverse), ReverseFixtureText(c.expected));
        // Empty cells lie on the new base, not merely shown as empty.
        EXPECT_FLOAT_EQ(reverse.Heights()[reverse.Index(1, 0)], reverse.Header().baseZ);
    }
    KvZmap2 none;
    KvZmap2 untouched;
    EXPECT_FALSE(MakeReverseWork(none, proposed, untouched));
}

TEST(KvReverseWorkTest, NamesAndPathsStayBesideTheWorkFile) {
    const std::string work = "/jobs/A12/part.zmp";
    EXPECT_EQ(ProposedReverseName(work), "part-R");
    EXPECT_EQ(ReverseWorkPath(work, "part-R"), "/jobs/A12/part-R.zmp");
    EXPECT_EQ(ReverseResultPath(work, "part-R"), "/jobs/A12/part-R-00.zmp");
    // The work file's own extension is kept, whatever its case.
    EXPECT_EQ(ReverseWorkPath("/w/Stock.ZMP", "back"), "/w/back.ZMP");
}

}  // namespace
