#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvCsvCell.h"

namespace {

// A line as spreadsheets export it: a number, a quoted tool number, a text formula with
// padding, hundredths with an underscore, and a line feed still at its end.
const std::vector<std::string> kSheet = {
    "1,\"T5\", =\"ABC\",12_34,_50\n",
    "\"ABC\" ,ｔ12, Z-5.5 ,=\"\",x\r\n",
    "工具Ａ,  ,,T",
};

TEST(KvCsvCell, CellTextsAreCleanedOfTheSpreadsheetArtefacts) {
    struct Case {
        int code;
        bool found;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0, true, "1"},
        {1, true, "T5"},
        {2, true, "ABC"},       // blank and ="..." dropped
        {3, true, "12_34"},
        {4, true, "_50"},       // the line feed ends the cell
        {1000, true, "ABC\""},  // only a quote at the very end goes, then the blank
        {1001, true, "ｔ12"},
        {1002, true, "Z-5.5"},
        {1003, true, ""},       // ="" held characters, all dropped
        {1004, true, "x"},      // the carriage return ends the cell
        {2000, true, "工具Ａ"},
        {2001, true, ""},       // only padding
        {2002, false, ""},      // an empty field
        {2003, true, "T"},      // no line feed at the end
        {9, false, ""},         // beyond the last field
        {2004, false, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string text = "old";
        EXPECT_EQ(GetCsvCellText(kSheet, c.code, 128, text), c.found) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST(KvCsvCell, CellsOutsideTheLinesAreNotFound) {
    std::string text = "old";
    EXPECT_FALSE(GetCsvCellText(kSheet, 3000, 128, text));
    EXPECT_EQ(text, "old");  // a line beyond the lines leaves the buffer alone
    // A fixed cell's mark is not stripped: it addresses line 1000.
    EXPECT_FALSE(GetCsvCellText(kSheet, 1000000 + 2, 128, text));
    EXPECT_EQ(text, "old");
    EXPECT_FALSE(GetCsvCellText(kSheet, -1, 128, text));
    EXPECT_EQ(text, "");  // a negative code empties it
}

TEST(KvCsvCell, ACellMustFitTheBufferInCp932Bytes) {
    const std::vector<std::string> line = {"abcd,工具"};
    std::string text;
    EXPECT_TRUE(GetCsvCellText(line, 0, 5, text));  // four bytes and the terminator
    EXPECT_EQ(text, "abcd");
    EXPECT_FALSE(GetCsvCellText(line, 0, 4, text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(GetCsvCellText(line, 1, 5, text));  // two characters of two bytes each
    EXPECT_EQ(text, "工具");
    EXPECT_FALSE(GetCsvCellText(line, 1, 4, text));
    // The number readers take cells of at most 31 bytes.
    const std::vector<std::string> numbers = {std::string(31, '1') + "," + std::string(32, '1')};
    double value = 0;
    EXPECT_EQ(GetCsvCellNumber(numbers, 0, value), 1);
    EXPECT_EQ(GetCsvCellNumber(numbers, 1, value), 0);
}

TEST(KvCsvCell, NumbersSkipALeadingToolOrHeightLetter) {
    int whole = -1;
    EXPECT_EQ(GetCsvCellInt(kSheet, 0, whole), 1);
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(GetCsvCellInt(kSheet, 1, whole), 0);  // "T5" is no int
    EXPECT_EQ(whole, 1);

    struct Case {
        int code;
        int scanned;
        double value;
    };
    const Case cases[] = {{1, 1, 5},     {1001, 1, 12}, {1002, 1, -5.5}, {3, 1, 12},
                          {2003, 0, -1}, {1004, 0, -1}, {2002, 0, -1}};
    for (const Case& c : cases) {
        double value = -1;
        EXPECT_EQ(GetCsvCellNumber(kSheet, c.code, value), c.scanned) << c.code;
        EXPECT_DOUBLE_EQ(value, c.value) << c.code;
    }
}

// A number cell in a fraction's format exports as the spreadsheet shows it; its value is the
// whole part and the fraction, never the number the text begins with. Only a text that is a
// number as a whole reads as one.
TEST(KvCsvCell, NumbersReadWholeWithTheFractionsSpreadsheetsShow) {
    struct Case {
        const char* cell;
        CsvNumberCell read;
        double value;
    };
    // clang-format off
    const Case cases[] = {
        {"100 1/4", CsvNumberCell::kNumber, 100 + 1.0 / 4},
        {" 1/2", CsvNumberCell::kNumber, 1.0 / 2},         // a whole part of 0 left blank
        {"3  7/16 ", CsvNumberCell::kNumber, 3 + 7.0 / 16},  // numerator padded to "??"
        {"- 3/8", CsvNumberCell::kNumber, -(3.0 / 8)},     // the sign before the padding
        {"-2 1/8", CsvNumberCell::kNumber, -(2 + 1.0 / 8)},
        {"5/4", CsvNumberCell::kNumber, 5.0 / 4},
        {"T10.5", CsvNumberCell::kNumber, 10.5},
        {"Z-1e-3", CsvNumberCell::kNumber, -1e-3},
        {"\"12\"", CsvNumberCell::kNumber, 12},
        {"", CsvNumberCell::kEmpty, -1},
        {"  ", CsvNumberCell::kEmpty, -1},
        // A dash alone is a sheet's "none": an empty cell, with blanks around it too.
        {"-", CsvNumberCell::kEmpty, -1},
        {"－", CsvNumberCell::kEmpty, -1},
        {" - ", CsvNumberCell::kEmpty, -1},
        {"　－　", CsvNumberCell::kEmpty, -1},
        {"=\"-\"", CsvNumberCell::kEmpty, -1},
        {"--", CsvNumberCell::kNoNumber, -1},
        {"-－", CsvNumberCell::kNoNumber, -1},
        {"- -", CsvNumberCell::kNoNumber, -1},
        {"ー", CsvNumberCell::kNoNumber, -1},  // a long vowel mark is no dash
        {"-x", CsvNumberCell::kNoNumber, -1},
        {"1/0", CsvNumberCell::kNoNumber, -1},
        {"100 1/4 mm", CsvNumberCell::kNoNumber, -1},
        {"12abc", CsvNumberCell::kNoNumber, -1},
        {"1 2", CsvNumberCell::kNoNumber, -1},
        {"1/2/3", CsvNumberCell::kNoNumber, -1},
        {"φ8", CsvNumberCell::kNoNumber, -1},
        {"inf", CsvNumberCell::kNoNumber, -1},
        {"1234567890123456789012345678901", CsvNumberCell::kNumber, 1234567890123456789012345678901.0},
        {"12345678901234567890123456789012", CsvNumberCell::kNoNumber, -1},  // 32 bytes
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::vector<std::string> line = {std::string("x,") + c.cell + ",y"};
        double value = -1;
        EXPECT_EQ(ReadCsvCellNumber(line, 1, value), c.read) << c.cell;
        EXPECT_DOUBLE_EQ(value, c.value) << c.cell;
        // The lenient reader agrees wherever the whole text is a number.
        if (c.read == CsvNumberCell::kNumber) {
            double lenient = -1;
            EXPECT_EQ(GetCsvCellNumber(line, 1, lenient), 1) << c.cell;
            EXPECT_DOUBLE_EQ(lenient, c.value) << c.cell;
        }
    }
    double value = -1;
    EXPECT_EQ(ReadCsvCellNumber(kSheet, 9, value), CsvNumberCell::kEmpty);  // no such cell
}

TEST(KvCsvCell, HundredthsReadAnUnderscoreAsZero) {
    double value = -1;
    ReadCsvCellHundredths(kSheet, 4, value);
    EXPECT_DOUBLE_EQ(value, 0.5);
    ReadCsvCellHundredths(kSheet, 0, value);
    EXPECT_DOUBLE_EQ(value, 0.01);
    ReadCsvCellHundredths(kSheet, 1004, value);  // no number: unchanged
    EXPECT_DOUBLE_EQ(value, 0.01);
    ReadCsvCellHundredths(kSheet, 9, value);  // no cell: unchanged
    EXPECT_DOUBLE_EQ(value, 0.01);
}

// Counts and hundredths read their cells whole as well: a fraction gives its value (a count only
// when that is whole), a text with more after its number is none, never the number it begins
// with.
TEST(KvCsvCell, IntsAndHundredthsReadTheirCellsWhole) {
    struct Case {
        const char* cell;
        CsvNumberCell intRead;
        int intValue;
        CsvNumberCell hundredthsRead;
        double hundredths;
    };
    constexpr auto kNumber = CsvNumberCell::kNumber;
    constexpr auto kNoNumber = CsvNumberCell::kNoNumber;
    // clang-format off
    const Case cases[] = {
        {"12", kNumber, 12, kNumber, 12.0 / 100},
        {"12.0", kNumber, 12, kNumber, 12.0 / 100},
        {"-3", kNumber, -3, kNumber, -3.0 / 100},
        {"12.5", kNoNumber, -1, kNumber, 12.5 / 100},
        {"1 1/2", kNoNumber, -1, kNumber, (1 + 1.0 / 2) / 100},
        {"6/3", kNumber, 6 / 3, kNumber, (6.0 / 3) / 100},
        {"_50", kNoNumber, -1, kNumber, 50.0 / 100},  // "_" stands for a leading 0
        {"12a", kNoNumber, -1, kNoNumber, -1},
        {"3 工程", kNoNumber, -1, kNoNumber, -1},
        {"T12", kNoNumber, -1, kNoNumber, -1},      // no letter is skipped here
        {"2147483648", kNoNumber, -1, kNumber, 2147483648.0 / 100},  // past an int
        {"", CsvNumberCell::kEmpty, -1, CsvNumberCell::kEmpty, -1},
        {"－", CsvNumberCell::kEmpty, -1, CsvNumberCell::kEmpty, -1},
        {"-1-", kNoNumber, -1, kNoNumber, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::vector<std::string> line = {std::string("x,") + c.cell};
        int count = -1;
        EXPECT_EQ(ReadCsvCellInt(line, 1, count), c.intRead) << c.cell;
        EXPECT_EQ(count, c.intValue) << c.cell;
        double hundredths = -1;
        EXPECT_EQ(ReadCsvCellHundredths(line, 1, hundredths), c.hundredthsRead) << c.cell;
        EXPECT_DOUBLE_EQ(hundredths, c.hundredths) << c.cell;
    }
}

TEST(KvCsvCell, SetCellReplacesOrPadsAndKeepsTheLineEnding) {
    struct Case {
        const char* line;
        int column;
        bool existed;
        const char* result;
    };
    const Case cases[] = {
        {"a,b,c\n", 1, true, "a,X,c\n"},
        {"a,b,c\n", 2, true, "a,b,X\n"},
        {"a,b,c\r\n", 2, true, "a,b,X\r\n"},
        {"a,b,c", 0, true, "X,b,c"},
        {"a,,c\n", 1, true, "a,X,c\n"},
        {"a,b,\n", 2, true, "a,b,X\n"},
        {"\"q,r\",s\n", 1, true, "\"q,X,s\n"},  // a comma inside quotes separates too
        {"a,b\n", 4, false, "a,b,,,X\n"},
        {"a,b", 4, false, "a,b,,,X"},
        {"a,b\r\n", 2, false, "a,b,X\r\n"},
        {"\n", 0, false, "X\n"},
        {"", 2, false, ",,X"},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(SetCsvCell(line, c.column, "X"), c.existed) << c.line << " " << c.column;
        EXPECT_EQ(line, c.result) << c.line << " " << c.column;
    }
    // The text lands in the column asked for, however long the line grows.
    std::string line = "a\n";
    const std::string longText(5000, 'y');
    EXPECT_FALSE(SetCsvCell(line, 3, longText));
    std::string text;
    const std::vector<std::string> lines = {line};
    EXPECT_TRUE(GetCsvCellText(lines, 3, 8000, text));
    EXPECT_EQ(text, longText);

    std::string unchanged = "a,b\n";
    EXPECT_FALSE(SetCsvCell(unchanged, -1, "X"));
    EXPECT_EQ(unchanged, "a,b\n");
}

}  // namespace
