#include <gtest/gtest.h>

#include <string>

#include "sheet/CellDisplay.h"

namespace {

CellValue Number(double value) {
    CellValue cell;
    cell.kind = CellValue::kNumber;
    cell.number = value;
    return cell;
}

TEST(CellDisplay, NumbersShowThroughTheirFormat) {
    struct Case {
        double value;
        const char* format;
        const char* shown;
    };
    // 46369 is 2026-12-13 in the 1900 date system; 0.25 of a day is 6:00.
    const Case cases[] = {
        {1234.5, "General", "1234.5"},
        {0.1 + 0.2, "General", "0.3"},
        {-7, "General", "-7"},
        {123456789012.0, "General", "1.23457E+11"},
        {1234567.891, "General", "1234567.891"},
        {3.7, "0", "4"},
        {2.5, "0", "3"},
        {-0.2, "0", "0"},
        {1234.5, "0.00", "1234.50"},
        {1234567, "#,##0", "1,234,567"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {999, "#,##0", "999"},
        {0.125, "0%", "13%"},
        {0.5, "0.00%", "50.00%"},
        {12345, "0.00E+00", "1.23E+04"},
        {-1234.5, "#,##0.00;[Red]-#,##0.00", "-1,234.50"},
        {-5, "0;(0)", "(5)"},
        {0, "0.0;-0.0;\"zero\"", "zero"},
        {42, "\"No.\"0", "No.42"},
        {42, "0\\ \"mm\"", "42 mm"},
        {42, "@", "42"},
        {46369, "yyyy/m/d", "2026/12/13"},
        {46369, "yyyy/mm/dd", "2026/12/13"},
        {46029, "yy/m/d", "26/1/7"},
        {46369, "yyyy\"年\"m\"月\"d\"日\"", "2026年12月13日"},
        {46369, "m/d aaa", "12/13 日"},
        {46369, "[$-411]yyyy/mm/dd\\(ddd\\)", "2026/12/13(日)"},
        {46369, "[$-ja-JP]dddd", "日曜日"},
        {46369, "[$-F800411]ddd", "日"},
        {46369, "yyyy/mm/dd (ddd)", "2026/12/13 (Sun)"},
        {46369, "[$-409]dddd", "Sunday"},
        {46369, "d-mmm-yy", "13-Dec-26"},
        {46369.5868055556, "yyyy/m/d h:mm", "2026/12/13 14:05"},
        {0.25, "h:mm", "6:00"},
        {330.0 / 86400, "h:mm:ss", "0:05:30"},
        {330.0 / 86400, "[$-411]h:mm:ss", "0:05:30"},
        {1.5, "[h]:mm:ss", "36:00:00"},
        {0.75, "h:mm AM/PM", "6:00 PM"},
        {0.9999999, "h:mm:ss", "0:00:00"},
        {1, "yyyy/m/d", "1900/1/1"},
        {60, "yyyy/m/d", "1900/2/29"},
        {61, "yyyy/m/d", "1900/3/1"},
        {90.5 / 86400, "mm:ss.0", "01:30.5"},
        // 2958465 is 9999-12-31, the last day a date shows; past it, and for serials no
        // integer holds, the cell fills with #.
        {2958465.5, "yyyy/m/d h:mm", "9999/12/31 12:00"},
        {2958466, "yyyy/m/d", "########"},
        {4.0e21, "yyyy/m/d", "########"},
        {4.0e21, "[h]:mm:ss", "########"},
        {-1, "h:mm", "########"},
        // A second shows to three places at most, however many the format asks for.
        {90.5 / 86400, "mm:ss.000000000000000000000000", "01:30.500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCellValue(Number(c.value), c.format), c.shown)
            << c.value << " in " << c.format;
    }
}

// Fractions and Japanese era dates as the office program shows them (LibreOffice's own text of
// the same cells): the closest fraction the placeholders allow, a fixed denominator, a whole
// part and blanks where a fraction that rounds to nothing would stand; the era's letter, short
// or full name and its year, changing on the day the era began.
TEST(CellDisplay, FractionsAndEraDatesShowAsTheOfficeShowsThem) {
    struct Case {
        double value;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {1.5, "# ?/?", "1 1/2"},
        {2, "# ?/?", "2    "},
        {0.5, "# ?/?", " 1/2"},
        {0, "# ?/?", "0    "},
        {-1.5, "# ?/?", "-1 1/2"},
        {1.333, "# ?\?/?\?", "1  1/3 "},
        {3.14159, "# ?\?/?\?", "3 14/99"},
        {1.5, "?/?", "3/2"},
        {0.1, "# ?/?", " 1/9"},
        {1.999, "# ?/?", "2    "},
        {2.5, "# ?/8", "2 4/8"},
        {0.0001, "# ?/?", "0    "},
        {1.5, "0 ?/?", "1 1/2"},
        {12.34, "# ??\?/??\?", "12  17/50 "},
        {1.75, "#,##0 ?/4", "1 3/4"},
        // No numerator is found past the integers a double holds: shown as General.
        {1e20, "?/8", "1E+20"},
        {46369, "[$-411]ggge\"年\"m\"月\"d\"日\"", "令和8年12月13日"},
        {43586, "[$-411]ggge\"年\"m\"月\"d\"日\"", "令和1年5月1日"},
        {43585, "[$-411]ggge\"年\"m\"月\"d\"日\"", "平成31年4月30日"},
        {32516, "[$-411]gge.m.d", "平1.1.8"},
        {32515, "[$-411]g ee", "S 64"},
        {9856, "[$-411]ggge", "昭和1"},
        {4595, "[$-411]ggge", "大正1"},
        {4594, "[$-411]ggge", "明治45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCellValue(Number(c.value), c.format), c.shown)
            << c.value << " in " << c.format;
    }
}

TEST(CellDisplay, DatesOfThe1904SystemCountFromItsOwnStart) {
    EXPECT_EQ(FormatCellValue(Number(0), "yyyy/m/d", true), "1904/1/1");
    EXPECT_EQ(FormatCellValue(Number(44907), "yyyy/m/d", true), "2026/12/13");
    // Its last day, 9999-12-31, lies 1462 days before that of the 1900 system.
    EXPECT_EQ(FormatCellValue(Number(2958465 - 1462), "yyyy/m/d", true), "9999/12/31");
    EXPECT_EQ(FormatCellValue(Number(2958465 - 1461), "yyyy/m/d", true), "########");
}

TEST(CellDisplay, TextsTruthValuesAndErrorsShowAsThemselves) {
    CellValue text;
    text.kind = CellValue::kText;
    text.text = "0123";
    EXPECT_EQ(FormatCellValue(text, "@"), "0123");
    EXPECT_EQ(FormatCellValue(text, "0.00"), "0123");
    EXPECT_EQ(FormatCellValue(text, "0;-0;0;\"[\"@\"]\""), "[0123]");
    CellValue truth;
    truth.kind = CellValue::kBool;
    truth.number = 1;
    EXPECT_EQ(FormatCellValue(truth, "General"), "TRUE");
    truth.number = 0;
    EXPECT_EQ(FormatCellValue(truth, "General"), "FALSE");
    CellValue error;
    error.kind = CellValue::kError;
    error.text = "#DIV/0!";
    EXPECT_EQ(FormatCellValue(error, "0.00"), "#DIV/0!");
    EXPECT_EQ(FormatCellValue(CellValue{}, "0.00"), "");
    EXPECT_EQ(BuiltinNumberFormat(14), "yyyy/m/d");
    EXPECT_EQ(BuiltinNumberFormat(200), "General");
}

TEST(CellDisplay, TypedTextsBecomeNumbersUnlessMarkedAsText) {
    struct Case {
        const char* input;
        CellValue::Kind kind;
        double number;
        const char* text;
    };
    const Case cases[] = {
        {"12.5", CellValue::kNumber, 12.5, ""},
        {"-3", CellValue::kNumber, -3, ""},
        {"1e3", CellValue::kNumber, 1000, ""},
        {"'0:05:30", CellValue::kText, 0, "0:05:30"},
        {"'12", CellValue::kText, 0, "12"},
        {"0:05:30", CellValue::kText, 0, "0:05:30"},
        {"12mm", CellValue::kText, 0, "12mm"},
        {"元時間(h/m/s)", CellValue::kText, 0, "元時間(h/m/s)"},
        {"nan", CellValue::kText, 0, "nan"},
        {"", CellValue::kEmpty, 0, ""},
    };
    for (const Case& c : cases) {
        const CellValue value = CellValueFromInput(c.input);
        EXPECT_EQ(value.kind, c.kind) << c.input;
        EXPECT_EQ(value.number, c.number) << c.input;
        EXPECT_EQ(value.text, c.text) << c.input;
    }
}

}  // namespace
