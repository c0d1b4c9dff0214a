/*
 * Checks how a shape file's points turn into holder rows and how the holder is named and reset.
 * Each test writes a shape file into a temporary folder, reads it with ReadHolderShape and
 * compares the rows as pairs of z and diameter.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "clampconv/HolderShapeFile.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvHolder.h"

namespace {

using Rows = std::vector<std::pair<double, double>>;  // z, diameter

// Besides reducing the rows to pairs, it checks that each one is a plain circle of part 0 without
// a y size, so the comparisons need not repeat that.
Rows RowsOf(const KvHolder& holder) {
    Rows rows;
    for (const KvHolderSegment& row : holder.rows) {
        EXPECT_EQ(row.part, 0);
        EXPECT_EQ(row.kind, KvHolderSegment::kCircle);
        EXPECT_EQ(row.ySize, 0);
        rows.emplace_back(row.z, row.diameter);
    }
    return rows;
}

TEST(HolderShapeFile, PointsBecomeRowsWideningRunsBothEndsNarrowingsFolded) {
    struct Case {
        const char* text;
        Rows rows;
    };
    // In the third case only " 10\t0 trailing" and "12 5" count, giving z 0 with diameter 20 and z
    // 5 with diameter 24; "10,20" does not read as two numbers. The last case shows that a file
    // without points still reads successfully and merely leaves no rows.
    const Case cases[] = {
        {"#1 4\n10 0\n10 20\n15 20\n15 50\n", {{0, 20}, {20, 20}, {20, 30}, {50, 30}}},
        {"#1 4\n10 0\n10 20\n8 20\n8 30\n", {{0, 20}, {30, 20}}},
        // Header lines, empty lines and lines without two numbers are passed over.
        {"#5 3\n# comment 1 2\n\nabc\n10\n10,20\n 10\t0 trailing\r\n12 5\n", {{0, 20}, {5, 24}}},
        // Not finite: no point.
        {"inf 5\n10 nan\n10 0\n", {{0, 20}}},
        // More rows than the "#1" line announces: the holder grows.
        {"#1 2\n1 0\n2 1\n3 2\n4 3\n5 4\n6 5\n7 6\n8 7\n9 8\n10 9\n11 10\n12 11\n",
         {{0, 2},
          {1, 4},
          {2, 6},
          {3, 8},
          {4, 10},
          {5, 12},
          {6, 14},
          {7, 16},
          {8, 18},
          {9, 20},
          {10, 22},
          {11, 24}}},
        {"# nothing but comments\n", {}},
    };
    vqtest::TempFolder dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("shape.txt");
        ASSERT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(c.text).value()));
        KvHolder holder;
        ASSERT_TRUE(ReadHolderShape(path, holder)) << c.text;
        EXPECT_EQ(RowsOf(holder), c.rows) << c.text;
    }
}

TEST(HolderShapeFile, HolderIsNamedAfterTheFileAndKeepsNothingElse) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("BT40 ホルダ.v2.txt");
    ASSERT_TRUE(vq::WriteFileAtomically(path, "10 0\r\n"));
    KvHolder holder;
    // Values from an earlier use of the holder; a successful read must clear them, rows included.
    holder.minClamp = 20;
    holder.angle1 = 30;
    holder.rows.resize(3);
    ASSERT_TRUE(ReadHolderShape(path, holder));
    // Only the last extension is cut off, so ".v2" stays in the name.
    EXPECT_EQ(holder.name, "BT40 ホルダ.v2");
    EXPECT_EQ(holder.minClamp, 0);
    EXPECT_EQ(holder.angle1, 0);
    EXPECT_EQ(RowsOf(holder), (Rows{{0, 20}}));

    EXPECT_FALSE(ReadHolderShape(dir.File("missing.txt"), holder));
    // A failed read leaves the name of the previous holder in place.
    EXPECT_EQ(holder.name, "BT40 ホルダ.v2");
}

}  // namespace
