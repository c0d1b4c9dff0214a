/*
 * Turns the relationships inside a zipped workbook into numbered sheets, then answers cell reads
 * from layered sources. Load follows relationships from the archive root to the workbook part, and
 * from there to sheets, shared strings and styles. A read goes through Content, which picks a cell
 * written in memory, the recalculated copy or the streamed sheet, and CellValueAt turns stored
 * text into a typed value. Sheet numbers start at 1, one more than the index into sheets_. Writes
 * gather in edits_ until Save hands them to the writer by part name.
 */
#include "sheet/XlsxBook.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/NumberText.h"
#include "platform/Path.h"
#include "sheet/CellReference.h"
#include "sheet/SpreadsheetConverter.h"
#include "sheet/Utf8Text.h"
#include "sheet/WorkbookError.h"
#include "sheet/XlsxArchive.h"
#include "sheet/XlsxBookWriter.h"
#include "sheet/XlsxSharedStrings.h"
#include "sheet/XlsxSheetReader.h"

namespace {

template <typename F>
void ForEachChild(pugi::xml_node node, std::string_view name, F f) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element && Local(child.name()) == name) f(child);
    }
}

// An attribute by its local name ("r:id" is found as "id").
pugi::xml_attribute Attribute(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_attribute attr : node.attributes()) {
        if (Local(attr.name()) == name) return attr;
    }
    return {};
}

// Keeps the closing slash so that a relative target can be appended directly: "xl/workbook.xml"
// gives "xl/", a part at the root gives an empty string.
std::string FolderOfPart(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part name stands for the archive
// itself and gives "_rels/.rels".
std::string RelsPathOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return FolderOfPart(part) + "_rels/" + name + ".rels";
}

// A relationship target as a part of the archive; nothing for a target outside the book (an
// address, or a path that climbs above the archive's root).
std::optional<std::string> ResolveTarget(const std::string& baseFolder, std::string target) {
    if (target.find(':') != std::string::npos || target.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    // A leading slash means the archive's root; otherwise the path starts at the base folder. With
    // base "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "/xl/styles.xml"
    // becomes "xl/styles.xml".
    std::string path = target.rfind('/', 0) == 0 ? target.substr(1) : baseFolder + target;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, end - start);
        if (piece == "..") {
            // With base "xl/", "../a.xml" pops "xl" and gives "a.xml", but "../../a.xml" has
            // nothing left to pop and is refused.
            if (pieces.empty()) return std::nullopt;
            pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const std::string& piece : pieces) resolved += (resolved.empty() ? "" : "/") + piece;
    if (resolved.empty()) return std::nullopt;
    return resolved;
}

struct Relationship {
    std::string type;  // the last piece of the type ("worksheet")
    // Empty for an external target or one that ResolveTarget refuses; the code that uses the
    // relationship decides whether that is an error.
    std::optional<std::string> target;
};

// The relationships of a part by id; none when the part has no relationship part.
std::map<std::string, Relationship> Relationships(const XlsxArchive& archive,
                                                  const std::string& part) {
    std::map<std::string, Relationship> byId;
    const std::string rels = RelsPathOf(part);
    if (!archive.Has(rels)) return byId;
    pugi::xml_document doc;
    archive.Parse(rels, doc);
    ForEachChild(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node rel) {
        const std::string type = rel.attribute("Type").as_string();
        Relationship& entry = byId[rel.attribute("Id").as_string()];
        // Keeping only the last piece recognises a type under different namespace addresses.
        // Without a slash, npos + 1 wraps to 0 and the whole type is kept.
        entry.type = type.substr(type.rfind('/') + 1);
        if (std::string_view(rel.attribute("TargetMode").as_string()) != "External") {
            entry.target = ResolveTarget(FolderOfPart(part), rel.attribute("Target").as_string());
        }
    });
    return byId;
}

// The one relationship of that type; empty without one.
std::string TargetOfType(const std::map<std::string, Relationship>& rels, const char* type,
                         const std::string& part) {
    // The map is ordered by id, so the first match in string order decides. A match without a
    // usable target is damage, while a missing relationship just gives an empty string.
    for (const auto& [id, rel] : rels) {
        if (rel.type != type) continue;
        if (!rel.target) throw WorkbookError(WorkbookError::kDamaged, RelsPathOf(part));
        return *rel.target;
    }
    return {};
}

}  // namespace

// The table exists from the start, so strings_ can be asked for its count even when the book has
// no shared strings part.
XlsxBook::XlsxBook() : strings_(std::make_unique<XlsxSharedStrings>()) {}
XlsxBook::~XlsxBook() = default;

std::unique_ptr<XlsxBook> XlsxBook::Open(const std::string& path) {
    std::unique_ptr<XlsxBook> book(new XlsxBook());
    book->Load(path);
    return book;
}

