#include "sheet/SheetwriterApp.h"

#include <algorithm>
#include <memory>
#include <set>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMsgFormat.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "sheet/KvExcelBook.h"
#include "sheet/SheetJob.h"

namespace {

constexpr int kFieldBytes = 31;
constexpr int kLongCellBytes = 256;
// The origin and tool-number cells: the wizard takes a number only from a text of at most 31
// bytes, so a longer text passes on long enough to be refused there rather than cut into
// another number.
constexpr int kNumberCellBytes = 64;
constexpr int kOriginCellBytes = 64;
// G2 read for the origin: long enough that a text cut at its end is refused, not read short.
constexpr int kOriginReadBytes = 1024;
// Enough of a refused cell's text to find it by.
constexpr std::size_t kShownBytes = 64;

// Columns, 1-based.
constexpr int kColumnA = 1, kColumnB = 2, kColumnD = 4, kColumnG = 7, kColumnJ = 10;
constexpr int kColumnO = 15, kColumnP = 16, kColumnQ = 17;

void ShowSheetwriterMessage(const std::string& text) {
    ShowSheetMessage(text, kSheetwriterTitle);
}

std::string Read(KvExcelBook& book, int column, int row, int size) {
    std::string text;
    book.ReadCell(column, row, text, size);
    return text;
}

// A job row names its NC program: more than 4 bytes, the first a digit, a letter or one of
// the signs between them in code order.
bool IsProgramText(const std::string& text) {
    const std::string cp932 = vq::Utf8ToCp932Lenient(text);
    return cp932.size() > 4 && cp932[0] >= 0x30 && cp932[0] <= 0x7A;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The origin in G2 such as "(10.5, -20, 30)" or, shown as fractions, "(100 1/4, 0 1/2, 0)":
// parentheses dropped, then X, Y and Z between commas, each read whole, so that a text a scan
// would read as another number ("100 1/4" as 100, "12mm" as 12) is refused (false). An empty
// cell is the origin 0, 0, 0.
bool ReadOrigin(const std::string& text, double origin[3]) {
    std::string packed;
    for (char c : text) {
        if (c != '(' && c != ')') packed += c;
    }
    if (TrimBlanks(packed).empty()) return TrimBlanks(text).empty();
    double values[3] = {0, 0, 0};
    std::string_view rest = packed;
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t comma = axis < 2 ? rest.find(',') : rest.size();
        if (comma == std::string_view::npos) return false;
        if (!ReadWholeNumberText(TrimBlanks(rest.substr(0, comma)), values[axis])) return false;
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    std::copy(values, values + 3, origin);
    return true;
}

int ScanOr(std::string_view text, int fallback) {
    int value = fallback;
    vq::ScanInt(text, value);
    return value;
}

struct Columns {
    int time;
    int length;
};

}  // namespace

SheetwriterArgs ParseSheetwriterArgs(std::span<const std::string> args) {
    SheetwriterArgs parsed;
    if (args.size() < 3) return parsed;
    parsed.complete = true;
    parsed.book = args[0];
    parsed.csv = args[1];
    parsed.mode = ScanOr(args[2], 1);
    if (args.size() > 3) parsed.timeColumn = ScanOr(args[3], 0);
    if (args.size() > 4) parsed.lengthColumn = ScanOr(args[4], 0);
    return parsed;
}

bool GetCsvField(std::string_view line, int index, std::string& field) {
    field.clear();
    if (index >= 1000 || index < 0) return false;
    int current = 0;
    bool taken = false;
    for (char c : line) {
        if (c == '\0' || c == '\n' || c == '\r') break;
        if (c == ',') {
            ++current;
            continue;
        }
        if (current != index) continue;
        if (!taken && (c == ' ' || c == '"')) continue;
        if (static_cast<int>(field.size()) == kFieldBytes) return false;
        field += c;
        taken = true;
    }
    if (!field.empty() && field.back() == '"') field.pop_back();
    while (!field.empty() && field.back() == ' ') field.pop_back();
    return taken;
}

Sheetwriter::Sheetwriter(SheetwriterArgs args) : args_(std::move(args)) {}

int Sheetwriter::Run() {
    if (!args_.complete) return kExitFailed;
    const std::unique_ptr<KvExcelBook> book = OpenSheetBook(args_.book, kSheetwriterTitle);
    if (!book) return kExitFailed;
    const int code = RunSheetJob([&] { return args_.mode >= 10 ? WriteBack(*book) : Load(*book); },
                                 args_.book, kSheetwriterTitle, kExitFailed);
    book->CloseBook();
    return code;
}

bool Sheetwriter::LoadSheetLines(KvExcelBook& book, int sheet, std::string& lines) {
    book.SelectSheet(sheet);
    double origin[3] = {0, 0, 0};
    if (args_.mode == 1) {
        std::string g2;
        if (book.ReadCell(kColumnG, 2, g2, kOriginReadBytes) &&
            (vq::Cp932ByteLength(g2) >= kOriginReadBytes - 1 || !ReadOrigin(g2, origin))) {
            ShowSheetwriterMessage(FormatText(kSheetwriterNoOriginText,
                                              {vq::CutToCp932Bytes(g2, kShownBytes), args_.book}));
            return false;
        }
    }
    const std::string prefix = std::to_string(sheet) + ", ";
    for (int row = kFirstLoadRow; row <= kLastLoadRow; ++row) {
        const std::string head = prefix + std::to_string(row) + ", ";
        if (args_.mode == 0) {
            const std::string program = Read(book, kColumnA, row, kLongCellBytes);
            if (!IsProgramText(program)) continue;
            lines += head + program + ", " + Read(book, kColumnO, row, kNumberCellBytes) + ", " +
                     Read(book, kColumnP, row, kNumberCellBytes) + ", " +
                     Read(book, kColumnQ, row, kNumberCellBytes) + ", " +
                     Read(book, kColumnB, row, kNumberCellBytes) + ", NONE\n";
        } else {
            const std::string program = Read(book, kColumnD, row, kLongCellBytes);
            if (!IsProgramText(program)) continue;
            lines += head + program + ", " + vq::FormatFixed(origin[0]) + ", " +
                     vq::FormatFixed(origin[1]) + ", " + vq::FormatFixed(origin[2]) + ", " +
                     Read(book, kColumnJ, row, kNumberCellBytes) + ", " +
                     Read(book, kColumnG, row, kOriginCellBytes) + "\n";
        }
    }
    return true;
}

int Sheetwriter::Load(KvExcelBook& book) {
    std::vector<int> sheets;
    if (args_.mode == 0) {
        if (book.FindSheetsByPrefix(sheets) == 0) {
            ShowSheetwriterMessage(kSheetwriterNoInstructionSheetText);
            return kExitFailed;
        }
    } else {
        sheets.push_back(1);
    }
    vq::AtomicFileWriter out(args_.csv);
    if (!out.Open()) {
        ShowSheetwriterMessage(kSheetwriterLoadFailedText);
        return kExitFailed;
    }
    std::string lines;
    for (int sheet : sheets) {
        // A refused origin leaves the load file of an earlier run as it was.
        if (!LoadSheetLines(book, sheet, lines)) return kExitFailed;
    }
    if (!out.Write(ToCsvFileBytes(lines)) || !out.Commit()) {
        ShowSheetwriterMessage(kSheetwriterLoadFailedText);
        return kExitFailed;
    }
    return kExitDone;
}

namespace {

// One data line of XLS-Save.csv.
struct SaveLine {
    int sheet = 0;
    int row = 0;
    std::string field[16];
};

// The lines to take, as CP932 bytes: "#" comment lines and empty lines are skipped.
std::vector<std::string> SaveFileLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A field of a CP932 line as UTF-8; a double-byte character cut in half is dropped.
bool Field(std::string_view line, int index, std::string& text) {
    std::string bytes;
    const bool taken = GetCsvField(line, index, bytes);
    std::size_t whole = 0;
    while (whole < bytes.size()) {
        const std::size_t size =
            vq::IsCp932LeadByte(static_cast<unsigned char>(bytes[whole])) ? 2 : 1;
        if (whole + size > bytes.size()) break;
        whole += size;
    }
    text = vq::Cp932ToUtf8Lenient(std::string_view(bytes).substr(0, whole));
    return taken;
}

void WriteHeaders(KvExcelBook& book, const Columns& columns, int row) {
    if (columns.time > 0) {
        book.WriteCell(columns.time, row, "元時間(h/m/s)");
        book.WriteCell(columns.time + 2, row, "時間(h/m/s)");
    }
    if (columns.length > 0) {
        book.WriteCell(columns.length, row, "元切削長(m)");
        book.WriteCell(columns.length + 2, row, "切削長(m)");
    }
}

void WriteValues(KvExcelBook& book, const Columns& columns, const SaveLine& line) {
    // The apostrophe keeps the times as texts instead of time values.
    if (columns.time > 0) {
        book.WriteCell(columns.time, line.row, "'" + line.field[8]);
        book.WriteCell(columns.time + 2, line.row, "'" + line.field[10]);
    }
    if (columns.length > 0) {
        book.WriteCell(columns.length, line.row, line.field[9]);
        book.WriteCell(columns.length + 2, line.row, line.field[11]);
    }
}

// Above the first data row R: the title at R - 5, labels at R - 4, the totals at R - 3. Cells
// that would lie above row 1 or left of column A are not written (WriteCell refuses them), and
// a pair switched off writes none of its cells.
void WriteSummary(KvExcelBook& book, const Columns& columns, const SaveLine& first) {
    const int r = first.row;
    book.WriteCell(std::min(columns.time, columns.length) + 1, r - 5, "Varnquil 最適化情報");
    if (columns.length > 0) {
        book.WriteCell(columns.length, r - 4, "元総切削長(m)");
        book.WriteCell(columns.length + 2, r - 4, "総切削長(m)");
        book.WriteCell(columns.length, r - 3, first.field[12]);
        book.WriteCell(columns.length + 2, r - 3, first.field[14]);
    }
    if (columns.time > 0) {
        book.WriteCell(columns.time, r - 4, "元総時間(min)");
        book.WriteCell(columns.time + 2, r - 4, "総時間(min)");
        book.WriteCell(columns.time, r - 3, first.field[13]);
        book.WriteCell(columns.time + 2, r - 3, first.field[15]);
    }
}

}  // namespace

int Sheetwriter::WriteBack(KvExcelBook& book) {
    const std::optional<std::string> bytes = vq::ReadWholeFile(args_.csv);
    if (!bytes) {
        ShowSheetwriterMessage(kSheetwriterNoSaveFileText);
        return kExitFailed;
    }
    const bool summary = args_.mode == 10;
    const Columns columns = {args_.timeColumn != 0 ? args_.timeColumn
                             : summary             ? 22
                                                   : 33,
                             args_.lengthColumn != 0 ? args_.lengthColumn
                             : summary               ? 23
                                                     : 34};

    SaveLine line;
    SaveLine first;
    bool haveFirst = false;
    int previousSheet = 0;
    std::set<int> missing;
    for (const std::string& text : SaveFileLines(*bytes)) {
        std::string value;
        // An empty sheet or row field keeps the previous line's number.
        if (Field(text, 0, value)) vq::ScanInt(value, line.sheet);
        if (Field(text, 1, value)) vq::ScanInt(value, line.row);
        for (int i = 8; i <= 11; ++i) Field(text, i, line.field[i]);
        if (!haveFirst) {
            for (int i = 12; i <= 15; ++i) Field(text, i, line.field[i]);
            first = line;
            haveFirst = true;
        }
        // A sheet the book lacks would send the cells to the sheet chosen before.
        if (!book.SelectSheet(line.sheet)) {
            missing.insert(line.sheet);
            continue;
        }
        if (line.sheet != previousSheet) WriteHeaders(book, columns, line.row - 1);
        WriteValues(book, columns, line);
        previousSheet = line.sheet;
    }
    if (summary && haveFirst && first.sheet > 0 && book.SelectSheet(first.sheet)) {
        WriteSummary(book, columns, first);
    }
    if (!book.Save()) {
        ShowSheetwriterMessage(std::string(kSheetwriterSaveFailedText) + "\n" + book.LastError());
        return kExitFailed;
    }
    if (!missing.empty()) {
        std::string numbers;
        for (int sheet : missing) numbers += (numbers.empty() ? "" : ", ") + std::to_string(sheet);
        std::string text = kSheetwriterNoSheetText;
        ShowSheetwriterMessage(text.replace(text.find("%s"), 2, numbers));
        return kExitFailed;
    }
    return kExitDone;
}
