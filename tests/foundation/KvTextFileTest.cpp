/*
 * Pins down the exact bytes KvTextFile writes in its text, HTML and CSV formats, and when they
 * reach the disk. Most cases go through WriteWith, which creates a file, sets the format, runs the
 * given writes, closes and reads the result back. A created file takes its place only on a
 * successful Close, while an appended one receives its bytes on Flush, Close or destruction.
 * Failures show in return values, Failed and Close.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/KvTextFile.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

class KvTextFileTest : public ::testing::Test {
protected:
    // Can be called repeatedly in one test: the path stays the same, but Close replaces the whole
    // file, so the result holds only this call's bytes. An unreadable file yields "<missing>",
    // which makes the comparison fail instead of dereferencing an empty optional.
    std::string WriteWith(int format, const std::function<void(KvTextFile&)>& body) {
        const std::string path = dir_.File("out.txt");
        KvTextFile file(path, KvTextFile::kCreate);
        EXPECT_TRUE(file.IsOpen());
        file.SetFormat(format);
        body(file);
        EXPECT_TRUE(file.Close());
        return vq::ReadWholeFile(path).value_or("<missing>");
    }

    vqtest::TestContext context_;  // clock 2026/12/13 09:05:07, version 1.2.3.4
    vqtest::TempFolder dir_;
};

TEST_F(KvTextFileTest, TextFormatGoldenBytes) {
    std::string bytes = WriteWith(KvTextFile::kText, [](KvTextFile& f) {
        f.WriteHeader("工具ファイル");
        f.WriteString("TOOL-NAME", "表ソ能");
        f.WriteInt("COUNT", -3);
        f.WriteDouble("ZERO", 0);
        f.WriteDouble("TINY", 0.0005);
        f.WriteDouble("NEG", -0.002);
        // Exactly 0.001 already takes the exponent form, 1.000000e-03, while -0.002 keeps six
        // decimals. The size counts, not the sign.
        f.WriteDouble("EDGE", 0.001);
        // The empty item comes out as one blank, "LIST,A, ,B", so the number of cells is kept.
        f.WriteStringList("LIST", std::vector<std::string>{"A", "", "B"});
        f.WriteIntList("INTS", std::vector<int>{1, -2});
        f.WriteDoubleList("DBLS", std::vector<double>{1.5, 0.0001});
        // A doubled percent sign is written as one and a lone one stays as it is. A line feed
        // becomes CR LF.
        f.WriteText("SEGMENT CALC\n%%\n5% off\n");
        f.WriteSpaces(2);
        // Colours exist in HTML alone; in the text format this call adds no bytes, as the last
        // expected line shows.
        f.SetColor(2);
        f.NewLine();
    });
    const std::string expected =
        "#\r\n"
        "# \x8D\x48\x8B\xEF\x83\x74\x83\x40\x83\x43\x83\x8B\r\n"
        "# 2026/12/13-09:05:07\r\n"
        "#\r\n"
        "TOOL-NAME = \x95\x5C\x83\x5C\x94\x5C\r\n"
        "COUNT = -3\r\n"
        "ZERO = 0.000000\r\n"
        "TINY = 5.000000e-04\r\n"
        "NEG = -0.002000\r\n"
        "EDGE = 1.000000e-03\r\n"
        "LIST,A, ,B\r\n"
        "INTS,1,-2\r\n"
        "DBLS,1.500000,1.000000e-04\r\n"
        "SEGMENT CALC\r\n%\r\n5% off\r\n"
        "  \r\n";
    EXPECT_EQ(bytes, expected);
}

TEST_F(KvTextFileTest, HtmlFormatGoldenBytes) {
    std::string bytes = WriteWith(KvTextFile::kHtml, [](KvTextFile& f) {
        // Without a title the header has no title line, only the date between two "#" lines.
        f.WriteHeader();
        f.SetColor(1);
        // A line feed inside a text gives CR LF and then <BR> with another CR LF, whereas header
        // and value lines get <BR> and one CR LF.
        f.WriteText("line\n");
        f.WriteText("no end");
        f.WriteText("");
        f.WriteSpaces(2);
        // Colour 1 is still open, so its end tag and a line end come out before the new start tag.
        f.SetColor(0);
        f.WriteText("G01 X1. (A&B <C>)");
        f.WriteText(" 5%% > 4%");
        // This call and the next together add a single end tag and open no new colour, so the
        // markup after them stands outside any font tag.
        f.SetColor(8);
        f.SetColor(-1);
        f.WriteVerbatim("<A NAME=\"X\"></A>");
        f.WriteInt("N", 1);
    });
    // Every colour ends once, the one before a new one too; plain text is black; texts are
    // escaped, markup written as it stands.
    const std::string expected =
        "#<BR>\r\n"
        "# 2026/12/13-09:05:07<BR>\r\n"
        "#<BR>\r\n"
        " <font color=\"#0000FF\">line\r\n<BR>\r\n"
        "no end"
        "&nbsp;&nbsp;"
        "</font>\r\n <font color=\"#000000\">G01 X1. (A&amp;B &lt;C&gt;) 5% &gt; 4%"
        "</font>\r\n"
        "<A NAME=\"X\"></A>"
        "N = 1<BR>\r\n";
    EXPECT_EQ(bytes, expected);
}

TEST_F(KvTextFileTest, CsvFormatGoldenBytes) {
    std::string bytes = WriteWith(KvTextFile::kCsv, [](KvTextFile& f) {
        // The CSV header has no place for a title. It splits the version and the clock into cells
        // without leading zeros: 09:05:07 becomes 9,5,7.
        f.WriteHeader("ignored title");
        f.WriteString("NAME", "abc");
        f.WriteDouble("F", 12.25);
    });
    const std::string expected =
        "==== SYSTEM DATA ====\r\n"
        "VERSION,1,2,3,4\r\n"
        "DATE,2026,12,13,9,5,7\r\n"
        "NAME,abc\r\n"
        "F,12.250000\r\n";
    EXPECT_EQ(bytes, expected);
}

TEST_F(KvTextFileTest, WithoutAFileNothingIsWritten) {
    KvTextFile none("", KvTextFile::kNoFile);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.WriteInt("A", 1), 0);
    EXPECT_EQ(none.WriteHeader("x"), 0);
    // Opening does not create the folders on the way, so the file stays closed, and Close reports
    // failure too.
    KvTextFile missing(dir_.File("no/such/folder/x.txt"), KvTextFile::kCreate);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.WriteText("x"), 0);
    EXPECT_FALSE(missing.Close());
}

TEST_F(KvTextFileTest, AppendAddsToTheFile) {
    const std::string path = dir_.File("log.txt");
    ASSERT_TRUE(vq::WriteFileAtomically(path, "first\r\n"));
    KvTextFile file(path, KvTextFile::kAppend);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.WriteText("second\n"), 1);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(vq::ReadWholeFile(path), "first\r\nsecond\r\n");
}

TEST_F(KvTextFileTest, OnlyASuccessfulCloseReplacesTheFile) {
    const std::string path = dir_.File("settings.ini");
    ASSERT_TRUE(vq::WriteFileAtomically(path, "old"));
    {
        KvTextFile file(path, KvTextFile::kCreate);
        file.WriteInt("A", 1);
        // The new bytes are kept apart from the target until Close, so a reader still finds the
        // old content here.
        EXPECT_EQ(vq::ReadWholeFile(path), "old");
    }  // destroyed without Close, as when an exception cuts the writing short
    EXPECT_EQ(vq::ReadWholeFile(path), "old");
    // One entry means that the abandoned writing left no temporary file beside settings.ini.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                            std::filesystem::directory_iterator()),
              1);
    {
        KvTextFile file(path, KvTextFile::kCreate);
        file.WriteInt("A", 1);
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(vq::ReadWholeFile(path), "A = 1\r\n");
    KvTextFile readOnly(path, KvTextFile::kRead);
    EXPECT_TRUE(readOnly.IsOpen());
    // A file opened for reading counts as open, yet a write returns 0 and sets the failed state.
    EXPECT_EQ(readOnly.WriteInt("B", 2), 0);
    EXPECT_TRUE(readOnly.Failed());
}

TEST_F(KvTextFileTest, WriteLineGivesTheBytesOfVerbatimAndNewLine) {
    // Plain, CP932, a line feed inside (within the first eight bytes, past them, last), a
    // carriage return at the end, nothing.
    const std::vector<std::string> lines = {
        "G01 X1.5 Y-2.", "(工具 D2)",
        "A\nB",          "G01 X10.5 Y20.25\nZ-3.125 F800",
        "G01 X10.5\n",   "0.162,53.866,0.000000,0.000000,20000,(工具)",
        "C\r",           ""};
    for (const int format : {KvTextFile::kText, KvTextFile::kCsv, KvTextFile::kHtml}) {
        // The reference bytes: WriteVerbatim followed by NewLine. WriteLine and WritePlainLine are
        // quicker to call but must give the same in all three formats.
        const std::string apart = WriteWith(format, [&](KvTextFile& f) {
            for (const std::string& line : lines) {
                EXPECT_EQ(f.WriteVerbatim(line), 1);
                EXPECT_EQ(f.NewLine(), 1);
            }
        });
        const std::string joined = WriteWith(format, [&](KvTextFile& f) {
            for (const std::string& line : lines) EXPECT_EQ(f.WriteLine(line), 1);
        });
        EXPECT_EQ(joined, apart) << "format " << format;
        // A line the writer knows to be plain goes out as WriteLine writes it.
        const std::string plain = WriteWith(format, [&](KvTextFile& f) {
            for (const std::string& line : lines) {
                // WritePlainLine is given only lines that pass IsPlainText; the others take the
                // general way.
                EXPECT_EQ(
                    KvTextFile::IsPlainText(line) ? f.WritePlainLine(line) : f.WriteLine(line), 1);
            }
        });
        EXPECT_EQ(plain, apart) << "format " << format;
    }
    // Plain: ASCII without a line feed, wherever a line feed or a byte above 0x7F stands.
    std::vector<bool> plain;
    for (const std::string& line : lines) plain.push_back(KvTextFile::IsPlainText(line));
    // "C\\r" and the empty line count as plain, since only a line feed or a byte above 0x7F
    // disqualifies a line.
    EXPECT_EQ(plain, (std::vector<bool>{true, false, false, false, false, false, true, true}));
    // The line feed is the 17th byte here and the high byte below is the 16th, so both stand past
    // the first eight.
    EXPECT_FALSE(KvTextFile::IsPlainText("0123456789abcdef\n"));
    EXPECT_FALSE(KvTextFile::IsPlainText("0123456789abcde\xe5"));
    EXPECT_EQ(WriteWith(KvTextFile::kText, [](KvTextFile& f) { f.WriteLine("C\r"); }), "C\r\r\n");
}

TEST_F(KvTextFileTest, GatheredBytesReachTheFileWholeAndInOrder) {
    // Far more than is gathered before a write, in lines of every length.
    std::string expected;
    const std::string bytes = WriteWith(KvTextFile::kCsv, [&](KvTextFile& f) {
        // Lengths run from 0 to 96 and letters through 26, so a length meets the same letter again
        // only after 97 * 26 = 2522 lines, and lost or swapped pieces show. The total is 999,289
        // bytes.
        for (int i = 0; i < 20000; ++i) {
            const std::string line(static_cast<std::size_t>(i % 97),
                                   static_cast<char>('a' + i % 26));
            f.WriteLine(line);
            expected += line + "\r\n";
        }
    });
    EXPECT_EQ(bytes, expected);

    // An appended file shows what was written once flushed, and keeps it when the object goes
    // without Close.
    const std::string path = dir_.File("log.txt");
    {
        KvTextFile file(path, KvTextFile::kAppend);
        ASSERT_TRUE(file.IsOpen());
        file.WriteLine("one");
        EXPECT_TRUE(file.Flush());
        EXPECT_EQ(vq::ReadWholeFile(path), "one\r\n");
        file.WriteLine("two");
    }
    EXPECT_EQ(vq::ReadWholeFile(path), "one\r\ntwo\r\n");
}

TEST_F(KvTextFileTest, AFailedWriteOfGatheredBytesFailsTheClose) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // Writes to this Linux device fail for lack of space, though opening it succeeds.
    KvTextFile file("/dev/full", KvTextFile::kAppend);
    ASSERT_TRUE(file.IsOpen());
    // About 360 bytes may still be waiting in memory, so the results of the single writes are not
    // checked; Close has to report the failure.
    for (int i = 0; i < 10; ++i) file.WriteLine("a line the full device cannot take");
    EXPECT_FALSE(file.Close());
}

TEST(KvTextFileDouble, FormatsBySize) {
    struct Case {
        double value;
        const char* text;
    };
    // Zero is exempt from the exponent form, and -0.0, which compares equal to it, keeps its sign.
    // 0.0011 lies just above the limit and gets six decimals.
    const Case cases[] = {{0, "0.000000"},           {0.0011, "0.001100"},
                          {0.001, "1.000000e-03"},   {-0.001, "-1.000000e-03"},
                          {1e-300, "1.000000e-300"}, {123456.5, "123456.500000"},
                          {-0.0, "-0.000000"}};
    for (const Case& c : cases) EXPECT_EQ(KvTextFile::FormatDouble(c.value), c.text) << c.value;
    EXPECT_EQ(KvTextFile::FormatDouble(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
