#include "sheet/XlsxBook.h"

#include <zip.h>

#include <charconv>
#include <new>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>

#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace {

constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata | pugi::parse_comments;

// Element names compared without their namespace prefix ("x:row" is a row).
std::string_view Local(const char* name) {
    const std::string_view text(name);
    const std::size_t colon = text.find(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

std::string_view Prefix(const char* name) {
    const std::string_view text(name);
    const std::size_t colon = text.find(':');
    return colon == std::string_view::npos ? std::string_view() : text.substr(0, colon + 1);
}

pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element && Local(child.name()) == name) return child;
    }
    return {};
}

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

// The text of a string item: its own <t>, or the <t> of each run; phonetic guides are left out.
std::string ItemText(pugi::xml_node item) {
    std::string text;
    for (pugi::xml_node child : item.children()) {
        if (child.type() != pugi::node_element) continue;
        if (Local(child.name()) == "t") {
            text += child.text().get();
        } else if (Local(child.name()) == "r") {
            text += Child(child, "t").text().get();
        }
    }
    return text;
}

// "AB12" as row 12, column 28; false when it is no cell reference.
bool ParseReference(std::string_view ref, int& row, int& column) {
    std::size_t i = 0;
    long col = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) {
        col = col * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    long r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9' || r > WorkbookFile::kMaxRows) return false;
        r = r * 10 + (ref[i] - '0');
    }
    row = static_cast<int>(r);
    column = static_cast<int>(col);
    return IsCellInSheet(row, column);
}

std::string ColumnLetters(int column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return letters;
}

std::string Reference(int row, int column) {
    return ColumnLetters(column) + std::to_string(row);
}

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A relationship target resolved against the folder of the part that names it.
std::string ResolveTarget(const std::string& baseFolder, std::string target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string folder = baseFolder;
    while (target.rfind("../", 0) == 0) {
        target.erase(0, 3);
        if (!folder.empty()) folder.pop_back();
        folder.erase(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
    }
    return folder + target;
}

std::string RelsPathOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + name + ".rels";
}

std::string FolderOfPart(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

}  // namespace

struct XlsxBook::Parts {
    std::string bytes;  // the whole file: the archive reads from it
    zip_t* archive = nullptr;
    std::vector<std::string> sharedStrings;
    std::vector<std::string> styleFormats;  // format code by cell style index
    bool date1904 = false;

    ~Parts() {
        if (archive) zip_discard(archive);
    }

    // The entry's bytes; false when it is missing, too large or unreadable.
    bool Read(const std::string& name, std::string& out) const {
        const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
        if (index < 0) return false;
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPartBytes) {
            return false;
        }
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (!file) return false;
        try {
            out.assign(stat.size, '\0');
        } catch (const std::bad_alloc&) {
            zip_fclose(file);
            return false;
        }
        const zip_int64_t got = zip_fread(file, out.data(), stat.size);
        zip_fclose(file);
        return got == static_cast<zip_int64_t>(stat.size);
    }

    bool Parse(const std::string& name, pugi::xml_document& doc) const {
        std::string xml;
        return Read(name, xml) && doc.load_buffer(xml.data(), xml.size(), kParseFlags);
    }

    // Relationship id to target, and type suffix to target, of a part.
    std::map<std::string, std::string> Relationships(
        const std::string& part, std::map<std::string, std::string>* byType) const {
        std::map<std::string, std::string> byId;
        pugi::xml_document doc;
        if (!Parse(RelsPathOf(part), doc)) return byId;
        ForEachChild(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node rel) {
            const std::string target =
                ResolveTarget(FolderOfPart(part), rel.attribute("Target").as_string());
            byId[rel.attribute("Id").as_string()] = target;
            if (byType) {
                const std::string type = rel.attribute("Type").as_string();
                (*byType)[type.substr(type.rfind('/') + 1)] = target;
            }
        });
        return byId;
    }
};

