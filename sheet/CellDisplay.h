#pragma once

// The text a spreadsheet shows for a cell: its value passed through the cell's number format.
// Covers the formats instruction sheets use: General, fixed decimals ("0", "0.00"), thousands
// ("#,##0"), percent ("0%"), text ("@"), dates and times (year, month, day, weekday, hours,
// minutes, seconds, elapsed hours, AM/PM), quoted and escaped literals, colours and locale tags
// (dropped), up to four sections (positive; negative; zero; text), TRUE/FALSE and error codes.

#include <string>
#include <string_view>

struct CellValue {
    enum Kind { kEmpty, kNumber, kText, kBool, kError };
    Kind kind = kEmpty;
    double number = 0;  // kNumber; kBool: 0 or 1
    std::string text;   // kText, kError ("#DIV/0!")
};

// The format code of a built-in number format id; "General" for ids without one.
std::string BuiltinNumberFormat(int id);

// The displayed text. date1904: serial 0 is 1904-01-01 instead of 1899-12-31.
std::string FormatCellValue(const CellValue& value, std::string_view formatCode,
                            bool date1904 = false);

// A number in the General format: at most ten significant digits, exponent form for very large
// and very small magnitudes ("1.23457E+11").
std::string FormatGeneralNumber(double value);

// What a typed text becomes in a cell: a text behind an apostrophe stays text (without the
// apostrophe); a text that reads whole as a number becomes that number; anything else is text.
CellValue CellValueFromInput(std::string_view input);
