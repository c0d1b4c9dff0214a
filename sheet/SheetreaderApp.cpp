#include "sheet/SheetreaderApp.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMsgFormat.h"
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

}  // namespace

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

std::string Sheetreader::HeaderLines(KvExcelBook& book, const KvSheetLayout& layout) {
    return "PROJECT," + FixedCellText(book, layout.prj) + "\nWORK," +
           FixedCellText(book, layout.work) + "\nHOME," + FixedNumberText(book, layout.homeX) +
           "," + FixedNumberText(book, layout.homeY) + "," + FixedNumberText(book, layout.homeZ) +
           "\n";
}

std::string Sheetreader::JobLine(KvExcelBook& book, const KvSheetLayout& layout, int row) {
    std::string number;
    if (layout.no >= 0) {
        number = CellText(book, layout.no + 1, row);
        if (!IsNumericText(number)) return {};
    }
    const std::string name = CellText(book, layout.name + 1, row);
    if (name.empty()) return {};
    std::string tool;
    if (layout.tool >= 0) tool += CellText(book, layout.tool + 1, row);
    tool += layout.tools;
    if (layout.toolA >= 0) tool += CellText(book, layout.toolA + 1, row);
    tool += layout.toolt;
    if (layout.toolB >= 0) tool += CellText(book, layout.toolB + 1, row);
    tool = vq::CutToCp932Bytes(tool, kCellBytes - 1);
    return number + "," + name + "," + tool + "\n";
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
    if (!out.Open()) {
        ShowSheetreaderMessage(kSheetreaderWriteFailedText);
        return kExitFailed;
    }
    std::string csv;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        book.SelectSheet(sheets[i]);
        if (i == 0) csv += HeaderLines(book, layout);
        // Every row is looked at, empty ones too; rows past the sheet's end read as empty.
        const long long first = static_cast<long long>(layout.head) + 1;
        for (long long row = std::max(first, 1LL);
             row < first + KvSheetLayout::kJobRows && row <= WorkbookFile::kMaxRows; ++row) {
            csv += JobLine(book, layout, static_cast<int>(row));
        }
    }
    // A character written as "?" would name another program or tool without a word.
    if (!unwritableCell_.empty()) {
        ShowSheetreaderMessage(
            FormatText(kSheetreaderUnwritableText, {unwritableCell_, unwritableCharacter_}));
        return kExitFailed;
    }
    if (!out.Write(ToCsvFileBytes(csv)) || !out.Commit()) {
        ShowSheetreaderMessage(kSheetreaderWriteFailedText);
        return kExitFailed;
    }
    book.CloseBook();
    return kExitDone;
}
