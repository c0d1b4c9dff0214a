#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Zmap2WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

template <typename T>
void Put(Bytes& bytes, std::size_t offset, T value) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 2);
    std::uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof value);
    for (std::size_t k = 0; k < sizeof value; ++k) bytes[offset + k] = (raw >> (8 * k)) & 0xFF;
}

// A 3 x 2 map with every header field the program keeps set to something of its own.
void MakeSample(KvZmap2& map) {
    KvZmapHeader& h = map.Header();
    h.mapKind = 2;
    h.displayPolygonCount = 7;
    h.nx = 3;
    h.ny = 2;
    h.pitchX = 0.5f;
    h.pitchY = 0.25f;
    h.originX = 1.0f;
    h.originY = 2.0f;
    h.baseZ = -1.0f;
    h.minZ = 0.0f;
    h.maxZ = 5.0f;
    h.gridFileWord = 13;
    h.defaultCode = 1;
    h.displayOption = 1;
    std::strcpy(h.text1.data(), "t1");
    std::strcpy(h.text2.data(), "t2");
    std::strcpy(h.materialName.data(), "S50C");
    h.materialCoefs = {1.5f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f};
    h.turnOverAxis = 1;
    h.pivotX = 1.0f;
    h.pivotY = 2.0f;
    h.pivotZ = 3.0f;
    ASSERT_EQ(map.Allocate(0, 0, 0), 1);
    const float heights[6] = {0, 1, 2, 3, 4, 5};
    const std::uint16_t codes[6] = {1, 2, 3, 0x401, 110, 0};
    std::copy(heights, heights + 6, map.Heights().begin());
    std::copy(codes, codes + 6, map.Codes().begin());
}

// The sample's file, written out field by field from the layout of the format.
Bytes SampleFileBytes() {
    Bytes b(1024 + 36, 0);
    Put<std::int32_t>(b, 0, 2000);
    Put<std::int32_t>(b, 4, 1024);
    Put<std::int32_t>(b, 8, 2);
    Put<std::int32_t>(b, 12, 7);
    Put<std::int32_t>(b, 16, 3);
    Put<std::int32_t>(b, 20, 2);
    Put(b, 24, 0.5f);
    Put(b, 28, 0.25f);
    Put(b, 32, 1.0f);
    Put(b, 36, 2.0f);
    Put(b, 40, -1.0f);
    Put(b, 44, 0.0f);
    Put(b, 48, 5.0f);
    Put<std::int32_t>(b, 52, 13);
    Put<std::int32_t>(b, 80, 1);
    Put<std::int32_t>(b, 88, 1);
    b[128] = 't', b[129] = '1';
    b[256] = 't', b[257] = '2';
    std::memcpy(&b[512], "S50C", 4);
    const float coefs[6] = {1.5f, 1, 1, 1, 1, 2};
    for (int k = 0; k < 6; ++k) Put(b, 576 + 4 * k, coefs[k]);
    Put<std::int32_t>(b, 608, 1);
    Put(b, 612, 1.0f);
    Put(b, 616, 2.0f);
    Put(b, 620, 3.0f);
    for (int k = 0; k < 6; ++k) Put(b, 1024 + 4 * k, static_cast<float>(k));
    const std::uint16_t codes[6] = {1, 2, 3, 0x401, 110, 0};
    for (int k = 0; k < 6; ++k) Put(b, 1048 + 2 * k, codes[k]);
    return b;
}

void Zmap2ExpectSameMap(const KvZmap2& a, const KvZmap2& b) {
    EXPECT_EQ(a.Header().ToBytes(), b.Header().ToBytes());
    ASSERT_EQ(a.HasGrid(), b.HasGrid());
    EXPECT_TRUE(
        std::equal(a.Heights().begin(), a.Heights().end(), b.Heights().begin(), b.Heights().end()));
    EXPECT_TRUE(std::equal(a.Codes().begin(), a.Codes().end(), b.Codes().begin(), b.Codes().end()));
}

