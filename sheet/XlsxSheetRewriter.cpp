#include "sheet/XlsxSheetRewriter.h"

#include <algorithm>
#include <charconv>

#include "sheet/CellReference.h"
#include "sheet/WorkbookFile.h"
#include "sheet/XlsxArchive.h"

namespace {

// Output is handed on once this much is waiting.
constexpr std::size_t kOutputChunk = 1u << 20;

std::string_view PrefixOf(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1);
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    const char* special = attribute ? "&<>\"\r\n\t" : "&<>\r";
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find_first_of(special, start);
        out.append(text.substr(start, at - start));
        if (at == std::string_view::npos) break;
        switch (text[at]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // Parsing normalised these; written plainly they would not read back the same.
            case '\r':
                out += "&#13;";
                break;
            case '\n':
                out += "&#10;";
                break;
            default:
                out += "&#9;";
                break;
        }
        start = at + 1;
    }
}

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

struct XlsxSheetRewriter::Echo : XmlHandler {
    Echo(const XlsxArchive& archive, const std::string& part, const Cells& written)
        : cells(written),
          nextRow(written.begin()),
          parser(archive, part, XlsxArchive::kMaxPartBytes, *this) {}

    // ---- events ----

    void Declaration(const char* version, const char* /*encoding*/, int standalone) override {
        out += "<?xml version=\"";
        out += version ? version : "1.0";
        out += "\" encoding=\"UTF-8\"";
        if (standalone >= 0) out += standalone ? " standalone=\"yes\"" : " standalone=\"no\"";
        out += "?>";
    }

    void StartElement(const char* name, const char** attributes) override {
        if (skipDepth > 0) {
            ++skipDepth;
            return;
        }
        const std::string_view local = Local(name);
        if (local == "sheetData" && !inData) {
            inData = true;
            prefix = PrefixOf(name);
            Open(name, attributes);
        } else if (local == "dimension" && !inData) {
            OpenDimension(name, attributes);
        } else if (local == "row" && inData && !inRow) {
            StartRow(name, attributes);
        } else if (local == "c" && inRow && !inCell) {
            StartCell(name, attributes);
        } else if (local == "v" && inCell && cellFormula) {
            skipDepth = 1;  // the stored result of a formula
        } else {
            if (local == "f" && inCell) cellFormula = true;
            Open(name, attributes);
        }
        HandOn();
    }

    void EndElement(const char* name) override {
        if (skipDepth > 0) {
            --skipDepth;
            return;
        }
        const std::string_view local = Local(name);
        if (local == "c" && inCell) {
            inCell = false;
        } else if (local == "row" && inRow) {
            if (rowCells) WriteCellsBefore(WorkbookFile::kMaxColumns + 1);
            inRow = false;
            rowCells = nullptr;
        } else if (local == "sheetData" && inData) {
            WriteRowsBefore(WorkbookFile::kMaxRows + 1);
            inData = false;
        }
        Close(name);
        HandOn();
    }

    void Text(std::string_view text) override {
        if (skipDepth > 0) return;
        FinishOpen();
        if (cdata) {
            out += text;
        } else {
            AppendEscaped(out, text, false);
        }
        HandOn();
    }

    void Comment(const char* text) override {
        if (skipDepth > 0) return;
        FinishOpen();
        out += "<!--";
        out += text;
        out += "-->";
    }

    void Instruction(const char* target, const char* data) override {
        if (skipDepth > 0) return;
        FinishOpen();
        out += "<?";
        out += target;
        if (data && *data) out += std::string(" ") + data;
        out += "?>";
    }

    void StartCdata() override {
        if (skipDepth > 0) return;
        FinishOpen();
        out += "<![CDATA[";
        cdata = true;
    }

    void EndCdata() override {
        if (skipDepth > 0) return;
        out += "]]>";
        cdata = false;
    }

    // ---- rows and cells ----