struct XlsxBook::SheetDoc {
    pugi::xml_document doc;
    std::map<std::pair<int, int>, pugi::xml_node> cells;  // (row, column)
    std::map<int, pugi::xml_node> rows;
    bool modified = false;
};

XlsxBook::XlsxBook() : parts_(std::make_unique<Parts>()) {}
XlsxBook::~XlsxBook() = default;

std::unique_ptr<XlsxBook> XlsxBook::Open(const std::string& path, std::string& error) {
    std::unique_ptr<XlsxBook> book(new XlsxBook());
    book->path_ = path;
    if (!book->Load(error)) return nullptr;
    return book;
}

bool XlsxBook::Load(std::string& error) {
    vq::LimitedRead read = vq::ReadFileUpTo(path_, kMaxFileBytes);
    if (read.outcome != vq::LimitedRead::kRead) {
        error = read.outcome == vq::LimitedRead::kTooLarge ? "the file is too large"
                                                           : "the file cannot be read";
        return false;
    }
    Parts& parts = *parts_;
    parts.bytes = std::move(read.bytes);
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source =
        zip_source_buffer_create(parts.bytes.data(), parts.bytes.size(), 0, &zipError);
    if (source) parts.archive = zip_open_from_source(source, ZIP_RDONLY, &zipError);
    if (!parts.archive) {
        if (source) zip_source_free(source);
        zip_error_fini(&zipError);
        error = "the file is not a readable .xlsx workbook";
        return false;
    }
    zip_error_fini(&zipError);

    std::map<std::string, std::string> rootTypes;
    parts.Relationships("", &rootTypes);
    const std::string workbookPart =
        rootTypes.count("officeDocument") ? rootTypes["officeDocument"] : "xl/workbook.xml";
    pugi::xml_document workbook;
    if (!parts.Parse(workbookPart, workbook)) {
        error = "the workbook part is missing or broken";
        return false;
    }
    const pugi::xml_node root = Child(workbook, "workbook");
    const std::string date1904 = Attribute(Child(root, "workbookPr"), "date1904").as_string();
    parts.date1904 = date1904 == "1" || date1904 == "true";

    std::map<std::string, std::string> types;
    const std::map<std::string, std::string> byId = parts.Relationships(workbookPart, &types);
    ForEachChild(Child(root, "sheets"), "sheet", [&](pugi::xml_node sheet) {
        const auto target = byId.find(Attribute(sheet, "id").as_string());
        if (target == byId.end()) return;
        sheets_.push_back({sheet.attribute("name").as_string(), target->second});
    });

    pugi::xml_document doc;
    if (types.count("sharedStrings") && parts.Parse(types["sharedStrings"], doc)) {
        ForEachChild(Child(doc, "sst"), "si",
                     [&](pugi::xml_node item) { parts.sharedStrings.push_back(ItemText(item)); });
    }
    if (types.count("styles") && parts.Parse(types["styles"], doc)) {
        const pugi::xml_node styles = Child(doc, "styleSheet");
        std::map<int, std::string> custom;
        ForEachChild(Child(styles, "numFmts"), "numFmt", [&](pugi::xml_node format) {
            custom[format.attribute("numFmtId").as_int()] =
                format.attribute("formatCode").as_string();
        });
        ForEachChild(Child(styles, "cellXfs"), "xf", [&](pugi::xml_node xf) {
            const int id = xf.attribute("numFmtId").as_int();
            parts.styleFormats.push_back(custom.count(id) ? custom[id] : BuiltinNumberFormat(id));
        });
    }
    return true;
}

std::string XlsxBook::SheetName(int sheet) const {
    if (sheet < 1 || sheet > SheetCount()) return {};
    return sheets_[static_cast<std::size_t>(sheet - 1)].name;
}