// Fills the members in order of need: archive, workbook part, sheets, then strings and styles. A
// failure leaves by exception, and Open then destroys the half-filled book.
void XlsxBook::Load(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw WorkbookError(WorkbookError::kUnreadable);
    if (size > XlsxArchive::kMaxFileBytes) {
        throw WorkbookError(WorkbookError::kTooLarge, vq::FileNameOf(path));
    }
    archive_ = std::make_unique<XlsxArchive>(path);
    const std::string root = TargetOfType(Relationships(*archive_, ""), "officeDocument", "");
    workbookPart_ = root.empty() ? "xl/workbook.xml" : root;
    // A zip archive without a workbook part is some other document.
    if (!archive_->Has(workbookPart_)) throw WorkbookError(WorkbookError::kNotABook);
    pugi::xml_document workbook;
    archive_->Parse(workbookPart_, workbook);
    const pugi::xml_node top = Child(workbook, "workbook");
    const std::string date1904 = Attribute(Child(top, "workbookPr"), "date1904").as_string();
    date1904_ = date1904 == "1" || date1904 == "true";

    const std::map<std::string, Relationship> rels = Relationships(*archive_, workbookPart_);
    ForEachChild(Child(top, "sheets"), "sheet", [&](pugi::xml_node sheet) {
        // Skipped sheets take no number: in a book with a worksheet, a chart sheet and a
        // worksheet, the last one is sheet 2.
        const auto rel = rels.find(Attribute(sheet, "id").as_string());
        // Chart and dialog sheets are no worksheets and are not counted.
        if (rel != rels.end() && rel->second.type != "worksheet") return;
        // A worksheet that cannot be found fails the whole open; leaving it out would shift the
        // numbers of the sheets after it.
        if (rel == rels.end() || !rel->second.target || !archive_->Has(*rel->second.target)) {
            throw WorkbookError(WorkbookError::kDamaged, RelsPathOf(workbookPart_));
        }
        sheets_.push_back({sheet.attribute("name").as_string(), *rel->second.target});
    });
    if (sheets_.empty()) throw WorkbookError(WorkbookError::kDamaged, workbookPart_);
    calcChain_ = TargetOfType(rels, "calcChain", workbookPart_);

    if (const std::string strings = TargetOfType(rels, "sharedStrings", workbookPart_);
        !strings.empty()) {
        stringsPart_ = strings;
        strings_->Load(*archive_, strings);
    }
    if (const std::string styles = TargetOfType(rels, "styles", workbookPart_); !styles.empty()) {
        pugi::xml_document doc;
        archive_->Parse(styles, doc);
        const pugi::xml_node sheet = Child(doc, "styleSheet");
        std::map<int, std::string> custom;
        ForEachChild(Child(sheet, "numFmts"), "numFmt", [&](pugi::xml_node format) {
            custom[format.attribute("numFmtId").as_int()] =
                format.attribute("formatCode").as_string();
        });
        ForEachChild(Child(sheet, "cellXfs"), "xf", [&](pugi::xml_node xf) {
            const int id = xf.attribute("numFmtId").as_int();
            // Pushed in file order, because a cell's style is an index into this list. A code
            // declared in the book wins over the built-in one for the same id.
            styleFormats_.push_back(custom.count(id) ? custom[id] : BuiltinNumberFormat(id));
        });
    }
}

std::string XlsxBook::SheetName(int sheet) const {
    if (sheet < 1 || sheet > SheetCount()) return {};
    return sheets_[static_cast<std::size_t>(sheet - 1)].name;
}

XlsxSheetReader& XlsxBook::Reader(int sheet) {
    // Each sheet's reader is made on first use and then kept. If its construction throws, the null
    // entry stays and the next call tries again. Callers must have checked the sheet number.
    std::unique_ptr<XlsxSheetReader>& reader = readers_[sheet];
    if (!reader) {
        reader = std::make_unique<XlsxSheetReader>(
            *archive_, sheets_[static_cast<std::size_t>(sheet - 1)].part);
    }
    return *reader;
}

CellValue XlsxBook::CellValueAt(int sheet, int row, int column, std::string* formatCode) {
    CellValue value;
    if (formatCode) *formatCode = "General";
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return value;
    const StoredCell* cell = Reader(sheet).Find(row, column);
    // Looked up before the written value is returned, so a written cell keeps the format of its
    // style in the file. A style index past the list leaves "General".
    if (cell && formatCode && cell->style < styleFormats_.size()) {
        *formatCode = styleFormats_[cell->style];
    }
    if (const CellValue* written = Written(sheet, row, column)) return *written;
    if (!cell || cell->LacksResult()) return value;
    const std::string_view text = cell->value;
    switch (cell->type) {
        case StoredCell::kShared: {
            const std::size_t index = std::strtoul(cell->value.c_str(), nullptr, 10);
            // Indexes count from 0, so with 5 strings index 5 is already damage. The error names
            // the strings part, or the sheet when the book has none.
            if (index >= strings_->Count()) {
                throw WorkbookError(WorkbookError::kDamaged,
                                    stringsPart_.empty()
                                        ? sheets_[static_cast<std::size_t>(sheet - 1)].part
                                        : stringsPart_);
            }
            value.kind = CellValue::kText;
            value.text = DecodeCharacterEscapes(strings_->Text(index));
            break;
        }
        case StoredCell::kString:
        case StoredCell::kInline:
            value.kind = CellValue::kText;
            value.text = DecodeCharacterEscapes(text);
            break;
        case StoredCell::kDate:
            value.kind = CellValue::kText;
            value.text = text;
            break;
        case StoredCell::kBool:
            value.kind = CellValue::kBool;
            value.number = text == "1" || text == "true" ? 1 : 0;
            break;
        case StoredCell::kError:
            value.kind = CellValue::kError;
            value.text = text;
            break;
        case StoredCell::kNumber:
            // A number cell without text reads as empty, not as 0 and not as damage.
            if (text.empty()) break;
            if (!vq::ScanDouble(text, value.number)) {
                throw WorkbookError(WorkbookError::kDamaged,
                                    sheets_[static_cast<std::size_t>(sheet - 1)].part);
            }
            value.kind = CellValue::kNumber;
            break;
    }
    return value;
}

