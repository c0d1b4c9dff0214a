/*
 * Runs Sheetwriter with the input bytes as its CSV file and a small built-in workbook as its book.
 * BookBytes zips the XML parts in memory at the first call, and a static string keeps the result
 * for later inputs. For both modes the entry point writes those bytes to book.xlsx again before it
 * parses the arguments and runs, so nothing the first run did to the file reaches the second. The
 * CSV is thus what varies from input to input.
 */
#include <zip.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "sheet/SheetwriterApp.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// clang-format off
const char* const kParts[][2] = {
    {"[Content_Types].xml",
     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
     "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
    {"_rels/.rels",
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
     "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
    {"xl/workbook.xml",
     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
     "<sheet name=\"指示書1\" sheetId=\"1\" r:id=\"r1\"/><sheet name=\"指示書2\" sheetId=\"2\" "
     "r:id=\"r2\"/></sheets></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
     "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
     "<Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
     "relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/></Relationships>"},
    {"xl/worksheets/sheet1.xml",
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
     "<dimension ref=\"A1:W9\"/><sheetData><row r=\"8\"><c r=\"A8\" t=\"inlineStr\"><is><t>"
     "O1001.nc</t></is></c><c r=\"W8\"><v>1.5</v></c></row><row r=\"9\"><c r=\"W9\"><f>W8*2</f>"
     "<v>3</v></c></row></sheetData></worksheet>"},
    {"xl/worksheets/sheet2.xml",
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
     "<sheetData/></worksheet>"},
};
// clang-format on

// A small two-sheet book, the same at every call.
std::string BookBytes() {
    zip_error_t error;
    zip_error_init(&error);
    // Null data of length 0 gives an empty source, which libzip can still write an archive into.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // The opened archive owns the source, and zip_close releases it. The extra reference taken
    // here keeps the buffer alive so that the finished bytes can be read back.
    zip_source_keep(buffer);
    for (const auto& part : kParts) {
        // The last 0 tells libzip not to free the text, which is a string literal. libzip reads it
        // as late as zip_close, so it has to live until then.
        zip_source_t* source = zip_source_buffer(archive, part[1], std::strlen(part[1]), 0);
        zip_file_add(archive, part[0], source, ZIP_FL_ENC_UTF_8);
    }
    // The archive is put into the buffer here and not by zip_file_add, so the size and the bytes
    // must be taken after it.
    zip_close(archive);
    std::string bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        zip_source_read(buffer, bytes.data(), stat.size);
        zip_source_close(buffer);
    }
    // Drops the reference that zip_source_keep added.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace

// XLS-Save.csv of Sheetwriter's write-back, with and without the summary block, into a fresh
// copy of the book each time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vqfuzz::QuietContext quiet;
    static const std::string book = BookBytes();
    const std::string csv = vqfuzz::WriteInput(data, size, "XLS-Save.csv");
    const std::string path = vqfuzz::WriteInput(nullptr, 0, "book.xlsx");
    for (const char* mode : {"10", "11"}) {
        if (!vq::WriteFileAtomically(path, book)) return 0;
        const std::vector<std::string> args = {path, csv, mode};
        Sheetwriter(ParseSheetwriterArgs(args)).Run();
    }
    return 0;
}
