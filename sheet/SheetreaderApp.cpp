#include "sheet/SheetreaderApp.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvSheetBookCells.h"
#include "foundation/KvTextLimits.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "sheet/CellReference.h"
#include "sheet/KvExcelBook.h"
#include "sheet/SheetJob.h"
#include "sheet/SheetreaderDlg.h"

namespace {

void ShowSheetreaderMessage(const std::string& text) {
    ShowSheetMessage(text, kSheetreaderTitle);
}

std::string NoTabText(const std::string& tab) {
    std::string text = kSheetreaderNoTabText;
    return text.replace(text.find("%s"), 2, tab);
}

// The value after the prefix, when the argument begins with it.
std::optional<std::string> AfterPrefix(const std::string& arg, std::string_view prefix) {
    if (arg.rfind(prefix, 0) != 0) return std::nullopt;
    return arg.substr(prefix.size());
}

// The first character of the text that CP932 lacks.
std::string FirstUnwritableCharacter(const std::string& text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = std::min(
            vq::Utf8SequenceLength(static_cast<unsigned char>(text[pos])), text.size() - pos);
        const std::string character = text.substr(pos, len);
        if (!vq::Utf8ToCp932(character)) return character;
        pos += len;
    }
    return {};
}

// The shortest text that reads back as the number.
std::string ShortestNumberText(double number) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The book's name of a fixed cell; empty for a code that is none.
std::string FixedCellName(int code) {
    int column = 0;
    int row = 0;
    return KvSheetLayout::FixedCell(code, column, row) ? CellReference(row, column) : "";
}

// A layout file that is named must give a layout: read with the defaults instead, a book
// would become a sheet without its project, home and step numbers, written as if it were
// right. False, after a message naming the file and why, when it gives none.
bool LayoutFileGivesLayouts(const std::string& path) {
    // Something that cannot be opened, or is no regular file, is named for what it is before
    // the reader would try it.
    std::string why = CannotOpenReason(path);
    KvSheetParams params;
    if (why.empty() && params.ReadFile(path) < 0) {
        why = CannotOpenReason(path);
        // Past the reader's limits: it has told so, with the file.
        if (why.empty()) return false;
    }
    if (!why.empty()) {
        ShowSheetreaderMessage(FormatText(kSheetreaderLayoutUnreadableText, {why, path}));
        return false;
    }
    if (params.keys == 0) {
        ShowSheetreaderMessage(FormatText(kSheetreaderLayoutNoKeyText, {path}));
        return false;
    }
    return true;
}

}  // namespace

// The CSV as it is built and, line for line, the book's cells of its fields.
struct SheetCsv {
    // A field of the line and the book's cell it came from ("" for the program's own text).
    using Field = std::pair<std::string, std::string>;

    std::string text;
    std::string cells;

    void AddLine(const std::string& sheet, std::initializer_list<Field> fields) {
        KvSheetCellLine line{{}, sheet};
        bool first = true;
        for (const auto& [field, cell] : fields) {
            if (!first) text += ',';
            first = false;
            text += field;
            // A text with commas in it is as many fields of the CSV, all from its cell.
            const auto commas = std::count(field.begin(), field.end(), ',');
            line.cells.insert(line.cells.end(), static_cast<std::size_t>(commas) + 1, cell);
        }
        text += '\n';
        cells += FormatSheetCellLine(line) + '\n';
    }
};

SheetreaderArgs ParseSheetreaderArgs(std::span<const std::string> args) {
    SheetreaderArgs parsed;
    for (const std::string& arg : args) {
        if (auto in = AfterPrefix(arg, "IN=")) {
            parsed.in = *in;
        } else if (auto out = AfterPrefix(arg, "OUT=")) {
            parsed.out = *out;
        } else if (auto prm = AfterPrefix(arg, "PRM=")) {
            parsed.prm = *prm;
        }
    }
    if (parsed.out.empty() && !parsed.in.empty()) {
        const vq::PathParts in = vq::SplitPath(parsed.in);
        parsed.out = vq::JoinPath(in.drive, in.folder, in.name, ".csv");
    }
    return parsed;
}

bool IsNumericText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c == ' ' || c == '"' || c == '-' || c == '.') continue;
        return c >= '0' && c <= '9';
    }
    return true;
}

Sheetreader::Sheetreader(SheetreaderArgs args) : args_(std::move(args)) {}

int Sheetreader::Run() {
    if (args_.in.empty()) return kExitFailed;
    if (!args_.prm.empty() && !LayoutFileGivesLayouts(args_.prm)) return kExitFailed;
    const std::optional<KvSheetLayout> layout =
        ChooseSheetLayout(args_.prm, vq::FileNameOf(args_.in));
    if (!layout) return kExitFailed;
    return Convert(*layout);
}

std::string Sheetreader::CellText(KvExcelBook& book, int column, int row) {
    std::string text;
    book.ReadCell(column, row, text, kCellBytes);
    if (unwritableCell_.empty() && !vq::Utf8ToCp932(text)) {
        unwritableCell_ = book.GetSheetName(book.CurrentSheet()) + "!" + CellReference(row, column);
        unwritableCharacter_ = FirstUnwritableCharacter(text);
    }
    return text;
}