CellValue XlsxBook::Content(int sheet, int row, int column, std::string& formatCode) {
    formatCode = "General";
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return {};
    // A written cell comes first, because the copy knows nothing of edits_. Once the copy exists,
    // other cells are read from it, value and format alike. Until then only a formula without a
    // result sets off the conversion.
    if (!Written(sheet, row, column)) {
        if (recalculated_) return recalculated_->Content(sheet, row, column, formatCode);
        const StoredCell* cell = Reader(sheet).Find(row, column);
        if (cell && cell->LacksResult()) {
            return Recalculated(sheet, row, column).Content(sheet, row, column, formatCode);
        }
    }
    return CellValueAt(sheet, row, column, &formatCode);
}

std::string XlsxBook::CellText(int sheet, int row, int column) {
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return {};
    std::string format;
    const CellValue value = Content(sheet, row, column, format);
    return FormatCellValue(value, format, date1904_);
}

CellValue XlsxBook::CellContent(int sheet, int row, int column) {
    std::string format;
    return Content(sheet, row, column, format);
}

const CellValue* XlsxBook::Written(int sheet, int row, int column) const {
    const auto s = edits_.find(sheet);
    if (s == edits_.end()) return nullptr;
    const auto r = s->second.find(row);
    if (r == s->second.end()) return nullptr;
    const auto c = r->second.find(column);
    return c == r->second.end() ? nullptr : &c->second;
}

// Reached only while recalculated_ is null, since Content uses an existing copy directly. The copy
// gets mayRecalculate_ off, so a formula that still has no result there ends in an error instead
// of starting another conversion.
XlsxBook& XlsxBook::Recalculated(int sheet, int row, int column) {
    const std::string cell = SheetName(sheet) + "!" + CellReference(row, column);
    if (!mayRecalculate_) throw WorkbookError(WorkbookError::kRecalculationFailed, cell);
    const std::string converter = FindSpreadsheetConverter();
    if (converter.empty()) throw WorkbookError(WorkbookError::kNoFormulaResult, cell);
    // scratch_ is declared before recalculated_ and so destroyed after it: the copy closes its
    // archive before the folder object goes.
    scratch_ = std::make_unique<ScratchFolder>();
    const std::string copy = ConvertBook(converter, *scratch_, archive_->Path(), "xlsx");
    try {
        if (copy.empty()) throw WorkbookError(WorkbookError::kRecalculationFailed, cell);
        recalculated_ = Open(copy);
    } catch (const WorkbookError&) {
        // Trouble with the copy is reported against the cell being read, as the caller knows
        // nothing of the copy's file or parts.
        throw WorkbookError(WorkbookError::kRecalculationFailed, cell);
    }
    recalculated_->mayRecalculate_ = false;
    if (recalculated_->SheetCount() != SheetCount()) {
        // Sheets are matched by number, so a copy with another count could answer for the wrong
        // sheet. Without the reset, the next Content call would find the copy and use it.
        recalculated_.reset();
        throw WorkbookError(WorkbookError::kRecalculationFailed, cell);
    }
    return *recalculated_;
}

bool XlsxBook::SetCell(int sheet, int row, int column, const std::string& text) {
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return false;
    // Writing a cell again replaces its earlier value. The range check above lets Save index
    // sheets_ without one of its own.
    edits_[sheet][row][column] = CellValueFromInput(text);
    return true;
}

void XlsxBook::Save() {
    if (edits_.empty()) return;
    XlsxBookParts parts;
    parts.workbook = workbookPart_;
    parts.workbookRelationships = RelsPathOf(workbookPart_);
    parts.calcChain = calcChain_;
    for (const SheetEntry& sheet : sheets_) parts.sheets.push_back(sheet.part);
    XlsxEdits edits;
    for (const auto& [sheet, cells] : edits_) {
        edits[sheets_[static_cast<std::size_t>(sheet - 1)].part] = cells;
    }
    // edits_ is kept, so later reads still return the written values and another Save applies them
    // all again.
    WriteXlsxBook(*archive_, parts, edits, archive_->Path());
}
