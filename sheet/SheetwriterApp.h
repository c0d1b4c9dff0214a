#pragma once

// Sheetwriter: the project wizard's exchange with an instruction sheet workbook.
//
//   Sheetwriter <workbook> <csv> <mode> [<time column> <length column>]
//
// Load (mode below 10) writes the job rows into the CSV (XLS-Load.csv): mode 0 reads every
// sheet whose name begins with "指示書" (NC program in column A), modes 1 to 9 the first sheet
// (NC program in column D; mode 1 also reads the origin from G2). Write-back (mode 10 and
// above) reads the CSV (XLS-Save.csv) and writes the machining times and cutting lengths
// before and after optimisation beside each job row, with column headers, and in mode 10 a
// summary block above the first row; then it saves the workbook. Exit code 0 after a complete
// run, 1 otherwise.

#include <span>
#include <string>
#include <string_view>
#include <vector>

class KvExcelBook;

struct SheetwriterArgs {
    std::string book;
    std::string csv;
    int mode = 1;        // 1 when the third argument holds no number
    int timeColumn = 0;  // 0: the mode's default; negative: the pair is off
    int lengthColumn = 0;
    bool complete = false;  // false: fewer than three arguments
};

SheetwriterArgs ParseSheetwriterArgs(std::span<const std::string> args);

// Field `index` (line number x 1000 + field number; only line 0 exists) of a comma-separated
// line: leading blanks and double quotes passed over, at most 31 bytes, a closing quote and
// trailing blanks removed. False when nothing was taken or the field was longer.
bool GetCsvField(std::string_view line, int index, std::string& field);

class Sheetwriter {
public:
    static constexpr int kExitDone = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kFirstLoadRow = 2;
    static constexpr int kLastLoadRow = 200;

    explicit Sheetwriter(SheetwriterArgs args);

    // The whole run; the exit code.
    int Run();

private:
    int Load(KvExcelBook& book);
    int WriteBack(KvExcelBook& book);
    // Appends the sheet's job rows; false after a message when its origin cell is refused.
    bool LoadSheetLines(KvExcelBook& book, int sheet, std::string& lines);

    SheetwriterArgs args_;
};

inline constexpr const char* kSheetwriterTitle = "Sheetwriter";
// What the program prints on standard error when it is started with fewer than three
// arguments.
inline constexpr const char* kSheetwriterUsage =
    "usage: Sheetwriter <book .xlsx or .xls> <csv> <mode> [<time column> <length column>]\n"
    "  mode 0 to 9: loads the book's job rows into the CSV (XLS-Load.csv);\n"
    "  mode 10 and above: writes the times and lengths of the CSV (XLS-Save.csv) back into\n"
    "  the book, in the columns given (1 for A; 0 or none: the mode's own; below 0: none).\n";
inline constexpr const char* kSheetwriterLoadFailedText =
    "加工指示書が変換できません。（出力ファイルのエラー）";
inline constexpr const char* kSheetwriterNoSaveFileText =
    "加工指示書を更新できません。（更新ファイルがありません。）";
inline constexpr const char* kSheetwriterSaveFailedText = "加工指示書を保存できません。";
// A type-1 load whose origin cell holds no three numbers: its text and the book go in place of
// the %s.
inline constexpr const char* kSheetwriterNoOriginText =
    "指示書のセル G2 は原点 X, Y, Z の数値ではありません (\"%s\")。読み込みを中止します。\n[ %s ]";
// A type-0 load in a book without a sheet whose name begins with "指示書".
inline constexpr const char* kSheetwriterNoInstructionSheetText =
    "加工指示書に名前が「指示書」で始まるワークシートがありません。";
// Lines whose sheet the workbook lacks: the sheet numbers go in place of %s.
inline constexpr const char* kSheetwriterNoSheetText =
    "加工指示書にワークシート [%s] がありません。その行の結果は書き込みません。";
