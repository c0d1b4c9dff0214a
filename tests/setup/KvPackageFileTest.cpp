/*
 * Builds packages byte by byte, writes them to a scratch file and reads them back, to pin the
 * format and what is refused. A package lies as header, entry table and contents in one run.
 * KvPackageFile reads it in that order: the header gives the entry count, the table gives names
 * and sizes, and the contents are then taken front to back by copying or skipping. The header
 * length, the count and the sizes come from the file itself, so most cases bend one of them and
 * expect a plain failure.
 */
#include <gtest/gtest.h>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "setup/KvPackageFile.h"
#include "tests/setup/SetupTestSupport.h"

namespace {

using vqsetuptest::Le32;
using vqsetuptest::Record;

// The 256 bytes are four 32-bit numbers (16), the name (32), four version numbers (16) and 192
// zero bytes. Numbers lie lowest byte first.
TEST(KvPackageHeader, TheHeaderBytesAreTheFormat) {
    KvPackageHeader header;
    header.entryCount = 3;
    header.date = PackageDate(2026, 3, 14);
    header.appName = "Varnquil";
    // 258 is 0x102 and must come out as 02 01 00 00. A number below 256 fills one byte and would
    // show less of the byte order.
    header.version = {1, 5, 0, 258};
    const std::string bytes = header.Bytes();
    ASSERT_EQ(bytes.size(), 256u);
    // The length is given because a string made from the bare literal would end at its first zero
    // byte.
    const std::string expected = std::string("\x00\x01\x00\x00", 4) +  // 256
                                 std::string("\xE8\x03\x00\x00", 4) +  // 1000
                                 std::string("\x03\x00\x00\x00", 4) +
                                 std::string("\x0E\x03\xEA\x07", 4) +  // 2026 << 16 | 3 << 8 | 14
                                 "Varnquil" + std::string(24, '\0') +
                                 std::string("\x01\0\0\0\x05\0\0\0\0\0\0\0\x02\x01\0\0", 16) +
                                 std::string(192, '\0');
    EXPECT_EQ(bytes, expected);

    // A long Japanese name is cut to 31 CP932 bytes on a character boundary.
    header.appName = std::string("加工") + std::string(40, 'x');
    // The name field starts after the four leading numbers, at byte 16, and is 32 bytes wide.
    const std::string name = header.Bytes().substr(16, 32);
    // The two kanji take 4 CP932 bytes, so 27 of the 40 x still fit, and the zero byte closes the
    // field: 4 + 27 + 1 = 32.
    EXPECT_EQ(name, *vq::Utf8ToCp932("加工") + std::string(27, 'x') + '\0');
}

// Members are destroyed in reverse order, so the package goes before the folder its file lies in.
class PackageReading : public ::testing::Test {
protected:
    // Opens a package of these bytes.
    KvPackageFile& Open(const std::string& bytes) {
        // EXPECT is used because a failing ASSERT returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(vq::WriteFileAtomically(dir_.File("p.dat"), bytes));
        EXPECT_TRUE(package_.Open(dir_.File("p.dat")));
        return package_;
    }

