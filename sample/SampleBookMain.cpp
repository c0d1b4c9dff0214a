// Writes the sample book: the sample sheet's steps as a shop keeps them in a spreadsheet, one
// worksheet "指示書" laid out as the sample's Sheetreader.prm reads it:
//
//   row 1   工番  <project>
//   row 2   原点  <home X>  <home Y>  <home Z>
//   row 3   No    プログラム  工具
//   row 4-  <number>  <program>  <tool>, one row a step
//
// The values come from the sample sheet (its PROJECT and HOME lines and its step lines), so
// that Sheetreader turns the book into that sheet again.
//
//     SampleBook <sheet.csv> <book.xlsx>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace {

// Reads the whole CSV, turns it into the XML of one worksheet and zips that with four fixed parts
// into an XLSX package. main cuts the text into lines for SheetXml, which splits them at the
// commas and builds rows out of cells. The old book is removed only once the sheet has been
// accepted, and libzip writes the new one when the archive is closed, so that call can still fail.
// Splitting knows no quotes: "a,,b" gives three fields with an empty one in the middle, and
// carriage returns are dropped.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// Works character by character on the input, so the ampersand of an entity just added is not
// escaped again: "a<b&c" becomes "a&lt;b&amp;c". Quotes may stay, as the result stands between
// tags and not in an attribute.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// A cell: a number when the text reads whole as one, else a text.
std::string Cell(const std::string& ref, const std::string& value) {
    // An empty field writes no cell. The cells after it keep their columns, since each carries its
    // own reference.
    if (value.empty()) return {};
    std::size_t used = 0;
    // The character test keeps out forms that stod would accept, such as "1e5", "inf" or "0x10";
    // these stay texts.
    bool number = value.find_first_not_of("0123456789.-") == std::string::npos;
    try {
        // Throws for "-" or "." and for a number out of range. For "1-2" it stops after one
        // character, so the length test below makes that a text too.
        std::stod(value, &used);
    } catch (const std::exception&) {
        number = false;
    }
    if (number && used == value.size()) {
        return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
    }
    // An inline string holds its text in the cell itself, so the package needs no shared strings
    // part.
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + Escaped(value) + "</t></is></c>";
}

// Columns are named by a single letter, hence the limit of 26; fields beyond Z are dropped. The
// third value of row 4 becomes cell C4.
std::string Row(int row, const std::vector<std::string>& values) {
    std::string xml = "<row r=\"" + std::to_string(row) + "\">";
    for (std::size_t i = 0; i < values.size() && i < 26; ++i) {
        xml += Cell(std::string(1, static_cast<char>('A' + i)) + std::to_string(row), values[i]);
    }
    return xml + "</row>";
}

// The worksheet of the sheet's lines; nothing when they are not the sheet's form.
std::optional<std::string> SheetXml(const std::vector<std::string>& lines) {
    // Must come before lines[2] is read. The second line is required but its content is not looked
    // at.
    if (lines.size() < 3) return std::nullopt;
    const std::vector<std::string> project = Fields(lines[0]);
    std::vector<std::string> home = Fields(lines[2]);
    if (project.size() < 2 || project[0] != "PROJECT" || home.size() < 4 || home[0] != "HOME") {
        return std::nullopt;
    }
    std::string rows = Row(1, {"工番", project[1]});
    // Only the keyword is replaced by its label; the coordinates keep their places and land in
    // columns B to D.
    home[0] = "原点";
    rows += Row(2, home);
    rows += Row(3, {"No", "プログラム", "工具"});
    int row = 4;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        // An empty line uses up no row number, so the steps around it stay on consecutive rows.
        if (!lines[i].empty()) rows += Row(row++, Fields(lines[i]));
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// Gives the content type of the parts by extension or by path. The paths in the overrides must
// match the names under which main adds the workbook and the worksheet.
constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "</Types>";
// The entry point of the package: a reader follows this relationship to find the workbook.
constexpr const char* kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
// The r:id of the sheet must equal the Id in the workbook's relationships below, which leads to
// the worksheet part.
constexpr const char* kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"指示書\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
// The target is relative to the workbook's folder, so it means xl/worksheets/sheet1.xml.
constexpr const char* kWorkbookRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>";

bool Add(zip_t* archive, const char* name, const std::string& bytes) {
    // The archive reads the bytes when it is closed: it gets a copy of its own to free.
    void* copy = std::malloc(bytes.size());
    if (!copy) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    // The last argument hands the copy to the source, which frees it from here on. Until the
    // source exists, the copy has to be freed by hand.
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
    if (!source) {
        std::free(copy);
        return false;
    }
    // The archive takes over the source only on success; after a failure it is still ours, and
    // freeing it frees the copy as well.
    if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: SampleBook <sheet.csv> <book.xlsx>\n");
        return 1;
    }
    const std::optional<std::string> bytes = vq::ReadWholeFile(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "SampleBook: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> lines;
    // The worksheet is declared as UTF-8 and its fixed labels are put in as such, so the text is
    // converted before anything is taken from it.
    const std::string text = vq::Cp932ToUtf8Lenient(*bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further newline the line runs to the end of the text, and start then passes
        // the end and stops the loop. A newline at the very end adds no empty line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::optional<std::string> sheet = SheetXml(lines);
    if (!sheet) {
        std::fprintf(stderr, "SampleBook: %s is no sheet of the sample's form\n", argv[1]);
        return 1;
    }
    std::remove(argv[2]);
    int error = 0;
    zip_t* archive = zip_open(argv[2], ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Stops at the first step that fails, so nothing is added to an archive that did not open.
    const bool written = archive && Add(archive, "[Content_Types].xml", kContentTypes) &&
                         Add(archive, "_rels/.rels", kPackageRelationships) &&
                         Add(archive, "xl/workbook.xml", kWorkbook) &&
                         Add(archive, "xl/_rels/workbook.xml.rels", kWorkbookRelationships) &&
                         Add(archive, "xl/worksheets/sheet1.xml", *sheet);
    // A failed close leaves the archive open, so it is discarded just as after a failed add;
    // discarding frees it without writing.
    if (!written || zip_close(archive) != 0) {
        if (archive) zip_discard(archive);
        std::fprintf(stderr, "SampleBook: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
