/*
 * Checks the IGES files of KvIgesWriter byte by byte. A file is made of 80-column lines in the
 * order S, G, D, P and T, and the helpers rebuild the expected G lines, whose number depends on
 * the length of the path. Tests add lines, call Close, then read the file back and compare its
 * columns. Others look at the parameter text before closing, or at what is left on disk when a
 * writer cannot open or is dropped without Close.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/KvIgesWriter.h"
#include "tests/support/TempFolder.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts at CRLF and drops it. A tail without CRLF gets a marker, so a file with wrong line ends
// cannot equal the expected lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CRLF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Fills with blanks up to width; a longer text would be cut.
std::string Pad(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The global parameters as the file holds them, cut into G lines.
std::vector<std::string> GlobalLines(const std::string& path) {
    // Texts are written as their length, H and the bytes, as in 4HNONE. The path's own length goes
    // in the same way, so the folder name shifts all that follows.
    const std::string params = "1H,,1H;,4HNONE," + std::to_string(path.size()) + "H" + path +
                               ",9HRo-Zedezo,32HRo-Zedezo V.1.6.0.1 (2009/11/17),32,38,6,308,"
                               "15,,1.0D0,2,2HMM,8,1.0,13H091117.120000,0.001,1000000.0,"
                               "6HAUTHOR,11HOrgnization,8,7,13H091117.120000;";
    std::vector<std::string> lines;
    // 72 columns of data and 8 of section letter and number make 80. The last piece may be shorter
    // and is padded.
    for (std::size_t i = 0; i * 72 < params.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "G%7zu", i + 1);
        lines.push_back(Pad(params.substr(i * 72, 72), 72) + number);
    }
    return lines;
}

class IgesWriterTest : public ::testing::Test {
protected:
    vqtest::TempFolder folder_;
};

// An entity takes two D lines, so the second one starts at D 3. Its first D line names its first P
// line, here 2, and the P lines point back with 1 and 3 before the letter P.
TEST_F(IgesWriterTest, TwoLinesGolden) {
    const std::string path = folder_.File("errors.igs");
    KvIgesWriter writer(path);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.AddLine(2, 12.5, -3, 0, 100, 20.25, -0.001, 1), 1);
    EXPECT_EQ(writer.AddLine(9, 1, 2, 3, 4, 5, 6, 1), 1);
    ASSERT_TRUE(writer.Close());

    std::vector<std::string> want;
    want.push_back(Pad("JAMA-IS VERSION  1.0", 72) + "S      1");
    const std::vector<std::string> global = GlobalLines(path);
    want.insert(want.end(), global.begin(), global.end());
    // Entity 1: red (colour 2), P lines 1..1; entity 2: colour index 9 gives white (8).
    want.push_back(
        "     110       1       0       1       1       0       0       000000000D      1");
    want.push_back(
        "     110       0       2       1       0                               0D      2");
    want.push_back(
        "     110       2       0       1       1       0       0       000000000D      3");
    want.push_back(
        "     110       0       8       1       0                               0D      4");
    want.push_back(Pad("110,12.5,-3.0,0.0,100.0,20.25,-0.001;", 64) + "       1P      1");
    want.push_back(Pad("110,1.0,2.0,3.0,4.0,5.0,6.0;", 64) + "       3P      2");
    // Four counts of 8 columns, 40 blanks and the 8 of T make 80, plus one byte for the
    // terminating zero. The counts are 1 S line, the G lines, 4 D lines and 2 P lines.
    char terminate[81];
    std::snprintf(terminate, sizeof terminate, "S      1G%7zuD      4P      2%40sT      1",
                  global.size(), "");
    want.push_back(terminate);

    const std::vector<std::string> got = Lines(ReadAll(path));
    EXPECT_EQ(got, want);
    for (const std::string& line : got) EXPECT_EQ(line.size(), 80u) << line;
}

TEST_F(IgesWriterTest, LongRecordsRunOverSeveralLines) {
    const std::string path = folder_.File("long.igs");
    KvIgesWriter writer(path);
    // The record is 73 characters before its end: 4 for "110,", three times 11 and three times 12.
    // A P line has room for 64.
    writer.AddLine(0, 123456.125, -123456.125, 123456.125, -123456.125, 123456.125, -123456.125, 1);
    writer.AddLine(0, 0, 0, 0, 1, 1, 1, 1);
    ASSERT_TRUE(writer.Close());
    const std::vector<std::string> lines = Lines(ReadAll(path));
    // The first record takes two P lines, so the second entity's parameters start at P 3 and
    // its D line counts one P line.
    auto d = std::find_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.substr(72) == "D      1"; });
    // From here d[0] and d[1] are the first entity's D lines, d[2] and d[3] the second's.
    ASSERT_NE(d, lines.end());
    EXPECT_EQ(d[0].substr(8, 8), "       1");
    EXPECT_EQ(d[1].substr(24, 8), "       2");  // parameter line count
    EXPECT_EQ(d[2].substr(8, 8), "       3");
    EXPECT_EQ(d[3].substr(24, 8), "       1");
    // The closing line counts P lines, not records: 2 + 1.
    EXPECT_EQ(lines.back().substr(24, 8), "P      3");
}

TEST_F(IgesWriterTest, EmptyFileHasNoEntities) {
    const std::string path = folder_.File("e.igs");
    KvIgesWriter writer(path);
    ASSERT_TRUE(writer.Close());
    const std::vector<std::string> lines = Lines(ReadAll(path));
    const std::size_t g = GlobalLines(path).size();
    // One S line, the G lines and one T line; the D and P sections are absent.
    ASSERT_EQ(lines.size(), 1 + g + 1);
    // The six blanks before the number fit a one-digit count of G lines, which means at most 9 *
    // 72 = 648 bytes of global parameters.
    EXPECT_EQ(lines.back().substr(0, 32),
              "S      1G      " + std::to_string(g) + "D      0P      0");
}

// A real keeps a decimal point with a digit after it and has no exponent. Digits beyond the sixth
// decimal are rounded off, so 2.5e-7 ends as 0.0.
TEST_F(IgesWriterTest, ParameterTexts) {
    KvIgesWriter writer(folder_.File("t.igs"));
    const struct {
        double x;
        const char* text;
    } reals[] = {{12.5, "12.5,"},         {-3, "-3.0,"},       {0, "0.0,"},     {0.001, "0.001,"},
                 {1000000, "1000000.0,"}, {1.0000004, "1.0,"}, {2.5e-7, "0.0,"}};
    for (const auto& r : reals) {
        writer.AddReal(r.x);
        // The writer's text grows with each call, so the check looks at its end alone.
        EXPECT_EQ(writer.Text().substr(writer.Text().size() - std::strlen(r.text)), r.text);
    }
    // Marks where the reals end; what follows the bar is compared whole.
    writer.AppendParam("|");
    writer.AddString("C:/work/errors00.igs");  // 20 bytes
    writer.AddInt(-7);
    EXPECT_EQ(writer.Text().substr(writer.Text().find('|') + 1), "20HC:/work/errors00.igs,-7,");
    // Entry i is the IGES colour for index i. Indexes outside 0 to 7 give 8, white.
    const int colours[] = {1, 4, 2, 6, 3, 7, 5, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(KvIgesWriter::ColourNumber(i), colours[i]);
    EXPECT_EQ(KvIgesWriter::ColourNumber(9), 8);
    EXPECT_EQ(KvIgesWriter::ColourNumber(-1), 8);
}

// The folder does not exist, and the writer must not create it. AddLine reports 0 lines added, and
// Close reports failure.
TEST_F(IgesWriterTest, WriterThatCannotOpenWritesNothing) {
    const std::string path = folder_.File("missing/errors.igs");
    KvIgesWriter writer(path);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.AddLine(2, 0, 0, 0, 1, 1, 1, 1), 0);
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("missing")));
}

TEST_F(IgesWriterTest, OldFileStaysUntilAWriterCloses) {
    const std::string path = folder_.File("keep.igs");
    std::ofstream(path) << "old";
    {
        KvIgesWriter writer(path);
        writer.AddLine(2, 0, 0, 0, 1, 1, 1, 1);
        EXPECT_EQ(ReadAll(path), "old");
    }  // dropped without Close
    EXPECT_EQ(ReadAll(path), "old");
    // A single directory entry means that the dropped writer left no work file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