XlsxBook::SheetDoc* XlsxBook::Sheet(int sheet) {
    if (sheet < 1 || sheet > SheetCount()) return nullptr;
    auto found = docs_.find(sheet);
    if (found != docs_.end()) return found->second.get();
    auto doc = std::make_unique<SheetDoc>();
    if (!parts_->Parse(sheets_[static_cast<std::size_t>(sheet - 1)].part, doc->doc)) {
        return nullptr;
    }
    // Rows and cells without a reference follow the one before.
    int rowNumber = 0;
    ForEachChild(Child(Child(doc->doc, "worksheet"), "sheetData"), "row", [&](pugi::xml_node row) {
        rowNumber = row.attribute("r") ? row.attribute("r").as_int() : rowNumber + 1;
        doc->rows[rowNumber] = row;
        int column = 0;
        ForEachChild(row, "c", [&](pugi::xml_node cell) {
            int r = rowNumber;
            int c = column + 1;
            if (cell.attribute("r")) ParseReference(cell.attribute("r").as_string(), r, c);
            column = c;
            doc->cells[{rowNumber, c}] = cell;
        });
    });
    return docs_.emplace(sheet, std::move(doc)).first->second.get();
}

CellValue XlsxBook::CellValueAt(int sheet, int row, int column, std::string* formatCode) {
    CellValue value;
    if (formatCode) *formatCode = "General";
    SheetDoc* doc = Sheet(sheet);
    if (!doc) return value;
    const auto found = doc->cells.find({row, column});
    if (found == doc->cells.end()) return value;
    const pugi::xml_node cell = found->second;
    const std::size_t style = cell.attribute("s").as_uint();
    if (formatCode && style < parts_->styleFormats.size()) {
        *formatCode = parts_->styleFormats[style];
    }
    const std::string type = cell.attribute("t").as_string();
    const pugi::xml_node v = Child(cell, "v");
    if (type == "inlineStr") {
        value.kind = CellValue::kText;
        value.text = ItemText(Child(cell, "is"));
    } else if (!v) {
        return value;
    } else if (type == "s") {
        const std::size_t index = v.text().as_uint();
        value.kind = CellValue::kText;
        if (index < parts_->sharedStrings.size()) value.text = parts_->sharedStrings[index];
    } else if (type == "str" || type == "d") {
        value.kind = CellValue::kText;
        value.text = v.text().get();
    } else if (type == "b") {
        value.kind = CellValue::kBool;
        value.number = v.text().as_int() != 0 ? 1 : 0;
    } else if (type == "e") {
        value.kind = CellValue::kError;
        value.text = v.text().get();
    } else if (vq::ScanDouble(v.text().get(), value.number)) {
        value.kind = CellValue::kNumber;
    }
    return value;
}

std::string XlsxBook::CellText(int sheet, int row, int column) {
    std::string format;
    const CellValue value = CellValueAt(sheet, row, column, &format);
    return FormatCellValue(value, format, parts_->date1904);
}

namespace {

// Widens the sheet's used-range note to take in the cell.
void WidenDimension(pugi::xml_node worksheet, int row, int column) {
    pugi::xml_attribute ref = Child(worksheet, "dimension").attribute("ref");
    if (!ref) return;
    const std::string text = ref.as_string();
    const std::size_t colon = text.find(':');
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!ParseReference(text.substr(0, colon), r1, c1)) return;
    if (colon == std::string::npos) {
        r2 = r1, c2 = c1;
    } else if (!ParseReference(text.substr(colon + 1), r2, c2)) {
        return;
    }
    const std::string widened = Reference(std::min(r1, row), std::min(c1, column)) + ":" +
                                Reference(std::max(r2, row), std::max(c2, column));
    ref.set_value(widened.c_str());
}

}  // namespace