    void StartRow(const char* name, const char** attributes) {
        const char* r = FindAttribute(attributes, "r");
        const long number = r ? ParseRowNumber(r) : row + 1;
        if (number < 1 || number > WorkbookFile::kMaxRows || number <= row) {
            Fail(WorkbookError::kDamaged, PartName());
            return;
        }
        WriteRowsBefore(static_cast<int>(number));
        row = static_cast<int>(number);
        column = 0;
        inRow = true;
        rowCells = nullptr;
        if (nextRow != cells.end() && nextRow->first == row) {
            rowCells = &nextRow->second;
            nextCell = rowCells->begin();
            ++nextRow;
        }
        // The row always says its number: rows put in before it would move one that does not.
        // The span of its cells is only a hint and goes when cells are put in.
        OpenWith(name, attributes, r ? Attribute() : Attribute{"r", std::to_string(row)},
                 rowCells ? "spans" : nullptr);
    }

    void StartCell(const char* name, const char** attributes) {
        int r = 0;
        int c = column + 1;
        const char* ref = FindAttribute(attributes, "r");
        if (ref) ParseCellReference(ref, r, c);
        column = c;
        cellFormula = false;
        if (rowCells) WriteCellsBefore(column);
        if (rowCells && nextCell != rowCells->end() && nextCell->first == column) {
            WriteCell(name, attributes, nextCell->second);
            ++nextCell;
            skipDepth = 1;  // the old content and the cell's end
            return;
        }
        inCell = true;
        OpenWith(name, attributes, ref ? Attribute() : Attribute{"r", CellReference(row, column)},
                 nullptr);
    }

    // New rows of written cells that come before the row.
    void WriteRowsBefore(int before) {
        while (nextRow != cells.end() && nextRow->first < before) {
            FinishOpen();
            const std::string rowName = prefix + "row";
            out += "<" + rowName + " r=\"" + std::to_string(nextRow->first) + "\">";
            for (const auto& [c, value] : nextRow->second) {
                WriteCell(prefix + "c", nullptr, value, nextRow->first, c);
            }
            out += "</" + rowName + ">";
            ++nextRow;
        }
    }

    // New cells of the current row that come before the column.
    void WriteCellsBefore(int before) {
        while (nextCell != rowCells->end() && nextCell->first < before) {
            WriteCell(prefix + "c", nullptr, nextCell->second, row, nextCell->first);
            ++nextCell;
        }
    }

    // A written cell: the old cell's attributes (its style) without its type, then the value.
    void WriteCell(const std::string& name, const char** attributes, const CellValue& value,
                   int r = 0, int c = 0) {
        FinishOpen();
        out += "<" + name + " r=\"" + CellReference(r ? r : row, c ? c : column) + "\"";
        for (const char** a = attributes; a && a[0]; a += 2) {
            const std::string_view local = Local(a[0]);
            // Type and the metadata of the old value go with it.
            if (local == "r" || local == "t" || local == "cm" || local == "vm") continue;
            AppendAttribute(a[0], a[1]);
        }
        if (value.kind == CellValue::kNumber) {
            out += "><" + prefix + "v>" + NumberText(value.number) + "</" + prefix + "v></" + name +
                   ">";
        } else if (value.kind == CellValue::kText) {
            out += " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t xml:space=\"preserve\">";
            AppendEscaped(out, value.text, false);
            out += "</" + prefix + "t></" + prefix + "is></" + name + ">";
        } else {
            out += "/>";
        }
    }

    // ---- the used range ----

    void OpenDimension(const char* name, const char** attributes) {
        const char* ref = FindAttribute(attributes, "ref");
        const std::string widened = ref ? Widened(ref) : std::string();
        if (widened.empty()) {
            Open(name, attributes);
        } else {
            OpenWith(name, attributes, {"ref", widened}, nullptr);  // replaces the old range
        }
    }

    // The range "A1:D10" taking in every written cell; empty when it is no range.
    std::string Widened(std::string_view ref) const {
        const std::size_t colon = ref.find(':');
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        if (!ParseCellReference(ref.substr(0, colon), r1, c1)) return {};
        if (colon == std::string_view::npos) {
            r2 = r1, c2 = c1;
        } else if (!ParseCellReference(ref.substr(colon + 1), r2, c2)) {
            return {};
        }
        for (const auto& [r, columns] : cells) {
            r1 = std::min(r1, r), r2 = std::max(r2, r);
            c1 = std::min(c1, columns.begin()->first);
            c2 = std::max(c2, columns.rbegin()->first);
        }
        return CellReference(r1, c1) + ":" + CellReference(r2, c2);
    }

