#include "sheet/XlsxSheetRewriter.h"

#include <algorithm>
#include <charconv>

#include "sheet/CellReference.h"
#include "sheet/Utf8Text.h"
#include "sheet/WorkbookFile.h"
#include "sheet/XlsxArchive.h"
#include "sheet/XmlMarkupScanner.h"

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
            // A reader normalises these; written plainly they would not read back the same.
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

struct XlsxSheetRewriter::Splice {
    Splice(const XlsxArchive& archive, const std::string& part, const Cells& written)
        : cells(written),
          nextRow(written.begin()),
          scanner(archive, part, XlsxArchive::kMaxPartBytes) {}

    // Takes pieces of the part until a chunk of output waits; false at the end of the part.
    bool Pump() {
        MarkupPiece piece;
        while (out.size() - taken <= kOutputChunk) {
            if (!scanner.Next(piece)) return false;
            Take(piece);
        }
        return true;
    }

    void Take(const MarkupPiece& piece) {
        if (skipDepth > 0) {
            if (piece.kind == MarkupPiece::kStart && !piece.empty) ++skipDepth;
            if (piece.kind == MarkupPiece::kEnd) --skipDepth;
        } else if (piece.kind == MarkupPiece::kStart) {
            Start(piece);
        } else if (piece.kind == MarkupPiece::kEnd) {
            End(piece);
        } else {
            out += piece.raw;
        }
    }

    void Start(const MarkupPiece& tag) {
        const std::string_view local = Local(tag.name);
        if (local == "sheetData" && !inData) {
            StartData(tag);
        } else if (local == "dimension" && !inData) {
            Dimension(tag);
        } else if (local == "row" && inData && !inRow) {
            StartRow(tag);
        } else if (local == "c" && inRow && !inCell) {
            StartCell(tag);
        } else if (local == "v" && inCell && cellFormula) {
            if (!tag.empty) skipDepth = 1;  // the stored result of a formula
        } else {
            if (local == "f" && inCell) cellFormula = true;
            out += tag.raw;
        }
    }

    void End(const MarkupPiece& tag) {
        const std::string_view local = Local(tag.name);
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
        out += tag.raw;
    }

    // ---- rows and cells ----

    void StartData(const MarkupPiece& tag) {
        prefix = PrefixOf(tag.name);
        if (!tag.empty) {
            inData = true;
            out += tag.raw;
        } else if (nextRow == cells.end()) {
            out += tag.raw;
        } else {
            // "<sheetData/>" opens to take the new rows.
            out += tag.raw.substr(0, tag.raw.size() - 2);
            out += ">";
            WriteRowsBefore(WorkbookFile::kMaxRows + 1);
            CloseTag(tag.name);
        }
    }

    void StartRow(const MarkupPiece& tag) {
        const std::vector<RawAttribute>& attributes = *tag.attributes;
        const RawAttribute* r = Find(attributes, "r");
        const long number = r ? ParseRowNumber(scanner.Decoded(r->value).c_str()) : row + 1;
        if (number < 1 || number > WorkbookFile::kMaxRows || number <= row) {
            throw WorkbookError(WorkbookError::kDamaged, scanner.Part());
        }
        WriteRowsBefore(static_cast<int>(number));
        row = static_cast<int>(number);
        column = 0;
        rowCells = nullptr;
        if (nextRow != cells.end() && nextRow->first == row) {
            rowCells = &nextRow->second;
            nextCell = rowCells->begin();
            ++nextRow;
        }
        // The row always says its number: rows put in before it would move one that does not.
        // The span of its cells is only a hint and goes when cells are put in.
        if (r && !rowCells) {
            out += tag.raw;
        } else {
            WriteTag(tag, attributes, r ? Attribute() : Attribute{"r", std::to_string(row)},
                     rowCells ? "spans" : nullptr, rowCells != nullptr);
        }
        inRow = !tag.empty;
        if (tag.empty && rowCells) {
            WriteCellsBefore(WorkbookFile::kMaxColumns + 1);
            CloseTag(tag.name);
            rowCells = nullptr;
        }
    }

    void StartCell(const MarkupPiece& tag) {
        const std::vector<RawAttribute>& attributes = *tag.attributes;
        const RawAttribute* ref = Find(attributes, "r");
        int r = 0;
        int c = column + 1;
        if (ref) ParseCellReference(scanner.Decoded(ref->value), r, c);
        column = c;
        cellFormula = false;
        if (rowCells) WriteCellsBefore(column);
        if (rowCells && nextCell != rowCells->end() && nextCell->first == column) {
            WriteCell(std::string(tag.name), &attributes, nextCell->second);
            ++nextCell;
            if (!tag.empty) skipDepth = 1;  // the old content and the cell's end
            return;
        }
        inCell = !tag.empty;
        if (ref) {
            out += tag.raw;
        } else {
            WriteTag(tag, attributes, {"r", CellReference(row, column)}, nullptr, false);
        }
    }