bool XlsxBook::SetCell(int sheet, int row, int column, const std::string& text) {
    if (!IsCellInSheet(row, column)) return false;
    SheetDoc* doc = Sheet(sheet);
    if (!doc) return false;
    const pugi::xml_node worksheet = Child(doc->doc, "worksheet");
    pugi::xml_node sheetData = Child(worksheet, "sheetData");
    if (!sheetData) return false;
    const std::string prefix(Prefix(sheetData.name()));

    pugi::xml_node rowNode;
    if (auto found = doc->rows.find(row); found != doc->rows.end()) {
        rowNode = found->second;
    } else {
        const auto next = doc->rows.upper_bound(row);
        rowNode = next == doc->rows.end()
                      ? sheetData.append_child((prefix + "row").c_str())
                      : sheetData.insert_child_before((prefix + "row").c_str(), next->second);
        rowNode.append_attribute("r") = row;
        doc->rows[row] = rowNode;
    }

    pugi::xml_node cell;
    if (auto found = doc->cells.find({row, column}); found != doc->cells.end()) {
        cell = found->second;
    } else {
        const auto next = doc->cells.upper_bound({row, column});
        const bool sameRow = next != doc->cells.end() && next->first.first == row;
        cell = sameRow ? rowNode.insert_child_before((prefix + "c").c_str(), next->second)
                       : rowNode.append_child((prefix + "c").c_str());
        cell.append_attribute("r") = Reference(row, column).c_str();
        doc->cells[{row, column}] = cell;
    }

    // The cell keeps its style; its old value and formula go.
    cell.remove_attribute("t");
    for (const char* part : {"f", "v", "is"}) {
        while (pugi::xml_node old = Child(cell, part)) cell.remove_child(old);
    }
    const CellValue value = CellValueFromInput(text);
    if (value.kind == CellValue::kNumber) {
        cell.append_child((prefix + "v").c_str()).text() = NumberText(value.number).c_str();
    } else if (value.kind == CellValue::kText) {
        cell.append_attribute("t") = "inlineStr";
        pugi::xml_node t =
            cell.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
        if (value.text.find_first_of(" \t\n") != std::string::npos) {
            t.append_attribute("xml:space") = "preserve";
        }
        t.text() = value.text.c_str();
    }
    WidenDimension(worksheet, row, column);
    doc->modified = true;
    return true;
}

bool XlsxBook::Save(std::string& error) {
    return SaveAs(path_, error);
}

bool XlsxBook::SaveAs(const std::string& path, std::string& error) {
    zip_t* source = parts_->archive;
    std::map<std::string, std::string> changed;  // part name to its new XML
    for (const auto& [sheet, doc] : docs_) {
        if (!doc->modified) continue;
        std::ostringstream xml;
        doc->doc.save(xml, "", pugi::format_raw, pugi::encoding_utf8);
        changed[sheets_[static_cast<std::size_t>(sheet - 1)].part] = xml.str();
    }

    // The new archive is built in memory and written through the atomic writer.
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zipError);
    zip_t* target = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!target) {
        if (buffer) zip_source_free(buffer);
        error = "the workbook cannot be rebuilt";
        return false;
    }
    zip_source_keep(buffer);
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(source, 0);
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(source, index, ZIP_FL_ENC_RAW);
        if (!name) {
            ok = false;
            break;
        }
        const auto edited = changed.find(name);
        zip_source_t* entry =
            edited == changed.end()
                ? zip_source_zip(target, source, index, 0, 0, -1)
                : zip_source_buffer(target, edited->second.data(), edited->second.size(), 0);
        const zip_int64_t added = entry ? zip_file_add(target, name, entry, ZIP_FL_ENC_RAW) : -1;
        if (added < 0) {
            if (entry) zip_source_free(entry);
            ok = false;
        } else if (edited != changed.end()) {
            zip_set_file_compression(target, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 0);
        }
    }
    if (!ok || zip_close(target) != 0) {
        if (ok) error = zip_strerror(target);
        zip_discard(target);
        zip_source_free(buffer);
        if (error.empty()) error = "the workbook cannot be rebuilt";
        return false;
    }

    std::string bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        const zip_int64_t got = zip_source_read(buffer, bytes.data(), stat.size);
        zip_source_close(buffer);
        if (got != static_cast<zip_int64_t>(stat.size)) bytes.clear();
    }
    zip_source_free(buffer);
    if (bytes.empty()) {
        error = "the workbook cannot be rebuilt";
        return false;
    }
    if (!vq::WriteFileAtomically(path, bytes)) {
        error = "the file cannot be written";
        return false;
    }
    return true;
}