    // ---- writing tags ----

    void AppendAttribute(std::string_view name, std::string_view value) {
        out += " ";
        out += name;
        out += "=\"";
        AppendEscaped(out, value, true);
        out += "\"";
    }

    // An attribute to set in a start tag; no name: none.
    struct Attribute {
        std::string_view name;
        std::string value;
    };

    void Open(const char* name, const char** attributes) {
        OpenWith(name, attributes, {}, nullptr);
    }

    // A start tag with one attribute set (replaced, or put in when missing) and one left out.
    // The tag is closed by what follows: "/>" when the element ends right away.
    void OpenWith(const char* name, const char** attributes, const Attribute& set,
                  const char* leaveOut) {
        FinishOpen();
        out += "<";
        out += name;
        bool placed = set.name.empty();
        for (const char** a = attributes; a && a[0]; a += 2) {
            if (leaveOut && Local(a[0]) == leaveOut) continue;
            if (!placed && Local(a[0]) == set.name) {
                AppendAttribute(a[0], set.value);
                placed = true;
            } else {
                AppendAttribute(a[0], a[1]);
            }
        }
        if (!placed) AppendAttribute(set.name, set.value);
        pendingOpen = true;
    }

    void FinishOpen() {
        if (!pendingOpen) return;
        out += ">";
        pendingOpen = false;
    }

    void Close(const char* name) {
        if (pendingOpen) {
            out += "/>";
            pendingOpen = false;
            return;
        }
        out += "</";
        out += name;
        out += ">";
    }

    void HandOn() {
        if (out.size() - taken > kOutputChunk) Suspend();
    }

    const Cells& cells;
    Cells::const_iterator nextRow;
    const std::map<int, CellValue>* rowCells = nullptr;
    std::map<int, CellValue>::const_iterator nextCell;
    std::string prefix;
    int row = 0;
    int column = 0;
    bool inData = false;
    bool inRow = false;
    bool inCell = false;
    bool cellFormula = false;
    bool pendingOpen = false;
    bool cdata = false;
    int skipDepth = 0;

    std::string out;
    std::size_t taken = 0;  // bytes of out already handed on
    bool ended = false;
    XmlPartParser parser;
};

XlsxSheetRewriter::XlsxSheetRewriter(const XlsxArchive& archive, const std::string& part,
                                     const Cells& cells)
    : echo_(std::make_unique<Echo>(archive, part, cells)) {}

XlsxSheetRewriter::~XlsxSheetRewriter() = default;

std::size_t XlsxSheetRewriter::Read(char* buffer, std::size_t size) {
    Echo& echo = *echo_;
    while (echo.out.size() - echo.taken < size && !echo.ended) {
        echo.out.erase(0, echo.taken);
        echo.taken = 0;
        echo.ended = !echo.parser.Parse();
        if (echo.ended && echo.nextRow != echo.cells.end()) {
            // No sheet data took the written cells.
            throw WorkbookError(WorkbookError::kDamaged, "sheetData");
        }
    }
    const std::size_t count = std::min(size, echo.out.size() - echo.taken);
    std::copy_n(echo.out.data() + echo.taken, count, buffer);
    echo.taken += count;
    return count;
}

bool PartHasFormulas(const XlsxArchive& archive, const std::string& part) {
    PartReader reader(archive, part, XlsxArchive::kMaxPartBytes);
    // A tag "<f", "<f>" or "<x:f ..." ; a "<" in text or values is always escaped.
    enum { kOutside, kAfterOpen, kInName, kAfterF } state = kOutside;
    std::string chunk(1 << 16, '\0');
    while (const std::size_t got = reader.Read(chunk.data(), chunk.size())) {
        for (std::size_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c == '<') {
                state = kAfterOpen;
            } else if (state == kAfterF) {
                if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                    return true;
                }
                state = c == ':' ? kAfterOpen : kInName;
            } else if (state == kAfterOpen && c == 'f') {
                state = kAfterF;
            } else if (state == kAfterOpen || state == kInName) {
                const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                      (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
                state = c == ':' ? kAfterOpen : nameChar ? kInName : kOutside;
            }
        }
    }
    return false;
}
