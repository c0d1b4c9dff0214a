/*
 * Checks the polygon table KvPolFile: how it stores triangles in blocks, derives normals, bounds
 * and growth from them, and loads them from a file. Tests fill a table in memory, or build the
 * bytes of a polygon file with PolygonFile, write them into a temporary folder and load them back,
 * so the layout built here and the one the loader reads must agree. A file that cannot be used is
 * expected to give 0 and an empty table. The last test catches the table's trace through a sink
 * provided to an application context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "geometry/KvPolFile.h"
#include "platform/AppContext.h"
#include "platform/TraceSink.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opening for output truncates, so a test can reuse one file name from case to case. The stream
// closes on return, which puts the bytes in the file before a table opens it.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Callers keep offset + 4 within b. Copying bytes works at any offset, aligned or not.
void PutInt(Bytes& b, std::size_t offset, std::int32_t value) {
    std::memcpy(&b[offset], &value, 4);  // the host is little-endian, like the file
}

// Texts are joined without a separator, so the line breaks a test finds here were sent by the
// table itself.
struct RecordingTrace : vq::TraceSink {
    void TraceText(std::string_view text, bool) override { lines += text; }
    std::string lines;
};

float Length(const Vec3f& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST(KvPolFile, GrowsBlockByBlockWithoutMovingRecords) {
    KvPolFile table;
    EXPECT_FALSE(table.HasData());
    // Fills the first block to its last record, with the attribute equal to the index, so the next
    // triangle added has to open a second block.
    for (int i = 0; i < KvPolFile::kBlockRecords; ++i) {
        const float x = static_cast<float>(i);
        ASSERT_EQ(table.AddTriangle(i, {x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}), 1);
    }
    EXPECT_EQ(table.Blocks(), 1);
    // Taken before the second block exists and compared afterwards: a table that grew by
    // reallocating one array could move record 0 and leave such pointers dangling.
    const KvPolTriangle* first = &table.Record(0);
    ASSERT_EQ(table.AddTriangle(-1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1);
    EXPECT_EQ(table.Blocks(), 2);
    EXPECT_EQ(table.Capacity(), 2 * KvPolFile::kBlockRecords);
    EXPECT_EQ(table.Count(), KvPolFile::kBlockRecords + 1);
    EXPECT_EQ(&table.Record(0), first);
    EXPECT_EQ(table.Record(65535).attribute, 65535);
    EXPECT_EQ(table.Record(65536).attribute, -1);
    EXPECT_EQ(table.BlockCount(1), 1);

    // Clearing drops the records but keeps both blocks for reuse, whereas a failed load frees
    // them.
    table.Clear();
    EXPECT_FALSE(table.HasData());
    EXPECT_EQ(table.Blocks(), 2);
}

// The sweeps append records by a pointer into the first block: they must stay the table's own
// records when it has no block yet, beyond the first block, and once its blocks were freed (a
// load that failed) or made anew (a reserve).
TEST(KvPolFile, AppendedRecordsAreTheTablesOwnThroughGrowthAndFreedBlocks) {
    vqtest::TempFolder dir;
    KvPolFile table;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The bound is inclusive: 65537 appends, so the last record lands in the second block.
        for (int i = 0; i <= KvPolFile::kBlockRecords; ++i) {
            KvPolTriangle* record = table.AppendRecord();
            ASSERT_NE(record, nullptr);
            record->attribute = i;
        }
        EXPECT_EQ(table.Count(), KvPolFile::kBlockRecords + 1);
        EXPECT_EQ(table.Blocks(), 2);
        EXPECT_EQ(table.Record(0).attribute, 0);
        EXPECT_EQ(table.Record(KvPolFile::kBlockRecords - 1).attribute,
                  KvPolFile::kBlockRecords - 1);
        EXPECT_EQ(table.Record(KvPolFile::kBlockRecords).attribute, KvPolFile::kBlockRecords);
        // The load fails on purpose. It frees the blocks, so the second round and the reserve
        // after the loop both start from a table without any.
        EXPECT_EQ(table.LoadFile(dir.File("missing.pol")), 0);
        EXPECT_EQ(table.Blocks(), 0);
    }
    ASSERT_EQ(table.Reserve(3), 1);
    KvPolTriangle* record = table.AppendRecord();
    ASSERT_NE(record, nullptr);
    record->attribute = 7;
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Record(0).attribute, 7);
}

TEST(KvPolFile, DegenerateTrianglesAreRefusedUnlessAddedWithTheirNormal) {
    KvPolFile table;
    // Here p0 and p1 lie about 0.00036 apart, and on the next line p1 and p2 lie 0.0005 apart;
    // both count as coincident. A distance of 0.001 is accepted below, so the limit lies between
    // these values.
    EXPECT_EQ(table.AddTriangle(1, {0, 0, 0}, {0.0003f, 0.0002f, 0}, {0, 1, 0}), 0);
    EXPECT_EQ(table.AddTriangle(1, {0, 0, 0}, {1, 0, 0}, {1.0005f, 0, 0}), 0);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.AddTriangle(1, {0, 0, 0}, {0.001f, 0, 0}, {0, 1, 0}), 1);
    // Three equal corners define no plane, so the caller's normal is stored as given; its length
    // of 0.5 shows that it is not normalised either.
    EXPECT_EQ(table.AddTriangleWithNormal(2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}), 1);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Record(1).normal, (Vec3f{0.5f, 0, 0}));
}

TEST(KvPolFile, NormalsFollowTheRightHandRuleAlsoThroughTheOrigin) {
    struct Case {
        Vec3f p0, p1, p2, normal;
    };
    // Component of a unit vector halfway between two axes. For corners (1,0,0), (0,1,0), (1,0,1)
    // the edges from p0 are (-1,1,0) and (0,0,1); their cross product (1,1,0) scales to (s,s,0).
    const float s = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // plane through the origin
        {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {0, 0, -1}},  // same plane turned over, lifted
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   // upright through the origin
        {{2, 0, 0}, {2, 0, 1}, {3, 0, 0}, {0, 1, 0}},   // upright, off the origin
        {{1, 0, 0}, {0, 1, 0}, {1, 0, 1}, {s, s, 0}},  {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {s, 0, s}},
    };
    KvPolFile table;
    for (const Case& c : cases) {
        ASSERT_EQ(table.AddTriangle(0, c.p0, c.p1, c.p2), 1);
        const Vec3f& n = table.Record(table.Count() - 1).normal;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], c.normal[k], 1e-6) << table.Count();
        EXPECT_NEAR(Length(n), 1.0f, 1e-6);
    }
}

TEST(KvPolFile, BoundsOfAnEmptyTableAreInsideOut) {
    KvPolFile table;
    double box[6];
    EXPECT_FALSE(table.GetBounds(box));
    // Three minima come first, then three maxima. With the minima starting above the maxima, the
    // first vertex replaces both, and the box is written even though the call returns false.
    const double expected[6] = {1e7, 1e7, 1e7, -1e7, -1e7, -1e7};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], expected[k]);
    ASSERT_EQ(table.AddTriangle(0, {1, -2, 3}, {4, 5, -6}, {0, 0, 0}), 1);
    ASSERT_TRUE(table.GetBounds(box));
    const double filled[6] = {0, -2, -6, 4, 5, 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], filled[k]);
}

TEST(KvPolFile, GrowingMovesEveryVertexAwayFromTheCentroid) {
    KvPolFile table;
    // Vertices at distance 2 from the centroid (0, 0, 1).
    const float h = std::sqrt(3.0f);
    // The second and third corners are sqrt(1 + 3) = 2 from the centroid, like the first, so
    // growing by 0.5 must put all three at 2.5 and leave z alone.
    ASSERT_EQ(table.AddTriangle(0, {2, 0, 1}, {-1, h, 1}, {-1, -h, 1}), 1);
    // A copy, not a reference, because GrowAll changes the records in place.
    const KvPolTriangle before = table.Record(0);
    table.GrowAll(0.0f);
    EXPECT_EQ(std::memcmp(&before, &table.Record(0), sizeof before), 0);
    table.GrowAll(0.5f);
    const KvPolTriangle& after = table.Record(0);
    for (const Vec3f* p : {&after.p0, &after.p1, &after.p2}) {
        EXPECT_NEAR(Length({(*p)[0], (*p)[1], 0}), 2.5f, 1e-5);
        EXPECT_EQ((*p)[2], 1.0f);
    }
    EXPECT_EQ(after.normal, before.normal);
}

// A polygon file of n records after a header of the given length word.
Bytes PolygonFile(std::int32_t headerLength, std::int32_t count, int records) {
    // A length outside 1 to 256 stands for a header of 256 bytes, so both 0 and 300 put the first
    // record at byte 256.
    const std::size_t used = headerLength >= 1 && headerLength <= 256 ? headerLength : 256;
    Bytes b(used + 52 * records, 0);
    PutInt(b, 0, 4000);
    PutInt(b, 4, headerLength);
    // With a header of 8 bytes the count would fall into the first record, so it is left out;
    // bytes 8 to 11 then hold that record's attribute, 100.
    if (used >= 12) PutInt(b, 8, count);
    for (int i = 0; i < records; ++i) {
        KvPolTriangle t;
        t.attribute = 100 + i;
        t.p0 = {static_cast<float>(i), 0, 0};
        t.p1 = {0, 1, 0};
        t.p2 = {0, 0, 1};
        t.normal = {0, 0, 1};
        // A record in the file is the struct's own 52 bytes: 4 for the attribute and 12 for each
        // of the three corners and the normal.
        std::memcpy(&b[used + 52 * i], &t, sizeof t);
    }
    return b;
}

TEST(KvPolFile, LoadFileReadsTheRecordsAfterTheHeaderLength) {
    vqtest::TempFolder dir;
    struct Case {
        std::int32_t headerLength;
        std::int32_t count;
    };
    for (const Case& c : {Case{256, 3}, Case{12, 3}, Case{0, 3}, Case{300, 3}, Case{100, 0}}) {
        SCOPED_TRACE(c.headerLength);
        WriteBytes(dir.File("p.pol"), PolygonFile(c.headerLength, c.count, c.count));
        KvPolFile table(dir.File("p.pol"));
        ASSERT_EQ(table.Count(), c.count);
        EXPECT_EQ(table.HasData(), c.count > 0);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(table.Record(i).attribute, 100 + i);
            EXPECT_EQ(table.Record(i).p0[0], static_cast<float>(i));
        }
    }
    // A header too short for the count word describes no records.
    WriteBytes(dir.File("short.pol"), PolygonFile(8, 0, 2));
    KvPolFile table(dir.File("short.pol"));
    EXPECT_FALSE(table.HasData());
}

TEST(KvPolFile, HostilePolygonFilesAreRefusedWithAnEmptyTable) {
    vqtest::TempFolder dir;
    struct Case {
        const char* what;
        Bytes file;
    };
    // Three records after a 256-byte header need 256 + 3 * 52 = 412 bytes, but the second file has
    // 360. The huge count times 52 does not fit in 32 bits, so a size computed that way could wrap
    // and seem to fit.
    const Case cases[] = {
        {"negative count", PolygonFile(256, -1, 2)},
        {"count past the file", PolygonFile(256, 3, 2)},
        {"huge count", PolygonFile(256, 0x7FFFFFFF, 2)},
        {"shorter than its header", Bytes(100, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("bad.pol"), c.file);
        KvPolFile table;
        // The table holds a triangle before the load, so finding it empty shows that a refused
        // file also discards the earlier contents.
        ASSERT_EQ(table.AddTriangle(0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1);
        EXPECT_EQ(table.LoadFile(dir.File("bad.pol")), 0);
        EXPECT_FALSE(table.HasData());
    }
    KvPolFile table;
    EXPECT_EQ(table.LoadFile(dir.File("missing.pol")), 0);
    EXPECT_FALSE(table.HasData());
}

TEST(KvPolFile, TableGrowthGoesToTheTraceAndNeverToStandardOutput) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    KvPolFile table;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(table.ReallocTable(1), 1);  // no trace open: the line goes nowhere
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    RecordingTrace trace;
    context.Provide<vq::TraceSink>(&trace);
    ::testing::internal::CaptureStdout();
    // The traced number is the capacity, 2 * 65536 = 131072 records, and not the count, since no
    // triangle has been added.
    ASSERT_EQ(table.ReallocTable(2), 1);
    ASSERT_EQ(table.ReallocTable(2), 1);  // traced also when there is nothing to do
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(trace.lines,
              "KvPolFile::ReallocTable 2 (131072 Polygon)\n"
              "KvPolFile::ReallocTable 2 (131072 Polygon)\n");
}

}  // namespace