std::size_t FilesIn(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(KvZmap2, NewMapHasTheFormatIdAndNeutralMaterial) {
    KvZmap2 map;
    KvZmapHeader::Bytes bytes = map.Header().ToBytes();
    KvZmapHeader::Bytes expected{};
    Bytes head(16, 0);
    Put<std::int32_t>(head, 0, 2000);
    Put<std::int32_t>(head, 4, 1024);
    std::copy(head.begin(), head.end(), expected.begin());
    for (int k = 0; k < 6; ++k) {
        Bytes one(4, 0);
        Put(one, 0, 1.0f);
        std::copy(one.begin(), one.end(), expected.begin() + 576 + 4 * k);
    }
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(map.HasGrid());
    EXPECT_TRUE(map.Heights().empty());
    EXPECT_EQ(map.GetDataSize(), 1024);
}

TEST(KvZmap2, AllocateFillsOrKeepsTheCellsAndRefusesImpossibleSizes) {
    KvZmap2 map;
    map.Header().nx = 4;
    map.Header().ny = 3;
    ASSERT_EQ(map.Allocate(1, 4, 2000.0f), 1);
    for (float h : map.Heights()) EXPECT_EQ(h, 2000.0f);
    for (std::uint16_t c : map.Codes()) EXPECT_EQ(c, 4);
    EXPECT_EQ(map.GetDataSize(), 1024 + 6 * 12);

    map.Heights()[5] = 7.0f;
    map.Header().nx = 3;  // smaller: the arrays and their contents stay
    ASSERT_EQ(map.Allocate(0, 0, 0.0f), 1);
    EXPECT_EQ(map.Allocated(), 12);
    EXPECT_EQ(map.Heights()[5], 7.0f);

    for (auto [nx, ny] : {std::pair{-1, 3}, std::pair{1 << 15, 1 << 14}}) {
        map.Header().nx = nx;
        map.Header().ny = ny;
        EXPECT_EQ(map.Allocate(1, 1, 0.0f), 0);
        EXPECT_EQ(map.Allocated(), 0);
        EXPECT_FALSE(map.HasGrid());
    }
}

TEST(KvZmap2, CellOperations) {
    KvZmap2 map;
    map.Header().nx = 2;
    map.Header().ny = 2;
    map.Header().baseZ = 1.0f;
    ASSERT_EQ(map.Allocate(1, 1, 5.0f), 1);
    map.Codes()[map.Index(1, 0)] = 0;
    map.Heights()[map.Index(0, 1)] = 1.0f;  // exactly at the base

    EXPECT_EQ(map.GetCellState(0, 0), 2);
    EXPECT_EQ(map.GetCellState(1, 0), 0);
    map.MergeCell(0, 0, 5.0f, 3);  // not above: unchanged
    EXPECT_EQ(map.Codes()[0], 1);
    map.MergeCell(0, 0, 6.0f, 3);
    EXPECT_EQ(map.Codes()[0], 3);
    EXPECT_EQ(map.Heights()[0], 6.0f);
    map.MergeCell(1, 0, -9.0f, 2);  // an empty cell takes anything
    EXPECT_EQ(map.Codes()[1], 2);
    EXPECT_EQ(map.Heights()[1], -9.0f);

    map.Codes()[3] = 0x481;
    map.MaskCodes(0x7F);
    EXPECT_EQ(map.Codes()[3], 1);

    map.SetAllCodes(110);
    const std::uint16_t expected[4] = {110, 0, 0, 110};  // at or below the base: emptied
    EXPECT_TRUE(std::equal(expected, expected + 4, map.Codes().begin()));
}

TEST(KvZmap2, CopyFromTakesHeaderAndCells) {
    KvZmap2 sample;
    MakeSample(sample);
    KvZmap2 copy;
    copy.Header().nx = copy.Header().ny = 10;
    ASSERT_EQ(copy.Allocate(1, 1, 1.0f), 1);
    ASSERT_EQ(copy.CopyFrom(sample), 1);
    Zmap2ExpectSameMap(copy, sample);
    copy.Heights()[0] = 99.0f;
    EXPECT_EQ(sample.Heights()[0], 0.0f);
}

// A map of the same size takes the copy into the cells it has: what it told of its own cells
// before (its tiles) is forgotten, and the header is the other's.
TEST(KvZmap2, CopyIntoAMapOfTheSameSizeAnswersFromTheCopy) {
    KvZmap2 high, low;
    ASSERT_EQ(high.CreateBox(ZmapCode::kStock, 20.0f, 20.0f, 10.0f, 0.5f, 0, 0, 0, 0), 1);
    ASSERT_EQ(low.CreateBox(ZmapCode::kStock, 20.0f, 20.0f, 5.0f, 0.5f, 0, 0, 0, 0), 1);
    low.Header().originX = 3.0f;
    low.Heights()[low.Index(10, 12)] = 7.0f;
    const float* cells = std::as_const(high).Heights().data();
    EXPECT_EQ(high.HighestInBox(0.0f, 0.0f, 20.0f, 20.0f, -1000.0f), 10.0f);
    ASSERT_EQ(high.CopyFrom(low), 1);
    EXPECT_EQ(high.HighestInBox(0.0f, 0.0f, 30.0f, 20.0f, -1000.0f), 7.0f);
    EXPECT_EQ(std::as_const(high).Heights().data(), cells);
    Zmap2ExpectSameMap(high, low);
}

TEST(KvZmap2, SaveWritesTheFileLayoutByteForByte) {
    vqtest::TempFolder dir;
    KvZmap2 map;
    MakeSample(map);
    ASSERT_EQ(map.Save(dir.File("a.zmp")), 1);
    EXPECT_EQ(ReadBytes(dir.File("a.zmp")), SampleFileBytes());
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(KvZmap2, LoadReadsBackWhatWasSavedAndIgnoresTheArrayFields) {
    vqtest::TempFolder dir;
    KvZmap2 sample;
    MakeSample(sample);
    Bytes file = SampleFileBytes();
    for (std::size_t k = 64; k < 80; ++k) file[k] = 0xAB;  // what another writer left there
    Put<std::int32_t>(file, 84, 99999);
    Zmap2WriteBytes(dir.File("a.zmp"), file);

    KvZmap2 map;
    map.Header().nx = map.Header().ny = 30;
    ASSERT_EQ(map.Allocate(1, 2, 9.0f), 1);
    ASSERT_EQ(map.Load(dir.File("a.zmp")), 1);
    Zmap2ExpectSameMap(map, sample);
    EXPECT_EQ(map.Allocated(), 6);

    KvZmap2 fromFile(dir.File("a.zmp"));
    Zmap2ExpectSameMap(fromFile, sample);
    KvZmap2 missing(dir.File("none.zmp"));
    EXPECT_FALSE(missing.HasGrid());
}

using Problem = KvZmap2::LoadProblem;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct HostileCase {
    const char* what;
    void (*spoil)(Bytes&);
    Problem problem;
};

// Files that must be refused with the map left exactly as it was, and why.
const HostileCase kHostileZmp[] = {
    {"nx -1", [](Bytes& b) { Put<std::int32_t>(b, 16, -1); }, Problem::kBadGrid},
    {"ny 0", [](Bytes& b) { Put<std::int32_t>(b, 20, 0); }, Problem::kBadGrid},
    {"cells overflow 32 bits",
     [](Bytes& b) {
         Put<std::int32_t>(b, 16, 0x10000);
         Put<std::int32_t>(b, 20, 0x10001);
     },
     Problem::kBadGrid},
    {"more cells than the file holds", [](Bytes& b) { Put<std::int32_t>(b, 16, 4); },
     Problem::kShort},
    {"truncated by one byte", [](Bytes& b) { b.pop_back(); }, Problem::kShort},
    {"shorter than a header", [](Bytes& b) { b.resize(1000); }, Problem::kNotZmap},
    {"NaN pitch", [](Bytes& b) { Put(b, 24, kNaN); }, Problem::kBadGrid},
    {"infinite pitch", [](Bytes& b) { Put(b, 28, kInf); }, Problem::kBadGrid},
    {"zero pitch", [](Bytes& b) { Put(b, 28, 0.0f); }, Problem::kBadGrid},
    {"negative pitch", [](Bytes& b) { Put(b, 24, -0.5f); }, Problem::kBadGrid},
    // A grid at infinity, or with levels that are no numbers, would cut and measure nothing.
    {"origin X infinite", [](Bytes& b) { Put(b, 32, kInf); }, Problem::kNotFinite},
    {"origin Y minus infinity", [](Bytes& b) { Put(b, 36, -kInf); }, Problem::kNotFinite},
    {"base Z NaN", [](Bytes& b) { Put(b, 40, kNaN); }, Problem::kNotFinite},
    {"highest Z infinite", [](Bytes& b) { Put(b, 48, kInf); }, Problem::kNotFinite},
    {"the last cell's height NaN", [](Bytes& b) { Put(b, 1024 + 4 * 5, kNaN); },
     Problem::kBadHeight},
    {"the first cell's height minus infinity", [](Bytes& b) { Put(b, 1024, -kInf); },
     Problem::kBadHeight},
    // Another kind of file whose bytes happen to give a sane grid.
    {"format id not 2000", [](Bytes& b) { Put<std::int32_t>(b, 0, 0x746F6F72); },
     Problem::kNotZmap},
    {"header size not 1024", [](Bytes& b) { Put<std::int32_t>(b, 4, 512); }, Problem::kNotZmap},
};

TEST(KvZmap2, HostileFilesAreRefusedAndChangeNothing) {
    vqtest::TempFolder dir;
    for (const HostileCase& c : kHostileZmp) {
        SCOPED_TRACE(c.what);
        Bytes file = SampleFileBytes();
        c.spoil(file);
        Zmap2WriteBytes(dir.File("bad.zmp"), file);
        KvZmap2 map;
        MakeSample(map);
        map.Heights()[2] = 42.0f;
        KvZmap2 before;
        ASSERT_EQ(before.CopyFrom(map), 1);

        EXPECT_EQ(map.Load(dir.File("bad.zmp")), 0);
        EXPECT_EQ(map.GetLoadProblem(), c.problem);
        Zmap2ExpectSameMap(map, before);
        KvZmap2 fromFile(dir.File("bad.zmp"));
        EXPECT_FALSE(fromFile.HasGrid());
        // The check that keeps nothing refuses it for the same reason, and keeps nothing.
        EXPECT_EQ(map.CheckFile(dir.File("bad.zmp")), 0);
        EXPECT_EQ(map.GetLoadProblem(), c.problem);
        Zmap2ExpectSameMap(map, before);
    }
    KvZmap2 map;
    MakeSample(map);
    EXPECT_EQ(map.Load(dir.File("none.zmp")), 0);
    EXPECT_EQ(map.OpenKind(), vq::InputKind::kMissing);
    EXPECT_EQ(map.Load(""), 0);
    EXPECT_EQ(map.Header().nx, 3);
    Zmap2WriteBytes(dir.File("good.zmp"), SampleFileBytes());
    EXPECT_EQ(map.CheckFile(dir.File("none.zmp")), 0);
    EXPECT_EQ(map.GetLoadProblem(), Problem::kNotOpened);
    EXPECT_EQ(map.CheckFile(dir.File("good.zmp")), 1);
    EXPECT_EQ(map.GetLoadProblem(), Problem::kNone);
    EXPECT_EQ(map.Header().nx, 3);
    ASSERT_EQ(map.Load(dir.File("good.zmp")), 1);
    EXPECT_EQ(map.GetLoadProblem(), Problem::kNone);
}

// The check looks at the heights a part at a time: a height that is no number is found in any
// part, the last one of a grid far larger than a part too, and a sound grid passes whole.
TEST(KvZmap2, CheckFileFindsABadHeightAnywhereInALargeGrid) {
    vqtest::TempFolder dir;
    KvZmap2 large;
    large.Header().nx = 401;
    large.Header().ny = 300;
    large.Header().pitchX = large.Header().pitchY = 0.5f;
    ASSERT_EQ(large.Allocate(1, 1, 10.0f), 1);
    ASSERT_EQ(large.Save(dir.File("large.zmp")), 1);
    const Bytes sound = ReadBytes(dir.File("large.zmp"));
    const std::size_t cells = 401 * 300;
    KvZmap2 map;
    EXPECT_EQ(map.CheckFile(dir.File("large.zmp")), 1);
    EXPECT_NE(map.Header().nx, 401);  // nothing of the file is taken
    for (const std::size_t cell :
         {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, cells / 2, cells - 1}) {
        Bytes file = sound;
        Put(file, 1024 + 4 * cell, kNaN);
        Zmap2WriteBytes(dir.File("bad.zmp"), file);
        EXPECT_EQ(map.CheckFile(dir.File("bad.zmp")), 0) << cell;
        EXPECT_EQ(map.GetLoadProblem(), Problem::kBadHeight) << cell;
        EXPECT_EQ(map.Load(dir.File("bad.zmp")), 0) << cell;
    }
    EXPECT_FALSE(map.HasGrid());
}

// A named pipe without a writer would hold the reader in its open for ever; a folder holds no
// map. Both are refused at once, the map as it was, saying what the path named.
TEST(KvZmap2, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    vqtest::TempFolder dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.zmp").c_str(), 0600), 0);
    ASSERT_TRUE(vq::CreateFolders(dir.File("folder.zmp")));
    const std::pair<std::string, vq::InputKind> cases[] = {
        {dir.File("pipe.zmp"), vq::InputKind::kPipe},
        {dir.File("folder.zmp"), vq::InputKind::kFolder},
    };
    for (const auto& [path, kind] : cases) {
        KvZmap2 map;
        MakeSample(map);
        EXPECT_EQ(map.Load(path), 0) << path;
        EXPECT_EQ(map.GetLoadProblem(), Problem::kNotOpened) << path;
        EXPECT_EQ(map.OpenKind(), kind) << path;
        EXPECT_EQ(map.LoadHeader(path), 0) << path;
        EXPECT_EQ(map.LoadRuz(path), 0) << path;
        EXPECT_EQ(map.OpenKind(), kind) << path;
        EXPECT_EQ(map.Header().nx, 3) << path;
    }
}

TEST(KvZmap2, LoadHeaderTakesOnlyASaneHeader) {
    vqtest::TempFolder dir;
    Bytes file = SampleFileBytes();
    Put<std::int32_t>(file, 16, 30);  // the cells need not be there for a header
    Zmap2WriteBytes(dir.File("big.zmp"), file);
    Put(file, 24, std::numeric_limits<float>::quiet_NaN());
    Zmap2WriteBytes(dir.File("bad.zmp"), file);

    KvZmap2 map;
    map.Header().nx = map.Header().ny = 2;
    ASSERT_EQ(map.Allocate(1, 1, 3.0f), 1);
    EXPECT_EQ(map.LoadHeader(dir.File("bad.zmp")), 0);
    Bytes text = SampleFileBytes();
    Put<std::int32_t>(text, 0, 0x746F6F72);  // "root": another kind of file
    Zmap2WriteBytes(dir.File("text.zmp"), text);
    EXPECT_EQ(map.LoadHeader(dir.File("text.zmp")), 0);
    EXPECT_EQ(map.Header().nx, 2);
    EXPECT_TRUE(map.HasGrid());

    ASSERT_EQ(map.LoadHeader(dir.File("big.zmp")), 1);
    EXPECT_EQ(map.Header().nx, 30);
    EXPECT_STREQ(map.Header().materialName.data(), "S50C");
    EXPECT_EQ(map.Allocated(), 4);  // the arrays are not touched
    EXPECT_FALSE(map.HasGrid());
    EXPECT_TRUE(map.Heights().empty());
    EXPECT_EQ(map.Save(dir.File("out.zmp")), 0);
}

TEST(KvZmap2, RewriteHeaderReplacesTheHeaderAndKeepsTheCells) {
    vqtest::TempFolder dir;
    KvZmap2 map;
    MakeSample(map);
    ASSERT_EQ(map.Save(dir.File("a.zmp")), 1);

    KvZmap2 editor;
    ASSERT_EQ(editor.LoadHeader(dir.File("a.zmp")), 1);
    std::strcpy(editor.Header().materialName.data(), "SKD11");
    editor.Header().materialCoefs[0] = 3.0f;
    ASSERT_EQ(editor.RewriteHeader(dir.File("a.zmp")), 1);

    Bytes expected = SampleFileBytes();
    std::memcpy(&expected[512], "SKD11", 6);
    Put(expected, 576, 3.0f);
    EXPECT_EQ(ReadBytes(dir.File("a.zmp")), expected);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);

    EXPECT_EQ(editor.RewriteHeader(dir.File("missing.zmp")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.zmp")));
}

TEST(KvZmap2, SaveWithoutAGridOrPlaceWritesNothing) {
    vqtest::TempFolder dir;
    KvZmap2 empty;
    EXPECT_EQ(empty.Save(dir.File("e.zmp")), 0);
    EXPECT_EQ(empty.DumpText(dir.File("e.txt")), 0);
    KvZmap2 map;
    MakeSample(map);
    EXPECT_EQ(map.Save(dir.File("no/such/folder/a.zmp")), 0);
    std::filesystem::create_directory(dir.File("folder.zmp"));
    EXPECT_EQ(map.Save(dir.File("folder.zmp")), 0);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);  // only the folder: no file and no temporary left
}

// A file-size limit stands in for a full disk: the writes past it fail.
TEST(KvZmap2, AFailedWriteReportsFailureAndKeepsTheOldFile) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("keep.zmp");
    Zmap2WriteBytes(path, Bytes(10, 'x'));
    pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        KvZmap2 map;
        MakeSample(map);
        ::_exit(map.Save(path) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(path), Bytes(10, 'x'));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(KvZmap2, DumpTextWritesOneLinePerCell) {
    vqtest::TempFolder dir;
    KvZmap2 map;
    map.Header().nx = 2;
    map.Header().ny = 1;
    ASSERT_EQ(map.Allocate(0, 0, 0), 1);
    map.Codes()[0] = 1;
    map.Codes()[1] = 0x802;
    map.Heights()[0] = 5.0f;
    map.Heights()[1] = -6.0625f;
    ASSERT_EQ(map.DumpText(dir.File("d.txt")), 1);
    const std::string text = "0 0 : 1 5.000\r\n1 0 : 2050 -6.062\r\n";
    EXPECT_EQ(ReadBytes(dir.File("d.txt")), Bytes(text.begin(), text.end()));
}

// A RUZ file of 4 x 2 cells: heights 5 except cell 6, at the base, and one class byte each.
Bytes RuzFile(const std::vector<std::uint8_t>& classes) {
    Bytes b(1024 + 5 * 8, 0);
    Put<std::int32_t>(b, 8, 4);
    Put<std::int32_t>(b, 12, 2);
    Put(b, 16, 0.5f);
    Put(b, 20, 0.5f);
    Put(b, 24, -3.0f);
    Put(b, 28, 4.0f);
    Put(b, 32, 1.0f);
    Put(b, 36, 1.0f);
    Put(b, 40, 5.0f);
    Put<std::int32_t>(b, 52, 77);
    Put<std::int32_t>(b, 80, 555);  // other words are ignored
    for (int k = 0; k < 8; ++k) Put(b, 1024 + 4 * k, k == 6 ? 1.0f : 5.0f);
    std::copy(classes.begin(), classes.end(), b.begin() + 1024 + 32);
    return b;
}

TEST(KvZmap2, LoadRuzMapsClassesToCodesAndEmptiesCellsAtTheBase) {
    vqtest::TempFolder dir;
    Zmap2WriteBytes(dir.File("g.ruz"), RuzFile({0x00, 0x01, 0x02, 0x13, 0x04, 0x05, 0x06, 0x27}));
    KvZmap2 map;
    MakeSample(map);
    map.Header().defaultCode = 9;
    ASSERT_EQ(map.LoadRuz(dir.File("g.ruz")), 1);
    const KvZmapHeader& h = map.Header();
    EXPECT_EQ(h.nx, 4);
    EXPECT_EQ(h.ny, 2);
    EXPECT_EQ(h.originX, -3.0f);
    EXPECT_EQ(h.originY, 4.0f);
    EXPECT_EQ(h.baseZ, 1.0f);
    EXPECT_EQ(h.maxZ, 5.0f);
    EXPECT_EQ(h.gridFileWord, 77);
    EXPECT_EQ(h.defaultCode, 1);
    EXPECT_EQ(h.displayOption, 0);
    EXPECT_EQ(h.mapKind, 2);  // kind, material and turn-over stay
    EXPECT_STREQ(h.materialName.data(), "S50C");
    EXPECT_EQ(h.turnOverAxis, 1);
    const std::uint16_t expected[8] = {0, 1, 1, 3, 3, 4, 0, 6};
    EXPECT_TRUE(std::equal(expected, expected + 8, map.Codes().begin(), map.Codes().end()));
    EXPECT_EQ(map.Heights()[7], 5.0f);
}

TEST(KvZmap2, HostileRuzFilesAreRefusedAndChangeNothing) {
    vqtest::TempFolder dir;
    const std::vector<std::uint8_t> classes(8, 1);
    struct Case {
        const char* what;
        void (*spoil)(Bytes&);
    };
    const Case cases[] = {
        {"nx -1", [](Bytes& b) { Put<std::int32_t>(b, 8, -1); }},
        {"more cells than the file holds", [](Bytes& b) { Put<std::int32_t>(b, 12, 3); }},
        {"huge grid", [](Bytes& b) { Put<std::int32_t>(b, 8, 0x7FFFFFFF); }},
        {"class bytes cut short", [](Bytes& b) { b.pop_back(); }},
        {"NaN pitch", [](Bytes& b) { Put(b, 20, kNaN); }},
        {"origin X infinite", [](Bytes& b) { Put(b, 24, kInf); }},
        {"a cell's height NaN", [](Bytes& b) { Put(b, 1024 + 4 * 3, kNaN); }},
        {"a cell's height infinite", [](Bytes& b) { Put(b, 1024 + 4 * 7, kInf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = RuzFile(classes);
        c.spoil(file);
        Zmap2WriteBytes(dir.File("bad.ruz"), file);
        KvZmap2 map;
        MakeSample(map);
        KvZmap2 before;
        ASSERT_EQ(before.CopyFrom(map), 1);
        EXPECT_EQ(map.LoadRuz(dir.File("bad.ruz")), 0);
        Zmap2ExpectSameMap(map, before);
    }
}

}  // namespace