    // New rows of written cells that come before the row.
    void WriteRowsBefore(int before) {
        while (nextRow != cells.end() && nextRow->first < before) {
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
    void WriteCell(const std::string& name, const std::vector<RawAttribute>* attributes,
                   const CellValue& value, int r = 0, int c = 0) {
        out += "<" + name + " r=\"" + CellReference(r ? r : row, c ? c : column) + "\"";
        for (std::size_t i = 0; attributes && i < attributes->size(); ++i) {
            const RawAttribute& a = (*attributes)[i];
            const std::string_view local = Local(a.name);
            // Type and the metadata of the old value go with it.
            if (local == "r" || local == "t" || local == "cm" || local == "vm") continue;
            AppendRawAttribute(a);
        }
        if (value.kind == CellValue::kNumber) {
            out += "><" + prefix + "v>" + NumberText(value.number) + "</" + prefix + "v></" + name +
                   ">";
        } else if (value.kind == CellValue::kText) {
            out += " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t xml:space=\"preserve\">";
            // Read back, an underscore that begins "_xHHHH_" would turn into a character.
            AppendEscaped(out, EscapeCharacterEscapes(value.text), false);
            out += "</" + prefix + "t></" + prefix + "is></" + name + ">";
        } else {
            out += "/>";
        }
    }

    // ---- the used range ----

    void Dimension(const MarkupPiece& tag) {
        const std::vector<RawAttribute>& attributes = *tag.attributes;
        const RawAttribute* ref = Find(attributes, "ref");
        const std::string widened = ref ? Widened(scanner.Decoded(ref->value)) : std::string();
        if (widened.empty()) {
            out += tag.raw;
        } else {
            WriteTag(tag, attributes, {"ref", widened}, nullptr, false);  // replaces the old range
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

    // An attribute to set in a start tag; no name: none.
    struct Attribute {
        std::string_view name;
        std::string value;
    };

    static const RawAttribute* Find(const std::vector<RawAttribute>& attributes,
                                    std::string_view local) {
        for (const RawAttribute& a : attributes) {
            if (Local(a.name) == local) return &a;
        }
        return nullptr;
    }

    // An attribute as the part had it, still escaped; quoted so that its quotes stay inside.
    void AppendRawAttribute(const RawAttribute& a) {
        const char quote = a.value.find('"') == std::string_view::npos ? '"' : '\'';
        out += " ";
        out += a.name;
        out += "=";
        out += quote;
        out += a.value;
        out += quote;
    }

    // The start tag again with one attribute set (replaced, or put in when missing) and one left
    // out; opened: an empty-element tag written as a start tag, for content to follow.
    void WriteTag(const MarkupPiece& tag, const std::vector<RawAttribute>& attributes,
                  const Attribute& set, const char* leaveOut, bool opened) {
        out += "<";
        out += tag.name;
        bool placed = set.name.empty();
        for (const RawAttribute& a : attributes) {
            if (leaveOut && Local(a.name) == leaveOut) continue;
            if (!placed && Local(a.name) == set.name) {
                placed = true;
                AppendSetAttribute(a.name, set.value);
            } else {
                AppendRawAttribute(a);
            }
        }
        if (!placed) AppendSetAttribute(set.name, set.value);
        out += tag.empty && !opened ? "/>" : ">";
    }

    void AppendSetAttribute(std::string_view name, std::string_view value) {
        out += " ";
        out += name;
        out += "=\"";
        AppendEscaped(out, value, true);
        out += "\"";
    }

    void CloseTag(std::string_view name) {
        out += "</";
        out += name;
        out += ">";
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
    int skipDepth = 0;

    std::string out;
    std::size_t taken = 0;  // bytes of out already handed on
    bool ended = false;
    XmlMarkupScanner scanner;
};

XlsxSheetRewriter::XlsxSheetRewriter(const XlsxArchive& archive, const std::string& part,
                                     const Cells& cells)
    : splice_(std::make_unique<Splice>(archive, part, cells)) {}

XlsxSheetRewriter::~XlsxSheetRewriter() = default;

std::size_t XlsxSheetRewriter::Read(char* buffer, std::size_t size) {
    Splice& splice = *splice_;
    while (splice.out.size() - splice.taken < size && !splice.ended) {
        splice.out.erase(0, splice.taken);
        splice.taken = 0;
        splice.ended = !splice.Pump();
        if (splice.ended && splice.nextRow != splice.cells.end()) {
            // No sheet data took the written cells.
            throw WorkbookError(WorkbookError::kDamaged, splice.scanner.Part());
        }
    }
    const std::size_t count = std::min(size, splice.out.size() - splice.taken);
    std::copy_n(splice.out.data() + splice.taken, count, buffer);
    splice.taken += count;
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