std::string Sheetreader::FixedCellText(KvExcelBook& book, int code) {
    int column = 0;
    int row = 0;
    return KvSheetLayout::FixedCell(code, column, row) ? CellText(book, column, row) : "";
}

std::string Sheetreader::FixedNumberText(KvExcelBook& book, int code) {
    int column = 0;
    int row = 0;
    if (!KvSheetLayout::FixedCell(code, column, row)) return "";
    const std::string text = CellText(book, column, row);
    const std::optional<double> number = book.ReadCellNumber(column, row);
    if (!number) return text;
    // Read as the main program reads a number cell: without the blanks around it.
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    double shown = 0;
    if (first != std::string::npos &&
        ReadWholeNumberText(std::string_view(text).substr(first, last - first + 1), shown) &&
        shown == *number) {
        return text;
    }
    return ShortestNumberText(*number);
}

void Sheetreader::AddHeaderLines(KvExcelBook& book, const KvSheetLayout& layout, SheetCsv& csv) {
    const std::string sheet = book.GetSheetName(book.CurrentSheet());
    csv.AddLine(sheet,
                {{"PROJECT", ""}, {FixedCellText(book, layout.prj), FixedCellName(layout.prj)}});
    csv.AddLine(sheet,
                {{"WORK", ""}, {FixedCellText(book, layout.work), FixedCellName(layout.work)}});
    csv.AddLine(sheet, {{"HOME", ""},
                        {FixedNumberText(book, layout.homeX), FixedCellName(layout.homeX)},
                        {FixedNumberText(book, layout.homeY), FixedCellName(layout.homeY)},
                        {FixedNumberText(book, layout.homeZ), FixedCellName(layout.homeZ)}});
}

void Sheetreader::AddJobLine(KvExcelBook& book, const KvSheetLayout& layout, int row,
                             SheetCsv& csv) {
    std::string number;
    std::string numberCell;
    if (layout.no >= 0) {
        number = CellText(book, layout.no + 1, row);
        if (!IsNumericText(number)) return;
        numberCell = CellReference(row, layout.no + 1);
    }
    const std::string name = CellText(book, layout.name + 1, row);
    if (name.empty()) return;
    std::string tool;
    std::string toolCells;
    auto addPart = [&](int column) {
        if (column < 0) return;
        tool += CellText(book, column + 1, row);
        toolCells += (toolCells.empty() ? "" : "+") + CellReference(row, column + 1);
    };
    addPart(layout.tool);
    tool += layout.tools;
    addPart(layout.toolA);
    tool += layout.toolt;
    addPart(layout.toolB);
    tool = vq::CutToCp932Bytes(tool, kCellBytes - 1);
    csv.AddLine(
        book.GetSheetName(book.CurrentSheet()),
        {{number, numberCell}, {name, CellReference(row, layout.name + 1)}, {tool, toolCells}});
}

int Sheetreader::Convert(const KvSheetLayout& layout) {
    const std::unique_ptr<KvExcelBook> book = OpenSheetBook(args_.in, kSheetreaderTitle);
    if (!book) return kExitFailed;
    return RunSheetJob([&] { return ConvertBook(*book, layout); }, args_.in, kSheetreaderTitle,
                       kExitFailed);
}

int Sheetreader::ConvertBook(KvExcelBook& book, const KvSheetLayout& layout) {
    // The sheets: the one of PAGE, else those named TAB (every sheet when TAB is empty).
    std::vector<int> sheets;
    if (layout.page >= 1) {
        if (!book.SelectSheet(layout.page)) {
            ShowSheetreaderMessage(NoTabText(std::to_string(layout.page)));
            return kExitFailed;
        }
        sheets.push_back(layout.page);
    } else if (book.FindSheetsByName(layout.tab, sheets) == 0) {
        ShowSheetreaderMessage(NoTabText(layout.tab));
        return kExitFailed;
    }

    vq::AtomicFileWriter out(args_.out);
    vq::AtomicFileWriter cells(SheetCellListPath(args_.out));
    if (!out.Open() || !cells.Open()) {
        ShowSheetreaderMessage(kSheetreaderWriteFailedText);
        return kExitFailed;
    }
    SheetCsv csv;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        book.SelectSheet(sheets[i]);
        if (i == 0) AddHeaderLines(book, layout, csv);
        // Every row is looked at, empty ones too; rows past the sheet's end read as empty.
        const long long first = static_cast<long long>(layout.head) + 1;
        for (long long row = std::max(first, 1LL);
             row < first + KvSheetLayout::kJobRows && row <= WorkbookFile::kMaxRows; ++row) {
            AddJobLine(book, layout, static_cast<int>(row), csv);
        }
    }
    // A character written as "?" would name another program or tool without a word.
    if (!unwritableCell_.empty()) {
        ShowSheetreaderMessage(
            FormatText(kSheetreaderUnwritableText, {unwritableCell_, unwritableCharacter_}));
        return kExitFailed;
    }
    // The list goes first, so that a CSV written never stands beside an older list.
    if (!cells.Write(ToCsvFileBytes(csv.cells)) || !cells.Commit() ||
        !out.Write(ToCsvFileBytes(csv.text)) || !out.Commit()) {
        ShowSheetreaderMessage(kSheetreaderWriteFailedText);
        return kExitFailed;
    }
    book.CloseBook();
    return kExitDone;
}