    vqtest::TempFolder dir_;
    KvPackageFile package_;
};

TEST_F(PackageReading, TheHeaderLengthDecidesWhatIsReadAndWhereTheTableStarts) {
    const std::string full = vqsetuptest::TestHeader(7).Bytes();
    struct Case {
        std::int32_t length;
        int result;
        std::int32_t count;  // read, or the initial 0
    };
    // Length 12 just covers the count, the third number, while 8 stops before it and still
    // succeeds with the count left at 0. Length 3 cannot even hold the length field. 16384 is the
    // largest accepted, and 16385 the first refused.
    const Case cases[] = {{256, 1, 7}, {12, 1, 7}, {8, 1, 0},     {16384, 1, 7},
                          {3, 0, 0},   {-4, 0, 0}, {16385, 0, 0}, {0x7FFFFFFF, 0, 0}};
    for (const Case& c : cases) {
        // The header's bytes, then filler up to the table, then one more byte.
        std::string bytes = Le32(c.length) + full.substr(4);
        // Filler is added just for lengths that are accepted. Without the upper bound the case
        // 0x7FFFFFFF would build a string of about 2 GB.
        if (c.length > 256 && c.length <= KvPackageHeader::kMaxLength)
            bytes += std::string(c.length - 256, 'z');
        bytes += "T";
        KvPackageHeader header;
        KvPackageFile& package = Open(bytes);
        // A second handle on the same file lets the test ask for the read position.
        std::FILE* probe = std::fopen(dir_.File("p.dat").c_str(), "rb");
        ASSERT_EQ(ReadPackageHeader(probe, header), c.result) << c.length;
        EXPECT_EQ(header.entryCount, c.count) << c.length;
        if (c.result == 1) {
            EXPECT_EQ(std::ftell(probe), c.length) << "the table starts after the header";
        }
        // The name ends at byte 48 and the version at byte 64, so shorter headers hold no full
        // version to compare.
        if (c.length >= 64 && c.result == 1) {
            EXPECT_EQ(header.appName, "Varnquil");
            EXPECT_EQ(header.version, (std::array<std::int32_t, 4>{2, 0, 1, 5}));
        }
        std::fclose(probe);
        package.Close();
    }
    // A package that ends inside its header is unreadable.
    KvPackageHeader header;
    EXPECT_EQ(Open(full.substr(0, 100)).ReadHeader(header), 0);
    // The header claims 1000 bytes but the file holds 256.
    EXPECT_EQ(Open(Le32(1000) + full.substr(4)).ReadHeader(header), 0);
    EXPECT_EQ(header.entryCount, 0);
}

TEST_F(PackageReading, ATableIsReadWholeWithItsNames) {
    // The contents follow the table without gaps: 3 bytes "ELF", nothing for the folder entry,
    // then 5 bytes "tools".
    const std::string bytes = vqsetuptest::PackageBytes(
        {{1, "Varnquil", "ELF"}, {20, "Tools", ""}, {10, "Tools\\標準.tld", "tools"}});
    KvPackageHeader header;
    KvPackageFile& package = Open(bytes);
    ASSERT_EQ(package.ReadHeader(header), 1);
    std::vector<KvPackageEntry> entries;
    std::vector<int> seen;
    // The callback gets the index of each entry, in table order.
    ASSERT_TRUE(package.ReadEntries(header, entries, [&](int i) { seen.push_back(i); }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, "Tools\\標準.tld");
    EXPECT_EQ(entries[2].type, 10);
    EXPECT_EQ(entries[2].size, 5);
    std::string copied;
    EXPECT_EQ(package.CopyContent(3,
                                  [&](std::string_view piece) {
                                      copied += piece;
                                      return true;
                                  }),
              KvPackageFile::CopyResult::kCopied);
    EXPECT_EQ(copied, "ELF");
    // After the 3 copied bytes exactly the 5 of "tools" are left, so this skip succeeds and one
    // more byte fails.
    EXPECT_TRUE(package.SkipContent(5));
    EXPECT_FALSE(package.SkipContent(1)) << "the package ends here";
}

// Counts, lengths and sizes come from the file: each hostile table is refused as a whole.
TEST_F(PackageReading, HostileTablesAreRefused) {
    // A well-formed record: a 2-byte file whose name is "a" with its zero byte. The cases below
    // vary it in one respect each, so that a refusal points to that respect.
    const std::string ok = Record(1, 2, std::string("a\0", 2));
    struct Case {
        const char* what;
        std::int32_t count;
        std::string table;
    };
    const Case cases[] = {
        {"no entry", 0, ""},
        {"negative count", -1, ok},
        {"count of 5000", 5000, ok + ok},
        {"count beyond the table", 2, ok},
        {"name length 0", 1, Record(1, 2, "", 0)},
        {"name length 513", 1, Record(1, 2, std::string(512, 'n') + '\0')},
        {"name length past the file", 1, Record(1, 2, std::string("a\0", 2), 300)},
        {"name without its zero byte", 1, Record(1, 2, "ab")},
        {"zero byte inside the name", 1, Record(1, 2, std::string("a\0b\0", 4))},
        {"negative size", 1, Record(1, -2, std::string("a\0", 2))},
        {"sizes beyond the contents", 1, Record(1, 100, std::string("a\0", 2))},
        {"parent folder", 1, Record(1, 2, std::string("..\\x\0", 5))},
        {"absolute name", 1, Record(1, 2, std::string("/tmp/x\0", 7))},
        {"drive name", 1, Record(1, 2, std::string("D:\\x\0", 5))},
        {"not CP932", 1, Record(1, 2, std::string("\x81\0", 2))},
        {"folder entry leaving its folder", 1, Record(20, 0, std::string("a/../../b\0", 10))},
    };
    for (const Case& c : cases) {
        KvPackageHeader header = vqsetuptest::TestHeader(c.count);
        // "zz" is the 2 bytes of content a good record asks for. A size of 2 therefore fits, and a
        // size of 100 does not.
        KvPackageFile& package = Open(header.Bytes() + c.table + "zz");
        std::vector<KvPackageEntry> entries;
        EXPECT_FALSE(package.ReadEntries(header, entries)) << c.what;
        // Nothing is handed out on failure, even where the first record was good, as in "count
        // beyond the table".
        EXPECT_TRUE(entries.empty()) << c.what;
        package.Close();
    }
    // The largest table the format allows is read.
    std::string table;
    // 511 letters and the zero byte make a name length of 512, one below the refused 513. The
    // names are all the same, so repeated names are no reason to refuse a table.
    for (int i = 0; i < kMaxPackageEntries; ++i)
        table += Record(20, 0, std::string(511, 'n') + '\0');
    KvPackageHeader header = vqsetuptest::TestHeader(kMaxPackageEntries);
    std::vector<KvPackageEntry> entries;
    // ReadHeader is not called first here, so ReadEntries has to reach the table by itself.
    EXPECT_TRUE(Open(header.Bytes() + table).ReadEntries(header, entries));
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(kMaxPackageEntries));
}

// Reading goes on to the end of an entry after its receiver refuses a piece. Otherwise the next
// entry would start in the middle of the old one.
TEST_F(PackageReading, ContentsComeInPiecesAndARefusedPieceIsReadPast) {
    const std::string content(20000, 'c');
    const std::string bytes = vqsetuptest::PackageBytes({{1, "a", content}, {1, "b", "next"}});
    KvPackageHeader header;
    KvPackageFile& package = Open(bytes);
    std::vector<KvPackageEntry> entries;
    ASSERT_TRUE(package.ReadHeader(header) && package.ReadEntries(header, entries));
    std::vector<std::size_t> pieces;
    EXPECT_EQ(package.CopyContent(20000,
                                  [&](std::string_view piece) {
                                      pieces.push_back(piece.size());
                                      // The second piece is refused: the list then holds two
                                      // sizes, and 2 < 2 is false.
                                      return pieces.size() < 2;
                                  }),
              KvPackageFile::CopyResult::kRefused);
    // 20000 bytes would come as 8192, 8192 and 3616. The last piece is not handed over after the
    // refusal.
    EXPECT_EQ(pieces, (std::vector<std::size_t>{8192, 8192}));
    std::string next;
    package.CopyContent(4, [&](std::string_view piece) {
        next += piece;
        return true;
    });
    EXPECT_EQ(next, "next");
}

}  // namespace
